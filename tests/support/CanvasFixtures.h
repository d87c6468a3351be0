/*
 * Builds the JSON of a notebook snapshot and of the objects that go into it, plus a ready
 * CanvasQuestion and a wrapper that turns a decode's exception into a comparable value. Ids come
 * from small numbers in separate ranges, so the defaults refer to each other: questionJson() is
 * question 1 in notebook 900, and citationJson() cites source 400 for it. A case can take one of
 * these objects, change a key through with or without, serialise it with bytes and run the decode
 * inside decodeOutcome.
 */
#pragma once

// Sample wire objects for the canvas tests, built as QJsonObjects so a case can drop or replace a key.

#include "ErrorPrinting.h"

#include "contracts/canvas/CanvasQuestion.h"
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

// Pads n with zeros to the twelve digits of the last group: 7 gives
// 00000000-0000-4000-8000-000000000007. n must not be negative, since a minus sign is no hex digit
// and the result would be a null id.
inline QUuid uuidN(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}
// Upper case, while QUuid prints lower case: compare ids as QUuid values, or bring both texts to
// one case first.
inline QString uuidTextN(int n) { return uuidN(n).toString(QUuid::WithoutBraces).toUpper(); }

// A root question: it has no parent or edge key. The two saved flags differ, so a decoder that
// swaps them is noticed.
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

// Only the id depends on n. Citations 1 and 2 have ids 101 and 102 but share question, claim,
// chunk and source, so together they stand for one claim cited twice.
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

