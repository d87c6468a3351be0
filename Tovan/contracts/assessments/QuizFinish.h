#pragma once

#include "contracts/assessments/AssessmentContractVersions.h"
#include "contracts/assessments/QuizAttemptSession.h"
#include "contracts/assessments/QuizEnumerations.h"
#include "foundation/Json.h"

#include <QString>
#include <QUuid>

#include <variant>

namespace tovan {

// The body of a retake; every retake request, a repeat after a failure too, has a new key.
struct QuizRetakeRequest {
    qint64 schemaVersion = assessmentContract::schemaVersion;
    QString contractVersion = assessmentContract::contractVersion();
    QString generatorVersion = assessmentContract::generatorVersion();
    QString graderVersion = assessmentContract::graderVersion();
    QuizRetakeMode mode = QuizRetakeMode::missed;
    QUuid idempotencyKey;

    OrderedJsonObject encode() const;
    friend bool operator==(const QuizRetakeRequest&, const QuizRetakeRequest&) = default;
};

// The body of a 202 finish reply: the backend accepted the finish and is still grading.
struct QuizFinishPendingResponse {
    qint64 schemaVersion = 1;
    QuizAttemptStatus status = QuizAttemptStatus::grading;
    QUuid attemptId;
    bool reused = false;

    static QuizFinishPendingResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizFinishPendingResponse&, const QuizFinishPendingResponse&) = default;
};

// What finishing gave: the graded (or otherwise finished) session, or grading still under way.
// Chosen by the reply's status alone, never by probing the body.
using QuizFinishResponse = std::variant<QuizAttemptSessionResponse, QuizFinishPendingResponse>;

} // namespace tovan
