/*
 * Runs the quizzes model end to end against a local HTTP server. Each test scripts the server's
 * replies, builds the real repository on the rig's client, and drives the model through a load, an
 * open and, for the practice test, a draft save and a finish. The tests then compare the model's
 * state as well as the requests the server recorded, so a wrong body or a missing call fails even
 * when the state looks right. Replies travel through the event loop, while the model's pauses run
 * on a manual clock that moves when the test advances it.
 */
#include "QuizFixtures.h"
#include "QuizModelRig.h"
#include "RepoCallSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "backend/repositories/RailwayWorkspaceQuizRepository.h"

#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

using namespace tovan;
using namespace tovan::test;

namespace quizzesrailway_test {

// The model over the real repository and client, against a local server: one overview load, one
// quiz started, and its stored grade asked for again.
class WorkspaceQuizzesRailwayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The order of the traffic matters to the checks at the end: request 0 is the overview,
    // request 1 starts the attempt, and request 2 asks for the grade.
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
        // The quiz id and the attempt's quizSetId change together, so the reply names the
        // assessment that gets opened. The mode is likewise set in both places, and the status
        // goes back to active.
        session = editedValue(session, {QStringLiteral("quiz"), QStringLiteral("id")}, quiz::otherQuizText);
        session = editedValue(session, {QStringLiteral("quiz"), QStringLiteral("deliveryMode")}, QStringLiteral("quiz"));
        session = editedValue(session, {QStringLiteral("attempt"), QStringLiteral("quizSetId")}, quiz::otherQuizText);
        session = editedValue(session, {QStringLiteral("attempt"), QStringLiteral("mode")}, QStringLiteral("quiz"));
        session = editedValue(session, {QStringLiteral("attempt"), QStringLiteral("status")}, QStringLiteral("active"));
        // In a Qt JSON object an undefined value means that the key is absent, which differs from
        // a key holding null. An attempt still under way has no result to send.
        session = editedValue(session, {QStringLiteral("result")}, QJsonValue(QJsonValue::Undefined));
        http.server.route("POST", attempts, FakeReply::json(201, compactJson(session.toObject())));
        http.server.route("POST", responses, FakeReply::json(200, compactJson(quiz::responseResultJson())));

        // Each test keeps its settings in a directory of its own, so the snapshot and the
        // restoration record of one test cannot reach the next. The directory is declared before
        // the settings and therefore outlives them.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
        const WorkspaceQuizSnapshotCache cache(defaults, WorkspaceQuizSnapshotCache::defaultPrefix());
        const QuizRestorationStore store(defaults, QuizRestorationStore::defaultPrefix());
        ManualClock clock;
        BackgroundActivityManager activities(std::nullopt, std::nullopt, clock);
        const RailwayWorkspaceQuizRepository repository(http.client());
        const QUuid workspace = quiz::id(quiz::workspaceText);
        // Declared last, the model is destroyed first, while the repository, cache, store,
        // activity manager and clock it was given still exist.
        WorkspaceQuizzesModel model(quizmodel::kAccount, workspace, {repository, cache, store, activities, clock, {}}, {});

        awaitTask(model.load(false));
        QCOMPARE(model.phase(), WorkspaceQuizzesPhase::loaded());
        QVERIFY(model.snapshot());
        QCOMPARE(model.snapshot()->savedAssessments.size(), 2);
        // The load also writes the snapshot to the cache under this account and workspace, and
        // reading it back must give an equal value.
        QCOMPARE(cache.load(quizmodel::kAccount, workspace), model.snapshot());

        // This is a copy, so the argument to open does not refer into the snapshot that the model
        // holds.
        const SavedAssessment quick = model.snapshot()->savedAssessments.at(1);
        QCOMPARE(quick.deliveryMode, QuizDeliveryMode::quiz);
        awaitTask(model.open(quick));
        QVERIFY2(!model.sessionError(), qPrintable(model.sessionError().value_or(QString())));
        QCOMPARE(model.route(), WorkspaceQuizRoute::immediateQuiz);
        // The start reply alone does not give this phase its result: opening an attempt whose item
        // is graded already posts to the responses route, and that reply carries the grade.
        QCOMPARE(model.feedbackPhase().kind, QuizFeedbackPhase::Case::graded);
        QCOMPARE(model.feedbackPhase().result->result, QuizResult::incomplete);

