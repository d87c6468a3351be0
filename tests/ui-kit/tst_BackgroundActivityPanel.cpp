/*
 * Drives a real manager with hand-set time and checks what its panel then shows: which cards
 * exist, where they rest, what their buttons do, where focus goes and what is announced. Each test
 * builds its own Stage, begins or finishes activities on the manager and reads the result back
 * through the panel. The manager's delays move only when the test advances the clock, while
 * animations, focus and window activation run in real time and are awaited with the QTRY macros.
 * The motion preference and the announcer are shared by the whole process, so the preference is
 * set before every test and released after it.
 */
#include "AccessibleEventRecorder.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "ui-kit/BackgroundActivityCard.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/BackgroundActivityPanel.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace tovan {
// Failing rows print the button's kind by name.
inline char* toString(BackgroundActivityCardButton::Kind kind)
{
    // Qt Test finds this overload by argument-dependent lookup, so it has to stay in the namespace
    // that encloses the enum.
    switch (kind) {
    // Qt Test frees the returned text with delete[], so each branch hands out a fresh copy and
    // never the literal itself.
    case BackgroundActivityCardButton::Kind::action: return qstrdup("action");
    case BackgroundActivityCardButton::Kind::close: return qstrdup("close");
    case BackgroundActivityCardButton::Kind::cancel: return qstrdup("cancel");
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast.
    return qstrdup("?");
}
} // namespace tovan

using namespace std::chrono_literals;
using namespace tovan;
using tovan::test::ManualClock;

namespace {
// Member order matters. The manager is built on the clock, so the clock comes first; the host
// comes last, so it is destroyed first and takes its child widgets with it while the manager still
// exists.
struct Stage {
    ManualClock clock;
    // The 8000 ms is the delay that a failed card with an action gets: the hold test below finds
    // the card still there after 7999 ms and gone one millisecond later.
    BackgroundActivityManager manager{3000ms, 8000ms, clock};
    QWidget host;
    QPushButton* underneath;
    BackgroundActivityPanel* panel;
    Stage()
    {
        // A fixed size gives the geometry tests known numbers: with 24 pixels of margin, the
        // column's right edge falls at x = 876 and its lower edge at y = 676.
        host.resize(900, 700);
        underneath = new QPushButton(QStringLiteral("Screen"), &host);
        // Covers the whole host, so a hit test that misses the cards finds this button anywhere.
        // It also serves as the place focus starts from and returns to.
        underneath->setGeometry(host.rect());
        // Made after the button, because later siblings stack on top in Qt and the cards have to
        // lie over the screen.
        panel = new BackgroundActivityPanel(&manager, &host);
        // isVisible() is false for any child of a hidden window, so without this the visibility
        // checks would say nothing about the panel.
        host.show();
    }
};

// The callback keeps the bare pointer, so the counter must live for as long as the action can
// still be run. The label is what the button displays, the spoken text what it is called for
// accessibility.
BackgroundActivityAction action(const QString& label, const QString& spoken, int* counter)
{
    return BackgroundActivityAction{label, spoken, [counter] { ++*counter; }};
}

// An export that failed offline, as the learner meets it.
BackgroundActivityHandle failedExport(BackgroundActivityManager& manager, int* retries)
{
    // finish works on the handle that begin returns, so even an activity that only matters as a
    // failure has to be begun first.
    auto handle = manager.begin("media-export.1", "Exporting flashcards", "Preparing…");
    manager.finish(handle, BackgroundActivityState::failure, "Couldn’t export flashcards",
                   "You’re offline. Reconnect to load this export.", std::nullopt,
                   action("Retry export", "Retry export", retries));
    return handle;
}

// The focus tests need this, since QApplication::focusWidget() reports only the focus of the
// active window. activateWindow() is a request the window system may delay or refuse, so the
// result is waited for and callers must check it.
bool activated(QWidget& host)
{
    host.activateWindow();
    QApplication::setActiveWindow(&host);
    return QTest::qWaitForWindowActive(&host);
}

// The text is the signal's second argument. The list is in the order of emission, so last() is the
// newest announcement.
QStringList announcementsOf(const QSignalSpy& spy)
{
    QStringList texts;
    for (const auto& args : spy)
        texts << args.at(1).toString();
    return texts;
}
} // namespace

