/*
 * Drives the home dashboard through a fake repository and checks what a user would see, click or
 * hear from a screen reader. A Rig builds the view on its own temporary settings, records
 * navigation and answers or fails the pending load, so a test moves the view from loading to
 * loaded, refreshing or failed in steps it controls. The dashboard has to be shown before a load
 * can be answered, because showing it is what starts the request. Later tests build the activity
 * calendar directly and send it pointer, keyboard and accessibility traffic.
 */
#include "AnnouncementLog.h"
#include "AnimationDriving.h"
#include "FakeHomeRepository.h"
#include "TestRegistry.h"
#include "ToldFocus.h"

#include "backend/RailwayClientError.h"
#include "foundation/UserDefaults.h"
#include "home/view/ActivityCalendar.h"
#include "home/view/HomeDashboardView.h"
#include "home/view/HomeRecentWorkspaceRowView.h"
#include "home/view/StatTile.h"
#include "home/view/HeaderSymbolButton.h"
#include "home/view/TovanHistoryControls.h"
#include "home/view/TovanRouteHeader.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanTableRowButton.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace homedashboardviewtest {

const QUuid account("{eeeeeeee-0000-4000-8000-000000000002}");
// The ids w1 and n1 are fixed so that a test can name the exact destination it expects. Other
// items get random ids, which differ on each call.
const QUuid w1("{aaaaaaaa-0000-4000-8000-000000000001}");
const QUuid n1("{bbbbbbbb-0000-4000-8000-000000000001}");

// The activity time is counted back from now, so a smaller daysAgo sorts as more recent whenever
// the test runs. The id is random; dashboard() overwrites the first workspace's id with w1 to tie
// it to the questions below.
HomeWorkspace workspace(const QString& name, int daysAgo, std::optional<QString> focus = std::nullopt)
{
    HomeWorkspace w;
    w.id = QUuid::createUuid();
    w.name = name;
    w.focus = std::move(focus);
    w.lastActivityAt = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
    return w;
}

// Questions belong to w1 and n1. Pass an id only to make two entries count as the same question;
// otherwise each call creates a distinct one.
HomeQuestion question(const QString& text, const QString& status, QUuid id = QUuid::createUuid())
{
    HomeQuestion q;
    q.id = id;
    q.workspaceID = w1;
    q.notebookID = n1;
    q.text = text;
    q.status = status;
    q.updatedAt = QDateTime::currentDateTimeUtc().addDays(-2);
    return q;
}

// Leaving ws or nb empty models a saved item that has lost its workspace or notebook, which
// changes where its row leads.
SavedLaterItem saved(const QString& text, bool done, std::optional<QUuid> ws, std::optional<QUuid> nb)
{
    SavedLaterItem i;
    i.id = QUuid::createUuid();
    i.text = text;
    i.done = done;
    i.workspaceID = ws;
    i.notebookID = nb;
    return i;
}

// The counts here are what the tests assert. Two workspaces leave three of the five recent rows as
// placeholders, four question entries hold three distinct ids, and two of the entries are open.
// Biology comes first in the list but History is more recent, so list order and activity order
// give different answers. Changing this data means updating those expectations. Ids made by
// createUuid differ between calls, so two dashboards are not interchangeable.
HomeDashboard dashboard()
{
    HomeDashboard d;
    d.userName = QStringLiteral("Ada");
    d.greeting = QStringLiteral("Good evening");
    d.today = QStringLiteral("Thursday, December 17");
    d.workspaces = {workspace("Biology", 3, QStringLiteral("Mitosis")), workspace("History", 1, QStringLiteral("Rome"))};
    d.workspaces[0].id = w1;
    // One id shared by two entries exercises the removal of repeats: four entries must give three
    // question rows.
    const QUuid repeated = QUuid::createUuid();
    d.questions = {question("What is a cell?", "answered", repeated), question("Why divide?", "open"),
                   question("What is a cell?", "answered", repeated), question("Rome?", "open")};
    // One item is done and carries both ids, the other is open and has no workspace. That covers
    // the counter line and both navigation outcomes.
    d.savedLater = {saved("Complete", true, w1, n1), saved("No workspace", false, std::nullopt, n1)};
    d.activity = {{QStringLiteral("2026-11-01"), 3, {QStringLiteral("Biology")}}};
    d.fetchedAt = QDateTime(QDate(2026, 12, 14), QTime(23, 53), QTimeZone::utc());
    return d;
}

