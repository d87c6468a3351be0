#pragma once

#include "contracts/assessments/QuizEnumerations.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tovan {

// The graded records an attempt session carries. The client only reads them: counts and scores are
// the server's, and every list keeps its reply order (gaps are never sorted by `position`).

struct PracticeTestResultItem {
    QUuid itemId;
    QuizResult result = QuizResult::skipped;
    QString responseText;
    QString selectedChoice;
    QString correctAnswer;
    QString feedback;
    QStringList missingConcepts;
    QUuid targetPrincipleId;

    // The choice when it has any character, else the text, else "No answer submitted"; nothing is
    // trimmed, so a single blank counts as an answer.
    QString submittedAnswerText() const;

    static PracticeTestResultItem decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const PracticeTestResultItem&, const PracticeTestResultItem&) = default;
};

// A learning gap that grading recorded; identified by `id`.
struct QuizAttemptGap {
    QUuid id;
    std::optional<QUuid> principleGapId;
    std::optional<QUuid> principleTopicId;
    QUuid principleTopicIdSnapshot;
    QString principleTitle;
    QString gapKind;
    QString reason;
    qint64 position = 0;
    QList<QUuid> triggeringResponseIds;

    static QuizAttemptGap decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizAttemptGap&, const QuizAttemptGap&) = default;
};

struct PracticeTestOutcomeCounts {
    qint64 correct = 0;
    qint64 incomplete = 0;
    qint64 incorrect = 0;
    qint64 skipped = 0;
    friend bool operator==(const PracticeTestOutcomeCounts&, const PracticeTestOutcomeCounts&) = default;
};

struct PracticeTestResult {
    QUuid attemptId;
    qint64 supportedCount = 0;
    qint64 itemCount = 0;
    QList<PracticeTestResultItem> items;
    QList<QuizAttemptGap> gaps;

    // How many items have each result, in the order correct, incomplete, incorrect, skipped.
    static PracticeTestOutcomeCounts outcomeCounts(const QList<PracticeTestResultItem>& items);
    PracticeTestOutcomeCounts outcomeCounts() const { return outcomeCounts(items); }

    static PracticeTestResult decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const PracticeTestResult&, const PracticeTestResult&) = default;
};

// One completed attempt of the same assessment; identified by `attemptId`.
struct QuizAttemptHistoryEntry {
    QUuid attemptId;
    std::optional<QUuid> parentAttemptId;
    std::optional<QuizRetakeMode> retakeMode;
    QDateTime completedAt;
    qint64 supportedCount = 0;
    qint64 itemCount = 0;
    qint64 scorePercent = 0; // the server's; never derived from the two counts

    const QUuid& id() const { return attemptId; }

    static QuizAttemptHistoryEntry decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizAttemptHistoryEntry&, const QuizAttemptHistoryEntry&) = default;
};

// An answer of the attempt that is already graded.
struct QuizGradedResponse {
    QUuid itemId;
    QuizResult result = QuizResult::skipped;
    QString feedback;
    QStringList missingConcepts;
    QDateTime gradedAt;

    static QuizGradedResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizGradedResponse&, const QuizGradedResponse&) = default;
};

} // namespace tovan
