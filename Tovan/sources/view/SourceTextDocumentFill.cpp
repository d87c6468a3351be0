#include "sources/view/SourceTextDocumentFill.h"

#include "sources/view/SourceTextDocumentLayout.h"

#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QTextBlock>
#include <QTextFrame>
#include <QTextCursor>
#include <QUrl>

#include <algorithm>

namespace tovan {

namespace {

QColor annotationMarkColor(SourceAnnotationColor color, bool focused)
{
    SemanticColor role = SemanticColor::yellow;
    switch (color) {
    case SourceAnnotationColor::pink: role = SemanticColor::pink; break;
    case SourceAnnotationColor::orange: role = SemanticColor::orange; break;
    case SourceAnnotationColor::yellow: role = SemanticColor::yellow; break;
    case SourceAnnotationColor::blue: role = SemanticColor::blue; break;
    case SourceAnnotationColor::purple: role = SemanticColor::purple; break;
    case SourceAnnotationColor::green: role = SemanticColor::green; break;
    }
    return TovanPalette::withAlpha(TovanPalette::color(role), sourcetext::markAlpha(SourceTextMarkKind::annotation, focused));
}

QColor markColor(const sourcetext::DrawnMark& mark)
{
    switch (mark.kind) {
    case SourceTextMarkKind::annotation:
        return annotationMarkColor(mark.color.value_or(SourceAnnotationColor::yellow), mark.focused);
    case SourceTextMarkKind::question:
        return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::green), sourcetext::markAlpha(mark.kind, mark.focused));
    case SourceTextMarkKind::citation:
        return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::orange), sourcetext::markAlpha(mark.kind, mark.focused));
    }
    return {};
}

// Only what the font names (family, style hint, size, weight): every piece and line break of the
// text hashes and compares its format, and a format of fewer properties costs less each time.
QTextCharFormat fontFormat(const QFont& font)
{
    QTextCharFormat f;
    f.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    return f;
}

QTextCharFormat lineFormat(sourcetext::LineStyle style)
{
    switch (style) {
    case sourcetext::LineStyle::heading1: return fontFormat(TovanFonts::font(24, FontWeight::bold));
    case sourcetext::LineStyle::heading2: return fontFormat(TovanFonts::font(19, FontWeight::semibold));
    case sourcetext::LineStyle::heading3: return fontFormat(TovanFonts::font(16, FontWeight::semibold));
    case sourcetext::LineStyle::code: {
        QTextCharFormat f = fontFormat(TovanFonts::font(13, FontWeight::regular, FontDesign::monospaced));
        f.setBackground(TovanPalette::withAlpha(TovanPalette::quaternaryLabel(), 0.1));
        return f;
    }
    }
    return {};
}

// A format laid over [start, end) of a body. Runs that share one format (line styles, hits) carry
// the same `shared` key, so the pieces they cover can reuse one merged format.
struct FormatRun {
    qsizetype start = 0;
    qsizetype end = 0;
    QTextCharFormat format;
    int shared = -1; // -1: a format of its own (a link or a mark)
};

using EmptyLineEdges = SourceTextDocumentFill::EmptyLineEdges;

