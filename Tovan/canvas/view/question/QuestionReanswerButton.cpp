/*
 * Paints a capsule button by hand and runs a stored action when it is clicked. The base class
 * keeps the click and enabled state and this class adds a hover flag; fillColor() and
 * drawnOpacity() turn these into the look at each paint. sizeHint() and paintEvent() use the same
 * constants, font and title helpers, so the measured and painted content agree.
 */
#include "canvas/view/question/QuestionReanswerButton.h"

#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace questionReanswerButtonDetail {
constexpr double kPadX = 13;
constexpr double kPadY = 7;
constexpr double kIcon = 11;
constexpr double kGap = 5;
// Extra height below the capsule for its shadow; sizeHint() adds it and paintEvent() takes it off
// again.
constexpr double kShadowRoom = 3;

QFont reanswerFont() { return questionView::font(11, FontWeight::semibold); }
QString reanswerTitle() { return QStringLiteral("Re-answer"); }
} // namespace questionReanswerButtonDetail

QuestionReanswerButton::QuestionReanswerButton(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_action(std::move(action))
{
    using namespace questionReanswerButtonDetail;
    setText(reanswerTitle());
    setAccessibleName(reanswerTitle());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without an action the click does nothing.
        if (m_action)
            m_action();
    });
}

QColor QuestionReanswerButton::fillColor() const
{
    // The hover flag is kept even while the button is disabled, so both are tested here.
    if (m_hovered && isEnabled())
        return TovanPalette::withAlphaScaled(questionView::role(SemanticColor::quaternaryLabel, this), 0.25);
    return questionView::role(SemanticColor::controlBackground, this);
}

QSize QuestionReanswerButton::sizeHint() const
{
    using namespace questionReanswerButtonDetail;
    const QFontMetricsF metrics(reanswerFont());
    // The fixed part is 26 + 11 + 5 = 42, to which the title's width is added.
    const double w = 2 * kPadX + kIcon + kGap + metrics.horizontalAdvance(reanswerTitle());
    const double h = 2 * kPadY + metrics.height();
    return {int(std::ceil(w)), int(std::ceil(h + kShadowRoom))};
}

void QuestionReanswerButton::paintEvent(QPaintEvent*)
{
    using namespace questionReanswerButtonDetail;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, because opacity affects only what is painted after it.
    painter.setOpacity(drawnOpacity());
    // For a height of 30 the capsule runs from 0.5 to 26.5; its outline ends at 27 and leaves the
    // last 3 for the shadow.
    const QRectF capsuleRect(0.5, 0.5, width() - 1, height() - kShadowRoom - 1);
    TovanShadow::paintRoundedRect(painter, capsuleRect, capsuleRect.height() / 2, QColor::fromRgbF(0, 0, 0, 0.05f), 2,
                                  QPointF(0, 1));
    const QPainterPath shape = kit::capsule(capsuleRect);
    painter.fillPath(shape, fillColor());
    painter.strokePath(shape, QPen(TovanPalette::withAlphaScaled(questionView::role(SemanticColor::label, this), 0.12), 1));
    const QColor ink = questionView::role(SemanticColor::label, this);
    const QFontMetricsF metrics(reanswerFont());
    const double contentWidth = kIcon + kGap + metrics.horizontalAdvance(reanswerTitle());
    // Icon and title are centred as one block, so spare width is split evenly between the sides.
    double x = (width() - contentWidth) / 2;
    const double mid = capsuleRect.center().y();
    TovanSymbols::paint(&painter, QRectF(x, mid - kIcon / 2, kIcon, kIcon), QStringLiteral("arrow.clockwise"), ink);
    x += kIcon + kGap;
    painter.setFont(reanswerFont());
    painter.setPen(ink);
    // The rectangle starts after the icon yet keeps the full content width, 16 more than the title
    // needs, so rounding does not clip the last letter.
    painter.drawText(QRectF(x, capsuleRect.top(), contentWidth, capsuleRect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     reanswerTitle());
}

void QuestionReanswerButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    // Changing the flag repaints nothing by itself; update() schedules the paint that shows the
    // new fill.
    update();
}

void QuestionReanswerButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

} // namespace tovan
