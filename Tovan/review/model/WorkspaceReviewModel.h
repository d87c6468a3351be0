#pragma once

#include "backend/repositories/WorkspaceReviewRepository.h"
#include "contracts/workspaces/WorkspaceNotebook.h"
#include "review/model/EffectiveWorkspaceReview.h"
#include "review/model/PendingReviewQueue.h"
#include "review/model/ReviewScheduling.h"
#include "review/model/ReviewSyncCoordinator.h"
#include "review/model/WorkspaceReviewSessionModel.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tovan {

// The state behind one opened workspace's Review tab: the backend's dashboard with the ratings
// still waiting in the pending queue laid over it, the study scope, the flipped preview cards, and
// the open study session.
//
// Loads and deliveries never overlap: one runs at a time and later callers wait for it, so a
// dashboard fetched before a delivery is never applied after it. A fetch result is dropped when a
// newer fetch began meanwhile, and fetched again when one of this model's deliveries ended meanwhile.
class WorkspaceReviewModel : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Case { idle, loading, loaded, empty, refreshing, syncing, studySession, completedSession, failed };
        Case kind = Case::idle;
        QString failure; // for failed: the text the learner reads

        static Phase of(Case kind) { return {kind, {}}; }
        static Phase failed(QString text) { return {Case::failed, std::move(text)}; }
        friend bool operator==(const Phase& a, const Phase& b)
        {
            return a.kind == b.kind && (a.kind != Case::failed || a.failure == b.failure);
        }
    };

    // A notebook as a load compares it: the id and when it last changed.
    struct NotebookRevision {
        QUuid id;
        QDateTime updatedAt;
        friend bool operator==(const NotebookRevision&, const NotebookRevision&) = default;
    };

    struct Services {
        std::shared_ptr<const WorkspaceReviewRepository> repository;
        std::shared_ptr<PendingReviewQueue> pendingQueue;
        QPointer<ReviewSyncCoordinator> syncCoordinator;
        std::shared_ptr<const ReviewScheduling> scheduler;
        std::function<QDateTime()> now;      // none: the current time
        std::function<QTimeZone()> calendar; // none: the system's time zone
        // Handed on to each study session.
        ContinuousClock* clock = nullptr;
        std::function<QUuid()> makeEventID;
    };

    static const QString failureSubject; // "your review schedule"
    static const QString allNotebooksLabel; // "All notebooks"

    WorkspaceReviewModel(QUuid workspaceID, QUuid accountID, Services services, QObject* parent = nullptr);
    ~WorkspaceReviewModel() override;

    const Phase& phase() const { return m_phase; }
    const EffectiveWorkspaceReview& effective() const { return m_effective; }
    WorkspaceReviewSessionModel* session() const { return m_session.data(); }
    const std::optional<QUuid>& selectedCanvasID() const { return m_selectedCanvasID; }
    const QSet<QUuid>& flippedPreviewIDs() const { return m_flippedPreviewIDs; }
    QUuid workspaceID() const { return m_workspaceID; }
    QUuid accountID() const { return m_accountID; }
    const WorkspaceReviewDashboard& dashboard() const { return m_dashboard; }
    const QList<WorkspaceNotebook>& notebooks() const { return m_notebooks; }
    const std::optional<QList<NotebookRevision>>& loadedRevision() const { return m_loadedRevision; }
    // Ratings of closed sessions whose queue write never succeeded; written before the next queue use.
    const QList<PendingReviewEvent>& unsavedEvents() const { return m_unsavedEvents; }
    // Ratings delivered after the last dashboard was asked for: they have left the queue but that
    // dashboard does not know them, so they are still laid over it.
    const QList<PendingReviewEvent>& deliveredEvents() const { return m_deliveredEvents; }
    // The queue found ratings of this account it could not read (told once per run).
    bool hasUnreadableRatings() const { return m_unreadableRatings; }
    static const QString unreadableRatingsText;

    void setEffective(EffectiveWorkspaceReview effective);
    void setSelectedCanvasID(std::optional<QUuid> id);
    void setFlippedPreviewIDs(QSet<QUuid> ids);
    // Forgets the last load's notebooks, so the next load fetches (Retry); notifies only when set.
    void clearLoadedRevision() { setLoadedRevision(std::nullopt); }

    QList<WorkspaceReviewCard> dueCards() const;
    QList<WorkspaceReviewCard> scopedDueCards() const;

    // Fetches when forced, when the notebooks' ids or change dates differ from the last full load,
    // or when the tab shows nothing loaded; always ends by delivering pending ratings.
    QCoro::Task<void> load(QList<WorkspaceNotebook> notebooks, bool force);
    QCoro::Task<void> syncPendingReviews();
    void selectScope(std::optional<QUuid> canvasID);
    void togglePreviewFlip(const QUuid& cardID);
    void startStudySession(std::optional<QUuid> canvasID = std::nullopt);
    // Closes the session, after its final delivery unless skipped, and reloads the dashboard. The
    // closing never waits for the tab's other work; only the reload takes its turn.
    QCoro::Task<void> endStudySession(bool skipSync);

    EffectiveWorkspaceReview makeEffectiveReview(const WorkspaceReviewDashboard& dashboard,
                                                 const QList<PendingReviewEvent>& pendingEvents, const QDateTime& now,
                                                 const QTimeZone& calendar) const;
    // Pure: the dashboard with the unsent pending ratings applied. `scheduler` must allow calls of
    // intervalPreviews from several threads at once (a large deck is previewed in parallel).
    static EffectiveWorkspaceReview makeEffectiveReview(const ReviewScheduling& scheduler,
                                                        const WorkspaceReviewDashboard& dashboard,
                                                        const QList<PendingReviewEvent>& pendingEvents,
                                                        const QDateTime& now, const QTimeZone& calendar);
    // Sorted by the upper-case id text.
    static QList<NotebookRevision> revisionsOf(const QList<WorkspaceNotebook>& notebooks);

    // The session's two callbacks.
    void applyOptimisticRating(const PendingReviewEvent& event);
    void markSessionCompleted();

    QDateTime currentTime() const { return m_services.now(); }
    QTimeZone currentCalendar() const { return m_services.calendar(); }

