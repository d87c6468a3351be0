/*
 * Breaks a text into at most maxLines display strings by walking a QTextLayout line by line, and
 * folds what is left into the last one with an ellipsis.
 */
#include "ui-kit/WrappedTextLines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace tovan::kit {

QStringList wrappedTextLines(const QString& text, const QFont& font, double width, int maxLines)
{
    QString prepared = text;
    // QTextLayout breaks at the line separator, not at a plain newline; swapping one character for
    // one keeps the length.
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(width, 1.0));
        if (lines.size() == maxLines - 1) {
            QString last = prepared.mid(line.textStart());
            if (line.textStart() + line.textLength() < prepared.size() || last.contains(QChar::LineSeparator)) {
                // The rest's own breaks become spaces, so the shortened text stays on one line.
                last.replace(QChar::LineSeparator, QLatin1Char(' '));
                last = QFontMetricsF(font).elidedText(last, Qt::ElideRight, width);
            }
            lines << last.trimmed();
            break;
        }
        lines << prepared.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

} // namespace tovan::kit
