#include "foundation/NotesMarkdownBlock.h"

#include "foundation/ShownText.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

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

// Appends `text` without its "<…>" spans (a "<", at least one unit other than ">", the next ">"),
// leftmost first, as "<[^>]+>" would remove them but in one pass: the pattern tries every "<"
// against the rest of the line, so a line of brackets that never close took minutes.
void appendWithoutTags(QString& out, QStringView text)
{
    qsizetype close = -1; // the first ">" at or after the current position, once looked for
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'<', i);
        if (open < 0 || open + 1 >= text.size()) {
            out.append(text.mid(i));
            return;
        }
        if (text.at(open + 1) == u'>') {
            out.append(text.mid(i, open + 2 - i));
            i = open + 2;
            continue;
        }
        if (close <= open)
            close = text.indexOf(u'>', open + 2);
        if (close < 0) {
            out.append(text.mid(i));
            return;
        }
        out.append(text.mid(i, open - i));
        i = close + 1;
    }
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

    // One line of the text, as split by splitLines.
    void addRawLine(const QString& rawLine);
    // The end of the text: what is still open becomes its block.
    void finish()
    {
        if (!codeLines.isEmpty())
            blocks.append(NotesMarkdownBlock::code(codeLines.join(QLatin1Char('\n'))));
        codeLines.clear();
        fenceOpen = false;
        flushOpenBlocks();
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
    // run of backticks and closes with the next run of the same length. Each run's partner is
    // found once, so a line of unmatched runs costs one pass.
    struct Run {
        qsizetype at;
        qsizetype length;
        qsizetype partner = -1; // the next run of the same length
    };
    QList<Run> runs;
    for (qsizetype i = 0; i < line.size();) {
        if (line.at(i) != QLatin1Char('`')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && line.at(end) == QLatin1Char('`'))
            ++end;
        runs.append({i, end - i});
        i = end;
    }
    QHash<qsizetype, qsizetype> nextOfLength;
    for (qsizetype r = runs.size() - 1; r >= 0; --r) {
        runs[r].partner = nextOfLength.value(runs.at(r).length, -1);
        nextOfLength.insert(runs.at(r).length, r);
    }
    QString out;
    out.reserve(line.size());
    QString text; // outside code, tags still to remove
    qsizetype i = 0;
    for (qsizetype r = 0; r < runs.size();) {
        const Run& open = runs.at(r);
        if (open.partner < 0) {
            ++r;
            continue;
        }
        const Run& close = runs.at(open.partner);
        text.append(QStringView(line).mid(i, open.at - i));
        notesmarkdownblock_detail::appendWithoutTags(out, text);
        text.clear();
        out.append(QStringView(line).mid(open.at, close.at + close.length - open.at));
        i = close.at + close.length;
        r = open.partner + 1;
    }
    text.append(QStringView(line).mid(i));
    notesmarkdownblock_detail::appendWithoutTags(out, text);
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
    notesmarkdownblock_detail::BlockBuilder builder;
    for (const QString& rawLine : splitLines(markdown))
        builder.addRawLine(rawLine);
    builder.finish();
    return builder.blocks;
}

} // namespace notesMarkdown

namespace {
namespace notesmarkdownblock_detail {

void BlockBuilder::addRawLine(const QString& rawLine)
{
    if (fenceOpen) {
        // Code keeps every character, angle brackets included.
        if (isFence(rawLine.trimmed())) {
            blocks.append(NotesMarkdownBlock::code(codeLines.join(QLatin1Char('\n'))));
            codeLines.clear();
            fenceOpen = false;
        } else {
            codeLines.append(rawLine);
        }
        return;
    }
    const QString trimmed = notesMarkdown::removeTags(rawLine).trimmed();
    if (isFence(trimmed)) {
        flushOpenBlocks();
        fenceOpen = true;
        return;
    }
    addTextLine(trimmed);
}

} // namespace notesmarkdownblock_detail
} // namespace

struct NotesMarkdownIncrementalParser::State {
    notesmarkdownblock_detail::BlockBuilder builder; // every line read for good; its blocks are final
};

NotesMarkdownIncrementalParser::NotesMarkdownIncrementalParser() : m_state(std::make_unique<State>()) { }

NotesMarkdownIncrementalParser::~NotesMarkdownIncrementalParser() = default;

void NotesMarkdownIncrementalParser::clear()
{
    m_state = std::make_unique<State>();
    m_text = QString();
    m_readTo = 0;
    m_scannedTo = 0;
    m_finalBlocks = 0;
    m_blocks.clear();
    m_unchanged = 0;
}

