#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tovan {

enum class BackgroundActivityState { inProgress, success, partialSuccess, failure };

// Counted steps of an activity; always normalised: total at least 1, completed within 0…total.
class BackgroundActivityProgress {
public:
    BackgroundActivityProgress(qint64 completed, qint64 total)
        : m_total(total < 1 ? 1 : total), m_completed(completed < 0 ? 0 : (completed > m_total ? m_total : completed))
    {
    }
    qint64 completed() const { return m_completed; }
    qint64 total() const { return m_total; }
    friend bool operator==(const BackgroundActivityProgress&, const BackgroundActivityProgress&) = default;

private:
    qint64 m_total;
    qint64 m_completed;
};

// One button of a card; the handler runs on the main thread.
struct BackgroundActivityAction {
    QString label;
    QString accessibilityLabel;
    std::function<void()> handler;
};

struct BackgroundActivity {
    QString id;
    std::uint64_t generation = 0;
    QString title;
    QString message;
    std::optional<BackgroundActivityProgress> progress;
    BackgroundActivityState state = BackgroundActivityState::inProgress;
    std::optional<BackgroundActivityAction> action;
    std::optional<BackgroundActivityAction> cancellationAction;
    bool isPresented = false;
};

// Refers to one incarnation of an id; stale once the id is begun again, dismissed or reset.
struct BackgroundActivityHandle {
    QString id;
    std::uint64_t generation = 0;
    friend bool operator==(const BackgroundActivityHandle&, const BackgroundActivityHandle&) = default;
};

inline size_t qHash(const BackgroundActivityHandle& handle, size_t seed = 0)
{
    return qHashMulti(seed, handle.id, static_cast<quint64>(handle.generation));
}

} // namespace tovan

template <>
struct std::hash<tovan::BackgroundActivityHandle> {
    size_t operator()(const tovan::BackgroundActivityHandle& handle) const noexcept { return tovan::qHash(handle); }
};