// Member order matters: the settings file lives in dir, the cache refers to defaults, and the view
// is declared last, so that each is built after what it uses and destroyed before it.
struct Rig {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    HomeDashboardCache cache{defaults};
    std::shared_ptr<FakeHomeRepository> repository = std::make_shared<FakeHomeRepository>();
    QList<HomeDestination> navigated;
    std::unique_ptr<HomeDashboardView> view;

    // The navigate callback captures this and appends to navigated, so a Rig must stay where it
    // was built for as long as its view exists. The default width of 1400 is above the 824 at
    // which the cards stand side by side.
    Rig(int width = 1400)
    {
        auto* model = new HomeDashboardModel(repository, cache, account);
        HomeDashboardView::Actions actions;
        actions.navigate = [this](const HomeDestination& d) { navigated << d; };
        view = std::make_unique<HomeDashboardView>(model, QStringLiteral("ada"), actions);
        view->resize(width, 900);
    }
    // The view goes first, then the repository is drained, so by the time of the drain no view is
    // left to react to it.
    ~Rig()
    {
        view.reset();
        repository->drain();
    }
    // Showing the view issues the load and answer() completes it, so the order cannot be swapped.
    // The function returns void because QVERIFY leaves with a bare return; it leaves this helper,
    // not the calling test.
    void showLoaded(const HomeDashboard& d = dashboard())
    {
        view->show();
        QVERIFY(repository->answer(d));
    }
    // Finds children by both type and object name, at any depth below the view. The object names
    // are therefore part of what these tests rely on.
    template <typename T> QList<T*> all(const char* name) const
    {
        return view->findChildren<T*>(QString::fromLatin1(name));
    }
};

} // namespace homedashboardviewtest

class HomeDashboardViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsWhenShownAndOnlyOnce()
    {
        using namespace homedashboardviewtest;
        Rig rig;
        QVERIFY(rig.repository->calls.isEmpty());
        rig.view->show();
        QCOMPARE(rig.view->shownState(), QStringLiteral("loading"));
        // The first load is still unanswered here, so hiding and showing again must not send a
        // second request.
        rig.view->hide();
        rig.view->show();
        QCOMPARE(rig.repository->calls.size(), 1);
    }

    void loadedSections()
    {
        using namespace homedashboardviewtest;
        Rig rig;
        rig.showLoaded();
        QCOMPARE(rig.view->shownState(), QStringLiteral("loaded"));
        QCOMPARE(rig.view->findChild<QLabel*>("greeting")->text(), QStringLiteral("Good evening, Ada"));
        // The focus comes from the first workspace in the list, Biology, and not from History,
        // which has the more recent activity.
        QCOMPARE(rig.view->findChild<QLabel*>("focusText")->text(), QStringLiteral("Mitosis in Biology"));
        // Open questions over the whole dashboard.
        QCOMPARE(rig.view->findChild<QLabel*>("openCount")->text(), QStringLiteral("2"));
        QCOMPARE(rig.all<StatTile>("statTile").size(), 5);
        // Five rows, newest activity first, then placeholders; repeated questions once.
        const auto rows = rig.view->findChildren<HomeRecentWorkspaceRowView*>();
        // History was active one day ago and Biology three, so History takes row 0. Two workspaces
        // and three placeholders make up the five rows.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0]->property("rowID").toString().startsWith("workspace-"), true);
        QVERIFY(rows[0]->button()->accessibleName().startsWith(QStringLiteral("Resume History,")));
        QCOMPARE(rig.all<QWidget>("placeholderRow").size(), 3);
        // The four entries share three ids, so three rows remain.
        QCOMPARE(rig.all<TovanTableRowButton>("questionRow").size(), 3);
        QVERIFY(!rig.view->banner());
        QVERIFY(!rig.view->findChild<QWidget*>("refreshingIndicator"));
    }

    // A null QString in firstFocus stands for no focus at all, while an empty one becomes a focus
    // that is present but blank. Both must lead to the placeholder.
    void focusVariants_data()
    {
        QTest::addColumn<bool>("noWorkspaces");
        QTest::addColumn<QString>("firstFocus");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("no workspaces") << true << QString() << true;
        // History still has its focus "Rome" in this case. Expecting the placeholder proves that
        // the view does not move on to the second workspace.
        QTest::newRow("first without focus, second with") << false << QString() << true;
        QTest::newRow("first with empty focus") << false << QStringLiteral("") << true;
        QTest::newRow("first with focus") << false << QStringLiteral("Cells") << false;
    }
    void focusVariants()
    {
        using namespace homedashboardviewtest;
        QFETCH(bool, noWorkspaces);
        QFETCH(QString, firstFocus);
        QFETCH(bool, placeholder);
        HomeDashboard d = dashboard();
        // With the questions removed, the case that has a focus must show an open count of 0.
        d.questions.clear();
        if (noWorkspaces)
            d.workspaces.clear();
        else
            d.workspaces[0].focus = firstFocus.isNull() ? std::nullopt : std::optional<QString>(firstFocus);
        Rig rig;
        rig.showLoaded(d);
        auto* shown = rig.view->findChild<QLabel*>("focusPlaceholder");
        QCOMPARE(shown != nullptr, placeholder);
        if (placeholder)
            QCOMPARE(shown->text(), QStringLiteral("Today’s focus: start your first question"));
        else
            QCOMPARE(rig.view->findChild<QLabel*>("openCount")->text(), QStringLiteral("0"));
        if (noWorkspaces)
            QCOMPARE(rig.all<QWidget>("placeholderRow").size(), 5);
    }

    void placeholdersAreInertAndRowsNavigateOnce()
    {
        using namespace homedashboardviewtest;
        Rig rig;
        rig.showLoaded();
        QWidget* placeholder = rig.all<QWidget>("placeholderRow").first();
        QTest::mouseClick(placeholder, Qt::LeftButton, {}, placeholder->rect().center());
        QVERIFY(rig.navigated.isEmpty());
        QVERIFY(placeholder->findChildren<QAbstractButton*>().isEmpty());
        const auto rows = rig.view->findChildren<HomeRecentWorkspaceRowView*>();
        // Row 1 is Biology, the older of the two workspaces and the one with the fixed id w1, so
        // the destination can be compared exactly.
        rows[1]->button()->click();
        QCOMPARE(rig.navigated.size(), 1);
        QCOMPARE(rig.navigated[0], HomeDestination::workspace(w1, QStringLiteral("Biology")));
    }

    void savedItemNavigation()
    {
        using namespace homedashboardviewtest;
        Rig rig;
        rig.showLoaded();
        auto* card = rig.view->findChild<SavedForLaterCard*>();
        QCOMPARE(card->countLine(), QStringLiteral("1 of 2 revisited this week"));
        QCOMPARE(card->rows().size(), 2);
        // The first item has a workspace and a notebook and opens its question. The second has no
        // workspace, so its row leads to the list of workspaces instead.
        card->rows()[0]->click();
        card->rows()[1]->click();
        const auto& items = dashboard().savedLater;
        QCOMPARE(rig.navigated.size(), 2);
        QVERIFY(rig.navigated[0].is<HomeDestination::Question>());
        QCOMPARE(rig.navigated[0].as<HomeDestination::Question>()->notebookID, n1);
        QCOMPARE(rig.navigated[1], HomeDestination::workspaces());
        Q_UNUSED(items);
    }

    void moreThanThreeSavedShowThree()
    {
        using namespace homedashboardviewtest;
        HomeDashboard d = dashboard();
        d.savedLater.clear();
        // Item 2 is the one left open, so four of five are done. The counter covers all five items
        // although only three rows are shown.
        for (int i = 0; i < 5; ++i)
            d.savedLater << saved(QString::number(i), i != 2, w1, n1);
        Rig rig;
        rig.showLoaded(d);
        auto* card = rig.view->findChild<SavedForLaterCard*>();
        QCOMPARE(card->rows().size(), 3);
        QCOMPARE(card->countLine(), QStringLiteral("4 of 5 revisited this week"));
    }

    void refreshShowsIndicatorThenNoticeWithRetry()
    {
        using namespace homedashboardviewtest;
        Rig rig;
        rig.showLoaded();
        // This is a reload on top of loaded content, so the view keeps that content and adds an
        // indicator instead of going back to the loading screen.
        rig.view->model()->refresh();
        QVERIFY(rig.view->findChild<QWidget*>("refreshingIndicator"));
        // The log starts only now, so the comparison below sees nothing that was announced during
        // the first load.
        tovan::test::AnnouncementLog said;
        QVERIFY(rig.repository->fail(std::make_exception_ptr(RailwayClientError::server("internal", "x", true))));
        QVERIFY(rig.view->banner());
        QVERIFY(rig.view->banner()->message().startsWith(
            QStringLiteral("The Home service is temporarily unavailable. Try again shortly. Showing saved content from ")));
        // A screen reader hears the notice as it appears, once.
        QCOMPARE(said.texts(), QStringList{rig.view->banner()->message()});
        // The greeting is still there, so a failed refresh leaves the saved content in place under
        // the notice.
        QVERIFY(rig.view->findChild<QLabel*>("greeting"));
        const int before = rig.repository->calls.size();
        rig.view->banner()->retryButton()->click();
        QCOMPARE(rig.repository->calls.size(), before + 1);
        // Retry must take the notice away at once, before the new load ends. Either removing the
        // banner or hiding it satisfies this.
        QVERIFY(!rig.view->banner() || rig.view->banner()->isHidden());
    }

    // Failed keeps its header and offers Try Again on Return; forbidden keeps the header, no button.
    void failureScreens_data()
    {
        QTest::addColumn<bool>("forbidden");
        QTest::newRow("failed") << false;
        QTest::newRow("forbidden") << true;
    }
    void failureScreens()
    {
        using namespace homedashboardviewtest;
        QFETCH(bool, forbidden);
        Rig rig;
        rig.view->show();
        tovan::test::AnnouncementLog said;
        // The failure arrives before any content has loaded, so the view has nothing to fall back
        // on and shows a full screen instead of a banner. The error type picks the screen:
        // forbidden gives the lock without a button, a timeout gives the generic failure with Try
        // Again.
        QVERIFY(rig.repository->fail(forbidden ? std::make_exception_ptr(RailwayClientError::forbidden())
                                               : std::make_exception_ptr(TransportError(TransportError::Kind::timedOut))));
        auto* failure = rig.view->failureView();
        QVERIFY(failure);
        // A screen reader hears the screen as it appears, once.
        QTRY_COMPARE(said.texts().count(failure->toldText()), 1);
        QCOMPARE(rig.view->shownState(), forbidden ? QStringLiteral("forbidden") : QStringLiteral("failed"));
        QVERIFY(rig.view->routeHeader()->isVisible());
        QCOMPARE(failure->symbolName(), forbidden ? QStringLiteral("lock.shield") : QStringLiteral("wifi.exclamationmark"));
        QCOMPARE(failure->description(), forbidden ? QStringLiteral("Your account no longer has access to this content.")
                                                   : QStringLiteral("Home timed out. Try again."));
        // A button that does not exist and one that is hidden both count as not offered.
        QCOMPARE(failure->actionButton() && !failure->actionButton()->isHidden(), !forbidden);
        // The header's Refresh reloads on both screens.
        const int before = rig.repository->calls.size();
        rig.view->routeHeader()->globalHeader()->findChild<TovanHistoryControls*>()->refreshButton()->click();
        QCOMPARE(rig.repository->calls.size(), before + 1);
        if (!forbidden) {
            // Return goes to the failure view itself and has to act as Try Again. The header's
            // refresh was not answered, so this makes two loads pending: before + 2.
            QTest::keyClick(failure, Qt::Key_Return);
            QCOMPARE(rig.repository->calls.size(), before + 2);
            // The failure stays until the load ends.
            QCOMPARE(rig.view->shownState(), QStringLiteral("failed"));
            // Only the newest of the two loads decides.
            QVERIFY(rig.repository->answer(static_cast<int>(rig.repository->calls.size()) - 1, dashboard()));
            QCOMPARE(rig.view->shownState(), QStringLiteral("loaded"));
        }
    }

    // The rows 824 and 823 sit on either side of the switch: 824 is the narrowest tested width
    // with two columns, and one pixel less stacks the cards.
    void layoutFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("1600") << 1600 << true;
        QTest::newRow("824") << 824 << true;
        QTest::newRow("823") << 823 << false;
    }
    void layoutFollowsWidth()
    {
        using namespace homedashboardviewtest;
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        Rig rig(width);
        rig.showLoaded();
        QCoreApplication::processEvents();
        auto* recent = rig.view->findChild<QWidget*>("recentWorkspacesCard");
        auto* questions = rig.view->findChild<QWidget*>("recentQuestionsCard");
        QTRY_VERIFY(recent->width() > 0);
        // Cards in one row share the same top edge; stacked cards do not. Side by side they must
        // also be equally tall, even when their contents differ.
        QCOMPARE(recent->y() == questions->y(), sideBySide);
        if (sideBySide)
            QCOMPARE(recent->height(), questions->height());
    }

    // In the default and the small window a question or saved item too long for its row ends in an
    // ellipsis inside the row; the row's text and its spoken name stay whole.
    void longRowTextsEndInAnEllipsis_data()
    {
        // The two widths fall on different sides of the 824 switch, so the texts are tested both
        // in side-by-side cards and in stacked ones.
        QTest::addColumn<int>("width");
        QTest::newRow("980") << 980;
        QTest::newRow("800") << 800;
    }
    void longRowTextsEndInAnEllipsis()
    {
        using namespace homedashboardviewtest;
        QFETCH(int, width);
        const QString longText = QStringLiteral("What happens to the chromosomes during mitosis and meiosis, and why "
                                                "do the daughter cells of the one differ from those of the other, "
                                                "when both begin from the same cell?");
        HomeDashboard d = dashboard();
        // Prepending puts the long text in the first row of its card, which is the row that
        // first() returns below.
        d.questions.prepend(question(longText, "answered"));
        d.savedLater.prepend(saved(longText, false, w1, n1));
        Rig rig(width);
        rig.showLoaded(d);
        QCoreApplication::processEvents();
        for (const char* rowName : {"questionRow", "savedRow"}) {
            TovanTableRowButton* row = rig.all<TovanTableRowButton>(rowName).first();
            QTRY_VERIFY(row->width() > 0);
            QVERIFY2(row->accessibleName().startsWith(longText), rowName);
            ToneLabel* text = nullptr;
            // The label is found by its full text, which also proves that text() stays whole while
            // shownText() is shortened.
            for (ToneLabel* label : row->findChildren<ToneLabel*>())
                if (label->text() == longText)
                    text = label;
            QVERIFY2(text, rowName);
            // The label's rectangle is mapped into the row's coordinates, so a label that reaches
            // past any edge of the row fails.
            QVERIFY2(QRect(QPoint(), row->size()).contains(QRect(text->mapTo(row, QPoint()), text->size())), rowName);
            const QString shown = text->shownText();
            // Without its last character, the ellipsis, the shown text must be an exact beginning
            // of the original. The width check that follows makes sure the ellipsis itself fits
            // too.
            QVERIFY2(shown.endsWith(QChar(0x2026)) && longText.startsWith(shown.chopped(1)), qPrintable(shown));
            QVERIFY(text->fontMetrics().horizontalAdvance(shown) <= text->contentsRect().width());
        }
    }

    // Hover wins over keyboard focus while the pointer is on a day. When the pointer leaves, the
    // tooltip goes back to the focused day instead of closing.
    void calendarHoverBeforeFocusAndTheLeaveRule()
    {
        using namespace homedashboardviewtest;
        QList<ActivityDay> days;
        // Day i has i questions, so the number in the tooltip tells which day it describes: day 10
        // is 2026-11-11 and reads 10 questions.
        for (int i = 0; i < 30; ++i)
            days << ActivityDay{QDate(2026, 11, 1).addDays(i).toString(Qt::ISODate), i, {}};
        ActivityCalendar calendar(days, 10, 2, QStringLiteral("Busy"));
        calendar.resize(900, 300);
        calendar.show();
        QCoreApplication::processEvents();
        ActivityGrid* grid = calendar.grid();
        // The 10 in the headline comes from the constructor argument. It is not the sum of the
        // days, which would be 435.
        QCOMPARE(calendar.headline(), QStringLiteral("10 questions in 2026"));
        grid->setFocus();
        grid->setFocusedDay(days[3].date);
        const QPointF at = *grid->cellCentre(10);
        QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &move);
        QCOMPARE(grid->hoveredDayID(), std::optional<QString>(days[10].date));
        QVERIFY(grid->tooltip()->isVisible());
        QVERIFY(grid->tooltip()->text().contains(QStringLiteral("10 questions asked")));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(grid, &leave);
        QCOMPARE(grid->hoveredDayID(), std::nullopt);
        QVERIFY(grid->tooltip()->text().contains(QStringLiteral("3 questions asked")));
        // Right moves by a whole week, since a column holds seven days: from day 3 to day 10. The
        // move starts at the focused day, not at the one last hovered.
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->focusedDayID(), std::optional<QString>(days[10].date));
    }

    // Every painted day is a list item a screen reader names with its tooltip's text; the one with
    // keyboard focus says so.
    void calendarCellsAreNamedForScreenReaders()
    {
        // The counts 1, 0 and 4 cover the singular, the empty day and a list of four names, of
        // which two are spelled out and the rest counted as "+2 more".
        QList<ActivityDay> days{{QStringLiteral("2026-11-01"), 1, {QStringLiteral("Biology")}},
                                {QStringLiteral("2026-11-02"), 0, {}},
                                {QStringLiteral("2026-11-03"), 4,
                                 {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}}};
        ActivityCalendar calendar(days, 5, 5, QString());
        calendar.resize(900, 300);
        calendar.show();
        // The cells' screen positions are compared below, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        ActivityGrid* grid = calendar.grid();
        // Showing a window can give the grid focus. It is cleared so that the loop can require
        // every cell to be unfocused.
        grid->clearFocus();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* cell = list->child(i);
            QVERIFY(cell);
            QCOMPARE(cell->role(), QAccessible::ListItem);
            QCOMPARE(cell->text(QAccessible::Name), grid->dayDescription(i));
            QVERIFY(cell->state().focusable);
            QVERIFY(!cell->state().focused);
            QCOMPARE(list->indexOfChild(cell), i);
            const QRect onScreen = cell->rect();
            QCOMPARE(onScreen.center(), grid->mapToGlobal(grid->cellRect(i).toAlignedRect().center()));
        }
        QVERIFY(list->child(0)->text(QAccessible::Name).contains(QStringLiteral(" · 1 question asked · Biology")));
        QVERIFY(list->child(1)->text(QAccessible::Name).endsWith(QStringLiteral(" · 0 questions asked · No workspace activity")));
        QVERIFY(list->child(2)->text(QAccessible::Name).endsWith(QStringLiteral(" · 4 questions asked · A, B +2 more")));
        // The grid takes focus before the recorder exists. The recorder then holds just the move
        // to day 2, which must be told exactly once.
        grid->setFocus();
        ToldFocus told;
        grid->setFocusedDay(days[2].date);
        QCOMPARE(told.names(), QStringList{grid->dayDescription(2)});
        QVERIFY(list->child(2)->state().focused);
        QVERIFY(!list->child(0)->state().focused);
        // This compares pointers, so the grid has to hand out the same interface object each time
        // it is asked for the same day.
        QCOMPARE(list->focusChild(), list->child(2));
    }

    // The tooltip rises 4 pt into place while it fades in, slides to the next day, and sinks away
    // as it fades out, over an ease-out of 0.14 s; under reduce motion it is simply there or gone.
    void calendarTooltipFadesAndShifts_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void calendarTooltipFadesAndShifts()
    {
        QFETCH(bool, reduceMotion);
        // The override sits on a shared object and would carry over into later tests. The scope
        // guard clears it even when a failed check returns early.
        TovanMotionPreference::shared().setOverride(reduceMotion);
        auto restore = qScopeGuard([] { TovanMotionPreference::shared().setOverride(std::nullopt); });
        QList<ActivityDay> days;
        for (int i = 0; i < 30; ++i)
            days << ActivityDay{QDate(2026, 11, 1).addDays(i).toString(Qt::ISODate), i, {}};
        ActivityCalendar calendar(days, 10, 2, QString());
        calendar.resize(900, 300);
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        ActivityGrid* grid = calendar.grid();
        ActivityTooltip* tooltip = grid->tooltip();
        // The pointer alone: no day keeps the tooltip up through keyboard focus.
        grid->clearFocus();
        finishAnimations(tooltip);
        QVERIFY(!tooltip->isVisible());
        const auto hover = [&](int day) {
            const QPointF at = *grid->cellCentre(day);
            QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(grid, &move);
        };
        hover(10);
        QVERIFY(tooltip->isVisible());
        // Taken right after the hover, this is the starting point when motion is on and already
        // the final place when it is reduced.
        const QPointF first = tooltip->bubbleTopLeft();
        if (!reduceMotion) {
            QCOMPARE(runningAnimations(tooltip).size(), 1);
            QCOMPARE(runningAnimations(tooltip).first()->duration(), 140);
            QCOMPARE(runningAnimations(tooltip).first()->easingCurve().type(), QEasingCurve::OutCubic);
            // Held at its first frame, the tooltip is fully transparent and still at the lower
            // starting point. Finishing the animation then moves it up by ActivityTooltip::shift.
            holdAnimationsAtStart(tooltip);
            QCOMPARE(tooltip->opacity(), 0.0);
            QCOMPARE(tooltip->bubbleTopLeft(), first);
            finishAnimations(tooltip);
        } else {
            QCOMPARE(runningAnimations(tooltip).size(), 0);
        }
        QCOMPARE(tooltip->opacity(), 1.0);
        const QPointF settled = tooltip->bubbleTopLeft();
        QCOMPARE(settled.y(), reduceMotion ? first.y() : first.y() - ActivityTooltip::shift);
        // The shadow has room around the bubble.
        QCOMPARE(tooltip->bubble(), QRectF(tooltip->rect()).adjusted(10, 10, -10, -10));
        // The widget is larger than its bubble by a margin of 10 on each side, so its position
        // plus 10 must land on the bubble's corner.
        QCOMPARE(tooltip->pos() + QPoint(10, 10), settled.toPoint());

        hover(20);
        if (!reduceMotion) {
            holdAnimationsAtStart(tooltip);
            // Going from one day to another starts at the old place with full opacity: the tooltip
            // slides and does not fade in again.
            QCOMPARE(tooltip->bubbleTopLeft(), settled);
            QCOMPARE(tooltip->opacity(), 1.0);
            finishAnimations(tooltip);
        }
        const QPointF next = tooltip->bubbleTopLeft();
        QVERIFY(next != settled);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(grid, &leave);
        if (!reduceMotion) {
            // While fading out the tooltip must stay visible, or the animation could not be seen.
            // It is hidden once the animation has ended, lower by the same shift it rose by.
            QVERIFY(tooltip->isVisible());
            finishAnimations(tooltip);
            QCOMPARE(tooltip->bubbleTopLeft(), next + QPointF(0, ActivityTooltip::shift));
        }
        QCOMPARE(tooltip->opacity(), 0.0);
        QVERIFY(!tooltip->isVisible());
    }
};

TOVAN_TEST(HomeDashboardViewTest)
#include "tst_HomeDashboardView.moc"
