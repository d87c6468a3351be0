/*
 * Places sections, marks, search hits and selections as ranges in one laid-out text, and reads
 * them back. sectionSpans gives a section its place; the lookups then pick a section by page or
 * label, find an offset in its own text and add the body's start. shownBody alters the displayed
 * text without changing its length, so such offsets still fit, and LayoutBreaks shifts them past
 * the extra paragraph breaks. Ranges count UTF-16 units, while search results count characters and
 * go through utf16Range first. Most of the work is stateless; SectionTextHashes and LayoutBreaks
 * carry what has to last between calls.
 */
#include "sources/model/SourceTextLayout.h"

#include "foundation/TextFolding.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace tovan {

namespace sourceTextMarkKind {
// These words become part of the mark links, and fromRaw compares against them, so changing one
// makes links already written unreadable. The empty string after the switch is for a value outside
// the enum.
QString rawValue(SourceTextMarkKind kind)
{
    switch (kind) {
    case SourceTextMarkKind::annotation: return QStringLiteral("annotation");
    case SourceTextMarkKind::question: return QStringLiteral("question");
    case SourceTextMarkKind::citation: return QStringLiteral("citation");
    }
    return {};
}
std::optional<SourceTextMarkKind> fromRaw(const QString& raw)
{
    // Reading goes through rawValue, so the two directions cannot drift apart. A new kind has to
    // be added to this list as well, or its links are refused.
    for (const auto kind : {SourceTextMarkKind::annotation, SourceTextMarkKind::question, SourceTextMarkKind::citation})
        if (raw == rawValue(kind))
            return kind;
    return std::nullopt;
}
} // namespace sourceTextMarkKind

namespace sourcetext {

namespace sourcetextlayout_detail {
const QString kMarkPrefix = QStringLiteral("tovan-mark://");

// The canonical lower-case text of `id` (as QUuid::WithoutBraces writes it), without allocating.
void appendUuidText(QString& out, const QUuid& id)
{
    static constexpr char16_t digits[] = u"0123456789abcdef";
    // Writes the lowest `count` hex digits, highest first: a count of 4 shifts by 12, 8, 4 and 0,
    // so leading zeros are kept and the groups have a fixed width.
    const auto hex = [&out](quint64 value, int count) {
        for (int shift = (count - 1) * 4; shift >= 0; shift -= 4)
            out += QChar(digits[(value >> shift) & 0xF]);
    };
    hex(id.data1, 8);
    out += u'-';
    hex(id.data2, 4);
    out += u'-';
    hex(id.data3, 4);
    out += u'-';
    hex((quint64(id.data4[0]) << 8) | id.data4[1], 4);
    out += u'-';
    // The last group is six bytes, gathered into one number with the first byte highest, then
    // written as 12 digits.
    quint64 node = 0;
    for (int i = 2; i < 8; ++i)
        node = (node << 8) | id.data4[i];
    hex(node, 12);
}

// Without a focus nothing matches, whatever the id.
bool sameID(const std::optional<QUuid>& focused, const QUuid& id) { return focused && *focused == id; }
} // namespace
using namespace sourcetextlayout_detail;

QString markLink(SourceTextMarkKind kind, const QUuid& id)
{
    // Prefix, kind word, slash and the bare lower-case id: the form that parseMarkLink takes apart
    // again.
    return kMarkPrefix + sourceTextMarkKind::rawValue(kind) + u'/' + id.toString(QUuid::WithoutBraces).toLower();
}

std::optional<MarkLink> parseMarkLink(const QString& link)
{
    if (!link.startsWith(kMarkPrefix))
        return std::nullopt;
    // Empty pieces are skipped, so a doubled or trailing slash does no harm, but exactly a kind
    // and an id must remain.
    const QStringList pieces = link.mid(kMarkPrefix.size()).split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto kind = sourceTextMarkKind::fromRaw(pieces.at(0));
    // Text that cannot be read as an id gives a null one, which the check below refuses.
    const QUuid id = QUuid::fromString(pieces.at(1));
    // QUuid also reads braced forms; a mark link carries only the bare 36 characters.
    if (!kind || id.isNull() || pieces.at(1).size() != 36)
        return std::nullopt;
    return MarkLink{*kind, id};
}

// Equal strings stand for an unchanged rendering. Questions and citations enter by id alone,
// highlights by id, colour and comment, so a mark's quote and place are taken as fixed for its id.
QString renderSignature(const QList<SourceReaderSection>& sections, const QList<SourceAnnotation>& annotations,
                        const QList<SourceQuestionAnchor>& questions, const QList<SourceAnswerCitation>& citations,
                        const QString& query, const FocusIDs& focus, const std::optional<QString>& focusedSearchResultID,
                        SectionTextHashes* hashes, qsizetype shownLength)
{
    // Written straight into one string: an unchanged update does little more than this.
    QString out;
    // An estimate to avoid regrowing: a mark needs 36 characters for its id plus separators.
    // Longer labels or comments merely make the string grow.
    out.reserve(sections.size() * 32 + (annotations.size() + questions.size() + citations.size()) * 48 + 160);
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (i > 0)
            out += u'|';
        out += sections.at(i).label;
        out += u':';
        const QString& text = sections.at(i).text;
        // `shownLength` is a budget spent section by section. With 100 and texts of 60 and 80
        // units, the first is hashed whole, the second over 40 units, and a third over none.
        const qsizetype hashed = std::min(text.size(), std::max<qsizetype>(0, shownLength));
        shownLength -= hashed;
        // A text hashed only in part also gives its full length, so growth beyond the shown part
        // still changes the string.
        if (hashed < text.size()) {
            out += QString::number(text.size());
            out += u'/';
        }
        // Both ways hash the same units with seed 0, so the signature does not depend on whether a
        // cache was passed.
        out += QString::number(static_cast<qint64>(hashes ? hashes->hash(i, text, hashed)
                                                          : qHash(QStringView(text).left(hashed), size_t(0))));
    }
    // Entries past the last section are dropped once the sections have been asked for.
    if (hashes)
        hashes->keep(sections.size());
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        const SourceAnnotation& a = annotations.at(i);
        out += i > 0 ? QStringView(u"|a:") : QStringView(u"a:");
        appendUuidText(out, a.id);
        out += u':';
        out += sourceAnnotationColor::rawValue(a.color);
        out += u':';
        if (a.comment)
            out += *a.comment;
    }
    for (qsizetype i = 0; i < questions.size(); ++i) {
        out += i > 0 ? QStringView(u"|q:") : QStringView(u"q:");
        appendUuidText(out, questions.at(i).questionID);
    }
    for (qsizetype i = 0; i < citations.size(); ++i) {
        out += i > 0 ? QStringView(u"|c:") : QStringView(u"c:");
        appendUuidText(out, citations.at(i).id);
    }
    out += u"query:";
    out += query;
    out += u"|focus:";
    if (focus.annotation)
        appendUuidText(out, *focus.annotation);
    out += u':';
    if (focus.question)
        appendUuidText(out, *focus.question);
    out += u':';
    if (focus.citation)
        appendUuidText(out, *focus.citation);
    out += u':';
    if (focusedSearchResultID)
        out += *focusedSearchResultID;
    return out;
}

