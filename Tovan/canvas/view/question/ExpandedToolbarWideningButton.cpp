/*
 * Turns the pointer's arrival and departure into an eased change of width, and paints the icon and
 * title at whatever stage that change has reached. Enter and leave events go to setHovered, which
 * drives the fade; sizeHint and paintContent both read the fade's value, so the size and the
 * drawing stay in step. A subclass has to call paintContent from its own paintEvent, which
 * QAbstractButton leaves pure virtual.
 */
#include "canvas/view/question/ExpandedToolbarWideningButton.h"

#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanSymbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

ExpandedToolbarWideningButton::ExpandedToolbarWideningButton(QString title, double iconFrame, double interfaceScale,
                                                             QWidget* parent)
    : QAbstractButton(parent), m_wideTitle(std::move(title)), m_iconFrame(iconFrame), m_scale(interfaceScale),
      m_fade(new questionView::HoverFade(this, 0.14))
{
    setText(m_wideTitle);
    setToolTip(m_wideTitle);
    setAccessibleName(m_wideTitle);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
    // The width follows the fade, so each step must reach the layout; a repaint alone would leave
    // the button at its old size.
    m_fade->setOnStep([this] { updateGeometry(); });
}

void ExpandedToolbarWideningButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // A widened control draws over its neighbours.
    if (hovered)
        raise();
    m_fade->setOn(hovered);
    updateGeometry();
}

double ExpandedToolbarWideningButton::hoverProgress() const { return m_fade->value(); }

QFont ExpandedToolbarWideningButton::titleFont() const
{
    return questionView::font(11, FontWeight::semibold, FontDesign::system, m_scale);
}

double ExpandedToolbarWideningButton::hoveredWidth() const
{
    // At scale 1, an icon frame of 16 and a title 36 wide give 16 + 7 + 36 + 22 = 81; a very short
    // title never makes the button narrower than at rest.
    const double content = (m_iconFrame + gap) * m_scale + QFontMetricsF(titleFont()).horizontalAdvance(m_wideTitle);
    return std::max(restingWidth(), content + 2 * padding * m_scale);
}

QSize ExpandedToolbarWideningButton::sizeHint() const
{
    // Halfway from 40 to 81 is 60.5, which rounds up to 61.
    const double w = restingWidth() + (hoveredWidth() - restingWidth()) * hoverProgress();
    return {int(std::ceil(w)), int(std::ceil(side * m_scale))};
}

void ExpandedToolbarWideningButton::paintContent(QPainter& painter, const QString& symbol, double iconSize,
                                                 const QColor& ink, double opacity) const
{
    const double s = m_scale;
    const double t = hoverProgress();
    const double frame = m_iconFrame * s;
    const double icon = iconSize * s;
    const double titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(m_wideTitle);
    // The title's share of the row grows with t, so the icon is centred alone at 0 and moves left
    // as the title comes in.
    double x = (width() - (frame + (gap * s + titleWidth) * t)) / 2;
    painter.setOpacity(opacity);
    TovanSymbols::paint(&painter, QRectF(x + (frame - icon) / 2, (height() - icon) / 2, icon, icon), symbol, ink);
    if (t > 0) {
        x += frame + gap * s + (1 - t) * slide * s;
        painter.setOpacity(opacity * t);
        painter.setFont(titleFont());
        painter.setPen(ink);
        painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_wideTitle);
    }
    painter.setOpacity(1);
}

void ExpandedToolbarWideningButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void ExpandedToolbarWideningButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

} // namespace tovan
