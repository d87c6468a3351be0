/*
 * Drives a WorkspaceExperienceModel over a fake repository and a clock moved by hand, and checks
 * what refreshing, creating, deleting and processing leave in its state, its signals and the
 * repository's log. ModelRig builds the model with its services. A test queues answers in the
 * repository, may hold a call with a Gate, runs the model's coroutine and then reads the model,
 * the background activity card or the log. Gates are keyed by the index of the fetch, counted from
 * zero for each rig, so a test has to know how many fetches came before. Order matters in several
 * places, above all in deletion, where the workspace and its sources are read again before success
 * is shown.
 */
#include "TestRegistry.h"

#include "ExperienceFakes.h"
#include "ManualClock.h"
#include "TestAwait.h"

#include "backend/TovanFailurePresentation.h"
#include "foundation/UnsentTextFiles.h"
#include "foundation/UnsentTextStore.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "workspaces/model/WorkspaceExperienceModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace experiencemodeltest {

// The state a refresh starts from and also the state it should end in: the start and expected
// columns of the refresh table share this type.
enum class Start { loading, failed, loaded };
// How the repository answers the fetch under test: success becomes a projection, failure becomes
// failingOffline().
enum class Outcome { success, failure };

// The account that unsent texts are filed under. The rig gives it to the model as accountID, and
// the kept-text test stores its entries under the same id, so the model's removals can reach them.
const QUuid kLearner = experienceID(700);

// A model over the fake repository, with sub-model loads that only note themselves.
struct ModelRig {
    // Shared with the model's services, so a test can change the answers while the model uses
    // them, and can still read the log after the model is destroyed.
    std::shared_ptr<FakeExperienceRepository> repository = std::make_shared<FakeExperienceRepository>();
    // Must stay above activities, whose initialiser uses it: members are initialised in the order
    // of their declaration.
    ManualClock clock;
    BackgroundActivityManager activities{std::nullopt, std::nullopt, clock};
    // Names of the section loads in the order they ran. The review load adds the number of
    // notebooks it was given, as in review:3.
    QStringList loads;
    // Batches the model handed over for processing. They are only stored, so no processing runs
    // and a test can call a batch's callbacks itself.
    QList<SourceProcessingCoordinator::Batch> batches;
    int navigations = 0;
    // What the learner typed and did not send, kept on disk.
    QTemporaryDir dir;
    // Built from dir and so declared below it; on teardown the store then goes before the
    // directory it writes to.
    UnsentTextStore unsent{dir.filePath(QStringLiteral("unsent"))};
    // Declared last so that it is destroyed first: its services point at activities and unsent,
    // and its callbacks capture this rig.
    std::unique_ptr<WorkspaceExperienceModel> model;

    // Fills in the services and the section callbacks, then builds the model for
    // kExperienceWorkspace. The callbacks capture this, so a rig must not move or go away while
    // its model may still call them. Only the deep-link test passes arguments of its own.
    explicit ModelRig(WorkspaceSection section = WorkspaceSection::overview,
                      std::optional<TovanExportDestination> deepLink = std::nullopt)
    {
        WorkspaceExperienceModel::Services services;
        services.repository = repository;
        services.backgroundActivities = &activities;
        services.navigateToSources = [this] { ++navigations; };
        services.startProcessing = [this](SourceProcessingCoordinator::Batch batch,
                                          std::shared_ptr<SourceProcessingCoordinator>) { batches.append(batch); };
        // A fixed id makes the card's identifier predictable: deletionTextsFollowTheCount expects
        // notebook-deletion. followed by the id that ends in 999.
        services.makeActivityID = [] { return experienceID(999); };
        services.unsentText = &unsent;
        services.accountID = kLearner;
        WorkspaceExperienceModel::Sections sections;
        // A QCoro task starts running when it is called, so the name is noted during the call
        // itself, and the body ends without ever suspending.
        sections.loadQuizzes = [this]() -> QCoro::Task<void> {
            loads << QStringLiteral("quizzes");
            co_return;
        };
        sections.loadReview = [this](QList<WorkspaceNotebook> notebooks) -> QCoro::Task<void> {
            loads << QStringLiteral("review:%1").arg(notebooks.size());
            co_return;
        };
        // Noted in two places: loads tells which callbacks ran, and the repository's log puts the
        // reload in order against fetches and deletions. A plain refresh does not come here, which
        // is why the refresh test expects just quizzes and review.
        sections.reloadSources = [this]() -> QCoro::Task<void> {
            loads << QStringLiteral("sources");
            repository->log << QStringLiteral("sources");
            co_return;
        };
        model = std::make_unique<WorkspaceExperienceModel>(kExperienceWorkspace, section, deepLink, std::move(services),
                                                           std::move(sections));
    }

