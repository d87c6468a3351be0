/*
 * Loads a workspace's export options and runs its export jobs. An export call checks the loaded
 * options, asks for a destination and hands a request to startExport, which puts up a card,
 * records a stop source and schedules runExport on the event loop. That coroutine downloads,
 * writes, cleans up and then finishes the card. The options must be loaded before an export can
 * start. Loads supersede one another through a generation counter, while export jobs are
 * independent, each with its own id and stop source. Waiting coroutines hold the model strongly,
 * whereas card actions that call back into it hold it weakly.
 */
#include "exports/model/WorkspaceMediaModel.h"

#include "backend/RailwayClientError.h"
#include "backend/client/ExportFileNames.h"
#include "backend/repositories/WorkspaceMediaRepository.h"
#include "exports/model/ExportDestinationChoosing.h"
#include "exports/model/ExportFailureMessages.h"
#include "exports/model/ExportFiles.h"
#include "foundation/ErrorDescription.h"
#include "foundation/UuidText.h"
#include "platform/desktop/RevealInFileManager.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace tovan {

namespace {

// The texts of a job's card, by its kind.
struct JobTexts {
    QString runningTitle;
    QString runningMessage;
    QString successTitle;
    QString failureTitle;
};

// The object is static, so the reference runExport keeps across its suspensions stays valid.
const JobTexts& studyGuideTexts()
{
    static const JobTexts texts{QStringLiteral("Exporting study guide…"),
                                QStringLiteral("Building the document from your saved notes."),
                                QStringLiteral("Study guide exported"), QStringLiteral("Couldn’t export study guide")};
    return texts;
}

const JobTexts& ankiTexts()
{
    static const JobTexts texts{QStringLiteral("Exporting flashcards…"),
                                QStringLiteral("Building your Anki deck from saved review cards."),
                                QStringLiteral("Flashcards exported"), QStringLiteral("Couldn’t export flashcards")};
    return texts;
}

// "Show in file manager" found none to ask: a card of its own says so and where the file is.
void announceNoFileManager(BackgroundActivityManager& cards, const QString& path)
{
    // A fresh UUID gives each announcement an id of its own. The card is begun and finished back
    // to back because there is no work to wait for.
    const BackgroundActivityHandle handle = cards.begin(QStringLiteral("export-reveal-") + uuid::upper(uuid::make()),
                                                        QStringLiteral("No file manager"), QString());
    cards.finish(handle, BackgroundActivityState::failure, QStringLiteral("No file manager"),
                 QStringLiteral("This computer has no file manager to show the export in. It was saved to ")
                     + QDir::toNativeSeparators(path) + u'.');
}

} // namespace

// Ownership by a shared_ptr is what shared_from_this in the coroutines depends on; without such an
// owner it throws std::bad_weak_ptr.
std::shared_ptr<WorkspaceMediaModel> WorkspaceMediaModel::create(Services services)
{
    return std::make_shared<WorkspaceMediaModel>(Private{}, std::move(services));
}

// The second member is initialized from m_services, not from the moved-from parameter. This relies
// on m_services being declared first in the class, since members are initialized in declaration
// order.
WorkspaceMediaModel::WorkspaceMediaModel(Private, Services services)
    : m_services(std::move(services)), m_backgroundActivities(m_services.backgroundActivities)
{
    if (!m_services.revealExportedFile)
        m_services.revealExportedFile = [](const QString& path, std::function<void()> unavailable) {
            revealInFileManager(path, {}, std::move(unavailable));
        };
}

WorkspaceMediaModel::~WorkspaceMediaModel() = default;

// The pointer leads into m_state, so it is valid only until the next state change and must not be
// kept across a suspension. The export methods copy the options for their own use.
const WorkspaceExportOptions* WorkspaceMediaModel::loadedOptions() const
{
    const auto* loaded = std::get_if<Loaded>(&m_state);
    return loaded ? &loaded->options : nullptr;
}