// Inserts `text` piece by piece, each piece in the base format with every run that covers it merged
// in, in order: the same result as merging each run over the inserted text, without re-splitting
// the document's fragments for every run. `merged` keeps the formats made of shared runs alone
// from one body to the next; a reused format is also one the document knows at once. Before each
// offset of `breaks` (ascending) a paragraph break of the document's own goes in.
void insertRuns(QTextCursor& cursor, const QString& text, const QTextCharFormat& base, const QList<FormatRun>& runs,
                QHash<QList<int>, QTextCharFormat>& merged, const QList<qsizetype>& breaks, const EmptyLineEdges& empty,
                std::optional<QTextBlockFormat>& open)
{
    const qsizetype length = text.size();
    // Where each run starts and ends, clamped to the text; empty runs cover nothing.
    struct Edge {
        qsizetype at;
        qsizetype run;
        bool opens;
    };
    QList<Edge> edges;
    edges.reserve(runs.size() * 2);
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const FormatRun& run = runs.at(r);
        const qsizetype from = std::clamp<qsizetype>(run.start, 0, length);
        const qsizetype to = std::clamp<qsizetype>(run.end, 0, length);
        if (to <= from)
            continue;
        edges.append({from, r, true});
        edges.append({to, r, false});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });

    QList<qsizetype> covering; // the runs covering the current piece, in drawing order
    QList<int> key;
    qsizetype e = 0;
    qsizetype b = 0;
    qsizetype g = 0; // the next of empty.opens
    qsizetype c = 0; // the next of empty.closes
    const auto takeEmptyLineEdges = [&](qsizetype at) {
        for (; c < empty.closes.size() && empty.closes.at(c) <= at; ++c) {
            if (open)
                cursor.setBlockFormat(*open);
            open.reset();
        }
        for (; g < empty.opens.size() && empty.opens.at(g) <= at; ++g) {
            open = cursor.blockFormat();
            QTextBlockFormat lines = *open;
            lines.setProperty(SourceTextDocumentLayout::emptyLinesProperty, true);
            cursor.setBlockFormat(lines);
        }
    };
    qsizetype from = 0;
    while (from < length) {
        takeEmptyLineEdges(from);
        for (; e < edges.size() && edges.at(e).at == from; ++e) {
            const Edge& edge = edges.at(e);
            if (edge.opens)
                covering.insert(std::lower_bound(covering.begin(), covering.end(), edge.run), edge.run);
            else
                covering.removeOne(edge.run);
        }
        for (; b < breaks.size() && breaks.at(b) <= from; ++b) {
            if (breaks.at(b) != from || from == 0)
                continue;
            // The piece before runs on into the next with no paragraph gap between them.
            const QTextBlockFormat paragraph = cursor.blockFormat();
            QTextBlockFormat joined = paragraph;
            joined.setBottomMargin(0);
            cursor.setBlockFormat(joined);
            cursor.insertBlock(paragraph, base);
        }
        qsizetype to = e < edges.size() ? edges.at(e).at : length;
        if (b < breaks.size())
            to = std::min(to, breaks.at(b));
        if (g < empty.opens.size())
            to = std::min(to, empty.opens.at(g));
        if (c < empty.closes.size())
            to = std::min(to, empty.closes.at(c));
        const QString piece = text.mid(from, to - from);
        if (covering.isEmpty()) {
            cursor.insertText(piece, base);
        } else {
            key.clear();
            for (const qsizetype r : covering) {
                if (runs.at(r).shared < 0) {
                    key.clear();
                    break;
                }
                key.append(runs.at(r).shared);
            }
            if (!key.isEmpty()) {
                auto it = merged.find(key);
                if (it == merged.end()) {
                    QTextCharFormat format = base;
                    for (const qsizetype r : covering)
                        format.merge(runs.at(r).format);
                    it = merged.insert(key, format);
                }
                cursor.insertText(piece, it.value());
            } else {
                QTextCharFormat format = base;
                for (const qsizetype r : covering)
                    format.merge(runs.at(r).format);
                cursor.insertText(piece, format);
            }
        }
        from = to;
    }
    takeEmptyLineEdges(length);
}

// Whether `text` ends a line at `at` as the document takes it: a line feed, or a carriage return
// that comes alone.
bool endsLine(const QString& text, qsizetype at)
{
    const QChar c = text.at(at);
    return c == u'\n' || (c == u'\r' && (at + 1 == text.size() || text.at(at + 1) != u'\n'));
}

struct PieceEnd {
    qsizetype end = 0;
    qsizetype lines = 0; // line ends in the piece
    bool atBlank = false; // it ends after a blank the document breaks its paragraph at
};

