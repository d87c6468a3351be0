#include "CanvasFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "backend/RailwayClientError.h"
#include "backend/client/CanvasAcceptance.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

Q_DECLARE_METATYPE(tovan::RailwayClientError::Case)

namespace {

// -1: accepted; otherwise the error case.
int acceptanceOf(const std::function<void()>& check)
{
    try {
        check();
        return -1;
    } catch (const RailwayClientError& e) {
        return int(e.errorCase());
    }
}

QJsonObject withLearningRecord(QJsonObject snapshot, QJsonArray principles, QJsonArray events, QJsonArray projections)
{
    snapshot.insert("principles", principles);
    snapshot.insert("principleEvents", events);
    snapshot.insert("evidenceProjections", projections);
    return snapshot;
}

} // namespace

class NotebookCanvasSnapshotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("path");
        const QJsonObject base = snapshotJson();
        QTest::newRow("empty notebook") << bytes(base) << ok << QString();
        QTest::newRow("no optional key")
            << bytes(without(without(without(without(base, "contractVersion"), "learningRecordContractVersion"),
                                     "evidenceProjections"),
                             "evidencePolicy"))
            << ok << QString();
        QTest::newRow("null contract") << bytes(with(base, "contractVersion", QJsonValue::Null)) << ok << QString();
        QTest::newRow("without gaps") << bytes(without(base, "gaps")) << keyNotFound << "gaps";
        QTest::newRow("without linked sources") << bytes(without(base, "linkedSourceIds")) << keyNotFound
                                                << "linkedSourceIds";
        QTest::newRow("null questions") << bytes(with(base, "questions", QJsonValue::Null)) << valueNotFound
                                        << "questions";
        QTest::newRow("without workspace") << bytes(without(base, "workspace")) << keyNotFound << "workspace";
        QTest::newRow("bad linked id") << bytes(with(base, "linkedSourceIds", QJsonArray{"nope"})) << corrupted
                                       << "linkedSourceIds[0]";
        QTest::newRow("question with unknown status")
            << bytes(with(base, "questions", QJsonArray{questionJson(1), with(questionJson(2), "answerStatus", "done")}))
            << corrupted << "questions[1].answerStatus";
        QTest::newRow("source without embedded count")
            << bytes(with(base, "workspaceSources", QJsonArray{without(sourceSummaryJson(), "embeddedChunkCount")}))
            << keyNotFound << "workspaceSources[0].embeddedChunkCount";
        QTest::newRow("camelCase followup record")
            << bytes(with(base, "followups",
                          QJsonArray{with(without(followupRecordJson(), "question_id"), "questionId", uuidTextN(1))}))
            << keyNotFound << "followups[0].question_id";
        QTest::newRow("empty policy") << bytes(with(base, "evidencePolicy", QJsonObject{})) << keyNotFound
                                      << "evidencePolicy.fadingAfterDays";
        QTest::newRow("notebook date without zone")
            << bytes(with(base, "notebook",
                          with(base["notebook"].toObject(), "updatedAt", "2026-03-01T09:30:00")))
            << corrupted << "notebook.updatedAt";
        QTest::newRow("schema as fraction") << bytes(with(base, "schemaVersion", 1.5)) << typeMismatch
                                            << "schemaVersion";
    }
    void decode()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        QFETCH(QString, path);
        const auto outcome = decodeOutcome([&] { NotebookCanvasSnapshot::decode(JsonValueRef::parse(json)); });
        QCOMPARE(outcome.kind, expected);
        if (expected != ok)
            QCOMPARE(outcome.path, path);
    }

    void fullSnapshotRoundTrips()
    {
        QJsonObject json = snapshotJson();
        json.insert("questions", QJsonArray{questionJson(1), with(with(questionJson(2), "parentId", uuidTextN(1)),
                                                                  "edgeType", "followup")});
        json.insert("workspaceSources", QJsonArray{sourceSummaryJson()});
        json.insert("linkedSourceIds", QJsonArray{uuidTextN(400).toLower()});
        json.insert("followups", QJsonArray{followupRecordJson()});
        json.insert("citations", QJsonArray{citationJson()});
        json.insert("notes", QJsonArray{noteBlockJson()});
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
        QCOMPARE(again.encode().toJson(), encoded);
        QVERIFY(!encoded.contains("null"));
        acceptanceOf([&] { canvasAcceptance::acceptSnapshot(snapshot); });
        QCOMPARE(acceptanceOf([&] { canvasAcceptance::acceptSnapshot(snapshot); }), -1);

        auto reordered = snapshot;
        std::swap(reordered.questions[0], reordered.questions[1]);
        QVERIFY(!(reordered == snapshot));
    }

    void emptySnapshotEncodesEveryArray()
    {
        const auto snapshot = NotebookCanvasSnapshot::decode(JsonValueRef::parse(bytes(
            without(without(snapshotJson(), "evidenceProjections"), "evidencePolicy"))));
        const auto keys = JsonValueRef::parse(snapshot.encode().toJson()).keys();
        QCOMPARE(keys.size(), 16);
        QVERIFY(keys.contains("gaps") && keys.contains("noteEvidence"));
        QVERIFY(!keys.contains("questionGapContexts"));
    }

    void snapshotAcceptance_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        using C = RailwayClientError::Case;
        const int qa = int(C::unsupportedQuestionAnswerContract);
        const int lr = int(C::unsupportedLearningRecordContract);
        const int invalid = int(C::invalidResponse);
        const QJsonObject base = snapshotJson();
        QTest::newRow("empty notebook") << bytes(base) << -1;
        QTest::newRow("answer contract absent") << bytes(without(base, "contractVersion")) << -1;
        QTest::newRow("answer contract null") << bytes(with(base, "contractVersion", QJsonValue::Null)) << -1;
        QTest::newRow("schema 2") << bytes(with(base, "schemaVersion", 2)) << qa;
        QTest::newRow("other answer contract") << bytes(with(base, "contractVersion", "claim-citations-v2")) << qa;
        QTest::newRow("schema before learning record")
            << bytes(without(with(base, "schemaVersion", 2), "learningRecordContractVersion")) << qa;
        QTest::newRow("learning contract absent") << bytes(without(base, "learningRecordContractVersion")) << lr;
        QTest::newRow("other learning contract")
            << bytes(with(base, "learningRecordContractVersion", "learning-records-v2")) << lr;
        QTest::newRow("policy absent") << bytes(without(base, "evidencePolicy")) << lr;
        QTest::newRow("policy 29") << bytes(with(base, "evidencePolicy", QJsonObject{{"fadingAfterDays", 29}})) << lr;
        QTest::newRow("policy 31") << bytes(with(base, "evidencePolicy", QJsonObject{{"fadingAfterDays", 31}})) << lr;
        QTest::newRow("projections absent") << bytes(without(base, "evidenceProjections")) << lr;
        QTest::newRow("projection missing for a principle")
            << bytes(withLearningRecord(base, {principleJson(1), principleJson(2)}, {}, {projectionJson(1)}))
            << invalid;
        QTest::newRow("projection for an unknown principle")
            << bytes(withLearningRecord(base, {principleJson(1)}, {}, {projectionJson(2)})) << invalid;
        QTest::newRow("two projections for one principle")
            << bytes(withLearningRecord(base, {principleJson(1)}, {}, {projectionJson(1), projectionJson(1)}))
            << invalid;
        QTest::newRow("repeated principle, one projection")
            << bytes(withLearningRecord(base, {principleJson(1), principleJson(1)}, {}, {projectionJson(1)})) << -1;
        QTest::newRow("identical repeated events")
            << bytes(withLearningRecord(base, {principleJson(1)}, {eventJson(1), eventJson(1)},
                                        {projectionJson(1, QJsonArray{uuidTextN(601)})}))
            << -1;
        QTest::newRow("conflicting events under one id")
            << bytes(withLearningRecord(base, {principleJson(1)},
                                        {eventJson(1), with(eventJson(1), "event_type", "quiz_attempted")},
                                        {projectionJson(1)}))
            << invalid;
        QTest::newRow("projection names an unknown event")
            << bytes(withLearningRecord(base, {principleJson(1)}, {eventJson(1)},
                                        {projectionJson(1, QJsonArray{uuidTextN(699)})}))
            << invalid;
        QTest::newRow("projection names another principle's event")
            << bytes(withLearningRecord(base, {principleJson(1), principleJson(2)}, {eventJson(1, 2)},
                                        {projectionJson(1, QJsonArray{uuidTextN(601)}), projectionJson(2)}))
            << invalid;
    }
    void snapshotAcceptance()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        const auto snapshot = NotebookCanvasSnapshot::decode(JsonValueRef::parse(json));
        QCOMPARE(acceptanceOf([&] { canvasAcceptance::acceptSnapshot(snapshot); }), expected);
    }

    void mutationAcceptance_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        const int qa = int(RailwayClientError::Case::unsupportedQuestionAnswerContract);
        QTest::newRow("no contract") << jq("{'schemaVersion':1,'removed':true}") << -1;
        QTest::newRow("null contract") << jq("{'schemaVersion':1,'contractVersion':null}") << -1;
        QTest::newRow("current contract") << jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1'}") << -1;
        QTest::newRow("other contract") << jq("{'schemaVersion':1,'contractVersion':'claim-citations-v2'}") << qa;
        QTest::newRow("schema 2") << jq("{'schemaVersion':2}") << qa;
    }
    void mutationAcceptance()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        const auto response = CanvasMutationResponse::decode(JsonValueRef::parse(json));
        QCOMPARE(acceptanceOf([&] { canvasAcceptance::acceptMutation(response); }), expected);
    }

    void principlesAcceptance_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        const int lr = int(RailwayClientError::Case::unsupportedLearningRecordContract);
        const QJsonObject base{{"schemaVersion", 1},
                               {"principles", QJsonArray{principleJson(1)}},
                               {"evidence", QJsonArray{}},
                               {"principleEvents", QJsonArray{eventJson(1)}},
                               {"gaps", QJsonArray{}},
                               {"contractVersion", "learning-records-v1"},
                               {"evidenceProjections", QJsonArray{projectionJson(1, QJsonArray{uuidTextN(601)})}},
                               {"evidencePolicy", QJsonObject{{"fadingAfterDays", 30}}}};
        QTest::newRow("accepted") << bytes(base) << -1;
        QTest::newRow("schema 2") << bytes(with(base, "schemaVersion", 2)) << lr;
        QTest::newRow("no contract") << bytes(without(base, "contractVersion")) << lr;
        QTest::newRow("policy 29") << bytes(with(base, "evidencePolicy", QJsonObject{{"fadingAfterDays", 29}})) << lr;
        QTest::newRow("no projections") << bytes(without(base, "evidenceProjections")) << lr;
        QTest::newRow("extra projection")
            << bytes(with(base, "evidenceProjections", QJsonArray{projectionJson(1), projectionJson(2)})) << lr;
        QTest::newRow("unknown event")
            << bytes(with(base, "evidenceProjections", QJsonArray{projectionJson(1, QJsonArray{uuidTextN(698)})}))
            << lr;
    }
    void principlesAcceptance()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        const auto response = CanvasPrinciplesResponse::decode(JsonValueRef::parse(json));
        QCOMPARE(acceptanceOf([&] { canvasAcceptance::acceptPrinciples(response); }), expected);
    }
};

TOVAN_TEST(NotebookCanvasSnapshotTest)
#include "tst_NotebookCanvasSnapshot.moc"
