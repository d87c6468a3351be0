#pragma once

// Long texts for text boxes, and how much of one a text box's layout has laid out: the work a
// window spends on a text before it answers again, counted instead of timed.

#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace tovan::test {

// `piece` repeated to exactly `length` units.
inline QString repeatedText(const QString& piece, qsizetype length)
{
    QString out;
    out.reserve(length + piece.size());
    while (out.size() < length)
        out += piece;
    out.truncate(length);
    return out;
}

// How many characters of the document its layout has laid out in lines.
inline qsizetype laidOutCharacters(const QTextDocument* document)
{
    qsizetype laidOut = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            laidOut += last.textStart() + last.textLength();
        }
    return laidOut;
}

} // namespace tovan::test
