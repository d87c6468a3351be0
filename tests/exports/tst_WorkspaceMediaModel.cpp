/*
 * Drives WorkspaceMediaModel through loading export options, asking for a destination, running an
 * export job and reporting on its card. Most tests use Fixture, where a fake repository holds
 * requests at gates until the test answers them and a manual clock moves only when told, so the
 * test chooses the order of events. An export test loads options first, queues a destination,
 * starts the job, answers its download, and then reads the card, the written file and any
 * leftovers. ClientFixture puts the real client and a test server in place of the fake, for
 * exports that arrive without a length.
 */
#include "ExportFixtures.h"
#include "ExportTestSupport.h"
#include "FakeMediaRepository.h"
#include "KitPrinting.h"
#include "ManualClock.h"
#include "RepoCallSupport.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "backend/RailwayClientError.h"
#include "backend/TovanFailurePresentation.h"
#include "backend/repositories/RailwayWorkspaceMediaRepository.h"
#include "exports/model/ExportFailureMessages.h"
#include "exports/model/WorkspaceMediaModel.h"
#include "foundation/FileSystemError.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::exports;

namespace {

// Loads and exports word the same contract error differently. This text belongs to a load; for an
// export failureTexts expects "Update Tovan before exporting from this server version."
const QString updateToLoad = QStringLiteral("Update Tovan to load exports from this server version.");
const QString saveFailed =
    QStringLiteral("Tovan prepared the export but couldn’t save it at that location. Choose another location and try again.");

// Folds the state into one string, so a single comparison checks both which state it is and, for a
// failure, its message. Whatever matches none of the three checks is reported as loading, so a
// further alternative in State would also read as loading until it gets a branch here.
QString stateName(const WorkspaceMediaModel::State& state)
{
    if (std::holds_alternative<WorkspaceMediaModel::Loaded>(state))
        return QStringLiteral("loaded");
    if (const auto* failed = std::get_if<WorkspaceMediaModel::Failed>(&state))
        return QStringLiteral("failed: ") + failed->message;
    if (std::holds_alternative<WorkspaceMediaModel::Idle>(state))
        return QStringLiteral("idle");
    return QStringLiteral("loading");
}

// A file that cannot be opened gives the same empty result as an empty file. The tests therefore
// compare against content that is not empty, and use QFile::exists where absence is the point.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden siblings left in a folder.
QStringList siblingsIn(const QString& folder)
{
    // The pattern matches names that begin with a dot and have ".tovan-" further on. QDir::Hidden
    // has to be asked for, since dot files are otherwise left out on Unix and the list would be
    // empty even with a sibling present.
    return QDir(folder).entryList({QStringLiteral(".*.tovan-*")}, QDir::Files | QDir::Hidden);
}

// One model with its collaborators. The model's services hold a bare pointer to manager, so
// manager is declared before model and is destroyed after it; clock goes into manager's
// constructor and so comes before both.
struct Fixture {
    ManualClock clock;
    BackgroundActivityManager manager{BackgroundActivityManager::defaultSuccessAutoDismissDelay,
                                      BackgroundActivityManager::defaultAttentionAutoDismissDelay, clock};
    std::shared_ptr<FakeMediaRepository> repository = std::make_shared<FakeMediaRepository>();
    std::shared_ptr<FakeDestinationChooser> chooser = std::make_shared<FakeDestinationChooser>();
    QStringList revealed;
    bool noFileManager = false; // the reveal finds nothing to show the file in
    std::shared_ptr<WorkspaceMediaModel> model;
    QTemporaryDir places;

    Fixture()
    {
        // Entries left by an earlier test would show up in parkedEntries, which several tests
        // expect to be empty, so the folder is cleared before this fixture's model exists.
        clearParkingFolder();
        WorkspaceMediaModel::Services services;
        services.workspaceID = workspaceID;
        services.repository = repository;
        services.backgroundActivities = &manager;
        services.destinationChooser = chooser;
        // The path is recorded before noFileManager is looked at, so revealed shows the attempt
        // even when the model is then told that nothing can show the file. The lambda captures
        // this, so it must not run once the fixture is gone.
        services.revealExportedFile = [this](const QString& path, std::function<void()> unavailable) {
            revealed.append(path);
            if (noFileManager)
                unavailable();
        };
        model = WorkspaceMediaModel::create(std::move(services));
    }
    // A destructor's body runs before the members are destroyed, so requests still waiting at the
    // end of a test are cancelled while the manager, the clock and the model's other collaborators
    // still exist.
    ~Fixture() { repository->cancelWaiting(); }

    QString place(const QString& name) const { return places.filePath(name); }

