/*
 * Drives WorkspaceNotesModel through loading, skipping, failing, focusing and closing, with a
 * scripted repository in place of a backend. A case builds its own Rig, queues answers, calls load
 * and compares the model's state, expansion, focus and filter with the records it queued. Answers
 * must be queued before the load that uses them, because a fetch takes the next one as it starts.
 * Gates hold a fetch open so that a case can look at the model, replace the load or destroy the
 * model in the middle of it.
 */
#include "NotesFixtures.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "backend/RailwayClientError.h"
#include "backend/TovanFailurePresentation.h"
#include "notes/model/WorkspaceNotesModel.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace workspacenotesmodeltest {
using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::notes;

// Answers loads in turn from a script; a held answer waits for its gate. Records each request and
// whether its stop was asked for by the time it answered.
class FakeNotesRepository : public WorkspaceNotesRepository {
public:
    // Rig builds this by position, so the order of the fields matters. A set error wins over the
    // records, and a default Answer is a successful fetch of nothing.
    struct Answer {
        QList<WorkspaceLearningRecord> records;
        std::exception_ptr error;
        Gate* gate = nullptr;
    };
    // These lists are mutable because fetchLearningRecords is const, yet it has to use up the
    // script and log what happened.
    mutable QList<Answer> answers;
    mutable QList<QList<WorkspaceNotesCanvas>> requests;
    mutable QList<bool> stopped;

    QCoro::Task<QList<WorkspaceLearningRecord>> fetchLearningRecords(QUuid, QList<WorkspaceNotesCanvas> canvases,
                                                                     std::stop_token stop) const override
    {
        // Logged before the coroutine can suspend, so a held or cancelled fetch still counts as a
        // request.
        requests.append(canvases);
        // Taken by value because the coroutine may wait at the gate while another fetch removes
        // the next answer from the list. With the script used up, the fetch succeeds with no
        // records.
        const Answer answer = answers.isEmpty() ? Answer{} : answers.takeFirst();
        // A held answer also ends once its stop is asked for, as an aborted network reply does.
        std::optional<std::stop_callback<std::function<void()>>> onStop;
        // The callback lives in the coroutine's frame, so it stays registered across the wait
        // below and is removed when the fetch ends. If the stop was already asked for, it runs
        // right here. It holds a plain pointer, so the gate must outlive the fetch.
        if (answer.gate)
            onStop.emplace(stop, std::function<void()>([gate = answer.gate] {
                               // The test may have opened the gate itself, in which case a later
                               // stop must not release it a second time.
                               if (!gate->open)
                                   gate->release();
                           }));
        co_await passGate(answer.gate);
        // Entries come in the order in which fetches finish, not the order in which they were
        // requested. Appending before either throw gives cancelled and failed fetches an entry
        // too.
        stopped.append(stop.stop_requested());
        // Checked before the scripted error, so a stopped fetch ends as cancelled whatever its
        // answer held.
        if (stop.stop_requested())
            throw TaskCancelledError();
        if (answer.error)
            std::rethrow_exception(answer.error);
        co_return answer.records;
    }
};

// The title follows from the id alone, so two calls with the same id compare equal and can be
// matched against logged requests. An id other than kCanvasA gets "Membranes".
WorkspaceNotesCanvas canvas(const QUuid& id, const QUuid& workspace = kWorkspace)
{
    return {id, workspace, id == kCanvasA ? QStringLiteral("Cells") : QStringLiteral("Membranes")};
}

// The repository is declared before the model because the model's initializer uses it. Shared
// ownership also keeps its logs readable after a case has destroyed the model.
struct Rig {
    std::shared_ptr<FakeNotesRepository> repository = std::make_shared<FakeNotesRepository>();
    std::unique_ptr<WorkspaceNotesModel> model;