size_t SectionTextHashes::hash(qsizetype index, const QString& text, qsizetype length)
{
    // Compares the buffer's address and size instead of the characters, so an unchanged section
    // costs no reading of its text. An equal text in another buffer is simply hashed again, and so
    // is the same text when a different length of it is shown.
    if (index < m_known.size()) {
        const Known& known = m_known.at(index);
        if (known.text.constData() == text.constData() && known.text.size() == text.size() && known.length == length)
            return known.hash;
    } else {
        m_known.resize(index + 1);
    }
    const size_t value = qHash(QStringView(text).left(length), size_t(0));
    m_known[index] = {text, length, value};
    return value;
}

void SectionTextHashes::keep(qsizetype count)
{
    // Only cuts the tail; entries of the remaining sections stay usable for the next signature.
    if (m_known.size() > count)
        m_known.resize(count);
}

QString displayText(const QString& text) { return shownBody(text).text; }

namespace {
// Whether a break may stand before `at`: not inside a surrogate pair, not before a combining mark,
// not on either side of a joiner.
bool startsCharacter(const QString& text, qsizetype at)
{
    // `at` must lie inside the text; the end position is not accepted here.
    const QChar c = text.at(at);
    if (c.isLowSurrogate() || c.unicode() == 0x200D || (at > 0 && text.at(at - 1).unicode() == 0x200D))
        return false;
    // Marks beyond the basic plane take two units, so the pair is joined to one code point before
    // it is asked about.
    if (c.isHighSurrogate() && at + 1 < text.size())
        return !QChar::isMark(QChar::surrogateToUcs4(c, text.at(at + 1)));
    return !c.isMark();
}
} // namespace

