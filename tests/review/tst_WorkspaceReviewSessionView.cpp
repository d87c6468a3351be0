/*
 * Drives the review session screen with key presses, mouse clicks and a hand-moved clock, and
 * checks what it shows, announces and focuses against the state of the session model behind it. A
 * rig builds the model over test services, puts the view on top and records how the view asks to
 * end. Most of the flow is press, advance the clock, compare: a flip takes two steps of 170 ms,
 * and a rating lands 100 ms after its key. The colour scheme and the reduced-motion override are
 * shared by the whole process, so they are reset around the tests.
 */
#include "AnnouncementLog.h"
#include "BackendTestSupport.h"
#include "ReviewSessionRig.h"
#include "TestRegistry.h"

#include "review/model/WorkspaceReviewSessionModel.h"
#include "review/view/ReviewFlashCardView.h"
#include "review/view/ReviewSessionButtons.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::pendingevents;
using namespace std::chrono_literals;

namespace sessionviewtest {

// The view gets a raw pointer to the model, and members are destroyed in reverse order, so
// `session` has to stay declared before `view`. The clock, scheduler and queue come from the base
// and outlive both. A test may reset `view` early and go on using `session`.
struct ViewRig : ReviewRig {
    std::unique_ptr<WorkspaceReviewSessionModel> session;
    std::unique_ptr<WorkspaceReviewSessionView> view;
    // One entry for each call of the view's end callback, holding its skipSync flag: false for a
    // plain end, true when the learner leaves although reviews are still unsynced.
    QList<bool> endCalls;

    // The given cards come first and the numbered due cards are appended after them. ViewRig
    // rig(3) reviews cards 1, 2 and 3, while ViewRig rig(0, {c}) reviews just the custom card c.
    explicit ViewRig(int cardCount, QList<WorkspaceReviewCard> cards = {})
    {
        for (int n = 1; n <= cardCount; ++n)
            cards << dueCard(n);
        // Event IDs count up from the rig's own number and the time is the rig's `now`, so a run
        // doesn't depend on the real clock. Both lambdas capture the rig by address and read it
        // when called, so the rig must stay where it was built.
        WorkspaceReviewSessionModel::Services services{scheduler, queue, coordinator.get(),
                                                       [this] { return eventID(nextEventID++); },
                                                       [this] { return now; }, &clock};
        session = std::make_unique<WorkspaceReviewSessionModel>(cards, account(1), workspace(1),
                                                                QStringLiteral("All notebooks"), services,
                                                                WorkspaceReviewSessionModel::Callbacks{});
        Workspace ws;
        ws.id = workspace(1);
        ws.name = QStringLiteral("Biology");
        // The view gets the same manual clock as the model, so one advance moves everything that
        // either of them has scheduled.
        view = std::make_unique<WorkspaceReviewSessionView>(
            session.get(), ws,
            [this](bool skipSync) -> QCoro::Task<void> {
                // Records the request and finishes at once without syncing, so a test can end the
                // session twice and see two entries.
                endCalls << skipSync;
                co_return;
            },
            nullptr, &clock);
        // The window has to be on screen for the checks that use isVisible() and visibleRegion(),
        // which report nothing for a hidden widget. Tests about small windows resize it
        // afterwards.
        view->resize(1000, 800);
        view->show();
    }
    // The preference is a process-wide object, so the override is dropped here rather than left to
    // outlive the rig that ran under it.
    ~ViewRig() { TovanMotionPreference::shared().setOverride(std::nullopt); }
    // The key goes to the view itself, not to the focused widget, so tests that use this work
    // without an active window. Tests about focus send their keys to a chosen control instead.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(view.get(), k, modifiers); }
    // The window active, so focus and Tab act as for a learner.
    void activate()
    {
        KeyboardFocusRing::install();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    // Tab is sent to the widget that has focus now, so activate() must come first: without an
    // active window there is no focus widget to send it to.
    void tab(QWidget* expected)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    // A whole flip on the manual clock.
    void flipThrough()
    {
        // The faces swap at the end of the first 170 ms and the flip is over at the end of the
        // second, 340 ms in all. From the question this ends on the answer; called again on the
        // same card it turns back to the question.
        key(Qt::Key_Space);
        clock.advance(170ms);
        clock.advance(170ms);
    }
};

} // namespace sessionviewtest

using namespace sessionviewtest;

// Qt Test runs each private slot as a test, once per row of the slot with the same name and the
// _data suffix, with init() before and cleanup() after each run. Tests that need a session build
// their own rig, so no session state passes from one to the next.
class WorkspaceReviewSessionViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixes reduced motion to off whatever the desktop says. Otherwise a flip could finish at once
    // and the tests that look at its halfway point would fail.
    void init() { TovanMotionPreference::shared().setOverride(false); }
    // Some tests leave the dark scheme applied. Going back to light here, which also happens after
    // a failed test, lets the next one start from a known palette.
    void cleanup() { TovanPalette::apply(ColorScheme::light); }

