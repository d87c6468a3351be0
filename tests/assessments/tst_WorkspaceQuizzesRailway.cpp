#include "QuizFixtures.h"
#include "QuizModelRig.h"
#include "RepoCallSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "backend/repositories/RailwayWorkspaceQuizRepository.h"

#include <QJsonDocument>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace quizzesrailway_test {

// The model over the real repository and client, against a local server: one overview load, one
// quiz started, and its stored grade asked for again.
class WorkspaceQuizzesRailwayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadAndStartOverTheClient()
    {
        CallRig http;
        QVERIFY(http.start());
        const QByteArray quizzes = "/v1/workspaces/" + quiz::workspaceText.toLatin1() + "/quizzes";
        const QByteArray attempts = "/v1/quizzes/" + quiz::otherQuizText.toLatin1() + "/attempts";
        const QByteArray responses = "/v1/quizzes/" + quiz::otherQuizText.toLatin1() + "/responses";
        http.server.route("GET", quizzes, FakeReply::json(200, compactJson(quiz::snapshotJson())));
        // The quick quiz's attempt, one item graded already.
        QJsonValue session = quiz::sessionJson();
        session = editedValue(session, {QStringLiteral("quiz"), QStringLiteral("id")}, quiz::otherQuizText);
        session = editedValue(session, {QStringLiteral("quiz"), QStringLiteral("deliveryMode")}, QStringLiteral("quiz"));
        session = editedValue(session, {QStringLiteral("attempt"), QStringLiteral("quizSetId")}, quiz::otherQuizText);
        session = editedValue(session, {QStringLiteral("attempt"), QStringLiteral("mode")}, QStringLiteral("quiz"));
        session = editedValue(session, {QStringLiteral("attempt"), QStringLiteral("status")}, QStringLiteral("active"));
        session = editedValue(session, {QStringLiteral("result")}, QJsonValue(QJsonValue::Undefined));
        http.server.route("POST", attempts, FakeReply::json(201, compactJson(session.toObject())));
        http.server.route("POST", responses, FakeReply::json(200, compactJson(quiz::responseResultJson())));

        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
        const WorkspaceQuizSnapshotCache cache(defaults, WorkspaceQuizSnapshotCache::defaultPrefix());
        const QuizRestorationStore store(defaults, QuizRestorationStore::defaultPrefix());
        ManualClock clock;
        BackgroundActivityManager activities(std::nullopt, std::nullopt, clock);
        const RailwayWorkspaceQuizRepository repository(http.client());
        const QUuid workspace = quiz::id(quiz::workspaceText);
        WorkspaceQuizzesModel model(quizmodel::kAccount, workspace, {repository, cache, store, activities, clock, {}}, {});

        awaitTask(model.load(false));
        QCOMPARE(model.phase(), WorkspaceQuizzesPhase::loaded());
        QVERIFY(model.snapshot());
        QCOMPARE(model.snapshot()->savedAssessments.size(), 2);
        QCOMPARE(cache.load(quizmodel::kAccount, workspace), model.snapshot());

        const SavedAssessment quick = model.snapshot()->savedAssessments.at(1);
        QCOMPARE(quick.deliveryMode, QuizDeliveryMode::quiz);
        awaitTask(model.open(quick));
        QVERIFY2(!model.sessionError(), qPrintable(model.sessionError().value_or(QString())));
        QCOMPARE(model.route(), WorkspaceQuizRoute::immediateQuiz);
        QCOMPARE(model.feedbackPhase().kind, QuizFeedbackPhase::Case::graded);
        QCOMPARE(model.feedbackPhase().result->result, QuizResult::incomplete);

        QList<RecordedRequest> sent = http.server.requests();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(1).path, attempts);
        const QJsonObject start = QJsonDocument::fromJson(sent.at(1).body).object();
        QCOMPARE(start.value(QStringLiteral("mode")).toString(), QStringLiteral("quiz"));
        QVERIFY(!start.contains(QStringLiteral("timeLimitSeconds")));
        QCOMPARE(start.value(QStringLiteral("idempotencyKey")).toString().size(), 36);
        const QJsonObject reask = QJsonDocument::fromJson(sent.at(2).body).object();
        QCOMPARE(reask.value(QStringLiteral("response")).toString(QStringLiteral("absent")), QString());
        QCOMPARE(reask.value(QStringLiteral("selectedChoice")).toString(QStringLiteral("absent")), QString());
        QCOMPARE(reask.value(QStringLiteral("skip")), QJsonValue(false));
        QCOMPARE(store.load(quizmodel::kAccount, workspace)->quizSetId, std::optional(quiz::id(quiz::otherQuizText)));
    }
};

TOVAN_TEST(WorkspaceQuizzesRailwayTest)

} // namespace quizzesrailway_test

#include "tst_WorkspaceQuizzesRailway.moc"
