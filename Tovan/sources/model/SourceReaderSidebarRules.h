#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceReaderContent.h"
#include "sources/model/SourceReaderSelection.h"
#include "sources/model/SourceReaderText.h"

#include <QList>
#include <QString>

#include <optional>

// The study-tools sidebar's texts and choices that need no window: the search panel's face, count
// line and excerpt marks, the list headers, place and status labels, and the highlight menu's items.
namespace tovan::sourcereadersidebar {

// ---- Search panel -----------------------------------------------------------------------------------
inline constexpr qsizetype searchPageSize = 5;

enum class SearchFace { typeMore, searching, results, noResults };
// `stillReading`: a PDF's page texts are still coming in, so no result yet is not "No results".
SearchFace searchFace(const QString& query, const SourceReaderSearchState& state, qsizetype resultCount,
                      bool stillReading = false);
// "12 matches · showing 5"; while a PDF's page texts come in, with how far they are searched:
// "12 matches · showing 5 · searched 1,200 of 30,000 pages".
QString searchCountLine(qsizetype total, qsizetype visible, qint64 pagesRead = 0, qint64 pageCount = 0);
// How many rows show after the sentinel came on screen: five more, never past the results.
qsizetype revealedCount(qsizetype total, qsizetype visible);
// The sentinel's identity: a new one after every reveal.
QString searchSentinelID(qsizetype visible);
QString searchPageLabel(qint64 pageNumber); // "PAGE 3"
// Where the query stands in the excerpt, every occurrence, regardless of case and accents; ranges
// in UTF-16 units of the excerpt. A query that folds to nothing marks nothing.
QList<readertext::Utf16Range> excerptMarks(const QString& excerpt, const QString& query);

// ---- Highlights -------------------------------------------------------------------------------------
QString highlightsHeader(qsizetype count); // "12 highlights in this file"
QString highlightLocationLabel(const SourceAnnotation& annotation);
// The colours the menu offers, in order; green is the question-context colour and never offered.
QList<SourceAnnotationColor> menuColors();
QString colorItemID(SourceAnnotationColor color); // "color-pink"
QString colorTitle(SourceAnnotationColor color);  // "Pink"
inline const QString editItemID = QStringLiteral("edit");
inline const QString deleteItemID = QStringLiteral("delete");

// ---- Questions and citations ------------------------------------------------------------------------
QString questionsHeader(qsizetype count); // "2 questions asked from this file"
QString citationsHeader(qsizetype count); // "3 passages cited in threads from this file"
QString questionPlaceLabel(const SourceQuestionAnchor& question);
QString citationPlaceLabel(const SourceAnswerCitation& citation);
enum class StatusTint { secondary, blue, green, orange, red };
struct QuestionStatus {
    QString label;
    StatusTint tint = StatusTint::secondary;
    bool operator==(const QuestionStatus&) const = default;
};
QuestionStatus questionStatus(std::optional<CanvasAnswerStatus> status);
// The hint under the citations: the longer text only when a click can open the linked question.
QString citationsHint(bool opensQuestions);
// A click opens the linked question only when the screen can and the entry names its notebook.
bool opensQuestion(bool hasOpenQuestion, const QUuid& notebookID);

} // namespace tovan::sourcereadersidebar