    // Each rating's title, key and interval over its own tint, in every state of the button.
    void ratingTextsRead_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void ratingTextsRead()
    {
        QFETCH(ColorScheme, scheme);
        TovanPalette::apply(scheme);
        ViewRig rig(2);
        // Counts the buttons that were really checked. Without the count, a changed style or a
        // missing row would leave the loop with nothing to do and the test would still pass.
        int ratings = 0;
        for (ReviewSessionButton* button : rig.view->findChildren<ReviewSessionButton*>()) {
            if (button->style() != ReviewSessionButton::Style::rating)
                continue;
            ++ratings;
            // Three emphases times three states (at rest, hovered, active) make nine checks per
            // button, 36 for the four ratings in one scheme.
            for (double emphasis : {1.0, 0.76, 0.7})
                for (const auto& [hovered, active] : {std::pair{false, false}, {true, false}, {false, true}}) {
                    // Ink and surface come from the button's static colour functions, so the
                    // hovered and active states are checked without bringing a real button into
                    // them.
                    const QColor ink = ReviewSessionButton::ratingInk(button->tint(), emphasis, scheme);
                    const double ratio = TovanPalette::contrastRatio(
                        ink, ReviewSessionButton::ratingSurface(button->tint(), hovered, active, scheme));
                    // 4.5:1 is the WCAG AA minimum for text of normal size. The message names the
                    // button, the emphasis and the ratio, since one row covers 36 combinations.
                    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 at %2: %3:1").arg(button->text()).arg(emphasis).arg(ratio, 0, 'f', 2)));
                }
        }
        QCOMPARE(ratings, 4);
    }

    void cardGeometry_data()
    {
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("faces");
        // The rows fit a width of the area less 48, kept between 0 and 680: 40 − 48 is negative
        // and gives 0, 548 − 48 gives 500, and 1200 − 48 = 1152 is cut to 680. The face height
        // fits 0.52 of the width with a floor of 330: 680 × 0.52 = 353.6, but 500 × 0.52 = 260 is
        // raised to 330.
        QTest::newRow("narrower than the margins") << 40.0 << 0.0 << 330.0;
        QTest::newRow("500 wide card") << 548.0 << 500.0 << 330.0;
        QTest::newRow("wide area keeps 680") << 1200.0 << 680.0 << 353.6;
    }
    void cardGeometry()
    {
        QFETCH(double, area);
        QFETCH(double, width);
        QFETCH(double, faces);
        QCOMPARE(ReviewFlashCardView::cardWidth(area), width);
        QCOMPARE(ReviewFlashCardView::faceHeight(width), faces);
        // Past the card's own maximum width the height still follows 0.52 of the width up to a
        // ceiling: 800 gives 416, while 900 would give 468 and is held at 430.
        QCOMPARE(ReviewFlashCardView::faceHeight(800), 416.0);
        QCOMPARE(ReviewFlashCardView::faceHeight(900), 430.0);
    }