// An equal state emits nothing. Otherwise the member is written before the signals go out, so a
// slot that reads the model sees the new value.
void WorkspaceMediaModel::setState(State state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

void WorkspaceMediaModel::setHasLoaded(bool loaded)
{
    if (loaded == m_hasLoaded)
        return;
    m_hasLoaded = loaded;
    Q_EMIT hasLoadedChanged();
    Q_EMIT changed();
}

// Runs the fetch and turns its outcome into one of three states: loaded, idle after a stop, or
// failed with a message. Without `force` it returns at once when options were accepted earlier.
QCoro::Task<void> WorkspaceMediaModel::load(bool force, std::stop_token stop)
{
    if (!force && m_hasLoaded)
        co_return;
    // Keeps the model alive while the fetch is awaited, even if the caller lets go of it.
    auto self = shared_from_this();
    // The running load, if any, is superseded: stopped, and its outcome ignored.
    if (m_loadStop.stop_possible())
        m_loadStop.request_stop();
    // Copies of a stop_source share one state, so a later load that stops m_loadStop also stops
    // the token given to this fetch.
    std::stop_source own;
    m_loadStop = own;
    // Tells this load, once it resumes, whether another has begun. If load 1 is waiting when load
    // 2 starts, the counter becomes 2 and load 1 returns without touching the state.
    const quint64 generation = ++m_loadGeneration;
    setState(Loading{});

    std::optional<WorkspaceExportOptions> options;
    std::exception_ptr failure;
    {
        // Passes a stop from the caller's token on to this load's own source, so the fetch needs
        // to watch just one token. If the caller has already stopped, the callback runs right
        // here. The enclosing block ends the registration once the fetch is over.
        std::stop_callback forward(stop, [own]() mutable { own.request_stop(); });
        try {
            options = co_await m_services.repository->fetchExportOptions(m_services.workspaceID, own.get_token());
            // The client's four tests once more, and the options must be this workspace's.
            if (!options->isSupportedContract() || options->workspace.id != m_services.workspaceID)
                throw RailwayClientError::unsupportedExportContract();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (generation != m_loadGeneration)
        co_return;
    // Reached only by the latest load. With no stop state left, the next load finds nothing to
    // stop.
    m_loadStop = std::stop_source(std::nostopstate);
    if (!failure) {
        // Set before the state, so slots of stateChanged that see Loaded also see hasLoaded as
        // true.
        setHasLoaded(true);
        setState(Loaded{std::move(*options)});
        co_return;
    }
    // Tested before the failure path, so that a stop shows no error text.
    if (isTaskCancellation(failure)) {
        setState(Idle{});
        co_return;
    }
    setHasLoaded(false);
    setState(Failed{exportOptionsFailureMessage(failure)});
}

// Resolves to true as soon as the job is scheduled; whether the download succeeds is told by the
// card. Missing options, an empty selection or a declined destination give false and start
// nothing.
QCoro::Task<bool> WorkspaceMediaModel::exportStudyGuide(StudyGuideExportSelection selection)
{
    const WorkspaceExportOptions* shown = loadedOptions();
    if (!shown)
        co_return false;
    const WorkspaceExportOptions options = *shown;
    if (selection.selectedNotebookIDs.isEmpty())
        co_return false;
    auto self = shared_from_this();
    const QString suggested = exportFileNames::defaultStudyGuideFileName(options.workspace.name, selection.format);
    const QString extension = studyGuideExportFormat::fileExtension(selection.format);
    // A copy of the shared pointer keeps the chooser alive until it has answered.
    const std::shared_ptr<ExportDestinationChoosing> chooser = m_services.destinationChooser;
    const std::optional<QString> destination = co_await chooser->destination(suggested, extension);
    if (!destination)
        co_return false;
    startExport(selection.request(), *destination);
    co_return true;
}

// Works like exportStudyGuide, but refuses a scope without cards before any destination is asked
// for.
QCoro::Task<bool> WorkspaceMediaModel::exportAnkiDeck(AnkiExportScope scope)
{
    const WorkspaceExportOptions* shown = loadedOptions();
    if (!shown)
        co_return false;
    const WorkspaceExportOptions options = *shown;
    std::optional<QString> notebookTitle;
    if (scope.isWorkspace()) {
        if (options.totals.cardCount <= 0)
            co_return false;
    } else {
        // The notebook is looked up in the loaded options, so an id that is not among them is
        // refused just like a notebook with 0 cards.
        const auto notebook = std::find_if(options.notebooks.cbegin(), options.notebooks.cend(),
                                           [&scope](const ExportNotebookOption& n) { return n.id == *scope.notebookID; });
        if (notebook == options.notebooks.cend() || notebook->cardCount < 1)
            co_return false;
        notebookTitle = notebook->title;
    }
    auto self = shared_from_this();
    const QString suggested = exportFileNames::ankiDeckFileName(options.workspace.name, notebookTitle);
    const std::shared_ptr<ExportDestinationChoosing> chooser = m_services.destinationChooser;
    const std::optional<QString> destination = co_await chooser->destination(suggested, QStringLiteral("apkg"));
    if (!destination)
        co_return false;
    AnkiExportRequest request;
    request.notebookId = scope.notebookID;
    startExport(request, *destination);
    co_return true;
}

// Sets up the card and the stop source now and leaves the work itself to a later turn of the event
// loop. Each call makes a new id, so a retry is a separate job with a separate card.
void WorkspaceMediaModel::startExport(ExportJob job, QString destination)
{
    const QString id = activityPrefix() + uuid::upper(uuid::make());
    const JobTexts& texts = std::holds_alternative<StudyGuideExportRequest>(job) ? studyGuideTexts() : ankiTexts();
    const std::weak_ptr<WorkspaceMediaModel> weak = weak_from_this();
    // Stands in when there is no activity manager: runExport still needs handle.id to remove its
    // entry from m_exportTasks.
    BackgroundActivityHandle handle{id, 0};
    if (m_backgroundActivities) {
        BackgroundActivityAction cancel{QStringLiteral("Cancel export"), QStringLiteral("Cancel export"), [weak, id] {
                                            if (const auto model = weak.lock())
                                                model->cancelExport(id);
                                        }};
        handle = m_backgroundActivities->begin(id, texts.runningTitle, texts.runningMessage, std::nullopt,
                                               BackgroundActivityManager::Delay::zero(), std::move(cancel));
    }
    std::stop_source stop;
    // Stored before the job starts, so a cancel that comes first is not lost: the token shares
    // this source's state and is already stopped when runExport receives it.
    m_exportTasks.insert(id, stop);
    // Started from the event loop, holding the model only weakly until then: a job whose model has
    // gone before it starts does nothing.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [weak, job = std::move(job), destination = std::move(destination), handle,
                        token = stop.get_token()] {
                           if (const auto model = weak.lock())
                               runExport(model, job, destination, handle, token);
                       });
}

// Only requests the stop; runExport notices it and does the cleaning up. An id that is no longer
// listed is ignored.
void WorkspaceMediaModel::cancelExport(const QString& id)
{
    // The entry stays until the job's body ends.
    const auto found = m_exportTasks.find(id);
    if (found != m_exportTasks.end())
        found->request_stop();
}

// The body of one job. It is static and takes `self` by value, so the coroutine frame itself owns
// the model until the job ends. Errors are stored rather than handled in the catch block, because
// co_await is not allowed inside a handler and the cleanup below has to await.
QCoro::Task<void> WorkspaceMediaModel::runExport(std::shared_ptr<WorkspaceMediaModel> self, ExportJob job,
                                                 QString destination, BackgroundActivityHandle handle,
                                                 std::stop_token stop)
{
    const bool studyGuide = std::holds_alternative<StudyGuideExportRequest>(job);
    const JobTexts& texts = studyGuide ? studyGuideTexts() : ankiTexts();
    const std::shared_ptr<const WorkspaceMediaRepository> repository = self->m_services.repository;
    std::optional<DownloadedExport> downloaded;
    std::exception_ptr failure;
    try {
        if (studyGuide)
            downloaded = co_await repository->downloadStudyGuide(self->m_services.workspaceID,
                                                                 std::get<StudyGuideExportRequest>(job), stop);
        else
            downloaded = co_await repository->downloadAnkiDeck(self->m_services.workspaceID,
                                                               std::get<AnkiExportRequest>(job), stop);
        // A download that came back after the cancel is dropped: nothing is written.
        if (stop.stop_requested())
            throw TaskCancelledError();
        co_await exportFiles::writeDownloadedExport(downloaded->temporaryFileURL.toLocalFile(), destination, stop);
    } catch (...) {
        failure = std::current_exception();
    }
    // Set whenever the download came back, even if the job was cancelled or the write failed
    // afterwards, so the temporary file is removed in those cases too.
    if (downloaded) {
        // On a worker: unlinking a file of some hundred megabytes takes tens of milliseconds.
        QFuture<void> removing = QtConcurrent::run(&exportFiles::removeDownloadedExport,
                                                     downloaded->temporaryFileURL.toLocalFile());
        co_await removing;
    }

    // Read after the last suspension: the QPointer is null if the manager was destroyed while the
    // job ran, and the card is then left alone.
    BackgroundActivityManager* manager = self->m_backgroundActivities;
    if (!failure) {
        if (manager) {
            // The action captures the function and the path instead of the model, so the success
            // card keeps working after the model has gone.
            const auto reveal = self->m_services.revealExportedFile;
            const QPointer<BackgroundActivityManager> cards(manager);
            BackgroundActivityAction show{QStringLiteral("Show in file manager"),
                                          QStringLiteral("Show exported file in the file manager"),
                                          [reveal, destination, cards] {
                                              reveal(destination, [cards, destination] {
                                                  if (cards)
                                                      announceNoFileManager(*cards, destination);
                                              });
                                          }};
            manager->finish(handle, BackgroundActivityState::success, texts.successTitle,
                            QStringLiteral("Saved to ") + QFileInfo(destination).fileName() + u'.', std::nullopt,
                            std::move(show));
        }
    } else if (!isTaskCancellation(failure) && manager) {
        // A retry sends the very request of this attempt to the same place, without asking again.
        const std::weak_ptr<WorkspaceMediaModel> weak = self;
        BackgroundActivityAction retry{QStringLiteral("Retry export"), QStringLiteral("Retry export"),
                                       [weak, job, destination] {
                                           if (const auto model = weak.lock())
                                               model->startExport(job, destination);
                                       }};
        manager->finish(handle, BackgroundActivityState::failure, texts.failureTitle, exportFailureMessage(failure),
                        std::nullopt, std::move(retry));
    }
    // Reached after success, failure and cancellation alike; until then exportTaskIDs still lists
    // the job.
    self->m_exportTasks.remove(handle.id);
}

} // namespace tovan
