#include "assessments/view/QuizCard.h"

#include "assessments/view/QuizColors.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanShadow.h"

#include <QPainter>
#include <qdrawutil.h>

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
    // The shadow of a small card, cut in nine and stretched: a card that grows (an answer streaming
    // in) never blurs a new picture of itself.
    const int reach = int(TovanShadow::reach(kShadowBlur));
    const int corner = int(kRadius) + 1;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap tile = TovanShadow::pixmap(QSizeF(2 * corner, 2 * corner), kRadius,
                                             QColor::fromRgbF(0, 0, 0, kShadowAlpha), kShadowBlur, dpr);
    const int edge = reach + corner;
    const QRect target = card.translated(0, kShadowDown).toAlignedRect().adjusted(-reach, -reach, reach, reach);
    if (!tile.isNull() && target.width() >= 2 * edge && target.height() >= 2 * edge)
        qDrawBorderPixmap(&painter, target, QMargins(edge, edge, edge, edge), tile, tile.rect(),
                          QMargins(edge, edge, edge, edge));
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
