/*
 * Holds one window's layout facts and lets a widget below it look them up. attach leaves a guarded
 * pointer to the metrics in a dynamic property of the root content; the free functions climb from
 * a widget through its parents until forWidget finds it, and fall back to defaults otherwise. The
 * setters emit changed only when a value really differs.
 */
#include "ui-kit/TovanWindowChromeMetrics.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace tovan {

namespace tovanWindowChromeMetricsDetail {
constexpr const char* kProperty = "tovanWindowChromeMetrics";
}
using tovanWindowChromeMetricsDetail::kProperty;

TovanWindowChromeMetrics::TovanWindowChromeMetrics(QObject* parent) : QObject(parent) {}

void TovanWindowChromeMetrics::setFullScreen(bool fullScreen)
{
    if (fullScreen == m_isFullScreen)
        return;
    m_isFullScreen = fullScreen;
    emit changed();
}

void TovanWindowChromeMetrics::captureTrafficLightEdges(double leading, double trailing)
{
    if (m_captured)
        return;
    // Marked before the comparison, so a first capture of exactly 9 and 72 still counts as the one
    // capture, though it emits nothing.
    m_captured = true;
    if (leading == m_leadingEdge && trailing == m_trailingEdge)
        return;
    m_leadingEdge = leading;
    m_trailingEdge = trailing;
    emit changed();
}

void TovanWindowChromeMetrics::attach(QWidget* rootContent)
{
    // The QPointer goes null when the metrics are destroyed, so the property may outlive them.
    if (rootContent)
        rootContent->setProperty(kProperty, QVariant::fromValue(QPointer<QObject>(this)));
}

TovanWindowChromeMetrics* TovanWindowChromeMetrics::forWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kProperty);
        if (v.isValid()) {
            // A property whose metrics are gone does not end the climb; the next parent is asked.
            if (auto* m = qobject_cast<TovanWindowChromeMetrics*>(v.value<QPointer<QObject>>().data()))
                return m;
        }
    }
    return nullptr;
}

bool tovanWindowIsFullScreen(const QWidget* widget)
{
    const auto* m = TovanWindowChromeMetrics::forWidget(widget);
    return m ? m->isFullScreen() : false;
}

double tovanTrafficLightLeadingEdge(const QWidget* widget)
{
    const auto* m = TovanWindowChromeMetrics::forWidget(widget);
    return m ? m->trafficLightLeadingEdge() : TovanWindowChromeMetrics::kDefaultLeadingEdge;
}

double tovanTrafficLightTrailingEdge(const QWidget* widget)
{
    const auto* m = TovanWindowChromeMetrics::forWidget(widget);
    return m ? m->trafficLightTrailingEdge() : TovanWindowChromeMetrics::kDefaultTrailingEdge;
}

} // namespace tovan