const QList<NotesMarkdownBlock>& NotesMarkdownIncrementalParser::parse(const QString& markdown)
{
    using notesmarkdownblock_detail::isLineBreak;
    // Only a text that goes on from the last one keeps what was read of it.
    if (!markdown.startsWith(m_text) || m_text.isNull())
        clear();
    m_unchanged = m_finalBlocks;
    m_text = markdown;
    notesmarkdownblock_detail::BlockBuilder& builder = m_state->builder;

    // Lines whose break has arrived are read once, for good. A CR at the very end may be the first
    // half of a CR LF: its line waits.
    const qsizetype size = markdown.size();
    qsizetype lineStart = m_readTo;
    for (qsizetype i = std::max(m_readTo, m_scannedTo); i < size; ++i) {
        const QChar c = markdown.at(i);
        if (!isLineBreak(c))
            continue;
        if (c == QLatin1Char('\r') && i + 1 == size)
            break;
        builder.addRawLine(markdown.mid(lineStart, i - lineStart));
        if (c == QLatin1Char('\r') && markdown.at(i + 1) == QLatin1Char('\n'))
            ++i;
        lineStart = i + 1;
    }
    m_readTo = lineStart;
    m_scannedTo = size > 0 && markdown.at(size - 1) == QLatin1Char('\r') ? size - 1 : size;

    // The blocks of the last result after its final ones go; the newly final ones follow.
    m_blocks.resize(m_finalBlocks);
    for (NotesMarkdownBlock& block : builder.blocks)
        m_blocks.append(std::move(block));
    builder.blocks.clear();
    m_finalBlocks = m_blocks.size();

    // The rest, and what is still open, as parseBlocks reads the end of a text: read on a copy.
    notesmarkdownblock_detail::BlockBuilder rest = builder;
    for (const QString& rawLine : notesMarkdown::splitLines(markdown.mid(m_readTo)))
        rest.addRawLine(rawLine);
    rest.finish();
    for (NotesMarkdownBlock& block : rest.blocks)
        m_blocks.append(std::move(block));
    return m_blocks;
}

namespace notesMarkdown {

QString orderedItemLabel(qint64 start, qsizetype index)
{
    // Numbers parsed from the text are never negative, so the unsigned sum is exact.
    if (start >= 0)
        return QString::number(quint64(start) + quint64(index)) + QLatin1Char('.');
    return QString::number(start + qint64(index)) + QLatin1Char('.');
}

} // namespace notesMarkdown

namespace {
namespace notesmarkdownshown_detail {

QString number(qsizetype n) { return QLocale().toString(qlonglong(n)); }

QString textCutNotice(NotesMarkdownBlock::Kind kind, qsizetype shown, qsizetype length)
{
    const QString whose = kind == NotesMarkdownBlock::Kind::blockquote ? QStringLiteral("quote’s")
                          : kind == NotesMarkdownBlock::Kind::code     ? QStringLiteral("code’s")
                                                                       : QStringLiteral("paragraph’s");
    return QStringLiteral("Cut for the screen: the first %1 of the %2 %3 characters are shown.")
        .arg(number(shown), whose, number(length));
}

QString itemCutNotice() { return QStringLiteral("Cut for the screen: a long item shows its first %1 characters.").arg(number(notesMarkdown::shownTextLength)); }

} // namespace notesmarkdownshown_detail
} // namespace

namespace notesMarkdown {

qsizetype cutLength(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.size();
    for (qsizetype i = limit; i > limit - limit / 10 && i > 0; --i) {
        if (text.at(i).isSpace())
            return i;
    }
    return limit > 0 && text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
}

QList<NotesMarkdownShownItem> shownItems(const QList<NotesMarkdownBlock>& blocks)
{
    using namespace notesmarkdownshown_detail;
    QList<NotesMarkdownShownItem> shown;
    shown.reserve(blocks.size());
    for (const NotesMarkdownBlock& block : blocks) {
        if (block.kind == NotesMarkdownBlock::Kind::unordered || block.kind == NotesMarkdownBlock::Kind::ordered) {
            NotesMarkdownBlock list = block;
            bool itemCut = false;
            for (QString& item : list.items) {
                if (item.size() <= shownTextLength)
                    continue;
                item = shownText(item, cutLength(item, shownTextLength)).text;
                itemCut = true;
            }
            shown.append({std::move(list), {}});
            if (itemCut)
                shown.append({std::nullopt, itemCutNotice()});
            continue;
        }
        if (block.text.size() <= shownTextLength) {
            shown.append({block, {}});
            continue;
        }
        const qsizetype keep = cutLength(block.text, shownTextLength);
        NotesMarkdownBlock cut = block;
        cut.text = shownText(block.text, keep).text;
        shown.append({std::move(cut), {}});
        shown.append({std::nullopt, textCutNotice(block.kind, keep, block.text.size())});
    }
    return shown;
}

} // namespace notesMarkdown

} // namespace tovan
