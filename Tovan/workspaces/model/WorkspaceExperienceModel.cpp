/*
 * Holds one workspace's loaded projection, its notebook selection and the state of notebook
 * deletions, and signals their changes. Successful creations, deletions and processed sources lead
 * to a refresh, which fetches the projection and then runs the quiz and review loads in turn.
 * Longer operations are coroutines that take a QPointer to the model and test it after a wait
 * before touching members. What they need across a wait, such as the repository pointer and the
 * section callbacks, is copied to locals first. m_refreshToken lets the latest refresh win, while
 * m_isDeletingNotebook admits one deletion at a time.
 */
#include "workspaces/model/WorkspaceExperienceModel.h"

#include "foundation/UnsentTextStore.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "backend/repositories/WorkspaceExperienceRepository.h"
#include "foundation/TextFolding.h"
#include "foundation/UuidText.h"
#include "notes/model/WorkspaceNotesModel.h"
#include "review/model/WorkspaceReviewModel.h"
#include "exports/model/WorkspaceMediaModel.h"
#include "backend/repositories/SourceRepository.h"
#include "ui-kit/BackgroundActivityManager.h"

namespace tovan {

const QString WorkspaceExperienceModel::failureSubject = QStringLiteral("this workspace");
const QString WorkspaceExperienceModel::staleSuffix = QStringLiteral(". Showing the most recent workspace data.");
const QString WorkspaceExperienceModel::creationFailure =
    QStringLiteral("The notebook couldn\u2019t be created. Check your connection and try again.");
const QString WorkspaceExperienceModel::deletionActivityPrefix = QStringLiteral("notebook-deletion.");

// A start in the media section opens the overview instead. Members are set directly, so these
// initial values emit no signals.
WorkspaceExperienceModel::WorkspaceExperienceModel(QUuid workspaceID, WorkspaceSection section,
                                                   std::optional<TovanExportDestination> pendingMediaDeepLink,
                                                   Services services, Sections sections, QObject* parent)
    : QObject(parent),
      m_section(section == WorkspaceSection::media ? WorkspaceSection::overview : section),
      m_pendingMediaDeepLink(pendingMediaDeepLink), m_workspaceID(workspaceID), m_services(std::move(services)),
      m_sections(std::move(sections))
{
    // Default loaders are filled in only where the caller gave a model but no callback. They hold
    // a QPointer, so a section model destroyed later turns its load into a no-op.
    if (!m_sections.loadQuizzes && m_sections.quizzes) {
        QPointer<WorkspaceQuizzesModel> quizzes = m_sections.quizzes;
        m_sections.loadQuizzes = [quizzes]() -> QCoro::Task<void> {
            if (quizzes)
                co_await quizzes->load(false);
        };
    }
    if (!m_sections.loadReview && m_sections.review) {
        QPointer<WorkspaceReviewModel> review = m_sections.review;
        m_sections.loadReview = [review](QList<WorkspaceNotebook> notebooks) -> QCoro::Task<void> {
            if (review)
                co_await review->load(std::move(notebooks), false);
        };
    }
    // Guarantees a callable, so processSources can call it without a check.
    if (!m_services.startProcessing)
        m_services.startProcessing = [](SourceProcessingCoordinator::Batch batch,
                                        std::shared_ptr<SourceProcessingCoordinator> coordinator) {
            SourceProcessingCoordinator::start(std::move(coordinator), std::move(batch));
        };
}

WorkspaceExperienceModel::~WorkspaceExperienceModel() = default;

const WorkspaceProjection* WorkspaceExperienceModel::projection() const
{
    const Loaded* l = loaded();
    return l ? &l->projection : nullptr;
}

void WorkspaceExperienceModel::setState(State state)
{
    // Every write announces itself, also of an equal value.
    m_state = std::move(state);
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

// The setters from here on share one pattern: an equal value returns early, and the field is
// written before the signals so that listeners read the new value.
void WorkspaceExperienceModel::setSection(WorkspaceSection section)
{
    if (m_section == section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
    Q_EMIT changed();
}

void WorkspaceExperienceModel::setSelectedNotebookIDs(QSet<QUuid> ids)
{
    if (m_selectedNotebookIDs == ids)
        return;
    m_selectedNotebookIDs = std::move(ids);
    Q_EMIT selectedNotebookIDsChanged();
    Q_EMIT changed();
}

void WorkspaceExperienceModel::setDeletingNotebookIDs(QList<QUuid> ids)
{
    if (m_deletingNotebookIDs == ids)
        return;
    m_deletingNotebookIDs = std::move(ids);
    Q_EMIT deletingNotebookIDsChanged();
    Q_EMIT changed();
}

void WorkspaceExperienceModel::setMutationError(std::optional<QString> error)
{
    if (m_mutationError == error)
        return;
    m_mutationError = std::move(error);
    Q_EMIT mutationErrorChanged();
    Q_EMIT changed();
}

void WorkspaceExperienceModel::setDeletingNotebook(bool deleting)
{
    if (m_isDeletingNotebook == deleting)
        return;
    m_isDeletingNotebook = deleting;
    Q_EMIT isDeletingNotebookChanged();
    Q_EMIT changed();
}

void WorkspaceExperienceModel::setPendingMediaDeepLink(std::optional<TovanExportDestination> destination)
{
    if (m_pendingMediaDeepLink == destination)
        return;
    m_pendingMediaDeepLink = destination;
    Q_EMIT pendingMediaDeepLinkChanged();
    Q_EMIT changed();
}

// ---- Refresh -------------------------------------------------------------------------------------

QCoro::Task<void> WorkspaceExperienceModel::refresh()
{
    return runRefresh(QPointer<WorkspaceExperienceModel>(this));
}

QCoro::Task<void> WorkspaceExperienceModel::runRefresh(QPointer<WorkspaceExperienceModel> self)
{
    if (!self)
        co_return;
    // The newest refresh owns the state: one that finishes after a later one began (a start-up load
    // overtaken by a creation's) would lay older data or a stale notice over fresher data.
    const QUuid token = QUuid::createUuid();
    self->m_refreshToken = token;
    // Marks the data as refreshing while the old projection stays available. With nothing loaded
    // yet, the state is left as it is.
    if (const Loaded* l = self->loaded())
        self->setState(Loaded{l->projection, true, std::nullopt});

    const QUuid workspaceID = self->m_workspaceID;
    const std::shared_ptr<const WorkspaceExperienceRepository> repository = self->m_services.repository;
    std::optional<WorkspaceProjection> fresh;
    std::exception_ptr failure;
    try {
        if (!repository)
            throw std::runtime_error("no workspace repository");
        fresh = co_await repository->fetchProjection(workspaceID);
    } catch (...) {
        failure = std::current_exception();
    }
    // The model may be gone, or a newer refresh may own the state; either way this result, success
    // or failure, is dropped.
    if (!self || self->m_refreshToken != token)
        co_return;

    if (failure) {
        const TovanFailurePresentation presentation(failure, failureSubject);
        // The backend says the workspace no longer exists: what was typed in it can reach nothing.
        if (presentation.kind == TovanFailureKind::deleted && self->m_services.unsentText)
            self->m_services.unsentText->discardWorkspace(self->m_services.accountID, workspaceID);
        // With data at hand a failure keeps it and adds a notice; the suffix brings its own full
        // stop after the title. Only a model with nothing loaded goes to Failed.
        if (const Loaded* l = self->loaded())
            self->setState(Loaded{l->projection, false, presentation.title + staleSuffix});
        else
            self->setState(Failed{presentation});
        co_return;
    }

    // This copy and the draft check must both come before *fresh is moved into the state; the
    // review load uses the copy after another wait.
    const QList<WorkspaceNotebook> notebooks = fresh->notebooks;
    self->discardDraftsOfGoneNotebooks(*fresh);
    self->setState(Loaded{std::move(*fresh), false, std::nullopt});
    if (self->m_sections.loadQuizzes) {
        // The local copy keeps the callable and its captures alive while it is awaited, even if
        // the model is destroyed meanwhile.
        auto load = self->m_sections.loadQuizzes;
        co_await load();
    }
    // A newer refresh is left to run its own review load, so this one stops.
    if (!self || self->m_refreshToken != token)
        co_return;
    if (self->m_sections.loadReview) {
        auto load = self->m_sections.loadReview;
        co_await load(notebooks);
    }
}

// ---- Creation ------------------------------------------------------------------------------------

QString WorkspaceExperienceModel::preparedTitle(const QString& title)
{
    // Trimming comes first so that leading blanks don't use up titleLimit.
    return text::graphemePrefix(text::trimmed(title), titleLimit);
}

QCoro::Task<std::optional<WorkspaceNotebook>> WorkspaceExperienceModel::createNotebook(QString title, QUuid id)
{
    return runCreation(QPointer<WorkspaceExperienceModel>(this), std::move(title), id);
}

QCoro::Task<std::optional<WorkspaceNotebook>> WorkspaceExperienceModel::runCreation(QPointer<WorkspaceExperienceModel> self,
                                                                                    QString title, QUuid id)
{
    const QString prepared = preparedTitle(title);
    // A blank title ends here without an error message, and nothing is sent.
    if (!self || prepared.isEmpty())
        co_return std::nullopt;
    const std::shared_ptr<const WorkspaceExperienceRepository> repository = self->m_services.repository;
    const QUuid workspaceID = self->m_workspaceID;
    std::optional<WorkspaceNotebook> created;
    try {
        if (!repository)
            throw std::runtime_error("no workspace repository");
        created = co_await repository->createNotebook(id, workspaceID, prepared);
    } catch (...) {
        created.reset();
    }
    // Without the model there is nothing to refresh, but the caller still learns whether the
    // notebook was created.
    if (!self)
        co_return created;
    if (!created) {
        self->setMutationError(creationFailure);
        co_return std::nullopt;
    }
    // Awaited so that the caller gets the notebook only after the reload was attempted. A failed
    // fetch shows in the state and doesn't change this result.
    co_await self->refresh();
    co_return created;
}

// ---- Deletion ------------------------------------------------------------------------------------

void WorkspaceExperienceModel::requestDelete(const QList<QUuid>& ids)
{
    const Loaded* l = loaded();
    if (!l) {
        setDeletingNotebookIDs({});
        return;
    }
    // Walking the projection gives its order and drops IDs it doesn't hold: asking for C, A and X
    // in a list of A, B, C yields A, C.
    const QSet<QUuid> asked(ids.begin(), ids.end());
    QList<QUuid> shown;
    for (const WorkspaceNotebook& notebook : l->projection.notebooks)
        if (asked.contains(notebook.id) && !shown.contains(notebook.id))
            shown.append(notebook.id);
    setDeletingNotebookIDs(std::move(shown));
}

WorkspaceExperienceModel::DeletionTexts WorkspaceExperienceModel::deletionTexts(qsizetype count)
{
    // runDeletion passes the count without duplicates, so the same ID given twice still reads as
    // one notebook.
    if (count == 1)
        return {QStringLiteral("Deleting notebook…"),
                QStringLiteral("Removing it from this workspace."),
                QStringLiteral("Notebook deleted"),
                QStringLiteral("It was removed from this workspace."),
                QStringLiteral("Couldn\u2019t delete notebook"),
                QStringLiteral("The notebook couldn\u2019t be deleted.")};
    return {QStringLiteral("Deleting %1 notebooks…").arg(count),
            QStringLiteral("Removing them from this workspace."),
            QStringLiteral("Notebooks deleted"),
            QStringLiteral("They were removed from this workspace."),
            QStringLiteral("Couldn\u2019t delete notebooks"),
            QStringLiteral("The selected notebooks couldn\u2019t be deleted.")};
}

QString WorkspaceExperienceModel::activityID(const QUuid& id)
{
    return deletionActivityPrefix + uuid::upper(id);
}

void WorkspaceExperienceModel::discardDraftsOfGoneNotebooks(const WorkspaceProjection& projection)
{
    // Judged only on the whole list: one shorter than the workspace's count may leave some out.
    UnsentTextStore* unsent = m_services.unsentText;
    // With 20 notebooks listed and a count of 25, nothing is discarded, since an ID missing from
    // the list proves nothing.
    if (!unsent || projection.notebooks.size() < projection.metrics.notebookCount)
        return;
    QSet<QUuid> listed;
    for (const WorkspaceNotebook& notebook : projection.notebooks)
        listed.insert(notebook.id);
    const QUuid workspace = m_workspaceID;
    // Touches composer drafts of this workspace only; other places and workspaces keep theirs.
    unsent->discard(m_services.accountID, [&](const UnsentTextStore::Entry& e) {
        return e.key.place == UnsentTextStore::Place::composer && e.workspace == workspace && !listed.contains(e.key.id);
    });
}

QCoro::Task<bool> WorkspaceExperienceModel::deleteNotebooks(QList<QUuid> ids)
{
    return runDeletion(QPointer<WorkspaceExperienceModel>(this), std::move(ids));
}

QCoro::Task<bool> WorkspaceExperienceModel::runDeletion(QPointer<WorkspaceExperienceModel> self, QList<QUuid> ids)
{
    QList<QUuid> unique;
    for (const QUuid& id : ids)
        if (!unique.contains(id))
            unique.append(id);
    if (!self || self->m_isDeletingNotebook || unique.isEmpty())
        co_return false;

    // Nothing suspends between the check above and raising the flag, so a second call can't slip
    // in. The IDs set by requestDelete are withdrawn now that the deletion has begun.
    self->setDeletingNotebookIDs({});
    self->setDeletingNotebook(true);
    self->setMutationError(std::nullopt);

    const DeletionTexts texts = deletionTexts(unique.size());
    // Manager, handle, texts and repository live in locals: the card has to be finished even when
    // the model is destroyed during the request.
    QPointer<BackgroundActivityManager> manager(self->m_services.backgroundActivities);
    const QUuid activity = self->m_services.makeActivityID ? self->m_services.makeActivityID() : QUuid::createUuid();
    BackgroundActivityHandle handle;
    if (manager)
        handle = manager->begin(activityID(activity), texts.runningTitle, texts.runningMessage, std::nullopt,
                                deletionPresentationDelay);

    const std::shared_ptr<const WorkspaceExperienceRepository> repository = self->m_services.repository;
    const QUuid workspaceID = self->m_workspaceID;
    // Only a normal return from the request sets this to true. The follow-up work sits outside the
    // handler because C++ forbids co_await inside a catch block.
    bool deleted = false;
    try {
        if (!repository)
            throw std::runtime_error("no workspace repository");
        co_await repository->deleteNotebooks(unique, workspaceID);
        deleted = true;
    } catch (...) {
        deleted = false;
    }

    if (!deleted) {
        if (self)
            self->setMutationError(texts.failureMessage);
        if (manager)
            manager->finish(handle, BackgroundActivityState::failure, texts.failureTitle, texts.failureMessage);
        // A request that timed out may still have removed some of them: show what the workspace
        // holds now rather than notebooks that may be gone.
        if (self)
            co_await self->refresh();
        // The model is tested again after each wait, because it can be destroyed during any of
        // them.
        if (self && self->m_sections.reloadSources) {
            auto reload = self->m_sections.reloadSources;
            co_await reload();
        }
        // The flag drops only after both reloads, so a new deletion can't start while the list may
        // still be out of date.
        if (self)
            self->setDeletingNotebook(false);
        co_return false;
    }

    // Done by ID rather than left to refresh, which skips its draft check when the fetch fails or
    // the list is incomplete.
    if (self && self->m_services.unsentText)
        self->m_services.unsentText->discardNotebooks(self->m_services.accountID, QSet<QUuid>(unique.begin(), unique.end()));
    if (self) {
        // Edited as a copy and written once, so listeners get one signal, and none when no deleted
        // notebook was selected.
        QSet<QUuid> selection = self->m_selectedNotebookIDs;
        for (const QUuid& id : unique)
            selection.remove(id);
        self->setSelectedNotebookIDs(std::move(selection));
        co_await self->refresh();
    }
    if (self && self->m_sections.reloadSources) {
        auto reload = self->m_sections.reloadSources;
        co_await reload();
    }
    // Finished whether or not the model still exists, and as a success even if the refresh failed,
    // because the deletion itself went through.
    if (manager)
        manager->finish(handle, BackgroundActivityState::success, texts.successTitle, texts.successMessage);
    if (self)
        self->setDeletingNotebook(false);
    co_return true;
}

// ---- Sources -------------------------------------------------------------------------------------

void WorkspaceExperienceModel::processSources(QList<SourceProcessingInput> inputs)
{
    // Processing can outlast this model, so the completion holds a QPointer and does nothing once
    // the model is gone.
    QPointer<WorkspaceExperienceModel> weak(this);
    auto completion = [weak]() -> QCoro::Task<void> {
        if (!weak)
            co_return;
        // Sources are reloaded before the projection, and the model is tested again between the
        // two waits.
        if (weak->m_sections.reloadSources) {
            auto reload = weak->m_sections.reloadSources;
            co_await reload();
        }
        if (weak)
            co_await weak->refresh();
    };
    m_services.startProcessing(SourceProcessingCoordinator::Batch{m_workspaceID, std::move(inputs), false,
                                                                  m_sections.sourceRepository.get(), std::nullopt,
                                                                  std::move(completion), m_services.navigateToSources},
                               m_services.sourceProcessing);
}

} // namespace tovan