ShownBody shownBody(const QString& text)
{
    // One pass that swaps units one for one and never inserts or removes any. A break that has no
    // blank to replace is only recorded in `breaks`, so an offset in `text` means the same place
    // in the shown text.
    ShownBody shown{text, {}};
    QString& out = shown.text;
    // Start of the current paragraph; together with `lastBlank`, the latest blank in it or -1, it
    // has to be reset wherever a paragraph begins.
    qsizetype lineStart = 0;
    qsizetype lastBlank = -1;
    qsizetype marks = 0;       // combining marks on the character so far
    qsizetype hiddenFrom = -1; // where the marks shown as nothing began
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate();
        if (pair ? QChar::isMark(QChar::surrogateToUcs4(c, out.at(i + 1))) : c.isMark()) {
            // Counted since the last base character: the first keptMarksPerCharacter marks stay as
            // they are, and those after them are blanked out.
            if (++marks > keptMarksPerCharacter) {
                // A stack of thousands of marks on one letter shows as a smear and costs a glyph
                // each at every paint: the rest are nothing, in paragraphs of their own that the
                // document keeps out of sight.
                if (hiddenFrom < 0) {
                    hiddenFrom = i;
                    // A run that begins right at a paragraph's start needs no break; one there
                    // would make an empty paragraph.
                    if (i > lineStart) {
                        shown.breaks.append(i);
                        lineStart = i;
                        lastBlank = -1;
                    }
                }
                // A zero-width space keeps the length. A mark made of a surrogate pair has both
                // halves replaced, and the index steps over the second, so the pair counts as one
                // mark.
                out[i] = QChar(0x200B);
                if (pair)
                    out[++i] = QChar(0x200B);
            }
        } else if (!c.isLowSurrogate()) {
            // A new base character starts the count again and closes a hidden run. The low half of
            // a pair is left out of this branch, as its high half has already been dealt with.
            marks = 0;
            if (hiddenFrom >= 0) {
                shown.hidden.append({hiddenFrom, i - hiddenFrom});
                hiddenFrom = -1;
                // A line end after the run closes the paragraph by itself; other characters need a
                // break here, so that the hidden run stays alone in its paragraph.
                if (c != u'\n' && c != u'\r') {
                    shown.breaks.append(i);
                    lineStart = i;
                    lastBlank = -1;
                }
            }
        }
        if (c == u'\r') {
            // CR LF must count as one line end without losing a unit: the CR becomes a zero-width
            // space and the LF ends the line, so "a", CR, LF, "b" stays four units long. A lone CR
            // turns into the line feed itself.
            const bool beforeFeed = i + 1 < out.size() && out.at(i + 1) == u'\n';
            out[i] = beforeFeed ? QChar(0x200B) : QChar(u'\n');
            if (beforeFeed)
                continue;
        } else if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1) {
            // Both are Unicode noncharacters; the replacement character takes their place unit for
            // unit.
            out[i] = QChar(QChar::ReplacementCharacter);
        } else if (c == u' ' || c == u'\t') {
            lastBlank = i;
        }
        if (out.at(i) == u'\n') {
            lineStart = i + 1;
            lastBlank = -1;
        } else if (i - lineStart >= longParagraphLength) {
            // The latest blank itself becomes the line feed. If the limit were 10, with blanks at
            // 3 and 7, reaching unit 10 would end the paragraph at 7 and start the next at 8. A
            // blank at the very start is not used, since that would leave an empty paragraph.
            if (lastBlank > lineStart) {
                out[lastBlank] = QChar(u'\n');
                lineStart = lastBlank + 1;
                lastBlank = -1;
                continue;
            }
            // No blank to give up: a break of the document's own before the nearest whole
            // character, looking back a little (a cluster of marks longer than that is cut).
            qsizetype at = i;
            // The search goes back at most 32 units, so longParagraphLength has to stay above
            // that, or the break could land at or before the paragraph's own start.
            while (at > i - 32 && !startsCharacter(out, at))
                --at;
            // Even when no character start is near, a surrogate pair is not split: if `i` is its
            // low half, the break goes behind it.
            if (!startsCharacter(out, at))
                at = out.at(i).isLowSurrogate() ? i + 1 : i;
            // Only a pair at the very end gets here; a break after it would add an empty
            // paragraph.
            if (at >= out.size())
                break;
            shown.breaks.append(at);
            lineStart = at;
            lastBlank = -1;
        }
    }
    // A run that reaches the end of the text has no following character to close it.
    if (hiddenFrom >= 0)
        shown.hidden.append({hiddenFrom, out.size() - hiddenFrom});
    return shown;
}

void LayoutBreaks::clear()
{
    // The two lists describe the same breaks and must be cleared and filled together.
    m_text.clear();
    m_document.clear();
}

void LayoutBreaks::append(qsizetype textPosition)
{
    // Each earlier break takes one position in the document, so this has to run before `m_text`
    // grows: breaks at 5 and 9 in the text stand at 5 and 10 in the document. They must be
    // appended in ascending order, as the lookups are binary searches.
    m_document.append(textPosition + m_text.size());
    m_text.append(textPosition);
}

qsizetype LayoutBreaks::toDocument(qsizetype textPosition) const
{
    // Counts the breaks at or before the position, so a place right at a break is the start of the
    // new paragraph: with breaks at 5 and 9, 5 gives 6.
    return textPosition + (std::upper_bound(m_text.begin(), m_text.end(), textPosition) - m_text.begin());
}

qsizetype LayoutBreaks::toDocumentEnd(qsizetype textPosition) const
{
    // Counts only the breaks before the position, so a range ending at a break stops in front of
    // it: with breaks at 5 and 9, 5 gives 5.
    return textPosition + (std::lower_bound(m_text.begin(), m_text.end(), textPosition) - m_text.begin());
}

qsizetype LayoutBreaks::toText(qsizetype documentPosition) const
{
    // The document positions on both sides of a break come back as the same text position: with
    // breaks at 5 and 9, 5 and 6 both give 5.
    return documentPosition - (std::lower_bound(m_document.begin(), m_document.end(), documentPosition) - m_document.begin());
}

Utf16Range LayoutBreaks::toDocument(const Utf16Range& range) const
{
    const qsizetype start = toDocument(range.location);
    if (range.length <= 0)
        return {start, 0};
    // Start and end use the two different lookups. With a break at 5, the text range 3 to 5 keeps
    // its length of 2, while 3 to 7 becomes 3 to 8, as it now holds the break.
    return {start, std::max<qsizetype>(0, toDocumentEnd(range.location + range.length) - start)};
}

Utf16Range LayoutBreaks::toText(const Utf16Range& range) const
{
    const qsizetype start = toText(range.location);
    // Breaks inside the range drop out of its length; a range holding nothing but a break comes
    // back empty.
    return {start, std::max<qsizetype>(0, toText(range.location + range.length) - start)};
}

