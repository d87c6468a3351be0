/*
 * Wraps the drawing and measuring of QuestionRelationshipBadge in a widget, keeping just the edge
 * type and the scale to pass on. Measuring and painting get the same two values, so they must stay
 * in step. An empty edge type is passed on as it is.
 */
#include "canvas/view/question/QuestionRelationshipBadgeView.h"

#include "canvas/view/card/QuestionRelationshipBadge.h"

#include <QPainter>

#include <cmath>

namespace tovan {

QuestionRelationshipBadgeView::QuestionRelationshipBadgeView(std::optional<CanvasEdgeType> edgeType, double interfaceScale,
                                                             QWidget* parent)
    : QWidget(parent), m_edgeType(edgeType), m_scale(interfaceScale)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QuestionRelationshipBadge::accessibleLabel(edgeType));
}

QString QuestionRelationshipBadgeView::text() const { return QuestionRelationshipBadge::text(m_edgeType); }

QSize QuestionRelationshipBadgeView::sizeHint() const
{
    const QSizeF size = QuestionRelationshipBadge::size(m_edgeType, m_scale);
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void QuestionRelationshipBadgeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Centres the badge in any spare height: a badge of 22 in a widget of 30 starts at y = 4.
    QuestionRelationshipBadge::paint(painter, QPointF(0, (height() - QuestionRelationshipBadge::size(m_edgeType, m_scale).height()) / 2),
                                     m_edgeType, m_scale);
}

} // namespace tovan
