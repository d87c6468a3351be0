#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinQuizzes.h"
#include "StandinServer.h"

#include "backend/client/RailwayCapabilitiesCall.h"
#include "backend/repositories/RailwayWorkspaceQuizRepository.h"
#include "foundation/UuidText.h"

#include <QTest>

using namespace tovan;
using namespace standintest;
using tovan::test::awaitTask;

namespace standinquizzes_test {

const QString kVerifier = QString(50, QLatin1Char('q'));
// Seed ids are known once a seed is read, so they are looked up when used.
QUuid workspaceID() { return standin::StandinStore::seedId(QStringLiteral("workspace:Cell Biology")); }
// These two ids are written out and must match the seed. With an id the overview does not list,
// saved() returns a default entry and the tests work on the wrong data.
const QUuid kQuiz = *uuid::parse(QStringLiteral("5eed0006-0000-4000-8000-000000000001"));
const QUuid kPracticeTest = *uuid::parse(QStringLiteral("5eed0006-0000-4000-8000-000000000002"));

// Builds the start request from the overview entry. The time limit is sent for a practice test
// only. Each call makes a new idempotency key, so when a second start returns the running attempt,
// that is because the attempt is still active and not because a request was repeated.
QuizAttemptStartRequest startOf(const SavedAssessment& saved)
{
    QuizAttemptStartRequest r;
    r.mode = saved.deliveryMode;
    if (saved.deliveryMode == QuizDeliveryMode::practiceTest)
        r.timeLimitSeconds = saved.timeLimitSeconds;
    r.idempotencyKey = uuid::make();
    return r;
}

// Callers fill either text or choice and pass {} for the other; both empty asks for a grading
// already made. The item is an index into the session's items and must be in range.
QuizResponseRequest answerOf(const QuizAttemptSessionResponse& session, int item, const QString& text,
                             const QString& choice)
{
    QuizResponseRequest r;
    r.attemptId = session.attempt.id;
    r.itemId = session.items.at(item).id;
    r.response = text;
    r.selectedChoice = choice;
    return r;
}

// The revision is the one the caller last saw, 0 before the first save. The position is fixed at
// 1, which is also the index of the item the drafts test edits.
QuizDraftSaveRequest draftOf(const QUuid& item, const QString& text, qint64 revision)
{
    QuizDraftSaveRequest r;
    r.itemId = item;
    r.responseText = text;
    r.currentPosition = 1;
    r.revision = revision;
    return r;
}

// The server error a task ended with; empty when it ended otherwise.
template <typename T> QString serverCode(QCoro::Task<T> task)
{
    // Success gives the empty string. A client error that did not come from the server gives the
    // name of its case, so a failed comparison shows what happened instead. Other exceptions pass
    // through to the test.
    try {
        awaitTask(std::move(task));
    } catch (const RailwayClientError& e) {
        return e.errorCase() == RailwayClientError::Case::server ? e.code() : RailwayClientError::caseName(e.errorCase());
    }
    return {};
}

// The seeded assessments through the app's own client and repository: every answer passes the
// client's contract check and acceptance rules.
class StandinQuizzesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;
    // Filled by init() and emptied by cleanup(), since it cannot exist without a signed-in client.
    std::optional<RailwayWorkspaceQuizRepository> m_repository;

    // Valid only between init() and cleanup(), as it dereferences the optional.
    const RailwayWorkspaceQuizRepository& quizzes() const { return *m_repository; }

    // Asks the server on every call, so it shows the effect of the request just made; an entry
    // kept from before would still hold the old attempt ids and counts.
    SavedAssessment saved(const QUuid& id) const
    {
        for (const SavedAssessment& s : awaitTask(quizzes().fetchWorkspaceQuizzes(workspaceID())).savedAssessments)
            if (s.id == id)
                return s;
        // An unknown id gives a default entry and no error, so a test that depends on the entry
        // compares its id first, as the generation test does.
        return {};
    }

private Q_SLOTS:
    void init()
    {
        m_server = seededStandin();
        QVERIFY(m_server);
        const Reply session = Wire(m_server->baseURL()).signIn(kVerifier);
        auto tokens = std::make_shared<Tokens>();
        tokens->access = session.json().value(QStringLiteral("access_token")).toString();
        tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
        tokens->base = m_server->baseURL();
        m_repository.emplace(clientFor(tokens));
    }
    void cleanup()
    {
        // The repository is dropped while the server still stands, so its client does not outlive
        // the server it talks to.
        m_repository.reset();
        m_server.reset();
    }