    // Starts a load and answers it with `options`.
    void loadWith(WorkspaceExportOptions o, bool force = true)
    {
        // Forcing is the default so that a test can call this again for a second answer. With
        // force false after an accepted load nothing would be fetched, and the answer would find
        // no request.
        startTask(model->load(force));
        repository->answerOptions(std::move(o));
        FakeMediaRepository::settle();
    }
    bool startGuide(const QString& destination, StudyGuideExportSelection selection = {})
    {
        // A selection without notebooks stands for "the test does not care" and becomes a PDF of
        // the fixture's notebooks. A selection that has notebooks but none of them chosen is not
        // replaced here.
        if (selection.notebooks.isEmpty())
            selection = StudyGuideExportSelection(options().notebooks, StudyGuideExportFormat::pdf);
        // The destination is queued before the start, because the model asks the chooser while the
        // export is starting and an empty queue counts as a declined dialog.
        chooser->answers.append(destination);
        const auto started = startTask(model->exportStudyGuide(selection));
        FakeMediaRepository::settle();
        // True only when the start has finished and returned true. A start that is still pending
        // after settle counts as false, so a test that goes on has a job to work with.
        return started->done && started->value && *started->value;
    }
    // Follows the same steps as startGuide: queue the destination, start, settle, read the result.
    // The scope defaults to the whole workspace.
    bool startDeck(const QString& destination, AnkiExportScope scope = AnkiExportScope::workspace())
    {
        chooser->answers.append(destination);
        const auto started = startTask(model->exportAnkiDeck(scope));
        FakeMediaRepository::settle();
        return started->done && started->value && *started->value;
    }
    std::optional<BackgroundActivity> card(const QString& id) const
    {
        // Looks only among the visible cards, so nullopt covers a card that was dismissed,
        // cancelled or never shown. Tests that need to know that nothing is stored at all ask
        // storedCount instead.
        for (const BackgroundActivity& a : manager.visibleActivities())
            if (a.id == id)
                return a;
        return std::nullopt;
    }
    QString onlyJob() const
    {
        const QStringList ids = model->exportTaskIDs();
        // An empty string means either no job or more than one, so a test that gets an ID back
        // also knows that it was the only job. Finished jobs leave the list, so the ID has to be
        // taken while the job is running.
        return ids.size() == 1 ? ids.first() : QString();
    }
};


// The model over the real client and a server that sends the export without its length.
struct ClientFixture {
    CallRig rig;
    ManualClock clock;
    BackgroundActivityManager manager{BackgroundActivityManager::defaultSuccessAutoDismissDelay,
                                      BackgroundActivityManager::defaultAttentionAutoDismissDelay, clock};
    std::shared_ptr<FakeDestinationChooser> chooser = std::make_shared<FakeDestinationChooser>();
    std::shared_ptr<WorkspaceMediaModel> model;
    QTemporaryDir places;

    bool start()
    {
        clearParkingFolder();
        // If the server does not come up there is no model either, so a test has to check the
        // result before it touches model.
        if (!rig.start())
            return false;
        // Only the options are routed here. The export's own route is added by the test, because
        // its body changes from row to row.
        rig.server.route("GET", "/v1/workspaces/aaaaaaaa-0000-4000-8000-0000000000fe/exports/options",
                         FakeReply::json(200, optionsReply()));
        WorkspaceMediaModel::Services services;
        services.workspaceID = workspaceID;
        services.repository = std::make_shared<RailwayWorkspaceMediaRepository>(rig.client());
        services.backgroundActivities = &manager;
        services.destinationChooser = chooser;
        services.revealExportedFile = [](const QString&, std::function<void()>) {};
        model = WorkspaceMediaModel::create(std::move(services));
        return true;
    }
};

// `body` in four chunks, ended with the empty chunk as if it were whole.
FakeReply chunkedExport(const QByteArray& body)
{
    FakeReply reply;
    reply.headers = exportReplyHeaders();
    // Rounds up so that four pieces are enough: 10 bytes give (10 + 3) / 4 = 3 and chunks of 3, 3,
    // 3 and 1. Very short bodies give fewer chunks, for example 5 bytes make 2, 2 and 1, and an
    // empty body makes none.
    const qsizetype piece = std::max<qsizetype>(1, (body.size() + 3) / 4);
    for (qsizetype at = 0; at < body.size(); at += piece)
        reply.chunks.append({body.mid(at, piece), 0});
    reply.chunkedEncoding = true;
    return reply;
}
} // namespace

class WorkspaceMediaModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acceptedLoadNotifiesOnce()
    {
        Fixture f;
        // The spies are attached before the first load, since the change to loading is one of the
        // notifications counted below.
        QSignalSpy states(f.model.get(), &WorkspaceMediaModel::stateChanged);
        QSignalSpy loaded(f.model.get(), &WorkspaceMediaModel::hasLoadedChanged);
        QCOMPARE(stateName(f.model->state()), QStringLiteral("idle"));
        f.loadWith(options(), false);
        QCOMPARE(stateName(f.model->state()), QStringLiteral("loaded"));
        QVERIFY(f.model->hasLoaded());
        QCOMPARE(*f.model->loadedOptions(), options());
        QCOMPARE(states.count(), 2); // loading, loaded
        QCOMPARE(loaded.count(), 1);
        // An unforced load now fetches nothing and notifies nothing.
        startTask(f.model->load(false));
        FakeMediaRepository::settle();
        // gates keeps requests that were already answered, so its size counts the fetches made so
        // far and not those still waiting.
        QCOMPARE(f.repository->gates.size(), 1);
        QCOMPARE(states.count(), 2);
        // A forced one always runs; the equal options and hasLoaded do not notify again.
        f.loadWith(options());
        QCOMPARE(f.repository->gates.size(), 2);
        // The forced load passes through loading and loaded again, which adds two to the earlier
        // two. hasLoaded was already true and stayed true, so its count remains at one.
        QCOMPARE(states.count(), 4);
        QCOMPARE(loaded.count(), 1);
    }

    void refusedLoads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        // In these rows the fetch itself succeeds and the model turns the answer down. The
        // fingerprint is compared strictly: the same digits in upper case, or one digit too few,
        // are refused just like a different workspace or renderer version.
        QTest::newRow("another workspace") << "workspace" << "AAAAAAAA-0000-4000-8000-0000000000FF";
        QTest::newRow("upper-case fingerprint") << "fingerprint" << fingerprint.toUpper();
        QTest::newRow("63-digit fingerprint") << "fingerprint" << fingerprint.left(63);
        QTest::newRow("other renderer") << "renderer" << "learning-export-renderer-v2";
    }
    void refusedLoads()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        Fixture f;
        // A good load comes first so that hasLoaded is true beforehand. Otherwise the last check
        // could not tell a refused answer that clears it from one that leaves it alone.
        f.loadWith(options());
        QVERIFY(f.model->hasLoaded());
        WorkspaceExportOptions o = options();
        if (path == "workspace")
            o.workspace.id = *uuid::parse(value);
        else if (path == "fingerprint")
            o.contentFingerprint = value;
        else
            o.rendererVersion = value;
        f.loadWith(o);
        QCOMPARE(stateName(f.model->state()), QStringLiteral("failed: ") + updateToLoad);
        QVERIFY(!f.model->hasLoaded());
    }

    void loadFailureTexts_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        const QString access = QStringLiteral("You no longer have access to this workspace.");
        QTest::newRow("unauthorized") << std::make_exception_ptr(RailwayClientError::unauthorized()) << access;
        QTest::newRow("forbidden") << std::make_exception_ptr(RailwayClientError::forbidden()) << access;
        QTest::newRow("export contract") << std::make_exception_ptr(RailwayClientError::unsupportedExportContract())
                                         << updateToLoad;
        // Errors without a text of their own go through TovanFailurePresentation, and the model
        // joins title and message with a full stop and a space. Building the expected text the
        // same way keeps this row right when the presentation's wording changes, but it does pin
        // the "export options" phrase.
        const auto offline = std::make_exception_ptr(TransportError(TransportError::Kind::notConnectedToInternet));
        const TovanFailurePresentation p(offline, QStringLiteral("export options"));
        QTest::newRow("offline") << offline << p.title + QStringLiteral(". ") + p.message;
    }
    void loadFailureTexts()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        Fixture f;
        // No force is needed here: nothing has loaded yet, so an unforced load does fetch.
        startTask(f.model->load(false));
        f.repository->fail("options", error);
        FakeMediaRepository::settle();
        QCOMPARE(stateName(f.model->state()), QStringLiteral("failed: ") + text);
        QVERIFY(!f.model->hasLoaded());
        // After a failure an unforced load fetches again.
        startTask(f.model->load(false));
        FakeMediaRepository::settle();
        QCOMPARE(f.repository->waiting("options"), 1);
    }

    void cancelledReloadKeepsHasLoaded()
    {
        Fixture f;
        f.loadWith(options());
        std::stop_source stop;
        const auto reload = startTask(f.model->load(true, stop.get_token()));
        FakeMediaRepository::settle();
        QCOMPARE(stateName(f.model->state()), QStringLiteral("loading"));
        stop.request_stop();
        FakeMediaRepository::settle();
        QVERIFY(reload->done);
        // A cancelled load ends in idle and not in failed, and it does not take back the earlier
        // success. That differs from a refused or failed load, after which hasLoaded is false.
        QCOMPARE(stateName(f.model->state()), QStringLiteral("idle"));
        QVERIFY(f.model->hasLoaded());
        // Idle stays until a forced load: an unforced one fetches nothing.
        startTask(f.model->load(false));
        FakeMediaRepository::settle();
        QCOMPARE(f.repository->waiting(), 0);
    }

    void laterLoadSupersedesTheRunningOne()
    {
        Fixture f;
        startTask(f.model->load(true));
        FakeMediaRepository::settle();
        const auto first = f.repository->firstWaiting("options");
        startTask(f.model->load(true));
        FakeMediaRepository::settle();
        // The first was stopped when the second began, and its ending changes nothing.
        QVERIFY(first->stopped);
        // A load that is cancelled on its own goes back to idle, as in
        // cancelledReloadKeepsHasLoaded. Here a newer load owns the state, so the ending of the
        // first must not replace loading with idle.
        QCOMPARE(stateName(f.model->state()), QStringLiteral("loading"));
        QVERIFY(f.repository->answerOptions(options()));
        FakeMediaRepository::settle();
        QCOMPARE(stateName(f.model->state()), QStringLiteral("loaded"));
    }

    void supersededFailureChangesNothing()
    {
        // A fetch that ignores its stop and fails late still changes nothing.
        Fixture f;
        startTask(f.model->load(true));
        FakeMediaRepository::settle();
        const auto first = f.repository->firstWaiting("options");
        first->released = true; // keeps the stop from ending it; answered by hand below
        startTask(f.model->load(true));
        FakeMediaRepository::settle();
        // This answer goes to the second load, so the state is already loaded when the first one's
        // error is delivered below. If the late error were taken, the state would read failed and
        // hasLoaded would be false.
        QVERIFY(f.repository->answerOptions(options()));
        FakeMediaRepository::settle();
        first->error = std::make_exception_ptr(RailwayClientError::forbidden());
        Q_EMIT first->wake.fire();
        FakeMediaRepository::settle();
        QCOMPARE(stateName(f.model->state()), QStringLiteral("loaded"));
        QVERIFY(f.model->hasLoaded());
    }

    void startsThatReturnFalse_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("chooserAsked");
        // The last column separates two kinds of refusal. The first six rows must be turned down
        // before a dialog appears; the last two get as far as the dialog and end there because it
        // was declined.
        QTest::newRow("guide before options") << "guide" << false << false;
        QTest::newRow("deck before options") << "deck" << false << false;
        QTest::newRow("guide with nothing selected") << "guide-empty" << true << false;
        QTest::newRow("deck of a workspace without cards") << "deck-no-cards" << true << false;
        QTest::newRow("deck of a missing notebook") << "deck-missing" << true << false;
        QTest::newRow("deck of a notebook without cards") << "deck-C" << true << false;
        QTest::newRow("guide, dialog declined") << "guide-declined" << true << true;
        QTest::newRow("deck, dialog declined") << "deck-declined" << true << true;
    }
    void startsThatReturnFalse()
    {
        QFETCH(QString, start);
        QFETCH(bool, loaded);
        QFETCH(bool, chooserAsked);
        Fixture f;
        WorkspaceExportOptions o = options();
        // Only the workspace total is set to zero while the notebooks keep their own counts, so
        // the refusal of a workspace deck has to come from the total.
        if (start == "deck-no-cards")
            o.totals.cardCount = 0;
        if (loaded)
            f.loadWith(o);
        StudyGuideExportSelection selection(o.notebooks, StudyGuideExportFormat::pdf);
        std::shared_ptr<Outcome<bool>> started;
        if (start.startsWith("guide")) {
            if (start == "guide-empty")
                selection.selectedNotebookIDs.clear();
            // Every row but the declined one has a destination ready. If the model wrongly got as
            // far as the dialog, the start would find a place and could succeed, so the false
            // result shows that it stopped earlier.
            if (start != "guide-declined")
                f.chooser->answers.append(f.place("x.pdf"));
            started = startTask(f.model->exportStudyGuide(selection));
        } else {
            AnkiExportScope scope = AnkiExportScope::workspace();
            if (start == "deck-missing")
                scope = AnkiExportScope::notebook(*uuid::parse("CCCCCCCC-0000-4000-8000-000000000001"));
            if (start == "deck-C")
                scope = AnkiExportScope::notebook(notebookC);
            if (start != "deck-declined")
                f.chooser->answers.append(f.place("x.apkg"));
            started = startTask(f.model->exportAnkiDeck(scope));
        }
        FakeMediaRepository::settle();
        QVERIFY(started->done);
        QCOMPARE(*started->value, false);
        QCOMPARE(!f.chooser->asked.isEmpty(), chooserAsked);
        QVERIFY(f.model->exportTaskIDs().isEmpty());
        // A start that returns false must leave nothing behind, neither a job nor a card, stored
        // or visible.
        QCOMPARE(f.manager.storedCount(), 0);
    }

    void suggestedNames_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("pdf") << "pdf" << "biology-101-study-guide.pdf" << "pdf";
        QTest::newRow("notion") << "notion" << "biology-101-notion-import.zip" << "zip";
        QTest::newRow("google docs") << "docs" << "biology-101-google-docs.docx" << "docx";
        QTest::newRow("deck of the workspace") << "deck" << "biology-101.apkg" << "apkg";
        QTest::newRow("deck of a notebook") << "deck-A" << "biology-101-cells-tissues.apkg" << "apkg";
    }
    void suggestedNames()
    {
        QFETCH(QString, start);
        QFETCH(QString, name);
        QFETCH(QString, extension);
        Fixture f;
        f.loadWith(options());
        if (start.startsWith("deck")) {
            // No destination is queued in this test, so the dialog counts as declined and no job
            // follows. Only what the chooser was asked matters.
            startTask(f.model->exportAnkiDeck(start == "deck" ? AnkiExportScope::workspace() : AnkiExportScope::notebook(notebookA)));
        } else {
            const StudyGuideExportFormat format = start == "pdf"      ? StudyGuideExportFormat::pdf
                                                  : start == "notion" ? StudyGuideExportFormat::notion
                                                                      : StudyGuideExportFormat::googleDocs;
            startTask(f.model->exportStudyGuide(StudyGuideExportSelection(options().notebooks, format)));
        }
        FakeMediaRepository::settle();
        // Comparing the whole list also proves that the dialog was opened exactly once for the
        // start.
        QCOMPARE(f.chooser->asked, (QList<QPair<QString, QString>>{{name, extension}}));
    }

    void studyGuideJobWritesTheFile()
    {
        Fixture f;
        f.loadWith(options());
        StudyGuideExportSelection selection(options().notebooks, StudyGuideExportFormat::markdown);
        // The notebooks begin selected, so toggling A takes it out. That leaves C alone and turns
        // allNotebooks off, which the request is checked for below.
        selection.toggle(notebookA);
        QVERIFY(f.startGuide(f.place("guide.md"), selection));
        const QString id = f.onlyJob();
        QVERIFY(id.startsWith("media-export."));
        // The part after the prefix has to parse as a UUID and be in upper case. QUuid writes
        // lower case by default, so the model has to convert it on purpose.
        const QString idUUID = id.mid(QStringLiteral("media-export.").size());
        QVERIFY(uuid::parse(idUUID));
        QCOMPARE(idUUID, idUUID.toUpper());
        // The card shows at once, in progress, with its Cancel action.
        auto card = f.card(id);
        QVERIFY(card);
        QCOMPARE(card->state, BackgroundActivityState::inProgress);
        QCOMPARE(card->title, QStringLiteral("Exporting study guide…"));
        QCOMPARE(card->message, QStringLiteral("Building the document from your saved notes."));
        QCOMPARE(card->cancellationAction->label, QStringLiteral("Cancel export"));
        QCOMPARE(card->cancellationAction->accessibilityLabel, QStringLiteral("Cancel export"));
        // The request of the selection.
        const auto gate = f.repository->firstWaiting("guide");
        QVERIFY(gate);
        QCOMPARE(gate->guide->format, StudyGuideExportFormat::markdown);
        QCOMPARE(gate->guide->notebookIds, QList<QUuid>{notebookC});
        QVERIFY(!gate->guide->allNotebooks);

        QVERIFY(f.repository->answerFile("guide", "# Study guide"));
        // The job's ID leaves the list when the job ends, so waiting for an empty list is how
        // these tests know that the file and the final card can be read. QTRY_VERIFY keeps the
        // event loop running meanwhile.
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        QCOMPARE(readFile(f.place("guide.md")), QByteArray("# Study guide"));
        QCOMPARE(siblingsIn(f.places.path()), QStringList{});
        QCOMPARE(parkedEntries(), QStringList{}); // the download's folder went
        card = f.card(id);
        QCOMPARE(card->state, BackgroundActivityState::success);
        QCOMPARE(card->title, QStringLiteral("Study guide exported"));
        QCOMPARE(card->message, QStringLiteral("Saved to guide.md."));
        QCOMPARE(card->action->label, QStringLiteral("Show in file manager"));
        QCOMPARE(card->action->accessibilityLabel, QStringLiteral("Show exported file in the file manager"));
        QVERIFY(!card->cancellationAction);
        // Running the action also uses up the card: the path goes to the reveal callback once, and
        // the card is gone afterwards without waiting for its dismissal time.
        f.manager.performAction(id);
        QCOMPARE(f.revealed, QStringList{f.place("guide.md")});
        QVERIFY(!f.card(id));
        QCOMPARE(f.manager.visibleActivities().size(), 0);
    }

    // With no file manager to ask, the learner is told so and where the file went.
    void showingWithoutAFileManagerSaysWhereTheFileIs()
    {
        Fixture f;
        f.loadWith(options());
        f.noFileManager = true;
        QVERIFY(f.startGuide(f.place("guide.md"),
                             StudyGuideExportSelection(options().notebooks, StudyGuideExportFormat::markdown)));
        const QString id = f.onlyJob();
        QVERIFY(f.repository->answerFile("guide", "# Study guide"));
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        f.manager.performAction(id);
        // The reveal was still attempted, and the model learned of the failure through the
        // unavailable callback and not from a check made beforehand.
        QCOMPARE(f.revealed, QStringList{f.place("guide.md")});
        const QList<BackgroundActivity> cards = f.manager.visibleActivities();
        // One card in total: the success card has gone and the failure card stands in its place,
        // so the learner does not see both.
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first().state, BackgroundActivityState::failure);
        QCOMPARE(cards.first().title, QStringLiteral("No file manager"));
        // The path is shown with the platform's own separators, which on Windows are backslashes,
        // and the sentence's full stop follows it directly.
        QCOMPARE(cards.first().message, QStringLiteral("This computer has no file manager to show the export in. It was saved to ")
                                            + QDir::toNativeSeparators(f.place("guide.md")) + u'.');
    }

    void successCardDismissesItself()
    {
        Fixture f;
        f.loadWith(options());
        QVERIFY(f.startDeck(f.place("deck.apkg")));
        const QString id = f.onlyJob();
        QCOMPARE(f.card(id)->title, QStringLiteral("Exporting flashcards…"));
        QCOMPARE(f.card(id)->message, QStringLiteral("Building your Anki deck from saved review cards."));
        // A deck of the whole workspace is requested by leaving the notebook ID out.
        // replacingKeepsPermissionsAndLeavesNoSibling covers the request that carries one.
        QVERIFY(!f.repository->firstWaiting("deck")->deck->notebookId);
        QVERIFY(f.repository->answerFile("deck"));
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        QCOMPARE(f.card(id)->title, QStringLiteral("Flashcards exported"));
        // The card is dismissed after 3000 milliseconds: at 2999 it still has to be there, and one
        // more removes it. The manual clock makes the edge exact and costs no real waiting.
        f.clock.advance(std::chrono::milliseconds(2999));
        QVERIFY(f.card(id));
        f.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!f.card(id));
    }

    void replacingKeepsPermissionsAndLeavesNoSibling()
    {
        Fixture f;
        f.loadWith(options());
        const QString target = f.place("deck.apkg");
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old deck");
        }
        // Group read without group write is set explicitly, so the result does not depend on the
        // default permissions for new files. The block above has closed the file by now.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(f.startDeck(target, AnkiExportScope::notebook(notebookA)));
        QCOMPARE(f.repository->firstWaiting("deck")->deck->notebookId, notebookA);
        QVERIFY(f.repository->answerFile("deck", "new deck"));
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        QCOMPARE(readFile(target), QByteArray("new deck"));
        // Qt reports owner, current user, group and others in one hex digit each. The mask 0x7077
        // drops the user digit, which Qt fills in from the owner's rights when the owner runs the
        // test: 0x6640 becomes 0x6040, the value that was set.
        QCOMPARE(QFile::permissions(target) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(siblingsIn(f.places.path()), QStringList{});
    }

    void unwritableFolderThenRetry()
    {
        Fixture f;
        f.loadWith(options());
        // A "folder" that is a file: the copy into the sibling cannot even start.
        const QString blocker = f.place("not-a-folder");
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString target = blocker + "/guide.pdf";
        QVERIFY(f.startGuide(target));
        const QString id = f.onlyJob();
        // The request is copied out now, while its gate is still waiting. After the answer
        // firstWaiting no longer finds it, and the retry's request is compared with this copy.
        const StudyGuideExportRequest sent = *f.repository->firstWaiting("guide")->guide;
        QVERIFY(f.repository->answerFile("guide"));
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        auto card = f.card(id);
        QCOMPARE(card->state, BackgroundActivityState::failure);
        QCOMPARE(card->title, QStringLiteral("Couldn’t export study guide"));
        QCOMPARE(card->message, saveFailed);
        QCOMPARE(card->action->label, QStringLiteral("Retry export"));
        QCOMPARE(card->action->accessibilityLabel, QStringLiteral("Retry export"));
        QCOMPARE(parkedEntries(), QStringList{});

        // Retry: a new job and card, the same request and place, no dialog; the old card goes.
        f.manager.performAction(id);
        QVERIFY(!f.card(id));
        FakeMediaRepository::settle();
        // Taken again from the model because the retry runs under an ID of its own. Using the old
        // ID from here on would look for a card that is already gone.
        const QString retried = f.onlyJob();
        QVERIFY(!retried.isEmpty());
        QVERIFY(retried != id);
        QCOMPARE(f.chooser->asked.size(), 1);
        QCOMPARE(*f.repository->firstWaiting("guide")->guide, sent);
        // The place is usable now.
        QVERIFY(QFile::remove(blocker));
        // The blocking file becomes a real folder of the same name, so the unchanged destination
        // turns valid and the retry can succeed without a new dialog.
        QVERIFY(QDir().mkpath(blocker));
        QVERIFY(f.repository->answerFile("guide", "pdf"));
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        QCOMPARE(readFile(target), QByteArray("pdf"));
        QCOMPARE(f.card(retried)->state, BackgroundActivityState::success);
    }

    void failedCopyLeavesTheExistingFile()
    {
        // The downloaded file is gone before the copy: the learner's file stays as it was.
        Fixture f;
        f.loadWith(options());
        const QString target = f.place("guide.pdf");
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("learner's file");
        }
        QVERIFY(f.startGuide(target));
        const QString id = f.onlyJob();
        // The last argument makes the answer name a file that no longer exists, so the download
        // succeeds and the step that fails is the copy.
        QVERIFY(f.repository->answerFile("guide", {}, true));
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        QCOMPARE(f.card(id)->message, saveFailed);
        QCOMPARE(readFile(target), QByteArray("learner's file"));
        // The old content alone would not show a clean end, since a half-made sibling could still
        // lie beside it. The folder is searched for that as well.
        QCOMPARE(siblingsIn(f.places.path()), QStringList{});
    }

    void failureTexts_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        const QString access = QStringLiteral("You no longer have access to this workspace.");
        QTest::newRow("unauthorized") << std::make_exception_ptr(RailwayClientError::unauthorized()) << access;
        QTest::newRow("forbidden") << std::make_exception_ptr(RailwayClientError::forbidden()) << access;
        QTest::newRow("export contract") << std::make_exception_ptr(RailwayClientError::unsupportedExportContract())
                                         << QStringLiteral("Update Tovan before exporting from this server version.");
        // For server errors the code picks the text, and the server's own message, here just "m",
        // is not shown.
        QTest::newRow("no notes") << std::make_exception_ptr(RailwayClientError::server("no_notes", "m", false))
                                  << QStringLiteral("No organized notes are ready to export yet. Ask and answer questions in a notebook first.");
        QTest::newRow("not found") << std::make_exception_ptr(RailwayClientError::server("not_found", "m", false))
                                   << QStringLiteral("The notebook selection changed. Reopen the Media menu and try again.");
        QTest::newRow("no cards") << std::make_exception_ptr(RailwayClientError::server("no_cards", "m", false))
                                  << QStringLiteral("No flashcards are ready to export yet. Organized question notes become review cards automatically.");
        // A download that cannot be put in its temporary folder reads the same to the learner as a
        // destination that cannot be written, although the advice is about the destination.
        QTest::newRow("parking failed") << std::make_exception_ptr(FileSystemError(FileSystemError::Operation::createFolder, "/x"))
                                        << saveFailed;
        // "No_Cards" differs from "no_cards" only in case and must not get the flashcard text. It
        // falls through to the general presentation, as the timeout below does, with the phrase
        // "this export" in place of the load's "export options".
        const auto other = std::make_exception_ptr(RailwayClientError::server("No_Cards", "Backend words", true));
        const TovanFailurePresentation p(other, QStringLiteral("this export"));
        QTest::newRow("codes compared exactly") << other << p.title + QStringLiteral(". ") + p.message;
        const auto timeout = std::make_exception_ptr(TransportError(TransportError::Kind::timedOut));
        const TovanFailurePresentation t(timeout, QStringLiteral("this export"));
        QTest::newRow("timed out") << timeout << t.title + QStringLiteral(". ") + t.message;
    }
    void failureTexts()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        Fixture f;
        f.loadWith(options());
        QVERIFY(f.startDeck(f.place("deck.apkg")));
        const QString id = f.onlyJob();
        QVERIFY(f.repository->fail("deck", error));
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        const auto card = f.card(id);
        QCOMPARE(card->state, BackgroundActivityState::failure);
        QCOMPARE(card->title, QStringLiteral("Couldn’t export flashcards"));
        QCOMPARE(card->message, text);
        QVERIFY(!QFile::exists(f.place("deck.apkg")));
        // A failure stays longer than a success: its card is gone by 8000 milliseconds, where a
        // success card goes at 3000.
        f.clock.advance(std::chrono::milliseconds(8000));
        QVERIFY(!f.card(id));
    }

    // What the learner is told when an export came without its length: saved when it is whole as
    // its format tells (Markdown by its last chunk, unless that ends inside a character),
    // otherwise the connection's loss, and nothing written.
    void exportsWithoutALength_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QString lost = QStringLiteral("Connection lost. The connection dropped before this export finished loading. Try again.");
        const QByteArray pdf = test::makePDF({{QStringLiteral("Cells")}});
        QTest::newRow("whole PDF") << "pdf" << pdf << QStringLiteral("Saved to guide-5.pdf.");
        // Cutting the last 40 bytes takes away the end of the file, where a PDF keeps its closing
        // marker. The transfer itself still ends normally, so only the content can show that
        // something is missing.
        QTest::newRow("PDF ended short") << "pdf" << pdf.first(pdf.size() - 40) << lost;
        QTest::newRow("Markdown") << "markdown" << QByteArray("# Cells\n\nThe smallest unit of life.\n")
                                  << QStringLiteral("Saved to guide-5.md.");
        // The byte 0xC3 opens a two-byte UTF-8 character whose second byte never comes. Markdown
        // has no end marker, so this is the one sign that the text was cut.
        QTest::newRow("Markdown ended inside a character") << "markdown" << QByteArray("# Zellen \xc3") << lost;
    }
    void exportsWithoutALength()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        ClientFixture f;
        QVERIFY(f.start());
        const auto loaded = startTask(f.model->load(true));
        // The request really travels to the server here, and there is no gate to answer by hand.
        // The test therefore waits for the result instead of calling settle.
        QTRY_VERIFY(loaded->done);
        QVERIFY(f.model->hasLoaded());
        f.rig.server.route("POST", "/v1/workspaces/aaaaaaaa-0000-4000-8000-0000000000fe/exports/study-guide",
                           chunkedExport(body));
        // The format column holds the raw value that fromRawValue reads, and that is not the file
        // extension: "markdown" is saved as md.
        const QString extension = format == QLatin1String("pdf") ? QStringLiteral("pdf") : QStringLiteral("md");
        const QString target = f.places.filePath(QStringLiteral("guide-5.") + extension);
        f.chooser->answers.append(target);
        const auto started = startTask(
            f.model->exportStudyGuide(StudyGuideExportSelection(options().notebooks, *studyGuideExportFormat::fromRawValue(format))));
        QTRY_VERIFY(started->done);
        QVERIFY(started->value && *started->value);
        // value(0) gives an empty string when the list is empty. A job that was missing at this
        // point then shows up as a failed ID comparison below and not as an out-of-range access.
        const QString id = f.model->exportTaskIDs().value(0);
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        const auto card = f.manager.visibleActivities().value(0);
        QCOMPARE(card.id, id);
        QCOMPARE(card.message, message);
        // The expected message also decides the rest: one that begins with "Saved" calls for a
        // success card and a file equal to the body, the other for a failure card and no file.
        const bool saved = message.startsWith(QStringLiteral("Saved"));
        QCOMPARE(card.state, saved ? BackgroundActivityState::success : BackgroundActivityState::failure);
        QCOMPARE(QFile::exists(target), saved);
        if (saved)
            QCOMPARE(readFile(target), body);
        QCOMPARE(siblingsIn(f.places.path()), QStringList{});
        QCOMPARE(parkedEntries(), QStringList{});
    }

    void jobsRunSideBySide()
    {
        Fixture f;
        f.loadWith(options());
        QVERIFY(f.startDeck(f.place("same.apkg")));
        // The same destination is used on purpose. A second export is neither refused nor merged
        // with the first; it gets its own job, card and request.
        QVERIFY(f.startDeck(f.place("same.apkg")));
        QCOMPARE(f.model->exportTaskIDs().size(), 2);
        QCOMPARE(f.manager.visibleActivities().size(), 2);
        QCOMPARE(f.repository->waiting("deck"), 2);
        QVERIFY(f.repository->answerFile("deck", "first"));
        // Waiting for the first job to finish before answering the second fixes the order of the
        // two writes. Without it the final content could be either one.
        QTRY_COMPARE(f.model->exportTaskIDs().size(), 1);
        QVERIFY(f.repository->answerFile("deck", "second"));
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        QCOMPARE(readFile(f.place("same.apkg")), QByteArray("second"));
    }

    void cancelDuringDownload()
    {
        Fixture f;
        f.loadWith(options());
        QVERIFY(f.startGuide(f.place("guide.pdf")));
        const QString id = f.onlyJob();
        const auto gate = f.repository->firstWaiting("guide");
        f.manager.cancel(id); // the card's Cancel button
        // The card goes at once, before the event loop has run, while the job itself still has to
        // unwind. That is why the job list is waited for and the card is not.
        QVERIFY(!f.card(id));
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        QVERIFY(gate->stopped);
        QCOMPARE(f.manager.storedCount(), 0);
        QVERIFY(!QFile::exists(f.place("guide.pdf")));
    }

    void downloadThatReturnsAfterTheCancelIsDropped()
    {
        Fixture f;
        f.loadWith(options());
        QVERIFY(f.startGuide(f.place("guide.pdf")));
        const QString id = f.onlyJob();
        const auto gate = f.repository->firstWaiting("guide");
        // The download has arrived but the job has not resumed yet when the cancel comes.
        QVERIFY(f.repository->answerFile("guide"));
        // No settle comes between the answer and the cancel, since it would let the job go on and
        // write the file. The order of these two calls is the whole case.
        f.manager.cancel(id);
        QTRY_VERIFY(f.model->exportTaskIDs().isEmpty());
        // The repository call ended with a file and not through its stop, so the job itself has to
        // notice the cancel afterwards. It then removes the downloaded file, which the empty
        // parking folder shows, and writes nothing to the destination.
        QVERIFY(!gate->stopped);
        QVERIFY(!QFile::exists(f.place("guide.pdf")));
        QCOMPARE(parkedEntries(), QStringList{});
        QCOMPARE(f.manager.storedCount(), 0);
    }

    void runningJobKeepsTheModel()
    {
        Fixture f;
        f.loadWith(options());
        QVERIFY(f.startDeck(f.place("deck.apkg")));
        const std::weak_ptr<WorkspaceMediaModel> weak = f.model;
        // This drops the fixture's own reference, so what keeps the model alive from here is the
        // running job. Helpers that go through model, such as onlyJob, cannot be used after it.
        f.model.reset(); // the workspace screen goes
        QVERIFY(!weak.expired());
        QVERIFY(f.repository->answerFile("deck", "kept"));
        // The job's reference goes when the job ends, so the model is destroyed then and does not
        // linger. The expired pointer also serves as the sign that the file can be read.
        QTRY_VERIFY(weak.expired());
        QCOMPARE(readFile(f.place("deck.apkg")), QByteArray("kept"));
    }

    void jobWhoseModelWentBeforeItStartedDoesNothing()
    {
        Fixture f;
        f.loadWith(options());
        f.chooser->answers.append(f.place("deck.apkg"));
        // startDeck is not used because it settles, and that would let the job take its first
        // step. Here the start is left exactly between storing the card and running the task.
        auto started = startTask(f.model->exportAnkiDeck(AnkiExportScope::workspace()));
        // The start returned, the job's task has not run yet.
        QVERIFY(started->done);
        QCOMPARE(f.manager.storedCount(), 1);
        // Before its first step the job does not hold the model, unlike the one in
        // runningJobKeepsTheModel, so this ends the model's life. When the task does run it finds
        // no model and sends no request.
        f.model.reset();
        FakeMediaRepository::settle();
        QCOMPARE(f.repository->waiting("deck"), 0);
        // Its card stays in progress until the learner cancels it.
        const QString id = f.manager.order().first();
        QCOMPARE(f.card(id)->state, BackgroundActivityState::inProgress);
        f.manager.cancel(id);
        QCOMPARE(f.manager.storedCount(), 0);
    }
};

TOVAN_TEST(WorkspaceMediaModelTest)
#include "tst_WorkspaceMediaModel.moc"
