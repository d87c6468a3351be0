/*
 * Builds ids, JSON objects and records from small integers, so the same number gives the same id
 * on the wire and in a record. A case starts from a full object, alters a key through with() or
 * without(), can turn it into bytes(), and runs the decode inside decodeOutcome(). The kind that
 * comes back is compared with the int constants below, where -1 stands for success.
 */
#pragma once

// Sample wire objects for the canvas tests, built as QJsonObjects so a case can drop or replace a key.

#include "canvas/CanvasQuestion.h"
#include "foundation/Json.h"
#include "foundation/TovanError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

namespace tovan::test {

// Pads n with zeros to twelve decimal digits, so uuidN(900) ends in 000000000900. n must not be
// negative, since a minus sign would spoil the UUID text.
inline QUuid uuidN(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}
inline QString uuidTextN(int n) { return uuidN(n).toString(QUuid::WithoutBraces).toUpper(); }

inline QJsonObject questionJson(int n = 1)
{
    QJsonObject o;
    o.insert("id", uuidTextN(n));
    o.insert("canvasId", uuidTextN(900));
    o.insert("questionText", QStringLiteral("Why is the sky blue?"));
    o.insert("answerStatus", QStringLiteral("ready"));
    o.insert("savedAsFlashcard", false);
    o.insert("savedAsNote", true);
    o.insert("questionRevision", 2);
    o.insert("createdAt", QStringLiteral("2026-03-01T10:00:00Z"));
    o.insert("updatedAt", QStringLiteral("2026-03-01T10:05:00Z"));
    return o;
}

// The id is offset by 100, so citation 1 gets uuidN(101) and stays apart from question 1, which it
// points to.
inline QJsonObject citationJson(int n = 1)
{
    QJsonObject o;
    o.insert("id", uuidTextN(100 + n));
    o.insert("questionId", uuidTextN(1));
    o.insert("claimId", uuidTextN(200));
    o.insert("claimMarkdown", QStringLiteral("Rayleigh *scattering*"));
    o.insert("chunkId", uuidTextN(300));
    o.insert("sourceId", uuidTextN(400));
    o.insert("sourceTitle", QStringLiteral("Optics"));
    o.insert("sectionLabel", QStringLiteral("Ch. 2"));
    o.insert("quoteText", QStringLiteral("Short wavelengths scatter more."));
    o.insert("sourceAvailable", true);
    return o;
}

// Works on its own copy of the object and replaces an existing key. A null value keeps the key
// present, which is a different case from without().
inline QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& value)
{
    o.insert(key, value);
    return o;
}
inline QJsonObject without(QJsonObject o, const QString& key)
{
    o.remove(key);
    return o;
}
inline QByteArray bytes(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Runs a decode and reports the error kind and key path it threw, or nothing on success.
struct DecodeOutcome {
    bool ok = false;
    int kind = -1;
    QString path;
};
// Catches DecodingError alone; other exceptions pass through to the caller.
template <typename F> DecodeOutcome decodeOutcome(F&& f)
{
    try {
        f();
        return {true, -1, {}};
    } catch (const DecodingError& e) {
        return {false, int(e.kind()), e.keyPath()};
    }
}

inline constexpr int ok = -1;
inline constexpr int corrupted = int(DecodingError::Kind::dataCorrupted);
inline constexpr int keyNotFound = int(DecodingError::Kind::keyNotFound);
inline constexpr int valueNotFound = int(DecodingError::Kind::valueNotFound);
inline constexpr int typeMismatch = int(DecodingError::Kind::typeMismatch);

// Here edge is stored even without a parent, unlike the overload in CanvasModelFixtures.h.
// createdSecs is an offset: 0 and 60 give questions created one minute apart.
inline CanvasQuestion makeQuestion(int n, qint64 createdSecs, std::optional<int> parent = std::nullopt,
                                   std::optional<CanvasEdgeType> edge = std::nullopt)
{
    CanvasQuestion q;
    q.id = uuidN(n);
    q.canvasId = uuidN(900);
    if (parent)
        q.parentId = uuidN(*parent);
    q.edgeType = edge;
    q.questionText = QStringLiteral("Q%1").arg(n);
    q.answerStatus = CanvasAnswerStatus::ready;
    q.createdAt = QDateTime::fromSecsSinceEpoch(1700000000 + createdSecs, Qt::UTC);
    q.updatedAt = q.createdAt;
    return q;
}

} // namespace tovan::test
