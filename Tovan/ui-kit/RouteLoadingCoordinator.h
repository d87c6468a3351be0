#pragma once

#include "foundation/ContinuousClock.h"

#include <QColor>
#include <QHashFunctions>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tovan {

// Proof of one route load; only the newest token can end the indicator.
struct LoadingToken {
    QUuid id;
    friend bool operator==(const LoadingToken&, const LoadingToken&) = default;
};

inline size_t qHash(const LoadingToken& token, size_t seed = 0)
{
    return qHash(token.id, seed);
}

// Hue, saturation and brightness as fractions 0…1.
struct TovanHelixColor {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
    friend bool operator==(const TovanHelixColor&, const TovanHelixColor&) = default;
    QColor toColor() const;
};

// The one owner of the route loading capsule at the top of the signed-in window. Main thread only.
class RouteLoadingCoordinator final : public QObject {
    Q_OBJECT
public:
    using Delay = std::chrono::milliseconds;
    using ColorProvider = std::function<TovanHelixColor()>;

    static constexpr Delay defaultSafetyTimeout{5000};
    static constexpr Delay defaultCompletionDelay{180};
    // A uniformly random hue at saturation 0.8 and brightness 0.7.
    static TovanHelixColor randomHue();

    RouteLoadingCoordinator(Delay safetyTimeout, Delay completionDelay, ColorProvider colorProvider,
                            ContinuousClock& clock = ContinuousClock::system(), QObject* parent = nullptr);
    ~RouteLoadingCoordinator() override;

    LoadingToken begin(const QString& label, std::optional<TovanHelixColor> color = std::nullopt);
    void finish(const LoadingToken& token);
    void reset();

    bool isVisible() const { return m_isVisible; }
    TovanHelixColor color() const { return m_color; }
    QString label() const { return m_label; }
    std::optional<LoadingToken> currentToken() const { return m_currentToken; }
    bool hasPendingSafety() const { return m_safetyTask && m_safetyTask->isPending(); }
    bool hasPendingCompletion() const { return m_completionTask && m_completionTask->isPending(); }
    Delay safetyTimeout() const { return m_safetyTimeout; }
    Delay completionDelay() const { return m_completionDelay; }

Q_SIGNALS:
    // isVisible, label, colour or the current token really changed.
    void changed();

private:
    std::shared_ptr<ClockTimer> startDelayedCompletion(Delay wait, const LoadingToken& token);
    void completeIfCurrent(const LoadingToken& token);
    void setVisible(bool visible);
    void setLabel(const QString& label);
    void setColor(const TovanHelixColor& color);
    void setCurrentToken(const std::optional<LoadingToken>& token);

    bool m_isVisible = false;
    TovanHelixColor m_color{1.0 / 18.0, 0.686, 1.0};
    QString m_label = QStringLiteral("Loading");
    std::optional<LoadingToken> m_currentToken;
    // Cancelled handles stay here until replaced or cleared.
    std::shared_ptr<ClockTimer> m_safetyTask;
    std::shared_ptr<ClockTimer> m_completionTask;
    const Delay m_safetyTimeout;
    const Delay m_completionDelay;
    const ColorProvider m_colorProvider;
    ContinuousClock& m_clock;
};

} // namespace tovan