QList<SourceTextSectionSpan> sectionSpans(const QList<SourceReaderSection>& sections)
{
    // A section is its label line, its body, a line feed if the body lacks one, and a separator
    // line. Label "A" with text "xy" gives the full range 0 to 5 and the body 2 to 4, and the next
    // section starts at 5. The shown text has to be put together in the same way, or the ranges
    // built on these spans miss their place.
    QList<SourceTextSectionSpan> spans;
    qsizetype length = 0;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const auto& s = sections.at(i);
        const qsizetype start = length;
        length += s.label.size() + 1;
        const qsizetype bodyStart = length;
        length += s.text.size();
        if (!s.text.endsWith(u'\n'))
            length += 1;
        length += 1; // separator line
        // The page number is the section's position counted from 1. The body range leaves out an
        // added line feed, so it is exactly as long as the section's text.
        spans.append({i + 1, s.label, {start, length - start}, {bodyStart, s.text.size()}});
    }
    return spans;
}

QList<StyledLine> styledLines(const QString& text)
{
    QList<StyledLine> lines;
    qsizetype start = 0;
    // The end itself is still a valid start: it is the empty line after a final line feed, which
    // gets no style.
    while (start <= text.size()) {
        qsizetype end = start;
        // A line ends at a line feed or at a carriage return that comes alone.
        while (end < text.size() && text.at(end) != u'\n'
               && !(text.at(end) == u'\r' && (end + 1 == text.size() || text.at(end + 1) != u'\n')))
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        std::optional<LineStyle> style;
        // The blank after the hashes is part of each test, so "## x" does not pass as a
        // first-level heading and "#x" is none. A line of three backticks is styled by itself; the
        // lines after it count as code only by their own start.
        if (line.startsWith(u"# "))
            style = LineStyle::heading1;
        else if (line.startsWith(u"## "))
            style = LineStyle::heading2;
        else if (line.startsWith(u"### "))
            style = LineStyle::heading3;
        else if (line.startsWith(u"    ") || line.startsWith(u"```"))
            style = LineStyle::code;
        if (style)
            lines.append({{start, end - start}, *style});
        start = end + 1;
    }
    return lines;
}

QList<WebAddress> webAddresses(const QString& text)
{
    // Takes everything up to white space, an angle bracket or a double quote; what belongs to the
    // sentence around it is cut off below.
    static const QRegularExpression pattern(QStringLiteral(R"((?:\b[Hh][Tt][Tt][Pp][Ss]?://|\bwww\.)[^\s<>"]+)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    QList<WebAddress> out;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QStringView match = m.capturedView(0);
        // Sentence punctuation and closing brackets without an opening one inside end the address.
        // The brackets are counted once and then as each goes, so a long run of closers costs one
        // pass rather than one count of the whole address per closer.
        static constexpr std::array<std::pair<char16_t, char16_t>, 3> pairs{{{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}}};
        std::array<qsizetype, 3> opens{};
        std::array<qsizetype, 3> closes{};
        for (const QChar c : match) {
            for (size_t k = 0; k < pairs.size(); ++k) {
                opens[k] += c == pairs[k].first ? 1 : 0;
                closes[k] += c == pairs[k].second ? 1 : 0;
            }
        }
        // For a match ending in "a(b)).", the dot goes, then one closer, as there are two for one
        // opener; now the counts are equal and "a(b)" stays. Openers are never cut off, so `opens`
        // needs no correction.
        qsizetype length = match.size();
        while (length > 0) {
            const QChar last = match.at(length - 1);
            if (QStringView(u".,;:!?'").contains(last)) {
                --length;
                continue;
            }
            bool chopped = false;
            for (size_t k = 0; k < pairs.size() && !chopped; ++k) {
                if (last == pairs[k].second && opens[k] < closes[k]) {
                    --closes[k];
                    --length;
                    chopped = true;
                }
            }
            if (!chopped)
                break;
        }
        const QString found = match.left(length).toString();
        // An address without a scheme gets one for the target only; the range and its length still
        // follow the text as written.
        const bool bare = found.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
        const QUrl url(bare ? QStringLiteral("https://") + found : found, QUrl::StrictMode);
        // The host is empty when nothing but the scheme survived the trimming, and such a match is
        // no address.
        if (!url.isValid() || url.host().isEmpty() || (bare && found.size() <= 4))
            continue;
        out.append({{m.capturedStart(0), found.size()}, url});
    }
    return out;
}

namespace sourcetextlayout_detail {

// Calls `take` with each hit of `query` in `body`, in order, as queryHits lists them.
template <typename F>
void forEachQueryHit(const QString& body, const QString& query, F&& take)
{
    // The query is searched without its outer blanks, and one of fewer than two characters has no
    // hits, as it would light up nearly the whole text.
    const QString q = text::trimmed(query);
    if (text::graphemeCount(q) < 2)
        return;
    qsizetype at = body.indexOf(q, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        take(Utf16Range{at, q.size()});
        // Going on behind the hit keeps hits from overlapping: "aa" in "aaaa" is found at 0 and 2,
        // not at 1.
        at = body.indexOf(q, at + q.size(), Qt::CaseInsensitive);
    }
}

} // namespace sourcetextlayout_detail

QList<Utf16Range> queryHits(const QString& body, const QString& query)
{
    QList<Utf16Range> hits;
    forEachQueryHit(body, query, [&](const Utf16Range& hit) { hits.append(hit); });
    return hits;
}

