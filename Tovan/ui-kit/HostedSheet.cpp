#include "ui-kit/HostedSheet.h"

#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace tovan {

HostedSheet::HostedSheet(QWidget* parent) : QDialog(parent)
{
    if (parentWidget()) {
        // A second framed window would repeat the title and the close button the sheet draws.
        m_host = parentWidget()->window();
        setWindowFlags(Qt::Sheet | Qt::FramelessWindowHint);
        m_host->installEventFilter(this);
    }
    setWindowModality(Qt::WindowModal);
}

QRect HostedSheet::sheetGeometry(const QRect& host, const QSize& size)
{
    const int x = host.left() + (host.width() - size.width()) / 2;
    // Near the top, as a sheet hangs from its window; higher in a short window.
    const int y = host.top() + std::clamp((host.height() - size.height()) / 4, 0, 64);
    return QRect(QPoint(x, y), size);
}

QSize HostedSheet::sheetSize() const { return sizeHint().expandedTo(minimumSize()); }

void HostedSheet::placeOverHost()
{
    if (!m_host || !isWindow())
        return;
    fitToHost();
    setGeometry(sheetGeometry(m_host->geometry(), sheetSize()));
}

// Placed before its native window is made, and that window goes when the sheet hides: a window
// manager that frames a sheet as it maps (openbox) may report the corner of its new frame, (0,0), for
// a sheet moved between its window's making and its mapping, and never correct it; Qt would then
// open the sheet's dialogs in the screen's corner, tell a screen reader window-local places, and
// move the sheet there at its next resize.
void HostedSheet::setVisible(bool visible)
{
    const bool framedSheet = m_host && isWindow();
    if (visible && !isVisible() && framedSheet)
        placeOverHost();
    QDialog::setVisible(visible);
    if (!visible && framedSheet && testAttribute(Qt::WA_WState_Created))
        destroy();
}

void HostedSheet::showEvent(QShowEvent* event)
{
    placeOverHost();
    QDialog::showEvent(event);
}

void HostedSheet::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!m_host)
        return;
    // Without a frame of its own the sheet needs an edge to stand out from the window under it.
    QPainter painter(this);
    painter.setPen(QPen(TovanPalette::color(SemanticColor::separator, colorSchemeOf(this)), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

bool HostedSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && isVisible() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeOverHost();
    return QDialog::eventFilter(watched, event);
}

} // namespace tovan
