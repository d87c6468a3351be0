#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceReaderContent.h"
#include "sources/model/SourceReaderSelection.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

// The reader's pure text logic: comparison forms, the reading orders of the mark lists, the
// in-document search and the passage matcher that places quotes in page and section texts.
namespace tovan::readertext {

// White-space runs (Unicode) to one space, ends trimmed, lower case.
QString normalizedSelectionText(const QString& text);

// The page of a highlight: its locator's page when there is one, else its own.
qint64 annotationPage(const SourceAnnotation& annotation);
// Same page, then overlapping offset ranges decide alone when both sides have proper ranges, else
// equal normalised texts. The colour is not looked at.
bool annotationMatchesSelection(const SourceAnnotation& annotation, const SourceReaderSelection& selection);

// A passage of the question draft, recognised again whatever its spacing or letter case.
struct QuestionContextSelectionKey {
    qint64 pageNumber = 1;
    QString text; // normalised
    std::optional<QString> sectionLabel;
    std::optional<double> timestamp;
    std::optional<qint64> startOffset;
    std::optional<qint64> endOffset;

    static QuestionContextSelectionKey of(const SourceReaderSelection& selection);
    bool operator==(const QuestionContextSelectionKey&) const = default;
};
size_t qHash(const QuestionContextSelectionKey& key, size_t seed = 0);

// The three reading orders; stable, missing numbers last, strings by code point of their NFC form.
void sortAnnotations(QList<SourceAnnotation>& annotations);
void sortQuestions(QList<SourceQuestionAnchor>& questions);
void sortCitations(QList<SourceAnswerCitation>& citations);
// Code-point order of the canonically composed forms (not locale-aware, case-sensitive).
int codePointCompare(const QString& a, const QString& b);

// ---- Search (offsets count user-perceived characters) ---------------------------------------

QList<SourceReaderSearchResult> searchSections(const QList<SourceReaderSection>& sections, const QString& query);
QList<SourceReaderSearchResult> searchPages(const QMap<qint64, QString>& pageTexts, const QString& query);
QString searchExcerpt(const QString& text, qint64 start, qint64 length);
// Number of user-perceived characters after trimming.
int trimmedCharacterCount(const QString& query);

// ---- Passage matcher (ranges in UTF-16 units) -----------------------------------------------

struct Utf16Range {
    qsizetype location = 0;
    qsizetype length = 0;
    bool operator==(const Utf16Range&) const = default;
};

struct FoldedMatchText {
    QString text;               // word characters folded, separator runs as one space, none at the ends
    QVector<qsizetype> offsets; // per UTF-16 unit of `text`, an offset in the original string
};

FoldedMatchText foldedMatchText(const QString& text);
std::optional<Utf16Range> unfoldedRange(qsizetype location, qsizetype length, const QVector<qsizetype>& offsets);
// Where `quote` stands in `text` in spite of case, accents, punctuation and spacing; else the
// longest (then leftmost) window of 3 to 32 of its words with at least 18 characters.
std::optional<Utf16Range> locatePassage(const QString& quote, const QString& text);
// The same over a text folded once (foldedMatchText), for callers that place many quotes in it.
std::optional<Utf16Range> locatePassage(const QString& quote, const FoldedMatchText& text);

} // namespace tovan::readertext