    void overviewListsTheSeededAssessments()
    {
        // The assessment contract must be announced as supported before the reads below mean
        // anything to the app.
        const APICapabilitiesResponse capabilities = awaitTask(fetchCapabilities(quizzes().client()));
        QVERIFY(capabilities.supportedContracts.contains(QStringLiteral("assessment-v1")));
        const WorkspaceQuizSnapshot snapshot = awaitTask(quizzes().fetchWorkspaceQuizzes(workspaceID()));
        QCOMPARE(snapshot.workspace.name, QStringLiteral("Cell Biology"));
        QCOMPARE(snapshot.sourceReadiness, QuizSourceReadiness::ready);
        QCOMPARE(snapshot.canvases.size(), 9); // the core two and the workspace seed's seven
        QCOMPARE(snapshot.principles.size(), 5);
        QCOMPARE(snapshot.savedAssessments.size(), 2);
        QCOMPARE(snapshot.totalSavedAssessmentCount, 2);
        const SavedAssessment test = saved(kPracticeTest);
        QCOMPARE(test.deliveryMode, QuizDeliveryMode::practiceTest);
        QCOMPARE(test.timeLimitSeconds, std::optional<qint64>(1200));
        QCOMPARE(test.questionCount, 5);
        // A seeded test starts with no attempt running and none completed; the later tests rely on
        // this when they compare these ids.
        QVERIFY(!test.activeAttemptId && !test.latestCompletedAttemptId);
        // A random id stands for a workspace that does not exist, and the refusal has to arrive as
        // a server code.
        QCOMPARE(serverCode(quizzes().fetchWorkspaceQuizzes(uuid::make())), QStringLiteral("not_found"));
    }

    void immediateQuizGradesFromTheSources()
    {
        const QuizAttemptSessionResponse session = awaitTask(quizzes().startQuizAttempt(kQuiz, startOf(saved(kQuiz))));
        QCOMPARE(session.attempt.mode, QuizDeliveryMode::quiz);
        QCOMPARE(session.items.size(), 3);
        QVERIFY(!session.resumed);
        // An immediate quiz has no time limit, so it has no deadline either, unlike the practice
        // test.
        QVERIFY(!session.attempt.deadlineAt);
        const QuizCitation citation = session.items[0].citations.value(0);
        QCOMPARE(citation.title, QStringLiteral("Cell Biology Primer"));
        QCOMPARE(citation.pageNumber, std::optional<qint64>(2));
        QVERIFY(session.items[0].targetPrinciple());

        // A choice question is answered through the choice alone; the text stays empty.
        const QuizResponseResult right = awaitTask(quizzes().submitQuizResponse(kQuiz, answerOf(session, 0, {}, "ATP")));
        QCOMPARE(right.result, QuizResult::correct);
        QVERIFY(!right.gap);
        const QuizResponseResult partly =
            awaitTask(quizzes().submitQuizResponse(kQuiz, answerOf(session, 2, "Fermentation makes only two ATP.", {})));
        // The answer names fermentation's two ATP but not the figure it is compared with, so it is
        // graded incomplete, with "thirty" as the one missing concept, and it opens a gap.
        QCOMPARE(partly.result, QuizResult::incomplete);
        QCOMPARE(partly.missingConcepts, QStringList{"thirty"});
        QVERIFY(partly.gap);
        // Asked again with empty answers (restoring feedback), the grading is the one already made.
        const QuizResponseResult again = awaitTask(quizzes().submitQuizResponse(kQuiz, answerOf(session, 2, {}, {})));
        // The same response id shows that the empty answer was not graded as a new one, which
        // would have replaced "incomplete" with a worse result.
        QCOMPARE(again.responseId, partly.responseId);
        QVERIFY(again.reused);

        // A second start while the attempt is active returns that attempt. Only items 0 and 2 have
        // been answered, so two gradings and two drafts come back for three items.
        const QuizAttemptSessionResponse resumed = awaitTask(quizzes().startQuizAttempt(kQuiz, startOf(saved(kQuiz))));
        QVERIFY(resumed.resumed);
        QCOMPARE(resumed.attempt.id, session.attempt.id);
        QCOMPARE(resumed.gradedResponses.size(), 2);
        // The answers stay with their items, so a reopened quiz shows what was answered.
        QCOMPARE(resumed.attempt.drafts.size(), 2);
        // Drafts are matched by item id, so the test does not depend on their order.
        for (const QuizAttemptDraft& draft : resumed.attempt.drafts) {
            QCOMPARE(draft.gradingStatus, QuizResponseGradingStatus::graded);
            if (draft.itemId == session.items[0].id)
                QCOMPARE(draft.selectedChoice, QStringLiteral("ATP"));
            else
                QCOMPARE(draft.responseText, QStringLiteral("Fermentation makes only two ATP."));
        }

        // Finished, it counts as a completion whose result can be opened again.
        QVERIFY(std::holds_alternative<QuizAttemptSessionResponse>(awaitTask(quizzes().finishQuizAttempt(kQuiz, session.attempt.id))));
        // Read again after finishing: the attempt moves from active to latest completed.
        const SavedAssessment done = saved(kQuiz);
        QCOMPARE(done.completedAttemptCount, 1);
        QCOMPARE(done.latestCompletedAttemptId, std::optional(session.attempt.id));
        QVERIFY(!done.activeAttemptId);
        const auto result = awaitTask(quizzes().fetchQuizAttempt(kQuiz, session.attempt.id));
        QCOMPARE(result.attempt.status, QuizAttemptStatus::completed);
        // Finishing also gives the unanswered item 1 a grading, which makes three, while the
        // drafts stay at the two answers actually given.
        QCOMPARE(result.gradedResponses.size(), 3);
        QCOMPARE(result.attempt.drafts.size(), 2);
    }

