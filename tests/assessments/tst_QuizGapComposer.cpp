/*
 * Drives the question composer at three depths: the model over a fake repository, the model over
 * the real repository and a local HTTP server, and the screen over the fake with a hand-moved
 * clock. A test queues a stream script, submits, lets the event loop run and then reads the draft,
 * answer, created question and error. The created question decides what is possible next: while
 * one is held the editor stays locked and submitting is refused, and a failure before any answer
 * text gives it up so that the learner can ask again.
 */
#include "AssessmentMetaTypes.h"
#include "TestRegistry.h"
#include "../canvas/FakeCanvasRepository.h"
#include "BackendTestSupport.h"
#include "CanvasFixtures.h"
#include "FakeHttpServer.h"
#include "LongTextNoticeChecks.h"
#include "ManualClock.h"
#include "StreamTestSupport.h"

#include "assessments/model/QuizGapComposerModel.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizCard.h"
#include "assessments/view/QuizGapComposerView.h"
#include "backend/RailwayClientError.h"
#include "backend/repositories/RailwayNotebookCanvasRepository.h"
#include "contracts/canvas/CanvasStreamEvent.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/LongTextNotice.h"
#include "ui-kit/TovanPalette.h"
#include <QApplication>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QTest>

#include <optional>

using namespace std::chrono_literals;
using tovan::CanvasStreamEvent;
using tovan::QuizGapComposerModel;
using tovan::RailwayClientError;
using tovan::test::FakeCanvasRepository;
using tovan::test::StreamScript;
using tovan::test::uuidN;

// Makes the event known to Qt's meta-type system; streams_data() stores lists of it in a table
// column.
Q_DECLARE_METATYPE(tovan::CanvasStreamEvent)

namespace {

const QUuid kComposerCanvas = uuidN(900);
const QUuid kParent = uuidN(1);
const QUuid kPrinciple = uuidN(500);
const QUuid kGap = uuidN(600);
// Has to be the id that question() gets from makeQuestion(42, 0): the delta events carry this one,
// and streams() expects the model to report it.
const QUuid kCreated = uuidN(42);

// The defaults describe the fullest case, with both a parent and a gap. The principle is passed
// even when the gap is left out, which lets requestBody() check that it is then kept out of the
// request.
QuizGapComposerModel::Inputs inputs(std::optional<QUuid> parent = kParent, std::optional<QUuid> gap = kGap,
                                    QString draft = QStringLiteral("How does diffusion explain osmosis?"))
{
    return {kComposerCanvas, parent, kPrinciple, gap, std::move(draft)};
}

// Keeps the order of the entries, so comparing the result with a list checks the order of the
// encoded keys as well as their presence.
QStringList keysOf(const tovan::OrderedJsonObject& o)
{
    QStringList keys;
    for (const auto& [key, value] : o.entries())
        keys.append(key);
    return keys;
}

// nullopt and a present but empty QString are different answers here: completing with nullopt
// keeps the text gathered from the deltas, while completing with QString() replaces that text with
// nothing.
tovan::CanvasQuestion question(std::optional<QString> answer = std::nullopt)
{
    tovan::CanvasQuestion q = tovan::test::makeQuestion(42, 0);
    q.answerText = std::move(answer);
    return q;
}

CanvasStreamEvent created() { return CanvasStreamEvent::created(question(), false); }
CanvasStreamEvent delta(const QString& text) { return CanvasStreamEvent::delta(kCreated, text); }
CanvasStreamEvent completed(std::optional<QString> answer)
{
    return CanvasStreamEvent::completed(question(std::move(answer)), {}, {});
}

// The screen's inputs, proposing "Why does ice float?" as a follow-up of kParent.
tovan::QuizGapComposerView::Inputs viewInputs(std::shared_ptr<FakeCanvasRepository> repository)
{
    tovan::QuizGapComposerView::Inputs in;
    in.repository = std::move(repository);
    in.workspaceName = QStringLiteral("Biology");
    in.canvasID = kComposerCanvas;
    in.parentQuestionID = kParent;
    in.principleID = kPrinciple;
    in.initialDraft = QStringLiteral("Why does ice float?");
    return in;
}

// The screen in a shown window of 900 × 700, on a clock of the test's.
struct ScreenRig {
    // Declared before the window because members are destroyed in reverse order: the window goes
    // first and takes its child view along, so the clock outlives the view that was given it.
    tovan::test::ManualClock clock;
    QWidget window;
    tovan::QuizGapComposerView* view;
    explicit ScreenRig(tovan::QuizGapComposerView::Inputs in)
    {
        window.resize(900, 700);
        view = new tovan::QuizGapComposerView(std::move(in), &window, clock);
        view->resize(900, 700);
        window.show();
    }
};

// The model over a fake repository whose next stream is scripted.
struct ModelRig {
    // Must stay above the model, whose construction in the initializer list already uses it. The
    // pointer is shared, so a test can queue streams and read createRequests after the model has
    // received the repository.
    std::shared_ptr<FakeCanvasRepository> repository = std::make_shared<FakeCanvasRepository>();
    // Held by pointer so that a test can destroy the model in the middle of a stream, as
    // screenDestroyedMidStream() does with reset().
    std::unique_ptr<QuizGapComposerModel> model;