QList<Utf16Range> documentHits(const QList<SourceTextSectionSpan>& spans, const QList<SourceReaderSection>& sections,
                               const QList<Utf16Range>& markRanges, const QString& query)
{
    QList<Utf16Range> marks = markRanges;
    // In ascending order, `m` only has to move forward over the whole walk. The hits come in
    // ascending order too, as the spans do.
    std::sort(marks.begin(), marks.end(), [](const Utf16Range& a, const Utf16Range& b) { return a.location < b.location; });
    QList<Utf16Range> hits;
    qsizetype m = 0;
    for (qsizetype i = 0; i < spans.size() && i < sections.size(); ++i) {
        const qsizetype body = spans.at(i).bodyRange.location;
        // Hit by hit, without a list of a section's hits first (hundreds of thousands in a long text).
        forEachQueryHit(sections.at(i).text, query, [&](const Utf16Range& hit) {
            // A hit is given only where no mark covers it. A hit from 10 to 20 with a mark from 12
            // to 15 becomes 10 to 12 and 15 to 20, so one match can yield several entries or none.
            qsizetype from = body + hit.location;
            const qsizetype to = from + hit.length;
            // Marks ending before this hit end before every later one too.
            while (m < marks.size() && marks.at(m).location + marks.at(m).length <= from)
                ++m;
            for (qsizetype k = m; k < marks.size() && marks.at(k).location < to && from < to; ++k) {
                const qsizetype markEnd = marks.at(k).location + marks.at(k).length;
                // A long mark can hold `m` back while shorter ones after it have already ended;
                // those are passed over here.
                if (markEnd <= from)
                    continue;
                if (marks.at(k).location > from)
                    hits.append({from, marks.at(k).location - from});
                from = std::max(from, markEnd);
            }
            if (from < to)
                hits.append({from, to - from});
        });
    }
    return hits;
}

std::pair<qsizetype, qsizetype> hitsBetween(const QList<Utf16Range>& hits, qsizetype from, qsizetype to)
{
    // The result is a half-open pair of indexes of the hits that touch `from` to `to`. For hits 0
    // to 2, 5 to 8 and 10 to 11, asking for 6 to 10 gives 1 and 2. Both searches need hits in
    // ascending order without overlaps, as documentHits returns them.
    const auto first = std::lower_bound(hits.begin(), hits.end(), from, [](const Utf16Range& hit, qsizetype at) {
        return hit.location + hit.length <= at;
    });
    const auto last = std::lower_bound(first, hits.end(), to, [](const Utf16Range& hit, qsizetype at) {
        return hit.location < at;
    });
    return {first - hits.begin(), last - hits.begin()};
}

MarkTarget targetOf(const SourceAnnotationLocator& l) { return {l.pageNumber, l.sectionLabel, l.startOffset, l.endOffset}; }

MarkTarget drawTarget(const SourceAnnotation& a)
{
    if (a.locator)
        return targetOf(*a.locator);
    // Without a locator only the page is known, so the place within it has to come from the quote.
    MarkTarget t;
    t.pageNumber = a.pageNumber;
    return t;
}
MarkTarget drawTarget(const SourceQuestionAnchor& q) { return targetOf(q.locator); }
MarkTarget drawTarget(const SourceAnswerCitation& c)
{
    // Only page and label are passed on, so a drawn citation is placed by its quote.
    MarkTarget t;
    t.pageNumber = c.pageNumber;
    // A passage outside any heading comes with an empty label, which names no section.
    if (c.sectionLabel && !text::trimmed(*c.sectionLabel).isEmpty())
        t.sectionLabel = c.sectionLabel;
    return t;
}

std::optional<qsizetype> drawSection(const QList<SourceTextSectionSpan>& spans, const MarkTarget& target)
{
    if (spans.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        // A page decides alone when there is one; the label is looked at only without it. Of
        // several sections with the same label the first is taken.
        if (target.pageNumber && spans.at(i).pageNumber == *target.pageNumber)
            return i;
        if (!target.pageNumber && target.sectionLabel && spans.at(i).label == *target.sectionLabel)
            return i;
    }
    // A page or label that names no section is a miss; only a target with neither falls back to
    // the first section.
    if (target.pageNumber || target.sectionLabel)
        return std::nullopt;
    return 0;
}

namespace sourcetextlayout_detail {
// Section texts folded once for every quote looked for in them, by section index.
using FoldedSections = QHash<qsizetype, readertext::FoldedMatchText>;

std::optional<Utf16Range> located(const QString& quote, const SourceTextSectionSpan& span, const QString& text,
                                  FoldedSections* folded = nullptr, qsizetype index = -1)
{
    std::optional<Utf16Range> found;
    // With a cache, a section is folded at the first quote looked for in it and reused for the
    // rest. `index` must then be that section's own index, since it is the key.
    if (folded) {
        auto it = folded->find(index);
        if (it == folded->end())
            it = folded->insert(index, readertext::foldedMatchText(text));
        found = readertext::locatePassage(quote, *it);
    } else {
        found = readertext::locatePassage(quote, text);
    }
    if (!found)
        return std::nullopt;
    // The match is relative to the section's text; adding the body's start makes it a range in the
    // whole document.
    return Utf16Range{span.bodyRange.location + found->location, found->length};
}

// Where the backend's page or label for a cited passage names none of the reader's sections (it
// labels a passage by the heading it stands under; a Markdown file arrives as one section), the
// first section that holds the quote; offsets into an unknown section place nothing.
std::optional<Utf16Range> locatedInAnySection(const QString& quote, const QList<SourceTextSectionSpan>& spans,
                                              const QList<SourceReaderSection>& sections,
                                              FoldedSections* folded = nullptr)
{
    // The first section with a match wins, even a partial one, as locatePassage may settle for a
    // window of the quote's words.
    for (qsizetype i = 0; i < spans.size() && i < sections.size(); ++i)
        if (const auto range = located(quote, spans.at(i), sections.at(i).text, folded, i); range && range->length > 0)
            return range;
    return std::nullopt;
}

std::optional<Utf16Range> markRangeIn(SourceTextMarkKind kind, const QString& quote, const MarkTarget& target,
                                      const QList<SourceTextSectionSpan>& spans,
                                      const QList<SourceReaderSection>& sections, FoldedSections* folded);
} // namespace sourcetextlayout_detail