    void practiceTestDraftsFinishAndRetake()
    {
        const QuizAttemptSessionResponse session =
            awaitTask(quizzes().startQuizAttempt(kPracticeTest, startOf(saved(kPracticeTest))));
        QCOMPARE(session.attempt.timeLimitSeconds, std::optional<qint64>(1200));
        QVERIFY(session.attempt.deadlineAt);
        // Measured from the server's own time, so the clock of the test does not matter. The
        // second of tolerance covers rounding: 1199 to 1201 seconds pass.
        QVERIFY(qAbs(session.serverNow.secsTo(*session.attempt.deadlineAt) - 1200) <= 1);
        QCOMPARE(saved(kPracticeTest).activeAttemptId, std::optional(session.attempt.id));
        const QUuid attempt = session.attempt.id;
        // Item 1 is the only one answered in this test, so it is the only one that can be graded
        // right below.
        const QUuid diffusion = session.items[1].id;

        // Draft revisions: the first save is of revision 0, a save of an older revision is stale.
        const QuizDraftSaveResponse first =
            awaitTask(quizzes().saveQuizDraft(kPracticeTest, attempt, draftOf(diffusion, "By osmosis", 0)));
        // A save names the revision it edits and the server answers with the next one: 0 becomes
        // 1, a second save of 0 is refused as stale, and a save of 1 becomes 2.
        QCOMPARE(first.draft.revision, 1);
        QCOMPARE(first.currentPosition, 1);
        QCOMPARE(serverCode(quizzes().saveQuizDraft(kPracticeTest, attempt, draftOf(diffusion, "Elsewhere", 0))),
                 QStringLiteral("stale_draft"));
        QCOMPARE(awaitTask(quizzes().saveQuizDraft(kPracticeTest, attempt, draftOf(diffusion, "By diffusion", 1)))
                     .draft.revision,
                 2);
        const auto reread = awaitTask(quizzes().fetchQuizAttempt(kPracticeTest, attempt));
        // Both accepted saves were for the same item, so one draft remains. It holds the later
        // text, and the refused "Elsewhere" left no trace.
        QCOMPARE(reread.attempt.drafts.size(), 1);
        QCOMPARE(reread.attempt.drafts[0].responseText, QStringLiteral("By diffusion"));
        QCOMPARE(reread.attempt.currentPosition, 1);

        // Finishing: grading for two reads, then the result.
        const QuizFinishResponse finished = awaitTask(quizzes().finishQuizAttempt(kPracticeTest, attempt));
        // The answer is a variant: pending while the test is being graded, a whole session once
        // the result exists.
        QVERIFY(std::holds_alternative<QuizFinishPendingResponse>(finished));
        for (int poll = 0; poll < 2; ++poll) {
            // Each read counts towards the grading, so the number of reads matters: two say
            // grading and the third, after the loop, is completed. An extra read here would shift
            // the sequence.
            const auto grading = awaitTask(quizzes().fetchQuizAttempt(kPracticeTest, attempt));
            QCOMPARE(grading.attempt.status, QuizAttemptStatus::grading);
            QVERIFY(!grading.result);
        }
        const auto graded = awaitTask(quizzes().fetchQuizAttempt(kPracticeTest, attempt));
        QCOMPARE(graded.attempt.status, QuizAttemptStatus::completed);
        QVERIFY(graded.result);
        QCOMPARE(graded.result->itemCount, 5);
        // One of five items is supported, which gives the 20 percent in the history below (1 / 5 =
        // 0.2).
        QCOMPARE(graded.result->supportedCount, 1);
        QCOMPARE(graded.result->items[1].result, QuizResult::correct);
        // An item left blank is still part of the result, with this text in place of an answer.
        QCOMPARE(graded.result->items[0].submittedAnswerText(), QStringLiteral("No answer submitted"));
        QCOMPARE(graded.history.size(), 1);
        QCOMPARE(graded.history[0].scorePercent, 20);
        // Finishing a completed attempt again is harmless and returns its session, not another
        // pending answer.
        QVERIFY(std::holds_alternative<QuizAttemptSessionResponse>(
            awaitTask(quizzes().finishQuizAttempt(kPracticeTest, attempt))));
        QCOMPARE(saved(kPracticeTest).latestCompletedAttemptId, std::optional(attempt));

        QuizRetakeRequest retake;
        // A missed retake holds only the items not answered correctly: five items less the one
        // supported leaves four. Each links to the response it repeats through sourceResponseId.
        retake.mode = QuizRetakeMode::missed;
        retake.idempotencyKey = uuid::make();
        const auto next = awaitTask(quizzes().retakeQuizAttempt(kPracticeTest, attempt, retake));
        QVERIFY(next.attempt.id != attempt);
        QCOMPARE(next.attempt.parentAttemptId, std::optional(attempt));
        QCOMPARE(next.attempt.retakeMode, std::optional(QuizRetakeMode::missed));
        QCOMPARE(next.items.size(), 4);
        QVERIFY(next.attempt.items[0].sourceResponseId);
        QVERIFY(!next.result);
        // The new attempt is not finished yet, so it cannot be the parent of a retake. Once it has
        // been finished and graded below, the same parent is accepted.
        QCOMPARE(serverCode(quizzes().retakeQuizAttempt(kPracticeTest, next.attempt.id, retake)),
                 QStringLiteral("retake_parent_not_found"));

        // A full retake after the focused one is the whole test again, not the focused four.
        QVERIFY(std::holds_alternative<QuizFinishPendingResponse>(
            awaitTask(quizzes().finishQuizAttempt(kPracticeTest, next.attempt.id))));
        // Two reads while grading and a third that completes the attempt; without all three it
        // could not yet be retaken.
        for (int poll = 0; poll < 3; ++poll)
            awaitTask(quizzes().fetchQuizAttempt(kPracticeTest, next.attempt.id));
        retake.mode = QuizRetakeMode::full;
        // The request object is used again, so it needs a new key to count as a different retake.
        retake.idempotencyKey = uuid::make();
        const auto full = awaitTask(quizzes().retakeQuizAttempt(kPracticeTest, next.attempt.id, retake));
        QCOMPARE(full.attempt.retakeMode, std::optional(QuizRetakeMode::full));
        QCOMPARE(full.items.size(), 5);
        // A full retake starts from the test and not from earlier responses, so its items have no
        // source response.
        QVERIFY(!full.attempt.items[0].sourceResponseId);
    }

