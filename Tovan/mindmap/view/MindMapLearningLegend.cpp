/*
 * Paints a fixed legend of marks and their meanings, with the learning gap above and the stages of
 * progress below. Fonts and measures are shared by sizeHint, which adds up the height, and
 * paintEvent, which walks down the same rows with a running y. The two must change together, or
 * the last row is cut off or space is left over. The widget lets the mouse through to what lies
 * beneath and takes no focus.
 */
#include "mindmap/view/MindMapLearningLegend.h"

#include "mindmap/model/MindMapNodeMark.h"
#include "mindmap/view/MindMapFloatingSurface.h"
#include "mindmap/view/MindMapNodeMarkPainter.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tovan {

namespace mindmaplegend_detail {

QFont legendHeadingFont()
{
    QFont f = TovanFonts::font(8.5, FontWeight::medium, FontDesign::monospaced);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.45);
    return f;
}
QFont legendFont() { return TovanFonts::font(11, FontWeight::regular); }

constexpr double legendWidth = 160;
constexpr double legendPaddingX = 16;
constexpr double legendPaddingY = 15;
constexpr double legendSpacing = 11;
constexpr double legendRowHeight = 13;

} // namespace mindmaplegend_detail

MindMapLearningLegend::MindMapLearningLegend(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The legend is painted rather than made of labels, so its content reaches accessibility
    // through this name.
    setAccessibleName(QStringLiteral(
        "Learning gap needs attention. Learning progress: not encountered, encountered, practiced, demonstrated"));
}

QStringList MindMapLearningLegend::rowLabels()
{
    // The same labels, in the same order, as paintEvent draws from its own literals; a change in
    // wording belongs in both.
    return {QStringLiteral("Learning gap"), QStringLiteral("Not encountered"), QStringLiteral("Encountered"),
            QStringLiteral("Practiced"), QStringLiteral("Demonstrated")};
}

QSize MindMapLearningLegend::sizeHint() const
{
    using namespace mindmaplegend_detail;
    const double heading = QFontMetricsF(legendHeadingFont()).height();
    // The taller of mark and text sets the row, so a larger font does not make rows overlap.
    const double row = std::max(legendRowHeight, QFontMetricsF(legendFont()).height());
    // Two headings, five rows and a divider, eleven points apart.
    const double content = 2 * heading + 5 * row + 1 + 7 * legendSpacing;
    // With headings 10 high and rows 14, the content is 20 + 70 + 1 + 77 = 168, so the legend is
    // 198 high with its padding and 160 + 32 = 192 wide. Rounding the height up keeps a fraction
    // from clipping the bottom.
    return QSize(int(legendWidth + 2 * legendPaddingX), int(std::ceil(content + 2 * legendPaddingY)));
}

void MindMapLearningLegend::paintEvent(QPaintEvent*)
{
    using namespace mindmaplegend_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    MindMapFloatingSurface::paintSurface(p, QRectF(rect()), cornerRadius);

    const QFont heading = legendHeadingFont();
    const QFontMetricsF headingMetrics(heading);
    const QFont label = legendFont();
    const QFontMetricsF labelMetrics(label);
    const double row = std::max(legendRowHeight, labelMetrics.height());
    double y = legendPaddingY;
    const double x = legendPaddingX;

    const auto drawHeading = [&](const QString& text) {
        p.setFont(heading);
        p.setPen(TovanPalette::tertiaryLabel());
        p.drawText(QPointF(x, y + headingMetrics.ascent()), text);
        y += headingMetrics.height() + legendSpacing;
    };
    const auto drawRow = [&](MindMapNodeMark::Kind kind, const QColor& colour, const QString& text,
                             const QColor& textColour) {
        // Centres the 13-point mark in a taller row: in a row of 16 it starts 1.5 points down. The
        // text is centred in the same way, so both share a middle line.
        const QRectF frame(x, y + (row - legendRowHeight) / 2, legendRowHeight, legendRowHeight);
        paintMindMapNodeMark(p, frame, MindMapNodeMark{kind, colour, 10});
        p.setFont(label);
        p.setPen(textColour);
        p.drawText(QPointF(x + legendRowHeight + 9, y + (row - labelMetrics.height()) / 2 + labelMetrics.ascent()),
                   text);
        y += row + legendSpacing;
    };

    drawHeading(QStringLiteral("NEEDS ATTENTION"));
    const QColor gap = mindMapColours::learningGap();
    drawRow(MindMapNodeMark::Kind::gap, gap, QStringLiteral("Learning gap"), gap);
    p.setPen(QPen(TovanPalette::separator(), 1));
    // The half point centres the pen in the one point of height that y then moves past.
    p.drawLine(QPointF(x, y + 0.5), QPointF(x + legendWidth, y + 0.5));
    y += 1 + legendSpacing;
    drawHeading(QStringLiteral("LEARNING PROGRESS"));
    using K = MindMapNodeMark::Kind;
    using S = PrincipleEvidenceState;
    const QColor text = TovanPalette::label();
    drawRow(K::notEncountered, mindMapColours::state(S::notEncountered), QStringLiteral("Not encountered"), text);
    drawRow(K::encountered, mindMapColours::state(S::encountered), QStringLiteral("Encountered"), text);
    drawRow(K::practiced, mindMapColours::state(S::practiced), QStringLiteral("Practiced"), text);
    drawRow(K::demonstrated, mindMapColours::state(S::demonstrated), QStringLiteral("Demonstrated"), text);
}

} // namespace tovan
