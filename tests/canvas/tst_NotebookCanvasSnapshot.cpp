/*
 * Checks how NotebookCanvasSnapshot is read from JSON and written back. The table of rows alters a
 * valid base snapshot and states which kind of decoding error results and at which path. The other
 * tests follow a snapshot through decode, encode and decode again, once with its records filled in
 * and once nearly empty, to fix what equality covers and which keys the output holds.
 */
#include "CanvasFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "backend/client/RailwayCanvasCalls.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

class NotebookCanvasSnapshotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row holds the JSON text, the expected outcome and the path of the offending value; the
    // path stays empty where decoding succeeds.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DecodeKind>("expected");
        QTest::addColumn<QString>("path");
        // The base is const and the helpers with and without give back altered copies, so no row
        // can affect another.
        const QJsonObject base = snapshotJson();
        QTest::newRow("empty notebook") << bytes(base) << ok << QString();
        // These four keys may all be missing at once, whereas gaps, linkedSourceIds and workspace
        // below may not.
        QTest::newRow("no optional key")
            << bytes(without(without(without(without(base, "contractVersion"), "learningRecordContractVersion"),
                                     "evidenceProjections"),
                             "evidencePolicy"))
            << ok << QString();
        // For an optional key null is as good as missing. For a required one the two differ: null
        // gives valueNotFound and a missing key gives keyNotFound.
        QTest::newRow("null contract") << bytes(with(base, "contractVersion", QJsonValue::Null)) << ok << QString();
        QTest::newRow("without gaps") << bytes(without(base, "gaps")) << keyNotFound << "gaps";
        QTest::newRow("without linked sources") << bytes(without(base, "linkedSourceIds")) << keyNotFound
                                                << "linkedSourceIds";
        QTest::newRow("null questions") << bytes(with(base, "questions", QJsonValue::Null)) << valueNotFound
                                        << "questions";
        QTest::newRow("without workspace") << bytes(without(base, "workspace")) << keyNotFound << "workspace";
        // The path names the element inside the array, counting from zero.
        QTest::newRow("bad linked id") << bytes(with(base, "linkedSourceIds", QJsonArray{"nope"})) << corrupted
                                       << "linkedSourceIds[0]";
        // The first question is valid and the second is not, so index 1 shows that the path
        // follows the failing element and not merely the array.
        QTest::newRow("question with unknown status")
            << bytes(with(base, "questions", QJsonArray{questionJson(1), with(questionJson(2), "answerStatus", "done")}))
            << corrupted << "questions[1].answerStatus";
        QTest::newRow("source without embedded count")
            << bytes(with(base, "workspaceSources", QJsonArray{without(sourceSummaryJson(), "embeddedChunkCount")}))
            << keyNotFound << "workspaceSources[0].embeddedChunkCount";
        // Follow-up records use snake_case keys, unlike the camelCase of the snapshot around them.
        // The value is present under the other spelling, which still counts as a missing key.
        QTest::newRow("camelCase followup record")
            << bytes(with(base, "followups",
                          QJsonArray{with(without(followupRecordJson(), "question_id"), "questionId", uuidTextN(1))}))
            << keyNotFound << "followups[0].question_id";
        // The policy may be left out as a whole, but once it is present its own fields are
        // required.
        QTest::newRow("empty policy") << bytes(with(base, "evidencePolicy", QJsonObject{})) << keyNotFound
                                      << "evidencePolicy.fadingAfterDays";
        // A time without a zone is refused as corrupted, since it does not fix a moment.
        QTest::newRow("notebook date without zone")
            << bytes(with(base, "notebook",
                          with(base["notebook"].toObject(), "updatedAt", "2026-03-01T09:30:00")))
            << corrupted << "notebook.updatedAt";
        // A fraction is a number of the wrong type for this field, so the kind is typeMismatch
        // rather than corrupted.
        QTest::newRow("schema as fraction") << bytes(with(base, "schemaVersion", 1.5)) << typeMismatch
                                            << "schemaVersion";
    }
    void decode()
    {
        QFETCH(QByteArray, json);
        QFETCH(DecodeKind, expected);
        QFETCH(QString, path);
        // The decoded value is dropped; decodeOutcome turns whatever the call does into a kind and
        // a path that can be compared.
        const auto outcome = decodeOutcome([&] { NotebookCanvasSnapshot::decode(JsonValueRef::parse(json)); });
        QCOMPARE(outcome.kind, expected);
        if (expected != ok)
            QCOMPARE(outcome.path, path);
    }

    // Fills in the record arrays so that a field lost in encoding or decoding shows up as a
    // difference between the two snapshots.
    void fullSnapshotRoundTrips()
    {
        QJsonObject json = snapshotJson();
        // Question 2 hangs from question 1 and has an edge type to match, because
        // acceptCanvasSnapshot later judges whether the whole is consistent.
        json.insert("questions", QJsonArray{questionJson(1), with(with(questionJson(2), "parentId", uuidTextN(1)),
                                                                  "edgeType", "followup")});
        json.insert("workspaceSources", QJsonArray{sourceSummaryJson()});
        // Given in lower case and later compared as a QUuid, so the case of the text must not
        // matter.
        json.insert("linkedSourceIds", QJsonArray{uuidTextN(400).toLower()});
        json.insert("followups", QJsonArray{followupRecordJson()});
        json.insert("citations", QJsonArray{citationJson()});
        json.insert("notes", QJsonArray{noteBlockJson()});
        // Evidence records are keyed in snake_case, while questionGapContexts further down uses
        // camelCase; the two styles live side by side in one snapshot.
        json.insert("noteEvidence", QJsonArray{QJsonObject{{"id", uuidTextN(3)},
                                                           {"question_id", uuidTextN(1)},
                                                           {"note_block_id", uuidTextN(801)}}});
        json.insert("principles", QJsonArray{principleJson(1)});
        json.insert("principleEvidence", QJsonArray{QJsonObject{{"id", uuidTextN(4)},
                                                                {"question_id", uuidTextN(1)},
                                                                {"principle_topic_id", uuidTextN(501)},
                                                                {"relationship", "supports"},
                                                                {"confidence", 0.8}}});
        json.insert("principleEvents", QJsonArray{eventJson(1)});
        json.insert("evidenceProjections", QJsonArray{projectionJson(1, QJsonArray{uuidTextN(601)})});
        json.insert("evidenceProjectedAt", "2026-03-04T00:00:00Z");
        json.insert("gaps", QJsonArray{gapJson()});
        json.insert("questionGapContexts", QJsonArray{QJsonObject{{"questionId", uuidTextN(2)},
                                                                  {"gapId", uuidTextN(701)},
                                                                  {"principleTopicId", uuidTextN(501)},
                                                                  {"principleTitle", "T"},
                                                                  {"gapKind", "k"},
                                                                  {"status", "exploring"}}});
        const auto snapshot = NotebookCanvasSnapshot::decode(JsonValueRef::parse(bytes(json)));
        QCOMPARE(snapshot.questions.size(), 2);
        QCOMPARE(snapshot.linkedSourceIds, QList<QUuid>{uuidN(400)});
        QVERIFY(snapshot.questionGapContexts && snapshot.questionGapContexts->size() == 1);
        const QByteArray encoded = snapshot.encode().toJson();
        const auto again = NotebookCanvasSnapshot::decode(JsonValueRef::parse(encoded));
        QCOMPARE(again, snapshot);
        // Comparing the bytes as well as the values shows that encoding is repeatable: an equal
        // snapshot gives identical text.
        QCOMPARE(again.encode().toJson(), encoded);
        // Unset optional values are left out rather than written as null. The search runs over the
        // whole text, so a sample string containing that word would fail it too.
        QVERIFY(!encoded.contains("null"));
        // Every record filled in, and consistent: the client accepts it.
        QVERIFY_THROWS_NO_EXCEPTION(acceptCanvasSnapshot(snapshot));

        // Swapping two questions without changing either makes the snapshots unequal, so the order
        // of the questions is part of equality.
        auto reordered = snapshot;
        std::swap(reordered.questions[0], reordered.questions[1]);
        QVERIFY(!(reordered == snapshot));
    }

    void emptySnapshotEncodesEveryArray()
    {
        // Removes two optional keys first, so that what the encoder writes for a sparse snapshot
        // can be counted.
        const auto snapshot = NotebookCanvasSnapshot::decode(JsonValueRef::parse(bytes(
            without(without(snapshotJson(), "evidenceProjections"), "evidencePolicy"))));
        const auto keys = JsonValueRef::parse(snapshot.encode().toJson()).keys();
        // An exact count: a key that is newly written for such a snapshot changes it, and this
        // number has to follow. Empty arrays are among the 16, while the unset questionGapContexts
        // is not.
        QCOMPARE(keys.size(), 16);
        QVERIFY(keys.contains("gaps") && keys.contains("noteEvidence"));
        QVERIFY(!keys.contains("questionGapContexts"));
    }
};

TOVAN_TEST(NotebookCanvasSnapshotTest)
#include "tst_NotebookCanvasSnapshot.moc"
