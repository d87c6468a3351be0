#include "foundation/NotesMarkdownBlock.h"

#include "foundation/ShownText.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace tovan {

namespace {
// Two empty lists are equal however they came to be: Qt 6.4 compares an empty list that holds an
// allocation with one that holds none by a memcmp of a null pointer.
bool sameWholeLengths(const QList<qsizetype>& a, const QList<qsizetype>& b)
{
    return a.size() == b.size() && (a.isEmpty() || a == b);
}
} // namespace

bool NotesMarkdownBlock::operator==(const NotesMarkdownBlock& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::paragraph:
    case Kind::blockquote:
    case Kind::code:
        return text == other.text && wholeLength == other.wholeLength;
    case Kind::unordered:
        return items == other.items && sameWholeLengths(wholeItemLengths, other.wholeItemLengths);
    case Kind::ordered:
        return items == other.items && sameWholeLengths(wholeItemLengths, other.wholeItemLengths) && start == other.start;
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

// Calls `take` with every line of `text` (a view into it), split as splitLines splits.
template <typename F>
void forEachLine(QStringView text, F&& take)
{
    const QChar* data = text.data();
    const qsizetype size = text.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        if (!isLineBreak(c))
            continue;
        take(text.mid(lineStart, i - lineStart));
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    take(text.mid(lineStart));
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

// White space as the block patterns' "\\s" reads it inside one line (the text is split at every
// other kind of line break first): a tab, or a Unicode space separator.
bool isPatternSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// The end of the white space at `from` in `line`.
qsizetype spaceEnd(QStringView line, qsizetype from)
{
    while (from < line.size() && isPatternSpace(line.at(from)))
        ++from;
    return from;
}

// Where the marker of a bullet item ("^[-*+]\\s+") ends in `line`, or -1.
qsizetype bulletMarkerEnd(QStringView line)
{
    if (line.size() < 2 || (line.at(0) != u'-' && line.at(0) != u'*' && line.at(0) != u'+') || !isPatternSpace(line.at(1)))
        return -1;
    return spaceEnd(line, 2);
}

// Where a heading marker ("^#{1,6}\\s+") ends in `line`, or -1. More than six "#" are no marker.
qsizetype headingMarkerEnd(QStringView line)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line.at(hashes) == u'#')
        ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || !isPatternSpace(line.at(hashes)))
        return -1;
    return spaceEnd(line, hashes + 1);
}

// Where the marker of a numbered item ("^\\d+[.)]\\s+", any script's decimal digits) ends in
// `line`, or -1.
qsizetype orderedMarkerEnd(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size()) {
        const QChar c = line.at(at);
        if (c.isHighSurrogate() && at + 1 < line.size() && line.at(at + 1).isLowSurrogate()
            && QChar::category(QChar::surrogateToUcs4(c, line.at(at + 1))) == QChar::Number_DecimalDigit) {
            at += 2;
            continue;
        }
        if (c.category() != QChar::Number_DecimalDigit)
            break;
        ++at;
    }
    if (at == 0 || at + 1 >= line.size() || (line.at(at) != u'.' && line.at(at) != u')') || !isPatternSpace(line.at(at + 1)))
        return -1;
    return spaceEnd(line, at + 2);
}

bool isFence(QStringView trimmed) { return trimmed.startsWith(u"```"); }

// A pending run of lines joined as they come (no list of them: a paragraph of 100,000 lines is one
// string growing at its end), kept to its first `kept` units, its whole length counted.
struct JoinedLines {
    QString text;
    qsizetype count = 0;
    qsizetype length = 0;

