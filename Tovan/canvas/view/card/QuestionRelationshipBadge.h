#pragma once

#include "contracts/canvas/CanvasQuestion.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;
class QStaticText;

namespace tovan {

// The small coloured tag that says how a question hangs off its parent: a root question, a
// follow-up or a tangent. Painted, not a widget, so a canvas of thousands of cards draws it cheaply;
// every length is its base value times `interfaceScale`.
class QuestionRelationshipBadge {
public:
    QuestionRelationshipBadge() = delete;

    static constexpr double baseFontSize = 8.5;
    static constexpr double baseTracking = 0.9;
    static constexpr double baseHorizontalPadding = 8;
    static constexpr double baseHeight = 21;
    static constexpr double baseCornerRadius = 5;

    static QString text(std::optional<CanvasEdgeType> edgeType);
    // Initial capitals, the rest lower case: what a screen reader says.
    static QString accessibleLabel(std::optional<CanvasEdgeType> edgeType);
    // The relationship's own colour (root green, follow-up blue, tangent brick), opaque.
    static QColor color(std::optional<CanvasEdgeType> edgeType);
    static QFont font(double interfaceScale);
    // Width follows the text; height is 21 × scale.
    static QSizeF size(std::optional<CanvasEdgeType> edgeType, double interfaceScale);
    // Paints the badge with its top-left corner at `topLeft`.
    static void paint(QPainter& painter, QPointF topLeft, std::optional<CanvasEdgeType> edgeType, double interfaceScale);
    // The same into a rectangle of size(), with the text already laid out in font() (a card keeps it
    // between repaints).
    static void paint(QPainter& painter, const QRectF& rect, std::optional<CanvasEdgeType> edgeType,
                      double interfaceScale, const QFont& font, const QStaticText& text);
};

} // namespace tovan