Q_SIGNALS:
    void phaseChanged();
    void effectiveChanged();
    void sessionChanged(); // on every assignment
    void selectedCanvasIDChanged();
    void flippedPreviewIDsChanged();
    void dashboardChanged();
    void notebooksChanged();
    void loadedRevisionChanged();
    void unreadableRatingsChanged();
    // Internal: the running load or delivery has ended.
    void operationEnded();

private:
    void setPhase(Phase phase);
    void setDashboard(WorkspaceReviewDashboard dashboard);
    void setNotebooks(QList<WorkspaceNotebook> notebooks);
    void setLoadedRevision(std::optional<QList<NotebookRevision>> revision);
    void setSession(WorkspaceReviewSessionModel* session);
    void setPhaseFromCards();

    // Waits until no load or delivery runs, then claims the turn. False when the model went away.
    QCoro::Task<bool> acquire();
    void release();

    QCoro::Task<void> fetchDashboard(bool keepingContent);
    void recomputeEffectiveReview();
    QCoro::Task<void> syncHoldingTurn();
    QCoro::Task<ReviewSyncResult> flushOnce();
    QString notebookTitle(const std::optional<QUuid>& canvasID) const;
    // Starts the writes of what closed sessions could not store (those not being written); one that
    // lands leaves the list.
    void writeUnsavedEvents();
    // Resumes once none of those writes is under way.
    QCoro::Task<void> unsavedWritesEnded();
    void rememberDelivered(const QList<PendingReviewEvent>& events);

    Phase m_phase;
    EffectiveWorkspaceReview m_effective;
    QPointer<WorkspaceReviewSessionModel> m_session;
    std::optional<QUuid> m_selectedCanvasID;
    QSet<QUuid> m_flippedPreviewIDs;
    QUuid m_workspaceID;
    QUuid m_accountID;
    Services m_services;
    WorkspaceReviewDashboard m_dashboard;
    QList<WorkspaceNotebook> m_notebooks;
    std::optional<QList<NotebookRevision>> m_loadedRevision;
    QList<PendingReviewEvent> m_unsavedEvents;
    QSet<QUuid> m_writingUnsaved;
    std::unique_ptr<async::Wakeup> m_unsavedWriteEnded = std::make_unique<async::Wakeup>();
    QList<PendingReviewEvent> m_deliveredEvents;
    bool m_unreadableRatings = false;

    bool m_busy = false;
    quint64 m_fetchGeneration = 0;
    quint64 m_deliveryGeneration = 0;
    std::stop_source m_stop;
};

} // namespace tovan
