/*
 * Checks the model behind the workspace directory: how a dashboard becomes sorted items, how
 * search, paging, totals and age labels are worked out, and how a deletion runs from request to
 * final card. The first half mostly feeds data rows to static functions or to a fresh model. The
 * second half uses Rig, which joins the model to a real cache and activity manager and a fake
 * repository. Gates hold a deletion at a chosen await, so a test can inspect the model, cache and
 * card midway, or destroy the model, before letting it finish.
 */
#include "TestRegistry.h"

#include "DirectoryFakes.h"
#include "KitPrinting.h"
#include "ManualClock.h"

#include "backend/RailwayClientError.h"
#include "backend/TovanFailurePresentation.h"
#include "backend/caches/HomeDashboardCache.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "workspaces/model/WorkspaceDirectoryModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Needed for the focus column, which has to tell an absent text from an empty one. A plain QString
// column would not show that difference clearly.
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace tovan;
using namespace tovan::test;

namespace directorymodeltest {

// Keeps the order of the list, so comparing names checks sorting and selection together.
QStringList names(const QList<WorkspaceDirectoryItem>& items)
{
    QStringList out;
    for (const auto& item : items)
        out << item.name;
    return out;
}

// Builds an item without a dashboard. The id is new on each call and the last activity is left at
// its default, so this suits only tests of text and counts.
WorkspaceDirectoryItem item(const QString& name, const QString& focus, qint64 questions, qint64 sources, qint64 notebooks)
{
    WorkspaceDirectoryItem i;
    i.id = QUuid::createUuid();
    i.name = name;
    i.focus = focus;
    i.questionCount = questions;
    i.sourceCount = sources;
    i.notebookCount = notebooks;
    return i;
}

// A model over a real cache and activity manager, with a deleting fake repository.
struct Rig {
    // Later members use earlier ones, and destruction runs backwards: the model goes first, while
    // the directory holding the settings file goes last.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    HomeDashboardCache cache{defaults};
    // The activity manager takes its time from this clock, and no test here moves it.
    ManualClock clock;
    BackgroundActivityManager activities{BackgroundActivityManager::defaultSuccessAutoDismissDelay,
                                         BackgroundActivityManager::defaultAttentionAutoDismissDelay, clock};
    // Tests steer it through deleteGate, which holds the call, and deleteAnswer, which may throw.
    // It records the requested ids in deleteCalls.
    FakeDeletingRepository repository;
    std::unique_ptr<WorkspaceDirectoryModel> model;

    // The dashboard is saved to the cache first, so that a deletion has something to clear and a
    // failed one something to leave alone.
    explicit Rig(const HomeDashboard& dashboard)
    {
        cache.save(dashboard, kUser);
        // The model receives plain pointers to the rig's members, and a fixed current time that
        // makes ages and weekly counts repeatable.
        model = std::make_unique<WorkspaceDirectoryModel>(
            dashboard, WorkspaceDirectoryModel::Services{&repository, &cache, kUser, &activities, [] { return kDirectoryNow; }});
    }
    // Finds the card by the id derived from the workspace, or returns nothing if none is visible.
    // The result is a copy, so a card read earlier does not follow later changes and has to be
    // fetched again.
    std::optional<BackgroundActivity> card(const QUuid& id) const
    {
        for (const auto& a : activities.visibleActivities())
            if (a.id == WorkspaceDirectoryModel::activityID(id))
                return a;
        return std::nullopt;
    }
};

} // namespace directorymodeltest

class WorkspaceDirectoryModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemsAreNewestFirstAndStable()
    {
        HomeDashboard d;
        // A larger last number means longer ago. Three workspaces share the 2 and must keep their
        // input order, which a sort that is not stable could break.
        d.workspaces = {homeWorkspace(1, QStringLiteral("Old"), 50), homeWorkspace(2, QStringLiteral("TieA"), 2),
                        homeWorkspace(3, QStringLiteral("New"), 1), homeWorkspace(4, QStringLiteral("TieB"), 2),
                        homeWorkspace(5, QStringLiteral("TieC"), 2)};
        const auto items = WorkspaceDirectoryItem::items(d);
        QCOMPARE(directorymodeltest::names(items),
                 QStringList({"New", "TieA", "TieB", "TieC", "Old"}));
        // The recent list is the first three of the same order, so TieC and Old drop out.
        QCOMPARE(directorymodeltest::names(WorkspaceDirectoryModel::recent(WorkspaceDirectoryItem::items(d))),
                 QStringList({"New", "TieA", "TieB"}));
        // Every field is carried over.
        QCOMPARE(items[4].id, directoryID(1));
        // Old was first in the dashboard and is last in the items, so index 4 is compared with
        // index 0.
        QCOMPARE(items[4].lastActivityAt, d.workspaces[0].lastActivityAt);
    }

    void focusFallback_data()
    {
        QTest::addColumn<std::optional<QString>>("focus");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("No questions yet");
        // The optional holds a value here, even though the string is empty, so the fallback text
        // must not replace it.
        QTest::newRow("empty stays empty") << std::optional<QString>(QString()) << QString();
        QTest::newRow("given") << std::optional<QString>(QStringLiteral("Cells")) << QStringLiteral("Cells");
    }
    void focusFallback()
    {
        QFETCH(std::optional<QString>, focus);
        QFETCH(QString, expected);
        HomeDashboard d;
        d.workspaces = {homeWorkspace(1, QStringLiteral("A"), 1, 0, 0, 0, focus)};
        QCOMPARE(WorkspaceDirectoryItem::items(d).first().focus, expected);
    }

    void metricsSummary_data()
    {
        QTest::addColumn<qint64>("questions");
        QTest::addColumn<qint64>("sources");
        QTest::addColumn<qint64>("notebooks");
        QTest::addColumn<QString>("expected");
        // Only 1 takes the singular, and the notebook part is left out when its count is 0.
        QTest::newRow("singulars, no notebooks") << qint64(1) << qint64(1) << qint64(0) << QStringLiteral("1 question · 1 source");
        QTest::newRow("zeros are plural") << qint64(0) << qint64(0) << qint64(0) << QStringLiteral("0 questions · 0 sources");
        QTest::newRow("one notebook") << qint64(2) << qint64(3) << qint64(1)
                                      << QStringLiteral("2 questions · 3 sources · 1 notebook");
        // Numbers are written without a thousands separator, so 1234 stays 1234.
        QTest::newRow("notebooks, no grouping") << qint64(1234) << qint64(5) << qint64(7)
                                                << QStringLiteral("1234 questions · 5 sources · 7 notebooks");
    }
    void metricsSummary()
    {
        QFETCH(qint64, questions);
        QFETCH(qint64, sources);
        QFETCH(qint64, notebooks);
        QFETCH(QString, expected);
        QCOMPARE(directorymodeltest::item(QStringLiteral("x"), QString(), questions, sources, notebooks).metricsSummary(),
                 expected);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // Results come in the order of the input list, with no ranking by quality of match.
        QTest::newRow("empty lists all") << QString() << QStringList({"biology", "Café", "History", "Tenfold", "Cent"});
        QTest::newRow("blanks and newlines list all") << QStringLiteral("  \n\t ") << QStringList({"biology", "Café", "History", "Tenfold", "Cent"});
        QTest::newRow("capitals find small letters") << QStringLiteral("BIOLOGY") << QStringList({"biology"});
        QTest::newRow("trimmed") << QStringLiteral("  history ") << QStringList({"History"});
        QTest::newRow("accent is distinct") << QStringLiteral("cafe") << QStringList();
        QTest::newRow("accent finds accent") << QStringLiteral("CAFÉ") << QStringList({"Café"});
        // The query spells é as a plain e followed by a combining accent, while the item uses the
        // single character. Both have to compare equal, although a plain e must not match.
        QTest::newRow("decomposed finds composed") << QStringLiteral("cafe\u0301") << QStringList({"Café"});
        QTest::newRow("focus, any case") << QStringLiteral("no QUESTIONS yet") << QStringList({"History"});
        // The search covers the summary text as well, so "10 questions" and "100 questions" match
        // because they end in "0 questions". "3 questions" and "2 questions" do not.
        QTest::newRow("summary is a substring match") << QStringLiteral("0 questions")
                                                      << QStringList({"History", "Tenfold", "Cent"});
        QTest::newRow("in the middle") << QStringLiteral("ist") << QStringList({"History"});
        QTest::newRow("markup is plain text") << QStringLiteral("<b>") << QStringList();
    }
    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Question counts of 3, 2, 0, 10 and 100 are chosen for the substring row, and just one
        // item has the fallback focus text.
        const QList<WorkspaceDirectoryItem> items{
            directorymodeltest::item(QStringLiteral("biology"), QStringLiteral("Cells"), 3, 1, 0),
            directorymodeltest::item(QStringLiteral("Café"), QStringLiteral("Menus"), 2, 2, 0),
            directorymodeltest::item(QStringLiteral("History"), QStringLiteral("No questions yet"), 0, 0, 0),
            directorymodeltest::item(QStringLiteral("Tenfold"), QStringLiteral("x"), 10, 0, 0),
            directorymodeltest::item(QStringLiteral("Cent"), QStringLiteral("y"), 100, 0, 0),
        };
        QCOMPARE(directorymodeltest::names(WorkspaceDirectoryModel::filter(items, query)), expected);
    }

    void paging_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("currentPage");
        QTest::addColumn<QStringList>("firstAndLast");
        // An empty directory still has one page, so the page count does not fall to 0.
        QTest::newRow("none") << 0 << 1 << 1 << 1 << QStringList();
        QTest::newRow("15 fill one page") << 15 << 1 << 1 << 1 << QStringList({"Workspace 1", "Workspace 15"});
        // A page holds 15 items, so 16 need two pages and the second holds a single item.
        QTest::newRow("16 make two") << 16 << 1 << 2 << 1 << QStringList({"Workspace 1", "Workspace 15"});
        QTest::newRow("second page holds one") << 16 << 2 << 2 << 2 << QStringList({"Workspace 16", "Workspace 16"});
        // With two pages, a request for page 3 is read as 2, while the stored page stays 3.
        QTest::newRow("page past the end shows the last") << 16 << 3 << 2 << 2 << QStringList({"Workspace 16", "Workspace 16"});
        QTest::newRow("page 3 of one page") << 5 << 3 << 1 << 1 << QStringList({"Workspace 1", "Workspace 5"});
        // Only the upper end is limited in currentPage(), which therefore reports 0. The visible
        // items treat anything below 1 as the first page.
        QTest::newRow("page 0 shows the first") << 20 << 0 << 2 << 0 << QStringList({"Workspace 1", "Workspace 15"});
        QTest::newRow("30 make two full pages") << 30 << 2 << 2 << 2 << QStringList({"Workspace 16", "Workspace 30"});
    }
    void paging()
    {
        QFETCH(int, count);
        QFETCH(int, page);
        QFETCH(int, pageCount);
        QFETCH(int, currentPage);
        QFETCH(QStringList, firstAndLast);
        directorymodeltest::Rig rig(directoryDashboard(count));
        rig.model->setPage(page);
        QCOMPARE(rig.model->pageCount(), pageCount);
        QCOMPARE(rig.model->currentPage(), currentPage);
        const auto visible = rig.model->visibleItems();
        QVERIFY(visible.size() <= 15);
        QStringList ends;
        // first() and last() may not be called on an empty list, so the row without workspaces
        // compares two empty lists. A page with one item gives the same name twice.
        if (!visible.isEmpty())
            ends << visible.first().name << visible.last().name;
        QCOMPARE(ends, firstAndLast);
        QCOMPARE(rig.model->page(), page); // never written back
    }

    void pageSliceDirectly_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("size");
        // Of 20 items, page 2 holds the last 5 and page 3 nothing. Unlike the model's visible
        // items, the slice does not fall back to the last page.
        QTest::newRow("below 1 counts as 1") << -2 << 15;
        QTest::newRow("last partial page") << 2 << 5;
        QTest::newRow("past the end is empty") << 3 << 0;
    }
    void pageSliceDirectly()
    {
        QFETCH(int, page);
        QFETCH(int, size);
        QCOMPARE(WorkspaceDirectoryModel::pageSlice(WorkspaceDirectoryItem::items(directoryDashboard(20)), page).size(), size);
    }

    void noMatchIsOneEmptyPage()
    {
        // A filter without matches behaves like an empty directory: one page, with nothing on it.
        // The recent list follows the filter too.
        directorymodeltest::Rig rig(directoryDashboard(3));
        rig.model->setQuery(QStringLiteral("zzz"));
        QCOMPARE(rig.model->pageCount(), 1);
        QVERIFY(rig.model->visibleItems().isEmpty());
        QVERIFY(rig.model->recentItems().isEmpty());
    }

    void everyQueryWriteResetsThePage()
    {
        // Forty items make pages of 15, 15 and 10, so page 3 exists and its reset to 1 is a real
        // change.
        directorymodeltest::Rig rig(directoryDashboard(40));
        rig.model->setPage(3);
        // The spies are made after setPage(3), so that its signal is not counted.
        QSignalSpy query(rig.model.get(), &WorkspaceDirectoryModel::queryChanged);
        QSignalSpy page(rig.model.get(), &WorkspaceDirectoryModel::pageChanged);
        rig.model->setQuery(QString()); // the same text
        QCOMPARE(rig.model->page(), 1);
        QCOMPARE(query.count(), 0);
        QCOMPARE(page.count(), 1);
        rig.model->setQuery(QStringLiteral("Work"));
        QCOMPARE(query.count(), 1);
        QCOMPARE(page.count(), 1); // already 1
        // Writing the page it already has sends no signal, so the count stays at 1.
        rig.model->setPage(1);
        QCOMPARE(page.count(), 1);
    }

    void equalItemsNotifyNothing()
    {
        directorymodeltest::Rig rig(directoryDashboard(3));
        QSignalSpy items(rig.model.get(), &WorkspaceDirectoryModel::itemsChanged);
        // The list is compared by value before it is replaced, so a refresh that brings the same
        // data does not disturb the views.
        rig.model->setItems(rig.model->items());
        QCOMPARE(items.count(), 0);
        auto fewer = rig.model->items();
        // Removing one item makes the lists differ, which proves that the spy does hear a real
        // change.
        fewer.removeLast();
        rig.model->setItems(fewer);
        QCOMPARE(items.count(), 1);
    }

    void recentAndTotalsOverWhatTheyShould()
    {
        directorymodeltest::Rig rig(directoryDashboard(12));
        rig.model->setQuery(QStringLiteral("Workspace 1")); // 1, 10, 11, 12
        // The recent list is cut to three after filtering, so Workspace 12 matches but is left
        // out.
        QCOMPARE(directorymodeltest::names(rig.model->recentItems()),
                 QStringList({"Workspace 1", "Workspace 10", "Workspace 11"}));
        QCOMPARE(rig.model->totalQuestionCount(), qint64(78)); // 1 + … + 12, all items
        // The query hides eight of the twelve workspaces, yet both totals still cover all of them.
        QCOMPARE(rig.model->activeThisWeekCount(), 12);
    }

    void activeThisWeekEdge_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<int>("expected");
        // Seven days are 7 × 86400 = 604800 seconds. That edge is still inside the week, and one
        // second more is outside.
        QTest::newRow("exactly seven days") << qint64(604800) << 1;
        QTest::newRow("seven days and a second") << qint64(604801) << 0;
        // Activity dated ahead of the current time, for instance by a clock that runs fast, counts
        // as recent.
        QTest::newRow("in the future") << qint64(-60) << 1;
    }
    void activeThisWeekEdge()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(int, expected);
        HomeDashboard d;
        HomeWorkspace w = homeWorkspace(1, QStringLiteral("A"), 0);
        w.lastActivityAt = kDirectoryNow.addSecs(-secondsAgo);
        d.workspaces = {w};
        directorymodeltest::Rig rig(d);
        QCOMPARE(rig.model->activeThisWeekCount(), expected);
    }

    void ageLabels_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        const qint64 h = 3600, d = 86400;
        // One hour is the smallest age shown, so shorter and future times both read 1h.
        QTest::newRow("20 minutes") << qint64(20 * 60) << QStringLiteral("1h ago");
        QTest::newRow("future") << qint64(-5 * h) << QStringLiteral("1h ago");
        QTest::newRow("90 minutes rounds half up") << qint64(90 * 60) << QStringLiteral("2h ago");
        QTest::newRow("23 h 29 min") << qint64(23 * h + 29 * 60) << QStringLiteral("23h ago");
        // Each unit is rounded before the next is chosen: 23.5 hours round to 24, which is written
        // as one day.
        QTest::newRow("23 h 30 min") << qint64(23 * h + 30 * 60) << QStringLiteral("1d ago");
        QTest::newRow("30 h") << qint64(30 * h) << QStringLiteral("1d ago");
        // 36 hours are 1.5 days, and halves round up to 2. The 30 hours above are 1.25 days and
        // round down to 1.
        QTest::newRow("36 h") << qint64(36 * h) << QStringLiteral("2d ago");
        // 156 hours are 6.5 days, which round to 7 and so become one week.
        QTest::newRow("6 d 12 h") << qint64(156 * h) << QStringLiteral("1w ago");
        QTest::newRow("31 d") << qint64(31 * d) << QStringLiteral("4w ago");
        // 31 days are 4.43 weeks and stay at 4w. 32 days are 4.57 weeks, which would round to 5,
        // and the label moves on to months.
        QTest::newRow("32 d") << qint64(32 * d) << QStringLiteral("1mo ago");
        // Matches a month of 30 days: 45 / 30 = 1.5 rounds up to 2. Likewise 400 / 30 is about
        // 13.3, and there is no larger unit, so it reads 13mo.
        QTest::newRow("45 d") << qint64(45 * d) << QStringLiteral("2mo ago");
        QTest::newRow("400 d") << qint64(400 * d) << QStringLiteral("13mo ago");
    }
    void ageLabels()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        QCOMPARE(WorkspaceDirectoryModel::relativeActivityLabel(kDirectoryNow.addSecs(-secondsAgo), kDirectoryNow), expected);
    }

    // Deletion.

    void successRemovesAtOnceThenRefreshes()
    {
        // Sixteen items put exactly one on page 2, so deleting it takes that page away.
        directorymodeltest::Rig rig(directoryDashboard(16));
        rig.model->setPage(2);
        const WorkspaceDirectoryItem doomed = rig.model->visibleItems().first(); // the only one of page 2
        // Holds the refresh callback open, so the state between the backend's answer and the end
        // of the refresh can be examined.
        Gate refreshGate;
        QList<QUuid> refreshed;
        bool seenGoneBeforeAnswer = false;
        // begin() starts the task and keeps its result, which has a value once the task has
        // finished. The callback refers to locals of this test, so the test must wait for that
        // before it returns.
        auto done = begin(rig.model->deleteWorkspace(doomed, [&](QUuid id) -> QCoro::Task<bool> {
            refreshed << id;
            // Sampled inside the callback: by the time the refresh starts, the item is already out
            // of the model and the user's cached dashboard is gone.
            seenGoneBeforeAnswer = rig.model->items().size() == 15 && !rig.cache.load(kUser);
            co_await passGate(&refreshGate);
            co_return true;
        }));
        QCOMPARE(rig.repository.deleteCalls, QList<QUuid>{doomed.id});
        QTRY_COMPARE(refreshed, QList<QUuid>{doomed.id});
        QVERIFY(seenGoneBeforeAnswer);
        // Deletion does write the page back, whereas asking for a page past the end leaves the
        // stored number as it was.
        QCOMPARE(rig.model->page(), 1); // clamped to the new page count
        // The workspace stays marked as deleting until the refresh has ended, not just until the
        // backend has answered.
        QCOMPARE(rig.model->deletingWorkspaceID(), std::optional<QUuid>(doomed.id));
        auto card = rig.card(doomed.id);
        QVERIFY(card);
        QCOMPARE(card->title, QStringLiteral("Refreshing workspaces…"));
        QCOMPARE(card->message, QStringLiteral("Loading the remaining server-owned workspace data."));
        QVERIFY(card->isPresented); // no presentation delay

        refreshGate.release();
        QTRY_VERIFY(done->has_value());
        QCOMPARE(**done, true);
        // Fetched again because the earlier copy still shows the refreshing state.
        card = rig.card(doomed.id);
        QCOMPARE(card->state, BackgroundActivityState::success);
        QCOMPARE(card->title, QStringLiteral("Workspace deleted"));
        QCOMPARE(card->message, doomed.name + QStringLiteral(" and all of its contents were removed."));
        QVERIFY(!rig.model->deletingWorkspaceID());
        QVERIFY(!rig.model->deletionError());
    }

    void runningCardTexts()
    {
        directorymodeltest::Rig rig(directoryDashboard(2));
        Gate gate;
        // The repository stops at this gate, which leaves the card in its first, running state.
        rig.repository.deleteGate = &gate;
        const auto doomed = rig.model->items().first();
        auto done = begin(rig.model->deleteWorkspace(doomed, {}));
        const auto card = rig.card(doomed.id);
        QVERIFY(card);
        // Built from a fixed prefix and the upper case id, so each workspace has its own card.
        QCOMPARE(card->id, QStringLiteral("workspace-deletion.") + uuid::upper(doomed.id));
        QCOMPARE(card->title, QStringLiteral("Deleting workspace…"));
        QCOMPARE(card->message, QStringLiteral("Removing Workspace 1 and all of its contents."));
        QCOMPARE(card->state, BackgroundActivityState::inProgress);

        // A second request while the first waits: false at once, the first card untouched.
        auto second = begin(rig.model->deleteWorkspace(rig.model->items().last(), {}));
        // No event has been processed since the call, so a value here means that the refusal did
        // not wait for the first deletion.
        QVERIFY(second->has_value());
        QCOMPARE(**second, false);
        QCOMPARE(rig.repository.deleteCalls.size(), 1);
        QCOMPARE(rig.card(doomed.id)->title, QStringLiteral("Deleting workspace…"));
        QCOMPARE(rig.model->deletingWorkspaceID(), std::optional<QUuid>(doomed.id));
        // The gate is a local that goes before the rig, so the first deletion has to finish while
        // it still exists.
        gate.release();
        QTRY_VERIFY(done->has_value());
    }

    void failureKeepsItemsAndSaysWhy()
    {
        directorymodeltest::Rig rig(directoryDashboard(3));
        // The fake throws where the backend would refuse, so the failure takes the same path as a
        // real client error.
        rig.repository.deleteAnswer = [](QUuid) { throw RailwayClientError::forbidden(); };
        const auto before = rig.model->items();
        bool called = false;
        auto done = begin(rig.model->deleteWorkspace(before[1], [&](QUuid) -> QCoro::Task<bool> {
            called = true;
            co_return true;
        }));
        QTRY_VERIFY(done->has_value());
        QCOMPARE(**done, false);
        // The refresh callback belongs to a successful deletion only; after a refusal there is
        // nothing new to load.
        QVERIFY(!called);
        QCOMPARE(rig.model->items(), before);
        QVERIFY(rig.cache.load(kUser)); // nothing cleared
        // The expected text is put together from the same presentation class the message relies
        // on, so this checks how title and message are joined, not their wording.
        const TovanFailurePresentation p(RailwayClientError::forbidden(), QStringLiteral("this workspace"));
        const QString text = p.title + QStringLiteral(". ") + p.message;
        QCOMPARE(rig.model->deletionError(), std::optional<QString>(text));
        const auto card = rig.card(before[1].id);
        QCOMPARE(card->state, BackgroundActivityState::failure);
        QCOMPARE(card->title, QStringLiteral("Couldn’t delete workspace"));
        QCOMPARE(card->message, text);
        QVERIFY(!rig.model->deletingWorkspaceID());

        // The next attempt clears the old error as it starts.
        rig.repository.deleteAnswer = [](QUuid) {};
        // The spy starts after the failed attempt and so counts only what the second attempt does
        // to the error.
        QSignalSpy error(rig.model.get(), &WorkspaceDirectoryModel::deletionErrorChanged);
        auto again = begin(rig.model->deleteWorkspace(before[1], {}));
        // Exactly one change: the old error is cleared, and the successful attempt sets no new
        // one.
        QCOMPARE(error.count(), 1);
        QTRY_VERIFY(again->has_value());
        QVERIFY(!rig.model->deletionError());
    }

    void refreshOutcome_data()
    {
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<BackgroundActivityState>("state");
        QTest::addColumn<QString>("message");
        // The workspace is named with markup and a %1 on purpose. Both must reach the message
        // unchanged, neither interpreted nor filled in by a later text substitution.
        QTest::newRow("refreshed") << true << BackgroundActivityState::success
                                   << QStringLiteral("<b>%1</b> and all of its contents were removed.");
        // The workspace is gone although the refresh failed, so the card reports a partial success
        // and the call still returns true.
        QTest::newRow("not refreshed") << false << BackgroundActivityState::partialSuccess
                                       << QStringLiteral("It was removed, but Tovan couldn’t refresh the remaining workspaces. Try again.");
    }
    void refreshOutcome()
    {
        QFETCH(bool, refreshed);
        QFETCH(BackgroundActivityState, state);
        QFETCH(QString, message);
        HomeDashboard d;
        d.workspaces = {homeWorkspace(1, QStringLiteral("<b>%1</b>"), 1)};
        directorymodeltest::Rig rig(d);
        auto done = begin(rig.model->deleteWorkspace(rig.model->items().first(), [refreshed](QUuid) -> QCoro::Task<bool> {
            co_return refreshed;
        }));
        QTRY_VERIFY(done->has_value());
        QCOMPARE(**done, true); // a success either way
        const auto card = rig.card(directoryID(1));
        QCOMPARE(card->state, state);
        QCOMPARE(card->title, QStringLiteral("Workspace deleted"));
        QCOMPARE(card->message, message);
        // The error property is kept for deletions that failed. A refresh that did not work
        // appears on the card alone.
        QVERIFY(!rig.model->deletionError());
        QVERIFY(rig.model->items().isEmpty());
    }

    // A successful refresh rebuilds the directory with a new model while the old one waits for it.
    void modelDestroyedDuringTheCallback()
    {
        directorymodeltest::Rig rig(directoryDashboard(2));
        const auto doomed = rig.model->items().first();
        Gate gate;
        auto done = begin(rig.model->deleteWorkspace(doomed, [&](QUuid) -> QCoro::Task<bool> {
            co_await passGate(&gate);
            co_return true;
        }));
        // Waits until the deletion is suspended inside the callback. The first test for a card is
        // needed because dereferencing an empty optional is undefined.
        QTRY_VERIFY(rig.card(doomed.id) && rig.card(doomed.id)->title == QStringLiteral("Refreshing workspaces…"));
        // From here on the task has to finish without the model. It may use only what it keeps for
        // itself and the services, which live on in the rig.
        rig.model.reset();
        gate.release();
        QTRY_VERIFY(done->has_value());
        QCOMPARE(**done, true);
        // The card still reaches its final state, so it does not stay at refreshing when the model
        // has gone.
        QCOMPARE(rig.card(doomed.id)->state, BackgroundActivityState::success);
    }

    void modelDestroyedWhileTheBackendWorks()
    {
        directorymodeltest::Rig rig(directoryDashboard(2));
        const auto doomed = rig.model->items().first();
        Gate gate;
        // Suspends earlier than the test above: the model goes while the repository call is still
        // open, before any item or cache has been touched.
        rig.repository.deleteGate = &gate;
        QList<QUuid> refreshed;
        auto done = begin(rig.model->deleteWorkspace(doomed, [&](QUuid id) -> QCoro::Task<bool> {
            refreshed << id;
            co_return false;
        }));
        rig.model.reset();
        gate.release();
        QTRY_VERIFY(done->has_value());
        QCOMPARE(refreshed, QList<QUuid>{doomed.id}); // the directory still needs its refresh
        // The cached dashboard is cleared even without a model, since it would otherwise bring the
        // deleted workspace back at the next load.
        QVERIFY(!rig.cache.load(kUser));
        // The callback answered false, so the outcome is the same partial success as with a living
        // model.
        QCOMPARE(rig.card(doomed.id)->state, BackgroundActivityState::partialSuccess);
    }
};

TOVAN_TEST(WorkspaceDirectoryModelTest)
#include "tst_WorkspaceDirectoryModel.moc"
