#pragma once

#include "backend/TovanFailurePresentation.h"
#include "contracts/workspaces/WorkspaceProjection.h"
#include "home/model/HomeDestination.h"
#include "assessments/model/WorkspaceQuizzesModel.h"
#include "notes/model/WorkspaceNotesModel.h"
#include "review/model/WorkspaceReviewModel.h"
#include "sources/model/SourceProcessingCoordinator.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tovan {

class BackgroundActivityManager;
class SourceRepository;
class UnsentTextStore;
class WorkspaceExperienceRepository;
class WorkspaceMediaModel;

// The state of one open workspace screen: its projection, the open section, notebook creation and
// deletion, and the section models the screen and its tabs reach through it. Main thread.
class WorkspaceExperienceModel : public QObject {
    Q_OBJECT
public:
    struct Loaded {
        WorkspaceProjection projection;
        bool refreshing = false;
        std::optional<QString> staleMessage;
        friend bool operator==(const Loaded&, const Loaded&) = default;
    };
    struct Failed {
        TovanFailurePresentation presentation;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Loading {
        friend bool operator==(const Loading&, const Loading&) = default;
    };
    using State = std::variant<Loaded, Failed, Loading>;

    // The section models, built by the owner and only held here. The sources section is reached
    // through what this model needs of it: its repository and its reload.
    struct Sections {
        QPointer<QObject> sources;
        std::shared_ptr<const SourceRepository> sourceRepository;
        std::function<QCoro::Task<void>()> reloadSources;
        QPointer<WorkspaceNotesModel> notes;
        QPointer<WorkspaceReviewModel> review;
        QPointer<WorkspaceQuizzesModel> quizzes;
        std::shared_ptr<WorkspaceMediaModel> media;
        // How a fresh projection reaches the quizzes and review models (their loads by default).
        std::function<QCoro::Task<void>()> loadQuizzes;
        std::function<QCoro::Task<void>(QList<WorkspaceNotebook>)> loadReview;
    };

    struct Services {
        std::shared_ptr<const WorkspaceExperienceRepository> repository;
        BackgroundActivityManager* backgroundActivities = nullptr;
        std::shared_ptr<SourceProcessingCoordinator> sourceProcessing;
        std::function<void()> navigateToSources;
        // How source processing is started; startSourceProcessing when empty.
        std::function<void(SourceProcessingCoordinator::Batch, std::shared_ptr<SourceProcessingCoordinator>)> startProcessing;
        std::function<QUuid()> makeActivityID; // a fresh UUID when empty
        // Where the account's typed texts wait; those of notebooks found gone go from it.
        UnsentTextStore* unsentText = nullptr;
        QUuid accountID;
    };

    static constexpr std::chrono::milliseconds deletionPresentationDelay{700};
    static const QString failureSubject;     // "this workspace"
    static const QString staleSuffix;        // ". Showing the most recent workspace data."
    static const QString creationFailure;    // "The notebook couldn’t be created. …"
    static const QString deletionActivityPrefix; // "notebook-deletion."
    static constexpr int titleLimit = 80;

    WorkspaceExperienceModel(QUuid workspaceID, WorkspaceSection section,
                             std::optional<TovanExportDestination> pendingMediaDeepLink, Services services,
                             Sections sections, QObject* parent = nullptr);
    ~WorkspaceExperienceModel() override;

    const State& state() const { return m_state; }
    const Loaded* loaded() const { return std::get_if<Loaded>(&m_state); }
    const WorkspaceProjection* projection() const;
    WorkspaceSection section() const { return m_section; }
    void setSection(WorkspaceSection section);
    const QString& notebookSearch() const { return m_notebookSearch; }
    int notebookPage() const { return m_notebookPage; }
    const QSet<QUuid>& selectedNotebookIDs() const { return m_selectedNotebookIDs; }
    void setSelectedNotebookIDs(QSet<QUuid> ids);
    const QList<QUuid>& deletingNotebookIDs() const { return m_deletingNotebookIDs; }
    void setDeletingNotebookIDs(QList<QUuid> ids);
    const std::optional<QString>& mutationError() const { return m_mutationError; }
    void setMutationError(std::optional<QString> error);
    bool isDeletingNotebook() const { return m_isDeletingNotebook; }
    const std::optional<TovanExportDestination>& pendingMediaDeepLink() const { return m_pendingMediaDeepLink; }
    void setPendingMediaDeepLink(std::optional<TovanExportDestination> destination);

