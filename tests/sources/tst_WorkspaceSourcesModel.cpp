/*
 * Drives a WorkspaceSourcesModel through a fixture and checks paging, search, kind filtering,
 * selection, deletion, loading and processing. A typical test loads a snapshot, calls the model,
 * then reads the result back from its getters, from the calls the fake repository recorded, or
 * from the background activity card. Every test builds its own Fixture, so nothing carries over
 * between tests. Functions ending in _data supply rows to the test of the same name. Where timing
 * matters, a test holds a repository call open and moves a manual clock, so the state in between
 * can be checked without real delays.
 */
#include "FakeSourceRepository.h"
#include "KitPrinting.h"
#include "ManualClock.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "WorkspaceSourcesTestSupport.h"

#include "sources/model/SourceProcessingCoordinator.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using tovan::BackgroundActivityState;
using tovan::SourceDirectoryItem;
using tovan::SourceDirectorySnapshot;
using tovan::SourceIngestionStatus;
using tovan::SourceKind;
using tovan::SourcePageSelectionState;
using tovan::SourceProcessingStage;
using tovan::WorkspaceSourcesModel;
using tovan::test::FakeSourceRepository;

namespace sources_model_tests {

using namespace tovan::test::sourcestable;

using Fixture = SourcesModelRig;

} // namespace sources_model_tests

using namespace sources_model_tests;

// Qt Test runs each private slot as a test, except the _data slots, which it calls first to fill
// the table for their partner. Renaming one of a pair without the other breaks the link. Because
// this Q_OBJECT class is declared in a .cpp, the .moc include at the end has to stay.
class WorkspaceSourcesModelTest : public QObject {
    Q_OBJECT
private slots:
    void nothingLoaded()
    {
        Fixture f;
        QVERIFY(f.model->filteredSources().isEmpty());
        QVERIFY(f.model->pageSources().isEmpty());
        QVERIFY(f.model->failedSources().isEmpty());
        QVERIFY(f.model->kindOptions().isEmpty());
        // An empty list still counts as one page, so page 1 is a valid position. The visible
        // range, in contrast, has no value.
        QCOMPARE(f.model->pageCount(), 1);
        QCOMPARE(f.model->currentPage(), 1);
        QVERIFY(!f.model->visibleRange());
        QCOMPARE(f.model->linkedQuestionCount(), 0);
        QCOMPARE(f.model->pageSelectionState(), SourcePageSelectionState::unchecked);
        // Toggling accepts an id that no loaded source has. Toggling a page without rows adds and
        // removes nothing, so that single id is what remains.
        f.model->toggleSelection(idOf(9));
        f.model->togglePageSelection();
        QCOMPARE(f.model->selectedIDs(), QSet<QUuid>{idOf(9)});
    }