    explicit ModelRig(QuizGapComposerModel::Inputs in = inputs())
        : model(std::make_unique<QuizGapComposerModel>(std::move(in), repository))
    {
        // Appearing copies the proposed text into the empty draft. Without this call the draft
        // would stay empty and submit() would refuse to send.
        model->appear();
    }
    // submit() returns while the submission is still running, and pushed events are not read at
    // once. Results are therefore checked after the event loop has had its turn.
    void settle() { tovan::test::spin(); }
};

} // namespace

class QuizGapComposerTest : public QObject {
    Q_OBJECT

private slots:
    void requestBody_data()
    {
        QTest::addColumn<std::optional<QUuid>>("parent");
        QTest::addColumn<std::optional<QUuid>>("gap");
        QTest::addColumn<QStringList>("keys");
        // These keys are in the request whatever the inputs are. The optional ones come in pairs:
        // a parent brings its edge type, and a gap brings its principle.
        const QStringList base{"schemaVersion", "contractVersion", "canvasId", "questionText", "idempotencyKey"};
        QTest::newRow("parent and gap") << std::optional<QUuid>(kParent) << std::optional<QUuid>(kGap)
                                        << base + QStringList{"parentId", "edgeType", "principleId", "gapId"};
        QTest::newRow("parent only") << std::optional<QUuid>(kParent) << std::optional<QUuid>()
                                     << base + QStringList{"parentId", "edgeType"};
        QTest::newRow("gap only") << std::optional<QUuid>() << std::optional<QUuid>(kGap)
                                  << base + QStringList{"principleId", "gapId"};
        QTest::newRow("neither") << std::optional<QUuid>() << std::optional<QUuid>() << base;
    }

    void requestBody()
    {
        QFETCH(std::optional<QUuid>, parent);
        QFETCH(std::optional<QUuid>, gap);
        QFETCH(QStringList, keys);
        // The text is a separate argument, so "Why?" must appear in the request and not the draft
        // that inputs() carries.
        const auto request = QuizGapComposerModel::questionRequest(inputs(parent, gap), QStringLiteral("Why?"));
        QCOMPARE(keysOf(request.encode()), keys);
        QCOMPARE(request.schemaVersion, 1);
        QCOMPARE(request.contractVersion, QStringLiteral("claim-citations-v1"));
        QCOMPARE(request.canvasId, kComposerCanvas);
        QCOMPARE(request.questionText, QStringLiteral("Why?"));
        QCOMPARE(request.parentId, parent);
        QCOMPARE(request.edgeType.has_value(), parent.has_value());
        if (parent)
            QCOMPARE(*request.edgeType, tovan::CanvasEdgeType::followup);
        QCOMPARE(request.gapId, gap);
        // inputs() passes kPrinciple in every row, yet the request may hold it only beside a gap.
        // In the row "parent only" it must be dropped.
        QCOMPARE(request.principleId, gap ? std::optional<QUuid>(kPrinciple) : std::nullopt);
        QVERIFY(!request.sourceId && !request.sourceAnchor && !request.layoutX && !request.layoutY);
    }

