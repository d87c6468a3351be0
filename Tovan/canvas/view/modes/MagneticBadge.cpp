/*
 * Draws a count on a capsule, either as a widget of its own or through the static paint into
 * another painter. Both ways take their measurements from badgeSize, so a painted badge and a
 * widget badge of the same value match.
 */
#include "canvas/view/modes/MagneticBadge.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"

#include <QPainter>

#include <cmath>

namespace tovan {

namespace magneticBadgeDetail {
QFont badgeFont() { return TovanFonts::font(8, FontWeight::bold); }
} // namespace magneticBadgeDetail

MagneticBadge::MagneticBadge(int value, bool inverted, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_inverted(inverted)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MagneticBadge::setValue(int value)
{
    if (m_value == value)
        return;
    m_value = value;
    // Another number can need another width, so the layout is asked to measure again; setInverted
    // changes only colours and just repaints.
    updateGeometry();
    update();
}

void MagneticBadge::setInverted(bool inverted)
{
    if (m_inverted == inverted)
        return;
    m_inverted = inverted;
    update();
}

QString MagneticBadge::text(int value)
{
    // 99 is written out and 100 becomes "99+", which bounds the width for large counts.
    return value < 100 ? QString::number(value) : QStringLiteral("99+");
}

QSizeF MagneticBadge::badgeSize(int value)
{
    const QFontMetricsF metrics(magneticBadgeDetail::badgeFont());
    // Eight units of padding go beside the text, with a floor of 15 both ways: text 5 wide gives
    // 13 and is raised to 15, text 12 wide gives 20.
    return {std::max(15.0, metrics.horizontalAdvance(text(value)) + 8), std::max(15.0, metrics.height())};
}

void MagneticBadge::paint(QPainter& painter, QPointF topRight, int value, bool inverted)
{
    const QSizeF size = badgeSize(value);
    // The rectangle grows leftwards from the given corner, so a longer number leaves the right
    // edge in place.
    const QRectF rect(topRight.x() - size.width(), topRight.y(), size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(inverted ? Qt::white : Qt::black);
    painter.drawPath(kit::capsule(rect));
    painter.setPen(inverted ? Qt::black : Qt::white);
    painter.setFont(magneticBadgeDetail::badgeFont());
    painter.drawText(rect, Qt::AlignCenter, text(value));
    painter.restore();
}

QSize MagneticBadge::sizeHint() const
{
    const QSizeF size = badgeSize(m_value);
    // Rounded up, so a capsule 20.3 wide gets 21 pixels and is not cut off.
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void MagneticBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(width(), 0), m_value, m_inverted);
}

} // namespace tovan