std::optional<Utf16Range> markRange(SourceTextMarkKind kind, const QString& quote, const MarkTarget& target,
                                    const QList<SourceTextSectionSpan>& spans,
                                    const QList<SourceReaderSection>& sections)
{
    // For a single mark, without a shared cache: each call folds the text it searches anew.
    return sourcetextlayout_detail::markRangeIn(kind, quote, target, spans, sections, nullptr);
}

std::optional<Utf16Range> sourcetextlayout_detail::markRangeIn(SourceTextMarkKind kind, const QString& quote,
                                                              const MarkTarget& target,
                                                              const QList<SourceTextSectionSpan>& spans,
                                                              const QList<SourceReaderSection>& sections,
                                                              FoldedSections* folded)
{
    const auto index = drawSection(spans, target);
    // Only a citation is looked for elsewhere when its section is unknown; a highlight or question
    // is then not drawn.
    if (!index && kind == SourceTextMarkKind::citation)
        return locatedInAnySection(quote, spans, sections, folded);
    if (!index || *index >= sections.size())
        return std::nullopt;
    const auto& span = spans.at(*index);
    // Stored offsets go before the quote when they fit the body: with the body at 40, offsets 5
    // and 12 give 45 to 52. Offsets outside the body are ignored and the quote is searched
    // instead, but two equal ones mean that there is nothing to draw.
    if (kind != SourceTextMarkKind::citation && target.startOffset && target.endOffset && *target.startOffset >= 0 &&
        *target.startOffset <= *target.endOffset && *target.endOffset <= span.bodyRange.length) {
        if (*target.startOffset == *target.endOffset)
            return std::nullopt;
        return Utf16Range{span.bodyRange.location + *target.startOffset, *target.endOffset - *target.startOffset};
    }
    const auto range = located(quote, span, sections.at(*index).text, folded, *index);
    if (!range || range->length < 1)
        return std::nullopt;
    return range;
}

QList<DrawnMark> drawnMarks(const QList<SourceTextSectionSpan>& spans, const QList<SourceReaderSection>& sections,
                            const QList<SourceAnnotation>& annotations, const QList<SourceQuestionAnchor>& questions,
                            const QList<SourceAnswerCitation>& citations, const FocusIDs& focus)
{
    using sourcetextlayout_detail::markRangeIn;
    // Shared by the three loops, so a section with many marks is folded once in this call.
    sourcetextlayout_detail::FoldedSections folded;
    QList<DrawnMark> out;
    out.reserve(annotations.size() + questions.size() + citations.size());
    // A mark that cannot be placed is left out, so the result may be shorter than the inputs. The
    // order is highlights, questions, citations.
    for (const auto& a : annotations)
        if (const auto r = markRangeIn(SourceTextMarkKind::annotation, a.selectedText, drawTarget(a), spans, sections, &folded))
            out.append({SourceTextMarkKind::annotation, a.id, *r, sameID(focus.annotation, a.id), a.color});
    for (const auto& q : questions)
        if (const auto r = markRangeIn(SourceTextMarkKind::question, q.quoteText, drawTarget(q), spans, sections, &folded))
            out.append({SourceTextMarkKind::question, q.questionID, *r, sameID(focus.question, q.questionID), {}});
    for (const auto& c : citations)
        if (const auto r = markRangeIn(SourceTextMarkKind::citation, c.quoteText, drawTarget(c), spans, sections, &folded))
            out.append({SourceTextMarkKind::citation, c.id, *r, sameID(focus.citation, c.id), {}});
    return out;
}

double markAlpha(SourceTextMarkKind kind, bool focused)
{
    if (!focused)
        return 0.24;
    return kind == SourceTextMarkKind::citation ? 0.45 : 0.42;
}