    void generationBuildsFromTheSourcesAndIsReused()
    {
        // A complete request: the practice test carries a time limit, and the canvas narrows the
        // sources to one notebook.
        QuizGenerationRequest request;
        request.workspaceId = workspaceID();
        request.deliveryMode = QuizDeliveryMode::practiceTest;
        request.timeLimitSeconds = 600;
        request.count = 8;
        request.types = {QuizItemType::multipleChoice, QuizItemType::shortAnswer, QuizItemType::explain};
        request.canvasId = standin::StandinStore::seedId(QStringLiteral("notebook:Membranes"));
        const QuizGenerationResponse made = awaitTask(quizzes().generateQuiz(request));
        QVERIFY(!made.reused);
        // The unchanged request must find the quiz just made. Any field altered between the two
        // calls would make this a different request.
        QVERIFY(awaitTask(quizzes().generateQuiz(request)).reused);
        const SavedAssessment entry = saved(made.quizSetId);
        // Guards the lines below, since saved() would return a default entry if the new quiz were
        // not listed.
        QCOMPARE(entry.id, made.quizSetId);
        QCOMPARE(entry.questionCount, 8);
        const auto session = awaitTask(quizzes().startQuizAttempt(made.quizSetId, startOf(entry)));
        QCOMPARE(session.items.size(), 8);
        // The requested types are spread over the items in order: the second item has the second
        // type of the list.
        QCOMPARE(session.items[1].type, QuizItemType::shortAnswer);
        for (const QuizSessionItem& item : session.items) {
            QCOMPARE(item.citations.size(), 1);
            QVERIFY(item.targetPrinciple());
        }
        // With no type left there is nothing to build, and the request is refused even though its
        // other fields are still valid.
        request.types.clear();
        QCOMPARE(serverCode(quizzes().generateQuiz(request)), QStringLiteral("invalid_request"));
    }

