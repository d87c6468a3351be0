#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QTimer>

class QGraphicsObject;

namespace tovan {

// Frames for the thinking orbs painted inside canvas items. An item asks for its next frame each
// time it paints an orb; the ticker repaints that part of it one frame later. An item that is
// hidden, scrolled out of every view or in a hidden view is not painted, asks for nothing more, and
// the ticker falls still; it starts again when the item is painted once more.
class CanvasCardOrbTicker {
public:
    static CanvasCardOrbTicker& shared();

    static constexpr int frameIntervalMs = 33; // 30 frames a second, as the kit's orb

    void requestFrame(QGraphicsObject* item, const QRectF& localRect);
    bool isScheduled(const QGraphicsObject* item) const;
    qsizetype scheduledCount() const { return m_pending.size(); }
    bool isTicking() const { return m_timer.isActive(); }

private:
    CanvasCardOrbTicker();
    void tick();

    struct Request {
        QPointer<QGraphicsObject> item;
        QRectF rect;
    };
    QList<Request> m_pending;
    QTimer m_timer;
};

} // namespace tovan
