/*
 * Turns pointer, focus and active state into the look of one toolbar button. Enter and leave
 * events feed HoverProgress, whose progress paintEvent() hands to CanvasToolbarIcon as the
 * highlight; the active state overrides it. A click runs a replaceable callback, so the button can
 * be built before its action is known.
 */
#include "canvas/view/toolbar/CanvasToolbarButton.h"

#include "canvas/view/toolbar/CanvasToolbarRules.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QPainter>

namespace tovan {

CanvasToolbarButton::CanvasToolbarButton(QString help, QString symbol, bool active, std::function<void()> action,
                                         QWidget* parent)
    : QAbstractButton(parent), m_help(std::move(help)), m_symbol(std::move(symbol)), m_active(active),
      m_action(std::move(action)), m_hover(new HoverProgress(this, hoverMilliseconds, canvasToolbar::easeOut()))
{
    // Reads the member because the help parameter has already been moved from.
    setToolTip(m_help);
    setAccessibleName(m_help);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may close the screen that owns this button: take a copy first.
        const std::function<void()> action = m_action;
        // An empty action is allowed; the click then does nothing.
        if (action)
            action();
    });
}

void CanvasToolbarButton::setHelp(const QString& help)
{
    if (help == m_help)
        return;
    m_help = help;
    setToolTip(help);
    setAccessibleName(help);
}

void CanvasToolbarButton::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void CanvasToolbarButton::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

bool CanvasToolbarButton::isHovered() const
{
    return m_hover->isHovered();
}

void CanvasToolbarButton::setHovered(bool hovered)
{
    m_hover->setHovered(hovered);
}

double CanvasToolbarButton::highlightProgress() const
{
    // Active jumps straight to 1 without easing. Once it is cleared, the value falls back to
    // wherever the hover progress stands.
    return m_active ? 1.0 : m_hover->progress();
}

CanvasToolbarIcon CanvasToolbarButton::icon() const
{
    return CanvasToolbarIcon{m_symbol, m_active || m_hover->isHovered(), colorSchemeOf(this)};
}

QSize CanvasToolbarButton::sizeHint() const
{
    return QSize(int(CanvasToolbarIcon::edge), int(CanvasToolbarIcon::edge));
}

bool CanvasToolbarButton::hitButton(const QPoint& pos) const
{
    // Presses in the cut-off corners miss, although they lie inside the widget's rectangle.
    return CanvasToolbarIcon::shape(QRectF(rect())).contains(QPointF(pos));
}

void CanvasToolbarButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void CanvasToolbarButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void CanvasToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // icon() counts a hovered button as highlighted at once, and CanvasToolbarIcon::paint()
    // ignores the progress when that flag is set. Without the override below, a hover at 0.4 would
    // already be drawn in full.
    CanvasToolbarIcon face = icon();
    // While the highlight eases, the face is drawn part-way; the ends are exact.
    face.highlighted = m_active;
    face.paint(p, QRectF(rect()), highlightProgress());
    if (hasFocus()) {
        // The icon's paint() has restored the painter's state, so the hint must be set again here.
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by 1, the 2-point stroke covers 0 to 2 from the edge and is not clipped by the
        // widget.
        p.strokePath(CanvasToolbarIcon::shape(QRectF(rect()).adjusted(1, 1, -1, -1)),
                     QPen(TovanPalette::withAlpha(TovanPalette::accent(), 0.6), 2));
    }
}

} // namespace tovan