    // A generated choice question asks which statement a source makes: exactly one of its choices
    // is said by the source, and that one is graded right. Before, the other choices were the
    // scope's other sentences, said by the same source too, and choosing one was graded wrong.
    void generatedChoicesHoldOneStatementTheSourceMakes_data()
    {
        // An empty scope stands for the whole workspace; the other rows name a notebook by its
        // seed name.
        QTest::addColumn<QString>("scope");
        QTest::newRow("whole workspace") << QString();
        QTest::newRow("Energy in the Cell") << QStringLiteral("notebook:Energy in the Cell");
        QTest::newRow("Membranes") << QStringLiteral("notebook:Membranes");
    }
    void generatedChoicesHoldOneStatementTheSourceMakes()
    {
        QFETCH(QString, scope);
        QuizGenerationRequest request;
        request.workspaceId = workspaceID();
        request.deliveryMode = QuizDeliveryMode::quiz;
        // Twelve questions are asked for in each scope, a single notebook included, so the
        // generator has to fill the count from few sentences too.
        request.count = 12;
        request.types = {QuizItemType::multipleChoice};
        if (!scope.isEmpty())
            request.canvasId = standin::StandinStore::seedId(scope);
        const QuizGenerationResponse made = awaitTask(quizzes().generateQuiz(request));
        const auto session = awaitTask(quizzes().startQuizAttempt(made.quizSetId, startOf(saved(made.quizSetId))));
        QCOMPARE(session.items.size(), 12);
        // Collects what each source says, keyed by source id, in one folded string. Blanks and
        // case are evened out the same way for the choices below, so only the wording counts. The
        // blank after each sentence keeps neighbours from running together.
        QHash<QUuid, QString> told;
        for (const standin::Source* source : m_server->store().sourcesOf(workspaceID()))
            for (const standin::Sentence& sentence : source->sentences)
                told[source->id] += sentence.text.simplified().toCaseFolded() + u' ';
        for (int i = 0; i < session.items.size(); ++i) {
            const QuizSessionItem& item = session.items[i];
            QCOMPARE(item.citations.size(), 1);
            const QString text = told.value(item.citations.first().sourceId);
            // value() gives an empty string for an unknown source, so this catches a citation that
            // points outside the workspace.
            QVERIFY(!text.isEmpty());
            // With a single choice, "exactly one is supported" would hold without testing
            // anything.
            QVERIFY2(item.choices.size() >= 2, qPrintable(item.question));
            QStringList supported;
            for (const QString& choice : item.choices)
                if (text.contains(choice.simplified().toCaseFolded()))
                    supported << choice;
            // None supported would leave the question without a right answer, and two would make
            // one right answer count as wrong. On failure all the choices are printed.
            QVERIFY2(supported.size() == 1, qPrintable(item.choices.join(QStringLiteral(" | "))));
            // The supported choice was found from the source text alone, so a correct grading
            // shows that the server's answer key agrees with its sources.
            const QuizResponseResult graded =
                awaitTask(quizzes().submitQuizResponse(made.quizSetId, answerOf(session, i, {}, supported.first())));
            QCOMPARE(graded.result, QuizResult::correct);
        }
    }

