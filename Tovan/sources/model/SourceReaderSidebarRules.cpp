/*
 * Turns search state, counts, annotations, questions and citations into the labels, marks and
 * choices the sidebar shows. The functions keep no state of their own. For search, they choose the
 * panel's face, word the count line, step the number of visible rows and find the query in an
 * excerpt. Place labels try a chain of optional fields and end in a fallback.
 */
#include "sources/model/SourceReaderSidebarRules.h"

#include "foundation/CountedNoun.h"
#include "sources/model/SourceReaderScreenRules.h"

namespace tovan::sourcereadersidebar {

namespace {
// `rest` is appended as it stands, so callers pass it with its own leading space.
QString counted(qsizetype count, const char* one, const char* many, const QString& rest)
{
    return countedNoun(count, QLatin1String(one), QLatin1String(many)) + rest;
}
} // namespace

SearchFace searchFace(const QString& query, const SourceReaderSearchState& state, qsizetype resultCount,
                      bool stillReading)
{
    // Checked before the phase, so a query of one character asks for more even during a search.
    // The limit of two matches the one in readertext::searchSections, which returns nothing below
    // it.
    if (readertext::trimmedCharacterCount(query) < 2)
        return SearchFace::typeMore;
    // An active search hides the results already there, while pages still being read hide nothing
    // once there is a hit.
    if (state.phase == SourceReaderSearchState::Phase::searching || (stillReading && resultCount == 0))
        return SearchFace::searching;
    return resultCount > 0 ? SearchFace::results : SearchFace::noResults;
}

QString searchCountLine(qsizetype total, qsizetype visible, qint64 pagesRead, qint64 pageCount)
{
    QString line = QStringLiteral("%1 · showing %2")
                       .arg(countedNoun(total, QStringLiteral("match"), QStringLiteral("matches")), QString::number(visible));
    // With the default zeros, or once all pages are read, the line ends after the visible count.
    if (pageCount > 0 && pagesRead < pageCount)
        line += QStringLiteral(" · searched %1 of %2 pages")
                    .arg(interfaceLanguage().toString(pagesRead), interfaceLanguage().toString(pageCount));
    return line;
}

// With 12 results and 5 visible, the reveals give 10 and then 12, where the minimum holds it.
qsizetype revealedCount(qsizetype total, qsizetype visible) { return std::min(total, visible + searchPageSize); }

QString searchSentinelID(qsizetype visible) { return QStringLiteral("search-results-%1").arg(visible); }

QString searchPageLabel(qint64 pageNumber) { return QStringLiteral("PAGE %1").arg(pageNumber); }

QList<readertext::Utf16Range> excerptMarks(const QString& excerpt, const QString& query)
{
    QList<readertext::Utf16Range> marks;
    // Query and excerpt must go through the same folding, since the search below compares unit by
    // unit. Folding also turns a run of punctuation or spaces between words into one space, so
    // "well known" is found in "well-known".
    const readertext::FoldedMatchText q = readertext::foldedMatchText(query);
    // An empty query would match at every position without moving `from`, and the loop would not
    // end.
    if (q.text.isEmpty())
        return marks;
    const readertext::FoldedMatchText t = readertext::foldedMatchText(excerpt);
    qsizetype from = 0;
    while (from < t.text.size()) {
        const qsizetype at = t.text.indexOf(q.text, from);
        if (at < 0)
            break;
        // Moved on before the checks below, so that a skipped hit still advances the loop.
        // Occurrences are therefore taken without overlap.
        from = at + q.text.size();
        std::optional<readertext::Utf16Range> range = readertext::unfoldedRange(at, q.text.size(), t.offsets);
        if (!range)
            continue;
        // The folded letter stands for the first unit of its character: the mark takes the rest of
        // it too (a surrogate's second half, accents written as their own marks).
        qsizetype end = range->location + range->length;
        // For "café" with its accent as a separate mark, the query "cafe" maps to units 0 to 3,
        // and this step moves the end from 4 to 5.
        while (end < excerpt.size() && (excerpt.at(end).isLowSurrogate() || excerpt.at(end).isMark()))
            ++end;
        range->length = end - range->location;
        // Two occurrences inside one original character (a fold that lengthens) mark it once.
        if (!marks.isEmpty() && marks.last().location + marks.last().length > range->location)
            continue;
        // Marks come out ascending and without overlap: if "ß" folds to "ss", the query "s" hits
        // it twice but marks it once.
        marks.append(*range);
    }
    return marks;
}

QString highlightsHeader(qsizetype count) { return counted(count, "highlight", "highlights", QStringLiteral(" in this file")); }

QString highlightLocationLabel(const SourceAnnotation& annotation)
{
    // The most specific place wins: timestamp, then section label, then page. The annotation's own
    // page number serves when the locator is absent or has none of them.
    if (annotation.locator) {
        if (annotation.locator->timestamp)
            return sourcereaderscreen::timestampLabel(*annotation.locator->timestamp);
        if (annotation.locator->sectionLabel)
            return *annotation.locator->sectionLabel;
        if (annotation.locator->pageNumber)
            return QStringLiteral("Page %1").arg(*annotation.locator->pageNumber);
    }
    return QStringLiteral("Page %1").arg(annotation.pageNumber);
}

QList<SourceAnnotationColor> menuColors()
{
    return {SourceAnnotationColor::pink, SourceAnnotationColor::orange, SourceAnnotationColor::yellow,
            SourceAnnotationColor::blue, SourceAnnotationColor::purple};
}

QString colorItemID(SourceAnnotationColor color) { return QStringLiteral("color-") + sourceAnnotationColor::rawValue(color); }

QString colorTitle(SourceAnnotationColor color)
{
    QString raw = sourceAnnotationColor::rawValue(color);
    // Guards at(0), which needs a non-empty string.
    if (!raw.isEmpty())
        raw[0] = raw.at(0).toUpper();
    return raw;
}

QString questionsHeader(qsizetype count)
{
    return counted(count, "question", "questions", QStringLiteral(" asked from this file"));
}

QString citationsHeader(qsizetype count)
{
    return counted(count, "passage", "passages", QStringLiteral(" cited in threads from this file"));
}

QString questionPlaceLabel(const SourceQuestionAnchor& question)
{
    // Same order as for highlights, but a question has no page outside its locator, so the last
    // resort is a plain word.
    const SourceAnnotationLocator& l = question.locator;
    if (l.timestamp)
        return sourcereaderscreen::timestampLabel(*l.timestamp);
    if (l.sectionLabel)
        return *l.sectionLabel;
    if (l.pageNumber)
        return QStringLiteral("Page %1").arg(*l.pageNumber);
    return QStringLiteral("Question");
}

QString citationPlaceLabel(const SourceAnswerCitation& citation)
{
    // Here the page comes before the section label, the reverse of the order for questions.
    if (citation.pageNumber)
        return QStringLiteral("Page %1").arg(*citation.pageNumber);
    if (citation.sectionLabel)
        return *citation.sectionLabel;
    return QStringLiteral("Source");
}

QuestionStatus questionStatus(std::optional<CanvasAnswerStatus> status)
{
    // An absent status is a case of its own, apart from `pending`, and must be handled before the
    // dereference below.
    if (!status)
        return {QStringLiteral("Asked"), StatusTint::secondary};
    switch (*status) {
    case CanvasAnswerStatus::pending:
        return {QStringLiteral("Pending"), StatusTint::secondary};
    case CanvasAnswerStatus::streaming:
        return {QStringLiteral("Answering"), StatusTint::blue};
    case CanvasAnswerStatus::ready:
        return {QStringLiteral("Answered"), StatusTint::green};
    case CanvasAnswerStatus::stale:
        return {QStringLiteral("Stale"), StatusTint::orange};
    case CanvasAnswerStatus::error:
        return {QStringLiteral("Failed"), StatusTint::red};
    }
    // Reached only by a value that matches none of the cases above; it reads like an absent
    // status.
    return {QStringLiteral("Asked"), StatusTint::secondary};
}

QString citationsHint(bool opensQuestions)
{
    return opensQuestions ? QStringLiteral("Click a citation to view its passage and open the linked question in the canvas")
                          : QStringLiteral("Click a citation to jump to its passage");
}

bool opensQuestion(bool hasOpenQuestion, const QUuid& notebookID) { return hasOpenQuestion && !notebookID.isNull(); }

} // namespace tovan::sourcereadersidebar
