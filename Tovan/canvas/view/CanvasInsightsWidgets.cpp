/*
 * Supplies small painted widgets: a button hosting a layout, a symbol, a badge, a rounded box and
 * a wrapping label, plus factories for labels and dividers. The painted classes keep their colours
 * as members and draw them in paintEvent, and their setters store a value and request a repaint.
 * Sizes come from the hosted layout, a fixed frame or font metrics. After filling a
 * CanvasPlainButton's layout, call adoptChildren so that the mouse reaches the button and not its
 * contents.
 */
#include "canvas/view/CanvasInsightsWidgets.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanSymbols.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QPainter>

namespace tovan {

CanvasPlainButton::CanvasPlainButton(const Look& look, QWidget* parent) : QAbstractButton(parent), m_look(look)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(this);
}

void CanvasPlainButton::setLook(const Look& look)
{
    m_look = look;
    update();
}

void CanvasPlainButton::setForcedHover(bool forced)
{
    if (forced == m_forcedHover)
        return;
    // Kept apart from m_hovered, so isHovered still reports the pointer alone. No hoverChanged is
    // emitted, so buttons that pass their hover on to each other do not set off a loop.
    m_forcedHover = forced;
    update();
}

void CanvasPlainButton::adoptChildren()
{
    // findChildren searches the whole subtree, so widgets inside nested boxes are covered too.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize CanvasPlainButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(20, 20); }
QSize CanvasPlainButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(20, 20); }
bool CanvasPlainButton::hasHeightForWidth() const { return layout() && layout()->hasHeightForWidth(); }
int CanvasPlainButton::heightForWidth(int width) const
{
    // Passes the wrapping of the contents on to the outer layout: a narrower button asks for more
    // height instead of cutting its text.
    return layout() ? layout()->totalHeightForWidth(width) : QAbstractButton::heightForWidth(width);
}

void CanvasPlainButton::paintEvent(QPaintEvent*)
{
    const bool hovered = m_hovered || m_forcedHover;
    const QColor fill = hovered ? m_look.hoverFill : m_look.fill;
    const QColor outline = hovered ? m_look.hoverOutline : m_look.outline;
    // No fill or outline means alpha 0, as in Qt::transparent. A default-constructed QColor
    // reports alpha 255 and would be painted.
    if (fill.alpha() == 0 && outline.alpha() == 0 && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset makes the outline cover whole
    // pixels: at 100 px width the path runs from 0.5 to 99.5 and the line fills 0 to 1 and 99 to
    // 100.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = kit::continuousRoundedRect(box, m_look.radius);
    if (fill.alpha() > 0)
        painter.fillPath(path, fill);
    if (outline.alpha() > 0) {
        painter.setPen(QPen(outline, 1));
        painter.drawPath(path);
    }
    // m_keyboardFocus keeps its value when the focus leaves, so it counts only together with
    // hasFocus; the next focusInEvent sets it anew.
    if (hasFocus() && m_keyboardFocus) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.6f);
        painter.setPen(QPen(ring, 2));
        painter.drawPath(path);
    }
}

void CanvasPlainButton::focusInEvent(QFocusEvent* event)
{
    // Only keyboard focus draws the ring; a click or window activation does not.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void CanvasPlainButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // The signal marks a change of state, so a repeated enter event emits nothing.
    if (!m_hovered) {
        m_hovered = true;
        update();
        emit hoverChanged(true);
    }
}

void CanvasPlainButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (m_hovered) {
        m_hovered = false;
        update();
        emit hoverChanged(false);
    }
}

