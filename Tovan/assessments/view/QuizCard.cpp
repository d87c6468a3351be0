#include "assessments/view/QuizCard.h"

#include "assessments/view/QuizColors.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanShadow.h"

#include <QPainter>

namespace tovan {

QuizCard::QuizCard(QWidget* parent) : QWidget(parent)
{
    setContentInset(0);
}

QMargins QuizCard::shadowMargins()
{
    // The shadow is 2.5 % black: past a few points it is invisible, so little room is kept.
    return {5, 4, 5, 7};
}

void QuizCard::setContentInset(int inset)
{
    setContentsMargins(shadowMargins() + QMargins(inset, inset, inset, inset));
}

QRectF QuizCard::cardRect() const { return QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins())); }

void QuizCard::paintSurface(QPainter& painter, const QRectF& card, const QWidget* colorsOf)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    TovanShadow::paintRoundedRect(painter, card, kRadius, QColor::fromRgbF(0, 0, 0, kShadowAlpha), kShadowBlur,
                                  QPointF(0, kShadowDown));
    const QPainterPath shape = kit::continuousRoundedRect(card, kRadius);
    painter.fillPath(shape, quizLook::role(SemanticColor::windowBackground, colorsOf));
    const QPainterPath outline = kit::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5);
    painter.strokePath(outline, QPen(quizLook::role(SemanticColor::secondaryLabel, colorsOf, kBorderAlpha), 1));
    painter.restore();
}

void QuizCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSurface(painter, cardRect(), this);
}

} // namespace tovan