    // The text sent is trimmed; the editor keeps what was typed; each submission has a new key.
    void sendsTrimmedTextWithAFreshKeyEachTime()
    {
        ModelRig rig;
        // Has blanks, line breaks and a tab at both ends, so the trimmed text sent and the
        // untouched draft can be told apart.
        rig.model->setDraft(QStringLiteral("  \n Why does ice float?\t\n"));
        // A stream that ends without any event leaves no created question behind, and that is what
        // allows the same model to submit a second time. Each submission needs a script of its
        // own, queued beforehand.
        rig.repository->streams.push_back(StreamScript::finishing({}));
        rig.model->submit();
        rig.settle();
        rig.repository->streams.push_back(StreamScript::finishing({}));
        rig.model->submit();
        rig.settle();
        QCOMPARE(rig.repository->createRequests.size(), 2);
        QCOMPARE(rig.repository->createRequests[0].questionText, QStringLiteral("Why does ice float?"));
        QCOMPARE(rig.model->draft(), QStringLiteral("  \n Why does ice float?\t\n"));
        QVERIFY(!rig.repository->createRequests[0].idempotencyKey.isNull());
        // A server treats a repeated idempotency key as the same request. With a fresh key, asking
        // the same text again counts as a new question.
        QVERIFY(rig.repository->createRequests[0].idempotencyKey != rig.repository->createRequests[1].idempotencyKey);
    }