std::optional<Utf16Range> focusedMarkRange(const QList<SourceTextSectionSpan>& spans,
                                           const QList<SourceReaderSection>& sections, qint64 selectedPage,
                                           const QList<SourceAnnotation>& annotations,
                                           const QList<SourceQuestionAnchor>& questions,
                                           const QList<SourceAnswerCitation>& citations, const FocusIDs& focus)
{
    std::optional<std::pair<QString, MarkTarget>> chosen;
    bool citationChosen = false;
    // A focused question goes before a citation, and that before a highlight. An id that is not in
    // its list chooses nothing, and the next kind gets its turn.
    if (focus.question)
        for (const auto& q : questions)
            if (q.questionID == *focus.question) {
                chosen = {q.quoteText, targetOf(q.locator)};
                break;
            }
    if (!chosen && focus.citation)
        for (const auto& c : citations)
            if (c.id == *focus.citation) {
                // The citation's own locator is used here when there is one, so its offsets can
                // count, which drawTarget leaves out. A blank label is then removed, as it names
                // no section.
                chosen = {c.quoteText, c.locator ? targetOf(*c.locator) : drawTarget(c)};
                if (chosen->second.sectionLabel && text::trimmed(*chosen->second.sectionLabel).isEmpty())
                    chosen->second.sectionLabel.reset();
                citationChosen = true;
                break;
            }
    if (!chosen && focus.annotation)
        for (const auto& a : annotations)
            if (a.id == *focus.annotation) {
                chosen = {a.selectedText, drawTarget(a)};
                break;
            }
    // A mark with a blank quote is not scrolled to, even when it has offsets.
    if (!chosen || text::trimmed(chosen->first).isEmpty())
        return std::nullopt;
    const MarkTarget& t = chosen->second;
    std::optional<qsizetype> index;
    for (qsizetype i = 0; i < spans.size() && !index; ++i) {
        const auto& span = spans.at(i);
        // Page first, then label, as in drawSection; but a target with neither belongs to the
        // selected page instead of the first section.
        if (t.pageNumber ? span.pageNumber == *t.pageNumber
                         : (t.sectionLabel ? span.label == *t.sectionLabel : span.pageNumber == selectedPage))
            index = i;
    }
    if (!index && citationChosen && (t.pageNumber || t.sectionLabel))
        return sourcetextlayout_detail::locatedInAnySection(chosen->first, spans, sections);
    if (!index || *index >= sections.size())
        return std::nullopt;
    const auto& span = spans.at(*index);
    // Offsets count for citations as well here, and equal ones do not end the search: they fail
    // this test and the quote is tried.
    if (t.startOffset && t.endOffset && *t.startOffset >= 0 && *t.startOffset < *t.endOffset &&
        *t.endOffset <= span.bodyRange.length)
        return Utf16Range{span.bodyRange.location + *t.startOffset, *t.endOffset - *t.startOffset};
    return located(chosen->first, span, sections.at(*index).text);
}

