/*
 * Draws a dark rounded label that fades and grows slightly as it is presented. setPresented() sets
 * the goal and m_presence follows it, animated or at once under reduce motion; paintEvent() takes
 * both opacity and scale from that one value. The widget is larger than the visible label by a
 * shadow margin on each side, which sizing and placing allow for.
 */
#include "canvas/view/modes/CanvasModeHoverLabel.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

namespace canvasModeHoverLabelDetail {
QFont labelFont() { return TovanFonts::font(11, FontWeight::medium); }
constexpr int hoverMilliseconds = 120;
} // namespace canvasModeHoverLabelDetail

CanvasModeHoverLabel::CanvasModeHoverLabel(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
{
    // Lets the label lie over a button without taking the pointer from it, which would end the
    // hover that shows it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resizeToTitle();
    hide();
}

void CanvasModeHoverLabel::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    // Read before the resize, which keeps the top left corner; placing by this centre afterwards
    // lets the label grow or shrink evenly to both sides.
    const QPointF centre = QRectF(geometry()).center();
    m_title = title;
    resizeToTitle();
    placeCentredAt(centre);
    update();
}

QSizeF CanvasModeHoverLabel::labelSize(const QString& title)
{
    const QFontMetricsF metrics(canvasModeHoverLabelDetail::labelFont());
    // Text size rounded up plus 8 points at the left and right and 6 above and below: an advance
    // of 61.3 and a height of 13.2 give 78 by 26.
    return {std::ceil(metrics.horizontalAdvance(title)) + 16, std::ceil(metrics.height()) + 12};
}

void CanvasModeHoverLabel::resizeToTitle()
{
    const QSizeF size = labelSize(m_title);
    resize(int(std::ceil(size.width())) + 2 * shadowMargin, int(std::ceil(size.height())) + 2 * shadowMargin);
}

void CanvasModeHoverLabel::placeCentredAt(QPointF centre)
{
    move(int(std::lround(centre.x() - width() / 2.0)), int(std::lround(centre.y() - height() / 2.0)));
}

void CanvasModeHoverLabel::placeTopCentredAt(QPointF topCentre)
{
    // Moves up by the margin so that the visible label's top edge, not the widget's, lands on the
    // given point.
    move(int(std::lround(topCentre.x() - width() / 2.0)), int(std::lround(topCentre.y())) - shadowMargin);
}

void CanvasModeHoverLabel::setPresented(bool presented)
{
    if (m_presented == presented)
        return;
    m_presented = presented;
    const double target = presented ? 1 : 0;
    // Shown before the fade starts, as a hidden widget would paint none of it. When leaving, the
    // widget stays visible until the fade has finished.
    if (presented) {
        show();
        raise();
    }
    Q_EMIT presentedChanged(presented);
    if (TovanMotionPreference::shared().reduceMotion()) {
        // Stopped so that no later animation step overwrites the final presence.
        if (m_animation)
            m_animation->stop();
        m_presence = target;
        setVisible(presented);
        update();
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(canvasModeHoverLabelDetail::hoverMilliseconds);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_presence = value.toDouble();
            update();
        });
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            // The label may have been presented again by now, and then has to stay.
            if (!m_presented)
                hide();
        });
    }
    m_animation->stop();
    // Starts at the presence as drawn, so a reversal halfway continues from there instead of
    // jumping to 0 or 1.
    m_animation->setStartValue(m_presence);
    m_animation->setEndValue(target);
    m_animation->start();
}

void CanvasModeHoverLabel::paintEvent(QPaintEvent*)
{
    if (m_presence <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(m_presence, 0.0, 1.0));
    const QSizeF size = labelSize(m_title);
    const QPointF centre = QRectF(rect()).center();
    // Grows from 96 % to full size: at half presence the scale is 0.98, and a label 100 wide is
    // drawn 98 wide.
    const double scale = 0.96 + 0.04 * std::clamp(m_presence, 0.0, 1.0);
    painter.translate(centre);
    painter.scale(scale, scale);
    // Centred at the origin, so that the scale works from the label's middle.
    const QRectF shape(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    TovanShadow::paintRoundedRect(painter, shape, 7, QColor::fromRgbF(0, 0, 0, 0.14), 4, QPointF(0, 2));
    const QPainterPath path = kit::continuousRoundedRect(shape, 7);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.88));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.10), 1));
    painter.drawPath(path);
    painter.setPen(Qt::white);
    painter.setFont(canvasModeHoverLabelDetail::labelFont());
    painter.drawText(shape, Qt::AlignCenter | Qt::TextSingleLine, m_title);
}

} // namespace tovan