// The end of a piece of `text` from `from` (a line's start, or just after a blank of the kind
// `atBlank` gives) of about `budget` units: after the line end at or past that length, or after the
// `lines`-th line end when that comes first, or the text's end. A line that runs on longer than a
// paragraph of the document past that length is not taken whole: the piece ends after the last
// blank there that the document breaks the paragraph at (as shownBody does from the line's start,
// which, reading only what comes before, breaks it the same when the piece is shown alone), so a
// line of megabytes goes in a piece a turn. A line without such a blank (data) goes in whole.
PieceEnd pieceEnd(const QString& text, qsizetype from, qsizetype budget, qsizetype lines)
{
    const qsizetype size = text.size();
    const bool toTheEnd = size - from <= budget;
    if (toTheEnd && lines == std::numeric_limits<qsizetype>::max())
        return {size, 0, false};
    const qsizetype reach = toTheEnd ? size : from + std::max<qsizetype>(budget, 1);
    const QChar* data = text.constData();
    PieceEnd piece{size, 0, false};
    qsizetype lineStart = from;
    bool mayBreak = !toTheEnd;
    for (qsizetype i = from; i < size; ++i) {
        const QChar c = data[i];
        if (c != u'\n' && (c != u'\r' || (i + 1 < size && data[i + 1] == u'\n'))) {
            if (mayBreak && i - reach >= sourcetext::longParagraphLength) {
                mayBreak = false;
                const QString window = text.mid(lineStart, i + 1 - lineStart);
                const QString shown = sourcetext::shownBody(window).text;
                // Not the window's last unit: what follows it may still change how it shows.
                for (qsizetype at = shown.size() - 2; at >= 0 && lineStart + at >= from; --at) {
                    if (shown.at(at) == u'\n' && (window.at(at) == u' ' || window.at(at) == u'\t')) {
                        piece.end = lineStart + at + 1;
                        piece.atBlank = true;
                        return piece;
                    }
                }
            }
            continue;
        }
        ++piece.lines;
        lineStart = i + 1;
        if (piece.lines >= lines || i >= reach) {
            piece.end = i + 1;
            return piece;
        }
    }
    return piece;
}

} // namespace

QTextDocument* makeReaderDocument(QObject* parent)
{
    auto* doc = new QTextDocument(parent);
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setLeftMargin(38);
    frame.setRightMargin(38);
    frame.setTopMargin(30);
    frame.setBottomMargin(30);
    doc->rootFrame()->setFrameFormat(frame);
    return doc;
}

SourceTextDocumentFill::SourceTextDocumentFill(QTextDocument* doc, const QList<SourceReaderSection>& sections,
                                               const QList<SourceTextSectionSpan>& spans,
                                               const QList<sourcetext::DrawnMark>& marks, SourceKind kind,
                                               sourcetext::LayoutBreaks* breaks, qsizetype bodyLimit,
                                               qsizetype emptyLinesTogether)
    : m_doc(doc), m_sections(sections), m_spans(spans), m_marks(spans.size()), m_breaks(breaks), m_bodyLimit(bodyLimit),
      m_emptyLinesTogether(emptyLinesTogether)
{
    m_breaks->clear();
    // Marks by the section whose body holds them (each lies inside one body).
    for (const auto& mark : marks) {
        for (qsizetype i = 0; i < m_spans.size(); ++i) {
            const auto& body = m_spans.at(i).bodyRange;
            if (mark.range.location >= body.location &&
                mark.range.location < body.location + std::max<qsizetype>(body.length, 1)) {
                m_marks[i].append(mark);
                break;
            }
        }
    }
    m_label = TovanPalette::label();
    m_link = TovanPalette::link();
    m_labelFormat = fontFormat(TovanFonts::font(20, FontWeight::semibold));
    m_labelFormat.setForeground(m_label);
    m_labelBlock.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    m_labelBlock.setBottomMargin(12);
    m_baseFormat = fontFormat(kind == SourceKind::text ? TovanFonts::font(14, FontWeight::regular, FontDesign::monospaced)
                                                       : TovanFonts::font(15));
    m_baseFormat.setForeground(m_label);
    m_dataFormat.setFontStyleStrategy(QFont::PreferNoShaping);
    m_bodyBlock.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    m_bodyBlock.setBottomMargin(8);
    m_separatorFormat = fontFormat(TovanFonts::font(18));
    for (const auto style : {sourcetext::LineStyle::heading1, sourcetext::LineStyle::heading2,
                             sourcetext::LineStyle::heading3, sourcetext::LineStyle::code})
        m_lineFormats.at(std::size_t(style)) = lineFormat(style);
    QTextCursor cursor(m_doc);
    cursor.setBlockFormat(m_labelBlock);
}