// Qt Test calls a slot whose name ends in _data first, to fill the table, then runs its partner
// once per row, with init and cleanup around every row.
class BackgroundActivityPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins motion on, so the animated paths run whatever the machine's own setting is; a test that
    // wants reduced motion overrides this itself.
    void init() { TovanMotionPreference::shared().setOverride(false); }
    // The preference outlives the test, so the override is lifted rather than left to colour
    // whatever runs next.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void showsNothingWithoutPresentedActivities()
    {
        Stage s;
        QVERIFY(s.panel->cards().isEmpty());
        QVERIFY(!s.panel->isVisible());
        // The last argument delays the showing: the activity is under way at once but gets no card
        // until 700 ms have passed on the manual clock.
        s.manager.begin("source-import.1", "Importing", "Uploading", std::nullopt, 700ms);
        QVERIFY(s.panel->cards().isEmpty());
        QVERIFY(!s.panel->isVisible());
        // The card appears within this call, so the checks after it need no waiting.
        s.clock.advance(700ms);
        QCOMPARE(s.panel->cards().size(), 1);
        QVERIFY(s.panel->isVisible());
    }

    void cardShowsItsStateTextsAndControls_data()
    {
        // The state travels as an int and is cast back to the enum where finish is called.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<std::optional<BackgroundActivityCardButton::Kind>>("trailing");
        QTest::addColumn<bool>("actionShown");
        using K = BackgroundActivityCardButton::Kind;
        // The trailing button follows the state: none while running without a cancel action,
        // cancel while running with one, close once finished.
        const std::optional<K> none, cancel = K::cancel, close = K::close;
        QTest::newRow("in progress") << int(BackgroundActivityState::inProgress) << false << false << true << none << false;
        QTest::newRow("in progress, cancellable")
            << int(BackgroundActivityState::inProgress) << true << false << true << cancel << false;
        QTest::newRow("success") << int(BackgroundActivityState::success) << false << false << false << close << false;
        QTest::newRow("success with action")
            << int(BackgroundActivityState::success) << false << true << false << close << true;
        QTest::newRow("partial success")
            << int(BackgroundActivityState::partialSuccess) << false << false << false << close << false;
        // The one row that begins cancellable and then finishes: the cancel button must have given
        // way to close.
        QTest::newRow("failure with action")
            << int(BackgroundActivityState::failure) << true << true << false << close << true;
    }
    void cardShowsItsStateTextsAndControls()
    {
        QFETCH(int, state);
        QFETCH(bool, withCancel);
        QFETCH(bool, withAction);
        QFETCH(bool, spinner);
        QFETCH(std::optional<BackgroundActivityCardButton::Kind>, trailing);
        QFETCH(bool, actionShown);
        Stage s;
        int runs = 0, cancels = 0;
        // The empty progress and the 0 ms are spelled out only to reach the cancel argument behind
        // them.
        auto handle = s.manager.begin("media-export.1", "Exporting", "Preparing…", std::nullopt, 0ms,
                                      withCancel ? std::optional(action("Cancel export", "Cancel the export", &cancels))
                                                 : std::nullopt);
        if (state != int(BackgroundActivityState::inProgress))
            s.manager.finish(handle, BackgroundActivityState(state), "Export finished", "Saved to Documents.",
                             std::nullopt,
                             withAction ? std::optional(action("Show exported file", "Show the exported file", &runs))
                                        : std::nullopt);
        QCOMPARE(s.panel->cards().size(), 1);
        auto* card = s.panel->cards().first();
        const bool inProgress = state == int(BackgroundActivityState::inProgress);
        QCOMPARE(card->titleLines(), QStringList{inProgress ? "Exporting" : "Export finished"});
        QCOMPARE(card->messageLines(), QStringList{inProgress ? "Preparing…" : "Saved to Documents."});
        // Asked through the accessibility interface, because that is the name and description
        // assistive software receives, whatever the card paints.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(card);
        QCOMPARE(face->text(QAccessible::Name), card->activity().title);
        QCOMPARE(face->text(QAccessible::Description), card->activity().message);
        QCOMPARE(card->showsSpinner(), spinner);
        // The action button is read in every row, so the card has to return one even when there is
        // no action to offer, merely hidden; only the trailing button may be null.
        QCOMPARE(card->actionButton()->isVisible(), actionShown);
        if (actionShown) {
            QCOMPARE(card->actionButton()->text(), QStringLiteral("Show exported file"));
            QCOMPARE(card->actionButton()->accessibleName(), QStringLiteral("Show the exported file"));
        }
        auto* button = card->trailingButton();
        if (!trailing) {
            QVERIFY(!button);
            return;
        }
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QCOMPARE(button->kind(), *trailing);
        QCOMPARE(button->size(), QSize(28, 28));
        if (button->kind() == BackgroundActivityCardButton::Kind::cancel) {
            QCOMPARE(button->accessibleName(), QStringLiteral("Cancel the export"));
            QCOMPARE(button->toolTip(), QStringLiteral("Cancel"));
        } else {
            // The name carries the finished title, not "Exporting", under which the card began.
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QStringLiteral("Dismiss Export finished"));
            QCOMPARE(button->toolTip(), QStringLiteral("Dismiss"));
        }
    }

    void actionButtonRunsOnceAndRemovesTheCard()
    {
        Stage s;
        int runs = 0;
        auto handle = s.manager.begin("source-import.1", "Importing", "Uploading");
        s.manager.finish(handle, BackgroundActivityState::success, "Imported", "2 files added.", std::nullopt,
                         action("Take me to sources", "Open sources", &runs));
        auto* card = s.panel->cards().first();
        QTest::mouseClick(card->actionButton(), Qt::LeftButton);
        QCOMPARE(runs, 1);
        // Running the action also ends the activity: the manager no longer stores it, so the card
        // cannot come back.
        QCOMPARE(s.manager.storedCount(), 0);
        QVERIFY(s.panel->cards().isEmpty());
        // The card leaves the list within the click, but the panel itself may stay on screen a
        // little longer, so only its hiding is awaited.
        QTRY_VERIFY(!s.panel->isVisible());
    }

    // The action is a line of its own under the message, at the text's leading edge, so a message
    // that wraps never reads with the action inside its sentence.
    void actionStandsOnItsOwnLineUnderTheMessage()
    {
        Stage s;
        int retries = 0;
        failedExport(s.manager, &retries);
        auto* card = s.panel->cards().first();
        QCOMPARE(card->messageLines().join(u' '), QStringLiteral("You’re offline. Reconnect to load this export."));
        auto* button = card->actionButton();
        QCOMPARE(button->x(), int(BackgroundActivityCard::padding + 40 + 14));
        // Under the title and the message, inside the card's padding.
        QVERIFY2(button->y() > card->height() / 2, qPrintable(QString::number(button->y())));
        // QRect::bottom() is the last row inside the rectangle, so an exact fit gives height −
        // padding − 1; the bound leaves two pixels to spare.
        QVERIFY(button->geometry().bottom() <= card->height() - int(BackgroundActivityCard::padding) + 1);
        // Under half the card's width shows that the button keeps to its label instead of
        // stretching along the line.
        QVERIFY(button->width() < int(BackgroundActivityCard::width) / 2);
    }

    // A card with an action stays while the pointer is on it or one of its buttons has focus; once
    // both have left, its full delay starts again.
    void aCardWithAnActionWaitsWhileTheLearnerIsOnIt_data()
    {
        QTest::addColumn<bool>("byPointer");
        QTest::newRow("pointer") << true;
        QTest::newRow("keyboard focus") << false;
    }
    void aCardWithAnActionWaitsWhileTheLearnerIsOnIt()
    {
        QFETCH(bool, byPointer);
        Stage s;
        QVERIFY(activated(s.host));
        // Focus starts outside the cards, so in the pointer row only the pointer can be holding
        // the card.
        s.underneath->setFocus();
        int retries = 0;
        failedExport(s.manager, &retries);
        auto* card = s.panel->card("media-export.1");
        QVERIFY(card);
        // Uses up 7 of the 8 seconds, so that a delay merely paused and resumed would differ
        // clearly from one that starts again.
        s.clock.advance(7s);
        if (byPointer) {
            // The event is sent straight to the card, so the test does not depend on where the
            // real pointer happens to be.
            QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), card->mapToGlobal(QPointF(20, 20)));
            QApplication::sendEvent(card, &enter);
        } else {
            card->actionButton()->setFocus(Qt::TabFocusReason);
        }
        QTRY_VERIFY(card->holdsDismissal());
        QVERIFY(s.manager.isAutoDismissalHeld("media-export.1"));
        // Far beyond the 8 second delay: without the hold the card would be long gone.
        s.clock.advance(60s);
        QCOMPARE(s.panel->card("media-export.1"), card);
        if (byPointer) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(card, &leave);
        } else {
            s.underneath->setFocus(Qt::TabFocusReason);
        }
        QTRY_VERIFY(!card->holdsDismissal());
        // A resumed delay would have 1 second left and end well before this point. Still being
        // here after 7999 ms and gone one millisecond later proves that the full 8000 ms began
        // anew.
        s.clock.advance(7999ms);
        QVERIFY(s.panel->card("media-export.1"));
        s.clock.advance(1ms);
        QVERIFY(!s.panel->card("media-export.1"));
        // Dismissal by time must not run the action.
        QCOMPARE(retries, 0);
    }

    // F6 from the screen reaches the newest card's action at once; Return presses it, and focus
    // goes back to where it was, not to nothing. F6 on a card goes back too.
    void f6ReachesTheNewestCardAndFocusComesBack()
    {
        Stage s;
        QVERIFY(activated(s.host));
        s.underneath->setFocus();
        // Focus has to have settled here first, since this is the place the panel is expected to
        // give it back to.
        QTRY_COMPARE(QApplication::focusWidget(), s.underneath);
        // An older card that offers no action, so that reaching the export's button shows F6
        // picking the newest card and not simply the only one.
        s.manager.begin("source-import.1", "Uploading", "Sending files.");
        int retries = 0;
        failedExport(s.manager, &retries);
        auto* card = s.panel->card("media-export.1");

        QTest::keyClick(s.underneath, Qt::Key_F6);
        QTRY_COMPARE(QApplication::focusWidget(), card->actionButton());
        QTest::keyClick(card->actionButton(), Qt::Key_F6);
        QTRY_COMPARE(QApplication::focusWidget(), s.underneath);

        QTest::keyClick(s.underneath, Qt::Key_F6);
        QTRY_COMPARE(QApplication::focusWidget(), card->actionButton());
        QTest::keyClick(card->actionButton(), Qt::Key_Return);
        QCOMPARE(retries, 1);
        QVERIFY(!s.panel->card("media-export.1"));
        // The button that had focus went away with its card, so focus has to be handed back
        // actively.
        QTRY_COMPARE(QApplication::focusWidget(), s.underneath);
    }

    void closeAndCancelButtons()
    {
        Stage s;
        int cancels = 0;
        auto running = s.manager.begin("media-export.1", "Exporting", "Preparing…", std::nullopt, 0ms,
                                       action("Cancel export", "Cancel export", &cancels));
        // Begun without a cancel action and finished at once, so its trailing button is close,
        // while the export's is still cancel.
        auto done = s.manager.begin("source-deletion.2", "Deleting", "…");
        s.manager.finish(done, BackgroundActivityState::failure, "Couldn’t delete", "Try again.");
        QCOMPARE(s.panel->cards().size(), 2);
        QTest::mouseClick(s.panel->card("source-deletion.2")->trailingButton(), Qt::LeftButton);
        QVERIFY(!s.manager.activity(done));
        QTest::mouseClick(s.panel->card("media-export.1")->trailingButton(), Qt::LeftButton);
        // The callback here only counts. That the activity is gone as well, as checked next, is
        // the work of the card and manager, not of the callback.
        QCOMPARE(cancels, 1);
        QVERIFY(!s.manager.activity(running));
        QVERIFY(s.panel->cards().isEmpty());
    }

    void finishingInPlaceKeepsTheCard()
    {
        Stage s;
        auto handle = s.manager.begin("a", "Working", "Step 1");
        auto* card = s.panel->cards().first();
        QVERIFY(!card->trailingButton());
        s.manager.finish(handle, BackgroundActivityState::success, "Done", "All steps.");
        // Compares pointers: the same card object changes its content, so the pointer taken before
        // the finish still serves for the checks below.
        QCOMPARE(s.panel->cards().first(), card);
        QCOMPARE(card->trailingButton()->kind(), BackgroundActivityCardButton::Kind::close);
        QVERIFY(!card->actionButton()->isVisible());
    }

    void columnSitsInTheBottomTrailingCornerOldestOnTop()
    {
        Stage s;
        s.manager.begin("first", "First", "m");
        s.manager.begin("second", "Second", "m");
        s.manager.begin("third", "Third", "m");
        const auto cards = s.panel->cards();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards.at(0)->activity().id, QStringLiteral("first"));
        QCOMPARE(cards.at(2)->activity().id, QStringLiteral("third"));
        // Resting geometry is where a card ends up, in the host's coordinates, so it can be
        // checked without waiting for the entrance animations.
        const QRect top = s.panel->restingGeometry("first");
        const QRect middle = s.panel->restingGeometry("second");
        const QRect bottom = s.panel->restingGeometry("third");
        QCOMPARE(bottom.width(), 390);
        // QRect::right() and bottom() name the last pixel inside, so one is added to get the true
        // edge. In the 900 by 700 host, 876 and 676 are expected.
        QCOMPARE(bottom.right() + 1, s.host.width() - 24);
        QCOMPARE(bottom.bottom() + 1, s.host.height() - 24);
        // Twelve free pixels lie between neighbours: if the middle card's last row were 500, the
        // bottom card would start at 513.
        QCOMPARE(middle.bottom() + 1 + 12, bottom.top());
        QCOMPARE(top.bottom() + 1 + 12, middle.top());
        // Beginning the oldest again moves it to the bottom.
        s.manager.begin("first", "First again", "m");
        QCOMPARE(s.panel->cards().last()->activity().id, QStringLiteral("first"));
        QCOMPARE(s.panel->restingGeometry("first").bottom() + 1, s.host.height() - 24);
    }

    void clicksBesideTheCardsReachTheScreen()
    {
        Stage s;
        s.manager.begin("first", "First", "m");
        s.manager.begin("second", "Second", "m");
        // childAt() looks at where the widgets are now, not at where they will rest, so the cards
        // must have arrived first.
        QTRY_VERIFY(!s.panel->isAnimating());
        const QRect top = s.panel->restingGeometry("first");
        const QRect bottom = s.panel->restingGeometry("second");
        // Half way between the cards, inside the 12 pixel gap: with a last row of 500 above and a
        // first row of 513 below, this gives 506.
        const QPoint gap((top.left() + top.right()) / 2, (top.bottom() + bottom.top()) / 2);
        // Ten pixels in from the corner, well inside the 24 pixel margin around the column.
        const QPoint margin(s.host.width() - 10, s.host.height() - 10);
        const QPoint above(bottom.center().x(), top.top() - 30);
        for (const QPoint& p : {gap, margin, above})
            QCOMPARE(s.host.childAt(p), s.underneath);
        // The counter-check: on a card the click must not fall through, or the loop above would
        // also pass with no panel there at all.
        QVERIFY(s.host.childAt(bottom.center()) != s.underneath);
    }

    void longTextsStopAfterTwoLines()
    {
        Stage s;
        const QString words = QStringLiteral("This sentence keeps going for much longer than a card can hold, "
                                             "so the card has to cut it off somewhere after its second line of text, "
                                             "which it marks with an ellipsis.");
        s.manager.begin("a", words, words + QStringLiteral(" ") + words);
        auto* card = s.panel->cards().first();
        QCOMPARE(card->titleLines().size(), 2);
        // The ellipsis has to be part of the second line's own text, not a third line or something
        // painted beside it.
        QVERIFY(card->titleLines().last().endsWith(QChar(0x2026)));
        QCOMPARE(card->messageLines().size(), 2);
        QVERIFY(card->messageLines().last().endsWith(QChar(0x2026)));
    }

    void announcements()
    {
        Stage s;
        // The announcer is shared, so the spy is attached only now, just before the first
        // activity, and counts from there.
        QSignalSpy spy(&TovanAnnouncer::shared(), &TovanAnnouncer::announced);
        auto handle = s.manager.begin("source-import.1", "Uploading", "Sending files.", BackgroundActivityProgress(2, 5));
        QCOMPARE(announcementsOf(spy), QStringList{"Uploading. Sending files. 2 of 5 complete."});
        QCOMPARE(spy.first().at(2).toInt(), 50);
        // Only the progress is named; title and message keep their earlier values, as the next
        // announcement shows.
        s.manager.update(handle, {.progress = BackgroundActivityProgress(3, 5)});
        QCOMPARE(announcementsOf(spy).last(), QStringLiteral("Uploading. Sending files. 3 of 5 complete."));
        // The title is the one already set, so the spoken text would be the same as before and
        // nothing is announced: the count stays at two.
        s.manager.update(handle, {.title = QStringLiteral("Uploading")});
        QCOMPARE(spy.size(), 2);
        // Progress is passed along here too, yet the announcement of a failure leaves out "3 of 5
        // complete".
        s.manager.finish(handle, BackgroundActivityState::failure, "Upload failed", "The file is too large.",
                         BackgroundActivityProgress(3, 5));
        QCOMPARE(announcementsOf(spy).last(), QStringLiteral("Upload failed. The file is too large."));
        QCOMPARE(BackgroundActivityCard::announcementText(s.panel->cards().first()->activity()),
                 QStringLiteral("Upload failed. The file is too large."));
    }

    // A card that finishes under a new title is heard saying it once: the card and its Dismiss
    // button take the new title without being heard renamed.
    void aNewTitleIsHeardOnce()
    {
        Stage s;
        auto handle = s.manager.begin("workspace-deletion.1", "Deleting workspace…", "Removing Biology and all of its contents.");
        s.manager.update(handle, {QStringLiteral("Refreshing workspaces…"), QStringLiteral("Loading the rest."), std::nullopt});
        // The recorder and the spy start only after the begin and the update, so everything they
        // hold comes from the finish alone.
        test::AccessibleEventRecorder heard;
        QSignalSpy said(&TovanAnnouncer::shared(), &TovanAnnouncer::announced);
        s.manager.finish(handle, BackgroundActivityState::success, "Workspace deleted", "Biology and all of its contents were removed.");
        QCOMPARE(announcementsOf(said), QStringList{"Workspace deleted. Biology and all of its contents were removed."});
        // The title is already spoken by the announcement; a rename event from the card or its
        // button would make it heard a second time.
        QCOMPARE(test::AccessibleEventRecorder::renamesTo(heard.told(), QStringLiteral("Workspace deleted")), QStringList());
        BackgroundActivityCard* card = s.panel->cards().first();
        // Silence must not mean a stale name: whoever asks now still gets the new title, from the
        // card and from its button.
        QCOMPARE(QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name), QStringLiteral("Workspace deleted"));
        QCOMPARE(QAccessible::queryAccessibleInterface(card->trailingButton())->text(QAccessible::Name),
                 QStringLiteral("Dismiss Workspace deleted"));
    }

    void entranceRisesWithMotionAndOnlyFadesWithout_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<int>("startOffset");
        QTest::newRow("motion") << false << 8;
        QTest::newRow("reduce motion") << true << 0;
    }
    void entranceRisesWithMotionAndOnlyFadesWithout()
    {
        QFETCH(bool, reduce);
        QFETCH(int, startOffset);
        // Replaces the value from init before the Stage exists, so the row's setting holds from
        // the first card on.
        TovanMotionPreference::shared().setOverride(reduce);
        Stage s;
        s.manager.begin("first", "First", "m");
        // The first card's own entrance has to be over, or its movement would be mistaken for
        // making room for the second.
        QTRY_VERIFY(!s.panel->isAnimating());
        s.manager.begin("second", "Second", "m");
        auto* card = s.panel->card("second");
        const QRect rest = s.panel->restingGeometry("second");
        // The card's y is relative to the panel and the resting geometry to the host, hence the
        // subtraction. With motion the card starts 8 pixels below its place and rises; without, it
        // starts in place.
        QCOMPARE(card->y(), rest.y() - s.panel->y() + startOffset);
        // The older card's move to make room: animated with motion, at once without.
        auto* first = s.panel->card("first");
        const int firstRest = s.panel->restingGeometry("first").y() - s.panel->y();
        // One comparison covers both rows: under reduced motion the card must already be in its
        // new place, with motion it must not be there yet.
        QCOMPARE(first->y() == firstRest, reduce);
        // The effect is there in both rows, because the fade remains under reduced motion, and it
        // is gone again once the entrance has ended.
        QVERIFY(card->graphicsEffect());
        QTRY_VERIFY(!s.panel->isAnimating());
        QCOMPARE(card->y(), rest.y() - s.panel->y());
        QCOMPARE(first->y(), firstRest);
        QVERIFY(!card->graphicsEffect());
    }

    void hiddenNewIncarnationTakesTheCardAway()
    {
        Stage s;
        s.manager.begin("a", "A", "m");
        QCOMPARE(s.panel->cards().size(), 1);
        // Beginning an id again replaces the activity, and the 700 ms delay applies afresh, so the
        // card already on screen has to go.
        s.manager.begin("a", "A", "m", std::nullopt, 700ms);
        QVERIFY(s.panel->cards().isEmpty());
        QTRY_VERIFY(!s.panel->isVisible());
        // The wait above took real time, but the manual clock stood still, so the whole 700 ms is
        // still due here.
        s.clock.advance(700ms);
        QCOMPARE(s.panel->cards().size(), 1);
    }

    void resetClearsThePanel()
    {
        Stage s;
        s.manager.begin("a", "A", "m");
        s.manager.begin("b", "B", "m");
        s.manager.reset();
        QVERIFY(s.panel->cards().isEmpty());
        QTRY_VERIFY(!s.panel->isVisible());
    }
};

// The include that follows must stay: the class with Q_OBJECT is declared in a .cpp, so its
// generated meta-object code has to be compiled right here.
TOVAN_TEST(BackgroundActivityPanelTest)
#include "tst_BackgroundActivityPanel.moc"
