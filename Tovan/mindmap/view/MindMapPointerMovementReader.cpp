/*
 * Watches one widget through an event filter and passes pointer moves and departures to two
 * callbacks. Both widgets are held as QPointers, which become null when the widget is destroyed,
 * so moves are dropped once the reporting space is gone.
 */
#include "mindmap/view/MindMapPointerMovementReader.h"

#include <QEnterEvent>
#include <QHoverEvent>
#include <QMouseEvent>

namespace tovan {

MindMapPointerMovementReader::MindMapPointerMovementReader(QWidget* watched, QWidget* reportingSpace,
                                                           std::function<void(QPointF)> action,
                                                           std::function<void()> exitAction, QObject* parent)
    : QObject(parent), m_watched(watched), m_space(reportingSpace), m_action(std::move(action)),
      m_exitAction(std::move(exitAction))
{
    // Moves without a button held are reported only to widgets that track the mouse.
    watched->setMouseTracking(true);
    watched->installEventFilter(this);
}

MindMapPointerMovementReader::~MindMapPointerMovementReader()
{
    if (m_watched)
        m_watched->removeEventFilter(this);
}

bool MindMapPointerMovementReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_watched)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        if (m_action && m_space) {
            const QPointF local = static_cast<QMouseEvent*>(event)->position();
            // This mapTo takes whole pixels, so the fraction is added back afterwards: 10.3 maps
            // as 10 plus 0.3, and 10.6 as 11 minus 0.4. It also requires m_space to be an ancestor
            // of the watched widget.
            m_action(m_watched->mapTo(m_space, local.toPoint()) + (local - local.toPoint()));
        }
        break;
    case QEvent::Leave:
        if (m_exitAction)
            m_exitAction();
        break;
    default:
        break;
    }
    return false;
}

} // namespace tovan
