/*
 * Holds the state of the one loading indicator and decides when a showing ends. begin issues a
 * fresh token and starts the safety timer, and finish starts the completion delay. Both timers
 * lead to completeIfCurrent, which ignores a token that a later begin or a reset has replaced.
 * Every setter emits changed only on a real difference, so one begin may emit it several times.
 */
#include "ui-kit/RouteLoadingCoordinator.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>

namespace tovan {

QColor TovanHelixColor::toColor() const
{
    // Clamped because QColor rejects fractions outside 0 to 1 and would return an invalid colour.
    return QColor::fromHsvF(static_cast<float>(std::clamp(hue, 0.0, 1.0)), static_cast<float>(std::clamp(saturation, 0.0, 1.0)),
                            static_cast<float>(std::clamp(brightness, 0.0, 1.0)), 1.0f);
}

TovanHelixColor RouteLoadingCoordinator::randomHue()
{
    return TovanHelixColor{QRandomGenerator::global()->generateDouble(), 0.8, 0.7};
}

RouteLoadingCoordinator::RouteLoadingCoordinator(Delay safetyTimeout, Delay completionDelay,
                                                 ColorProvider colorProvider, ContinuousClock& clock, QObject* parent)
    : QObject(parent),
      m_safetyTimeout(safetyTimeout),
      m_completionDelay(completionDelay),
      m_colorProvider(std::move(colorProvider)),
      m_clock(clock)
{
}

RouteLoadingCoordinator::~RouteLoadingCoordinator() = default;

LoadingToken RouteLoadingCoordinator::begin(const QString& label, std::optional<TovanHelixColor> color)
{
    if (m_safetyTask)
        m_safetyTask->cancel();
    if (m_completionTask)
        m_completionTask->cancel();
    const LoadingToken token{QUuid::createUuid()};
    // Visibility comes last, so a listener that sees the capsule turn visible already reads the
    // new label and colour.
    setCurrentToken(token);
    setLabel(label);
    setColor(color ? *color : (m_colorProvider ? m_colorProvider() : randomHue()));
    setVisible(true);
    m_safetyTask = startDelayedCompletion(m_safetyTimeout, token);
    return token;
}

void RouteLoadingCoordinator::finish(const LoadingToken& token)
{
    // A late finish from a superseded load must not end the newer one's showing.
    if (!m_currentToken || *m_currentToken != token)
        return;
    if (m_completionTask)
        m_completionTask->cancel();
    // The safety timer keeps running, and whichever fires first ends the showing: with the
    // defaults, a finish at 4900 ms completes at 5000, not 5080. A repeated finish restarts the
    // delay.
    m_completionTask = startDelayedCompletion(m_completionDelay, token);
}

void RouteLoadingCoordinator::reset()
{
    if (m_safetyTask)
        m_safetyTask->cancel();
    if (m_completionTask)
        m_completionTask->cancel();
    // Unlike finish, reset hides at once and puts the label back; the colour stays as it was.
    m_safetyTask.reset();
    m_completionTask.reset();
    setCurrentToken(std::nullopt);
    setVisible(false);
    setLabel(QStringLiteral("Loading"));
}

std::shared_ptr<ClockTimer> RouteLoadingCoordinator::startDelayedCompletion(Delay wait, const LoadingToken& token)
{
    // The guarded pointer makes a callback that outlives the coordinator do nothing.
    QPointer<RouteLoadingCoordinator> self(this);
    return std::make_shared<ClockTimer>(m_clock.schedule(wait, [self, token] {
        if (self)
            self->completeIfCurrent(token);
    }));
}

void RouteLoadingCoordinator::completeIfCurrent(const LoadingToken& token)
{
    if (!m_currentToken || *m_currentToken != token)
        return;
    if (m_safetyTask)
        m_safetyTask->cancel();
    if (m_completionTask)
        m_completionTask->cancel();
    setCurrentToken(std::nullopt);
    // Label and colour stay so that the capsule fades out showing what it showed.
    setVisible(false);
}

void RouteLoadingCoordinator::setVisible(bool visible)
{
    if (m_isVisible == visible)
        return;
    m_isVisible = visible;
    emit changed();
}

void RouteLoadingCoordinator::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    emit changed();
}

void RouteLoadingCoordinator::setColor(const TovanHelixColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit changed();
}

void RouteLoadingCoordinator::setCurrentToken(const std::optional<LoadingToken>& token)
{
    if (m_currentToken == token)
        return;
    m_currentToken = token;
    emit changed();
}

} // namespace tovan
