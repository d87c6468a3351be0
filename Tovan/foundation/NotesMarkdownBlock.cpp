#include "foundation/NotesMarkdownBlock.h"

#include <QRegularExpression>

namespace tovan {

bool NotesMarkdownBlock::operator==(const NotesMarkdownBlock& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::paragraph:
    case Kind::blockquote:
    case Kind::code:
        return text == other.text;
    case Kind::unordered:
        return items == other.items;
    case Kind::ordered:
        return items == other.items && start == other.start;
    }
    return false;
}

QString toString(NotesMarkdownBlock::Kind kind)
{
    switch (kind) {
    case NotesMarkdownBlock::Kind::paragraph: return QStringLiteral("paragraph");
    case NotesMarkdownBlock::Kind::unordered: return QStringLiteral("unordered");
    case NotesMarkdownBlock::Kind::ordered: return QStringLiteral("ordered");
    case NotesMarkdownBlock::Kind::blockquote: return QStringLiteral("blockquote");
    case NotesMarkdownBlock::Kind::code: return QStringLiteral("code");
    }
    return QStringLiteral("?");
}

namespace {
namespace notesmarkdownblock_detail {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

const QRegularExpression& tagPattern()
{
    static const QRegularExpression pattern(QStringLiteral("<[^>]+>"));
    return pattern;
}

const QRegularExpression& bulletPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[-*+]\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& orderedPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d+[.)]\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& headingPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^#{1,6}\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool isFence(const QString& trimmed) { return trimmed.startsWith(QLatin1String("```")); }

// The parser's pending state; each flush appends one block only when something is pending.
struct BlockBuilder {
    QList<NotesMarkdownBlock> blocks;
    QStringList paragraphLines;
    QStringList listItems;
    bool listIsNumbered = false;
    qint64 listStart = 1;
    QStringList quoteLines;
    QStringList codeLines;
    bool fenceOpen = false;

    void flushParagraph()
    {
        if (paragraphLines.isEmpty())
            return;
        blocks.append(NotesMarkdownBlock::paragraph(paragraphLines.join(QLatin1Char(' '))));
        paragraphLines.clear();
    }
    void flushList()
    {
        if (listItems.isEmpty())
            return;
        blocks.append(listIsNumbered ? NotesMarkdownBlock::ordered(listItems, listStart)
                                     : NotesMarkdownBlock::unordered(listItems));
        listItems.clear();
    }
    void flushQuote()
    {
        if (quoteLines.isEmpty())
            return;
        blocks.append(NotesMarkdownBlock::blockquote(quoteLines.join(QLatin1Char('\n'))));
        quoteLines.clear();
    }
    void flushOpenBlocks()
    {
        flushParagraph();
        flushList();
        flushQuote();
    }

    void addTextLine(const QString& trimmed)
    {
        if (trimmed.isEmpty()) {
            flushOpenBlocks();
            return;
        }
        if (trimmed.startsWith(QLatin1Char('>'))) {
            const QString quote = trimmed.mid(1).trimmed();
            flushParagraph();
            flushList();
            quoteLines.append(quote);
            return;
        }
        flushQuote();
        if (const auto bullet = bulletPattern().match(trimmed); bullet.hasMatch()) {
            flushParagraph();
            if (listIsNumbered && !listItems.isEmpty())
                flushList();
            listItems.append(trimmed.mid(bullet.capturedEnd()));
            listIsNumbered = false;
            return;
        }
        if (const auto item = notesMarkdown::parseOrderedItem(trimmed)) {
            flushParagraph();
            if (!listIsNumbered && !listItems.isEmpty())
                flushList();
            if (listItems.isEmpty())
                listStart = item->first;
            listItems.append(item->second);
            listIsNumbered = true;
            return;
        }
        flushList();
        QString line = trimmed;
        if (const auto heading = headingPattern().match(line); heading.hasMatch())
            line.remove(0, heading.capturedEnd());
        paragraphLines.append(line);
    }
};

} // namespace notesmarkdownblock_detail
} // namespace

