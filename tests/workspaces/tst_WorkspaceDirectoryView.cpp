/*
 * Drives the workspace directory page as a user would, with clicks and typed keys, and checks its
 * texts, layout, paging, search, navigation and deletion. The tests that need a page build a Rig,
 * which puts the view and its model in a shown window over a fake repository, temporary defaults
 * and a fixed present time. Input goes through the view to the model, and results are read back
 * from the view's accessors, the model, the repository's recorded delete calls and the two lists
 * filled by the view's actions. Deletion tests put a gate in the repository before confirming, so
 * they can look at the page while the delete is still pending.
 */
#include "TestRegistry.h"

#include "DirectoryFakes.h"
#include "ManualClock.h"

#include "backend/caches/HomeDashboardCache.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/DestructiveActionMenuPanel.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "workspaces/view/WorkspaceDeleteConfirmationView.h"
#include "workspaces/view/WorkspaceDirectoryCard.h"
#include "workspaces/view/WorkspaceDirectoryTable.h"
#include "workspaces/view/WorkspaceDirectoryView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace directoryviewtest {

// The order of the members matters. They are built top to bottom, so dir exists before defaults
// takes a path in it, defaults before cache, and clock before activities. They are destroyed in
// reverse, so the window and the view inside it go before the repository, cache and activities
// that the model was given pointers to.
struct Rig {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    HomeDashboardCache cache{defaults};
    ManualClock clock;
    BackgroundActivityManager activities{std::nullopt, std::nullopt, clock};
    FakeDeletingRepository repository;
    QWidget window;
    WorkspaceDirectoryView* view;
    QList<HomeDestination> navigations;
    QList<QUuid> didDeletes;

    explicit Rig(const HomeDashboard& dashboard, int width = 1200)
    {
        // The time callback returns a constant, so texts such as "1h ago" and "active this week"
        // do not depend on when the test runs.
        auto* model = new WorkspaceDirectoryModel(
            dashboard, {&repository, &cache, kUser, &activities, [] { return kDirectoryNow; }});
        WorkspaceDirectoryView::Actions actions;
        // Opening something leaves no other trace in these tests: the destination is appended
        // here, so a test can compare both what was opened and in what order.
        actions.navigate = [this](const HomeDestination& d) { navigations << d; };
        // Runs as a coroutine but awaits nothing: it notes the id and answers true straight away.
        // An entry in didDeletes therefore marks the moment the view reported a finished delete,
        // which tests compare with the moment the repository was called.
        actions.didDelete = [this](QUuid id) -> QCoro::Task<bool> {
            didDeletes << id;
            co_return true;
        };
        view = new WorkspaceDirectoryView(model, std::move(actions), &window);
        window.resize(width, 900);
        // The window has no layout, so the view gets its size by hand. That makes the width passed
        // to the Rig exactly the view's width, and lets a test resize the view later without
        // touching the window.
        view->setGeometry(0, 0, width, 900);
        // A child widget reports isVisible() as true only while its window is shown, and the tests
        // for the empty state, the no-match overlay and the scroll bar rely on that.
        window.show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(&window);
    }
    WorkspaceDirectoryModel& model() const { return *view->model(); }
    void type(const QString& text)
    {
        // Selecting everything first makes the first key replace the old text instead of adding to
        // it. The keys arrive one at a time, so the query passes through each prefix of the text.
        // An empty text sends no key and leaves the field as it was.
        view->searchField()->selectAll();
        QTest::keyClicks(view->searchField(), text);
    }
};

} // namespace directoryviewtest

