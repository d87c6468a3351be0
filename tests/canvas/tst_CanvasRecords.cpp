/*
 * Checks how the canvas record types read and write JSON, along with the small rules some of them
 * carry. Rows in the data tables name a record type and its input, and decodeAndEncode() turns
 * that name into a decode followed by an encode, so one slot can exercise many types. The table
 * slots look at decode failures and their paths, at round trips and at the order of encoded keys.
 * The later slots call the types directly to check equality, derived ids, conversion of a
 * projection against a set of events, and status or kind rules. Inputs start from shared JSON
 * fixtures that each case changes by adding, replacing or dropping keys.
 */
#include "CanvasFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "contracts/canvas/CanvasFollowupBackfillResponse.h"
#include "contracts/canvas/CanvasFollowupRecord.h"
#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasNoteBlock.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/canvas/CanvasPrincipleEvidenceProjectionRecord.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/CanvasQuestionCreateRequest.h"
#include "contracts/canvas/CanvasSimplerResponse.h"

#include <QSet>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace {

// Decodes one record type by name and gives back its encoding, so a table can name any record.
QByteArray decodeAndEncode(const QString& type, const QByteArray& json)
{
    // Nothing is caught here, so a decode error leaves this function and reaches decodeOutcome()
    // in decode(). In encodingKeyOrders() the same error has no such wrapper, so rows there must
    // hold input that decodes.
    const auto ref = JsonValueRef::parse(json);
    if (type == "followupRecord")
        return CanvasFollowupRecord::decode(ref).encode().toJson();
    if (type == "simpler")
        return CanvasSimplerResponse::decode(ref).encode().toJson();
    if (type == "backfill")
        return CanvasFollowupBackfillResponse::decode(ref).encode().toJson();
    if (type == "createRequest")
        return CanvasQuestionCreateRequest::decode(ref).encode().toJson();
    if (type == "mutation")
        return CanvasMutationResponse::decode(ref).encode().toJson();
    if (type == "principle")
        return CanvasPrinciple::decode(ref).encode().toJson();
    if (type == "evidence")
        return CanvasPrincipleEvidence::decode(ref).encode().toJson();
    if (type == "event")
        return CanvasPrincipleEvent::decode(ref).encode().toJson();
    if (type == "projection")
        return CanvasPrincipleEvidenceProjectionRecord::decode(ref).encode().toJson();
    if (type == "policy")
        return CanvasPrincipleEvidencePolicy::decode(ref).encode().toJson();
    if (type == "principles")
        return CanvasPrinciplesResponse::decode(ref).encode().toJson();
    if (type == "gap")
        return CanvasLearningGap::decode(ref).encode().toJson();
    if (type == "gapContext")
        return CanvasQuestionGapContext::decode(ref).encode().toJson();
    if (type == "noteBlock")
        return CanvasNoteBlock::decode(ref).encode().toJson();
    if (type == "noteEvidence")
        return CanvasNoteEvidence::decode(ref).encode().toJson();
    // A misspelled type name in a table row ends up here and aborts the whole test run instead of
    // failing one row. qFatal() does not return, which is why no return value follows it. A new
    // record type needs a branch above before a row can name it.
    qFatal("unknown record type");
}

// Holds the five keys that a create request for a root writes, with none of the optional ones. The
// "create request for a root" row relies on that: an additional key here would break its count of
// five.
QJsonObject createRequestJson()
{
    return QJsonObject{{"schemaVersion", 1},
                       {"contractVersion", "claim-citations-v1"},
                       {"canvasId", uuidTextN(900)},
                       {"questionText", "Why?"},
                       {"idempotencyKey", uuidTextN(42)}};
}

