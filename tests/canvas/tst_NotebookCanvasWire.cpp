/*
 * Drives a canvas model over HTTP and checks both the JSON it sends and the state it builds from
 * the streamed events. The server gets a canned event stream for each of two POST routes, then the
 * model submits a question and later asks for a new answer to it. The second half depends on the
 * first: the question id delivered by the first stream names the re-answer path and keys the later
 * lookups.
 */
#include "TestRegistry.h"

#include "BackendTestSupport.h"
#include "CanvasModelFixtures.h"
#include "FakeHttpServer.h"
#include "StreamTestSupport.h"
#include "TestAwait.h"

#include "backend/repositories/RailwayNotebookCanvasRepository.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

// One submission and one re-answer through the real client, against a local server.
class NotebookCanvasWireTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void submitThenReanswer()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        RailwayNotebookCanvasRepository repository(makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>()));
        NotebookCanvasModel model(notebookUuid(), std::nullopt, std::nullopt, repository);
        model.applySnapshot(makeSnapshot({}));

        const QByteArray answer = sseEvent("canvas.question.created", createdJson())
                                  + sseEvent("canvas.answer.delta", deltaJson("Blue"))
                                  + sseEvent("canvas.answer.completed", completedJson());
        server.route("POST", "/v1/questions", FakeReply::eventStream({{answer, 0}}));
        // The id is lower-cased because the recorded request path is later compared with this
        // string exactly.
        const QString path = "/v1/questions/" + QString::fromLatin1(questionId).toLower() + "/answer";
        server.route("POST", path.toUtf8(), FakeReply::eventStream({{sseEvent("canvas.answer.completed", completedJson()), 0}}));

        model.setComposerText(QStringLiteral("Why?"));
        awaitTask(model.submit());
        const QUuid created = QUuid::fromString(QString::fromLatin1(questionId));
        // QCOMPARE returns from the test on a mismatch, so first() below never runs on an empty
        // list.
        QCOMPARE(server.requestCount(), 1);
        const RecordedRequest ask = server.requests().first();
        QCOMPARE(ask.header("X-Tovan-Request-Contract-Version"), QByteArray("claim-citations-v1"));
        const QJsonObject body = QJsonDocument::fromJson(ask.body).object();
        QCOMPARE(body.value("questionText").toString(), QStringLiteral("Why?"));
        QCOMPARE(body.value("canvasId").toString(), uuidTextN(900));
        // A question with no parent must leave these keys out altogether; contains() would also be
        // true for a key sent as null.
        QVERIFY(!body.contains("parentId") && !body.contains("edgeType") && !body.contains("layoutX"));
        QVERIFY(!model.submitting());
        QVERIFY(model.questionErrors().isEmpty());
        QCOMPARE(model.questions().size(), 1);
        QCOMPARE(model.questions().first().id, created);
        QCOMPARE(model.followupsByQuestion().value(created), QStringList{"Next?"});
        QCOMPARE(model.citationsByQuestion().value(created).size(), 1);
        QCOMPARE(model.composerParentID(), created);

        // The backend's question is streaming in its own reply; mark it answered to re-answer it.
        CanvasQuestion ready = model.questions().first();
        // This edits a local copy, so the model sees the change only through upsertQuestion().
        ready.answerStatus = CanvasAnswerStatus::ready;
        ready.answerText = QStringLiteral("Blue");
        model.upsertQuestion(ready);
        awaitTask(model.reanswer(created));
        QCOMPARE(server.requestCount(), 2);
        const RecordedRequest again = server.requests().at(1);
        QCOMPARE(QString::fromUtf8(again.path), path);
        // Comparing QJsonValue instead of calling toBool() makes a missing key fail, since an
        // undefined value would also convert to false.
        QCOMPARE(QJsonDocument::fromJson(again.body).object().value("useGeneralKnowledge"), QJsonValue(false));
        QVERIFY(model.answerRequests().isEmpty());
        QVERIFY(model.questionErrors().isEmpty());
    }
};

TOVAN_TEST(NotebookCanvasWireTest)
#include "tst_NotebookCanvasWire.moc"
