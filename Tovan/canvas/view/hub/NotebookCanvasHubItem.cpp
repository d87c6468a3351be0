/*
 * Draws the notebook hub: a rounded card centred on the item's origin with the title on it, over
 * the curves that run to the roots. setArrangement and setNotebookTitle compare what they are
 * given with what is stored, and only on a difference rebuild the cached curves, path, bounds and
 * text lines. paint reads those caches and lays out nothing itself. The wrap width comes from the
 * hub size, so a new size lays the title out again as well.
 */
#include "canvas/view/hub/NotebookCanvasHubItem.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextLayout>

namespace tovan {

namespace notebookCanvasHubItemDetail {

// The one font for wrapping, preparing and painting the title; the measured lines fit the card
// only while all three use it.
QFont titleFont()
{
    return TovanFonts::font(NotebookCanvasHubItem::titlePixelSize, FontWeight::medium, FontDesign::serif);
}

// Word-wrapped lines of `text` within `width`; past `maximum` lines the last one is cut with an ellipsis.
QStringList wrappedLines(const QString& text, const QFont& font, double width, int maximum)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text the line takes, so it is set before the line's length is
        // read and before the next line is created.
        line.setLineWidth(width);
        // With a maximum of 3, two lines are stored when the third is created. That one takes all
        // the remaining text, with line breaks and runs of spaces reduced to single spaces, and is
        // cut only if it is wider than `width`.
        if (lines.size() == maximum - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace notebookCanvasHubItemDetail

NotebookCanvasHubItem::NotebookCanvasHubItem(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    // The exposed area: a notebook of thousands of roots strokes only the curves that cross it.
    setFlag(ItemUsesExtendedStyleOption, true);
    setZValue(-1);
    // Presses on the hub pass through to whatever lies beneath it.
    setAcceptedMouseButtons(Qt::NoButton);
    m_title = canvashub::hubTitle(std::nullopt);
    // The hub size is still invalid here, so the lines are wrapped at the minimum width of 1.
    // paint shows no title until an arrangement brings a size that is not empty.
    layOutTitle();
}

QRectF NotebookCanvasHubItem::hubRect() const
{
    // The origin is the centre of the card: a hub of 200 by 80 reaches from (-100, -40) to (100,
    // 40).
    return QRectF(-m_hubSize.width() / 2, -m_hubSize.height() / 2, m_hubSize.width(), m_hubSize.height());
}

void NotebookCanvasHubItem::setArrangement(const CanvasLayoutAlgorithm::Arrangement& arrangement)
{
    const bool sizeChanged = arrangement.notebookSize != m_hubSize;
    // A card dragged below the roots moves no curve of the hub.
    if (!sizeChanged && canvashub::rootCurves(arrangement) == m_curves)
        return;
    m_arrangement = arrangement;
    // The scene must hear of the change while boundingRect still gives the old area, so this comes
    // before the size and the bounds are replaced.
    prepareGeometryChange();
    m_hubSize = arrangement.notebookSize;
    // Reads both the stored arrangement and, for the bounds, the new hub size, so both are set
    // first.
    rebuildCurves();
    if (sizeChanged)
        layOutTitle();
    update();
}

void NotebookCanvasHubItem::setNotebookTitle(const std::optional<QString>& title)
{
    const QString text = canvashub::hubTitle(title);
    if (text == m_title)
        return;
    m_title = text;
    // The bounds depend on the hub size and the curves, not on the text, so a repaint is enough
    // here.
    layOutTitle();
    update();
}

void NotebookCanvasHubItem::layOutTitle()
{
    using namespace notebookCanvasHubItemDetail;
    const QFont font = titleFont();
    // A hub 200 wide leaves 200 - 24 = 176 for the text. The floor of 1 keeps the width positive
    // for a hub narrower than its insets.
    const double width = std::max(1.0, m_hubSize.width() - 2 * titleInset);
    m_lines = wrappedLines(m_title, font, width, maximumTitleLines);
    m_lineHeight = QFontMetricsF(font).lineSpacing();
    m_staticLines.clear();
    for (const QString& line : std::as_const(m_lines)) {
        QStaticText text(line);
        // A title that contains markup is shown as typed instead of being detected as rich text.
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font);
        m_staticLines.append(text);
    }
}

void NotebookCanvasHubItem::rebuildCurves()
{
    m_curves = canvashub::rootCurves(m_arrangement);
    m_curvePath = QPainterPath();
    for (const canvashub::RootCurve& curve : std::as_const(m_curves)) {
        // Each curve starts a subpath of its own, so no line joins the end of one to the start of
        // the next.
        m_curvePath.moveTo(curve.start);
        m_curvePath.cubicTo(curve.control1, curve.control2, curve.end);
    }
    // A little room for the stroke, which keeps its screen width.
    m_bounds = m_curvePath.boundingRect().united(hubRect()).adjusted(-4, -4, 4, 4);
}

QRectF NotebookCanvasHubItem::boundingRect() const
{
    // The bounds are null until the first rebuildCurves; until then the card's own rectangle
    // stands in.
    return m_bounds.isNull() ? hubRect().adjusted(-4, -4, 4, 4) : m_bounds;
}

void NotebookCanvasHubItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    using namespace notebookCanvasHubItemDetail;
    painter->setRenderHint(QPainter::Antialiasing);
    if (!m_curvePath.isEmpty()) {
        QPen pen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), curveOpacity), 1.0);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        const QRectF exposed = option ? option->exposedRect : QRectF();
        // With no exposed area given, or one that covers the whole item, the cached path is drawn
        // as it is.
        if (exposed.isEmpty() || exposed.contains(m_bounds)) {
            painter->drawPath(m_curvePath);
        } else {
            // Only the curves that cross the exposed area (with room for the pen).
            const double zoom = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
            // Two screen points turned into canvas units: 4 at zoom 0.5, 1 at zoom 2. This keeps a
            // curve whose line only just reaches into the area.
            const double margin = zoom > 0 ? 2 / zoom : 2;
            const QRectF area = exposed.adjusted(-margin, -margin, margin, margin);
            QPainterPath crossing;
            for (const canvashub::RootCurve& curve : std::as_const(m_curves)) {
                // The box of the two end points stands for the curve, which holds as long as the
                // control points lie inside that box.
                const QRectF box = QRectF(curve.start, curve.end).normalized();
                // QRectF::intersects is false for a rectangle without width or height, so a
                // perfectly straight horizontal or vertical curve needs this sliver to be found.
                if (!area.intersects(box.adjusted(0, 0, 1e-9, 1e-9)))
                    continue;
                crossing.moveTo(curve.start);
                crossing.cubicTo(curve.control1, curve.control2, curve.end);
            }
            if (!crossing.isEmpty())
                painter->drawPath(crossing);
        }
    }
    if (m_hubSize.isEmpty())
        return;
    const QRectF card = hubRect();
    painter->setPen(QPen(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::green), 0.6), borderWidth));
    painter->setBrush(TovanPalette::windowBackground());
    // The stroke is centred on its path. Moving the path in by 0.75 puts the outer edge of the 1.5
    // border on the card's edge.
    const double inset = borderWidth / 2;
    painter->drawPath(kit::continuousRoundedRect(card.adjusted(inset, inset, -inset, -inset), cornerRadius));

    painter->setFont(titleFont());
    painter->setPen(TovanPalette::label());
    // The block of lines is centred on the origin: three lines of 40 make 120, so they start at
    // -60, -20 and 20. Each line is centred on its own width.
    const double blockHeight = m_lineHeight * m_staticLines.size();
    double y = -blockHeight / 2;
    for (const QStaticText& line : std::as_const(m_staticLines)) {
        const double x = -line.size().width() / 2;
        painter->drawStaticText(QPointF(x, y), line);
        y += m_lineHeight;
    }
}

} // namespace tovan
