/*
 * Declares the values exchanged when a learner answers a quiz item or saves a practice-test draft.
 * The requests start out with the shared assessment contract constants, so a caller fills in only
 * the ids and the answer before calling encode. The replies are built by their static decode and
 * can be encoded again. All are plain values that compare member by member.
 */
#pragma once

#include "contracts/assessments/AssessmentContractVersions.h"
#include "contracts/assessments/QuizEnumerations.h"
#include "contracts/assessments/QuizGapAction.h"
#include "contracts/assessments/QuizSessionItem.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tovan {

// One answer of an immediate-feedback quiz. Every key is written in every body; a skip sends the
// text and choice as they stand.
struct QuizResponseRequest {
    qint64 schemaVersion = assessmentContract::schemaVersion;
    QString contractVersion = assessmentContract::contractVersion();
    QString generatorVersion = assessmentContract::generatorVersion();
    QString graderVersion = assessmentContract::graderVersion();
    // Both ids start as null UUIDs, and encode does not check them, so set them before sending.
    QUuid attemptId;
    QUuid itemId;
    QString response;
    QString selectedChoice;
    bool skip = false;

    OrderedJsonObject encode() const;
    friend bool operator==(const QuizResponseRequest&, const QuizResponseRequest&) = default;
};

// The grading of one answer.
struct QuizResponseResult {
    qint64 schemaVersion = 1;
    QUuid responseId;
    // Only a starting value; decode replaces it with the grade from the reply.
    QuizResult result = QuizResult::skipped;
    QString feedback;
    QStringList missingConcepts;
    QString correctAnswer;
    QList<QuizPrincipleProvenance> principles;
    // Unset when the reply has no gap, so test it before use.
    std::optional<QuizGapAction> gap;
    bool reused = false;

    static QuizResponseResult decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizResponseResult&, const QuizResponseResult&) = default;
};

// A practice-test draft, guarded by the revision the client last received for the item (0 for
// a draft never saved).
struct QuizDraftSaveRequest {
    qint64 schemaVersion = assessmentContract::schemaVersion;
    QString contractVersion = assessmentContract::contractVersion();
    QString generatorVersion = assessmentContract::generatorVersion();
    QString graderVersion = assessmentContract::graderVersion();
    QUuid itemId;
    QString responseText;
    QString selectedChoice;
    // Position in the whole attempt, saved together with the draft and repeated in
    // QuizDraftSaveResponse; it is separate from itemId, and nothing here ties the two together.
    qint64 currentPosition = 0;
    qint64 revision = 0;

    OrderedJsonObject encode() const;
    friend bool operator==(const QuizDraftSaveRequest&, const QuizDraftSaveRequest&) = default;
};

// The stored form of one draft as the reply returns it. Keep its revision for the next save of the
// same item.
struct SavedQuizDraft {
    QUuid itemId;
    QString responseText;
    QString selectedChoice;
    QDateTime savedAt;
    qint64 revision = 0;

    static SavedQuizDraft decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const SavedQuizDraft&, const SavedQuizDraft&) = default;
};

struct QuizDraftSaveResponse {
    qint64 schemaVersion = 1;
    SavedQuizDraft draft;
    qint64 currentPosition = 0;
    // The server's clock in the reply, kept apart from draft.savedAt, which belongs to the draft.
    QDateTime serverNow;

    static QuizDraftSaveResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizDraftSaveResponse&, const QuizDraftSaveResponse&) = default;
};

} // namespace tovan