qsizetype utf16Offset(const QString& text, qint64 characterOffset)
{
    if (characterOffset <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    qsizetype at = 0;
    // Walks from one character boundary to the next: for an "e" with a combining accent followed
    // by "x", character 1 starts at unit 2. An offset past the last character gives the text's
    // end.
    while (count < characterOffset) {
        at = finder.toNextBoundary();
        if (at < 0)
            return text.size();
        ++count;
    }
    return at;
}

std::optional<std::pair<qsizetype, qsizetype>> utf16Range(const QString& text, qint64 startCharacter, qint64 endCharacter)
{
    if (startCharacter < 0 || startCharacter > endCharacter)
        return std::nullopt;
    // Up to the end, and the unit after it (which could join the last character), every unit a
    // character of its own: no mark, joiner, surrogate or Hangul jamo (all from U+0300 on), no CR
    // before LF. So a hit deep in a long text costs a scan up to it, not a walk of its characters.
    const qsizetype checked = std::min<qsizetype>(text.size(), endCharacter + 1);
    bool single = endCharacter <= text.size();
    for (qsizetype i = 0; i < checked && single; ++i) {
        const char16_t u = text.at(i).unicode();
        single = u < 0x0300 && !(u == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n');
    }
    // Character and unit numbers are the same up to here, so the offsets can be returned
    // unchanged.
    if (single)
        return std::pair<qsizetype, qsizetype>{startCharacter, endCharacter};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qint64 count = 0;
    qsizetype at = 0;
    // Walks once to the end and notes the start on the way. For an accented "e" of two units
    // followed by "xy", characters 1 to 2 give units 2 to 3. A start of 0 is never met by the
    // count, so the return supplies it.
    while (count < endCharacter) {
        at = finder.toNextBoundary();
        if (at < 0)
            return std::nullopt; // past the text's last character
        if (++count == startCharacter)
            start = at;
    }
    return std::pair<qsizetype, qsizetype>{startCharacter == 0 ? 0 : start, at};
}

ScrollDecision scrollDecision(const QList<SourceTextSectionSpan>& spans, const QList<SourceReaderSection>& sections,
                              qint64 selectedPage, qint64 lastPage, bool force,
                              const std::optional<Utf16Range>& focusedMark,
                              const std::optional<SourceReaderSearchResult>& focusedSearchResult)
{
    ScrollDecision d{std::nullopt, lastPage};
    // On the page already scrolled to, an update that is not forced leaves the reader's position
    // alone.
    if (!force && lastPage == selectedPage)
        return d;
    const auto span = std::find_if(spans.cbegin(), spans.cend(),
                                   [&](const SourceTextSectionSpan& s) { return s.pageNumber == selectedPage; });
    // `lastPage` stays as it was when the page has no section yet, so a later update can still
    // scroll to it.
    if (span == spans.cend())
        return d;
    d.lastPage = selectedPage;
    // A focused mark goes first, then the focused search result if it is on this page, and last
    // the whole section.
    if (focusedMark) {
        d.range = focusedMark;
        return d;
    }
    const qsizetype index = span - spans.cbegin();
    const auto& r = focusedSearchResult;
    if (r && r->pageNumber == span->pageNumber && r->startOffset && r->endOffset && index < sections.size()) {
        // Search offsets count characters; the body counts UTF-16 units.
        if (const auto units = utf16Range(sections.at(index).text, *r->startOffset, *r->endOffset)) {
            // Search offsets that run past the section's text give no units, and the whole section
            // is used instead.
            d.range = Utf16Range{span->bodyRange.location + units->first, units->second - units->first};
            return d;
        }
    }
    d.range = span->fullRange;
    return d;
}

std::optional<double> transcriptTimestamp(const QString& text, qint64 offset)
{
    const qsizetype at = std::clamp<qsizetype>(offset, 0, text.size());
    // An offset on a line feed belongs to the line that it ends. 0 is handled apart because
    // lastIndexOf takes a start of -1 as the last character and would search the whole text.
    const qsizetype lineStart = at == 0 ? 0 : text.lastIndexOf(u'\n', at - 1) + 1;
    qsizetype lineEnd = text.indexOf(u'\n', lineStart);
    if (lineEnd < 0)
        lineEnd = text.size();
    const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
    // Only the first bracket pair on the line is read, wherever it stands; if it holds anything
    // but numbers between colons, there is no timestamp.
    const qsizetype open = line.indexOf(u'[');
    if (open < 0)
        return std::nullopt;
    const qsizetype close = line.indexOf(u']', open + 1);
    if (close < 0)
        return std::nullopt;
    const QStringList pieces = line.mid(open + 1, close - open - 1).toString().split(u':', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    double total = 0;
    for (const QString& piece : pieces) {
        bool ok = false;
        const double value = piece.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        // Each further piece makes the earlier ones sixty times larger: "1:02:03" goes 1, 62, 3723
        // seconds, and "1:30" gives 90.
        total = total * 60 + value;
    }
    return total;
}

namespace sourcetextlayout_detail {
std::optional<qsizetype> reportedSpan(const QList<SourceTextSectionSpan>& spans, const Utf16Range& selected)
{
    if (selected.length <= 0)
        return std::nullopt;
    // Takes the first section whose body shares at least one unit with the selection. One that
    // lies only in labels or separator lines reports nothing.
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const auto& body = spans.at(i).bodyRange;
        const qsizetype start = std::max(body.location, selected.location);
        const qsizetype end = std::min(body.location + body.length, selected.location + selected.length);
        if (end > start)
            return i;
    }
    return std::nullopt;
}
} // namespace

std::optional<Utf16Range> reportedRange(const QList<SourceTextSectionSpan>& spans, const Utf16Range& selected)
{
    const auto index = reportedSpan(spans, selected);
    if (!index)
        return std::nullopt;
    const auto& body = spans.at(*index).bodyRange;
    // Cuts the selection to that one body: a selection from 5 to 45 over a body from 10 to 30
    // gives 10 to 30, and what reaches into later sections is dropped.
    const qsizetype start = std::max(body.location, selected.location);
    const qsizetype end = std::min(body.location + body.length, selected.location + selected.length);
    return Utf16Range{start, end - start};
}

std::optional<SourceReaderSelection> selectionReport(const QList<SourceTextSectionSpan>& spans,
                                                     const QList<SourceReaderSection>& sections, SourceKind kind,
                                                     const Utf16Range& selected)
{
    const auto index = reportedSpan(spans, selected);
    const auto clipped = reportedRange(spans, selected);
    if (!index || !clipped || *index >= sections.size())
        return std::nullopt;
    const auto& span = spans.at(*index);
    const QString& body = sections.at(*index).text;
    // From here on the offset counts from the start of the section's text, no longer from the
    // start of the document.
    const qsizetype start = clipped->location - span.bodyRange.location;
    // Guards against spans that were made from other sections than those passed in.
    if (start < 0 || start + clipped->length > body.size())
        return std::nullopt;
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Only the reported text is tidied; mid gives a copy, and the offsets below still refer to the
    // untouched body.
    const QString text = text::trimmed(body.mid(start, clipped->length).replace(spaces, QStringLiteral(" ")));
    if (text::graphemeCount(text) < 2)
        return std::nullopt;
    SourceReaderSelection s;
    const bool video = kind == SourceKind::youtube;
    // A transcript counts as page 1 whichever section was selected; its place in time comes from
    // the timestamp instead.
    s.pageNumber = video ? 1 : std::max<qint64>(span.pageNumber, 1);
    // The text is cut to 2000 characters, while the offsets go on covering the whole selection.
    s.text = text::graphemePrefix(text, 2000);
    const QString label = text::trimmed(span.label);
    if (!label.isEmpty())
        s.sectionLabel = label;
    // Read from the line on which the selection begins; a line without a readable time leaves it
    // empty.
    if (video)
        s.timestamp = transcriptTimestamp(body, start);
    // UTF-16 units within the section's text, the form that markRange adds to the body's start
    // when it places the mark again.
    s.startOffset = start;
    s.endOffset = start + clipped->length;
    return s;
}

QPointF selectionAnchor(const QRectF& firstLineRect)
{
    // Centred 24 above the first line, but never higher than 28: a top of 100 gives 76, a top of
    // 40 gives 28.
    return {firstLineRect.center().x(), std::max(firstLineRect.top() - 24, 28.0)};
}

} // namespace sourcetext
} // namespace tovan
