/*
 * Turns an optional edge type into a small painted tag: its wording, colour, font, size and
 * drawing. An empty optional stands for a root question in each of these lookups. The first
 * paint() measures the text itself through size() and font(); the second takes the rectangle, font
 * and laid-out text from the caller, so all three must come from the same edge type and scale that
 * are passed with them. Nothing is kept between calls.
 */
#include "canvas/view/card/QuestionRelationshipBadge.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <QStringList>

namespace tovan {

QString QuestionRelationshipBadge::text(std::optional<CanvasEdgeType> edgeType)
{
    if (!edgeType)
        return QStringLiteral("ROOT QUESTION");
    switch (*edgeType) {
    case CanvasEdgeType::followup: return QStringLiteral("FOLLOW-UP");
    case CanvasEdgeType::tangent: return QStringLiteral("TANGENT");
    }
    // Reached only by a value outside the cases above. With no default case, a compiler can warn
    // here when an edge type is added without a wording.
    return {};
}

QString QuestionRelationshipBadge::accessibleLabel(std::optional<CanvasEdgeType> edgeType)
{
    // Words are split at white space only, so "FOLLOW-UP" reads "Follow-up".
    QStringList words = text(edgeType).split(QLatin1Char(' '));
    for (QString& word : words)
        word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QColor QuestionRelationshipBadge::color(std::optional<CanvasEdgeType> edgeType)
{
    if (!edgeType)
        return QColor::fromRgbF(0.07f, 0.48f, 0.23f);
    switch (*edgeType) {
    case CanvasEdgeType::followup: return QColor::fromRgbF(0.12f, 0.46f, 0.92f);
    case CanvasEdgeType::tangent: return QColor::fromRgbF(0.67f, 0.27f, 0.20f);
    }
    return {};
}

QFont QuestionRelationshipBadge::font(double interfaceScale)
{
    QFont font = TovanFonts::font(baseFontSize * interfaceScale, FontWeight::bold, FontDesign::monospaced);
    // The spacing is absolute, not a share of the font size, so it has to be scaled as well: at
    // scale 2 the font is 17 and the spacing 1.8.
    font.setLetterSpacing(QFont::AbsoluteSpacing, baseTracking * interfaceScale);
    return font;
}

QSizeF QuestionRelationshipBadge::size(std::optional<CanvasEdgeType> edgeType, double interfaceScale)
{
    const QFontMetricsF metrics(font(interfaceScale));
    // Tracking is added after every letter; the last one's trails into the padding.
    const double textWidth = metrics.horizontalAdvance(text(edgeType));
    // At scale 1 a text that measures 70 gives a badge of 86 × 21.
    return {textWidth + 2 * baseHorizontalPadding * interfaceScale, baseHeight * interfaceScale};
}

void QuestionRelationshipBadge::paint(QPainter& painter, QPointF topLeft, std::optional<CanvasEdgeType> edgeType,
                                      double interfaceScale)
{
    const QRectF rect(topLeft, size(edgeType, interfaceScale));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(edgeType));
    painter.drawPath(kit::continuousRoundedRect(rect, baseCornerRadius * interfaceScale));
    painter.setPen(Qt::white);
    painter.setFont(font(interfaceScale));
    const double padding = baseHorizontalPadding * interfaceScale;
    // Only the left edge moves in. The right padding stays part of the text's rectangle, so a
    // small difference between measured and drawn width does not cut the last letter.
    painter.drawText(rect.adjusted(padding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text(edgeType));
    painter.restore();
}

} // namespace tovan

namespace tovan {

void QuestionRelationshipBadge::paint(QPainter& painter, const QRectF& rect, std::optional<CanvasEdgeType> edgeType,
                                      double interfaceScale, const QFont& font, const QStaticText& text)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(edgeType));
    painter.drawPath(kit::continuousRoundedRect(rect, baseCornerRadius * interfaceScale));
    painter.setPen(Qt::white);
    painter.setFont(font);
    // Static text is placed by its top-left corner, not aligned in a rectangle, so half its height
    // is taken off the middle to centre it.
    const QSizeF textSize = text.size();
    painter.drawStaticText(QPointF(rect.left() + baseHorizontalPadding * interfaceScale,
                                   rect.center().y() - textSize.height() / 2),
                           text);
    painter.restore();
}

} // namespace tovan
