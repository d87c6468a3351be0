#pragma once

#include "contracts/review/PendingReviewEvent.h"
#include "contracts/review/WorkspaceReviewDashboard.h"
#include "foundation/Async.h"
#include "foundation/ContinuousClock.h"
#include "review/model/PendingReviewQueue.h"
#include "review/model/ReviewScheduling.h"
#include "review/model/ReviewSyncCoordinator.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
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

namespace tovan {

// One flash-card study session: the due cards still to study (the first is current), which face
// shows, the ratings given so far, and the final delivery. Every rating is scheduled on the device
// at once, shown by the review tab at once, and then written to the pending queue in the
// background: the session moves on at once, and a rating counts as stored (and may be delivered)
// only once the queue says it is on disk.
//
// A rating whose queue write failed is kept here and written again, oldest first, before each later
// write and when the session finishes; until then the session does not count as finished.
class WorkspaceReviewSessionModel : public QObject {
    Q_OBJECT
public:
    struct FinishState {
        enum class Case { idle, syncing, unsynced };
        Case kind = Case::idle;
        qint64 remaining = 0; // for unsynced: ratings still waiting

        static FinishState idle() { return {}; }
        static FinishState syncing() { return {Case::syncing, 0}; }
        static FinishState unsynced(qint64 count) { return {Case::unsynced, count}; }
        bool isUnsynced() const { return kind == Case::unsynced; }
        friend bool operator==(const FinishState& a, const FinishState& b)
        {
            return a.kind == b.kind && (a.kind != Case::unsynced || a.remaining == b.remaining);
        }
    };

    struct Services {
        std::shared_ptr<const ReviewScheduling> scheduler;
        std::shared_ptr<PendingReviewQueue> pendingQueue;
        QPointer<ReviewSyncCoordinator> syncCoordinator;
        std::function<QUuid()> makeEventID;  // none: a fresh random id
        std::function<QDateTime()> now;      // none: the current time
        ContinuousClock* clock = nullptr;    // for highlights; none: the system clock
    };
    struct Callbacks {
        std::function<void(const PendingReviewEvent&)> onOptimisticRating;
        std::function<void()> onComplete;
    };

    static const QString schedulingFailureMessage;
    static const QString memoryOnlyMessage;
    // How long a finish waits for the delivery before it lets the learner go; the delivery itself
    // goes on in the background.
    static constexpr std::chrono::milliseconds finishWait{1500};

    // `cards` must not be empty.
    WorkspaceReviewSessionModel(QList<WorkspaceReviewCard> cards, QUuid accountID, QUuid workspaceID,
                                QString scopeLabel, Services services, Callbacks callbacks,
                                QObject* parent = nullptr);
    ~WorkspaceReviewSessionModel() override;

    const QList<WorkspaceReviewCard>& queue() const { return m_queue; }
    qint64 completedCount() const { return m_completedCount; }
    bool isAnswerVisible() const { return m_isAnswerVisible; }
    bool hasRevealedAnswer() const { return m_hasRevealedAnswer; }
    bool isFlipping() const { return m_isFlipping; }
    bool isComplete() const { return m_isComplete; }
    const std::optional<QString>& activeShortcut() const { return m_activeShortcut; }
    const FinishState& finishState() const { return m_finishState; }
    const std::optional<QString>& persistenceError() const { return m_persistenceError; }
    QUuid accountID() const { return m_accountID; }
    QUuid workspaceID() const { return m_workspaceID; }
    qint64 initialCardCount() const { return m_initialCardCount; }
    const QString& scopeLabel() const { return m_scopeLabel; }
    // Ratings made here whose queue write has not succeeded yet, oldest first.
    const QList<PendingReviewEvent>& unsavedEvents() const { return m_unsaved; }
    // Of those, the ones whose last write failed and that are not being written again.
    QList<PendingReviewEvent> refusedEvents() const;
    // A queue write of a rating is under way.
    bool isSaving() const { return !m_saving.isEmpty(); }

    double progress() const;

    // The screens set it back to false when their flip animation ends.
    void setIsFlipping(bool flipping);

    bool beginFlip();
    void toggleAnswer();
    void resetCardFace();
    void skip();
    // Schedules, reports, advances and stores one rating of the current card. The queue write is
    // the last step, and runs in the background.
    void rate(ReviewRating rating);
    void advanceAfterRating();
    void flashShortcut(const QString& identifier);
    // The final delivery. True when nothing of this account and workspace is left waiting, this
    // session's unsaved ratings included. False at once while one runs. A delivery that has not
    // ended after `finishWait` (a backend that does not answer) is left to go on: finish returns
    // false with the ratings still waiting counted, and the state follows the delivery's outcome
    // once it comes.
    QCoro::Task<bool> finish();

Q_SIGNALS:
    void queueChanged();
    void completedCountChanged();
    void faceChanged(); // isAnswerVisible, hasRevealedAnswer or isFlipping
    void isCompleteChanged();
    void activeShortcutChanged();
    void finishStateChanged();
    void persistenceErrorChanged();

private:
    void setFace(bool answerVisible, bool revealed, bool flipping);
    void setActiveShortcut(std::optional<QString> identifier);
    void setFinishState(FinishState state);
    void setPersistenceError(std::optional<QString> message);
    // Ratings that reached the service are no longer waiting to be written.
    void forgetDelivered(const QList<PendingReviewEvent>& events);
    // Starts the write of every unsaved rating not being written, oldest first.
    void saveUnsaved();
    // `blocked`: what the learner is told when something not ours blocks the queue's lock.
    void saveEnded(const QUuid& id, bool stored, const std::optional<QString>& blocked = std::nullopt);
    // Resumes once no write of a rating is under way (at once when none is).
    QCoro::Task<void> savesEnded();
    struct Delivery;
    static QCoro::Task<void> deliver(QPointer<ReviewSyncCoordinator> coordinator, QUuid accountID, QUuid workspaceID,
                                     std::shared_ptr<Delivery> delivery, QPointer<WorkspaceReviewSessionModel> self);
    // The finish state for a delivery's outcome; true when nothing is left waiting.
    bool settle(const ReviewSyncResult& result);
    // Ratings of this account and workspace not yet delivered, as far as this run knows.
    qint64 waitingCount();

    QList<WorkspaceReviewCard> m_queue;
    qint64 m_completedCount = 0;
    bool m_isAnswerVisible = false;
    bool m_hasRevealedAnswer = false;
    bool m_isFlipping = false;
    bool m_isComplete = false;
    std::optional<QString> m_activeShortcut;
    FinishState m_finishState;
    std::optional<QString> m_persistenceError;
    QUuid m_accountID;
    QUuid m_workspaceID;
    qint64 m_initialCardCount = 0;
    QString m_scopeLabel;
    Services m_services;
    Callbacks m_callbacks;
    QList<PendingReviewEvent> m_unsaved;
    QSet<QUuid> m_saving; // of m_unsaved, those being written
    std::unique_ptr<async::Wakeup> m_saveEnded;
    ClockTimer m_shortcutTimer;
    quint64 m_finishRun = 0;
};

} // namespace tovan