    void refusesWhatCannotBeSent_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("line breaks and tabs") << "\n\t \r\n";
        // These are white space outside ASCII. A check for plain blanks, tabs and line breaks
        // alone would let this draft through.
        QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00A0\u3000");
    }

    void refusesWhatCannotBeSent()
    {
        QFETCH(QString, draft);
        ModelRig rig;
        rig.model->setDraft(draft);
        QVERIFY(!rig.model->canSubmit());
        // Called although canSubmit() is false: the model has to refuse by itself and not rely on
        // a disabled button. No request may reach the repository.
        rig.model->submit();
        QVERIFY(!rig.model->isSubmitting());
        QVERIFY(rig.repository->createRequests.isEmpty());
    }

    void appearanceFillsOnlyAnEmptyDraft()
    {
        ModelRig rig;
        QCOMPARE(rig.model->draft(), QStringLiteral("How does diffusion explain osmosis?"));
        // Filling in the proposal asks whether the draft is empty, not whether it can be sent. A
        // single blank cannot be submitted, yet it must survive a second appearance.
        rig.model->setDraft(QStringLiteral(" "));
        rig.model->appear();
        QCOMPARE(rig.model->draft(), QStringLiteral(" ")); // white space counts as text
        rig.model->setDraft(QString());
        rig.model->appear();
        QCOMPARE(rig.model->draft(), QStringLiteral("How does diffusion explain osmosis?"));
    }

    void streams_data()
    {
        QTest::addColumn<QList<CanvasStreamEvent>>("events");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("answer");
        // Tells whether the model still holds a question at the end, not whether a created event
        // arrived: "failure before any text lets the learner ask again" sends created() and
        // expects false.
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("error");

        const QString server = QStringLiteral("The answer could not be generated.");
        // The deltas are joined as they come, "Ice is " and "less dense.", and a completed event
        // without text leaves the joined answer in place.
        QTest::newRow("created, deltas, completed without text")
            << QList<CanvasStreamEvent>{created(), delta("Ice is "), delta("less dense."), completed(std::nullopt)}
            << false << "Ice is less dense." << true << "";
        QTest::newRow("completed text replaces the deltas")
            << QList<CanvasStreamEvent>{created(), delta("draft"), completed(QStringLiteral("Final answer."))} << false
            << "Final answer." << true << "";
        QTest::newRow("completed empty text empties the answer")
            << QList<CanvasStreamEvent>{created(), delta("draft"), completed(QString())} << false << "" << true << "";
        // Text is gathered from the first delta on, so "Early " must not be lost or reset when the
        // created event follows it.
        QTest::newRow("delta before created still counts")
            << QList<CanvasStreamEvent>{delta("Early "), created(), delta("text"), completed(std::nullopt)} << false
            << "Early text" << true << "";
        QTest::newRow("follow-ups are ignored")
            << QList<CanvasStreamEvent>{created(), CanvasStreamEvent::followups(kCreated, {"More?"}),
                                        completed(std::nullopt)}
            << false << "" << true << "";
        // A stream that ends without its completed event is a lost connection: streamsThroughTheClient.
        QTest::newRow("created and completed without any text")
            << QList<CanvasStreamEvent>{created(), completed(std::nullopt)} << false << "" << true << "";
        QTest::newRow("failure before any text lets the learner ask again")
            << QList<CanvasStreamEvent>{created()} << true << "" << false << server;
        QTest::newRow("failure before created") << QList<CanvasStreamEvent>{} << true << "" << false << server;
        // Unlike the two failures above, there is something to read here. The question is kept,
        // the error stands beside the partial answer, and asking again is not offered.
        QTest::newRow("failure after text keeps the partial answer")
            << QList<CanvasStreamEvent>{created(), delta("Partial")} << true << "Partial" << true << server;
    }

    void streams()
    {
        QFETCH(QList<CanvasStreamEvent>, events);
        QFETCH(bool, fails);
        QFETCH(QString, answer);
        QFETCH(bool, created);
        QFETCH(QString, error);
        ModelRig rig;
        rig.repository->streams.push_back(
            fails ? StreamScript::failing(events, RailwayClientError::server("generation_failed", error, true))
                  : StreamScript::finishing(events));
        rig.model->submit();
        // Read before the event loop runs: submit() has to lock the editor itself, or a second
        // submission could start before the first event arrives.
        QVERIFY(rig.model->isSubmitting());
        QVERIFY(!rig.model->isEditorEnabled());
        rig.settle();
        QVERIFY(!rig.model->isSubmitting());
        QCOMPARE(rig.model->answer(), answer);
        QCOMPARE(rig.model->createdQuestionID().has_value(), created);
        if (created)
            QCOMPARE(*rig.model->createdQuestionID(), kCreated);
        QCOMPARE(rig.model->error().value_or(QString()), error);
        // Editing again only without a question; then a new submission is possible.
        QCOMPARE(rig.model->isEditorEnabled(), !created);
        // The draft in the rig can be sent, so the outcome depends on the question alone.
        QCOMPARE(rig.model->canSubmit(), !created);
    }

    // What the learner gets from what the backend sends, read by the real client from a local
    // server: a stream that ends before its completed event was cut, also when it ends cleanly.
    void streamsThroughTheClient_data()
    {
        using namespace tovan::test;
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("error");
        // Expected wherever the body stops before a completed or a failed event, even though the
        // server closes the response in the ordinary way.
        const QString lost = QStringLiteral("The network connection was lost.");
        const QByteArray createdEvent = sseEvent("canvas.question.created", createdJson());
        const QByteArray textEvent = sseEvent("canvas.answer.delta", deltaJson("Partial"));
        QTest::newRow("completed") << createdEvent + textEvent + sseEvent("canvas.answer.completed", completedJson())
                                   << "Partial" << true << "";
        QTest::newRow("ends without any event") << QByteArray() << "" << false << lost;
        // A question was announced but nothing was answered, so the model gives it up and the
        // learner can submit again.
        QTest::newRow("ends after created, no text") << createdEvent << "" << false << lost;
        QTest::newRow("ends after text") << createdEvent + textEvent << "Partial" << true << lost;
        // Follow-up suggestions are not answer text. A stream cut after them is treated like one
        // cut right after the created event.
        QTest::newRow("ends after follow-ups, no text")
            << createdEvent + sseEvent("canvas.answer.followups", followupsJson()) << "" << false << lost;
        // The backend's own failure message must reach the learner and not be replaced by the lost
        // connection, although no completed event comes here either.
        QTest::newRow("failed event") << createdEvent + sseEvent("canvas.answer.failed", failedJson()) << "" << false
                                      << "The model stopped.";
    }

    void streamsThroughTheClient()
    {
        using namespace tovan::test;
        QFETCH(QByteArray, body);
        QFETCH(QString, answer);
        QFETCH(bool, created);
        QFETCH(QString, error);
        FakeHttpServer server;
        QVERIFY(server.listen());
        // The route has to exist before submit() sends its request. The body is served as an event
        // stream, so the real client does the parsing.
        server.route("POST", "/v1/questions", FakeReply::eventStream({{body, 0}}));
        QuizGapComposerModel model(
            inputs(), std::make_shared<tovan::RailwayNotebookCanvasRepository>(
                          makeTestClient(server.baseUrl(), std::make_shared<FakeTokens>())));
        model.appear();
        model.submit();
        QVERIFY(model.isSubmitting());
        // The reply crosses a real socket and arrives at no fixed moment, so the state is polled
        // instead of read after one pass of the event loop.
        QTRY_VERIFY(!model.isSubmitting());
        // Counted once the submission has ended: a stream that was cut is reported to the learner,
        // and the question is not sent again on its own.
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(model.answer(), answer);
        QCOMPARE(model.createdQuestionID().has_value(), created);
        if (created)
            QCOMPARE(*model.createdQuestionID(), QUuid::fromString(QString::fromLatin1(questionId)));
        QCOMPARE(model.error().value_or(QString()), error);
        QCOMPARE(model.isEditorEnabled(), !created);
        QCOMPARE(model.canSubmit(), !created);
    }

    // The states of a submission, event by event: submitting, streaming, done.
    void transitionsFollowTheEvents()
    {
        ModelRig rig;
        // An open script delivers only what the test pushes. The copy queued in the repository
        // shares its feed with this one, so events pushed here reach the running stream.
        StreamScript script = StreamScript::open();
        rig.repository->streams.push_back(script);
        rig.model->submit();
        rig.settle();
        QVERIFY(rig.model->isSubmitting() && !rig.model->createdQuestionID()); // submitting
        script.feed->push(created());
        rig.settle();
        QVERIFY(rig.model->isSubmitting() && rig.model->createdQuestionID()); // streaming
        // The question exists before any text does, which makes the created event, not the first
        // delta, the step from submitting to streaming.
        QVERIFY(rig.model->answer().isEmpty());
        script.feed->push(delta("Because"));
        rig.settle();
        QCOMPARE(rig.model->answer(), QStringLiteral("Because"));
        rig.model->submit(); // refused while one runs
        QCOMPARE(rig.repository->createRequests.size(), 1);
        script.feed->push(completed(std::nullopt));
        script.feed->finish();
        rig.settle();
        QVERIFY(!rig.model->isSubmitting() && rig.model->createdQuestionID()); // done
        // Refused for another reason than the earlier call: nothing is running any more, but the
        // question is there. The request count has to stay at 1.
        rig.model->submit(); // refused once a question exists
        QCOMPARE(rig.repository->createRequests.size(), 1);
    }

    void aNewSubmissionClearsTheFailure()
    {
        ModelRig rig;
        rig.repository->streams.push_back(StreamScript::failing({}, RailwayClientError::unauthorized()));
        rig.model->submit();
        rig.settle();
        QCOMPARE(rig.model->error(), std::optional<QString>(
                                         QStringLiteral("Your session is invalid or expired. Please sign in again.")));
        // Editing leaves the error in place; it is the next submit() that removes it.
        rig.model->setDraft(QStringLiteral("Edited, the failure stays"));
        QVERIFY(rig.model->error().has_value());
        StreamScript script = StreamScript::open();
        rig.repository->streams.push_back(script);
        rig.model->submit();
        // Checked without settling first, since the old error must be gone as soon as the new
        // submission starts and not when its first event arrives.
        QVERIFY(!rig.model->error());
        QVERIFY(rig.model->answer().isEmpty());
        // Ends the open stream so that its submission does not run on after the test.
        script.feed->finish();
        rig.settle();
    }

    void failureTexts()
    {
        // A RailwayClientError shows its own message. Other exceptions, among them a plain
        // TovanError, get the general sentence, so internal text such as "boom" does not reach the
        // learner.
        QCOMPARE(QuizGapComposerModel::failureText(std::make_exception_ptr(RailwayClientError::invalidResponse())),
                 QStringLiteral("Railway returned an invalid response."));
        QCOMPARE(QuizGapComposerModel::failureText(std::make_exception_ptr(std::runtime_error("boom"))),
                 QStringLiteral("Tovan couldn’t submit that question right now."));
        QCOMPARE(QuizGapComposerModel::failureText(std::make_exception_ptr(tovan::TovanError())),
                 QStringLiteral("Tovan couldn’t submit that question right now."));
    }

    // Leaving the screen mid-stream: the stream is read to its end (the backend finishes the
    // question), and nothing touches the screen that is gone.
    void screenDestroyedMidStream()
    {
        ModelRig rig;
        StreamScript script = StreamScript::open({created()});
        rig.repository->streams.push_back(script);
        rig.model->submit();
        rig.settle();
        // The submission is still running at this point. What reads the stream must therefore not
        // depend on the model being alive.
        rig.model.reset();
        script.feed->push(delta("late text"));
        script.feed->push(completed(QStringLiteral("late answer")));
        rig.settle();
        // Still read: nobody stopped the stream.
        QVERIFY(!script.feed->isCancelled());
        // The error path is tried as well as the deltas and the completed answer, because it too
        // ends in a model that no longer exists. It comes last, since a failure ends the stream.
        script.feed->fail(std::make_exception_ptr(RailwayClientError::invalidResponse()));
        rig.settle();
    }

    // The screen over the model: what each state shows.
    void screenShowsEachState()
    {
        auto repository = std::make_shared<FakeCanvasRepository>();
        int backs = 0;
        int appeared = 0;
        tovan::QuizGapComposerView::Inputs in = viewInputs(repository);
        // The callbacks refer to the local counters, which are declared before the screen and so
        // are still there when it is destroyed.
        in.backToAssessments = [&] { ++backs; };
        in.onAppear = [&] { ++appeared; };
        ScreenRig screen(in);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        tovan::test::ManualClock& clock = screen.clock;
        tovan::QuizGapComposerView* view = screen.view;
        QCOMPARE(appeared, 1);

        // Editing: the proposal is the draft; the focus comes 0.12 s later.
        QCOMPARE(view->editor()->toPlainText(), QStringLiteral("Why does ice float?"));
        QVERIFY(!view->isComposerFocused());
        // 119 ms and then 1 ms make exactly 120, so the two checks catch a focus that comes too
        // early as well as one that does not come.
        clock.advance(119ms);
        QVERIFY(!view->isComposerFocused());
        clock.advance(1ms);
        QTRY_VERIFY(view->isComposerFocused());
        QVERIFY(view->editor()->isEnabled());
        QVERIFY(view->submitRow()->isVisible());
        QVERIFY(view->submitButton()->isEnabled());
        QCOMPARE(view->submitButton()->text(), QStringLiteral("Submit to canvas"));
        QVERIFY(!view->errorRow()->isVisible());
        QVERIFY(!view->answerCard()->isVisible());

        // Goes in through the editor, so the button's state shows that typed text reaches the
        // model and that the model's answer comes back to the view.
        view->editor()->setPlainText(QStringLiteral("  "));
        QVERIFY(!view->submitButton()->isEnabled());
        view->editor()->setPlainText(QStringLiteral("Why does ice float on water?"));
        QVERIFY(view->submitButton()->isEnabled());

        // Submitting.
        StreamScript script = StreamScript::open();
        // Queued before the click, because the click starts the submission at once. The checks
        // after it run without spinning and so cover the immediate change of the screen.
        repository->streams.push_back(script);
        view->submitButton()->click();
        QVERIFY(!view->editor()->isEnabled());
        QVERIFY(!view->submitButton()->isEnabled());
        QVERIFY(view->submitButton()->isBusy());
        QCOMPARE(view->submitButton()->text(), QStringLiteral("Asking…"));

        // Streaming.
        script.feed->push(created());
        // Markup in an answer has to appear as typed. Read as HTML, this would come back from
        // toPlainText() as "Less dense", without the tags.
        script.feed->push(delta("<b>Less</b> dense"));
        tovan::test::spin();
        QVERIFY(!view->submitRow()->isVisible());
        QVERIFY(view->answerCard()->isVisible());
        QCOMPARE(view->answerView()->toPlainText(), QStringLiteral("<b>Less</b> dense"));
        QVERIFY(!view->answerView()->acceptRichText());
        QVERIFY(view->answerView()->isReadOnly());
        QVERIFY(view->answerView()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        script.feed->push(delta(" than water."));
        tovan::test::spin();
        QCOMPARE(view->answerView()->toPlainText(), QStringLiteral("<b>Less</b> dense than water."));
        // A completed answer replaces what the deltas built.
        script.feed->push(completed(QStringLiteral("Ice is less dense than liquid water.")));
        tovan::test::spin();
        QCOMPARE(view->answerView()->toPlainText(), QStringLiteral("Ice is less dense than liquid water."));

        // Done, with a failure beside the partial answer.
        script.feed->fail(std::make_exception_ptr(RailwayClientError::server("x", "The stream broke.", true)));
        // The stream fails after its answer was completed. The question and its text stay on
        // screen, so the error is added beside them and the submit row does not return.
        tovan::test::spin();
        QVERIFY(view->errorRow()->isVisible());
        QCOMPARE(view->errorLabel()->text(), QStringLiteral("The stream broke."));
        QVERIFY(view->answerCard()->isVisible());
        QVERIFY(!view->submitRow()->isVisible());
        QVERIFY(!view->editor()->isEnabled());

        QTest::mouseClick(view->backButton(), Qt::LeftButton);
        QCOMPARE(backs, 1);
    }

    // A paste or a drop that makes the question too long to lay out at once goes into the draft
    // whole and is shown by its beginning, read-only, beside the notice; it is sent whole.
    void aLongPasteIsHeldBackAndSentWhole_data() { tovan::test::addLongInsertionRows(); }
    void aLongPasteIsHeldBackAndSentWhole()
    {
        QFETCH(QString, inserted);
        QFETCH(tovan::test::Insertion, how);
        auto repository = std::make_shared<FakeCanvasRepository>();
        ScreenRig screen(viewInputs(repository));
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        tovan::QuizGapComposerView* view = screen.view;
        QPlainTextEdit* editor = view->editor();
        // The insertion goes to the cursor, and the expected text below is the draft followed by
        // what was inserted.
        editor->moveCursor(QTextCursor::End);
        tovan::test::insertAsALearnerDoes(editor, inserted, how);
        QCoreApplication::processEvents();
        const QString whole = QStringLiteral("Why does ice float?") + inserted;
        // Compared against the model and not the editor, which shows just the beginning. QVERIFY
        // with == also keeps the long text out of a failure message.
        QVERIFY(view->model()->draft() == whole);
        // The helper returns a description of what is wrong, empty when nothing is, and QVERIFY2
        // prints it on failure.
        const QString fault = tovan::test::heldBackFault(editor, view->longTextNotice());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(view->submitButton()->isEnabled());
        repository->streams.push_back(StreamScript::open());
        view->submitButton()->click();
        tovan::test::spin();
        QCOMPARE(repository->createRequests.size(), 1);
        // Building the request from the visible text would cut the question short. What is sent is
        // the complete draft, trimmed at its ends.
        QVERIFY(repository->createRequests.first().questionText == whole.trimmed());
    }

    // A proposed question too long to lay out at once is shown by its beginning, with the notice,
    // which reads at 4.5:1 in the editor's frame as drawn, light and dark.
    void theLongTextNoticeReadsInTheFrame_data() { tovan::test::addSchemeRows(); }
    void theLongTextNoticeReadsInTheFrame()
    {
        QFETCH(tovan::ColorScheme, scheme);
        // Set up before the screen is built and named, not temporary, so that it lasts until the
        // notice has been measured.
        const tovan::test::DrawnIn drawn(scheme);
        tovan::QuizGapComposerView::Inputs in = viewInputs(std::make_shared<FakeCanvasRepository>());
        in.initialDraft = QString(20'000, u'x');
        // The inputs are copied and not moved into the rig, because the draft is compared with
        // in.initialDraft further down.
        ScreenRig screen(in);
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        tovan::QuizGapComposerView* view = screen.view;
        const QString fault = tovan::test::heldBackFault(view->editor(), view->longTextNotice());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(view->model()->draft() == in.initialDraft);
        const QString unreadable = tovan::test::noticeInkFault(view->longTextNotice());
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    }

    // Pressed by the pointer from the draft just typed, a question that fails before it is made
    // leaves the keyboard on "Submit to canvas" through the wait and after: Return or Space asks again.
    void aFailedSubmitKeepsTheKeyboardOnItsButton_data()
    {
        QTest::addColumn<int>("retryKey");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void aFailedSubmitKeepsTheKeyboardOnItsButton()
    {
        QFETCH(int, retryKey);
        tovan::KeyboardFocusRing::install();
        tovan::test::ManualClock clock;
        auto repository = std::make_shared<FakeCanvasRepository>();
        tovan::QuizGapComposerView::Inputs in;
        in.repository = repository;
        in.canvasID = kComposerCanvas;
        in.parentQuestionID = kParent;
        in.principleID = kPrinciple;
        in.initialDraft = QStringLiteral("Why does ice float?");
        QWidget window;
        window.resize(900, 700);
        auto* view = new tovan::QuizGapComposerView(in, &window, clock);
        view->resize(900, 700);
        window.show();
        // Keyboard focus is reported only for the active window; without activation
        // QApplication::focusWidget() would be null and the focus checks could not hold.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        clock.advance(120ms);
        QTRY_VERIFY(view->isComposerFocused());
        QTest::keyClicks(view->editor(), QStringLiteral(" On water?"));

        StreamScript script = StreamScript::open();
        repository->streams.push_back(script);
        QTest::mouseClick(view->submitButton(), Qt::LeftButton);
        QVERIFY(!view->submitButton()->isEnabled());
        // Qt moves the focus away from a widget that becomes disabled. Here it has to rest on the
        // disabled button, or the learner would lose their place while waiting.
        QCOMPARE(QApplication::focusWidget(), view->submitButton());
        // No created event was pushed, so no question is held: the submit row stays, and its
        // button is enabled again.
        script.feed->fail(std::make_exception_ptr(RailwayClientError::server("x", "The stream broke.", true)));
        tovan::test::spin();
        QVERIFY(view->errorRow()->isVisible());
        QVERIFY(view->submitButton()->isVisible() && view->submitButton()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), view->submitButton());

        StreamScript retry = StreamScript::open();
        repository->streams.push_back(retry);
        // Sent to whatever has the focus and not to the button by name, so the key asks again only
        // if the keyboard was left in the right place.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(retryKey));
        tovan::test::spin();
        QCOMPARE(repository->createRequests.size(), 2);
        // The failed attempt must not alter the draft: the second request carries the same text,
        // including what was typed into the editor.
        QCOMPARE(repository->createRequests.at(1).questionText, repository->createRequests.at(0).questionText);
        // The retried ask ends too: a stream left open would hold its submission past the test.
        retry.feed->fail(std::make_exception_ptr(RailwayClientError::server("x", "The stream broke.", true)));
        tovan::test::spin();
    }

    void screenGoneMidStreamIsHarmless()
    {
        auto repository = std::make_shared<FakeCanvasRepository>();
        StreamScript script = StreamScript::open();
        repository->streams.push_back(script);
        // Declared before the view, which is given this clock on construction.
        tovan::test::ManualClock clock;
        tovan::QuizGapComposerView::Inputs in;
        in.repository = repository;
        in.canvasID = kComposerCanvas;
        in.principleID = kPrinciple;
        in.initialDraft = QStringLiteral("Why?");
        // Without a parent the view belongs to the test, which deletes it below. The QPointer
        // turns null on deletion and so confirms that it is gone.
        QPointer<tovan::QuizGapComposerView> view = new tovan::QuizGapComposerView(in, nullptr, clock);
        view->show();
        view->submitButton()->click();
        script.feed->push(created());
        tovan::test::spin();
        delete view.data();
        // The delta and the end of the stream arrive after the view and its widgets were
        // destroyed; reaching the checks below shows that neither was delivered to them.
        script.feed->push(delta("after"));
        script.feed->finish();
        tovan::test::spin();
        QVERIFY(view.isNull());
        QCOMPARE(repository->createRequests.size(), 1);
    }
};

// Registers the class with the test runner by name; the moc file that follows has to come after
// the class, whose full definition it uses.
TOVAN_TEST(QuizGapComposerTest)
#include "tst_QuizGapComposer.moc"