    // Runs one refresh to its end. A test that has to look at the model midway calls
    // model->refresh() itself and keeps the task.
    void refresh() { awaitTask(model->refresh()); }
    // Replaces the queued answers with this projection and refreshes. It counts as a fetch, so a
    // gate for the refresh after the first load needs index 1.
    void load(const WorkspaceProjection& p)
    {
        repository->fetchAnswers = {answering(p)};
        refresh();
    }
    // Returns the last visible activity, or null when none is shown. The list is local to this
    // call, so the entry is copied into a static that outlives it. The next call that finds a card
    // overwrites the copy, so read the field at once and do not keep the pointer across calls.
    const BackgroundActivity* card()
    {
        static BackgroundActivity last;
        const QList<BackgroundActivity> shown = activities.visibleActivities();
        if (shown.isEmpty())
            return nullptr;
        last = shown.last();
        return &last;
    }
};

// Taken from the presentation of an offline error with the model's own failureSubject, so the
// expected stale notice follows that wording and does not repeat it here.
const QString kOfflineTitle = TovanFailurePresentation(TransportError(TransportError::Kind::notConnectedToInternet),
                                                       WorkspaceExperienceModel::failureSubject)
                                  .title;

} // namespace experiencemodeltest

// The macro specialises a Qt template and has to stand in the global namespace, which is why the
// test namespace is closed above and opened again below.
Q_DECLARE_METATYPE(experiencemodeltest::Start)
Q_DECLARE_METATYPE(experiencemodeltest::Outcome)

namespace experiencemodeltest {

// Qt Test runs each private slot by itself; one whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row. Every test builds its own ModelRig, so no
// answers, fetch counts or cards pass from one test or row to the next.
class WorkspaceExperienceModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A media section asked for at construction turns into overview, while the export destination
    // given with it stays readable as pendingMediaDeepLink. The state is Loading from the start,
    // although no fetch has been made yet.
    void aRequestForMediaOpensTheOverviewAndKeepsTheExport()
    {
        ModelRig rig(WorkspaceSection::media, TovanExportDestination::anki);
        QCOMPARE(rig.model->section(), WorkspaceSection::overview);
        QCOMPARE(rig.model->pendingMediaDeepLink(), std::optional(TovanExportDestination::anki));
        QVERIFY(std::holds_alternative<WorkspaceExperienceModel::Loading>(rig.model->state()));
        QCOMPARE(rig.repository->fetchCalls, 0); // construction starts nothing
    }