// The lists are empty but present. The "principles minimal" row expects all five keys back, so an
// empty required list must still be written and not dropped.
QJsonObject principlesJson()
{
    return QJsonObject{{"schemaVersion", 1},
                       {"principles", QJsonArray{}},
                       {"evidence", QJsonArray{}},
                       {"principleEvents", QJsonArray{}},
                       {"gaps", QJsonArray{}}};
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name plus
// _data: the _data slot fills the table, then the test slot runs once per row. A renamed test slot
// therefore needs its _data slot renamed with it.
class CanvasRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The path column is compared only when a row expects a failure, so rows marked ok pass an
    // empty QString(). For failures the path is the key as spelled in the JSON, with list indexes
    // and parent keys in front for nested values.
    void decode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DecodeKind>("expected");
        QTest::addColumn<QString>("path");

        const auto record = followupRecordJson();
        QTest::newRow("followup record") << "followupRecord" << bytes(record) << ok << QString();
        // A null optional field decodes like a missing one. Since decode() also rejects any "null"
        // in the encoding, this row proves that the key is left out on the way back and not
        // written as null.
        QTest::newRow("followup null generated_at")
            << "followupRecord" << bytes(with(record, "generated_at", QJsonValue::Null)) << ok << QString();
        // Key spelling is exact for this record: questionId does not stand in for question_id, and
        // the error names the key that was looked for, not the one that was found.
        QTest::newRow("followup camelCase keys")
            << "followupRecord"
            << bytes(with(without(record, "question_id"), "questionId", uuidTextN(1))) << keyNotFound << "question_id";
        // Two required keys are gone, status and prompts, and the error names prompts. This pins
        // the order of lookup: prompts is read before status, matching the order in which
        // encodingKeyOrders_data() expects them to be written.
        QTest::newRow("followup first missing key is prompts")
            << "followupRecord" << bytes(without(without(record, "status"), "prompts")) << keyNotFound << "prompts";
        // The value is a string, so its type is right, but the half second in it is not accepted.
        // That makes it corrupted data and not a type mismatch.
        QTest::newRow("followup fractional date")
            << "followupRecord" << bytes(with(record, "generated_at", "2026-03-01T10:00:00.5Z")) << corrupted
            << "generated_at";

        // A reply with no text is valid, while cached must be there even when it is false.
        const QJsonObject simpler{{"schemaVersion", 1}, {"cached", false}};
        QTest::newRow("simpler without text") << "simpler" << bytes(simpler) << ok << QString();
        QTest::newRow("simpler without cached") << "simpler" << bytes(without(simpler, "cached")) << keyNotFound
                                                << "cached";
        // Numbers in strings are not converted: "1" fails where 1 passes.
        QTest::newRow("simpler schema as string") << "simpler" << bytes(with(simpler, "schemaVersion", "1"))
                                                  << typeMismatch << "schemaVersion";

        const QJsonObject backfill{{"schemaVersion", 1}, {"followups", QJsonArray{}}, {"remaining", 0}};
        QTest::newRow("backfill empty") << "backfill" << bytes(backfill) << ok << QString();
        QTest::newRow("backfill without remaining") << "backfill" << bytes(without(backfill, "remaining"))
                                                    << keyNotFound << "remaining";
        // Items in this list use camelCase, unlike the follow-up record above, which wants
        // question_id. The item here has the snake_case spelling, so the lookup of questionId
        // fails, and the path carries the index of the element, followups[0].
        QTest::newRow("backfill snake item") << "backfill"
                                             << bytes(with(backfill, "followups",
                                                           QJsonArray{QJsonObject{{"question_id", uuidTextN(1)},
                                                                                  {"prompts", QJsonArray{}}}}))
                                             << keyNotFound << "followups[0].questionId";

        QTest::newRow("create request") << "createRequest" << bytes(createRequestJson()) << ok << QString();
        // An edge type outside the accepted set is reported as corrupted, since it is a string
        // with a bad value. The tangent request in encodingKeyOrders_data() shows a value that
        // does decode.
        QTest::newRow("create request bad edge")
            << "createRequest" << bytes(with(createRequestJson(), "edgeType", "Followup")) << corrupted << "edgeType";
        QTest::newRow("create request missing key")
            << "createRequest" << bytes(without(createRequestJson(), "idempotencyKey")) << keyNotFound
            << "idempotencyKey";

        // A mutation reply may carry removed and no question at all, so code that reads the reply
        // cannot count on a question being there.
        QTest::newRow("mutation of a delete") << "mutation" << jq("{'schemaVersion':1,'removed':true}") << ok
                                              << QString();
        QTest::newRow("mutation null contract") << "mutation" << jq("{'schemaVersion':1,'contractVersion':null}")
                                                << ok << QString();
        // The question is optional, but once present it must be complete. A key missing inside it
        // fails the whole reply, and the path joins the outer and inner names as question.id.
        QTest::newRow("mutation bad question")
            << "mutation" << bytes(QJsonObject{{"schemaVersion", 1}, {"question", without(questionJson(), "id")}})
            << keyNotFound << "question.id";
        QTest::newRow("mutation removed as string") << "mutation" << jq("{'schemaVersion':1,'removed':'yes'}")
                                                    << typeMismatch << "removed";

        QTest::newRow("principle") << "principle" << bytes(principleJson()) << ok << QString();
        QTest::newRow("principle null parent") << "principle" << bytes(with(principleJson(), "parent_id", QJsonValue::Null))
                                               << ok << QString();
        QTest::newRow("principle without position") << "principle" << bytes(without(principleJson(), "position"))
                                                    << keyNotFound << "position";
        QTest::newRow("principle camelCase") << "principle"
                                             << bytes(with(without(principleJson(), "canvas_id"), "canvasId",
                                                           uuidTextN(900)))
                                             << keyNotFound << "canvas_id";
        // A JSON integer is accepted for confidence, which is a floating-point field.
        // contractRequestAndUuidCase() checks that the decoded value is then 1.0.
        QTest::newRow("evidence confidence integer")
            << "evidence"
            << bytes(QJsonObject{{"id", uuidTextN(1)},
                                 {"question_id", uuidTextN(2)},
                                 {"principle_topic_id", uuidTextN(3)},
                                 {"relationship", "supports"},
                                 {"confidence", 1}})
            << ok << QString();
        // Event types are an open set: an unknown name decodes and survives the round trip. The
        // artifact kind in the next row is a closed set, so "video" is refused there with the path
        // artifact.kind.
        QTest::newRow("event open type") << "event" << bytes(with(eventJson(1), "event_type", "something_new")) << ok
                                         << QString();
        QTest::newRow("event artifact video")
            << "event" << bytes(with(eventJson(1), "artifact", QJsonObject{{"kind", "video"}, {"label", "x"}}))
            << corrupted << "artifact.kind";
        QTest::newRow("event metadata not object")
            << "event" << bytes(with(eventJson(1), "metadata", QJsonArray{})) << typeMismatch << "metadata";
        // Lower-case ids are accepted inside lists too. The round trip in decode() compares two
        // encodings and never the input text, so a change of letter case in the first encoding
        // does not fail this row.
        QTest::newRow("event citation ids lower-case")
            << "event" << bytes(with(eventJson(1), "citation_ids", QJsonArray{uuidTextN(3).toLower()})) << ok
            << QString();
        // State names are matched with their case, so the capital P is enough to make the value
        // corrupted.
        QTest::newRow("projection state case") << "projection" << bytes(with(projectionJson(1), "state", "Practiced"))
                                               << corrupted << "state";
        QTest::newRow("projection without active ids")
            << "projection" << bytes(without(projectionJson(1), "activeEventIds")) << keyNotFound << "activeEventIds";
        QTest::newRow("policy empty") << "policy" << QByteArray("{}") << keyNotFound << "fadingAfterDays";
        // The number of days must be whole. 30.5 is neither rounded nor cut to 30 but refused as a
        // type mismatch, whereas 30 decodes in the "principles full" row.
        QTest::newRow("policy fraction") << "policy" << jq("{'fadingAfterDays':30.5}") << typeMismatch
                                         << "fadingAfterDays";
        QTest::newRow("principles minimal") << "principles" << bytes(principlesJson()) << ok << QString();
        // One bad element fails the whole response instead of being skipped. The same broken
        // principle gives the path position when decoded alone and principles[0].position inside
        // the list.
        QTest::newRow("principles bad element")
            << "principles" << bytes(with(principlesJson(), "principles", QJsonArray{without(principleJson(), "position")}))
            << keyNotFound << "principles[0].position";

        QTest::newRow("gap") << "gap" << bytes(gapJson()) << ok << QString();
        QTest::newRow("gap without detected_at") << "gap" << bytes(without(gapJson(), "detected_at")) << keyNotFound
                                                 << "detected_at";
        // The context has camelCase keys although the gap it describes uses snake_case ones such
        // as principle_topic_id, so the two JSON forms are not interchangeable.
        const QJsonObject context{{"questionId", uuidTextN(1)}, {"gapId", uuidTextN(701)},
                                  {"principleTopicId", uuidTextN(501)}, {"principleTitle", "T"},
                                  {"gapKind", "k"}, {"status", "exploring"}};
        QTest::newRow("gap context") << "gapContext" << bytes(context) << ok << QString();
        QTest::newRow("gap context snake_case")
            << "gapContext" << bytes(with(without(context, "questionId"), "question_id", uuidTextN(1))) << keyNotFound
            << "questionId";

        QTest::newRow("note block") << "noteBlock" << bytes(noteBlockJson()) << ok << QString();
        // An empty body is a valid body. A missing one is an error, as the next row shows, so the
        // two must not be merged into one case.
        QTest::newRow("note block empty body") << "noteBlock" << bytes(with(noteBlockJson(), "body_markdown", ""))
                                               << ok << QString();
        QTest::newRow("note block without body") << "noteBlock" << bytes(without(noteBlockJson(), "body_markdown"))
                                                 << keyNotFound << "body_markdown";
        QTest::newRow("note block position string") << "noteBlock" << bytes(with(noteBlockJson(), "position", "1"))
                                                    << typeMismatch << "position";
        QTest::newRow("note evidence") << "noteEvidence"
                                       << bytes(QJsonObject{{"id", uuidTextN(1)},
                                                            {"question_id", uuidTextN(999)},
                                                            {"note_block_id", uuidTextN(801)}})
                                       << ok << QString();
    }
    void decode()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        QFETCH(DecodeKind, expected);
        QFETCH(QString, path);
        QByteArray encoded;
        // The lambda fills encoded only if decoding succeeds. After a failure it stays empty, and
        // the early return below keeps the round-trip checks from running on it.
        const auto outcome = decodeOutcome([&] { encoded = decodeAndEncode(type, json); });
        QCOMPARE(outcome.kind, expected);
        if (expected != ok) {
            QCOMPARE(outcome.path, path);
            return;
        }
        // Round trip: the encoding decodes to a value that encodes identically.
        QCOMPARE(decodeAndEncode(type, encoded), encoded);
        // This searches the raw text, so it also finds a null deep inside metadata or the word in
        // a string value. Rows marked ok must avoid both; nulls in metadata are covered by
        // eventMetadataAndEquality() instead.
        QVERIFY(!encoded.contains("null"));
    }

    // QJsonObject keeps its keys sorted, so the input reaches the decoder in alphabetical order
    // however a row builds it. The order listed in a row can therefore come only from the encoder.
    // Optional keys are filled in where their place in the order matters.
    void encodingKeyOrders_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("followup record")
            << "followupRecord" << bytes(with(followupRecordJson(), "generated_at", "2026-03-01T10:00:00Z"))
            << QStringList{"prompts", "status", "question_id", "answer_revision", "answer_fingerprint", "generated_at"};
        QTest::newRow("principle") << "principle" << bytes(with(principleJson(), "parent_id", uuidTextN(9)))
                                   << QStringList{"id", "title", "reason", "status", "position", "canvas_id",
                                                  "root_question_id", "parent_id", "updated_at"};
        QTest::newRow("evidence") << "evidence"
                                  << bytes(QJsonObject{{"id", uuidTextN(1)},
                                                       {"question_id", uuidTextN(2)},
                                                       {"principle_topic_id", uuidTextN(3)},
                                                       {"relationship", "supports"},
                                                       {"confidence", 0.5}})
                                  << QStringList{"id", "relationship", "confidence", "question_id",
                                                 "principle_topic_id"};
        // Nine keys are inserted on top of the fixture so that the optional fields show their
        // places too, giving thirteen in the expected list. A new field on the event needs an
        // entry both here and in that list, at its encoded position.
        QJsonObject fullEvent = eventJson(1);
        fullEvent.insert("question_id", uuidTextN(1));
        fullEvent.insert("note_block_id", uuidTextN(801));
        fullEvent.insert("review_event_id", uuidTextN(2));
        fullEvent.insert("quiz_response_id", uuidTextN(3));
        fullEvent.insert("answer_revision", 4);
        fullEvent.insert("citation_ids", QJsonArray{uuidTextN(5)});
        fullEvent.insert("metadata", QJsonObject{{"n", 1}});
        fullEvent.insert("invalidates_event_id", uuidTextN(6));
        fullEvent.insert("artifact", QJsonObject{{"kind", "quiz"}, {"label", "Quiz 1"}, {"quizSetId", uuidTextN(7)}});
        QTest::newRow("event") << "event" << bytes(fullEvent)
                               << QStringList{"id", "principle_topic_id", "event_type", "occurred_at", "question_id",
                                              "note_block_id", "review_event_id", "quiz_response_id",
                                              "answer_revision", "citation_ids", "metadata", "invalidates_event_id",
                                              "artifact"};
        QTest::newRow("projection")
            << "projection"
            << bytes(with(projectionJson(1, QJsonArray{uuidTextN(601)}, uuidTextN(601)), "latestEvidenceAt",
                          "2026-03-01T10:00:00Z"))
            << QStringList{"principleTopicId", "state", "strongestEventId", "latestEvidenceAt", "activeEventIds"};
        QTest::newRow("principles minimal") << "principles" << bytes(principlesJson())
                                            << QStringList{"schemaVersion", "principles", "evidence",
                                                           "principleEvents", "gaps"};
        QJsonObject fullPrinciples = principlesJson();
        fullPrinciples.insert("contractVersion", "learning-records-v1");
        // An empty optional list is still written once it was present in the input. The minimal
        // row above has no such key and gets none back, so absent and empty stay distinct.
        fullPrinciples.insert("evidenceProjections", QJsonArray{});
        fullPrinciples.insert("evidencePolicy", QJsonObject{{"fadingAfterDays", 30}});
        fullPrinciples.insert("projectedAt", "2026-03-01T10:00:00Z");
        fullPrinciples.insert("generationStatus", "processing");
        QTest::newRow("principles full") << "principles" << bytes(fullPrinciples)
                                         << QStringList{"schemaVersion", "principles", "evidence", "principleEvents",
                                                        "gaps", "contractVersion", "evidenceProjections",
                                                        "evidencePolicy", "projectedAt", "generationStatus"};
        QJsonObject fullGap = gapJson();
        fullGap.insert("draft", "Try this");
        fullGap.insert("explore_question_id", uuidTextN(3));
        QTest::newRow("gap") << "gap" << bytes(fullGap)
                             << QStringList{"id", "status", "reason", "draft", "principle_topic_id",
                                            "principle_topic_id_snapshot", "principle_root_question_id_snapshot",
                                            "principle_title_snapshot", "gap_kind", "explore_question_id",
                                            "detected_at"};
        // With draft, principle_topic_id and explore_question_id absent, eight of the eleven keys
        // of the full gap remain. The snapshot keys are among them: they are written even when the
        // topic id itself is gone.
        QTest::newRow("gap without optionals")
            << "gap" << bytes(without(gapJson(), "principle_topic_id"))
            << QStringList{"id", "status", "reason", "principle_topic_id_snapshot",
                           "principle_root_question_id_snapshot", "principle_title_snapshot", "gap_kind",
                           "detected_at"};
        QTest::newRow("note block") << "noteBlock" << bytes(with(noteBlockJson(), "parent_id", uuidTextN(802)))
                                    << QStringList{"id", "kind", "title", "position", "canvas_id", "parent_id",
                                                   "block_key", "body_markdown", "updated_at"};
        // Absent fields leave no trace in the encoding, and no default contract version is added
        // for a reply that came without one.
        QTest::newRow("mutation schema only") << "mutation" << jq("{'schemaVersion':1}")
                                              << QStringList{"schemaVersion"};
        // gapId is inserted first here but expected last, which shows that neither insertion order
        // nor alphabetical order decides the result.
        QJsonObject tangent = createRequestJson();
        tangent.insert("gapId", uuidTextN(701));
        tangent.insert("layoutX", 10);
        tangent.insert("sourceAnchor", QJsonObject{{"pageNumber", 2}});
        tangent.insert("edgeType", "tangent");
        tangent.insert("parentId", uuidTextN(1));
        tangent.insert("sourceId", uuidTextN(400));
        QTest::newRow("create request for a tangent")
            << "createRequest" << bytes(tangent)
            << QStringList{"schemaVersion", "contractVersion", "canvasId", "questionText", "idempotencyKey",
                           "parentId", "edgeType", "sourceId", "sourceAnchor", "layoutX", "gapId"};
        QTest::newRow("create request for a root") << "createRequest" << bytes(createRequestJson())
                                                   << QStringList{"schemaVersion", "contractVersion", "canvasId",
                                                                  "questionText", "idempotencyKey"};
    }
    void encodingKeyOrders()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        QFETCH(QStringList, keys);
        const QByteArray encoded = decodeAndEncode(type, json);
        // Keys appear in the listed order at the top level.
        qsizetype from = 0;
        for (const QString& key : keys) {
            // The quotes and colon make this match a whole key: "principle_topic_id": is not found
            // within "principle_topic_id_snapshot":. Each search starts just past the previous
            // hit, so a key that comes too early gives -1, and the failure message names it.
            const qsizetype at = encoded.indexOf("\"" + key.toUtf8() + "\":", from);
            QVERIFY2(at >= 0, qPrintable(key));
            from = at + 1;
        }
        // The loop finds missing or misplaced keys but would pass over additional ones. Comparing
        // the counts catches those, for instance a sixth key on a root create request.
        QCOMPARE(JsonValueRef::parse(encoded).keys().size(), keys.size());
    }

    void contractRequestAndUuidCase()
    {
        // A request built with no arguments already carries both versions. The comparison is of
        // bytes, so it fixes the key order as well as the values.
        QCOMPARE(QuestionAnswerContractRequest{}.encode().toJson(),
                 jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1'}"));
        // Contains the letters a to f on purpose: an id made of digits alone would look the same
        // in both cases and prove nothing about the conversion to upper case.
        const QString lower = QStringLiteral("abcdef01-2345-4678-9abc-def012345678");
        const auto p = CanvasPrinciple::decode(JsonValueRef::parse(bytes(with(principleJson(), "id", lower))));
        const QByteArray encoded = p.encode().toJson();
        QVERIFY(encoded.contains(lower.toUpper().toUtf8()));
        QVERIFY(!encoded.contains(lower.toUtf8()));
        // The first value came from lower-case text and the second from upper-case text. They are
        // equal because ids are compared as ids and not by their spelling.
        QCOMPARE(CanvasPrinciple::decode(JsonValueRef::parse(encoded)), p);
        QCOMPARE(CanvasPrincipleEvidence::decode(JsonValueRef::parse(bytes(
                                                     QJsonObject{{"id", uuidTextN(1)},
                                                                 {"question_id", uuidTextN(2)},
                                                                 {"principle_topic_id", uuidTextN(3)},
                                                                 {"relationship", "supports"},
                                                                 {"confidence", 1}})))
                     .confidence,
                 1.0);
    }

    void followupKeysAndHashing()
    {
        // key() goes from the JSON name to the enum value. The enum value is spelled
        // answerRevision, but that text is not a JSON key of this record, so looking it up gives
        // nullopt.
        QCOMPARE(CanvasFollowupRecord::key("answer_revision"), std::optional(CanvasFollowupRecord::CodingKey::answerRevision));
        QCOMPARE(CanvasFollowupRecord::key("answerRevision"), std::nullopt);
        // A coding key hashes like its JSON name under the same seed, here 1. Changing only one of
        // the two hashes would break this match.
        QCOMPARE(qHash(CanvasFollowupRecord::CodingKey::prompts, 1), qHash(QStringLiteral("prompts"), 1));
        const auto withNull = CanvasFollowupRecord::decode(
            JsonValueRef::parse(bytes(with(followupRecordJson(), "generated_at", QJsonValue::Null))));
        // An explicit null and the plain fixture give equal records, so after decoding one can no
        // longer tell which form the JSON had.
        QCOMPARE(withNull, CanvasFollowupRecord::decode(JsonValueRef::parse(bytes(followupRecordJson()))));
        QCOMPARE(withNull.generatedAt, std::nullopt);
    }

    void eventMetadataAndEquality()
    {
        QJsonObject json = eventJson(1);
        // Metadata is free-form, so a null in it is a value to keep, unlike a null in an optional
        // field, which counts as absent. The member none must still be found after decoding, and
        // the round trip below must not lose it.
        json.insert("metadata", QJsonObject{{"score", 0.75}, {"tags", QJsonArray{"a", "b"}}, {"none", QJsonValue::Null}});
        json.insert("citation_ids", QJsonArray{uuidTextN(1), uuidTextN(2)});
        const auto event = CanvasPrincipleEvent::decode(JsonValueRef::parse(bytes(json)));
        QVERIFY(event.metadata);
        QCOMPARE(event.metadata->find("score")->kind(), JSONValue::Kind::number);
        QCOMPARE(event.metadata->find("tags")->kind(), JSONValue::Kind::array);
        QVERIFY(event.metadata->find("none")->isNull());
        const auto again = CanvasPrincipleEvent::decode(JsonValueRef::parse(event.encode().toJson()));
        QCOMPARE(again, event);
        auto swapped = event;
        // Both lists hold ids 1 and 2, only in reverse order. Equality therefore treats citation
        // ids as a sequence and not as a set.
        swapped.citationIds = QList<QUuid>{uuidN(2), uuidN(1)};
        QVERIFY(!(swapped == event));
    }

    void artifactIds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        // An artifact id is the kind, then the ids that are present, then the label, joined by
        // colons. Ids that are absent add no empty part, but an empty label still leaves its
        // colon, hence "question:". With both ids on a quiz, the set comes before the source.
        QTest::newRow("question without label") << jq("{'kind':'question','label':''}") << "question:";
        QTest::newRow("review") << bytes(QJsonObject{{"kind", "review"}, {"label", "Card"}, {"reviewEventId", uuidTextN(3).toLower()}})
                                << "review:" + uuidTextN(3) + ":Card";
        QTest::newRow("quiz with set and source")
            << bytes(QJsonObject{{"kind", "quiz"}, {"label", "Q"}, {"sourceId", uuidTextN(4)}, {"quizSetId", uuidTextN(5)}})
            << "quiz:" + uuidTextN(5) + ":" + uuidTextN(4) + ":Q";
    }
    void artifactIds()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QCOMPARE(CanvasPrincipleEvidenceArtifact::decode(JsonValueRef::parse(json)).id(), id);
    }

    void projectionConversion_data()
    {
        // The columns active and hasStrongest are read only when converts is true. In the rows
        // that do not convert they are mere fillers.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<QList<QUuid>>("active");
        QTest::addColumn<bool>("hasStrongest");
        // Events 601, 602 belong to principle 1; 603 to principle 2.
        QTest::newRow("nothing named") << bytes(projectionJson(1)) << true << QList<QUuid>{} << false;
        QTest::newRow("unknown active id") << bytes(projectionJson(1, QJsonArray{uuidTextN(699)})) << false
                                           << QList<QUuid>{} << false;
        // Conversion is all or nothing. Event 601 fits principle 1, but 603 belongs to principle
        // 2, so the result is empty and not a projection with 601 alone.
        QTest::newRow("active of another principle")
            << bytes(projectionJson(1, QJsonArray{uuidTextN(601), uuidTextN(603)})) << false << QList<QUuid>{} << false;
        QTest::newRow("strongest of another principle")
            << bytes(projectionJson(1, QJsonArray{uuidTextN(601)}, uuidTextN(603))) << false << QList<QUuid>{} << false;
        QTest::newRow("strongest unknown") << bytes(projectionJson(1, QJsonArray{}, uuidTextN(699))) << false
                                           << QList<QUuid>{} << false;
        // Active events follow the order of the ids in the record, with repeats kept: 602, 601,
        // 602 gives three events, neither sorted nor reduced to two.
        QTest::newRow("order of the ids, twice")
            << bytes(projectionJson(1, QJsonArray{uuidTextN(602), uuidTextN(601), uuidTextN(602)})) << true
            << QList<QUuid>{uuidN(602), uuidN(601), uuidN(602)} << false;
        // The strongest event must exist and belong to the same principle, but it need not be
        // active: 602 is accepted while only 601 is listed.
        QTest::newRow("strongest outside active")
            << bytes(projectionJson(1, QJsonArray{uuidTextN(601)}, uuidTextN(602))) << true << QList<QUuid>{uuidN(601)}
            << true;
        // State and date are carried over as recorded. A fading state with no events behind it
        // stays fading, since the conversion does not work it out again.
        QTest::newRow("fading kept unchanged")
            << bytes(with(with(projectionJson(1), "state", "fading"), "latestEvidenceAt", "2026-03-01T10:00:00Z"))
            << true << QList<QUuid>{} << false;
    }
    void projectionConversion()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, converts);
        QFETCH(QList<QUuid>, active);
        QFETCH(bool, hasStrongest);
        QList<CanvasPrincipleEvent> events;
        // Each pair is an event number and its principle number. The rows above depend on these
        // three events, so a change here alters which ids resolve.
        for (const auto& [n, p] : {std::pair{1, 1}, {2, 1}, {3, 2}})
            events << CanvasPrincipleEvent::decode(JsonValueRef::parse(bytes(eventJson(n, p))));
        const auto r = CanvasPrincipleEvidenceProjectionRecord::decode(JsonValueRef::parse(record));
        const auto projection = r.principleEvidenceProjections(principleEventsByID(events));
        QCOMPARE(projection.has_value(), converts);
        // The comparison above has already confirmed that an empty result was expected, and the
        // checks below would read through an empty optional.
        if (!projection)
            return;
        QCOMPARE(projection->state, r.state);
        QCOMPARE(projection->latestEvidenceAt, r.latestEvidenceAt);
        QList<QUuid> ids;
        for (const auto& e : projection->activeEvents)
            ids << e.id;
        QCOMPARE(ids, active);
        QCOMPARE(projection->strongestEvent.has_value(), hasStrongest);
        // Against an empty table only a record that names nothing converts.
        QCOMPARE(r.principleEvidenceProjections({}).has_value(), r.activeEventIds.isEmpty() && !r.strongestEventId);
    }

    void gapRules()
    {
        // With the topic id null, principle() still gives an id, 502, taken from the rest of the
        // record. Callers can thus name the principle of a gap whose topic id is gone.
        auto gap = CanvasLearningGap::decode(JsonValueRef::parse(bytes(with(gapJson(), "principle_topic_id", QJsonValue::Null))));
        QCOMPARE(gap.principleTopicId, std::nullopt);
        QCOMPARE(gap.principle(), uuidN(502));
        QVERIFY(gap.isActive());
        // Status is compared with its case, so "Open" is not active, while "open" and "exploring"
        // are the spellings used for live gaps here.
        gap.status = "Open";
        QVERIFY(!gap.isActive());
        gap.status = "exploring";
        QVERIFY(gap.isActive());
        QVERIFY(!gap.encode().toJson().contains("draft"));
        // The status is already exploring, yet no context results, because the gap has no explore
        // question. Setting exploreQuestionId below is what makes fromGap() succeed, even with the
        // status back at open.
        QCOMPARE(CanvasQuestionGapContext::fromGap(gap), std::nullopt);
        gap.exploreQuestionId = uuidN(3);
        gap.status = "open";
        const auto context = CanvasQuestionGapContext::fromGap(gap);
        QVERIFY(context);
        // The additional parentheses are needed: the preprocessor would otherwise split the braced
        // value at its commas and pass QCOMPARE too many arguments.
        QCOMPARE(*context, (CanvasQuestionGapContext{uuidN(3), gap.id, uuidN(502), "Light scatters", "misconception", "open"}));
        // fromGap() copies the status of the gap, whereas exploring() sets its own: the gap is
        // open at this point, but the context says exploring.
        QCOMPARE(CanvasQuestionGapContext::exploring(uuidN(4), gap).status, QStringLiteral("exploring"));
        // Kept by identity, two contexts of one question are one entry.
        QHash<QUuid, CanvasQuestionGapContext> byQuestion;
        byQuestion.insert(context->questionId, *context);
        // The two contexts differ in status but share question 3. Inserting under an existing key
        // replaces the entry in a QHash, so the later context wins and the size stays 1.
        byQuestion.insert(context->questionId, CanvasQuestionGapContext::exploring(uuidN(3), gap));
        QCOMPARE(byQuestion.size(), 1);
    }

    void noteBlockSections()
    {
        auto block = CanvasNoteBlock::decode(JsonValueRef::parse(bytes(noteBlockJson())));
        QVERIFY(!block.isSection());
        // The kind is matched without regard to case, in contrast to gap statuses and projection
        // states. It must still be the whole word, which is why "sections" fails below.
        for (const char* kind : {"section", "Section", "SECTION", "sEcTiOn"}) {
            block.kind = kind;
            QVERIFY(block.isSection());
        }
        block.kind = "sections";
        QVERIFY(!block.isSection());
        QVERIFY(!block.parentId);
        QVERIFY(!block.encode().toJson().contains("parent_id"));
    }
};

// The class is declared in a .cpp file and uses Q_OBJECT, so the generated .moc must be included
// after it. Without that, the meta-object through which Qt Test finds the slots would not be built
// into the program.
TOVAN_TEST(CanvasRecordsTest)
#include "tst_CanvasRecords.moc"
