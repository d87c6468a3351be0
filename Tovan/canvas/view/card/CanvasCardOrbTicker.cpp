/*
 * Gathers repaint requests in a list and serves them together when a one-shot timer fires.
 * requestFrame() fills the list and starts the timer, and tick() empties it and updates the items
 * still alive. Since the timer never repeats by itself, each further frame needs a new request.
 */
#include "canvas/view/card/CanvasCardOrbTicker.h"

#include <QCoreApplication>
#include <QGraphicsObject>

#include <algorithm>

namespace tovan {

CanvasCardOrbTicker& CanvasCardOrbTicker::shared()
{
    static CanvasCardOrbTicker ticker;
    return ticker;
}

CanvasCardOrbTicker::CanvasCardOrbTicker()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(frameIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    // The ticker outlives the application object; its timer must not.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QObject::destroyed, &m_timer, [this] {
            m_timer.stop();
            m_pending.clear();
        });
}

void CanvasCardOrbTicker::requestFrame(QGraphicsObject* item, const QRectF& localRect)
{
    if (!item)
        return;
    // An item has one entry at most: requests for (0, 0, 10, 10) and (20, 0, 10, 10) merge into
    // (0, 0, 30, 10).
    const auto found = std::find_if(m_pending.begin(), m_pending.end(), [item](const Request& r) { return r.item == item; });
    if (found != m_pending.end())
        found->rect = found->rect.united(localRect);
    else
        m_pending.append({item, localRect});
    // A running timer is left alone, so a stream of requests cannot keep postponing the frame.
    if (!m_timer.isActive())
        m_timer.start();
}

bool CanvasCardOrbTicker::isScheduled(const QGraphicsObject* item) const
{
    return std::any_of(m_pending.cbegin(), m_pending.cend(), [item](const Request& r) { return r.item == item; });
}

void CanvasCardOrbTicker::tick()
{
    // The list is emptied before the updates, so requests made meanwhile wait for the next frame.
    const QList<Request> due = std::exchange(m_pending, {});
    for (const Request& request : due)
        if (request.item)
            request.item->update(request.rect);
}

} // namespace tovan