qsizetype SourceTextDocumentFill::filledTextLength() const
{
    if (m_section >= m_sections.size())
        return m_spans.isEmpty() ? 0 : m_spans.constLast().fullRange.location + m_spans.constLast().fullRange.length;
    const auto& span = m_spans.at(m_section);
    return m_labelIn ? span.bodyRange.location + m_offset : span.fullRange.location;
}

bool SourceTextDocumentFill::append(qsizetype budget, qsizetype lineBudget)
{
    if (!m_doc || isDone())
        return true;
    QTextCursor cursor(m_doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    qsizetype spent = 0;
    qsizetype linesSpent = 0;
    while (!isDone() && spent < budget && linesSpent < lineBudget) {
        const SourceReaderSection& section = m_sections.at(m_section);
        if (!m_labelIn) {
            cursor.setBlockFormat(m_labelBlock);
            cursor.insertText(sourcetext::displayText(section.label), m_labelFormat);
            cursor.insertBlock(m_bodyBlock, m_baseFormat);
            m_labelIn = true;
            m_offset = 0;
            linesSpent += 3; // the label, its body's first block and the separator after it
        }
        const PieceEnd piece = pieceEnd(section.text, m_offset, budget - spent,
                                        std::max<qsizetype>(1, lineBudget - linesSpent));
        qsizetype end = piece.end;
        bool atBlank = piece.atBlank;
        linesSpent += piece.lines;
        if (end - m_offset > m_bodyLimit - m_bodyIn) {
            // The last piece ends where the limit falls, never inside a surrogate pair.
            end = m_offset + std::max<qsizetype>(0, m_bodyLimit - m_bodyIn);
            if (end > m_offset && section.text.at(end - 1).isHighSurrogate())
                --end;
            m_cut = true;
            atBlank = false;
        }
        m_bodyIn += end - m_offset;
        spent += end - m_offset;
        appendBodyPiece(cursor, end, atBlank);
        m_offset = end;
        if (m_cut)
            break;
        if (m_offset >= section.text.size()) {
            if (!section.text.endsWith(u'\n'))
                cursor.insertBlock(m_bodyBlock, QTextCharFormat());
            cursor.insertBlock(m_bodyBlock, m_separatorFormat);
            cursor.setBlockFormat(m_labelBlock);
            ++m_section;
            m_labelIn = false;
            m_offset = 0;
        }
    }
    cursor.endEditBlock();
    return isDone();
}

SourceTextDocumentFill::EmptyLineEdges SourceTextDocumentFill::groupEmptyLines(QString& shown, bool startsLine, bool textGoesOn)
{
    // A line end stands inside a paragraph of empty lines when its line is empty and so is the
    // next one: it becomes a line separator. The paragraph's last line ends with a paragraph break
    // as before, so a paragraph holds at least two lines and at most m_emptyLinesTogether.
    EmptyLineEdges edges;
    QChar* data = shown.data();
    const qsizetype size = shown.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != u'\n')
            continue;
        const bool lineEmpty = i > 0 ? data[i - 1] == u'\n' || data[i - 1] == QChar::LineSeparator : startsLine;
        const bool nextEmpty = i + 1 < size ? data[i + 1] == u'\n' : textGoesOn;
        if (lineEmpty && nextEmpty && m_emptyLines + 1 < m_emptyLinesTogether) {
            if (m_emptyLines == 0)
                edges.opens.append(i);
            data[i] = QChar::LineSeparator;
            ++m_emptyLines;
        } else if (m_emptyLines > 0) {
            edges.closes.append(i + 1);
            m_emptyLines = 0;
        }
    }
    return edges;
}

