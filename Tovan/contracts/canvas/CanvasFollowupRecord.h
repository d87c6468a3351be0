#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tovan {

// The follow-up prompts stored for one revision of one question's answer. Shaped like a database
// row: snake_case keys, read and written in the key list's order (prompts first).
struct CanvasFollowupRecord {
    enum class CodingKey { prompts, status, questionId, answerRevision, answerFingerprint, generatedAt };
    static QString keyName(CodingKey key);
    static std::optional<CodingKey> key(const QString& raw); // exactly the six raw strings

    QUuid questionId;
    qint64 answerRevision = 0;
    QString answerFingerprint;
    QStringList prompts;
    QString status;
    std::optional<QDateTime> generatedAt;

    static CanvasFollowupRecord decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const CanvasFollowupRecord&) const = default;
};
inline size_t qHash(CanvasFollowupRecord::CodingKey key, size_t seed = 0)
{
    return qHash(CanvasFollowupRecord::keyName(key), seed);
}

} // namespace tovan