    explicit Rig(std::optional<QUuid> selected = std::nullopt, std::optional<QUuid> initialBlock = std::nullopt)
        : model(std::make_unique<WorkspaceNotesModel>(kWorkspace, repository, selected, initialBlock))
    {
    }
    // The gate is borrowed, so it belongs to the case that passes it.
    void answer(QList<WorkspaceLearningRecord> records, Gate* gate = nullptr)
    {
        repository->answers.append({std::move(records), nullptr, gate});
    }
    void fail(std::exception_ptr error) { repository->answers.append({{}, std::move(error), nullptr}); }
    // Loads and waits for the fetch to end.
    bool load(const QList<WorkspaceNotesCanvas>& canvases, bool force = false)
    {
        // The spy is attached before load because the signal may come during that call. Waiting
        // only catches later signals, hence the isEmpty check first. Cases that expect no fetch,
        // or hold one at a gate, call the model's load directly instead.
        QSignalSpy finished(model.get(), &WorkspaceNotesModel::loadFinished);
        model->load(canvases, force);
        return !finished.isEmpty() || finished.wait(5000);
    }
};

bool isLoading(const WorkspaceNotesModel& m) { return std::holds_alternative<WorkspaceNotesModel::Loading>(m.state()); }

// A question three levels deep: section 1 > section 2 > question 3 > question 4.
WorkspaceLearningRecord deepRecord()
{
    return record({section(1), section(2, 1), question(3, 2), question(4, 3)});
}

} // namespace workspacenotesmodeltest

