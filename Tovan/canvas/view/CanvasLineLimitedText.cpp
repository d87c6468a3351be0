/*
 * Wraps a plain string to a given width and paints it line by line. shownLines() does the wrapping
 * and eliding, and both heightForWidth() and paintEvent() go through it, so the height a layout
 * reserves matches what is drawn. Setters that affect wrapping or the line count call
 * updateGeometry() as well as update(), while a new colour only repaints.
 */
#include "canvas/view/CanvasLineLimitedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tovan {

CanvasLineLimitedText::CanvasLineLimitedText(const QString& text, const QFont& font, const QColor& color,
                                             int maximumLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color), m_maximumLines(maximumLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The text is painted by hand, so assistive tools would not find it without this name, which
    // keeps the full string even when the display is cut.
    setAccessibleName(text);
}

void CanvasLineLimitedText::setMaximumLines(int lines)
{
    if (lines == m_maximumLines)
        return;
    m_maximumLines = lines;
    updateGeometry();
    update();
}

void CanvasLineLimitedText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void CanvasLineLimitedText::setLetterSpacing(double spacing)
{
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    updateGeometry();
    update();
}

QFont CanvasLineLimitedText::effectiveFont() const { return m_font; }

QStringList CanvasLineLimitedText::shownLines(int width) const
{
    const QFont font = effectiveFont();
    const QFontMetricsF metrics(font);
    const double lineWidth = qMax(1, width);
    QStringList lines;
    // Hard line breaks in the text start new lines too.
    const QStringList paragraphs = QString(m_text).replace(QChar::LineSeparator, QLatin1Char('\n')).split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            any = true;
            // A QTextLine has no length until its width is set, so textLength() and the next
            // createLine() depend on this call.
            line.setLineWidth(lineWidth);
            // With a limit of 2 and one line stored, size 1 equals 2 - 1, so the second line takes
            // all that is left of its paragraph. A zero or negative limit skips this branch.
            if (m_maximumLines > 0 && lines.size() == m_maximumLines - 1) {
                // The last allowed line takes the rest of the text, elided.
                QString rest = paragraph.mid(line.textStart());
                const bool more = p + 1 < paragraphs.size();
                // The added ellipsis marks the paragraphs that follow even when this one fits: "a"
                // and "b" on separate lines with a limit of 1 show as "a …".
                if (more)
                    rest += QStringLiteral(" …");
                lines << metrics.elidedText(rest, Qt::ElideRight, lineWidth);
                layout.endLayout();
                return lines;
            }
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (!any)
            lines << QString();
    }
    return lines;
}

int CanvasLineLimitedText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(effectiveFont());
    const qsizetype count = m_text.isEmpty() ? 1 : shownLines(width).size();
    return int(std::ceil(metrics.height() * count));
}

QSize CanvasLineLimitedText::sizeHint() const
{
    const QFontMetricsF metrics(effectiveFont());
    int widest = 0;
    for (const QString& paragraph : QString(m_text).split(QLatin1Char('\n')))
        widest = qMax(widest, int(std::ceil(metrics.horizontalAdvance(paragraph))));
    // The cap makes long paragraphs wrap: a widest advance of 100 hints 101, one of 900 hints 420.
    const int w = qMin(widest + 1, 420);
    return {w, heightForWidth(width() > 1 ? width() : w)};
}

QSize CanvasLineLimitedText::minimumSizeHint() const
{
    // One line; heightForWidth gives the real height.
    return {20, int(std::ceil(QFontMetricsF(effectiveFont()).height()))};
}

void CanvasLineLimitedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(effectiveFont());
    painter.setPen(m_color);
    const QFontMetricsF metrics(effectiveFont());
    // drawText() puts the baseline at y, so the first line starts one ascent below the top.
    double y = metrics.ascent();
    for (const QString& line : shownLines(width())) {
        painter.drawText(QPointF(0, y), line);
        y += metrics.height();
    }
}

} // namespace tovan