    QUuid workspaceID() const { return m_workspaceID; }
    BackgroundActivityManager* backgroundActivities() const { return m_services.backgroundActivities; }
    std::shared_ptr<SourceProcessingCoordinator> sourceProcessing() const { return m_services.sourceProcessing; }
    const std::function<void()>& navigateToSources() const { return m_services.navigateToSources; }
    const Sections& sections() const { return m_sections; }
    QObject* sources() const { return m_sections.sources; }
    std::shared_ptr<const SourceRepository> sourceRepository() const { return m_sections.sourceRepository; }
    WorkspaceNotesModel* notes() const { return m_sections.notes; }
    WorkspaceReviewModel* review() const { return m_sections.review; }
    WorkspaceQuizzesModel* quizzes() const { return m_sections.quizzes; }
    std::shared_ptr<WorkspaceMediaModel> media() const { return m_sections.media; }

    // Loads the projection, then the quizzes and review models. Never throws. Only the newest of
    // overlapping refreshes writes: one that another has superseded leaves everything alone.
    QCoro::Task<void> refresh();
    // The created notebook (after the refresh that shows it), or none.
    QCoro::Task<std::optional<WorkspaceNotebook>> createNotebook(QString title, QUuid id);
    // Opens the confirmation for the ids the shown projection holds.
    void requestDelete(const QList<QUuid>& ids);
    QCoro::Task<bool> deleteNotebooks(QList<QUuid> ids);
    void processSources(QList<SourceProcessingInput> inputs);

    // The texts of a deletion of `count` notebooks.
    struct DeletionTexts {
        QString runningTitle, runningMessage, successTitle, successMessage, failureTitle, failureMessage;
    };
    static DeletionTexts deletionTexts(qsizetype count);
    // The title as it is stored: trimmed and cut to 80 user-perceived characters.
    static QString preparedTitle(const QString& title);
    static QString activityID(const QUuid& id);

Q_SIGNALS:
    void stateChanged();
    void sectionChanged();
    void selectedNotebookIDsChanged();
    void deletingNotebookIDsChanged();
    void mutationErrorChanged();
    void isDeletingNotebookChanged();
    void pendingMediaDeepLinkChanged();
    // Any of the above.
    void changed();

private:
    void setState(State state);
    void setDeletingNotebook(bool deleting);
    static QCoro::Task<void> runRefresh(QPointer<WorkspaceExperienceModel> self);
    static QCoro::Task<std::optional<WorkspaceNotebook>> runCreation(QPointer<WorkspaceExperienceModel> self,
                                                                     QString title, QUuid id);
    static QCoro::Task<bool> runDeletion(QPointer<WorkspaceExperienceModel> self, QList<QUuid> ids);
    // The workspace's whole list of notebooks came: drafts kept for its notebooks not in it go.
    void discardDraftsOfGoneNotebooks(const WorkspaceProjection& projection);

    State m_state = Loading{};
    WorkspaceSection m_section;
    QString m_notebookSearch;
    int m_notebookPage = 0;
    QSet<QUuid> m_selectedNotebookIDs;
    QList<QUuid> m_deletingNotebookIDs;
    std::optional<QString> m_mutationError;
    bool m_isDeletingNotebook = false;
    std::optional<TovanExportDestination> m_pendingMediaDeepLink;
    const QUuid m_workspaceID;
    Services m_services;
    Sections m_sections;
    QUuid m_refreshToken;
};

} // namespace tovan
