/*
 * Drives the command search dialog in a shown host window with simulated keys, clicks, pointer and
 * wheel events, then checks its layout, highlight, focus and what assistive technology is told. A
 * rig joins the dialog to a fixed dashboard, a fake search and a manual clock, and records what
 * the dialog asks of its owner without acting on it. Matches from the dashboard appear as soon as
 * the typed keys are handled, so those cases read the rows at once. The failure case instead moves
 * the clock 60 ms to the first search pass and 120 ms more to the second, failing both.
 */
#include "FakeGlobalSearch.h"
#include "ManualClock.h"
#include "TestRegistry.h"
#include "ToldFocus.h"

#include "home/view/CommandSearchDialog.h"
#include "ui-kit/ScrollEdgeFades.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

using namespace tovan;
using namespace tovan::test;

namespace commandsearchdialogtest {
using namespace std::chrono_literals;

// The counts in these tests rest on these words: "cel" and "cell" match all three workspaces and
// the question, four rows in all, "bold" matches one workspace, and "zebra" matches nothing. The
// markup in the third name is there to prove that names are shown as plain text. Changing a name
// or adding an entry shifts row numbers elsewhere.
HomeDashboard dashboard()
{
    HomeDashboard d;
    for (const char* name : {"Cell biology", "Cellular history", "Cells <b>bold</b>"}) {
        HomeWorkspace w;
        w.id = QUuid::createUuid();
        w.name = QString::fromUtf8(name);
        w.questionCount = 2;
        w.notebookCount = 1;
        d.workspaces << w;
    }
    HomeQuestion q;
    q.id = QUuid::createUuid();
    q.workspaceID = d.workspaces[0].id;
    q.notebookID = QUuid::createUuid();
    q.text = QStringLiteral("What does a cell membrane do?");
    q.status = QStringLiteral("answered");
    d.searchQuestions << q;
    return d;
}

// What the desktop tells `row` of the pointer at `global`: that it entered (the row came under it,
// or it onto the row) when asked, and a move there.
void pointerOver(QWidget* row, QPointF global, bool enters = false)
{
    // The events go straight to the row and the real cursor stays where it is, so `QCursor::pos()`
    // is the same before and after. The tests on a resting pointer depend on that: they pass the
    // cursor's own position as `global` to mean that the pointer has not moved.
    const QPointF local = row->mapFromGlobal(global);
    if (enters) {
        QEnterEvent enter(local, row->window()->mapFromGlobal(global), global);
        QApplication::sendEvent(row, &enter);
    }
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &move);
}

// The two callbacks write down the dialog's requests and do nothing else, so the dialog stays up
// after it asks to be dismissed and a test can go on looking at it. The order of the entries in
// `presenter` matters: opening a result must give "dismiss" first and "navigate" second.
struct Rig {
    QWidget host;
    ManualClock clock;
    std::shared_ptr<FakeGlobalSearch> search = std::make_shared<FakeGlobalSearch>();
    QStringList presenter;
    // Empty until a result is opened. It holds a copy of the destination, so it can be compared
    // after the call that delivered it has returned.
    std::optional<HomeDestination> opened;
    // Not owned here: `host` is its parent and deletes it, unless the dialog has already gone by
    // itself after `dismiss()`.
    CommandSearchDialog* dialog;

    explicit Rig(QSize size = {1000, 700})
    {
        // Sized before the dialog is made and shown, so that the card is laid out for the window
        // width under test from the start.
        host.resize(size);
        dialog = new CommandSearchDialog(dashboard(), search, clock,
                                         {[this] { presenter << QStringLiteral("dismiss"); },
                                          [this](const HomeDestination& d) {
                                              presenter << QStringLiteral("navigate");
                                              opened = d;
                                          }},
                                         &host);
        host.show();
        dialog->show();
        QApplication::setActiveWindow(&host);
        // The outcome is not checked, because many cases do not need an active window. Those that
        // rely on keyboard focus wait for it themselves with `QTRY_VERIFY`.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&host);
    }
    // A destructor's body runs before the members go, so the search is drained while the clock,
    // the host and the recorders the callbacks write to still exist.
    ~Rig() { search->drain(); }
    void type(const QString& text)
    {
        // Keys are added to what the field already holds: typing "cel" and then "l" leaves "cell".
        // To replace the text, use `setText` on the field, as the failure test does.
        QTest::keyClicks(dialog->queryField(), text);
        QCoreApplication::processEvents();
    }
};

} // namespace commandsearchdialogtest

