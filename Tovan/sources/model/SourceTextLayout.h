#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceKind.h"
#include "contracts/sources/SourceReaderContent.h"
#include "sources/model/SourceReaderSelection.h"
#include "sources/model/SourceReaderText.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <limits>
#include <optional>

// The pure logic of the text reader: what decides a rebuild, where sections and marks lie in the
// built document, line styles, web addresses, query hits, scrolling and the selection report.
// Every range counts UTF-16 units of the document, where each section body is its text unchanged.
namespace tovan {

enum class SourceTextMarkKind { annotation, question, citation };

namespace sourceTextMarkKind {
QString rawValue(SourceTextMarkKind kind);
std::optional<SourceTextMarkKind> fromRaw(const QString& raw); // exact, case-sensitive
} // namespace sourceTextMarkKind

// Where one section lies in the document: its label line to the end of its separator line, and
// its body (the section's text).
struct SourceTextSectionSpan {
    qint64 pageNumber = 1;
    QString label;
    readertext::Utf16Range fullRange;
    readertext::Utf16Range bodyRange;
    bool operator==(const SourceTextSectionSpan&) const = default;
};

namespace sourcetext {

using readertext::Utf16Range;

// "tovan-mark://<kind>/<lower-case uuid>".
QString markLink(SourceTextMarkKind kind, const QUuid& id);
struct MarkLink {
    SourceTextMarkKind kind = SourceTextMarkKind::annotation;
    QUuid id;
    bool operator==(const MarkLink&) const = default;
};
// Exactly a known kind and a UUID (either case) after the prefix; anything else is no mark link.
std::optional<MarkLink> parseMarkLink(const QString& link);

struct FocusIDs {
    std::optional<QUuid> annotation;
    std::optional<QUuid> question; // compared with questionID
    std::optional<QUuid> citation;
};

// Hashes of section texts remembered from one signature to the next while each text is the very
// same string (shared storage, which this holds, so it cannot be reused for another text): an
// unchanged update does not hash the whole document again.
class SectionTextHashes {
public:
    // Of the first `length` units of `text`.
    size_t hash(qsizetype index, const QString& text, qsizetype length);
    void keep(qsizetype count);

private:
    struct Known {
        QString text;
        qsizetype length = 0;
        size_t hash = 0;
    };
    QList<Known> m_known;
};

// Changes whenever anything drawn changes: section labels and text hashes, marks by id (a
// highlight's colour and comment too), the query and every focus. Stable within one run only.
// Only the first `shownLength` units of the texts, in order, are drawn: the hashes cover those
// (and every text's length), so a text of tens of megabytes is not read whole for it.
QString renderSignature(const QList<SourceReaderSection>& sections, const QList<SourceAnnotation>& annotations,
                        const QList<SourceQuestionAnchor>& questions, const QList<SourceAnswerCitation>& citations,
                        const QString& query, const FocusIDs& focus, const std::optional<QString>& focusedSearchResultID,
                        SectionTextHashes* hashes = nullptr,
                        qsizetype shownLength = std::numeric_limits<qsizetype>::max());

// A body as the text document takes it, unit for unit: a document turns "\r\n" into one break and
// reserves frame markers, so a carriage return before a line break shows as nothing, another as a
// line break of its own (old-style files end lines that way), and frame markers as the replacement
// character. A paragraph longer than longParagraphLength is broken at its last blank before that
// length, and so on: the document lays a paragraph out whole, in time that grows faster than its
// length, so one long line would hold the window for a minute.
inline constexpr qsizetype longParagraphLength = 8000;
QString displayText(const QString& text);

// A body as the document holds it: `text` is displayText's, unit for unit, and `breaks` are the
// offsets in it before which the document gets a paragraph break of its own. A paragraph that
// runs longParagraphLength units without a blank (minified data, Base64) has no unit to give up,
// so it is broken there by an added break, before a whole character (never inside a surrogate
// pair, never before a combining mark); Qt's line breaking of a paragraph without any break
// opportunity takes time that grows with the square of its length. A character's combining marks
// past keptMarksPerCharacter show as zero-width spaces in paragraphs of their own (`hidden`, with
// breaks before and after them), which the document does not show.
// Past this many combining marks on one character the rest are shown as nothing (the text keeps
// them: selections and hits read the text).
inline constexpr qsizetype keptMarksPerCharacter = 32;
struct ShownBody {
    QString text;
    QList<qsizetype> breaks;  // ascending
    QList<Utf16Range> hidden; // ascending; each starts and ends at a break or a line's end
};
ShownBody shownBody(const QString& text);

// Paragraph breaks the document holds and the text does not, at text positions. Positions of the
// text and of the document are the same before the first, and each one passed adds one. A text
// position at a break lies after it as a start, before it as an end, so a range that straddles a
// break covers both sides and nothing of the break stays with an empty one.
class LayoutBreaks {
public:
    void clear();
    void append(qsizetype textPosition); // at or after the last one
    bool isEmpty() const { return m_text.isEmpty(); }
    qsizetype count() const { return m_text.size(); }
    const QList<qsizetype>& positions() const { return m_text; }

