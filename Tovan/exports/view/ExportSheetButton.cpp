#include "exports/view/ExportSheetButton.h"

#include "ui-kit/PointingHandCursor.h"

#include <QEvent>
#include <QPainter>

namespace tovan {

ExportSheetButton::ExportSheetButton(Painter painter, QWidget* parent)
    : QAbstractButton(parent)
    , m_painter(std::move(painter))
{
    setAttribute(Qt::WA_Hover);
    // Tab reaches it; a click leaves focus where it was.
    setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(this);
}

void ExportSheetButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_painter)
        m_painter(painter, *this);
}

bool ExportSheetButton::event(QEvent* event)
{
    // Hover events reach disabled widgets too, so a disabled row still knows the pointer is over it.
    switch (event->type()) {
    case QEvent::HoverEnter:
        m_hovering = true;
        update();
        break;
    case QEvent::HoverLeave:
        m_hovering = false;
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

} // namespace tovan