// Qt Test runs each private slot as a test, and a slot ending in `_data` supplies the rows for the
// slot of the same name, which then runs once per row. The tests build their own `Rig`, so typed
// text, filter and recorded requests do not carry over.
class CommandSearchDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardWidth_data()
    {
        // The expected widths follow the window width less 48, held between 360 and 620. A window
        // of 400 would give 352 and is raised to 360, 500 gives 452, and 1600 is cut to 620. The
        // rows 408 and 668 are the exact points where the limits begin to apply.
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("card");
        QTest::newRow("narrow keeps the minimum") << 400 << 360;
        QTest::newRow("408") << 408 << 360;
        QTest::newRow("in between") << 500 << 452;
        QTest::newRow("668") << 668 << 620;
        QTest::newRow("wide keeps the maximum") << 1600 << 620;
    }
    void cardWidth()
    {
        QFETCH(int, window);
        QFETCH(int, card);
        // The static calculation is checked first and the laid-out card after it, so a failure
        // tells whether the formula or the layout is off.
        QCOMPARE(CommandSearchDialog::cardWidth(window), card);
        commandsearchdialogtest::Rig rig(QSize(window, 700));
        QCOMPARE(rig.dialog->card()->width(), card);
        QCOMPARE(rig.dialog->card()->geometry().center().x(), rig.host.rect().center().x());
        // Nothing has been typed, so this also shows that the results area keeps its full height
        // while it is empty.
        QCOMPARE(rig.dialog->resultsArea()->height(), CommandSearchDialog::kResultsHeight);
    }

    void arrivesFocusedWithTheHint()
    {
        commandsearchdialogtest::Rig rig;
        // Focus arrives once the window system has made the host active, which may be after the
        // rig's constructor is done, hence the wait rather than a single check.
        QTRY_VERIFY(rig.dialog->queryField()->hasFocus());
        QCOMPARE(rig.dialog->queryField()->placeholderText(), QString::fromUtf8("Search anything…"));
        QVERIFY(rig.dialog->emptyLabel());
        QCOMPARE(rig.dialog->emptyLabel()->text(),
                 QStringLiteral("Search every workspace, notebook, question, note, principle, highlight, quiz, and source."));
        // With nothing typed the line leaves out the quoted query; compare the one-letter case,
        // which reads `0 results for "c"`.
        QCOMPARE(rig.dialog->countLabel()->text(), QStringLiteral("0 results"));
        QCOMPARE(rig.dialog->backdrop()->accessibleName(), QStringLiteral("Close search"));
    }

    void shortQueryShowsTheHintAndItsCount()
    {
        commandsearchdialogtest::Rig rig;
        rig.type(QStringLiteral("c"));
        // The fixture has names that begin with this letter, so the empty list comes from the
        // query being too short and not from a lack of matches.
        QVERIFY(rig.dialog->rows().isEmpty());
        QVERIFY(rig.dialog->emptyLabel());
        QCOMPARE(rig.dialog->countLabel()->text(), QStringLiteral("0 results for \"c\""));
    }

    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closes");
        QTest::newRow("backdrop click") << "backdrop" << true;
        QTest::newRow("click inside the card") << "card" << false;
        QTest::newRow("Escape in the field") << "escape" << true;
    }
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(bool, closes);
        commandsearchdialogtest::Rig rig;
        // The card is 620 wide and centred in a window of 1000, so it starts at about x = 190 and
        // the point (5, 5) is well outside it. The click on the card lands 4 pixels above its
        // bottom edge, and must not pass through to the backdrop behind.
        if (how == QLatin1String("backdrop"))
            QTest::mouseClick(rig.dialog->backdrop(), Qt::LeftButton, {}, QPoint(5, 5));
        else if (how == QLatin1String("card"))
            QTest::mouseClick(rig.dialog->card(), Qt::LeftButton, {}, QPoint(rig.dialog->card()->width() / 2,
                                                                                rig.dialog->card()->height() - 4));
        else
            QTest::keyClick(rig.dialog->queryField(), Qt::Key_Escape);
        // Compares the whole list, so a close that was asked for twice would fail as well.
        QCOMPARE(rig.presenter, closes ? QStringList{"dismiss"} : QStringList{});
    }

    // The card enters with a fade and a scale from 0.985 (a fade only under reduce motion); leaving
    // takes 0.14 s without input, or is immediate under reduce motion, and the dialog then goes.
    void entranceAndExit_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void entranceAndExit()
    {
        QFETCH(bool, reduceMotion);
        // Has to come before the rig, whose constructor shows the dialog and with that lets the
        // entrance begin.
        TovanMotionPreference::shared().setOverride(reduceMotion);
        commandsearchdialogtest::Rig rig;
        QPointer<CommandSearchDialog> dialog = rig.dialog;
        // The rig has already waited for the window to become active, and the entrance may be over
        // by then. The scale is therefore compared just when the card is still on its way in;
        // otherwise the end state below is what is tested.
        if (dialog->presence() < 1.0)
            QCOMPARE(dialog->cardScale() < 1.0, !reduceMotion);
        // The rig's manual clock is not advanced here, so the animation has to run in real time
        // and the test waits for it.
        QTRY_COMPARE(dialog->presence(), 1.0);
        QCOMPARE(dialog->cardScale(), 1.0);
        // Once the card is fully in, no graphics effect may be left on it.
        QVERIFY(!dialog->card()->graphicsEffect());

        dialog->dismiss();
        QVERIFY(dialog->isDismissing());
        QVERIFY(dialog->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Under reduce motion the dialog is hidden at once, but the object must outlive the call:
        // the second `dismiss()` below still goes through the pointer. Its deletion comes later,
        // from the event loop, and the `QPointer` turning null shows it.
        QCOMPARE(dialog->isVisible(), !reduceMotion);
        // A second dismissal while leaving changes nothing.
        dialog->dismiss();
        QTRY_VERIFY(!dialog);
        // `dismiss()` is the owner's order to leave, so it must not send a "dismiss" request back
        // to the owner. That request belongs to the user's own ways of closing, such as Escape or
        // the backdrop.
        QCOMPARE(rig.presenter, QStringList{});
        TovanMotionPreference::shared().setOverride(std::nullopt);
    }

    // A screen below that listens for Escape too does not take it from the field.
    void escapeInTheFieldBeatsTheScreensShortcut()
    {
        commandsearchdialogtest::Rig rig;
        int screenEscapes = 0;
        // Qt tries shortcuts before it delivers a key press, unless the focused widget claims the
        // key first. A window-wide shortcut on the host would therefore take Escape away if the
        // field did not claim it.
        auto* screenEscape = new QShortcut(QKeySequence(Qt::Key_Escape), &rig.host);
        screenEscape->setContext(Qt::WindowShortcut);
        connect(screenEscape, &QShortcut::activated, this, [&] { ++screenEscapes; });
        QTRY_VERIFY(rig.dialog->queryField()->hasFocus());
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Escape);
        QCOMPARE(rig.presenter, QStringList{"dismiss"});
        // Both halves matter: the dialog asked to close once, and the screen's own reaction to
        // Escape did not run as well.
        QCOMPARE(screenEscapes, 0);
    }

    // Typed words list the local matches grouped; hovering the third row and pressing Return opens it.
    void hoverThenReturnOpensThatRow()
    {
        commandsearchdialogtest::Rig rig;
        rig.type(QStringLiteral("cel"));
        // The list is taken after typing because new text brings new rows. Nothing below changes
        // the text, so these pointers stay good to the end of the test.
        const QList<CommandSearchRow*> rows = rig.dialog->rows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rig.dialog->groupHeaders(), (QStringList{"WORKSPACES", "QUESTIONS YOU'VE ASKED"}));
        QVERIFY(rows[0]->isActive());
        // The point is on the row itself and not taken from the cursor, so it counts as a pointer
        // that has moved there.
        commandsearchdialogtest::pointerOver(rows[2], rows[2]->mapToGlobal(QPointF(40, 20)), true);
        QVERIFY(rows[2]->isActive());
        QVERIFY(!rows[0]->isActive());
        // Copied before Return is pressed, so the comparison does not depend on the row still
        // being there afterwards.
        const HomeDestination third = rows[2]->result().destination;
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Return);
        QCOMPARE(rig.presenter, (QStringList{"dismiss", "navigate"}));
        QVERIFY(*rig.opened == third);
    }

    // Results that come under a pointer at rest are not hovered (Qt tells a row that appears under
    // the pointer that it entered, and some desktops add a move where the pointer stands): the
    // first row stays the one Return opens, also as typing lists the rows anew. The pointer's next
    // move hovers the row under it.
    void rowsUnderARestingPointerAreNotHovered()
    {
        using commandsearchdialogtest::pointerOver;
        commandsearchdialogtest::Rig rig;
        rig.type(QStringLiteral("cel"));
        // The real cursor's position stands for the pointer at rest. Events that carry it say no
        // more than that a row has appeared under the pointer.
        const QPointF rest(QCursor::pos());
        pointerOver(rig.dialog->rows()[2], rest, true);
        QVERIFY(rig.dialog->rows()[0]->isActive());
        QVERIFY(!rig.dialog->rows()[2]->isActive());
        // Makes the query "cell", which still matches all four entries, so the list is renewed
        // without changing length. The rows are then fetched again, since the earlier ones may
        // have been replaced.
        rig.type(QStringLiteral("l"));
        QCOMPARE(rig.dialog->rows().size(), 4);
        pointerOver(rig.dialog->rows()[1], rest, true);
        QCOMPARE(rig.dialog->model()->activeIndex(), 0);

        const HomeDestination first = rig.dialog->rows()[0]->result().destination;
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Return);
        QCOMPARE(rig.presenter, (QStringList{"dismiss", "navigate"}));
        QVERIFY(*rig.opened == first);
    }

    void thePointersMoveHoversTheRowUnderIt()
    {
        using commandsearchdialogtest::pointerOver;
        commandsearchdialogtest::Rig rig;
        rig.type(QStringLiteral("cel"));
        CommandSearchRow* third = rig.dialog->rows()[2];
        const QPointF rest(QCursor::pos());
        pointerOver(third, rest, true);
        QVERIFY(!third->isActive());
        // Three pixels are enough to count as a move. No enter event is sent this time, because
        // the pointer was already over the row; the move alone has to make it active.
        pointerOver(third, rest + QPointF(3, 0));
        QVERIFY(third->isActive());
        // Down from there, the pointer resting on the third row: the fourth is the active one.
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Down);
        // Repeats the position of the last move, so the pointer has not moved since. If this
        // counted as a hover, the highlight would jump from index 3 back to 2 and undo the Down
        // key.
        pointerOver(third, rest + QPointF(3, 0));
        QCOMPARE(rig.dialog->model()->activeIndex(), 3);
    }

    void arrowsMoveTheHighlight()
    {
        commandsearchdialogtest::Rig rig;
        rig.type(QStringLiteral("cel"));
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Down);
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Down);
        // Typing leaves index 0 active, so two steps down reach 2 and one step up returns to 1.
        // The count line below gives the number of results and does not follow the highlight.
        QCOMPARE(rig.dialog->model()->activeIndex(), 2);
        QVERIFY(rig.dialog->rows()[2]->isActive());
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Up);
        QCOMPARE(rig.dialog->model()->activeIndex(), 1);
        QCOMPARE(rig.dialog->countLabel()->text(), QStringLiteral("4 results for \"cel\""));
    }

    // The results are a list whose active row is selected and, with the keyboard in the field,
    // focused; Up and Down tell each row they reach, and Press opens a row.
    void theActiveResultReachesAScreenReader()
    {
        commandsearchdialogtest::Rig rig;
        rig.type(QStringLiteral("cel"));
        QTRY_VERIFY(rig.dialog->queryField()->hasFocus());
        const QList<CommandSearchRow*> rows = rig.dialog->rows();
        QCOMPARE(rows.size(), 4);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows[0]->parentWidget());
        QCOMPARE(list->role(), QAccessible::List);
        // Asks for the interface anew at each call, so the checks read the state of that moment
        // rather than one kept from before a key press.
        const auto face = [&](int i) { return QAccessible::queryAccessibleInterface(rows[i]); };
        const auto marked = [&](int i) {
            const QAccessible::State s = face(i)->state();
            return QPair<bool, bool>(s.selected, s.focused);
        };
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(face(i)->role(), QAccessible::ListItem);
            QCOMPARE(face(i)->text(QAccessible::Name), CommandSearchRow::accessibleNameFor(rows[i]->result()));
            QCOMPARE(face(i)->parent(), list);
            QVERIFY(face(i)->state().selectable);
            // Selected and focused go together here because the keyboard is in the field: the
            // field holds the real focus, while the active row is presented as the focused one.
            QCOMPARE(marked(i), (QPair<bool, bool>(i == 0, i == 0)));
        }

        // Created after typing, so that what was told while the list came up is not among the
        // names. Down, Down and Up from row 0 reach rows 1, 2 and 1, which is the order expected.
        ToldFocus told;
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Down);
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Down);
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Up);
        QCOMPARE(told.names(), (QStringList{face(1)->text(QAccessible::Name), face(2)->text(QAccessible::Name),
                                             face(1)->text(QAccessible::Name)}));
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(marked(i), (QPair<bool, bool>(i == 1, i == 1)));
        // Up at the top stays there and tells nothing new.
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Up);
        // The Up just before went from row 1 to row 0 and was rightly told. Dropping it leaves the
        // next Up, which has nowhere to go, as the sole source of names.
        told.clear();
        QTest::keyClick(rig.dialog->queryField(), Qt::Key_Up);
        QCOMPARE(told.names(), QStringList());
        // With the keyboard elsewhere the active row is still selected, but not focused.
        rig.dialog->queryField()->clearFocus();
        QCOMPARE(marked(rig.dialog->model()->activeIndex()), (QPair<bool, bool>(true, false)));

        const HomeDestination third = rows[2]->result().destination;
        QAccessibleActionInterface* actions = face(2)->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Press acts on the row it is called on. The active row is the first one by now, so
        // opening the third shows that the highlight plays no part in it.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(rig.presenter, (QStringList{"dismiss", "navigate"}));
        QVERIFY(*rig.opened == third);
    }

    void chips()
    {
        commandsearchdialogtest::Rig rig;
        const auto chips = rig.dialog->chips();
        // Other tests pick chips by position: 0 is all results, 1 workspaces, 5 notes, 8
        // highlights and the last one quizzes. A new or moved chip means changing those numbers
        // too.
        QCOMPARE(chips.size(), 10);
        QCOMPARE(chips.last()->text(), QStringLiteral("Quizzes"));
        QCOMPARE(chips[8]->accessibleName(), QStringLiteral("Show highlights search results"));
        QVERIFY(chips.first()->isChecked());
        QTest::mouseClick(chips.last(), Qt::LeftButton);
        QVERIFY(rig.dialog->model()->filter() == HomeSearchFilter::quiz);
        for (int i = 0; i < chips.size(); ++i)
            QCOMPARE(chips[i]->isChecked(), i == chips.size() - 1);
        rig.type(QStringLiteral("cel"));
        // The chosen filter also holds for text typed later. The fixture has workspaces and a
        // question but no quiz, so nothing is listed until the workspaces chip brings back three
        // of the four matches.
        QVERIFY(rig.dialog->rows().isEmpty());
        QTest::mouseClick(chips[1], Qt::LeftButton);
        QCOMPARE(rig.dialog->rows().size(), 3);
    }

    // The card is at most 620 wide and the chips do not fit: the strip fades out at the end that has
    // more past it, and the mouse wheel moves it there.
    void chipStripSaysMoreFollow_data()
    {
        // Both windows give a card at the maximum width of 620, since 980 and 800 less 48 are
        // above it. The strip is therefore too narrow for the chips in both.
        QTest::addColumn<int>("window");
        QTest::newRow("980") << 980;
        QTest::newRow("800") << 800;
    }
    void chipStripSaysMoreFollow()
    {
        QFETCH(int, window);
        commandsearchdialogtest::Rig rig({window, 680});
        // The picture taken further down compares colours, so the card must have finished fading
        // in.
        QTRY_COMPARE(rig.dialog->presence(), 1.0);
        const auto chips = rig.dialog->chips();
        // Three steps up from a chip: the widget holding the chips, the scroll area's viewport,
        // then the scroll area. An extra container around the chips would make the cast give null
        // and fail the next check.
        auto* strip = qobject_cast<QScrollArea*>(chips.first()->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(strip);
        QTRY_VERIFY(strip->viewport()->width() > 0);
        // True while the right edge of the last chip, measured in the viewport, lies past the
        // viewport's own right edge.
        const auto cutAtTheEnd = [&] {
            return chips.last()->mapTo(strip->viewport(), QPoint(chips.last()->width(), 0)).x() > strip->viewport()->width();
        };
        QVERIFY(cutAtTheEnd());
        kit::ScrollEdgeFades* fades = rig.dialog->chipFades();
        QVERIFY(fades);
        QVERIFY(fades->fadesTrailingEdge());
        QVERIFY(!fades->fadesLeadingEdge());
        // Next to the strip's end the card's colour: what is cut there has faded out.
        const QImage picture = rig.dialog->grab().toImage();
        // Three pixels in from the right edge, at the height of the chips' middle, where a cut
        // chip would show its own colours if the fade did not cover it. Each colour channel may
        // differ from the card's by up to 3.
        const QPoint lastColumn = strip->viewport()->mapTo(rig.dialog, QPoint(strip->viewport()->width() - 3,
                                                                            chips.last()->geometry().center().y()));
        const QColor shown = picture.pixelColor(lastColumn);
        const QColor card = TovanPalette::windowBackground();
        QVERIFY2(std::abs(shown.red() - card.red()) <= 3 && std::abs(shown.green() - card.green()) <= 3
                     && std::abs(shown.blue() - card.blue()) <= 3,
                 qPrintable(shown.name()));

        // A wheel turned down goes to the end: the last chip is whole, the fade is at the start.
        QWheelEvent wheel(QPointF(20, 10), strip->viewport()->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, -1200),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The delta of -1200 is ten notches of 120 on the vertical axis, far enough to reach the
        // end. The strip has to turn that vertical turn into sideways movement, as it has no other
        // way to go.
        QCoreApplication::sendEvent(strip->viewport(), &wheel);
        QVERIFY(!cutAtTheEnd());
        QVERIFY(fades->fadesLeadingEdge());
        QVERIFY(!fades->fadesTrailingEdge());
    }

    // Tab goes from the field through the chips in order; Space picks the focused one; a click
    // leaves focus in the field. Each chip reads as a radio button, the chosen one checked.
    void chipsTakeTabFocusAndTellTheChosenOne()
    {
        commandsearchdialogtest::Rig rig;
        QTRY_VERIFY(rig.dialog->queryField()->hasFocus());
        const auto chips = rig.dialog->chips();
        for (QAbstractButton* chip : chips) {
            // Sent to whichever widget has focus at that moment, so the loop walks the real tab
            // order. A widget in between, or a chip out of order, fails at the step where it
            // happens.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), chip);
        }
        // Gives the names of the checked chips, or a message naming the first chip that is not a
        // focusable, checkable radio button, so that the failed comparison says which one it was.
        // Comparing with a list of one name also proves that no second chip is checked.
        auto checkedNames = [&] {
            QStringList names;
            for (QAbstractButton* chip : chips) {
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(chip);
                if (face->role() != QAccessible::RadioButton || !face->state().checkable || !face->state().focusable)
                    return QStringList{QStringLiteral("not a focusable radio button: ") + chip->text()};
                if (face->state().checked)
                    names << face->text(QAccessible::Name);
            }
            return names;
        };
        QCOMPARE(checkedNames(), QStringList{QStringLiteral("Show all search results")});
        QAbstractButton* notes = chips[5];
        notes->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(notes, Qt::Key_Space);
        QVERIFY(rig.dialog->model()->filter() == HomeSearchFilter::note);
        QVERIFY(notes->hasFocus());
        QCOMPARE(checkedNames(), QStringList{QStringLiteral("Show notes search results")});
        // Space left the focus on the notes chip, so it goes back to the field first; otherwise
        // the click could not show that the field keeps it.
        rig.dialog->queryField()->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(chips[1], Qt::LeftButton);
        QVERIFY(rig.dialog->queryField()->hasFocus());
        QCOMPARE(checkedNames(), QStringList{QStringLiteral("Show workspaces search results")});
    }

    // Names from the backend or the learner are text, whatever they hold; a failed search keeps the
    // local matches and an empty list says what happened.
    void textsArePlainAndFailureKeepsLocalMatches()
    {
        using namespace std::chrono_literals;
        commandsearchdialogtest::Rig rig;
        rig.type(QStringLiteral("bold"));
        QCOMPARE(rig.dialog->rows().size(), 1);
        QCOMPARE(rig.dialog->rows()[0]->accessibleName(), QStringLiteral("Workspace: Cells <b>bold</b>, 2 questions · 1 notebook"));
        // The first pass goes out 60 ms after typing and the second 120 ms later. Both are failed,
        // because one failed pass alone does not put the model in the error phase.
        rig.clock.advance(60ms);
        FakeGlobalSearch::settleEvents();
        QVERIFY(rig.search->fail());
        rig.clock.advance(120ms);
        FakeGlobalSearch::settleEvents();
        QVERIFY(rig.search->fail());
        QCOMPARE(rig.dialog->model()->phase(), CommandSearchPhase::error);
        QCOMPARE(rig.dialog->rows().size(), 1);
        // No name or question in the fixture holds this word, so once both passes fail there is
        // nothing to list and the message takes the place of the rows.
        rig.dialog->queryField()->setText(QStringLiteral("zebra"));
        rig.clock.advance(60ms);
        FakeGlobalSearch::settleEvents();
        QVERIFY(rig.search->fail());
        rig.clock.advance(120ms);
        FakeGlobalSearch::settleEvents();
        QVERIFY(rig.search->fail());
        QVERIFY(rig.dialog->emptyLabel());
        QCOMPARE(rig.dialog->emptyLabel()->text(), QStringLiteral("Search hit a problem. Try again."));
        QCOMPARE(rig.dialog->emptyLabel()->textFormat(), Qt::PlainText);
    }
};

TOVAN_TEST(CommandSearchDialogTest)
#include "tst_CommandSearchDialog.moc"