// QtTest runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, running it once per row given there. The column names must match the QFETCH names in both
// spelling and type.
class WorkspaceDirectoryViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void widthRules_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("inset");
        QTest::addColumn<int>("columns");
        // The available width is the width less the inset on both sides: 1100 - 2 * 36 = 1028
        // gives two columns and 1122 - 2 * 36 = 1050 gives three, while 753 - 2 * 32 = 689 gives
        // one and 690 gives two. The rows sit on either side of these limits, and 1099 and 1100 on
        // either side of a change of inset.
        QTest::newRow("1099") << 1099 << 32 << 2;
        QTest::newRow("1100: 1028 available") << 1100 << 36 << 2;
        QTest::newRow("1122: 1050 available") << 1122 << 36 << 3;
        QTest::newRow("753: 689 available") << 753 << 32 << 1;
        QTest::newRow("754: 690 available") << 754 << 32 << 2;
        QTest::newRow("1600") << 1600 << 48 << 3;
    }
    void widthRules()
    {
        QFETCH(int, width);
        QFETCH(int, inset);
        QFETCH(int, columns);
        QCOMPARE(WorkspaceDirectoryView::sideInset(width), inset);
        QCOMPARE(WorkspaceDirectoryView::cardColumns(width), columns);
    }

    void texts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("pageText");
        // An empty pageText stands for a list that fits on one page, where no paging controls are
        // expected. This row also covers the singular forms "workspace" and "question".
        QTest::newRow("one") << 1 << 1 << QStringLiteral("1 workspace · 1 active this week")
                             << QStringLiteral("Showing 1–1 of 1 workspace · 1 total question") << QString();
        // The question total is the same on both pages: it covers all 17 workspaces, not just the
        // rows in the range shown.
        QTest::newRow("first of two pages") << 17 << 1 << QStringLiteral("17 workspaces · 17 active this week")
                                            << QStringLiteral("Showing 1–15 of 17 workspaces · 153 total questions")
                                            << QStringLiteral("Page 1 of 2");
        QTest::newRow("second page") << 17 << 2 << QStringLiteral("17 workspaces · 17 active this week")
                                     << QStringLiteral("Showing 16–17 of 17 workspaces · 153 total questions")
                                     << QStringLiteral("Page 2 of 2");
        // Page 9 does not exist for 17 workspaces, so the view must show the last page, with the
        // same texts as the row before.
        QTest::newRow("stored page past the end") << 17 << 9 << QStringLiteral("17 workspaces · 17 active this week")
                                                  << QStringLiteral("Showing 16–17 of 17 workspaces · 153 total questions")
                                                  << QStringLiteral("Page 2 of 2");
    }
    void texts()
    {
        QFETCH(int, count);
        QFETCH(int, page);
        QFETCH(QString, counts);
        QFETCH(QString, range);
        QFETCH(QString, pageText);
        directoryviewtest::Rig rig(directoryDashboard(count));
        rig.model().setPage(page);
        QCOMPARE(rig.view->countsText(), counts);
        QCOMPARE(rig.view->rangeText(), range);
        QCOMPARE(rig.view->showsPaging(), !pageText.isEmpty());
        if (!pageText.isEmpty())
            QCOMPARE(rig.view->pageText(), pageText);
        // Pages hold 15 rows. (count + 14) / 15 rounds the page count up, and min() brings a page
        // past the end back to the last. For 17 workspaces and page 9: 31 / 15 = 2 pages, min(9,
        // 2) = 2, and 17 - 15 * 1 = 2 rows. For page 1, 17 - 0 is cut to 15.
        QCOMPARE(rig.view->rows().size(), std::min(15, count - 15 * (std::min(page, (count + 14) / 15) - 1)));
        // The cards stop at three and do not follow the page: 17 workspaces show three on page 2
        // as well.
        QCOMPARE(rig.view->cards().size(), std::min(3, count));
    }

    void searchNarrowsButTotalsCountAll()
    {
        directoryviewtest::Rig rig(directoryDashboard(17));
        // Starting from page 2 gives the later check for page 1 its meaning: it shows that typing
        // a query goes back to the first page.
        rig.model().setPage(2);
        rig.type(QStringLiteral("Workspace 1"));
        QCOMPARE(rig.model().query(), QStringLiteral("Workspace 1"));
        QCOMPARE(rig.model().page(), 1);
        // 1 and 10 to 17.
        QCOMPARE(rig.view->rangeText(), QStringLiteral("Showing 1–9 of 9 workspaces · 153 total questions"));
        QCOMPARE(rig.view->countsText(), QStringLiteral("17 workspaces · 17 active this week"));
        QVERIFY(!rig.view->showsPaging());
        QCOMPARE(rig.view->cards().first()->item().name, QStringLiteral("Workspace 1"));
    }

    // The route header lies in the scrolling page: whenever the scroll bar comes or goes, it is told
    // the width left beside the bar, so its trailing buttons never lie under it.
    void headerEndsWhereTheScrollBarBegins_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("980") << 980;
        QTest::newRow("800") << 800;
    }
    void headerEndsWhereTheScrollBarBegins()
    {
        QFETCH(int, width);
        // Before the rig: the view still reports a width while the rig's window closes.
        int told = 0;
        directoryviewtest::Rig rig(directoryDashboard(17), width);
        // The lower height makes 17 workspaces too tall for the view, so the scroll bar is needed
        // at first and the single match can make it go.
        rig.view->setGeometry(0, 0, width, 600);
        // The first callback receives the width the view grants its header; its second argument is
        // not needed here.
        rig.view->setHeader(new QWidget, {[&told](int w, int) { told = w; }, {}});
        const QScrollBar* bar = rig.view->findChild<QScrollArea*>()->verticalScrollBar();
        // Worked out anew at each call, because the bar comes and goes during the loop: the full
        // width without it, the width less the bar with it.
        const auto besideTheBar = [&] { return bar->isVisible() ? width - bar->width() : width; };
        // The whole list scrolls; one match does not; all of them again.
        for (const QString& query : {QStringLiteral("Workspace"), QStringLiteral("Workspace 17"), QStringLiteral("Workspace")}) {
            rig.type(query);
            // "Workspace" matches all 17 names and must bring the bar, "Workspace 17" matches one
            // and must remove it. Both checks retry, since layout can settle only after further
            // events, and the query in the message tells which step failed.
            QTRY_VERIFY2(bar->isVisible() == (query == QLatin1String("Workspace")), qPrintable(query));
            QTRY_COMPARE(told, besideTheBar());
        }
    }

    void emptyStateBeatsSearch()
    {
        directoryviewtest::Rig rig(directoryDashboard(0));
        QCOMPARE(rig.view->countsText(), QStringLiteral("0 workspaces · 0 active this week"));
        QVERIFY(rig.view->emptyState()->isVisible());
        QVERIFY(!rig.view->showsSections());
        QVERIFY(!rig.view->noMatchOverlay()->isVisible());
        // With no workspaces at all, a query that matches nothing must not swap the empty state
        // for the no-match overlay, as that would take away the "New workspace" button clicked
        // below.
        rig.type(QStringLiteral("zzz"));
        QVERIFY(rig.view->emptyState()->isVisible());
        QVERIFY(!rig.view->noMatchOverlay()->isVisible());
        QTest::mouseClick(rig.view->newWorkspaceButton(), Qt::LeftButton);
        QCOMPARE(rig.navigations, QList<HomeDestination>{HomeDestination::newWorkspace()});
    }

    void noMatchLetsClicksThrough()
    {
        directoryviewtest::Rig rig(directoryDashboard(3));
        rig.type(QStringLiteral("zzz"));
        QVERIFY(rig.view->noMatchOverlay()->isVisible());
        QVERIFY(!rig.view->showsSections());
        QVERIFY(rig.view->noMatchOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The search field under it still takes the pointer.
        const QPoint inField = rig.view->searchField()->mapTo(rig.view, QPoint(5, 5));
        // childAt() passes over widgets that are transparent for mouse events, so it finds the
        // field here although the overlay lies above it. Without the attribute it would find the
        // overlay.
        QCOMPARE(rig.view->childAt(inField), rig.view->searchField());
        // One Backspace for each letter of "zzz". The emptied query must bring the sections back.
        QTest::keyClick(rig.view->searchField(), Qt::Key_Backspace);
        QTest::keyClick(rig.view->searchField(), Qt::Key_Backspace);
        QTest::keyClick(rig.view->searchField(), Qt::Key_Backspace);
        QVERIFY(!rig.view->noMatchOverlay()->isVisible());
        QVERIFY(rig.view->showsSections());
    }

    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // These widths stay clear of the limits tested in widthRules: 1400 lies between 1122 and
        // 1600, both three columns, 900 between 754 and 1099, both two, and 700 is below 753,
        // which has one.
        QTest::newRow("wide") << 1400 << 3;
        QTest::newRow("middle") << 900 << 2;
        QTest::newRow("narrow") << 700 << 1;
    }
    void columnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        directoryviewtest::Rig rig(directoryDashboard(5), width);
        QCOMPARE(rig.view->cardColumnCount(), columns);
        const auto cards = rig.view->cards();
        QCOMPARE(cards.size(), 3);
        // Side by side up to the column count, then the next row.
        QCOMPARE(cards[1]->y() == cards[0]->y(), columns >= 2);
        QCOMPARE(cards[2]->y() == cards[0]->y(), columns >= 3);
        QVERIFY(cards[0]->height() >= WorkspaceDirectoryCard::kMinimumHeight);
    }

    void pagingButtons()
    {
        // 31 workspaces make pages of 15, 15 and 1, so there is a middle page and the last one
        // holds a single row.
        directoryviewtest::Rig rig(directoryDashboard(31));
        QVERIFY(!rig.view->previousButton()->isEnabled());
        QVERIFY(rig.view->nextButton()->isEnabled());
        QTest::mouseClick(rig.view->nextButton(), Qt::LeftButton);
        QCOMPARE(rig.model().page(), 2);
        QTest::mouseClick(rig.view->nextButton(), Qt::LeftButton);
        QCOMPARE(rig.model().page(), 3);
        QVERIFY(!rig.view->nextButton()->isEnabled());
        QCOMPARE(rig.view->rows().size(), 1);
        QTest::mouseClick(rig.view->previousButton(), Qt::LeftButton);
        QCOMPARE(rig.model().page(), 2);
    }

    void cardsAndRowsOpen()
    {
        directoryviewtest::Rig rig(directoryDashboard(4));
        const auto first = rig.model().items().first();
        QTest::mouseClick(rig.view->cards().first(), Qt::LeftButton, {}, QPoint(12, 12)); // a margin
        auto* row = rig.view->rows().at(1);
        // Between two columns of the main area.
        const auto columns = WorkspaceTableColumns::layout(row->width(), row->height());
        // Six pixels past the right edge of the questions column, where no cell text lies. The
        // point is in the row's coordinates, while mouseClick() wants those of the widget it
        // clicks, hence the mapFrom() below.
        const QPoint gap = QPoint(int(columns.rects[WorkspaceTableColumns::questions].right() + 6), 29);
        QTest::mouseClick(row->mainArea(), Qt::LeftButton, {}, row->mainArea()->mapFrom(row, gap));
        QCOMPARE(rig.navigations, (QList<HomeDestination>{HomeDestination::workspace(first.id, first.name),
                                                           HomeDestination::workspace(row->item().id, row->item().name)}));
    }

    void rowTexts()
    {
        HomeDashboard d;
        // The name holds markup and a "%1" so that a label reading it as rich text, or a later
        // arg() filling the placeholder, would show up. The counts check that 1234 gets no
        // thousands separator and that one source is written in the singular.
        d.workspaces = {homeWorkspace(1, QStringLiteral("<b>%1</b>"), 0.5, 1234, 1)};
        directoryviewtest::Rig rig(d);
        auto* row = rig.view->rows().first();
        QCOMPARE(row->cellTexts(), (QStringList{QStringLiteral("<b>%1</b>"), QStringLiteral("Focus"),
                                                QStringLiteral("1234"), QStringLiteral("1"), QStringLiteral("1h ago")}));
        QCOMPARE(row->height(), WorkspaceDirectoryRow::kHeight);
        QCOMPARE(row->actionsButton()->accessibleName(), QStringLiteral("Actions for <b>%1</b>"));
        QCOMPARE(rig.view->cards().first()->chips().first().text, QStringLiteral("1234 questions"));
        QCOMPARE(rig.view->cards().first()->chips().last().text, QStringLiteral("1 source"));
    }

    void menuSheetTypedDeleteClosesBeforeTheBackendAnswers()
    {
        directoryviewtest::Rig rig(directoryDashboard(3));
        Gate gate;
        rig.repository.deleteGate = &gate;
        auto* row = rig.view->rows().at(1);
        // A copy, because the row disappears with the delete and the id and name are still
        // compared afterwards.
        const WorkspaceDirectoryItem doomed = row->item();
        row->actionsButton()->showMenu();
        QTest::mouseClick(row->actionsButton()->menuPanel()->destructiveRow(), Qt::LeftButton, {}, QPoint(30, 18));
        QCOMPARE(rig.view->deleting(), std::optional(doomed));
        auto* sheet = rig.view->confirmation();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("Delete 1 Workspace"));
        QCOMPARE(sheet->messageText(), QStringLiteral("This will permanently delete ") + doomed.name
                                           + QStringLiteral(" and all of its contents."));

        // Anything but exactly "DELETE" confirms nothing.
        QTest::keyClicks(sheet->confirmationField(), QStringLiteral("delete"));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QTest::keyClick(sheet->confirmationField(), Qt::Key_Return);
        QVERIFY(rig.repository.deleteCalls.isEmpty());
        // Without clearing, the field would hold "deleteDELETE", which is not the word asked for.
        sheet->confirmationField()->clear();
        QTest::keyClicks(sheet->confirmationField(), QStringLiteral("DELETE"));
        QVERIFY(sheet->confirmButton()->isEnabled());
        // Closing may destroy the sheet, so the raw pointer must not be used after the click. The
        // QPointer turns null in that case, and the check below accepts either a destroyed or a
        // hidden sheet.
        QPointer<WorkspaceDeleteConfirmationView> watched(sheet);
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);

        // The sheet is gone while the backend still works.
        QVERIFY(!rig.view->deleting());
        QVERIFY(!rig.view->confirmation());
        QVERIFY(!watched || !watched->isVisible());
        // The repository has been asked, but its answer waits at the gate, so the model still
        // lists all three workspaces. The item goes, and didDelete runs, after release().
        QCOMPARE(rig.repository.deleteCalls, QList<QUuid>{doomed.id});
        QCOMPARE(rig.model().items().size(), 3);
        gate.release();
        QTRY_COMPARE(rig.didDeletes, QList<QUuid>{doomed.id});
        QCOMPARE(rig.model().items().size(), 2);
        QCOMPARE(rig.view->rows().size(), 2);
    }

    // The only workspace deleted from its row's "…", by the keyboard (the menu's last row, the word
    // typed, Return) or by the pointer: focus goes on to the empty state's "New workspace"
    // (ringed when the keyboard had it), not nowhere.
    void deletingTheLastWorkspaceLeavesFocusOnNewWorkspace_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("keyboard") << true;
        QTest::newRow("pointer") << false;
    }
    void deletingTheLastWorkspaceLeavesFocusOnNewWorkspace()
    {
        QFETCH(bool, keyboard);
        // Installed before the Rig so that the ring is there when its widgets take focus. The
        // later install() calls serve to ask which widget is ringed.
        KeyboardFocusRing::install();
        directoryviewtest::Rig rig(directoryDashboard(1));
        // The backend answers after the sheet has gone, as over the network.
        Gate gate;
        rig.repository.deleteGate = &gate;
        // Keyboard focus belongs to the active window: until this one is active,
        // QApplication::focusWidget() cannot name a widget in it.
        QApplication::setActiveWindow(&rig.window);
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        // Tab has reached the row's "…"; the pointer then goes on from there (its click keeps that
        // focus, without the ring).
        DestructiveActionMenuButton* actions = rig.view->rows().first()->actionsButton();
        KeyboardFocusRing::giveKeyboardFocus(actions);
        QTRY_COMPARE(KeyboardFocusRing::install().ringedWidget(), static_cast<QWidget*>(actions));
        if (keyboard) {
            QTest::keyClick(actions, Qt::Key_Space);
            QVERIFY(actions->menuPanel());
            // End moves to the menu's last row, the destructive one, and Return triggers it; the
            // pointer branch clicks that same row.
            QTest::keyClick(actions, Qt::Key_End);
            QTest::keyClick(actions, Qt::Key_Return);
        } else {
            QTest::mouseClick(actions, Qt::LeftButton);
            QVERIFY(actions->menuPanel());
            QTest::mouseClick(actions->menuPanel()->destructiveRow(), Qt::LeftButton, {}, QPoint(30, 18));
        }
        auto* sheet = rig.view->confirmation();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->confirmationField()->hasFocus());
        QTest::keyClicks(sheet->confirmationField(), QStringLiteral("DELETE"));
        if (keyboard)
            QTest::keyClick(sheet->confirmationField(), Qt::Key_Return);
        else
            QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!rig.view->confirmation());
        QCOMPARE(rig.repository.deleteCalls.size(), 1);
        // Delivers the events left over from closing the sheet while the delete is still held, so
        // the answer arrives at a page that has settled, with the row still in it.
        QCoreApplication::processEvents();
        gate.release();
        QTRY_COMPARE(rig.didDeletes.size(), 1);
        QTRY_VERIFY(rig.model().items().isEmpty());
        QVERIFY(rig.view->emptyState()->isVisible());
        QAbstractButton* create = rig.view->newWorkspaceButton();
        // Asks the window, not the application: a window remembers its focus child even while it
        // is inactive, which it may be just after the sheet closes.
        QTRY_COMPARE(rig.window.focusWidget(), static_cast<QWidget*>(create));
        // The offscreen platform leaves no window active when a dialog closes; a desktop gives the
        // window under it back its activation, and with it the focus and its ring.
        QApplication::setActiveWindow(&rig.window);
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(create));
        // The ring must be on the button in the keyboard run and must not be in the pointer run,
        // so the comparison is against the flag itself.
        QTRY_COMPARE(KeyboardFocusRing::install().ringedWidget() == create, keyboard);
    }

    void cancelLeavesTheWorkspace()
    {
        directoryviewtest::Rig rig(directoryDashboard(2));
        // Opens the sheet directly, without the row's menu, which the two delete tests above go
        // through.
        rig.view->requestDeletion(rig.model().items().first());
        QVERIFY(rig.view->confirmation());
        QTest::mouseClick(rig.view->confirmation()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!rig.view->deleting());
        QVERIFY(rig.repository.deleteCalls.isEmpty());
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included after
// it, as the next line does. QtTest finds the slots through that code.
TOVAN_TEST(WorkspaceDirectoryViewTest)
#include "tst_WorkspaceDirectoryView.moc"