    qsizetype toDocument(qsizetype textPosition) const;
    qsizetype toDocumentEnd(qsizetype textPosition) const;
    // A document position on either side of a break maps to the text position of that break.
    qsizetype toText(qsizetype documentPosition) const;
    Utf16Range toDocument(const Utf16Range& range) const;
    Utf16Range toText(const Utf16Range& range) const;

private:
    QList<qsizetype> m_text;     // text positions
    QList<qsizetype> m_document; // where each break stands in the document
};

// The spans of the document built as: label + "\n", body, "\n" unless the body ends with one, and
// a separator "\n".
QList<SourceTextSectionSpan> sectionSpans(const QList<SourceReaderSection>& sections);

enum class LineStyle { heading1, heading2, heading3, code };
struct StyledLine {
    Utf16Range range; // line break excluded
    LineStyle style = LineStyle::heading1;
    bool operator==(const StyledLine&) const = default;
};
// Lines beginning "# ", "## ", "### ", four spaces or "```", first rule first.
QList<StyledLine> styledLines(const QString& text);

struct WebAddress {
    Utf16Range range;
    QUrl url;
    bool operator==(const WebAddress&) const = default;
};
// http(s):// and www. addresses, trailing sentence punctuation and unbalanced closing brackets
// left out; "www." addresses link to https.
QList<WebAddress> webAddresses(const QString& text);

// Hits of the trimmed query (2 characters at least) in one body, left to right without overlap;
// letter case ignored, accents not.
QList<Utf16Range> queryHits(const QString& body, const QString& query);

// Every hit of `query` in the section bodies as ranges of the text (ascending), with the parts that
// the drawn marks cover left out: a mark's colour wins over a hit's. Safe to run on a worker: it
// reads only what it is given.
QList<Utf16Range> documentHits(const QList<SourceTextSectionSpan>& spans, const QList<SourceReaderSection>& sections,
                               const QList<Utf16Range>& markRanges, const QString& query);

// The hits of `hits` (ascending, not overlapping) that touch [from, to).
std::pair<qsizetype, qsizetype> hitsBetween(const QList<Utf16Range>& hits, qsizetype from, qsizetype to);

// Where a mark is looked for.
struct MarkTarget {
    std::optional<qint64> pageNumber;
    std::optional<QString> sectionLabel;
    std::optional<qint64> startOffset;
    std::optional<qint64> endOffset;
};
MarkTarget targetOf(const SourceAnnotationLocator& locator);
MarkTarget drawTarget(const SourceAnnotation& annotation);
MarkTarget drawTarget(const SourceQuestionAnchor& question);
MarkTarget drawTarget(const SourceAnswerCitation& citation); // page and label only

// The section a mark is drawn in: by page number, else by exact label, else the first one.
std::optional<qsizetype> drawSection(const QList<SourceTextSectionSpan>& spans, const MarkTarget& target);

// The drawn range of a mark in the document; none when not drawn. Proper offsets place
// highlights and questions (an empty range draws nothing); else, and always for citations, the
// quote is looked for in the section's text.
std::optional<Utf16Range> markRange(SourceTextMarkKind kind, const QString& quote, const MarkTarget& target,
                                    const QList<SourceTextSectionSpan>& spans,
                                    const QList<SourceReaderSection>& sections);

struct DrawnMark {
    SourceTextMarkKind kind = SourceTextMarkKind::annotation;
    QUuid id;
    Utf16Range range;
    bool focused = false;
    std::optional<SourceAnnotationColor> color; // highlights only
    bool operator==(const DrawnMark&) const = default;
};
// Every drawable mark in drawing order (highlights, questions, citations): later ones win where
// they overlap.
QList<DrawnMark> drawnMarks(const QList<SourceTextSectionSpan>& spans, const QList<SourceReaderSection>& sections,
                            const QList<SourceAnnotation>& annotations, const QList<SourceQuestionAnchor>& questions,
                            const QList<SourceAnswerCitation>& citations, const FocusIDs& focus);
double markAlpha(SourceTextMarkKind kind, bool focused);

// The range of the focused mark (question, then citation, then highlight) for scrolling.
std::optional<Utf16Range> focusedMarkRange(const QList<SourceTextSectionSpan>& spans,
                                           const QList<SourceReaderSection>& sections, qint64 selectedPage,
                                           const QList<SourceAnnotation>& annotations,
                                           const QList<SourceQuestionAnchor>& questions,
                                           const QList<SourceAnswerCitation>& citations, const FocusIDs& focus);

// The UTF-16 offset of a character offset (user-perceived characters) of `text`, clamped to it.
qsizetype utf16Offset(const QString& text, qint64 characterOffset);
// The UTF-16 units of characters [start, end) of `text`; none unless 0 <= start <= end <= its
// characters. Costs a look at the text up to the end only.
std::optional<std::pair<qsizetype, qsizetype>> utf16Range(const QString& text, qint64 startCharacter, qint64 endCharacter);

struct ScrollDecision {
    std::optional<Utf16Range> range; // none: no scrolling
    qint64 lastPage = 0;
};
// Forced after a rebuild; otherwise only when the page changed. The focused mark wins, then the
// focused search result in that section (its character offsets converted), then the section.
ScrollDecision scrollDecision(const QList<SourceTextSectionSpan>& spans, const QList<SourceReaderSection>& sections,
                              qint64 selectedPage, qint64 lastPage, bool force,
                              const std::optional<Utf16Range>& focusedMark,
                              const std::optional<SourceReaderSearchResult>& focusedSearchResult);

// Seconds of the first bracketed time ("[1:05]") of the line that holds `offset`.
std::optional<double> transcriptTimestamp(const QString& text, qint64 offset);

// The passage a selected document range reports: the first body it touches only, clipped to it.
std::optional<SourceReaderSelection> selectionReport(const QList<SourceTextSectionSpan>& spans,
                                                     const QList<SourceReaderSection>& sections, SourceKind kind,
                                                     const Utf16Range& selected);
// Which span the report comes from (same rule), for the anchor rectangle.
std::optional<Utf16Range> reportedRange(const QList<SourceTextSectionSpan>& spans, const Utf16Range& selected);

// The toolbar's anchor above the first line of the selection, at least 28 from the top.
QPointF selectionAnchor(const QRectF& firstLineRect);

} // namespace sourcetext
} // namespace tovan