    // The rows pin a page size of 15. With 31 sources the pages hold 15, 15 and 1, so five steps
    // forward stop on page 3, which shows 31 to 31.
    void paging_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nexts");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("onPage");
        QTest::newRow("15 make one page") << 15 << 1 << 1 << 1 << 15 << 15;
        QTest::newRow("16 make two, the second holds one") << 16 << 1 << 2 << 16 << 16 << 1;
        QTest::newRow("next stops at the last page") << 31 << 5 << 3 << 31 << 31 << 1;
        // The 0 and 0 here stand for a range without a value: the test maps an empty
        // visibleRange() to that pair before comparing.
        QTest::newRow("none") << 0 << 1 << 1 << 0 << 0 << 0;
    }
    void paging()
    {
        QFETCH(int, count);
        QFETCH(int, nexts);
        Fixture f;
        f.load(items(count));
        for (int i = 0; i < nexts; ++i)
            f.model->nextPage();
        // QTEST compares with the named column of the current row. The columns first and last are
        // fetched by hand because they are compared together as one pair.
        QTEST(f.model->pageCount(), "pages");
        QTEST(int(f.model->pageSources().size()), "onPage");
        QFETCH(int, first);
        QFETCH(int, last);
        QCOMPARE(f.model->visibleRange().value_or(std::make_pair(0, 0)), std::make_pair(first, last));
    }

    void writesReturnToPageOne()
    {
        Fixture f;
        f.load(items(31));
        f.model->nextPage();
        f.model->nextPage();
        QCOMPARE(f.model->page(), 3);
        // The write itself resets the page. This test set no query or filter before, so returning
        // early when the new value equals the old one would leave the model on page 3.
        f.model->setQuery(QString());
        QCOMPARE(f.model->page(), 1);
        f.model->nextPage();
        f.model->setKindFilter(std::nullopt);
        QCOMPARE(f.model->page(), 1);
        // Stepping back from page 1 stays there, the counterpart of nextPage() stopping at the
        // last page.
        f.model->previousPage();
        QCOMPARE(f.model->page(), 1);
    }

    void reloadClampsThePage()
    {
        Fixture f;
        f.load(items(31));
        f.model->nextPage();
        f.model->nextPage();
        // Twenty sources fill two pages, so page 3 no longer exists. The model moves to the
        // nearest valid page, not back to the first, and shows the remaining five rows, 16 to 20.
        f.load(items(20));
        QCOMPARE(f.model->page(), 2);
        QCOMPARE(f.model->visibleRange(), std::make_optional(std::make_pair(16, 20)));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("matches");
        // Sources 1 and 2 are built without an explicit MIME type and count as PDFs. The padding
        // around the query must not affect the match.
        QTest::newRow("kind name, spaced") << QStringLiteral("  pdf  ") << QList<int>{1, 2};
        // Source 3 is titled "Résumé", so this row needs both case and accents to be ignored.
        QTest::newRow("title, any case and accent") << QStringLiteral("resume") << QList<int>{3};
        QTest::newRow("notebook title") << QStringLiteral("genetics") << QList<int>{2};
        QTest::newRow("MIME type") << QStringLiteral("markdown") << QList<int>{4};
        QTest::newRow("storage path is not searched") << QStringLiteral("hidden-folder") << QList<int>{};
        // A query of spaces is treated as no query, so all four sources come back.
        QTest::newRow("blank matches all") << QStringLiteral("   ") << QList<int>{1, 2, 3, 4};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, matches);
        Fixture f;
        auto withNotebook = item(2);
        withNotebook.notebooks.append({idOf(90), QStringLiteral("Genetics"), QDateTime::currentDateTimeUtc()});
        auto text = item(3, QStringLiteral("Résumé"), QStringLiteral("text/plain"));
        text.storagePath = QStringLiteral("ws/hidden-folder/x");
        f.load({item(1), withNotebook, text, item(4, QStringLiteral("Notes"), QStringLiteral("text/markdown"))});
        f.model->setQuery(query);
        QList<QUuid> expected;
        for (int n : matches)
            expected.append(idOf(n));
        // Both sides are lists, so this checks the order of the results as well as which sources
        // matched.
        QCOMPARE(idsOf(f.model->filteredSources()), expected);
    }

    void kindOptionsInNameOrder()
    {
        Fixture f;
        // The two HTML sources share a MIME type, so the type alone can't tell YouTube from
        // website. Their storage paths carry the difference.
        auto yt = item(1, QStringLiteral("Talk"), QStringLiteral("text/html"));
        yt.storagePath = QStringLiteral("ws/a-youtube-1");
        auto web = item(2, QStringLiteral("Page"), QStringLiteral("text/html"));
        web.storagePath = QStringLiteral("ws/a-web-2");
        f.load({yt, web, item(3, QStringLiteral("a.txt"), QStringLiteral("text/plain")), item(4),
                item(5, QStringLiteral("deck.pptx"), QStringLiteral("application/vnd.ms-powerpoint")),
                item(6, QStringLiteral("n.md"), QStringLiteral("text/markdown")), item(7)});
        const auto options = f.model->kindOptions();
        QList<SourceKind> kinds;
        QList<int> counts;
        for (const auto& o : options) {
            kinds.append(o.kind);
            counts.append(o.count);
        }
        // Seven sources yield six options, because 4 and 7 both count as PDF and give that kind a
        // count of 2. The load starts with the YouTube source, so this order has to come from
        // sorting, not from the order of arrival.
        QCOMPARE(kinds, (QList<SourceKind>{SourceKind::markdown, SourceKind::pdf, SourceKind::powerpoint, SourceKind::text,
                                           SourceKind::website, SourceKind::youtube}));
        QCOMPARE(counts, (QList<int>{1, 2, 1, 1, 1, 1}));
    }

    void filterOutlivesItsKind()
    {
        Fixture f;
        f.load({item(1), item(2, QStringLiteral("a.txt"), QStringLiteral("text/plain"))});
        f.model->setKindFilter(SourceKind::pdf);
        QCOMPARE(f.model->filteredSources().size(), 1);
        f.load({item(2, QStringLiteral("a.txt"), QStringLiteral("text/plain"))});
        // The chosen kind survives a reload that holds no such source. The result is an empty
        // list, not a silent return to showing everything, although PDF is no longer among the
        // options.
        QCOMPARE(f.model->kindFilter(), std::make_optional(SourceKind::pdf));
        QVERIFY(f.model->filteredSources().isEmpty());
        QCOMPARE(f.model->kindOptions().size(), 1);
        QCOMPARE(f.model->kindOptions().first().kind, SourceKind::text);
    }

    void selectionAcrossPagesAndPruning()
    {
        Fixture f;
        // Twenty sources give a first page of 15 and a second page of 5, so id 16 is the first row
        // of page 2.
        f.load(items(20));
        f.model->toggleSelection(idOf(1));
        QCOMPARE(f.model->pageSelectionState(), SourcePageSelectionState::mixed);
        f.model->togglePageSelection(); // mixed selects the whole page
        QCOMPARE(f.model->pageSelectionState(), SourcePageSelectionState::checked);
        f.model->nextPage();
        QCOMPARE(f.model->pageSelectionState(), SourcePageSelectionState::unchecked);
        f.model->toggleSelection(idOf(16));
        f.model->previousPage();
        f.model->togglePageSelection(); // checked clears only this page
        QCOMPARE(f.model->selectedIDs(), QSet<QUuid>{idOf(16)});
        // A search that hides it keeps it selected; a reload without it drops it.
        f.model->setQuery(QStringLiteral("Source 1"));
        QVERIFY(f.model->selectedIDs().contains(idOf(16)));
        f.model->toggleSelection(idOf(2));
        // Pruning happens on load: id 16 is not among the 15 new sources and drops out, while id 2
        // stays selected.
        f.load(items(15));
        QCOMPARE(f.model->selectedIDs(), QSet<QUuid>{idOf(2)});
    }

    // Covers how the requested ids are reduced: duplicates collapse, so 2, 2 becomes 2, and ids
    // without a loaded source are dropped, so 3, 99 becomes 3. Before the first load, no id is
    // known.
    void requestDeletion_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<QList<int>>("pending");
        QTest::newRow("nothing loaded") << false << QList<int>{1} << QList<int>{};
        QTest::newRow("twice the same") << true << QList<int>{2, 2} << QList<int>{2};
        QTest::newRow("unknown ids dropped") << true << QList<int>{3, 99} << QList<int>{3};
        QTest::newRow("none loaded") << true << QList<int>{98, 99} << QList<int>{};
    }
    void requestDeletion()
    {
        QFETCH(bool, loaded);
        QFETCH(QList<int>, asked);
        QFETCH(QList<int>, pending);
        Fixture f;
        if (loaded)
            f.load(items(3));
        QList<QUuid> ids, expected;
        for (int n : asked)
            ids.append(idOf(n));
        for (int n : pending)
            expected.append(idOf(n));
        // The spy is attached after the load, so it counts just this request. One signal is
        // expected however many ids were passed, and none when no id is left.
        QSignalSpy opened(f.model.get(), &WorkspaceSourcesModel::deletingIDsChanged);
        f.model->requestDeletion(ids);
        QCOMPARE(f.model->deletingIDs(), expected);
        QCOMPARE(opened.size(), expected.isEmpty() ? 0 : 1);
    }

    // The number removed out of those sent decides the outcome: all is a success, some a partial
    // success, none a failure. Each row also fixes the singular or plural wording. The selection
    // keeps what was not removed, so 3 sent and 1 removed leaves 2 selected.
    void deletionOutcome_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("removed");
        QTest::addColumn<BackgroundActivityState>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("one of one") << 1 << 1 << BackgroundActivityState::success << QStringLiteral("Source deleted")
                                    << QStringLiteral("It was removed from this workspace.") << 0;
        QTest::newRow("three of three") << 3 << 3 << BackgroundActivityState::success << QStringLiteral("Sources deleted")
                                        << QStringLiteral("They were removed from this workspace.") << 0;
        QTest::newRow("two of three") << 3 << 2 << BackgroundActivityState::partialSuccess
                                      << QStringLiteral("2 of 3 sources deleted")
                                      << QStringLiteral("One source is still in this workspace and stays selected.") << 1;
        QTest::newRow("one of three") << 3 << 1 << BackgroundActivityState::partialSuccess
                                      << QStringLiteral("1 of 3 sources deleted")
                                      << QStringLiteral("2 sources are still in this workspace and stay selected.") << 2;
        QTest::newRow("none of three") << 3 << 0 << BackgroundActivityState::failure
                                       << QStringLiteral("Couldn\u2019t delete sources")
                                       << QStringLiteral("These sources are still in this workspace.") << 3;
        QTest::newRow("none of one") << 1 << 0 << BackgroundActivityState::failure
                                     << QStringLiteral("Couldn\u2019t delete source")
                                     << QStringLiteral("This source is still in this workspace.") << 1;
    }
    void deletionOutcome()
    {
        QFETCH(int, sent);
        QFETCH(int, removed);
        QFETCH(BackgroundActivityState, state);
        QFETCH(int, selectedAfter);
        Fixture f;
        f.load(items(5));
        QList<QUuid> ids;
        for (int i = 1; i <= sent; ++i) {
            ids.append(idOf(i));
            f.model->toggleSelection(idOf(i));
        }
        // The first `removed` ids count as deleted. For "two of three" those are 1 and 2, the next
        // list holds 3, 4 and 5, and only 3 stays selected.
        f.repository->deletions.answer = ids.mid(0, removed);
        // The list after the deletion no longer holds what went.
        f.repository->directories.answer = snapshot(items(5).mid(removed));
        // Holding the request keeps the deletion running until held->succeed(), which makes room
        // to check isDeleting() and the progress card.
        auto held = f.repository->deletions.hold();
        int projections = 0;
        // The callback captures the counter by reference, so the counter must outlive the
        // deletion. It is expected to run once if anything was removed, and not at all otherwise.
        f.model->setRefreshWorkspaceProjection([&projections]() -> QCoro::Task<void> {
            ++projections;
            co_return;
        });
        bool done = false;
        // Starts the coroutine without waiting for it. The error handler is empty, so an escaping
        // exception would leave done false and show up as a timeout in QTRY_VERIFY below.
        tovan::async::start(f.model.get(), f.model->deleteSources(ids), [&] { done = true; }, [](std::exception_ptr) {});
        QVERIFY(f.model->isDeleting());
        // The card is due at 700 ms. Stopping at 699 and then adding 1 checks both sides of that
        // limit.
        f.clock.advance(699ms);
        QVERIFY(!f.card()); // not yet shown
        f.clock.advance(1ms); // the card shows while the request runs
        QVERIFY(f.card() && f.card()->isPresented);
        QCOMPARE(f.card()->title, sent == 1 ? QStringLiteral("Deleting source\u2026")
                                            : QStringLiteral("Deleting %1 sources\u2026").arg(QString::number(sent)));
        held->succeed(ids.mid(0, removed));
        QTRY_VERIFY(done);
        QCOMPARE(f.repository->deletionCalls, QList<QList<QUuid>>{ids});
        QCOMPARE(f.card()->state, state);
        QTEST(f.card()->title, "title");
        QTEST(f.card()->message, "message");
        QCOMPARE(int(f.model->selectedIDs().size()), selectedAfter);
        // An empty reply counts as a failed deletion even though the request raised no error, so
        // the model must set its error text here too.
        QCOMPARE(f.model->deletionError().has_value(), removed == 0);
        // A refused deletion reloads nothing and keeps every row.
        QCOMPARE(f.repository->directoryCalls.size(), removed == 0 ? 1 : 2);
        QCOMPARE(projections, removed == 0 ? 0 : 1);
        QVERIFY(!f.model->isDeleting());
    }

    void failedDeletionKeepsEverything()
    {
        Fixture f;
        f.load(items(3));
        f.model->toggleSelection(idOf(1));
        f.model->setPresentedSourceID(idOf(1));
        f.repository->deletions.failWith(tovan::TransportError(tovan::TransportError::Kind::notConnectedToInternet));
        tovan::test::awaitTask(f.model->deleteSources({idOf(1)}));
        // Shown at once, before the presentation delay.
        QVERIFY(f.card());
        QCOMPARE(f.card()->state, BackgroundActivityState::failure);
        QCOMPARE(f.card()->title, QStringLiteral("Couldn\u2019t delete source"));
        QCOMPARE(f.card()->message, QStringLiteral("You\u2019re offline. Reconnect to load this source."));
        // The card and the model report the same text, taken from the transport error and not from
        // the wording used when nothing was removed.
        QCOMPARE(f.model->deletionError(), std::make_optional(f.card()->message));
        QCOMPARE(f.model->selectedIDs(), QSet<QUuid>{idOf(1)});
        QCOMPARE(f.model->presentedSourceID(), std::make_optional(idOf(1)));
        QCOMPARE(f.model->loadedSnapshot()->sources.size(), 3);
    }

    void quickSuccessShowsNoCard()
    {
        Fixture f;
        f.load(items(3));
        f.model->setPresentedSourceID(idOf(2));
        f.repository->deletions.answer = {idOf(2)};
        f.repository->directories.answer = snapshot({item(1), item(3)});
        // The id is passed twice, yet the repository must receive it once.
        tovan::test::awaitTask(f.model->deleteSources({idOf(2), idOf(2)}));
        // The clock never moves here, so the deletion ends before the presentation delay. A
        // success that fast leaves no card behind, whereas a failure is shown immediately.
        QVERIFY(!f.cardStored());
        QCOMPARE(f.repository->deletionCalls, QList<QList<QUuid>>{{idOf(2)}});
        // The presented source was itself deleted, so the model must clear it.
        QCOMPARE(f.model->presentedSourceID(), std::nullopt);
    }

    void deletingOtherSourcesKeepsTheDetail()
    {
        Fixture f;
        f.load(items(3));
        f.model->setPresentedSourceID(idOf(1));
        f.repository->deletions.answer = {idOf(2)};
        // The presented source is not among the deleted ids, so deleting another one must leave it
        // presented.
        tovan::test::awaitTask(f.model->deleteSources({idOf(2)}));
        QCOMPARE(f.model->presentedSourceID(), std::make_optional(idOf(1)));
    }

    void emptyDeletionChangesNothing()
    {
        Fixture f;
        f.load(items(2));
        f.model->requestDeletion({idOf(1)});
        // An empty call has to return before it touches the pending request: id 1 is still waiting
        // for confirmation and nothing reaches the repository.
        tovan::test::awaitTask(f.model->deleteSources({}));
        QCOMPARE(f.model->deletingIDs(), QList<QUuid>{idOf(1)});
        QVERIFY(f.repository->deletionCalls.isEmpty());
    }

    void deletionWhileOneRunsWaitsItsTurn()
    {
        Fixture f;
        f.load(items(4));
        // The hold applies to the first deletion. The second one gets the plain answer, so it can
        // finish without further help once its turn comes.
        auto first = f.repository->deletions.hold();
        f.repository->deletions.answer = {idOf(3)};
        bool firstDone = false;
        tovan::async::start(f.model.get(), f.model->deleteSources({idOf(1)}), [&] { firstDone = true; },
                            [](std::exception_ptr) {});
        f.model->requestDeletion({idOf(3)});
        // This await ends while the first deletion is still held: the second call clears the
        // pending ids, joins the queue and returns without waiting for its own result.
        tovan::test::awaitTask(f.model->deleteSources({idOf(3)}));
        QCOMPARE(f.model->deletingIDs(), QList<QUuid>{});
        QCOMPARE(f.model->queuedDeletionCount(), 1);
        QCOMPARE(f.repository->deletionCalls.size(), 1);
        first->succeed({idOf(1)});
        // The checks below do no waiting of their own, so the queued deletion must have been sent
        // and finished by the time the first task is seen as done.
        QTRY_VERIFY(firstDone);
        QCOMPARE(f.repository->deletionCalls, (QList<QList<QUuid>>{{idOf(1)}, {idOf(3)}}));
        QCOMPARE(f.model->queuedDeletionCount(), 0);
        QVERIFY(!f.model->isDeleting());
    }

    void theLatestLoadWins()
    {
        Fixture f;
        auto older = f.repository->directories.hold();
        bool olderDone = false;
        tovan::async::start(f.model.get(), f.model->load(), [&] { olderDone = true; }, [](std::exception_ptr) {});
        f.load(items(2));
        // The older load answers last, with seven sources. Its reply must be dropped, since a
        // newer load has already stored two.
        older->succeed(snapshot(items(7)));
        QTRY_VERIFY(olderDone);
        QCOMPARE(f.model->loadedSnapshot()->sources.size(), 2);
    }

    void aCancelledLoadWritesNothing()
    {
        Fixture f;
        f.repository->directories.failWith(tovan::TaskCancelledError());
        QSignalSpy changed(f.model.get(), &WorkspaceSourcesModel::changed);
        tovan::test::awaitTask(f.model->load());
        // Cancellation is not a failure: the model stays in its starting state and emits no
        // change.
        QVERIFY(std::holds_alternative<WorkspaceSourcesModel::Loading>(f.model->state()));
        QCOMPARE(changed.size(), 0);
    }

    void aFailedLoadKeepsQueryFilterAndSelection()
    {
        Fixture f;
        f.load(items(3));
        f.model->setQuery(QStringLiteral("Source"));
        f.model->setKindFilter(SourceKind::pdf);
        f.model->toggleSelection(idOf(2));
        f.repository->directories.failWith(tovan::TransportError(tovan::TransportError::Kind::notConnectedToInternet));
        tovan::test::awaitTask(f.model->load());
        // The pointer refers into the model's own state, so it is valid only until that state is
        // replaced. The checks that follow just read.
        const auto* failed = std::get_if<WorkspaceSourcesModel::Failed>(&f.model->state());
        QVERIFY(failed);
        QCOMPARE(failed->message, QStringLiteral("You\u2019re offline. Reconnect to load sources."));
        QCOMPARE(f.model->query(), QStringLiteral("Source"));
        QCOMPARE(f.model->kindFilter(), std::make_optional(SourceKind::pdf));
        QCOMPARE(f.model->selectedIDs(), QSet<QUuid>{idOf(2)});
        // A failed state holds no sources to list, while query, filter and selection stay in
        // place.
        QVERIFY(f.model->filteredSources().isEmpty());
    }

    void failedSourcesIgnoreSearchAndUploads()
    {
        Fixture f;
        auto failed = item(1);
        failed.processing.stage = SourceProcessingStage::failed;
        // The title "zzz" doesn't match the query set below, yet this source must still be listed
        // as failed.
        auto hidden = item(2, QStringLiteral("zzz"));
        hidden.processing.stage = SourceProcessingStage::failed;
        auto uploadFailed = item(3);
        // This source failed in both upload and processing. The upload failure keeps it out of the
        // list even though its stage alone would qualify.
        uploadFailed.ingestion.status = SourceIngestionStatus::failed;
        uploadFailed.processing.stage = SourceProcessingStage::failed;
        auto running = item(4);
        running.processing.stage = SourceProcessingStage::embedding;
        f.load({failed, hidden, uploadFailed, running});
        f.model->setQuery(QStringLiteral("Source 1"));
        QCOMPARE(idsOf(f.model->failedSources()), (QList<QUuid>{idOf(1), idOf(2)}));
    }

    void processingReloadsWhenTheBatchIsOver()
    {
        Fixture f;
        auto failed = item(1);
        failed.processing.stage = SourceProcessingStage::failed;
        f.load({failed, item(2)});
        f.model->startProcessing(f.model->failedSources(), true);
        // Call 1 is the initial load and call 2 the reload that follows the finished batch. The
        // wait is needed because processing ends asynchronously.
        QTRY_COMPARE(f.repository->directoryCalls.size(), 2);
        QCOMPARE(f.repository->processCalls, (QList<std::pair<QUuid, bool>>{{idOf(1), true}}));
    }

    void processingEndingAfterTheModelReloadsNothing()
    {
        Fixture f;
        f.load({item(1)});
        auto held = f.repository->processings.hold();
        f.model->startProcessing({item(1)}, false);
        // Checked without waiting: the request must already have gone out when startProcessing()
        // returns, with the flag passed through unchanged.
        QCOMPARE(f.repository->processCalls, (QList<std::pair<QUuid, bool>>{{idOf(1), false}}));
        // Destroys the model while its request is open. The processing coordinator lives on in the
        // fixture and must still complete, but its end may not trigger a reload, so the count
        // stays at the initial load.
        f.model.reset();
        held->succeed({});
        QTRY_VERIFY(f.processing->isComplete());
        QCOMPARE(f.repository->directoryCalls.size(), 1);
    }

    void deletionEndingAfterTheModelStillFinishesItsCard()
    {
        Fixture f;
        f.load(items(2));
        auto held = f.repository->deletions.hold();
        // Other tests tie the task to the model through start(). Here it is detached, because the
        // model is destroyed before the task ends.
        tovan::async::detach(f.model->deleteSources({idOf(1), idOf(2)}));
        // The full delay passes first, so the card is already showing when the model goes away.
        // The deletion must then finish that card without the model.
        f.clock.advance(700ms);
        f.model.reset();
        held->succeed({idOf(1), idOf(2)});
        QTRY_COMPARE(f.card()->state, BackgroundActivityState::success);
        QCOMPARE(f.card()->title, QStringLiteral("Sources deleted"));
    }
};

TOVAN_TEST(WorkspaceSourcesModelTest)
#include "tst_WorkspaceSourcesModel.moc"
