/*
 * A flat text button that draws itself from the style's numbers and the current colour scheme. The
 * event handlers keep one hover flag and ask for a repaint; painting combines that flag with Qt's
 * own pressed, focus and enabled states.
 */
#include "notes/view/NotesToolbarButton.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QPainter>

namespace tovan {

NotesToolbarButton::NotesToolbarButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(TovanFonts::font(13, FontWeight::medium));
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(NotesToolbarButtonStyle::height);
    applyPointingHandCursor(this);
}

QSize NotesToolbarButton::sizeHint() const
{
    // The height is fixed, so only the width follows the text: a label 60 wide asks for 60 + 2 *
    // 16 = 92.
    const int width = QFontMetrics(font()).horizontalAdvance(text()) + 2 * NotesToolbarButtonStyle::horizontalPadding;
    return QSize(width, NotesToolbarButtonStyle::height);
}

void NotesToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    const QPainterPath shape =
        kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), NotesToolbarButtonStyle::cornerRadius);
    p.fillPath(shape, TovanPalette::color(SemanticColor::windowBackground, scheme));
    // Pressed wins over hovering, and at rest the opacity is 0, which skips the second fill.
    const qreal fill = NotesToolbarButtonStyle::fillOpacity(isDown(), m_hovering);
    if (fill > 0)
        p.fillPath(shape, TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), fill));
    QColor border = TovanPalette::color(SemanticColor::gray, scheme);
    border.setAlphaF(NotesToolbarButtonStyle::borderOpacity(scheme == ColorScheme::dark));
    QPen pen(border, 0.75);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.drawPath(shape);
    // The focus ring follows the same path as the border and is drawn over it, being the wider of
    // the two.
    if (hasFocus()) {
        QColor accent = TovanPalette::color(SemanticColor::accent, scheme);
        accent.setAlphaF(0.7);
        p.setPen(QPen(accent, 1.5));
        p.drawPath(shape);
    }
    QColor label = TovanPalette::color(SemanticColor::label, scheme);
    label.setAlphaF(label.alphaF() * NotesToolbarButtonStyle::labelOpacity(isEnabled()));
    p.setPen(label);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

void NotesToolbarButton::enterEvent(QEnterEvent* event)
{
    // A disabled button takes no hover shade even though the pointer is over it.
    m_hovering = isEnabled();
    update();
    QAbstractButton::enterEvent(event);
}

void NotesToolbarButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Being disabled under the pointer drops the hover shade. Being enabled again does not restore it;
// that takes a new enter event.
void NotesToolbarButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hovering = false;
    QAbstractButton::changeEvent(event);
}

} // namespace tovan