    void append(QStringView line, QChar separator, qsizetype kept)
    {
        const bool first = count++ == 0;
        length += (first ? 0 : 1) + line.size();
        if (text.size() >= kept)
            return;
        if (!first)
            text.append(separator);
        text.append(line.left(kept - text.size()));
    }
    bool isEmpty() const { return count == 0; }
    // The block of what was joined: its text as kept, with its whole length when cut.
    NotesMarkdownBlock take(NotesMarkdownBlock (*make)(const QString&))
    {
        NotesMarkdownBlock block = make(text);
        if (length > block.text.size())
            block.wholeLength = length;
        text = QString();
        count = 0;
        length = 0;
        return block;
    }
};

// The parser's pending state; each flush appends one block only when something is pending.
struct BlockBuilder {
    qsizetype kept = std::numeric_limits<qsizetype>::max();
    QList<NotesMarkdownBlock> blocks;
    JoinedLines paragraphLines;
    QStringList listItems;
    QList<qsizetype> listItemLengths; // each item's whole length when any was kept in part
    bool listIsNumbered = false;
    qint64 listStart = 1;
    JoinedLines quoteLines;
    JoinedLines codeLines;
    bool fenceOpen = false;

    void flushParagraph()
    {
        if (paragraphLines.isEmpty())
            return;
        blocks.append(paragraphLines.take(&NotesMarkdownBlock::paragraph));
    }
    void flushList()
    {
        if (listItems.isEmpty())
            return;
        blocks.append(listIsNumbered ? NotesMarkdownBlock::ordered(listItems, listStart)
                                     : NotesMarkdownBlock::unordered(listItems));
        blocks.last().wholeItemLengths = listItemLengths;
        listItems.clear();
        listItemLengths.clear();
    }
    void addListItem(QStringView item)
    {
        if (item.size() > kept) {
            // The lengths of the items before, kept whole, and this one's.
            while (listItemLengths.size() < listItems.size())
                listItemLengths.append(-1);
            listItemLengths.append(item.size());
        } else if (!listItemLengths.isEmpty()) {
            listItemLengths.append(-1);
        }
        listItems.append(item.left(kept).toString());
    }
    void flushQuote()
    {
        if (quoteLines.isEmpty())
            return;
        blocks.append(quoteLines.take(&NotesMarkdownBlock::blockquote));
    }
    void flushOpenBlocks()
    {
        flushParagraph();
        flushList();
        flushQuote();
    }

    // One line of the text, as split by splitLines.
    void addRawLine(QStringView rawLine);
    // The end of the text: what is still open becomes its block.
    void finish()
    {
        if (!codeLines.isEmpty())
            blocks.append(codeLines.take(&NotesMarkdownBlock::code));
        fenceOpen = false;
        flushOpenBlocks();
    }

    void addTextLine(QStringView trimmed)
    {
        if (trimmed.isEmpty()) {
            flushOpenBlocks();
            return;
        }
        if (trimmed.startsWith(u'>')) {
            flushParagraph();
            flushList();
            quoteLines.append(trimmed.mid(1).trimmed(), u'\n', kept);
            return;
        }
        flushQuote();
        if (const qsizetype bullet = bulletMarkerEnd(trimmed); bullet >= 0) {
            flushParagraph();
            if (listIsNumbered && !listItems.isEmpty())
                flushList();
            addListItem(trimmed.mid(bullet));
            listIsNumbered = false;
            return;
        }
        if (orderedMarkerEnd(trimmed) >= 0) {
            if (const auto item = notesMarkdown::parseOrderedItem(trimmed.toString())) {
                flushParagraph();
                if (!listIsNumbered && !listItems.isEmpty())
                    flushList();
                if (listItems.isEmpty())
                    listStart = item->first;
                addListItem(item->second);
                listIsNumbered = true;
                return;
            }
        }
        flushList();
        const qsizetype heading = headingMarkerEnd(trimmed);
        paragraphLines.append(heading >= 0 ? trimmed.mid(heading) : trimmed, u' ', kept);
    }
};

} // namespace notesmarkdownblock_detail
} // namespace