// Qt Test runs each private slot as a case, and a slot ending in _data supplies the rows for the
// slot it is named after.
class WorkspaceNotesModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsLoadingAndLoadsNothingByItself()
    {
        using namespace workspacenotesmodeltest;
        // The filter given at construction shows at once, while the block to focus stays unapplied
        // until records arrive.
        Rig rig(kCanvasA, id(1));
        QVERIFY(isLoading(*rig.model));
        QCOMPARE(rig.model->selectedCanvasID(), std::optional(kCanvasA));
        QCOMPARE(rig.model->focusedBlockID(), std::nullopt);
        QCOMPARE(rig.model->loadedCanvasIDs(), std::nullopt);
        QCOMPARE(rig.repository->requests.size(), 0);
    }

    void noNotebooks()
    {
        using namespace workspacenotesmodeltest;
        Rig rig(kCanvasA);
        rig.model->load(QList<WorkspaceNotesCanvas>{}, false);
        QCOMPARE(rig.model->state(), WorkspaceNotesModel::State(WorkspaceNotesModel::Empty{WorkspaceNotesEmptyReason::noNotebooks}));
        QCOMPARE(rig.model->selectedCanvasID(), std::nullopt);
        QCOMPARE(rig.repository->requests.size(), 0);
        // An empty list means that a load of no notebooks was done, unlike nullopt, which means
        // that nothing was loaded yet.
        QCOMPARE(rig.model->loadedCanvasIDs(), std::optional(QList<QUuid>{}));
    }

    void loadedOrEmpty_data()
    {
        using namespace workspacenotesmodeltest;
        QTest::addColumn<QList<WorkspaceLearningRecord>>("records");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("no records") << QList<WorkspaceLearningRecord>{} << false;
        // Records alone are not notes: two records with no blocks between them still count as
        // empty.
        QTest::newRow("records without blocks") << QList{record({}), record({}, kCanvasB)} << false;
        QTest::newRow("only an overview") << QList{record({block(1, NoteBlockKind::overview)})} << true;
        QTest::newRow("a section in the second record") << QList{record({}), record({section(1)}, kCanvasB)} << true;
    }
    void loadedOrEmpty()
    {
        using namespace workspacenotesmodeltest;
        QFETCH(QList<WorkspaceLearningRecord>, records);
        QFETCH(bool, loaded);
        Rig rig;
        rig.answer(records);
        QSignalSpy states(rig.model.get(), &WorkspaceNotesModel::stateChanged);
        QVERIFY(rig.load({canvas(kCanvasB), canvas(kCanvasA)}));
        // The model already starts in Loading, yet a load announces that state again, which makes
        // two signals and not one.
        QCOMPARE(states.count(), 2); // loading, then the result
        if (loaded)
            QCOMPARE(rig.model->state(), WorkspaceNotesModel::State(WorkspaceNotesModel::Loaded{records}));
        else
            QCOMPARE(rig.model->state(),
                     WorkspaceNotesModel::State(WorkspaceNotesModel::Empty{WorkspaceNotesEmptyReason::noOrganizedNotes}));
        // Sorted by upper-case id text, whatever the caller's order.
        QCOMPARE(rig.model->loadedCanvasIDs(), std::optional(QList<QUuid>{kCanvasA, kCanvasB}));
        // The repository gets the caller's order, B then A. Only the list of loaded ids is sorted.
        QCOMPARE(rig.repository->requests.first(), (QList{canvas(kCanvasB), canvas(kCanvasA)}));
    }

    void sameNotebooksInAnotherOrderAreSkipped()
    {
        using namespace workspacenotesmodeltest;
        Rig rig;
        rig.answer({record({section(1)})});
        QVERIFY(rig.load({canvas(kCanvasA), canvas(kCanvasB)}));
        // Attached after the first load, so it counts only what the second one emits.
        QSignalSpy states(rig.model.get(), &WorkspaceNotesModel::stateChanged);
        rig.model->load({canvas(kCanvasB), canvas(kCanvasA)}, false);
        QCOMPARE(states.count(), 0);
        QCOMPARE(rig.repository->requests.size(), 1);
        // The skipped call still replaces the current notebooks, so a later retry that passes
        // currentCanvases uses the newest list.
        QCOMPARE(rig.model->currentCanvases(), (QList{canvas(kCanvasB), canvas(kCanvasA)}));
    }

    void failureThenSkipThenRetry()
    {
        using namespace workspacenotesmodeltest;
        Rig rig;
        const auto error = std::make_exception_ptr(RailwayClientError::server("boom", "Backend text", true));
        rig.fail(error);
        // Must come before the load that logs. Qt Test also fails the case if the message never
        // appears.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Could not load persisted workspace notes: .+"));
        QVERIFY(rig.load({canvas(kCanvasA)}));
        const TovanFailurePresentation presentation(error, QStringLiteral("your saved notes"));
        QCOMPARE(rig.model->state(), WorkspaceNotesModel::State(WorkspaceNotesModel::Failed{presentation.title + ". " + presentation.message}));
        // The expected text above is built from the same presentation, so without this check two
        // empty parts would match unnoticed.
        QVERIFY(!presentation.title.isEmpty() && !presentation.message.isEmpty());
        // The failed load counts as loaded: the same notebooks unforced stay failed.
        rig.model->load({canvas(kCanvasA)}, false);
        QCOMPARE(rig.repository->requests.size(), 1);
        QVERIFY(std::holds_alternative<WorkspaceNotesModel::Failed>(rig.model->state()));
        rig.answer({record({section(1)})});
        QVERIFY(rig.load(rig.model->currentCanvases(), true));
        QCOMPARE(rig.repository->requests.size(), 2);
        QVERIFY(std::holds_alternative<WorkspaceNotesModel::Loaded>(rig.model->state()));
    }

    void deletedFilterIsClearedBeforeTheFetch()
    {
        using namespace workspacenotesmodeltest;
        // The filter starts on B but only A is loaded, so it points at a notebook that is gone.
        Rig rig(kCanvasB);
        Gate gate;
        rig.answer({record({section(1)})}, &gate);
        rig.model->load({canvas(kCanvasA)}, false);
        QCOMPARE(rig.model->selectedCanvasID(), std::nullopt);
        QVERIFY(isLoading(*rig.model));
        // The checks above ran with the fetch still held. It has to finish before the gate goes
        // out of scope.
        gate.release();
        QTRY_VERIFY(!isLoading(*rig.model));
    }

    void expansionSurvivesReloads()
    {
        using namespace workspacenotesmodeltest;
        Rig rig;
        rig.answer({record({section(1), section(2, 1), question(3, 1)})});
        QVERIFY(rig.load({canvas(kCanvasA)}));
        // By default the top-level section 1 and question 3 open, while section 2, nested in
        // section 1, stays closed.
        QCOMPARE(rig.model->expandedBlockIDs(), (QSet<QUuid>{id(1), id(3)}));
        rig.model->toggleExpansion(id(1)); // the learner closes a block the default opened
        rig.model->toggleExpansion(id(2)); // and opens one it left closed
        rig.answer({record({section(1), section(2, 1), question(3, 1), section(4)}), record({section(5)}, kCanvasB)});
        QVERIFY(rig.load({canvas(kCanvasA), canvas(kCanvasB)}));
        // The toggles left {2, 3}. Blocks 4 and 5 are new and open by default, but block 1 was
        // seen before, so the reload does not open it again.
        QCOMPARE(rig.model->expandedBlockIDs(), (QSet<QUuid>{id(2), id(3), id(4), id(5)}));
        QCOMPARE(rig.model->initializedBlockIDs().size(), 5);
        // Collapsing all does not make the blocks new again.
        rig.model->collapseAll();
        rig.answer({record({section(1), section(4)})});
        QVERIFY(rig.load({canvas(kCanvasA)}, true));
        // Blocks 1 and 4 are both already initialized, so the defaults are not applied to them
        // again.
        QVERIFY(rig.model->expandedBlockIDs().isEmpty());
    }

    void setChangesAlwaysNotify()
    {
        using namespace workspacenotesmodeltest;
        Rig rig;
        QSignalSpy expanded(rig.model.get(), &WorkspaceNotesModel::expandedBlockIDsChanged);
        QSignalSpy selected(rig.model.get(), &WorkspaceNotesModel::selectedCanvasIDChanged);
        rig.model->expandAll({id(1)});
        rig.model->expandAll({id(1)});
        // The second expandAll leaves the set as it was and still notifies, whereas selecting the
        // same notebook twice below notifies once.
        QCOMPARE(expanded.count(), 2);
        rig.model->setSelectedCanvasID(kCanvasA);
        rig.model->setSelectedCanvasID(kCanvasA);
        QCOMPARE(selected.count(), 1);
    }

    void initialFocus_data()
    {
        using namespace workspacenotesmodeltest;
        QTest::addColumn<QList<WorkspaceLearningRecord>>("records");
        QTest::addColumn<std::optional<QUuid>>("initial");
        QTest::addColumn<std::optional<QUuid>>("focused");
        QTest::addColumn<std::optional<QUuid>>("selected");
        QTest::addColumn<QList<QUuid>>("mustBeOpen");
        // Placed in the second record and in notebook B, so the focus has to search past the first
        // record and switch the filter to B.
        const auto deepB = record({section(1), section(2, 1), question(3, 2), question(4, 3)}, kCanvasB);
        QTest::newRow("three levels deep") << QList{record({section(9)}), deepB} << std::optional(id(4))
                                           << std::optional(id(4)) << std::optional(kCanvasB)
                                           << QList<QUuid>{id(1), id(2), id(3), id(4)};
        // The block exists in the records, but an overview takes no focus, so the filter is left
        // alone too.
        QTest::newRow("overview is not focused") << QList{record({block(7, NoteBlockKind::overview), section(1)})}
                                                 << std::optional(id(7)) << std::optional<QUuid>()
                                                 << std::optional<QUuid>() << QList<QUuid>{};
        QTest::newRow("not in the records") << QList{deepRecord()} << std::optional(id(8)) << std::optional<QUuid>()
                                            << std::optional<QUuid>() << QList<QUuid>{};
        // Sections 1 and 2 name each other as parent. Walking up from question 3 gives 2, then 1,
        // then 2 again, where it has to stop.
        QTest::newRow("ancestor cycle ends") << QList{record({section(1, 2), section(2, 1), question(3, 2)})}
                                             << std::optional(id(3)) << std::optional(id(3)) << std::optional(kCanvasA)
                                             << QList<QUuid>{id(1), id(2), id(3)};
        // Parent 44 is not in the record, so the walk ends at question 3, which is still focused
        // and opened.
        QTest::newRow("parent outside the record") << QList{record({question(3, 44)})} << std::optional(id(3))
                                                   << std::optional(id(3)) << std::optional(kCanvasA) << QList<QUuid>{id(3)};
    }
    void initialFocus()
    {
        using namespace workspacenotesmodeltest;
        QFETCH(QList<WorkspaceLearningRecord>, records);
        QFETCH(std::optional<QUuid>, initial);
        QFETCH(std::optional<QUuid>, focused);
        QFETCH(std::optional<QUuid>, selected);
        QFETCH(QList<QUuid>, mustBeOpen);
        Rig rig(std::nullopt, initial);
        rig.answer(records);
        QVERIFY(rig.load({canvas(kCanvasA), canvas(kCanvasB)}));
        // True for the rows that focus nothing as well: looking through loaded records uses up the
        // attempt, whether or not the block is found.
        QVERIFY(rig.model->appliedInitialFocus());
        QCOMPARE(rig.model->focusedBlockID(), focused);
        QCOMPARE(rig.model->selectedCanvasID(), selected);
        for (const QUuid& open : mustBeOpen)
            QVERIFY2(rig.model->isExpanded(open), qPrintable(open.toString()));
    }

    void initialFocusIsTriedOnce()
    {
        using namespace workspacenotesmodeltest;
        Rig rig(std::nullopt, id(4));
        // Block 4 is missing here, and this load uses up the one attempt. The second load does
        // bring it, but the focus stays empty.
        rig.answer({record({section(1)})});
        QVERIFY(rig.load({canvas(kCanvasA)}));
        rig.answer({deepRecord()});
        QVERIFY(rig.load({canvas(kCanvasA)}, true));
        QCOMPARE(rig.model->focusedBlockID(), std::nullopt);
        // Question 3 sits two levels deep here and is not opened by default, so if it were open,
        // the focus would have opened it.
        QVERIFY(!rig.model->isExpanded(id(3)));
    }

    void failureLeavesTheFocusPending()
    {
        using namespace workspacenotesmodeltest;
        Rig rig(std::nullopt, id(4));
        rig.fail(std::make_exception_ptr(RailwayClientError::invalidResponse()));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Could not load persisted workspace notes"));
        QVERIFY(rig.load({canvas(kCanvasA)}));
        // A failed load brings no records to search, so the attempt is kept for the retry below.
        QVERIFY(!rig.model->appliedInitialFocus());
        rig.answer({deepRecord()});
        QVERIFY(rig.load({canvas(kCanvasA)}, true));
        QCOMPARE(rig.model->focusedBlockID(), std::optional(id(4)));
    }

    // An older load superseded by a newer one changes nothing: its wait is cancelled, and the
    // cancellation, which ends it at once, is no failure.
    void supersededLoadChangesNothing()
    {
        using namespace workspacenotesmodeltest;
        Rig rig;
        // Never released by the case itself: only the stop asked for by the newer load opens it.
        Gate older;
        rig.answer({record({section(1)})}, &older);
        rig.answer({record({section(5)}, kCanvasB)});
        rig.model->load({canvas(kCanvasA)}, false);
        QList<bool> failedStates;
        // Connected after the older load began, so it sees each state from the newer load on,
        // including a failure that is later replaced.
        connect(rig.model.get(), &WorkspaceNotesModel::stateChanged, this, [&] {
            failedStates.append(std::holds_alternative<WorkspaceNotesModel::Failed>(rig.model->state()));
        });
        QVERIFY(rig.load({canvas(kCanvasA), canvas(kCanvasB)}));
        // The newer load can finish before the older fetch has unwound, so this waits until both
        // have logged their end.
        QTRY_COMPARE(rig.repository->stopped.size(), 2);
        QVERIFY(rig.repository->stopped.contains(true)); // the older wait was cancelled
        QVERIFY(!failedStates.contains(true));
        QCOMPARE(rig.model->state(), WorkspaceNotesModel::State(WorkspaceNotesModel::Loaded{{record({section(5)}, kCanvasB)}}));
        // The older answer's block 1 must not count as seen either, or a later load would not open
        // it by default.
        QVERIFY(!rig.model->initializedBlockIDs().contains(id(1)));
    }

    void closingTheModelWhileItLoadsChangesNothing()
    {
        using namespace workspacenotesmodeltest;
        Rig rig;
        Gate held;
        rig.answer({record({section(1)})}, &held);
        rig.model->load({canvas(kCanvasA)}, false);
        int states = 0;
        connect(rig.model.get(), &WorkspaceNotesModel::stateChanged, this, [&] { ++states; });
        rig.model.reset();
        // Destroying the model asks the fetch to stop, which opens the gate. Waiting for the
        // logged end makes sure the fetch has resumed before the states are counted.
        QTRY_COMPARE(rig.repository->stopped, QList<bool>{true});
        QCOMPARE(states, 0);
    }
};

TOVAN_TEST(WorkspaceNotesModelTest)
#include "tst_WorkspaceNotesModel.moc"