void SourceTextDocumentFill::appendBodyPiece(QTextCursor& cursor, qsizetype end, bool atBlank)
{
    const SourceReaderSection& section = m_sections.at(m_section);
    const qsizetype from = m_offset;
    // The whole text when it goes in at once: no copy of it.
    const QString piece = from == 0 && end == section.text.size() ? section.text : section.text.mid(from, end - from);
    const qsizetype bodyStart = m_spans.at(m_section).bodyRange.location;

    // Everything drawn over the body, in drawing order: line styles, web addresses, then the
    // marks, so that where they overlap the later one's colour and link win. A piece starts a
    // line, or goes on with the line the piece before broke at a blank: that line keeps the style
    // of its start.
    QList<FormatRun> runs;
    const bool goesOn = m_lineGoesOn;
    if (goesOn && m_lineStyle) {
        qsizetype lineEnd = 0;
        while (lineEnd < piece.size() && !endsLine(piece, lineEnd))
            ++lineEnd;
        runs.append({0, lineEnd, m_lineFormats.at(std::size_t(*m_lineStyle)), *m_lineStyle});
    }
    for (const auto& line : sourcetext::styledLines(piece)) {
        if (goesOn && line.range.location == 0)
            continue;
        const int style = int(line.style);
        runs.append({line.range.location, line.range.location + line.range.length,
                     m_lineFormats.at(std::size_t(style)), style});
    }
    // The line the next piece goes on with keeps the style it has here.
    m_lineGoesOn = atBlank;
    m_lineStyle.reset();
    if (atBlank) {
        qsizetype lastLineStart = piece.size();
        while (lastLineStart > 0 && !endsLine(piece, lastLineStart - 1))
            --lastLineStart;
        if (!runs.isEmpty() && runs.constLast().start == lastLineStart)
            m_lineStyle = runs.constLast().shared;
    }
    // A line that runs thousands of units without a blank (the lines broken for layout) is data
    // (minified, Base64, brackets), not prose: it goes without OpenType shaping, which for such runs
    // costs many times the layout itself (complex scripts are still shaped). Decided per line, so
    // a text filled in piece by piece gets the formats it would get at once.
    sourcetext::ShownBody shown = sourcetext::shownBody(piece);
    // The blank the piece ends at is the paragraph break the whole line would get there.
    if (atBlank)
        shown.text[shown.text.size() - 1] = u'\n';
    qsizetype dataEnd = 0;
    for (const qsizetype at : shown.breaks) {
        if (at < dataEnd)
            continue;
        const qsizetype start = at > 0 ? shown.text.lastIndexOf(u'\n', at - 1) + 1 : 0;
        const qsizetype stop = shown.text.indexOf(u'\n', at);
        dataEnd = stop < 0 ? shown.text.size() : stop;
        runs.append({start, dataEnd, m_dataFormat, int(m_lineFormats.size())});
    }
    for (const auto& address : sourcetext::webAddresses(piece)) {
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorHref(address.url.toString(QUrl::FullyEncoded));
        f.setForeground(m_link);
        f.setFontUnderline(true);
        runs.append({address.range.location, address.range.location + address.range.length, f});
    }
    for (const auto& mark : m_marks.at(m_section)) {
        const qsizetype start = mark.range.location - bodyStart - from;
        if (start >= end - from || start + mark.range.length <= 0)
            continue;
        QTextCharFormat f;
        f.setBackground(markColor(mark));
        f.setAnchor(true);
        f.setAnchorHref(sourcetext::markLink(mark.kind, mark.id));
        f.setFontUnderline(false);
        f.setForeground(m_label);
        runs.append({start, start + mark.range.length, f});
    }
    for (const qsizetype at : shown.breaks)
        m_breaks->append(bodyStart + from + at);
    const bool textGoesOn = !m_cut && m_bodyIn < m_bodyLimit && end < section.text.size() && endsLine(section.text, end);
    const EmptyLineEdges empty = groupEmptyLines(shown.text, !goesOn, textGoesOn);
    insertRuns(cursor, shown.text, m_baseFormat, runs, m_merged, shown.breaks, empty, m_emptyLinesOpen);
    // The paragraphs of marks shown as nothing are kept out of sight (and of the layout).
    for (const auto& hidden : shown.hidden) {
        const qsizetype start = m_breaks->toDocument(bodyStart + from + hidden.location);
        const qsizetype end = m_breaks->toDocumentEnd(bodyStart + from + hidden.location + hidden.length);
        for (QTextBlock block = m_doc->findBlock(int(start)); block.isValid() && block.position() + block.length() - 1 <= end;
             block = block.next())
            if (block.position() >= start)
                block.setVisible(false);
    }
}

} // namespace tovan
