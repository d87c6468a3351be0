/*
 * Converts a stored follow-up row between JSON and CanvasFollowupRecord, and maps its CodingKey
 * values to column names. decode and encode spell the column names themselves instead of calling
 * keyName, so a renamed column has to change in all three places.
 */
#include "contracts/canvas/CanvasFollowupRecord.h"

#include "foundation/WireCoding.h"

namespace tovan {

QString CanvasFollowupRecord::keyName(CodingKey key)
{
    switch (key) {
    case CodingKey::prompts: return QStringLiteral("prompts");
    case CodingKey::status: return QStringLiteral("status");
    case CodingKey::questionId: return QStringLiteral("question_id");
    case CodingKey::answerRevision: return QStringLiteral("answer_revision");
    case CodingKey::answerFingerprint: return QStringLiteral("answer_fingerprint");
    case CodingKey::generatedAt: return QStringLiteral("generated_at");
    }
    return {};
}

std::optional<CanvasFollowupRecord::CodingKey> CanvasFollowupRecord::key(const QString& raw)
{
    // A new CodingKey must be listed here as well as in keyName, or its string is never found. The
    // match is on the column name, not the member name: "answer_revision" gives answerRevision,
    // but "answerRevision" gives nullopt.
    for (const CodingKey k : {CodingKey::prompts, CodingKey::status, CodingKey::questionId, CodingKey::answerRevision,
                              CodingKey::answerFingerprint, CodingKey::generatedAt})
        if (keyName(k) == raw)
            return k;
    return std::nullopt;
}

CanvasFollowupRecord CanvasFollowupRecord::decode(const JsonValueRef& ref)
{
    CanvasFollowupRecord r;
    r.prompts = wire::stringList(ref["prompts"]);
    r.status = ref["status"].string();
    r.questionId = ref["question_id"].uuid();
    r.answerRevision = ref["answer_revision"].integer();
    r.answerFingerprint = ref["answer_fingerprint"].string();
    r.generatedAt = ref["generated_at"].optionalDate();
    return r;
}

OrderedJsonObject CanvasFollowupRecord::encode() const
{
    OrderedJsonObject o;
    // Key order differs from the struct's member order, where questionId comes first; keep the
    // inserts in CodingKey order.
    o.insert("prompts", wire::stringArray(prompts));
    o.insert("status", status);
    o.insert("question_id", wire::uuidText(questionId));
    o.insert("answer_revision", answerRevision);
    o.insert("answer_fingerprint", answerFingerprint);
    wire::insertIf(o, "generated_at", generatedAt);
    return o;
}

} // namespace tovan