        QList<RecordedRequest> sent = http.server.requests();
        // A failed QCOMPARE leaves the test function, so the indexes 1 and 2 used below are known
        // to be in range.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(1).path, attempts);
        const QJsonObject start = QJsonDocument::fromJson(sent.at(1).body).object();
        QCOMPARE(start.value(QStringLiteral("mode")).toString(), QStringLiteral("quiz"));
        // A quick quiz has no time limit, and the key must be missing altogether; a key with a
        // null value would fail here.
        QVERIFY(!start.contains(QStringLiteral("timeLimitSeconds")));
        // A UUID written without braces has 32 hex digits and 4 hyphens, which makes 36
        // characters; the form with braces would have 38.
        QCOMPARE(start.value(QStringLiteral("idempotencyKey")).toString().size(), 36);
        const QJsonObject reask = QJsonDocument::fromJson(sent.at(2).body).object();
        // The default text is returned when the field is missing or is not a string. Only a field
        // that is present and empty passes, so asking again sends blank answers instead of leaving
        // them out.
        QCOMPARE(reask.value(QStringLiteral("response")).toString(QStringLiteral("absent")), QString());
        QCOMPARE(reask.value(QStringLiteral("selectedChoice")).toString(QStringLiteral("absent")), QString());
        // Comparing JSON values tells false from a missing field, where toBool() would give false
        // for both.
        QCOMPARE(reask.value(QStringLiteral("skip")), QJsonValue(false));
        // Opening the quiz also records it for restoration.
        QCOMPARE(store.load(quizmodel::kAccount, workspace)->quizSetId, std::optional(quiz::id(quiz::otherQuizText)));
    }

    // A practice test resumed, one answer saved after its pause, then finished: the backend answers
    // 202 and the grading is read until the result is there.
    void practiceTestOverTheClient()
    {
        CallRig http;
        QVERIFY(http.start());
        const QByteArray attempt = "/v1/quizzes/" + quiz::quizText.toLatin1() + "/attempts/" + quiz::attemptText.toLatin1();
        http.server.route("GET", "/v1/workspaces/" + quiz::workspaceText.toLatin1() + "/quizzes",
                          FakeReply::json(200, compactJson(quiz::snapshotJson())));
        // Gives the fixture session in another status and without its result. The unedited fixture
        // serves as the finished session that ends the poll.
        const auto sessionIn = [](const QString& status) {
            QJsonValue session = quiz::sessionJson();
            session = editedValue(session, {QStringLiteral("attempt"), QStringLiteral("status")}, status);
            return editedValue(session, {QStringLiteral("result")}, QJsonValue(QJsonValue::Undefined)).toObject();
        };
        // Counts the reads of the attempt, which choose the reply: the first serves open, the
        // second tells the poll that grading goes on, and the third brings the result.
        int reads = 0;
        http.server.route("GET", attempt, [&](const RecordedRequest&) {
            ++reads;
            if (reads == 1)
                return FakeReply::json(200, compactJson(sessionIn(QStringLiteral("active"))));
            if (reads == 2)
                return FakeReply::json(200, compactJson(sessionIn(QStringLiteral("grading"))));
            return FakeReply::json(200, compactJson(quiz::sessionJson()));
        });
        // The same reply answers both saves, the one after typing and the one made by the finish.
        http.server.route("PATCH", attempt, FakeReply::json(200, compactJson(quiz::draftSaveJson())));
        http.server.route("POST", attempt + "/finish", FakeReply::json(202, compactJson(quiz::pendingJson())));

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
        awaitTask(model.open(model.snapshot()->savedAssessments.at(0)));
        QVERIFY2(!model.sessionError(), qPrintable(model.sessionError().value_or(QString())));
        QCOMPARE(int(model.route()), int(WorkspaceQuizRoute::practiceTest));
        // The revision comes from the draft stored in the session. The next save must send it as
        // the one it builds on.
        QCOMPARE(model.currentDraft().revision, qint64(3));

        // Typing alone sends nothing yet. The save waits for its pause on the manual clock, and
        // advancing by 650 ms carries it past that point.
        model.updateDraftResponse(QStringLiteral("It filters"));
        clock.advance(650ms);
        // The PATCH still has to cross a real socket, so the state is polled while the event loop
        // runs.
        QTRY_COMPARE(model.draftSaveState(), PracticeDraftSaveState::saved);
        QCOMPARE(model.currentDraft().revision, qint64(4));
        QCOMPARE(model.timerServerNow(), std::optional(QDateTime(QDate(2026, 3, 3), QTime(10, 1, 1), Qt::UTC)));

        bool finished = false;
        // The finish is started without waiting for it, because its poll sleeps on the manual
        // clock and only the lines below advance that clock. Errors are swallowed here; a failed
        // finish shows up as `finished` never turning true.
        async::start(&model, model.finish(false), [&] { finished = true; }, [](std::exception_ptr) {});
        // Each pause of the poll starts once the reply before it arrived.
        QTRY_COMPARE(clock.pendingTimers(), 1);
        QCOMPARE(model.phase(), WorkspaceQuizzesPhase::gradingPracticeTest());
        // The clock may move only once a timer is pending. Advanced earlier, it would pass before
        // the pause began, and the poll would then wait for a second that nobody supplies.
        clock.advance(1s);
        QTRY_COMPARE(reads, 2);
        QTRY_COMPARE(clock.pendingTimers(), 1);
        clock.advance(1s);
        // The third read carries the result, so the poll ends without another pause.
        QTRY_VERIFY(finished);
        QCOMPARE(int(model.route()), int(WorkspaceQuizRoute::results));
        QCOMPARE(model.phase(), WorkspaceQuizzesPhase::loaded());

        QList<QByteArray> methods;
        for (const RecordedRequest& r : http.server.requests())
            methods.append(r.method + ' ' + r.path);
        // The whole sequence is compared, so an extra read or save fails too. The first GET of the
        // attempt belongs to open, and the two after the POST belong to the poll.
        QCOMPARE(methods, (QList<QByteArray>{"GET /v1/workspaces/" + quiz::workspaceText.toLatin1() + "/quizzes",
                                             "GET " + attempt, "PATCH " + attempt, "PATCH " + attempt,
                                             "POST " + attempt + "/finish", "GET " + attempt, "GET " + attempt}));
        const QList<RecordedRequest> sent = http.server.requests();
        const QJsonObject save = QJsonDocument::fromJson(sent.at(2).body).object();
        QCOMPARE(save.value(QStringLiteral("responseText")).toString(), QStringLiteral("It filters"));
        // The first save names revision 3, the one it was based on, although the model has moved
        // on to 4 since the reply.
        QCOMPARE(save.value(QStringLiteral("revision")).toInteger(), 3);
        QCOMPARE(save.value(QStringLiteral("currentPosition")).toInteger(), 0);
        // Item ids go out in upper case, so the fixture's text is raised before the comparison.
        QCOMPARE(save.value(QStringLiteral("itemId")).toString(), quiz::itemText.toUpper());
        QCOMPARE(sent.at(2).header("X-Tovan-Request-Contract-Version"), QByteArray("assessment-v1"));
        // The finish saved the answer first, naming the revision the first save brought back.
        QCOMPARE(QJsonDocument::fromJson(sent.at(3).body).object().value(QStringLiteral("revision")).toInteger(), 4);
    }
};

TOVAN_TEST(WorkspaceQuizzesRailwayTest)

} // namespace quizzesrailway_test

#include "tst_WorkspaceQuizzesRailway.moc"
