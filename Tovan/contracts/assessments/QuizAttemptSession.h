#pragma once

#include "contracts/assessments/AssessmentContractVersions.h"
#include "contracts/assessments/QuizEnumerations.h"
#include "contracts/assessments/QuizGeneration.h"
#include "contracts/assessments/QuizGradedRecords.h"
#include "contracts/assessments/QuizSessionItem.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// The body that starts an attempt. A quiz never carries a time limit: the key is left out, not
// null. Every start makes a new idempotency key; the one resend after a refreshed token repeats it.
struct QuizAttemptStartRequest {
    qint64 schemaVersion = assessmentContract::schemaVersion;
    QString contractVersion = assessmentContract::contractVersion();
    QString generatorVersion = assessmentContract::generatorVersion();
    QString graderVersion = assessmentContract::graderVersion();
    QuizDeliveryMode mode = QuizDeliveryMode::quiz;
    std::optional<qint64> timeLimitSeconds;
    QUuid idempotencyKey;

    OrderedJsonObject encode() const;
    friend bool operator==(const QuizAttemptStartRequest&, const QuizAttemptStartRequest&) = default;
};

struct QuizAttemptItem {
    QUuid itemId;
    qint64 position = 0;
    std::optional<QUuid> sourceResponseId;

    static QuizAttemptItem decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizAttemptItem&, const QuizAttemptItem&) = default;
};

// A draft answer as last stored on the server; its revision goes back with the next save.
struct QuizAttemptDraft {
    QUuid itemId;
    QString responseText;
    QString selectedChoice;
    QuizResponseGradingStatus gradingStatus = QuizResponseGradingStatus::draft;
    QDateTime savedAt;
    qint64 revision = 0;

    static QuizAttemptDraft decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizAttemptDraft&, const QuizAttemptDraft&) = default;
};

// The attempt's own state; identified by `id`.
struct QuizAttemptSnapshot {
    QUuid id;
    QUuid quizSetId;
    QuizDeliveryMode mode = QuizDeliveryMode::quiz;
    QuizAttemptStatus status = QuizAttemptStatus::active;
    std::optional<QUuid> parentAttemptId;
    std::optional<QuizRetakeMode> retakeMode;
    qint64 currentPosition = 0; // may lie outside the items; the model clamps it
    std::optional<qint64> timeLimitSeconds;
    std::optional<QDateTime> deadlineAt;
    QString graderVersion;
    QList<QuizAttemptItem> items;
    QList<QuizAttemptDraft> drafts;

    static QuizAttemptSnapshot decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizAttemptSnapshot&, const QuizAttemptSnapshot&) = default;
};

// The whole state of one attempt as the backend sees it at `serverNow`: the reply of start, read,
// retake and a finished finish. Of the contract keys it keeps only `schemaVersion`.
struct QuizAttemptSessionResponse {
    qint64 schemaVersion = 1;
    QDateTime serverNow;
    QuizSetSummary quiz;
    QuizAttemptSnapshot attempt;
    QList<QuizSessionItem> items;
    QList<QuizGradedResponse> gradedResponses;
    std::optional<PracticeTestResult> result; // present once graded
    QList<QuizAttemptHistoryEntry> history;
    QUuid attemptId;
    bool resumed = false;

    static QuizAttemptSessionResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizAttemptSessionResponse&, const QuizAttemptSessionResponse&) = default;
};

} // namespace tovan