// Takes the object by value, so the caller's stays as it was and calls can be nested. An existing
// key is replaced; an undefined value removes it, as QJsonObject::insert does.
inline QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& value)
{
    o.insert(key, value);
    return o;
}
// A key that is not there is no error: a misspelt one gives back the object unchanged, and the
// case then tests nothing.
inline QJsonObject without(QJsonObject o, const QString& key)
{
    o.remove(key);
    return o;
}
inline QByteArray bytes(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The error kind a decode threw; none when it succeeded. Failing rows print it by name.
using DecodeKind = std::optional<DecodingError::Kind>;

// Runs a decode and reports the error kind and key path it threw, or nothing on success.
struct DecodeOutcome {
    bool ok = false;
    DecodeKind kind;
    QString path;
};
// Catches DecodingError only, so anything else f throws goes on to the caller. The value f returns
// is dropped; a test that needs it has to store it from within f.
template <typename F> DecodeOutcome decodeOutcome(F&& f)
{
    try {
        f();
        return {true, std::nullopt, {}};
    } catch (const DecodingError& e) {
        return {false, e.kind(), e.keyPath()};
    }
}

// Short names for the expected column of a decode table. `ok` is the empty optional, which equals
// the kind decodeOutcome reports when nothing was thrown.
inline constexpr DecodeKind ok = std::nullopt;
inline constexpr DecodeKind corrupted = DecodingError::Kind::dataCorrupted;
inline constexpr DecodeKind keyNotFound = DecodingError::Kind::keyNotFound;
inline constexpr DecodeKind valueNotFound = DecodingError::Kind::valueNotFound;
inline constexpr DecodeKind typeMismatch = DecodingError::Kind::typeMismatch;

// createdSecs is an offset from a fixed moment, so only the differences between questions matter:
// 0 and 60 make the second one a minute younger. The parent is given by its number and is not
// checked to exist.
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


// Keys are in snake case here and in events, gaps, note blocks and follow-ups, but in camel case
// in questions, citations, projections and source summaries. A case that replaces a key must use
// the spelling of its own object.
inline QJsonObject principleJson(int n = 1)
{
    QJsonObject o;
    o.insert("id", uuidTextN(500 + n));
    o.insert("canvas_id", uuidTextN(900));
    o.insert("root_question_id", uuidTextN(1));
    o.insert("title", QStringLiteral("Light scatters"));
    o.insert("reason", QStringLiteral("Underlies the answer"));
    o.insert("status", QStringLiteral("active"));
    o.insert("position", 0);
    o.insert("updated_at", QStringLiteral("2026-03-02T08:00:00Z"));
    return o;
}

// `principle` is the number given to principleJson, not an id: eventJson(3, 2) has id 603 and
// belongs to principle 502.
inline QJsonObject eventJson(int n, int principle = 1)
{
    QJsonObject o;
    o.insert("id", uuidTextN(600 + n));
    o.insert("principle_topic_id", uuidTextN(500 + principle));
    o.insert("event_type", QStringLiteral("question_authored"));
    o.insert("occurred_at", QStringLiteral("2026-03-02T09:00:00Z"));
    return o;
}

// `active` holds event ids as text, such as uuidTextN(601) for eventJson(1). Leaving out
// `strongest` omits its key, while passing QJsonValue::Null writes an explicit null, so both forms
// can be decoded.
inline QJsonObject projectionJson(int principle, QJsonArray active = {}, QJsonValue strongest = QJsonValue::Undefined)
{
    QJsonObject o;
    o.insert("principleTopicId", uuidTextN(500 + principle));
    o.insert("state", QStringLiteral("encountered"));
    o.insert("activeEventIds", active);
    if (!strongest.isUndefined())
        o.insert("strongestEventId", strongest);
    return o;
}

inline QJsonObject gapJson(int n = 1)
{
    QJsonObject o;
    o.insert("id", uuidTextN(700 + n));
    // The live id and its snapshot differ on purpose of the data: 501 is principleJson(), 502 is
    // not, so a test can tell which of the two keys was read.
    o.insert("principle_topic_id", uuidTextN(501));
    o.insert("principle_topic_id_snapshot", uuidTextN(502));
    o.insert("principle_root_question_id_snapshot", uuidTextN(1));
    o.insert("principle_title_snapshot", QStringLiteral("Light scatters"));
    o.insert("gap_kind", QStringLiteral("misconception"));
    o.insert("status", QStringLiteral("open"));
    o.insert("reason", QStringLiteral("Mixed up wavelengths"));
    o.insert("detected_at", QStringLiteral("2026-03-03T08:00:00Z"));
    return o;
}

inline QJsonObject noteBlockJson(int n = 1)
{
    QJsonObject o;
    o.insert("id", uuidTextN(800 + n));
    o.insert("canvas_id", uuidTextN(900));
    o.insert("block_key", QStringLiteral("intro"));
    o.insert("kind", QStringLiteral("content"));
    o.insert("title", QStringLiteral("Intro"));
    o.insert("body_markdown", QStringLiteral("# Hi"));
    o.insert("position", 1);
    o.insert("updated_at", QStringLiteral("2026-03-03T08:00:00Z"));
    return o;
}

inline QJsonObject followupRecordJson()
{
    QJsonObject o;
    o.insert("question_id", uuidTextN(1));
    o.insert("answer_revision", 1);
    o.insert("answer_fingerprint", QStringLiteral("abc"));
    o.insert("prompts", QJsonArray{"Why?", "How?"});
    o.insert("status", QStringLiteral("ready"));
    return o;
}

// Has the id that citationJson names as its source and the workspace that snapshotJson describes,
// so it can be added to both without changes.
inline QJsonObject sourceSummaryJson()
{
    QJsonObject o;
    o.insert("id", uuidTextN(400));
    o.insert("workspaceId", uuidTextN(950));
    o.insert("title", QStringLiteral("Optics"));
    o.insert("mimeType", QStringLiteral("application/pdf"));
    o.insert("available", true);
    o.insert("citationReady", true);
    o.insert("chunkStatus", QStringLiteral("ready"));
    o.insert("embeddingStatus", QStringLiteral("ready"));
    o.insert("chunkCount", 12);
    o.insert("embeddedChunkCount", 12);
    return o;
}

// An accepted snapshot of an empty notebook; tests add to it.
inline QJsonObject snapshotJson()
{
    QJsonObject o;
    o.insert("schemaVersion", 1);
    o.insert("contractVersion", QStringLiteral("claim-citations-v1"));
    o.insert("learningRecordContractVersion", QStringLiteral("learning-records-v1"));
    o.insert("workspace", QJsonObject{{"id", uuidTextN(950)}, {"name", "Physics"}});
    o.insert("notebook", QJsonObject{{"id", uuidTextN(900)},
                                     {"workspaceId", uuidTextN(950)},
                                     {"title", "Light"},
                                     {"createdAt", "2026-03-01T09:00:00Z"},
                                     {"updatedAt", "2026-03-01T09:30:00Z"}});
    // Each list is present though empty; a case for a missing list removes its key with without.
    for (const char* key : {"questions", "workspaceSources", "linkedSourceIds", "followups", "citations", "notes",
                            "noteEvidence", "principles", "principleEvidence", "principleEvents", "gaps"})
        o.insert(key, QJsonArray{});
    o.insert("evidenceProjections", QJsonArray{});
    o.insert("evidencePolicy", QJsonObject{{"fadingAfterDays", 30}});
    return o;
}

} // namespace tovan::test
