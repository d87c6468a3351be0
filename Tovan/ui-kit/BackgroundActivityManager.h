#pragma once

#include "foundation/ContinuousClock.h"
#include "ui-kit/BackgroundActivity.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tovan {

// The fields an update replaces; the ones left empty keep their value.
struct BackgroundActivityUpdate {
    std::optional<QString> title = std::nullopt;
    std::optional<QString> message = std::nullopt;
    std::optional<BackgroundActivityProgress> progress = std::nullopt;
};

// The application-wide registry of long-running work shown as cards in the window's corner. Main
// thread only. Operations taking a handle do nothing when the handle is stale, which is all the
// protection late reports from cancelled or superseded work need.
class BackgroundActivityManager : public QObject {
    Q_OBJECT
public:
    using Delay = std::chrono::milliseconds;
    static constexpr Delay defaultSuccessAutoDismissDelay{3000};
    static constexpr Delay defaultAttentionAutoDismissDelay{8000};

    // Absent delays mean that outcome is never dismissed automatically.
    explicit BackgroundActivityManager(std::optional<Delay> successAutoDismissDelay = defaultSuccessAutoDismissDelay,
                                       std::optional<Delay> attentionAutoDismissDelay = defaultAttentionAutoDismissDelay,
                                       ContinuousClock& clock = ContinuousClock::system(), QObject* parent = nullptr);
    ~BackgroundActivityManager() override;

    BackgroundActivityHandle begin(const QString& id, const QString& title, const QString& message,
                                   std::optional<BackgroundActivityProgress> progress = std::nullopt,
                                   Delay presentationDelay = Delay::zero(),
                                   std::optional<BackgroundActivityAction> cancellationAction = std::nullopt);
    void update(const BackgroundActivityHandle& handle, const BackgroundActivityUpdate& fields);
    void finish(const BackgroundActivityHandle& handle, BackgroundActivityState state, const QString& title,
                const QString& message, std::optional<BackgroundActivityProgress> progress = std::nullopt,
                std::optional<BackgroundActivityAction> action = std::nullopt);
    std::optional<BackgroundActivity> activity(const BackgroundActivityHandle& handle) const;
    void dismiss(const BackgroundActivityHandle& handle);

    // For the card buttons, by id.
    bool dismissIfFinished(const QString& id);
    void performAction(const QString& id);
    void cancel(const QString& id);
    // A finished card the learner is on (pointer or keyboard focus) is not dismissed automatically;
    // once released, its full delay starts again.
    void holdAutoDismissal(const QString& id);
    void releaseAutoDismissal(const QString& id);
    bool isAutoDismissalHeld(const QString& id) const { return m_dismissalHolds.contains(id); }

    QList<BackgroundActivity> visibleActivities() const;
    void reset();

    // Read access for tests and the panel.
    const QStringList& order() const { return m_order; }
    int storedCount() const { return static_cast<int>(m_storage.size()); }
    std::uint64_t nextGeneration() const { return m_nextGeneration; }
    std::optional<Delay> successAutoDismissDelay() const { return m_successAutoDismissDelay; }
    std::optional<Delay> attentionAutoDismissDelay() const { return m_attentionAutoDismissDelay; }
    bool hasPresentationTask(const QString& id) const { return m_presentationTasks.contains(id); }
    bool hasAutoDismissTask(const QString& id) const { return m_autoDismissTasks.contains(id); }

Q_SIGNALS:
    // The stored activities or their order changed.
    void changed();

private:
    void present(const BackgroundActivityHandle& handle);
    std::optional<BackgroundActivity> lookup(const BackgroundActivityHandle& handle) const;
    void cancelTask(QHash<QString, std::shared_ptr<ClockTimer>>& tasks, const QString& id);
    void armAutoDismissal(const BackgroundActivity& finished);

    QHash<QString, BackgroundActivity> m_storage;
    QStringList m_order;
    std::uint64_t m_nextGeneration = 0;
    const std::optional<Delay> m_successAutoDismissDelay;
    const std::optional<Delay> m_attentionAutoDismissDelay;
    QHash<QString, std::shared_ptr<ClockTimer>> m_autoDismissTasks;
    QHash<QString, std::shared_ptr<ClockTimer>> m_presentationTasks;
    QSet<QString> m_dismissalHolds;
    ContinuousClock& m_clock;
};

} // namespace tovan