    void badge_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<qint64>("state");
        QTest::addColumn<QString>("text");
        // The new flag wins over the schedule: state 1 alone reads Learning, but with isNew set
        // the badge says New. States 1 and 3 share one text.
        QTest::newRow("new, even in learning") << true << qint64(1) << "New";
        QTest::newRow("relearning") << false << qint64(3) << "Learning";
        QTest::newRow("learning") << false << qint64(1) << "Learning";
        QTest::newRow("review") << false << qint64(2) << "Review";
    }
    void badge()
    {
        QFETCH(bool, isNew);
        QFETCH(qint64, state);
        QFETCH(QString, text);
        WorkspaceReviewCard c = dueCard(1);
        c.isNew = isNew;
        c.schedule.state = state;
        QCOMPARE(ReviewFlashCardView::badgeText(c), text);
    }

    void provenance_data()
    {
        QTest::addColumn<std::optional<QString>>("section");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("label");
        // The heading is for the eye and the label for a screen reader, so they differ: capitals
        // and a middle dot in the one, plain words and a comma in the other. Without a section
        // both drop the separator as well.
        QTest::newRow("no section") << std::optional<QString>() << "FROM YOUR NOTES" << "From your notes, organized notes";
        QTest::newRow("a section") << std::optional<QString>(QStringLiteral("Energy")) << "FROM YOUR NOTES · Energy"
                                   << "From your notes, organized notes, Energy";
    }
    void provenance()
    {
        QFETCH(std::optional<QString>, section);
        QFETCH(QString, heading);
        QFETCH(QString, label);
        QCOMPARE(ReviewProvenanceNote::heading(section), heading);
        QCOMPARE(ReviewProvenanceNote::accessibleLabel(section), label);
        QVERIFY(ReviewProvenanceNote::headingColor(true) != ReviewProvenanceNote::headingColor(false));
        // alphaF() returns a float in Qt 6, hence the f suffix: QCOMPARE wants the same type on
        // both sides, and a double 0.66 isn't the same number as the float.
        QCOMPARE(ReviewProvenanceNote::accentColor(false).alphaF(), 0.66f);
    }

    // Backend texts are shown as typed; the answer goes through the Markdown view.
    void cardTextsArePlain()
    {
        // A QLabel left on its default AutoText format would take these tags for rich text and
        // show a bold word. Checking the format as well as the text matters, because text()
        // returns the tags either way.
        WorkspaceReviewCard c = dueCard(1);
        c.questionText = QStringLiteral("<b>Bold</b> question");
        c.notebookTitle = QStringLiteral("<i>Cells</i>");
        ViewRig rig(0, {c});
        QCOMPARE(rig.view->card()->questionLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(rig.view->card()->questionLabel()->text(), c.questionText);
        QCOMPARE(rig.view->card()->answerView()->markdown(), c.answerMarkdown);
    }

    // A screen reader hears each rating with the card's next interval for it and what pressing it
    // does; before the answer shows the row says nothing.
    void ratingButtonsSpeakTheirNextInterval_data()
    {
        QTest::addColumn<ReviewRating>("rating");
        QTest::addColumn<QString>("label");
        QTest::newRow("again") << ReviewRating::again << QStringLiteral("Again, next interval 1 min");
        QTest::newRow("hard") << ReviewRating::hard << QStringLiteral("Hard, next interval 6 min");
        QTest::newRow("good") << ReviewRating::good << QStringLiteral("Good, next interval 2 days");
        QTest::newRow("easy") << ReviewRating::easy << QStringLiteral("Easy, next interval 8 days");
    }
    void ratingButtonsSpeakTheirNextInterval()
    {
        QFETCH(ReviewRating, rating);
        QFETCH(QString, label);
        WorkspaceReviewCard c = dueCard(1);
        // The intervals are listed in the order again, hard, good, easy, and the rows above expect
        // each button to speak the one at its own place.
        c.intervals = {QStringLiteral("1 min"), QStringLiteral("6 min"), QStringLiteral("2 days"), QStringLiteral("8 days")};
        ViewRig rig(0, {c});
        // The interface is fetched before the flip and read again after it, so the same object has
        // to report the new name, description and enabled state. Until the reveal it reports the
        // button as disabled.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(rig.view->ratingButton(rating));
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QVERIFY(button->state().disabled);
        rig.flipThrough();
        QCOMPARE(button->text(QAccessible::Name), label);
        QCOMPARE(button->text(QAccessible::Description), QStringLiteral("Rates this card and immediately advances"));
        QVERIFY(!button->state().disabled);
        QVERIFY(!button->state().invisible);
    }

    // Ratings act only once the answer was shown and no flip runs; flipping back keeps them usable.
    void keysBeforeAndAfterReveal()
    {
        ViewRig rig(3);
        QVERIFY(!rig.view->ratingButton(ReviewRating::good)->isEnabled());
        rig.key(Qt::Key_3);
        QVERIFY(!rig.session->activeShortcut());
        // No pending timer means the early 3 was dropped, not put off until the answer shows.
        QCOMPARE(rig.clock.pendingTimers(), 0);

        rig.key(Qt::Key_Space);
        QVERIFY(rig.session->isFlipping());
        rig.key(Qt::Key_3); // mid-flip
        // The running flip stays the active shortcut, so the 3 pressed during it was ignored and
        // can't rate the card later.
        QCOMPARE(rig.session->activeShortcut(), std::optional<QString>(QStringLiteral("flip")));
        rig.clock.advance(170ms);
        // At the halfway point the answer is already visible but the flip still runs, so a visible
        // answer alone isn't enough to let a rating through.
        QVERIFY(rig.session->isAnswerVisible());
        QVERIFY(rig.session->isFlipping());
        rig.clock.advance(170ms);
        QVERIFY(!rig.session->isFlipping());
        QCOMPARE(rig.view->flipRotation(), 0.0);
        QVERIFY(rig.view->ratingButton(ReviewRating::good)->isEnabled());

        // The answer is hidden again from here on, yet the rating below must work: what counts is
        // that this card's answer has been shown once, not that it shows now.
        rig.flipThrough(); // back to the question
        QVERIFY(!rig.session->isAnswerVisible());
        rig.key(Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(rig.session->completedCount(), 0);
        rig.key(Qt::Key_3);
        // The pressed rating is marked as active at once but applied 100 ms later, so the count is
        // still 0 here and becomes 1 after the advance.
        QCOMPARE(rig.session->activeShortcut(), std::optional<QString>(QStringLiteral("good")));
        QCOMPARE(rig.session->completedCount(), 0);
        rig.clock.advance(100ms);
        QCOMPARE(rig.session->completedCount(), 1);
        QCOMPARE(rig.scheduler->state->ratings, QList<ReviewRating>{ReviewRating::good});
        QCOMPARE(rig.view->flipRotation(), 0.0);
    }

    // Space and Return pressed quickly start one flip.
    void quickFlipPressesStartOneFlip()
    {
        // The second and third press arrive while the first flip runs and are dropped. Three flips
        // in a row would also end on the answer, so it is the checks for no running flip and no
        // pending timer after 340 ms that prove a single one.
        ViewRig rig(2);
        rig.key(Qt::Key_Space);
        rig.key(Qt::Key_Return);
        rig.key(Qt::Key_Space);
        rig.clock.advance(170ms);
        rig.clock.advance(170ms);
        QVERIFY(rig.session->isAnswerVisible());
        QVERIFY(!rig.session->isFlipping());
        QCOMPARE(rig.clock.pendingTimers(), 0);
    }

    // Two presses before the first applies rate only the card that was shown.
    void quickRatingPressesRateTheShownCard()
    {
        // The 4 comes inside the 100 ms that the 3 waits. If it counted, it would replace the
        // first rating or fall on card 2, which the learner hasn't turned yet. One completed card,
        // one Good, card 2 in front and one stored event rule out both.
        ViewRig rig(3);
        rig.flipThrough();
        rig.key(Qt::Key_3);
        rig.key(Qt::Key_4);
        rig.clock.advance(100ms);
        QCOMPARE(rig.session->completedCount(), 1);
        QCOMPARE(rig.scheduler->state->ratings, QList<ReviewRating>{ReviewRating::good});
        QCOMPARE(rig.session->queue().first().id, card(2));
        QCOMPARE(rig.storedIDs().size(), 1);
    }

    // A screen reader hears the answer once a flip ends, the next card after a rating or a skip,
    // and the summary at the end; nothing mid-flip and nothing twice.
    void changesAreAnnounced()
    {
        ViewRig rig(2);
        QSignalSpy said(&TovanAnnouncer::shared(), &TovanAnnouncer::announced);
        // The announcer is shared by the process, so the spy may also catch messages sent for
        // other objects. Just those whose first argument is this rig's view are kept, in the order
        // they were spoken.
        const auto texts = [&] {
            QStringList out;
            for (const QList<QVariant>& args : std::as_const(said))
                if (args.at(0).value<QObject*>() == rig.view.get())
                    out << args.at(1).toString();
            return out;
        };
        // Copied before the rating, because rating the first card changes the queue and this
        // position would no longer hold card 2.
        const WorkspaceReviewCard second = rig.session->queue().at(1);
        rig.key(Qt::Key_Space);
        rig.clock.advance(170ms);
        // The answer face is already up at the halfway point, but nothing is said until the flip
        // is over.
        QCOMPARE(texts(), QStringList());
        rig.clock.advance(170ms);
        // The answer as text, its Markdown marks dropped ("Answer **1**").
        QCOMPARE(texts(), QStringList{QStringLiteral("Answer: Answer 1")});
        rig.key(Qt::Key_3);
        rig.clock.advance(100ms);
        QCOMPARE(texts().size(), 2);
        QCOMPARE(texts().at(1), QStringLiteral("2 of 2. %1").arg(second.questionText));
        // The second card adds two more texts: its answer at index 2 after the flip and the
        // summary at index 3 after the rating, which makes four in total.
        rig.flipThrough();
        rig.key(Qt::Key_3);
        rig.clock.advance(100ms);
        QCOMPARE(texts().size(), 4);
        QCOMPARE(texts().at(3), WorkspaceReviewSessionView::completionSummary(2));
    }

    // The line that says the review is only in memory, and the offer to leave without syncing,
    // are told as they appear: once, whatever the screen does meanwhile, and again only after
    // they went.
    void noticesAreToldOnceAsTheyAppear_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::newRow("only in memory") << "memory";
        QTest::newRow("unsynced in the session") << "exit";
        QTest::newRow("unsynced at the end") << "end";
    }
    void noticesAreToldOnceAsTheyAppear()
    {
        QFETCH(QString, notice);
        // With one card a single rating ends the session, so the notice belongs to the completion
        // screen. With three there are cards left and the session screen goes on.
        ViewRig rig(notice == QLatin1String("end") ? 1 : 3);
        AnnouncementLog said;
        QObject owner;
        QString told;
        if (notice == QLatin1String("memory")) {
            // The queue must be broken before the rating, so that the very first write is refused
            // and the notice has a reason to appear.
            rig.breakQueue();
            rig.flipThrough();
            rig.key(Qt::Key_3);
            rig.clock.advance(100ms);
            told = WorkspaceReviewSessionModel::memoryOnlyMessage;
            // The queue refuses on its own thread: the line comes once the refusal is back.
            QTRY_COMPARE(rig.view->errorLine()->text(), told);
            QCOMPARE(said.texts().count(told), 1);
            // The next rating fails to be stored too: the line stays, said once.
            rig.flipThrough();
            rig.key(Qt::Key_3);
            rig.clock.advance(100ms);
            // Waiting takes two steps: the queue's thread has to finish the write, then the event
            // loop has to bring the result back to the session. Without both, the check could run
            // before the second refusal arrived and would prove nothing.
            rig.queue->waitForWrites();
            QTRY_VERIFY(!rig.session->isSaving());
            QCOMPARE(rig.view->errorLine()->text(), told);
        } else {
            // One rating waits for delivery.
            rig.flipThrough();
            rig.key(Qt::Key_3);
            rig.clock.advance(100ms);
            QCOMPARE(rig.view->isShowingCompletion(), notice == QLatin1String("end"));
            // The scripted "offline" reply makes finish() return false with the rating still
            // waiting, which is what brings up the offer to leave anyway.
            rig.api->state->script = {"offline"};
            QCOMPARE(*runTask(rig.session->finish()).value, false);
            const qint64 waiting = rig.session->finishState().remaining;
            // The spoken text joins the waiting note and the offer with a space. With one review
            // waiting in the session it ends "… when the connection recovers. Exit anyway."
            told = WorkspaceReviewSessionView::waitingNote(waiting) + u' '
                   + (notice == QLatin1String("end") ? QStringLiteral("Finish anyway.") : QStringLiteral("Exit anyway."));
            QCOMPARE(said.texts().count(told), 1);
            rig.key(Qt::Key_Space); // a flip, or nothing at the end: the screen refreshes
            rig.clock.advance(400ms);
        }
        // A resize and a turn of the event loop give the screen more occasions to refresh. The
        // count must still be 1, so a notice is tied to its appearing, not to the refresh.
        rig.view->resize(800, 600);
        QCoreApplication::processEvents();
        QCOMPARE(said.texts().count(told), 1);
    }

    // A pressed rating still lands when the screen closes before it applies.
    void ratingLandsAfterTheScreenCloses()
    {
        // The view is destroyed between the key press and the 100 ms mark. The rating still
        // completes and is stored, so the pending work must stay with the model and its clock;
        // moving it into the view would lose the learner's last rating.
        ViewRig rig(2);
        rig.flipThrough();
        rig.key(Qt::Key_2);
        rig.view.reset();
        rig.clock.advance(100ms);
        QCOMPARE(rig.session->completedCount(), 1);
        QCOMPARE(rig.storedIDs().size(), 1);
    }

    void skipWithOneCard()
    {
        // With nothing else to go to, skipping is off both ways: the button is disabled, and S
        // leaves no active shortcut and the queue as it was.
        ViewRig rig(1);
        QVERIFY(!rig.view->skipButton()->isEnabled());
        rig.key(Qt::Key_S);
        QVERIFY(!rig.session->activeShortcut());
        QCOMPARE(rig.session->queue().size(), 1);
    }

    void skipWithTwoCards()
    {
        ViewRig rig(2);
        QVERIFY(rig.view->skipButton()->isEnabled());
        // Unlike a flip or a rating, a skip needs no advance of the clock: card 2 is first in the
        // queue and on the card as soon as the key returns.
        rig.key(Qt::Key_S);
        QCOMPARE(rig.session->activeShortcut(), std::optional<QString>(QStringLiteral("skip")));
        QCOMPARE(rig.session->queue().first().id, card(2));
        QCOMPARE(rig.view->card()->questionLabel()->text(), dueCard(2).questionText);
    }

    void reduceMotionFlipsAtOnce()
    {
        // Set before the rig is built, over the value from init(). One key press with no clock
        // step must then show the answer and leave no flip running.
        TovanMotionPreference::shared().setOverride(true);
        ViewRig rig(2);
        rig.key(Qt::Key_Space);
        QVERIFY(rig.session->isAnswerVisible());
        QVERIFY(!rig.session->isFlipping());
        QCOMPARE(rig.view->flipRotation(), 0.0);
        QVERIFY(rig.view->card()->answerFace()->isVisibleTo(rig.view.get()));
    }

    void finishLabels_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("exitText");
        QTest::addColumn<QString>("finishText");
        QTest::addColumn<QString>("completionText");
        QTest::addColumn<bool>("enabled");
        // Columns two to four are the texts of the exit, finish and completion buttons. Syncing is
        // the one state that disables them, and the unsynced texts go with an end that skips the
        // sync.
        QTest::newRow("idle") << "idle" << "End session" << "Finish" << "Back to Review" << true;
        QTest::newRow("syncing") << "syncing" << "Syncing…" << "Syncing…" << "Syncing progress…" << false;
        QTest::newRow("unsynced") << "unsynced" << "Exit anyway" << "Finish anyway" << "Finish anyway" << true;
    }
    void finishLabels()
    {
        QFETCH(QString, state);
        QFETCH(QString, exitText);
        QFETCH(QString, finishText);
        QFETCH(QString, completionText);
        QFETCH(bool, enabled);
        ViewRig rig(1);
        // Rating the single card brings up the completion screen and leaves one review to deliver,
        // so the scripted replies below have something to act on.
        rig.flipThrough();
        rig.key(Qt::Key_3);
        rig.clock.advance(100ms);
        QVERIFY(rig.view->isShowingCompletion());
        QObject owner;
        bool ended = false;
        if (state == QLatin1String("syncing")) {
            // The "hold" reply keeps the request open. Waiting until one request is held makes
            // sure the delivery is really under way when the labels are read.
            rig.api->state->script = {"hold"};
            async::start(&owner, rig.session->finish(), [&](bool) { ended = true; }, [](std::exception_ptr) {});
            QTRY_COMPARE(rig.api->state->holding, 1);
        } else if (state == QLatin1String("unsynced")) {
            rig.api->state->script = {"offline"};
            QCOMPARE(*runTask(rig.session->finish()).value, false);
        }
        QCOMPARE(rig.view->exitButton()->text(), exitText);
        QCOMPARE(rig.view->finishButton()->text(), finishText);
        QCOMPARE(rig.view->completionButton()->text(), completionText);
        QCOMPARE(rig.view->exitButton()->isEnabled(), enabled);
        QCOMPARE(rig.view->completionButton()->isEnabled(), enabled);
        QCOMPARE(rig.view->waitingNoteLabel()->isVisibleTo(rig.view.get()), state == QLatin1String("unsynced"));
        // Escape ends the session as the buttons do, and not while a delivery runs.
        rig.key(Qt::Key_Escape);
        if (enabled) {
            // The flag is true for unsynced and false for idle. Escape adds the first entry and
            // the click on the completion button the second, so both ways out must pass the same
            // flag.
            QTRY_COMPARE(rig.endCalls, QList<bool>{state == QLatin1String("unsynced")});
            QTest::mouseClick(rig.view->completionButton(), Qt::LeftButton);
            QTRY_COMPARE(rig.endCalls, QList<bool>(2, state == QLatin1String("unsynced")));
        } else {
            QVERIFY(rig.endCalls.isEmpty());
        }
        // Lets a held request go. The callback writes to `ended` by reference, so the syncing row
        // waits for it before the test's locals go out of scope.
        rig.api->state->released = true;
        if (state == QLatin1String("syncing"))
            QTRY_VERIFY(ended);
    }

    void completionTexts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("note");
        // Noun and verb change together: 1 takes "card", "review is", while 0 and 2 take "cards",
        // "reviews are".
        QTest::newRow("none") << qint64(0) << "You reviewed 0 cards in this scope."
                              << "0 reviews are safely stored locally and will sync when the connection recovers.";
        QTest::newRow("one") << qint64(1) << "You reviewed 1 card in this scope."
                             << "1 review is safely stored locally and will sync when the connection recovers.";
        QTest::newRow("two") << qint64(2) << "You reviewed 2 cards in this scope."
                             << "2 reviews are safely stored locally and will sync when the connection recovers.";
    }
    void completionTexts()
    {
        QFETCH(qint64, count);
        QFETCH(QString, summary);
        QFETCH(QString, note);
        QCOMPARE(WorkspaceReviewSessionView::completionSummary(count), summary);
        QCOMPARE(WorkspaceReviewSessionView::waitingNote(count), note);
    }

    void errorLineShowsTheSchedulerFailure()
    {
        ViewRig rig(2);
        rig.flipThrough();
        // The failure is switched on after the flip, so the rating is the step that meets it. The
        // learner sees the message and no event reaches the store, as there is no new schedule to
        // save.
        rig.scheduler->state->fail = true;
        rig.key(Qt::Key_1);
        rig.clock.advance(100ms);
        QVERIFY(rig.view->errorLine()->isVisibleTo(rig.view.get()));
        QCOMPARE(rig.view->errorLine()->text(), WorkspaceReviewSessionModel::schedulingFailureMessage);
        QVERIFY(rig.storedIDs().isEmpty());
    }

    // In a small window the card gives way: the rating row and Flip, Skip and Finish stay whole
    // inside the window, with and without the line that says the review is only in memory. The
    // screen fills the 980 × 680 and 800 × 600 windows, or their room under the app's 48 px header.
    void controlsStayInsideSmallWindows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("memoryOnly");
        QTest::addColumn<bool>("lockBlocked"); // the longer line that says what to remove
        // Four sizes with two or three rows each give 12 rows. The lock-blocked case is added to
        // the memory-only one because it is the same notice with more text, and so takes more
        // height from the card.
        for (const QSize& size : {QSize(980, 680), QSize(980, 680 - 48), QSize(800, 600), QSize(800, 600 - 48)})
            for (bool memoryOnly : {false, true}) {
                QTest::addRow("%dx%d%s", size.width(), size.height(), memoryOnly ? " memory only" : "")
                    << size << memoryOnly << false;
                if (memoryOnly)
                    QTest::addRow("%dx%d lock blocked", size.width(), size.height()) << size << true << true;
            }
    }
    void controlsStayInsideSmallWindows()
    {
        QFETCH(QSize, size);
        QFETCH(bool, memoryOnly);
        QFETCH(bool, lockBlocked);
        ViewRig rig(3);
        if (memoryOnly) {
            // A directory made at the lock file's path keeps the queue from opening a file there.
            // The session then falls back to memory as with a broken queue, but its message goes
            // on to say what to remove.
            if (lockBlocked)
                QVERIFY(QDir().mkpath(rig.queue->lockFilePath(account(1))));
            else
                rig.breakQueue();
            rig.flipThrough();
            rig.key(Qt::Key_3);
            rig.clock.advance(100ms);
            // The refusal comes back from the queue's thread, so the error has to be waited for
            // before the layout is measured with it showing.
            QTRY_VERIFY(rig.session->persistenceError());
            QVERIFY(rig.session->persistenceError()->startsWith(WorkspaceReviewSessionModel::memoryOnlyMessage));
            QCOMPARE(rig.session->persistenceError()->size() > WorkspaceReviewSessionModel::memoryOnlyMessage.size(),
                     lockBlocked);
        }
        rig.flipThrough();
        rig.view->resize(size);
        // One layout pass can post requests for another, for instance when wrapped text changes
        // its height with the width. Several turns let the geometry settle before it is read.
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // A top-level window can't be made smaller than its layout's minimum size, so an equal
        // size shows that the content really fits instead of having pushed the window larger.
        QCOMPARE(rig.view->size(), size);
        QCOMPARE(rig.view->errorLine()->isVisibleTo(rig.view.get()), memoryOnly);
        QList<QWidget*> controls{rig.view->flipButton(), rig.view->skipButton(), rig.view->finishButton()};
        if (memoryOnly)
            controls << rig.view->errorLine();
        for (ReviewRating rating : reviewRating::allCases)
            controls << rig.view->ratingButton(rating);
        for (QWidget* control : std::as_const(controls)) {
            const auto* button = qobject_cast<QAbstractButton*>(control);
            const QString name = button ? button->text() : QStringLiteral("error line");
            const QRect inView(control->mapTo(rig.view.get(), QPoint()), control->size());
            QVERIFY2(rig.view->rect().contains(inView),
                     qPrintable(QStringLiteral("%1 at y %2 to %3").arg(name).arg(inView.top()).arg(inView.bottom())));
            // Lying inside the window isn't enough: a control can be covered by a neighbour or
            // clipped by a parent. Its visible region must equal its whole rectangle.
            QCOMPARE(control->visibleRegion(), QRegion(control->rect()));
        }
        // The card gives way by its faces' height, not by being cut: its rounded frame shows whole
        // (the three lines naming a lock to remove leave it below its floor in the smallest room,
        // where it scrolls instead).
        if (lockBlocked && size.height() < 600)
            return;
        // Both regions are in the card's own coordinates. Taking the visible part away from the
        // frame must leave nothing, or an edge of the frame is cut off. The one case left out
        // above is the lock-blocked notice at 800 × 552.
        ReviewFlashCardView* card = rig.view->card();
        QVERIFY2((QRegion(card->frameRect()) - card->visibleRegion()).isEmpty(),
                 qPrintable(QStringLiteral("frame %1 high, %2 shown").arg(card->frameRect().height()).arg(card->visibleRegion().boundingRect().height())));
    }

    // The card's faces keep their height where the room allows and give way to a short room, down
    // to a floor below which the card scrolls.
    void facesGiveWayToAShortRoom_data()
    {
        QTest::addColumn<double>("room");
        QTest::addColumn<double>("faces");
        // A 680-wide card: faces 353.6 high, the whole card 48 + 1 + 353.6 + 12 + 22.
        QTest::newRow("room for all of it") << 436.6 << 353.6;
        QTest::newRow("unbounded") << std::numeric_limits<double>::infinity() << 353.6;
        // What surrounds the faces takes 48 + 1 + 12 + 22 = 83, so a room of 383 leaves 383 − 83 =
        // 300 for them.
        QTest::newRow("a short room") << 383.0 << 300.0;
        // Here 150 − 83 leaves 67, which is under the floor, so the result is the minimum face
        // height and not what the room has left.
        QTest::newRow("below the floor") << 150.0 << ReviewFlashCardView::minimumFaceHeight;
    }
    void facesGiveWayToAShortRoom()
    {
        QFETCH(double, room);
        QFETCH(double, faces);
        QCOMPARE(ReviewFlashCardView::faceHeight(680, room), faces);
    }

    // The line that says the review is only in memory reads on the window in both schemes (a
    // caption: 4.5:1), and follows a switch while it shows.
    void theMemoryOnlyLineReads()
    {
        ViewRig rig(3);
        rig.breakQueue();
        rig.flipThrough();
        rig.key(Qt::Key_3);
        rig.clock.advance(100ms);
        QTRY_COMPARE(rig.session->persistenceError(), std::optional(WorkspaceReviewSessionModel::memoryOnlyMessage));
        // Dark, light, dark: starting from the light scheme, this switches in both directions
        // while the line shows. The ink is read from the label's live palette, so a colour set
        // once when the line appeared would fail after the switch.
        for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
            TovanPalette::apply(scheme);
            const double ratio = TovanPalette::contrastRatio(rig.view->errorLine()->palette().color(QPalette::WindowText),
                                                             TovanPalette::color(SemanticColor::windowBackground, scheme));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
        }
    }

    // A scheme switched while the session is open (the desktop's, at dusk) redraws it in the new one.
    void followsASchemeSwitch()
    {
        ViewRig rig(2);
        for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
            // The palettes are compared right after apply() with no turn of the event loop
            // between, so the view has to take over the new colours within that call.
            TovanPalette::apply(scheme);
            QCOMPARE(rig.view->palette().color(QPalette::Window),
                     TovanPalette::color(SemanticColor::windowBackground, scheme));
            QCOMPARE(rig.view->counterLabel()->palette().color(QPalette::WindowText),
                     TovanPalette::color(SemanticColor::label, scheme));
        }
    }

    // Focus starts on the card; Tab walks the header's button, the card, the ratings once revealed,
    // and the bar's controls, each with a visible focus (the ring, or Finish's own green).
    void tabWalksTheSession()
    {
        ViewRig rig(3);
        rig.activate();
        WorkspaceReviewSessionView& v = *rig.view;
        // Nothing has set focus explicitly, so this is where the screen puts it on its own. The
        // ratings are still disabled, so the first round of Tab goes from the card straight to
        // Flip.
        QCOMPARE(QApplication::focusWidget(), v.card());
        rig.tab(v.flipButton());
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), v.flipButton());
        rig.tab(v.skipButton());
        rig.tab(v.finishButton());
        // Finish shows focus in its own colours and says so with this property, so the check is on
        // the property and not on the ringed widget.
        QCOMPARE(v.finishButton()->property(KeyboardFocusRing::ownFocusProperty).toBool(), true);
        rig.tab(v.exitButton());
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), v.exitButton());
        rig.tab(v.card());
        // The card draws its own ring, so it is asked directly instead of the shared ring.
        QVERIFY(v.card()->showsFocusRing());
        // The flip's key goes to the view and leaves focus on the card. The ratings are enabled
        // now, so the next Tabs pass through them in allCases order before reaching Flip.
        rig.flipThrough();
        for (ReviewRating rating : reviewRating::allCases)
            rig.tab(v.ratingButton(rating));
        rig.tab(v.flipButton());
    }

    // The keys act wherever focus is on the screen; Space and Return on a focused button press it.
    void keysActFromAnyFocus()
    {
        ViewRig rig(3);
        rig.activate();
        WorkspaceReviewSessionView& v = *rig.view;
        // Return on Skip must press it and not flip as well: card 2 comes to the front and the
        // answer stays hidden. S then skips again from the same focus, bringing card 3.
        v.skipButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(v.skipButton(), Qt::Key_Return); // presses Skip
        QCOMPARE(rig.session->queue().first().id, card(2));
        QVERIFY(!rig.session->isAnswerVisible());
        QTest::keyClick(v.skipButton(), Qt::Key_S);
        QCOMPARE(rig.session->queue().first().id, card(3));
        v.card()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(v.card(), Qt::Key_Return); // flips from the card
        rig.clock.advance(170ms);
        rig.clock.advance(170ms);
        QVERIFY(rig.session->isAnswerVisible());
        v.exitButton()->setFocus(Qt::TabFocusReason);
        // A digit typed on the exit button rates the card and doesn't press the button: the rating
        // is Hard and no end was asked for until Escape.
        QTest::keyClick(v.exitButton(), Qt::Key_2);
        rig.clock.advance(100ms);
        QCOMPARE(rig.scheduler->state->ratings, QList<ReviewRating>{ReviewRating::hard});
        QVERIFY(rig.endCalls.isEmpty());
        QTest::keyClick(v.exitButton(), Qt::Key_Escape);
        QTRY_COMPARE(rig.endCalls, QList<bool>{false});
    }

    // A control that a flip or a rating locks hands focus to the card (ring and all); Flip gets it
    // back when its flip is over; the last rating hands it to the completion button.
    void focusLeavesLockedControls()
    {
        ViewRig rig(2);
        rig.activate();
        WorkspaceReviewSessionView& v = *rig.view;
        // Space presses Flip, which is then locked for the 340 ms of its own flip. A disabled
        // widget can't keep focus, so the card holds it meanwhile and Flip has it again
        // afterwards.
        v.flipButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(v.flipButton(), Qt::Key_Space);
        QVERIFY(rig.session->isFlipping());
        QCOMPARE(QApplication::focusWidget(), v.card());
        QVERIFY(v.card()->showsFocusRing());
        rig.clock.advance(170ms);
        rig.clock.advance(170ms);
        QCOMPARE(QApplication::focusWidget(), v.flipButton());
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), v.flipButton());

        // Rating moves on to card 2, whose answer hasn't been shown, so the rating buttons lock
        // again. Focus goes to the card and stays there, since there is no button to hand it back
        // to until the next reveal.
        v.ratingButton(ReviewRating::good)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(v.ratingButton(ReviewRating::good), Qt::Key_Return);
        rig.clock.advance(100ms);
        QCOMPARE(rig.session->completedCount(), 1);
        QCOMPARE(QApplication::focusWidget(), v.card());
        QVERIFY(v.card()->showsFocusRing());

        // The second card is the last one. Its rating replaces the session with the completion
        // screen, so focus goes to that screen's button, and Return can end the session without
        // the mouse.
        rig.flipThrough();
        v.ratingButton(ReviewRating::easy)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(v.ratingButton(ReviewRating::easy), Qt::Key_Space);
        rig.clock.advance(100ms);
        QVERIFY(v.isShowingCompletion());
        QCOMPARE(QApplication::focusWidget(), v.completionButton());
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), v.completionButton());
        QTest::keyClick(v.completionButton(), Qt::Key_Return);
        QTRY_COMPARE(rig.endCalls, QList<bool>{false});
    }

    // The controls as assistive technology reads them.
    void controlsAreNamed()
    {
        ViewRig rig(2);
        rig.flipThrough();
        QAccessibleInterface* good = QAccessible::queryAccessibleInterface(rig.view->ratingButton(ReviewRating::good));
        QCOMPARE(good->role(), QAccessible::Button);
        // The expected name is built from the button's own detail text, so what is spoken must
        // match the interval that the button shows.
        QCOMPARE(good->text(QAccessible::Name),
                 QStringLiteral("Good, next interval %1").arg(rig.view->ratingButton(ReviewRating::good)->detail()));
        QCOMPARE(good->text(QAccessible::Description), QStringLiteral("Rates this card and immediately advances"));
        QVERIFY(good->state().focusable && !good->state().disabled);
        // The controls are of different classes, and a braced list in a range-for needs one
        // element type, hence the casts to QWidget*.
        for (QWidget* control : {static_cast<QWidget*>(rig.view->flipButton()), static_cast<QWidget*>(rig.view->skipButton()),
                                 static_cast<QWidget*>(rig.view->finishButton()), static_cast<QWidget*>(rig.view->exitButton()),
                                 static_cast<QWidget*>(rig.view->card())}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(control->metaObject()->className()));
            QVERIFY(a->state().focusable);
        }
    }

    // Until the answer is shown the rating row keeps its place but takes no clicks.
    void ratingRowIsInertUntilRevealed()
    {
        ViewRig rig(2);
        rig.view->show();
        // The block is visible before the reveal, so showing the answer doesn't shift the layout.
        // Mouse events pass through it, and a click aimed at Easy leaves no active shortcut.
        QVERIFY(rig.view->ratingBlock()->isVisible());
        QVERIFY(rig.view->ratingBlock()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTest::mouseClick(rig.view->ratingButton(ReviewRating::easy), Qt::LeftButton);
        QVERIFY(!rig.session->activeShortcut());
        rig.flipThrough();
        QVERIFY(!rig.view->ratingBlock()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Turning the card isn't progress: the counter still names the first of the two cards.
        QCOMPARE(rig.view->counterLabel()->text(), QStringLiteral("1 of 2"));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file. Without
// it the class's meta-object code wouldn't be compiled and the program wouldn't link.
TOVAN_TEST(WorkspaceReviewSessionViewTest)
#include "tst_WorkspaceReviewSessionView.moc"