namespace notesMarkdown {

QStringList splitLines(const QString& text)
{
    QStringList lines;
    notesmarkdownblock_detail::forEachLine(text, [&](QStringView line) { lines.append(line.toString()); });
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
    const qsizetype markerEnd = notesmarkdownblock_detail::orderedMarkerEnd(trimmedLine);
    if (markerEnd < 0)
        return std::nullopt;
    // Numeric characters, whole: a digit beyond the first plane is one character of two units.
    qsizetype digits = 0;
    while (digits < trimmedLine.size()) {
        const QChar c = trimmedLine.at(digits);
        if (c.isHighSurrogate() && digits + 1 < trimmedLine.size() && trimmedLine.at(digits + 1).isLowSurrogate()
            && QChar::isNumber(QChar::surrogateToUcs4(c, trimmedLine.at(digits + 1)))) {
            digits += 2;
            continue;
        }
        if (!c.isNumber())
            break;
        ++digits;
    }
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
    return std::pair<qint64, QString>{value, trimmedLine.mid(markerEnd)};
}

QList<NotesMarkdownBlock> parseBlocks(const QString& markdown)
{
    notesmarkdownblock_detail::BlockBuilder builder;
    notesmarkdownblock_detail::forEachLine(markdown, [&](QStringView line) { builder.addRawLine(line); });
    builder.finish();
    return builder.blocks;
}

} // namespace notesMarkdown

namespace {
namespace notesmarkdownblock_detail {

void BlockBuilder::addRawLine(QStringView rawLine)
{
    if (fenceOpen) {
        // Code keeps every character, angle brackets included.
        if (isFence(rawLine.trimmed())) {
            blocks.append(codeLines.take(&NotesMarkdownBlock::code));
            fenceOpen = false;
        } else {
            codeLines.append(rawLine, u'\n', kept);
        }
        return;
    }
    // Most lines hold no "<" and so no tag: they are read where they stand, without a copy.
    QString withoutTags;
    if (rawLine.contains(u'<'))
        withoutTags = notesMarkdown::removeTags(rawLine.toString());
    const QStringView trimmed = (withoutTags.isNull() ? rawLine : QStringView(withoutTags)).trimmed();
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

NotesMarkdownIncrementalParser::NotesMarkdownIncrementalParser(qsizetype keptLength)
    : m_keptLength(keptLength), m_state(std::make_unique<State>())
{
    m_state->builder.kept = m_keptLength;
}

NotesMarkdownIncrementalParser::~NotesMarkdownIncrementalParser() = default;

void NotesMarkdownIncrementalParser::clear()
{
    m_state = std::make_unique<State>();
    m_state->builder.kept = m_keptLength;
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
        builder.addRawLine(QStringView(markdown).mid(lineStart, i - lineStart));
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
    notesmarkdownblock_detail::forEachLine(QStringView(markdown).mid(m_readTo), [&](QStringView line) { rest.addRawLine(line); });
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
            list.wholeItemLengths.clear();
            bool itemCut = false;
            for (qsizetype k = 0; k < list.items.size(); ++k) {
                QString& item = list.items[k];
                const qsizetype whole = std::max(item.size(), block.wholeItemLengths.value(k, -1));
                if (whole <= shownTextLength)
                    continue;
                item = shownText(item, cutLength(item, shownTextLength)).text;
                itemCut = true;
            }
            shown.append({std::move(list), {}});
            if (itemCut)
                shown.append({std::nullopt, itemCutNotice()});
            continue;
        }
        const qsizetype whole = std::max(block.text.size(), block.wholeLength);
        if (whole <= shownTextLength) {
            shown.append({block, {}});
            continue;
        }
        const qsizetype keep = cutLength(block.text, shownTextLength);
        NotesMarkdownBlock cut = block;
        cut.text = shownText(block.text, keep).text;
        cut.wholeLength = -1;
        shown.append({std::move(cut), {}});
        shown.append({std::nullopt, textCutNotice(block.kind, keep, whole)});
    }
    return shown;
}

} // namespace notesMarkdown

} // namespace tovan