    // A quoted answer closes its sentence once: a stop of its own is not followed by another.
    void quotedSentenceEndsInOneStop_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("sentence");
        // Has to equal the lead that the test function passes in, since it is part of the expected
        // sentence.
        const QString lead = QStringLiteral("Not quite: the answer is ");
        QTest::newRow("full stop") << QStringLiteral("The cell is the smallest unit of life.")
                                   << lead + QStringLiteral("“The cell is the smallest unit of life.”");
        QTest::newRow("question mark") << QStringLiteral("Why oxygen?") << lead + QStringLiteral("“Why oxygen?”");
        QTest::newRow("exclamation mark") << QStringLiteral("Oxygen!") << lead + QStringLiteral("“Oxygen!”");
        QTest::newRow("stop inside closing quote") << QStringLiteral("It is called “ATP.”")
                                                   << lead + QStringLiteral("“It is called “ATP.””");
        // The stop is last in the quote here and sits before the closing mark in the row above;
        // both count as an end, so nothing is added.
        QTest::newRow("stop after closing quote") << QStringLiteral("It is called “ATP”.")
                                                  << lead + QStringLiteral("“It is called “ATP”.”");
        QTest::newRow("ellipsis") << QStringLiteral("Glucose, then…") << lead + QStringLiteral("“Glucose, then…”");
        // Without a stop of its own the quote gets one after the closing mark: ATP becomes “ATP”.
        // with the stop outside.
        QTest::newRow("no stop") << QStringLiteral("ATP") << lead + QStringLiteral("“ATP”.");
        // The trailing blank is removed before the closing mark, so the result equals that of the
        // row above.
        QTest::newRow("no stop, trailing blank") << QStringLiteral("ATP ") << lead + QStringLiteral("“ATP”.");
    }
    void quotedSentenceEndsInOneStop()
    {
        QFETCH(QString, quote);
        QFETCH(QString, sentence);
        QCOMPARE(standin::quotedSentence(QStringLiteral("Not quite: the answer is "), quote), sentence);
    }

    // The verdict of a wrong choice quotes the answer and the source, each closed by one stop: an
    // answer that is a whole sentence is not followed by a second full stop.
    void aWrongChoiceIsToldInWholeSentences()
    {
        QuizGenerationRequest request;
        request.workspaceId = workspaceID();
        request.deliveryMode = QuizDeliveryMode::quiz;
        request.count = 3;
        request.types = {QuizItemType::multipleChoice};
        const QuizGenerationResponse made = awaitTask(quizzes().generateQuiz(request));
        const auto session = awaitTask(quizzes().startQuizAttempt(made.quizSetId, startOf(saved(made.quizSetId))));
        const QuizSessionItem& item = session.items.first();
        const QString quote = item.citations.first().quote;
        // A precondition of the expected text below: for a quote without a stop, the verdict would
        // need one after each closing mark.
        QVERIFY(quote.endsWith(u'.'));
        // The right choice is the quoted sentence itself, so any choice that differs from it is
        // wrong. The loop keeps the last such choice.
        QString wrongChoice;
        for (const QString& choice : item.choices)
            if (choice != quote)
                wrongChoice = choice;
        const QuizResponseResult wrong =
            awaitTask(quizzes().submitQuizResponse(made.quizSetId, answerOf(session, 0, {}, wrongChoice)));
        QCOMPARE(wrong.result, QuizResult::incorrect);
        // arg() fills both places marked %1 with the same quote, once as the answer and once as
        // the source's words. Each ends in its own full stop, so none follows the closing marks.
        QCOMPARE(wrong.feedback, QStringLiteral("Not quite: the answer is “%1” The source says: “%1”").arg(quote));
    }
};

// Stands inside the namespace so that the plain class name resolves; the generated moc code names
// the class in full and is included outside.
TOVAN_TEST(StandinQuizzesTest)

} // namespace standinquizzes_test

#include "tst_StandinQuizzes.moc"
