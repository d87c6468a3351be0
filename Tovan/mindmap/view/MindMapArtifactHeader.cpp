/*
 * Paints the title block as three rows of text over a patch of the map's background colour:
 * source, title and counts. setValues stores what to show and asks for a repaint; paintEvent then
 * lays the patch down first and the text on it. The patch's width comes from inkRight, which
 * measures the same rows that paintEvent draws, so a changed gap, indent or font must be carried
 * into both. The font helpers are shared by sizing, measuring and drawing for the same reason.
 */
#include "mindmap/view/MindMapArtifactHeader.h"

#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace tovan {

namespace mindmapheader_detail {

constexpr double rowSpacing = 7;
// The source row begins well to the right of the title and counts, which both begin at indent.
constexpr double sourceIndent = 64;
constexpr double indent = 7;

QFont sourceFont() { return TovanFonts::font(11.5, FontWeight::medium); }
QFont titleFont(double pixelSize) { return TovanFonts::font(pixelSize, FontWeight::semibold, FontDesign::serif); }
QFont countsFont()
{
    QFont f = TovanFonts::font(9.5, FontWeight::medium, FontDesign::monospaced);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.75);
    return f;
}


} // namespace mindmapheader_detail

MindMapArtifactHeader::MindMapArtifactHeader(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not clear the widget before painting, so the map beneath shows wherever the patch is
    // faded or absent.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void MindMapArtifactHeader::setValues(const MindMapHeaderValues& values, bool compact)
{
    // Unchanged values stop here, so callers may set them as often as they like without a new
    // layout or repaint.
    if (values == m_values && compact == m_compact)
        return;
    m_values = values;
    m_compact = compact;
    setAccessibleName(m_values.accessibilityLabel());
    // The compact flag changes both the title's size and the maximum width, and with them the size
    // hint.
    updateGeometry();
    update();
}

MindMapArtifactHeader::TitleFit MindMapArtifactHeader::fitTitle(const QString& title, bool compact,
                                                                double availableWidth)
{
    const double base = titlePixelSize(compact);
    const double natural = QFontMetricsF(mindmapheader_detail::titleFont(base)).horizontalAdvance(title);
    TitleFit fit{base, title};
    if (natural <= availableWidth || natural <= 0)
        return fit;
    // At full size 24 with 463 points free, a title 500 wide gets 24 * 0.926, about 22.2. One 600
    // wide would need 0.77, is held at 0.82 (19.68), and is then elided.
    fit.pixelSize = base * std::max(0.82, availableWidth / natural);
    const QFontMetricsF metrics(mindmapheader_detail::titleFont(fit.pixelSize));
    // Measured again at the new size: at the 0.82 floor the title may still be too wide.
    if (metrics.horizontalAdvance(title) > availableWidth)
        fit.text = metrics.elidedText(title, Qt::ElideRight, availableWidth);
    return fit;
}

QSize MindMapArtifactHeader::sizeHint() const
{
    using namespace mindmapheader_detail;
    // Adds up the same rows and gaps that paintEvent steps through, with the title at its unshrunk
    // size, so a long title does not change the height. The fade below the counts needs its own
    // room.
    const double height = MindMapArtifactHeader::sourceLift + QFontMetricsF(sourceFont()).height() + rowSpacing
                          + QFontMetricsF(titleFont(titlePixelSize(m_compact))).height() + rowSpacing
                          + QFontMetricsF(countsFont()).height();
    return QSize(int(maximumWidth(m_compact)), int(std::ceil(height + backdropFade)) + 2);
}

double MindMapArtifactHeader::naturalWidth() const
{
    using namespace mindmapheader_detail;
    const QFontMetricsF source(sourceFont());
    // The 2 * 8 is the gap on each side of the slash, as paintEvent leaves it.
    const double sourceRow = sourceIndent + 2 * 8 + source.horizontalAdvance(m_values.notebookTitle)
                             + source.horizontalAdvance(QStringLiteral("/"))
                             + source.horizontalAdvance(QStringLiteral("First principles"));
    const double title =
        indent + QFontMetricsF(titleFont(titlePixelSize(m_compact))).horizontalAdvance(m_values.mapTitle);
    const double counts = indent + QFontMetricsF(countsFont()).horizontalAdvance(m_values.countsLine());
    // Rounded up with one point to spare, so that rounding does not make a row shrink or elide at
    // this width.
    return std::ceil(std::max({sourceRow, title, counts})) + 1;
}

double MindMapArtifactHeader::inkRight() const
{
    using namespace mindmapheader_detail;
    const double w = width();
    const QFontMetricsF source(sourceFont());
    const double sourceRow = sourceIndent + 2 * 8 + source.horizontalAdvance(m_values.notebookTitle)
                             + source.horizontalAdvance(QStringLiteral("/"))
                             + source.horizontalAdvance(QStringLiteral("First principles"));
    // The title is measured as it will be drawn, shrunk or elided. The other two rows are measured
    // whole, and the limit to the widget's width below stands in for their eliding.
    const TitleFit fit = fitTitle(m_values.mapTitle, m_compact, std::max(0.0, w - indent));
    const double title = indent + QFontMetricsF(titleFont(fit.pixelSize)).horizontalAdvance(fit.text);
    const double counts = indent + QFontMetricsF(countsFont()).horizontalAdvance(m_values.countsLine());
    return std::min(w, std::max({sourceRow, title, counts}));
}

QRectF MindMapArtifactHeader::backdropRect() const
{
    // It fades in over the indent, before the text begins.
    const double left = mindmapheader_detail::indent;
    // In a widget 470 wide, text ending at 300 gives a right edge of 306 and a fade that ends at
    // 318. Text filling the width gives 458, so the fade still ends inside. The outer max yields
    // an empty patch, not a negative one, in a very narrow widget.
    const double right = std::max(left, std::min(inkRight() + 6, width() - backdropFade));
    return QRectF(left, 0, right - left, std::max(0.0, height() - backdropFade));
}

void MindMapArtifactHeader::paintBackdrop(QPainter& p) const
{
    const QRectF solid = backdropRect();
    if (solid.isEmpty())
        return;
    const QColor ground = TovanPalette::textBackground();
    QColor clear = ground;
    clear.setAlphaF(0);
    // Across: in from the left, solid, then out past the text.
    const double full = solid.right() + backdropFade;
    QLinearGradient across(0, 0, full, 0);
    across.setColorAt(0, clear);
    // Stops are fractions of the whole band: for a solid part from 7 to 306 and a band of 318 they
    // are about 0.022 and 0.962.
    across.setColorAt(solid.left() / full, ground);
    across.setColorAt(solid.right() / full, ground);
    across.setColorAt(1, clear);
    p.fillRect(QRectF(0, 0, full, solid.bottom()), across);
    // Down: the same band, a row at a time, thinning out below the counts.
    const int rows = int(backdropFade);
    for (int i = 0; i < rows; ++i) {
        // Taken at the middle of each row: with 12 rows the opacity runs from about 0.96 down to
        // 0.04.
        p.setOpacity(1.0 - (i + 0.5) / rows);
        p.fillRect(QRectF(0, solid.bottom() + i, full, 1), across);
    }
    // The same painter draws the text next, which must be fully opaque.
    p.setOpacity(1);
}

QColor MindMapArtifactHeader::countsColor() { return TovanPalette::secondaryLabel(); }

void MindMapArtifactHeader::paintEvent(QPaintEvent*)
{
    using namespace mindmapheader_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = width();
    paintBackdrop(p);

    // Source row, lifted into the space above the title.
    const QFont source = sourceFont();
    const QFontMetricsF sourceMetrics(source);
    p.setFont(source);
    double x = sourceIndent;
    const double sourceBaseline = sourceMetrics.ascent();
    const double room = std::max(0.0, w - sourceIndent);
    const QString slash = QStringLiteral("/");
    const QString first = QStringLiteral("First principles");
    const double fixed = 2 * 8 + sourceMetrics.horizontalAdvance(slash) + sourceMetrics.horizontalAdvance(first);
    // Only the notebook title gives way when the row is too narrow; the slash, the label and the
    // gaps keep their full width.
    const QString notebook =
        sourceMetrics.elidedText(m_values.notebookTitle, Qt::ElideRight, std::max(0.0, room - fixed));
    p.setPen(TovanPalette::secondaryLabel());
    p.drawText(QPointF(x, sourceBaseline), notebook);
    x += sourceMetrics.horizontalAdvance(notebook) + 8;
    p.setPen(TovanPalette::tertiaryLabel());
    p.drawText(QPointF(x, sourceBaseline), slash);
    x += sourceMetrics.horizontalAdvance(slash) + 8;
    p.setPen(TovanPalette::secondaryLabel());
    p.drawText(QPointF(x, sourceBaseline), first);
    // The rows below keep their places as if the source row had not moved up.
    double y = sourceLift + sourceMetrics.height() + rowSpacing;

    const TitleFit fit = fitTitle(m_values.mapTitle, m_compact, std::max(0.0, w - indent));
    const QFont title = titleFont(fit.pixelSize);
    const QFontMetricsF titleMetrics(title);
    const double titleRow = QFontMetricsF(titleFont(titlePixelSize(m_compact))).height();
    p.setFont(title);
    p.setPen(TovanPalette::label());
    // A shrunk title is centred in the height of the full-size row, so the counts below stay put.
    // In a row 32 high, a title 26 high starts 3 lower.
    p.drawText(QPointF(indent, y + (titleRow - titleMetrics.height()) / 2 + titleMetrics.ascent()), fit.text);
    y += titleRow + rowSpacing;

    const QFont counts = countsFont();
    const QFontMetricsF countsMetrics(counts);
    p.setFont(counts);
    // Secondary, not tertiary: the counts are read, and tertiary ink is below 3:1 on the canvas.
    p.setPen(countsColor());
    p.drawText(QPointF(indent, y + countsMetrics.ascent()),
               countsMetrics.elidedText(m_values.countsLine(), Qt::ElideRight, std::max(0.0, w - indent)));
}

} // namespace tovan