namespace notesMarkdown {

QStringList splitLines(const QString& text)
{
    using notesmarkdownblock_detail::isLineBreak;
    QStringList lines;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c))
            continue;
        lines.append(text.mid(lineStart, i - lineStart));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        lineStart = i + 1;
    }
    lines.append(text.mid(lineStart));
    return lines;
}

QString removeTags(const QString& line)
{
    // Code spans keep their text, angle brackets included, as code blocks do: a span opens with a
    // run of backticks and closes with the next run of the same length.
    const auto runAt = [&](qsizetype at) {
        qsizetype end = at;
        while (end < line.size() && line.at(end) == QLatin1Char('`'))
            ++end;
        return end - at;
    };
    QString out;
    out.reserve(line.size());
    QString text; // outside code, tags still to remove
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) != QLatin1Char('`')) {
            text.append(line.at(i++));
            continue;
        }
        const qsizetype length = runAt(i);
        qsizetype close = -1;
        for (qsizetype j = i + length; j < line.size();) {
            if (line.at(j) != QLatin1Char('`')) {
                ++j;
                continue;
            }
            const qsizetype run = runAt(j);
            if (run == length) {
                close = j;
                break;
            }
            j += run;
        }
        if (close < 0) {
            text.append(line.mid(i, length));
            i += length;
            continue;
        }
        out.append(text.remove(notesmarkdownblock_detail::tagPattern()));
        text.clear();
        out.append(line.mid(i, close + length - i));
        i = close + length;
    }
    out.append(text.remove(notesmarkdownblock_detail::tagPattern()));
    return out;
}

std::optional<std::pair<qint64, QString>> parseOrderedItem(const QString& trimmedLine)
{
    const auto match = notesmarkdownblock_detail::orderedPattern().match(trimmedLine);
    if (!match.hasMatch())
        return std::nullopt;
    qsizetype digits = 0;
    while (digits < trimmedLine.size() && trimmedLine.at(digits).isNumber())
        ++digits;
    const QStringView number = QStringView(trimmedLine).left(digits);
    // Digits of other scripts match the pattern but are no base-10 number here.
    for (QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = number.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return std::pair<qint64, QString>{value, trimmedLine.mid(match.capturedEnd())};
}

QList<NotesMarkdownBlock> parseBlocks(const QString& markdown)
{
    using notesmarkdownblock_detail::isFence;
    notesmarkdownblock_detail::BlockBuilder builder;
    for (const QString& rawLine : splitLines(markdown)) {
        if (builder.fenceOpen) {
            // Code keeps every character, angle brackets included.
            if (isFence(rawLine.trimmed())) {
                builder.blocks.append(NotesMarkdownBlock::code(builder.codeLines.join(QLatin1Char('\n'))));
                builder.codeLines.clear();
                builder.fenceOpen = false;
            } else {
                builder.codeLines.append(rawLine);
            }
            continue;
        }
        const QString trimmed = removeTags(rawLine).trimmed();
        if (isFence(trimmed)) {
            builder.flushOpenBlocks();
            builder.fenceOpen = true;
            continue;
        }
        builder.addTextLine(trimmed);
    }
    if (!builder.codeLines.isEmpty())
        builder.blocks.append(NotesMarkdownBlock::code(builder.codeLines.join(QLatin1Char('\n'))));
    builder.flushOpenBlocks();
    return builder.blocks;
}

QString orderedItemLabel(qint64 start, qsizetype index)
{
    // Numbers parsed from the text are never negative, so the unsigned sum is exact.
    if (start >= 0)
        return QString::number(quint64(start) + quint64(index)) + QLatin1Char('.');
    return QString::number(start + qint64(index)) + QLatin1Char('.');
}

} // namespace notesMarkdown

} // namespace tovan