CanvasSymbolView::CanvasSymbolView(const QString& symbol, const QColor& color, int symbolSize, QSize frame, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_color(color), m_symbolSize(symbolSize), m_frame(frame)
{
    setFixedSize(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CanvasSymbolView::setBackground(const QColor& fill, double radius)
{
    m_fill = fill;
    m_radius = radius;
    update();
}

void CanvasSymbolView::setRotation(double degrees)
{
    m_rotation = degrees;
    update();
}

void CanvasSymbolView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void CanvasSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Until setBackground is called m_fill is an invalid colour whose alpha still reads 255, hence
    // the test for validity.
    if (m_fill.isValid() && m_fill.alpha() > 0)
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), m_radius), m_fill);
    const QPointF centre = QRectF(rect()).center();
    // With the origin at the centre the symbol turns in place: a 13 px symbol spans -6.5 to 6.5.
    // The background is painted before this and stays upright.
    painter.translate(centre);
    painter.rotate(m_rotation);
    const QRectF symbolRect(-m_symbolSize / 2.0, -m_symbolSize / 2.0, m_symbolSize, m_symbolSize);
    TovanSymbols::paint(&painter, symbolRect, m_symbol, m_color);
}

CanvasCapsuleBadge::CanvasCapsuleBadge(const QString& text, const QFont& font, const QColor& textColor, const QColor& fill,
                                       const QColor& outline, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_textColor(textColor), m_fill(fill), m_outline(outline)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The text is only painted, so assistive technology can read it only through this name.
    setAccessibleName(text);
}

QSize CanvasCapsuleBadge::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    // Leaves 8 px at each side and 3 px above and below: a text of 40 by 14 gives a badge of 56 by
    // 20.
    return {metrics.horizontalAdvance(m_text) + 16, metrics.height() + 6};
}

void CanvasCapsuleBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = kit::capsule(box);
    painter.fillPath(path, m_fill);
    if (m_outline.isValid() && m_outline.alpha() > 0) {
        painter.setPen(QPen(m_outline, 1));
        painter.drawPath(path);
    }
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

CanvasRoundedBox::CanvasRoundedBox(const QColor& fill, const QColor& outline, double radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_outline(outline), m_radius(radius)
{
}

void CanvasRoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = kit::continuousRoundedRect(box, m_radius);
    if (m_fill.isValid())
        painter.fillPath(path, m_fill);
    if (m_outline.isValid() && m_outline.alpha() > 0) {
        painter.setPen(QPen(m_outline, 1));
        painter.drawPath(path);
    }
}

CanvasWrappingLabel::CanvasWrappingLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(font);
    // Inside a button a label would take the button's text role.
    setForegroundRole(QPalette::WindowText);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A new QSizePolicy has this flag off, and without it a layout would not ask for the extra
    // height of wrapped lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize CanvasWrappingLabel::sizeHint() const
{
    // The 2 px are spare room beyond the measured text, and the height is the one for that same
    // width.
    const int width = fontMetrics().horizontalAdvance(text()) + 2;
    return {width, heightForWidth(width)};
}

// The small minimum lets a tight row squeeze the label below its one-line width, which is when it
// wraps.
QSize CanvasWrappingLabel::minimumSizeHint() const { return {40, fontMetrics().height()}; }

namespace canvasInsightsWidgets {

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent, double letterSpacing)
{
    auto* view = new QLabel(text, parent);
    view->setTextFormat(Qt::PlainText);
    QFont f = font;
    // Zero leaves the spacing already set in the given font untouched.
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    view->setFont(f);
    view->setForegroundRole(QPalette::WindowText);
    QPalette p = view->palette();
    p.setColor(QPalette::WindowText, color);
    view->setPalette(p);
    return view;
}

QWidget* divider(Qt::Orientation orientation, const QColor& color, QWidget* parent)
{
    auto* line = new QWidget(parent);
    // A plain child QWidget paints no background of its own; with this flag it is filled with the
    // Window colour set below.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, color);
    line->setPalette(p);
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
        // Grows along its length and stays 1 px across, so a layout can stretch the line but not
        // thicken it.
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        line->setFixedWidth(1);
        line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    return line;
}

} // namespace canvasInsightsWidgets

} // namespace tovan