    // The starting state matters in one case only. Success ends in loaded and failure in failed,
    // but a failure over loaded data keeps that data and adds a notice.
    void refreshMovesThroughTheStates_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<Start>("expected");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedNotice"); // empty: none
        const QString notice = kOfflineTitle + QStringLiteral(". Showing the most recent workspace data.");
        // Qt Test stores a plain string literal as a QString, so these fit the QString columns.
        QTest::newRow("loading, success") << Start::loading << Outcome::success << Start::loaded << "Fresh" << QString();
        QTest::newRow("loading, failure") << Start::loading << Outcome::failure << Start::failed << "" << QString();
        QTest::newRow("failed, success") << Start::failed << Outcome::success << Start::loaded << "Fresh" << QString();
        QTest::newRow("failed, failure") << Start::failed << Outcome::failure << Start::failed << "" << QString();
        QTest::newRow("loaded, success") << Start::loaded << Outcome::success << Start::loaded << "Fresh" << QString();
        QTest::newRow("loaded, failure keeps the data") << Start::loaded << Outcome::failure << Start::loaded << "Old"
                                                        << notice;
    }
    // Reaches the starting state through ordinary refreshes, then runs the one under test. In the
    // last row the model loads Old with 2 notebooks, the next fetch fails, and Old stays on show
    // with the offline notice.
    void refreshMovesThroughTheStates()
    {
        QFETCH(Start, start);
        QFETCH(Outcome, outcome);
        QFETCH(Start, expected);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedNotice);
        ModelRig rig;
        // A loading start needs no step, since a new model is already in that state.
        if (start == Start::loaded)
            rig.load(experienceProjection(QStringLiteral("Old"), 2));
        if (start == Start::failed) {
            rig.repository->fetchAnswers = {failingOffline()};
            rig.refresh();
        }
        // Drops the loads made on the way to the starting state. A loaded start has already noted
        // quizzes and review:2, which would otherwise mix with the result.
        rig.loads.clear();
        rig.repository->fetchAnswers = {outcome == Outcome::success ? answering(experienceProjection(QStringLiteral("Fresh"), 3))
                                                                    : failingOffline()};
        rig.refresh();
        // A failed row has no projection to compare, so it is checked apart and returns early;
        // that ends this row and not the whole table.
        if (expected == Start::failed) {
            const auto* failed = std::get_if<WorkspaceExperienceModel::Failed>(&rig.model->state());
            QVERIFY(failed);
            QCOMPARE(failed->presentation.kind, TovanFailureKind::offline);
            QVERIFY(rig.loads.isEmpty()); // no sub-model after a failure
            return;
        }
        const WorkspaceExperienceModel::Loaded* loaded = rig.model->loaded();
        QVERIFY(loaded);
        QCOMPARE(loaded->projection.workspace.name, expectedName);
        QVERIFY(!loaded->refreshing);
        QCOMPARE(loaded->staleMessage.value_or(QString()), expectedNotice);
        // A success hands the new projection's notebooks to the review load, hence 3. A failure
        // that keeps the old data starts no section load at all.
        if (outcome == Outcome::success)
            QCOMPARE(rig.loads, (QStringList{"quizzes", "review:3"}));
        else
            QVERIFY(rig.loads.isEmpty());
    }

    // A refresh never takes the screen back to Loading here: loaded data stays and is marked as
    // refreshing, and a failed state stays Failed. Both are read while a gate holds the fetch.
    void aRefreshMarksLoadedDataAsRefreshingAndRetryKeepsTheFailure()
    {
        ModelRig rig;
        rig.load(experienceProjection(QStringLiteral("Old"), 1));
        Gate gate;
        // The load above was fetch 0, so index 1 holds the refresh that follows.
        rig.repository->fetchGates.insert(1, &gate);
        // The coroutine runs up to the gate before it returns the task, so the refreshing mark can
        // be read on the next line.
        auto task = rig.model->refresh();
        QVERIFY(rig.model->loaded()->refreshing);
        QCOMPARE(rig.model->loaded()->staleMessage, std::nullopt);
        // The gate has to open before the await, which would otherwise wait for a fetch that
        // cannot finish.
        gate.release();
        awaitTask(std::move(task));
        QVERIFY(!rig.model->loaded()->refreshing);

        ModelRig failing;
        failing.repository->fetchAnswers = {failingOffline()};
        failing.refresh();
        Gate again;
        failing.repository->fetchGates.insert(1, &again);
        auto retry = failing.model->refresh();
        QVERIFY(std::holds_alternative<WorkspaceExperienceModel::Failed>(failing.model->state()));
        again.release();
        awaitTask(std::move(retry));
    }

    // A start-up load that ends after a later refresh must not lay its older data (or its failure)
    // over the newer one, nor load the section models with it.
    void aSupersededRefreshWritesNothing_data()
    {
        QTest::addColumn<Outcome>("earlierOutcome");
        QTest::newRow("earlier succeeds late") << Outcome::success;
        QTest::newRow("earlier fails late") << Outcome::failure;
    }
    void aSupersededRefreshWritesNothing()
    {
        QFETCH(Outcome, earlierOutcome);
        ModelRig rig;
        Gate first;
        // Fetch 0 is held while fetch 1, made by the second refresh, runs to its end. The first
        // refresh therefore gets its answer when Late is already on show.
        rig.repository->fetchGates.insert(0, &first);
        // The first entry belongs to the held fetch and the second to the later one, whichever of
        // them finishes first.
        rig.repository->fetchAnswers = {earlierOutcome == Outcome::success ? answering(experienceProjection("Early", 1))
                                                                           : failingOffline(),
                                        answering(experienceProjection("Late", 2))};
        auto earlier = rig.model->refresh();
        rig.refresh();
        QCOMPARE(rig.model->loaded()->projection.workspace.name, QStringLiteral("Late"));
        // Drops the loads that Late caused, so an empty list further down means that the earlier
        // refresh started none.
        rig.loads.clear();
        first.release();
        awaitTask(std::move(earlier));
        QCOMPARE(rig.model->loaded()->projection.workspace.name, QStringLiteral("Late"));
        QCOMPARE(rig.model->loaded()->staleMessage, std::nullopt);
        QVERIFY(rig.loads.isEmpty());
    }

    // A listener of stateChanged must not take the signal to mean that the data differs. The
    // screen copes by comparing projections itself, as aNewerProjectionGoesToTheSectionsUpdate
    // shows.
    void everyStateWriteAnnouncesItself()
    {
        ModelRig rig;
        QSignalSpy spy(rig.model.get(), &WorkspaceExperienceModel::stateChanged);
        rig.load(experienceProjection("Same", 1));
        const int afterFirst = spy.count();
        rig.load(experienceProjection("Same", 1));
        QVERIFY(spy.count() > afterFirst); // refreshing, then loaded again: equal values announce too
    }

    // Unlike the state, the section and the mutation error are compared before they are written.
    // The rig starts in overview with no error, so setting those values again is silent, and one
    // different value for each gives one signal each.
    void comparableWritesAnnounceOnlyChanges()
    {
        ModelRig rig;
        QSignalSpy section(rig.model.get(), &WorkspaceExperienceModel::sectionChanged);
        QSignalSpy error(rig.model.get(), &WorkspaceExperienceModel::mutationErrorChanged);
        rig.model->setSection(WorkspaceSection::overview);
        rig.model->setMutationError(std::nullopt);
        QCOMPARE(section.count(), 0);
        QCOMPARE(error.count(), 0);
        rig.model->setSection(WorkspaceSection::notes);
        rig.model->setMutationError(QStringLiteral("x"));
        QCOMPARE(section.count(), 1);
        QCOMPARE(error.count(), 1);
    }

    // The title loses the blanks around it and is then cut to 80 characters as a reader counts
    // them, not as the string stores them.
    void creationPreparesTheTitle_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: nothing is created
        QTest::newRow("trimmed") << QStringLiteral("  Physics \n") << QStringLiteral("Physics");
        QTest::newRow("only blanks") << QStringLiteral(" \n\t ") << QString();
        QTest::newRow("100 characters keep 80") << QString(100, QLatin1Char('a')) << QString(80, QLatin1Char('a'));
        // A flag is two code points but one character: the cut never splits it.
        const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
        // 81 flags are one over the limit. Each takes four UTF-16 units, so the text is 324 units
        // long and the expected cut keeps 320 of them, which is 80 whole flags. A cut at 80 units
        // would keep only 20.
        QString flags;
        for (int i = 0; i < 81; ++i)
            flags += flag;
        QTest::newRow("80 user-perceived characters") << flags << flags.left(flags.size() - flag.size());
    }
    // Checks what reaches the repository for a raw title and an id chosen by the caller. A title
    // with nothing left after trimming is not treated as a failure: no notebook is returned and no
    // request is sent, but no error is set either.
    void creationPreparesTheTitle()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        ModelRig rig;
        rig.load(experienceProjection("W", 0));
        // The load has already fetched once, so the refresh made by the creation is measured as a
        // difference.
        const int fetchesBefore = rig.repository->fetchCalls;
        const std::optional<WorkspaceNotebook> created = awaitTask(rig.model->createNotebook(typed, experienceID(7)));
        if (stored.isEmpty()) {
            QVERIFY(!created);
            QVERIFY(rig.repository->createCalls.isEmpty());
            QCOMPARE(rig.model->mutationError(), std::nullopt);
            return;
        }
        QVERIFY(created);
        QCOMPARE(rig.repository->createCalls.size(), 1);
        QCOMPARE(rig.repository->createCalls.first().title, stored);
        QCOMPARE(rig.repository->createCalls.first().id, experienceID(7));
        QCOMPARE(rig.repository->createCalls.first().workspaceID, kExperienceWorkspace);
        // The refresh that shows it came before the answer.
        QCOMPARE(rig.repository->fetchCalls, fetchesBefore + 1);
    }

    // The repository's exception does not reach the caller: createNotebook returns an empty
    // optional and the text goes to mutationError. Unlike a failed deletion, a failed creation
    // does not fetch the workspace again.
    void aFailedCreationSetsTheMessage()
    {
        ModelRig rig;
        rig.load(experienceProjection("W", 0));
        rig.repository->createAnswer = [](const FakeExperienceRepository::CreateCall&) -> WorkspaceNotebook {
            throw RailwayClientError::invalidResponse();
        };
        const int fetchesBefore = rig.repository->fetchCalls;
        QVERIFY(!awaitTask(rig.model->createNotebook(QStringLiteral("Physics"), experienceID(7))));
        QCOMPARE(rig.model->mutationError(),
                 std::optional<QString>("The notebook couldn\u2019t be created. Check your connection and try again."));
        QCOMPARE(rig.repository->fetchCalls, fetchesBefore);
    }

    // requestDelete keeps an id only if the loaded projection holds it. With notebooks 1 to 3
    // loaded, asking for 2, 50 and 2 lists 2 once; before a load no id is known and the list stays
    // empty.
    void requestDeleteListsOnlyShownNotebooks_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QList<QUuid>>("asked");
        QTest::addColumn<QSet<QUuid>>("listed");
        QTest::newRow("known and unknown") << true << QList<QUuid>{experienceID(2), experienceID(50), experienceID(2)}
                                           << QSet<QUuid>{experienceID(2)};
        QTest::newRow("all known") << true << QList<QUuid>{experienceID(1), experienceID(3)}
                                   << QSet<QUuid>{experienceID(1), experienceID(3)};
        QTest::newRow("not loaded") << false << QList<QUuid>{experienceID(1)} << QSet<QUuid>{};
    }
    void requestDeleteListsOnlyShownNotebooks()
    {
        QFETCH(bool, loaded);
        QFETCH(QList<QUuid>, asked);
        QFETCH(QSet<QUuid>, listed);
        ModelRig rig;
        if (loaded)
            rig.load(experienceProjection("W", 3));
        rig.model->requestDelete(asked);
        const QList<QUuid>& ids = rig.model->deletingNotebookIDs();
        // Compared as sets, since order is not the point here. The size check below catches an id
        // listed twice, which a set would hide.
        QCOMPARE(QSet<QUuid>(ids.begin(), ids.end()), listed);
        QCOMPARE(ids.size(), listed.size()); // each once
    }

    // The texts depend on the number of distinct ids, so the same id given twice gets the
    // singular. For two, the running title names the number, while the success title is only put
    // in the plural.
    void deletionTextsFollowTheCount_data()
    {
        QTest::addColumn<QList<QUuid>>("ids");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("runningMessage");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("successMessage");
        QTest::newRow("one") << QList<QUuid>{experienceID(1)} << "Deleting notebook…" << "Removing it from this workspace."
                             << "Notebook deleted" << "It was removed from this workspace.";
        QTest::newRow("the same twice is one") << QList<QUuid>{experienceID(1), experienceID(1)} << "Deleting notebook…"
                                               << "Removing it from this workspace." << "Notebook deleted"
                                               << "It was removed from this workspace.";
        QTest::newRow("two") << QList<QUuid>{experienceID(1), experienceID(2)} << "Deleting 2 notebooks…"
                             << "Removing them from this workspace." << "Notebooks deleted"
                             << "They were removed from this workspace.";
    }
    // Holds the delete call so that the running card can be read, then lets it go and reads the
    // success card that takes its place.
    void deletionTextsFollowTheCount()
    {
        QFETCH(QList<QUuid>, ids);
        QFETCH(QString, running);
        QFETCH(QString, runningMessage);
        QFETCH(QString, success);
        QFETCH(QString, successMessage);
        ModelRig rig;
        rig.load(experienceProjection("W", 2));
        rig.model->requestDelete(ids);
        Gate gate;
        rig.repository->deleteGate = &gate;
        auto task = rig.model->deleteNotebooks(ids);
        // Starting the deletion empties the confirmation list at once, before the repository has
        // answered.
        QVERIFY(rig.model->deletingNotebookIDs().isEmpty());
        QVERIFY(rig.model->isDeletingNotebook());
        QCOMPARE(rig.repository->deleteCalls.last().size(), QSet<QUuid>(ids.begin(), ids.end()).size());
        rig.clock.advance(std::chrono::milliseconds(700)); // the card shows once the deletion runs that long
        QVERIFY(rig.card());
        QCOMPARE(rig.card()->id, QStringLiteral("notebook-deletion.EEEEEEEE-0000-4000-8000-000000000999"));
        QCOMPARE(rig.card()->title, running);
        QCOMPARE(rig.card()->message, runningMessage);
        gate.release();
        QVERIFY(awaitTask(std::move(task)));
        QCOMPARE(rig.card()->title, success);
        QCOMPARE(rig.card()->message, successMessage);
        QCOMPARE(rig.card()->state, BackgroundActivityState::success);
        QVERIFY(!rig.model->isDeletingNotebook());
    }

    // The plural failure texts speak of the selected notebooks without a number, unlike the
    // running title.
    void failureTextsFollowTheCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << "Couldn’t delete notebook" << "The notebook couldn’t be deleted.";
        QTest::newRow("three") << 3 << "Couldn’t delete notebooks" << "The selected notebooks couldn’t be deleted.";
    }
    // One message goes to two places, the card and mutationError, and they must agree. A failure
    // also clears the deleting mark, without which the model would turn the next deletion away.
    void failureTextsFollowTheCount()
    {
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(QString, message);
        ModelRig rig;
        rig.load(experienceProjection("W", 3));
        rig.repository->deleteAnswer = [] { throw TransportError(TransportError::Kind::timedOut); };
        QList<QUuid> ids;
        for (int n = 1; n <= count; ++n)
            ids << experienceID(n);
        QVERIFY(!awaitTask(rig.model->deleteNotebooks(ids)));
        // Shown at once, before the presentation delay.
        QVERIFY(rig.card());
        QCOMPARE(rig.card()->state, BackgroundActivityState::failure);
        QCOMPARE(rig.card()->title, title);
        QCOMPARE(rig.card()->message, message);
        QCOMPARE(rig.model->mutationError(), std::optional<QString>(message));
        QVERIFY(rig.model->deletingNotebookIDs().isEmpty());
        QVERIFY(!rig.model->isDeletingNotebook());
    }

    // A deletion that timed out may still have removed notebooks: the workspace is read again.
    void aFailedDeletionReadsTheWorkspaceAgain()
    {
        ModelRig rig;
        rig.load(experienceProjection("W", 2));
        // The fetch after the timeout finds one notebook left, as if the server had removed the
        // other before the time ran out.
        rig.repository->fetchAnswers = {answering(experienceProjection("W", 1))};
        rig.repository->deleteAnswer = [] { throw TransportError(TransportError::Kind::timedOut); };
        // Drops the entries of the first load, so the log holds the steps of the deletion alone.
        // They come in the same order as after a success: delete, fetch, sources.
        rig.repository->log.clear();
        QVERIFY(!awaitTask(rig.model->deleteNotebooks({experienceID(1), experienceID(2)})));
        QCOMPARE(rig.repository->log, (QStringList{"delete", "fetch", "fetched", "sources"}));
        QCOMPARE(rig.model->loaded()->projection.notebooks.size(), 1);
    }

    // What was typed in a notebook or quiz that is gone (deleted here, left out of the workspace's
    // whole list, or the whole workspace answered as gone) leaves the disk; nothing goes on a
    // failure that may pass, on a list shorter than its count, or for what the list cannot place.
    void keptTextsOfWhatIsGoneAreRemoved_data()
    {
        // The event column picks what happens to the workspace, and gone names the texts that must
        // then be missing from the file. The unplaced text goes only when its own notebook is
        // deleted here; neither a list nor a lost workspace removes it, as it has no workspace
        // recorded.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("notebooks deleted here") << QStringLiteral("delete") << QStringList{"draft one", "unplaced"};
        QTest::newRow("deletion refused") << QStringLiteral("delete refused") << QStringList{};
        QTest::newRow("no longer listed") << QStringLiteral("unlisted") << QStringList{"draft one"};
        QTest::newRow("list shorter than its count") << QStringLiteral("short list") << QStringList{};
        QTest::newRow("offline") << QStringLiteral("offline") << QStringList{};
        QTest::newRow("service down (503)") << QStringLiteral("503") << QStringList{};
        QTest::newRow("workspace gone (404)") << QStringLiteral("404") << QStringList{"draft one", "draft two", "answer"};
    }
    // Stores five texts, runs one event and reads the file back. Notebooks 1 and 3 are the ones
    // deleted or left out. When they are merely unlisted, draft one goes, as notebook 1 is placed
    // in this workspace, while unplaced, kept for notebook 3 without a workspace, stays.
    void keptTextsOfWhatIsGoneAreRemoved()
    {
        QFETCH(QString, event);
        QFETCH(QStringList, gone);
        using Place = UnsentTextStore::Place;
        // Builds one entry for the store. A place other than the composer also gets quiz 50, and a
        // null workspace means that none was recorded with the text.
        const auto text = [](Place place, const QUuid& id, const char* words, const QUuid& workspace) {
            UnsentTextStore::Entry e{{place, id}, QString::fromUtf8(words)};
            e.workspace = workspace;
            if (place != Place::composer)
                e.quiz = experienceID(50);
            return e;
        };
        ModelRig rig;
        rig.unsent.forgetAllBut(kLearner);
        // The text called elsewhere belongs to another workspace and is expected to stay in all
        // rows, the one where this workspace is gone included.
        rig.unsent.keep(kLearner, {text(Place::composer, experienceID(1), "draft one", kExperienceWorkspace),
                                   text(Place::composer, experienceID(2), "draft two", kExperienceWorkspace),
                                   text(Place::quizAnswer, experienceID(60), "answer", kExperienceWorkspace),
                                   text(Place::composer, experienceID(9), "elsewhere", experienceID(101)),
                                   // kept before the workspace was recorded with it
                                   text(Place::composer, experienceID(3), "unplaced", {})});
        rig.load(experienceProjection("W", 3));
        // The second notebook alone, as the workspace lists it once the first and third are gone.
        WorkspaceProjection secondOnly = experienceProjection("W", 3);
        secondOnly.notebooks = {secondOnly.notebooks.at(1)};
        // With a count of 1 the single notebook is the whole list, so the others are gone. With a
        // count of 3 the list is incomplete, and absence from it proves nothing.
        secondOnly.metrics.notebookCount = event == QLatin1String("short list") ? 3 : 1;
        rig.repository->fetchAnswers = {answering(secondOnly)};
        if (event == QLatin1String("delete") || event == QLatin1String("delete refused")) {
            if (event == QLatin1String("delete refused")) {
                rig.repository->deleteAnswer = [] {
                    throw RailwayClientError::server(QStringLiteral("http_500"), QStringLiteral("No"), true);
                };
                // A refused deletion reads the workspace again as well. That answer has to hold
                // all three notebooks, or draft one would be removed as unlisted and the row would
                // no longer test the refusal.
                rig.repository->fetchAnswers = {answering(experienceProjection("W", 3))};
            }
            awaitTask(rig.model->deleteNotebooks({experienceID(1), experienceID(3)}));
        } else {
            // Three events replace the answer of the refresh below; unlisted and short list go on
            // with secondOnly.
            if (event == QLatin1String("offline"))
                rig.repository->fetchAnswers = {failingOffline()};
            else if (event == QLatin1String("503"))
                rig.repository->fetchAnswers = {[]() -> WorkspaceProjection {
                    throw RailwayClientError::server(QStringLiteral("http_503"), QStringLiteral("Unavailable"), true);
                }};
            else if (event == QLatin1String("404"))
                rig.repository->fetchAnswers = {[]() -> WorkspaceProjection {
                    // Of the three refusals here this is the one taken as final: the placed texts
                    // of the workspace go, while an offline or http_503 answer removes nothing.
                    throw RailwayClientError::server(QStringLiteral("not_found"), QStringLiteral("Gone"), false);
                }};
            rig.refresh();
        }
        // Gives work queued on the event loop a chance to run first, so that waitForWrites()
        // covers the last write and the file is not read while it is still out of date.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        rig.unsent.waitForWrites();
        QFile file(rig.unsent.filePath(kLearner));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList onDisk;
        for (const UnsentTextStore::Entry& e : UnsentTextFiles::decode(file.readAll()))
            onDisk << e.text;
        // Listed in the order in which they were stored, so the comparison also checks that a
        // removal leaves the others in their places.
        QStringList expected{"draft one", "draft two", "answer", "elsewhere", "unplaced"};
        for (const QString& g : std::as_const(gone))
            expected.removeAll(g);
        QCOMPARE(onDisk, expected);
    }

    // A deletion that ends before the card's delay must leave nothing behind, neither at once nor
    // a second later, when a card still waiting for its delay would come up.
    void aQuickSuccessLeavesNoCard()
    {
        ModelRig rig;
        rig.load(experienceProjection("W", 1));
        QVERIFY(awaitTask(rig.model->deleteNotebooks({experienceID(1)})));
        QVERIFY(!rig.card());
        rig.clock.advance(std::chrono::seconds(1));
        QVERIFY(!rig.card());
    }

    // Holds the fetch that follows the deletion. Until it is released the card still says that the
    // deletion runs, even though the repository has already deleted. The deleted notebook also
    // leaves the selection, so 1 and 2 become 2 alone.
    void successRefreshesAndReloadsSourcesBeforeTheCard()
    {
        ModelRig rig;
        rig.load(experienceProjection("W", 2));
        rig.model->setSelectedNotebookIDs({experienceID(1), experienceID(2)});
        rig.repository->fetchAnswers = {answering(experienceProjection("W", 1))};
        rig.repository->log.clear();
        Gate refresh;
        // fetchCalls is the index of the next fetch, which here is the refresh made by the
        // deletion itself.
        rig.repository->fetchGates.insert(rig.repository->fetchCalls, &refresh);
        auto task = rig.model->deleteNotebooks({experienceID(1)});
        rig.clock.advance(std::chrono::milliseconds(700));
        QCOMPARE(rig.card()->title, QStringLiteral("Deleting notebook…")); // waits for the refresh
        refresh.release();
        QVERIFY(awaitTask(std::move(task)));
        QCOMPARE(rig.repository->log, (QStringList{"delete", "fetch", "fetched", "sources"}));
        QCOMPARE(rig.card()->title, QStringLiteral("Notebook deleted"));
        QCOMPARE(rig.model->selectedNotebookIDs(), QSet<QUuid>{experienceID(2)});
    }

    // A second deletion asked for while the first is held is turned away: it returns false, sends
    // nothing, sets no error and leaves the confirmation list as requestDelete made it. The first
    // one still ends in success.
    void oneDeletionAtATime()
    {
        ModelRig rig;
        rig.load(experienceProjection("W", 2));
        Gate gate;
        rig.repository->deleteGate = &gate;
        auto first = rig.model->deleteNotebooks({experienceID(1)});
        rig.model->requestDelete({experienceID(2)});
        QVERIFY(!awaitTask(rig.model->deleteNotebooks({experienceID(2)})));
        QCOMPARE(rig.repository->deleteCalls.size(), 1);
        QVERIFY(rig.model->isDeletingNotebook());
        QCOMPARE(rig.model->deletingNotebookIDs(), QList<QUuid>{experienceID(2)}); // left alone
        QCOMPARE(rig.model->mutationError(), std::nullopt);
        QVERIFY(!awaitTask(rig.model->deleteNotebooks({}))); // nothing to delete
        gate.release();
        QVERIFY(awaitTask(std::move(first)));
    }

    // processSources only fills in a batch, unforced and tied to no notebook, and hands it to
    // startProcessing. The test then calls the batch's callbacks by hand to see what they do to
    // the model and its owner.
    void processingHandsTheSourcesOnAndReloadsAfterward()
    {
        ModelRig rig;
        rig.load(experienceProjection("W", 1));
        const QList<SourceProcessingInput> inputs{{experienceID(60), QStringLiteral("Primer")}};
        rig.model->processSources(inputs);
        QCOMPARE(rig.batches.size(), 1);
        const SourceProcessingCoordinator::Batch& batch = rig.batches.first();
        QCOMPARE(batch.workspaceID, kExperienceWorkspace);
        QCOMPARE(batch.inputs, inputs);
        QVERIFY(!batch.force);
        QCOMPARE(batch.notebookID, std::nullopt);
        batch.navigateToSources();
        QCOMPARE(rig.navigations, 1);
        rig.repository->log.clear();
        // After processing, the sources are reloaded before the workspace is fetched, the reverse
        // of the order after a deletion.
        awaitTask(batch.onComplete());
        QCOMPARE(rig.repository->log, (QStringList{"sources", "fetch", "fetched"}));
        // Held weakly: once the model is gone the completion does nothing.
        const auto completion = batch.onComplete;
        rig.model.reset();
        rig.repository->log.clear();
        awaitTask(completion());
        QVERIFY(rig.repository->log.isEmpty());
    }
};

TOVAN_TEST(WorkspaceExperienceModelTest)

} // namespace experiencemodeltest

#include "tst_WorkspaceExperienceModel.moc"
