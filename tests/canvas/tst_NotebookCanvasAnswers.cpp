/*
 * Drives the notebook canvas model through asking and re-asking questions, against a fake
 * repository that replays scripted streams and snapshots. Each test builds its own fixture, queues
 * the replies, starts a submit or a re-answer, then compares the model's state with the calls the
 * repository recorded. A reply has to be queued before the call that consumes it. Where a test
 * needs to look at the middle of an answer, it keeps the stream open, feeds it by hand, and must
 * finish or fail it before awaiting the task. Silence is measured on a manual clock, so those
 * tests wait for no real time.
 */
#include "TestRegistry.h"

#include "ManualClock.h"

#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "TestAwait.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QThread>

using namespace tovan;
using namespace tovan::test;

namespace tst_notebookcanvasanswers {

// The model is declared last, so it is destroyed before the repository and the time it uses. Its
// clock callback captures `this`, so a fixture has to stay at the address where it was built.
struct NotebookCanvasAnswersFixture {
    FakeCanvasRepository repo;
    // Read through the callback each time the model asks for the time. The `ManualClock` parameter
    // of reanswerWatched hides this member and serves the silence timers instead.
    QDateTime clock = fixedNow();
    std::unique_ptr<NotebookCanvasModel> model;

    // Starts with question 1 unless a test passes its own list, which is how tests choose the
    // status a card begins in.
    explicit NotebookCanvasAnswersFixture(QList<CanvasQuestion> questions = {makeQuestion(1)})
        : model(std::make_unique<NotebookCanvasModel>(notebookUuid(), std::nullopt, std::nullopt, repo,
                                                      [this] { return clock; }))
    {
        NotebookCanvasSnapshot s = makeSnapshot(std::move(questions));
        // Gap 1 is part of the snapshot, so a test that sets makeGap(1).id in the composer names a
        // gap the model has been given.
        s.gaps = {makeGap(1)};
        model->applySnapshot(s);
    }
    // The created/completed pair the backend sends for a question asked under `id`.
    static QList<CanvasStreamEvent> answered(const QUuid& id, const QString& text = QStringLiteral("Why?"))
    {
        // Question 5 only supplies the remaining fields; the id and text are overwritten. The
        // citation below is still made with number 5, yet successfulAnswer expects it under `id`,
        // so the completed question decides where citations are filed.
        CanvasQuestion q = makeQuestion(5, CanvasAnswerStatus::streaming);
        q.id = id;
        q.questionText = text;
        CanvasQuestion done = q;
        done.answerStatus = CanvasAnswerStatus::ready;
        done.answerText = QStringLiteral("Because.");
        // Tests pick these by position: 0 is created, 1 the delta, 2 completed. Changing the order
        // would break them without a compile error.
        return {CanvasStreamEvent::created(q, false), CanvasStreamEvent::delta(id, QStringLiteral("Be")),
                CanvasStreamEvent::completed(done, {QStringLiteral("Next?")}, {makeCitation(1, 5)})};
    }
    // Sends the composer as it stands over a stream that the test feeds; returns the sent key.
    QUuid submitOpen(StreamScript& script, QCoro::Task<void>& task)
    {
        // The repository receives a copy of the script, while the test goes on feeding its own.
        // That works because both copies share one feed.
        script = StreamScript::open();
        repo.streams.push_back(script);
        task = model->submit();
        // Lets the submission run until it has issued its request. Reading the last request before
        // that could hit an empty list.
        spin();
        // The key doubles as the id of the provisional card, so callers use it to look up the
        // question before the backend has answered.
        return repo.createRequests.last().idempotencyKey;
    }
    // A re-answer of question 1 over a stream the test feeds, the patience (4 s) running on `clock`.
    bool reanswerWatched(ManualClock& clock, StreamScript& script, QCoro::Task<void>& task)
    {
        // The patience has to be in place before the re-answer starts, since the watch for silence
        // is set while that attempt runs.
        model->setAnswerPatience(std::chrono::milliseconds(4000), &clock);
        script = StreamScript::open();
        repo.streams.push_back(script);
        task = model->reanswer(uuidN(1));
        // One pending timer shows that the silence watch is set, so a later advance of the clock
        // counts against it. The result is false if that does not happen in time, which is why
        // callers verify it.
        return spinUntil([&] { return clock.pendingTimers() == 1; });
    }
    void submitFailingBeforeConfirmation()
    {
        // The stream breaks without delivering a single event, so no created event can confirm the
        // question. The composer must hold a draft that submit accepts; a refused draft would
        // leave this script queued for a later call.
        repo.streams.push_back(StreamScript::failing({}, TransportError(TransportError::Kind::timedOut)));
        awaitTask(model->submit());
    }
};

} // namespace tst_notebookcanvasanswers

using tst_notebookcanvasanswers::NotebookCanvasAnswersFixture;

// Qt Test runs the private slots and calls a slot ending in _data first to supply the rows for its
// namesake. Since no fixture is shared, no model state passes from one test or row to the next.
class NotebookCanvasAnswersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives one reason to refuse. The blank draft has a ready parent, so only the text
    // can be at fault; the other rows have a good draft, so only the parent's status can be. An
    // empty message stands for a refusal without an error.
    void refusals_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<CanvasAnswerStatus>("parentStatus");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank") << " \n\t " << CanvasAnswerStatus::ready << QString();
        QTest::newRow("pending") << "Why?" << CanvasAnswerStatus::pending << NotebookCanvasModel::parentPendingText();
        QTest::newRow("streaming") << "Why?" << CanvasAnswerStatus::streaming << NotebookCanvasModel::parentPendingText();
        QTest::newRow("stale") << "Why?" << CanvasAnswerStatus::stale << NotebookCanvasModel::parentStaleText();
        QTest::newRow("error") << "Why?" << CanvasAnswerStatus::error << NotebookCanvasModel::parentFailedText();
    }
    // A refusal must cost the user nothing: no request goes out, no card appears, and the draft
    // and its passage stay in the composer.
    void refusals()
    {
        QFETCH(QString, draft);
        QFETCH(CanvasAnswerStatus, parentStatus);
        QFETCH(QString, message);
        NotebookCanvasAnswersFixture f({makeQuestion(1, parentStatus)});
        f.model->setComposerText(draft);
        f.model->setComposerParentID(uuidN(1));
        f.model->setComposerAnchor(passageAnchor(std::nullopt, QStringLiteral("q")));
        awaitTask(f.model->submit());
        QVERIFY(f.repo.createRequests.isEmpty());
        // An absent error becomes an empty string here, which is what the blank row expects.
        QCOMPARE(f.model->mutationError().value_or(QString()), message);
        QCOMPARE(f.model->composerText(), draft);
        QVERIFY(f.model->composerAnchor());
        QCOMPARE(f.model->questions().size(), 1);
    }

    void secondSendWhileSubmittingDoesNothing()
    {
        // The first stream is left open, so the model is still submitting when the second send
        // comes.
        NotebookCanvasAnswersFixture f;
        f.model->setComposerText(QStringLiteral("Why?"));
        StreamScript script;
        QCoro::Task<void> task;
        f.submitOpen(script, task);
        QVERIFY(f.model->submitting());
        // A fresh, non-blank draft rules out the blank-text refusal, so the running submission is
        // the only reason left for the second send to do nothing.
        f.model->setComposerText(QStringLiteral("Another"));
        awaitTask(f.model->submit());
        QCOMPARE(f.repo.createRequests.size(), 1);
        // Ending the stream lets the first submission return. Awaiting the task with the feed
        // still open would have nothing to wait for.
        script.feed->finish();
        awaitTask(std::move(task));
    }

    // The columns say which optional composer inputs are set; the edge type, source and principle
    // are set in every row. This shows which values are dropped when the input they depend on is
    // missing.
    void requestFields_data()
    {
        QTest::addColumn<bool>("parent");
        QTest::addColumn<bool>("passage");
        QTest::addColumn<bool>("images");
        QTest::addColumn<bool>("gap");
        QTest::newRow("no parent, tangent shown") << false << false << false << false;
        QTest::newRow("parent") << true << false << false << false;
        QTest::newRow("images only") << false << false << true << false;
        QTest::newRow("passage and images") << true << true << true << false;
        QTest::newRow("principle without gap") << true << false << false << false;
        QTest::newRow("gap") << true << false << false << true;
    }
    void requestFields()
    {
        QFETCH(bool, parent);
        QFETCH(bool, passage);
        QFETCH(bool, images);
        QFETCH(bool, gap);
        NotebookCanvasAnswersFixture f;
        // The spaces and line break around the text must be gone in the request, which carries
        // "Why?".
        f.model->setComposerText(QStringLiteral("  Why?\n"));
        f.model->setComposerEdgeType(CanvasEdgeType::tangent);
        f.model->setComposerSourceID(uuidN(400));
        f.model->setComposerPrincipleID(uuidN(600));
        if (parent)
            f.model->setComposerParentID(uuidN(1));
        const CanvasQuestionAttachment image{QStringLiteral("file-1"), QStringLiteral("a.png"),
                                             QStringLiteral("image/png"), 3, QStringLiteral("data:image/png;base64,AAAA")};
        if (passage)
            f.model->setComposerAnchor([] {
                CanvasSourceAnchor a = passageAnchor(3, QStringLiteral("q"));
                a.attachments = QList<CanvasQuestionAttachment>{}; // the passage's own images are never sent
                return a;
            }());
        if (images)
            f.model->setComposerAttachments({image});
        if (gap)
            f.model->setComposerGapID(makeGap(1).id);
        // A stream that ends without events is enough, because the request is recorded when the
        // stream is asked for and the outcome of the submission is not checked here.
        f.repo.streams.push_back(StreamScript::finishing({}));
        awaitTask(f.model->submit());
        const CanvasQuestionCreateRequest r = f.repo.createRequests.first();
        QCOMPARE(r.questionText, QStringLiteral("Why?"));
        QCOMPARE(r.canvasId, notebookUuid());
        QCOMPARE(r.sourceId, uuidN(400));
        // The composer holds a tangent edge in every row, but a relationship needs a question to
        // relate to, so without a parent the request carries no edge type.
        QCOMPARE(r.edgeType.has_value(), parent);
        if (parent)
            QCOMPARE(*r.edgeType, CanvasEdgeType::tangent);
        // Images alone also need an anchor to travel in. In the "images only" row the anchor is
        // present with attachments but no quote; with neither a passage nor images there is no
        // anchor.
        QCOMPARE(r.sourceAnchor.has_value(), passage || images);
        if (r.sourceAnchor) {
            QCOMPARE(r.sourceAnchor->quoteText.has_value(), passage);
            QCOMPARE(r.sourceAnchor->attachments.has_value(), images);
        }
        QCOMPARE(r.gapId.has_value(), gap);
        QCOMPARE(r.principleId.has_value(), gap); // a principle travels only with its gap
        // The request leaves the card's position unset.
        QVERIFY(!r.layoutX && !r.layoutY);
    }

    void successfulAnswer()
    {
        // Follows one question from send to completion, with a parent, a principle and a gap set
        // so that the clean-up of the composer can be checked at the end.
        NotebookCanvasAnswersFixture f;
        f.model->setComposerText(QStringLiteral("Why?"));
        f.model->setComposerParentID(uuidN(1));
        f.model->setComposerPrincipleID(uuidN(600));
        f.model->setComposerGapID(makeGap(1).id);
        StreamScript script;
        QCoro::Task<void> task;
        const QUuid id = f.submitOpen(script, task);
        // The optimistic card, selected, streaming, with the "exploring" context.
        QCOMPARE(f.model->questions().last().id, id);
        QCOMPARE(f.model->questions().last().answerStatus, CanvasAnswerStatus::streaming);
        QCOMPARE(f.model->selectedQuestionID(), id);
        QCOMPARE(f.model->expandedQuestionID(), id);
        QCOMPARE(f.model->questionGapContextsByQuestion().value(id).status, QStringLiteral("exploring"));
        QCOMPARE(f.model->questionGapContextsByQuestion().value(id).principleTopicId, uuidN(600));
        QVERIFY(f.model->composerText().isEmpty());
        QCOMPARE(f.model->composerParentID(), uuidN(1)); // kept while streaming

        const QList<CanvasStreamEvent> events = NotebookCanvasAnswersFixture::answered(id);
        // The spy starts after the provisional card was added, so it counts only list changes
        // caused by the stream. The created event has the id of that card and must not add
        // another.
        QSignalSpy list(f.model.get(), &NotebookCanvasModel::questionsChanged);
        script.feed->push(events.at(0));
        script.feed->push(events.at(1));
        // Events are consumed on the event loop, so the test has to turn it until the delta shows
        // up in the preview.
        QVERIFY(spinUntil([&] { return f.model->streamingText().value(id) == QStringLiteral("Be"); }));
        QCOMPARE(list.count(), 0); // replaced in place
        // Question 1 from the fixture plus the new one.
        QCOMPARE(f.model->questions().size(), 2);
        // Typed while the answer is still streaming, to show that completion leaves a new draft
        // alone.
        f.model->setComposerText(QStringLiteral("typed meanwhile"));
        script.feed->push(events.at(2));
        script.feed->finish();
        awaitTask(std::move(task));
        QVERIFY(!f.model->submitting());
        QVERIFY(!f.model->streamingText().contains(id));
        QCOMPARE(f.model->question(id)->answerStatus, CanvasAnswerStatus::ready);
        QCOMPARE(f.model->citationsByQuestion().value(id).size(), 1);
        QCOMPARE(f.model->followupsByQuestion().value(id), QStringList{"Next?"});
        // After completion the composer points at the question just answered, so the next one
        // becomes its follow-up. The principle and gap belonged to the finished question and are
        // cleared.
        QCOMPARE(f.model->composerParentID(), id);
        QVERIFY(!f.model->composerPrincipleID() && !f.model->composerGapID());
        QCOMPARE(f.model->composerText(), QStringLiteral("typed meanwhile"));
        QVERIFY(f.model->confirmedQuestionIDs().contains(id));
    }

    void createdWithAnotherID()
    {
        // The backend may confirm a question under an id other than the key that was sent.
        // Whatever the model filed under the key then has to move to the new id, or the selection,
        // preview and gap context would point at a card that no longer exists.
        NotebookCanvasAnswersFixture f;
        f.model->setComposerText(QStringLiteral("Why?"));
        f.model->setComposerPrincipleID(uuidN(600));
        f.model->setComposerGapID(makeGap(1).id);
        StreamScript script;
        QCoro::Task<void> task;
        const QUuid id = f.submitOpen(script, task);
        // Makes the provisional card the parent of the next draft, so that the move to the new id
        // can be seen here too.
        f.model->setComposerParentID(id);
        // Text that arrives under the old id before the created event must survive the move, so
        // the preview is expected as "So " under question 50.
        script.feed->push(CanvasStreamEvent::delta(id, QStringLiteral("So ")));
        const QList<CanvasStreamEvent> events = NotebookCanvasAnswersFixture::answered(uuidN(50));
        script.feed->push(events.at(0));
        QVERIFY(spinUntil([&] { return f.model->question(uuidN(50)).has_value(); }));
        // The provisional card is replaced, not kept beside the confirmed one.
        QVERIFY(!f.model->question(id));
        QCOMPARE(f.model->questions().last().id, uuidN(50));
        QCOMPARE(f.model->selectedQuestionID(), uuidN(50));
        QCOMPARE(f.model->expandedQuestionID(), uuidN(50));
        QCOMPARE(f.model->composerParentID(), uuidN(50));
        QCOMPARE(f.model->questionGapContextsByQuestion().value(uuidN(50)).questionId, uuidN(50));
        QVERIFY(!f.model->questionGapContextsByQuestion().contains(id));
        QCOMPARE(f.model->streamingText().value(uuidN(50)), QStringLiteral("So "));
        script.feed->finish();
        awaitTask(std::move(task));
    }

    // What the backend does not hold yet: the draft, or while the composer is empty the question
    // on its way until a created event confirms it; a draft typed meanwhile comes first.
    void unsentText()
    {
        NotebookCanvasAnswersFixture f;
        QCOMPARE(f.model->unsentText(), QString());
        // A draft of nothing but whitespace counts as nothing to lose.
        f.model->setComposerText(QStringLiteral("  \n"));
        QCOMPARE(f.model->unsentText(), QString());
        f.model->setComposerText(QStringLiteral(" Why? "));
        // A draft is returned exactly as typed, spaces included. Once sent, the same text comes
        // back trimmed, as the request carries it.
        QCOMPARE(f.model->unsentText(), QStringLiteral(" Why? "));

        StreamScript script;
        QCoro::Task<void> task;
        const QUuid id = f.submitOpen(script, task);
        QCOMPARE(f.model->composerText(), QString());
        QCOMPARE(f.model->unsentText(), QStringLiteral("Why?"));
        f.model->setComposerText(QStringLiteral("And then?"));
        QCOMPARE(f.model->unsentText(), QStringLiteral("And then?"));
        // Empties the composer again so that the question on its way would show if it still
        // counted as unsent. Only then does the check after the created event prove anything.
        f.model->setComposerText(QString());
        script.feed->push(NotebookCanvasAnswersFixture::answered(id).at(0));
        QVERIFY(spinUntil([&] { return f.model->confirmedQuestionIDs().contains(id); }));
        QCOMPARE(f.model->unsentText(), QString());
        script.feed->finish();
        awaitTask(std::move(task));
        // The stream ended without a completed answer, but the question was confirmed, so its text
        // is not offered as unsent again.
        QCOMPARE(f.model->unsentText(), QString());

        // A failure before confirmation hands the draft back to the composer.
        f.model->setComposerParentID(std::nullopt);
        // The parent is cleared first because submit refuses a parent whose answer is unfinished
        // or failed, and this part needs the question to be sent.
        f.model->setComposerText(QStringLiteral("Lost?"));
        f.submitFailingBeforeConfirmation();
        QCOMPARE(f.model->unsentText(), QStringLiteral("Lost?"));
    }

    void failureBeforeConfirmationRollsBack()
    {
        // Before the created event the backend has confirmed nothing, so a failure undoes the
        // send: the provisional card goes, question 1 is selected and expanded again, and the
        // composer gets its text, parent, passage and images back.
        NotebookCanvasAnswersFixture f;
        const CanvasSourceAnchor anchor = passageAnchor(2, QStringLiteral("passage"));
        const CanvasQuestionAttachment image{QStringLiteral("file-1"), QStringLiteral("a.png"),
                                             QStringLiteral("image/png"), 3, QStringLiteral("data:image/png;base64,AAAA")};
        f.model->setComposerText(QStringLiteral(" Why? "));
        f.model->setComposerParentID(uuidN(1));
        f.model->setComposerAnchor(anchor);
        f.model->setComposerAttachments({image});
        f.submitFailingBeforeConfirmation();
        QCOMPARE(f.model->questions().size(), 1);
        QCOMPARE(f.model->selectedQuestionID(), uuidN(1));
        QCOMPARE(f.model->expandedQuestionID(), uuidN(1));
        QCOMPARE(f.model->composerParentID(), uuidN(1));
        QCOMPARE(f.model->mutationError(), TransportError(TransportError::Kind::timedOut).message());
        // The text comes back from the request and so is trimmed: " Why? " returns as "Why?".
        QCOMPARE(f.model->composerText(), QStringLiteral("Why?"));
        QCOMPARE(f.model->composerAnchor(), anchor);
        QCOMPARE(f.model->composerAttachments(), QList<CanvasQuestionAttachment>{image});
        // The failed request is kept whole, including its key, so that sending it again unchanged
        // can repeat it exactly.
        QCOMPARE(f.model->retryRequest(), f.repo.createRequests.first());
        QVERIFY(!f.model->submitting());
    }

    // Each row changes at most one part of the question between two failed sends. An empty change
    // leaves the restored composer as it is.
    void keyReuse_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sameKey");
        QTest::newRow("unchanged") << "" << true;
        QTest::newRow("relationship") << "edge" << false;
        QTest::newRow("passage") << "passage" << false;
        QTest::newRow("attachment") << "image" << false;
        QTest::newRow("text") << "text" << false;
    }
    // A repeated idempotency key marks a request as the same one sent again, so it may be reused
    // only while the content is the same. If an edited question kept the old key, a backend that
    // had already seen it could take the two for one.
    void keyReuse()
    {
        QFETCH(QString, change);
        QFETCH(bool, sameKey);
        NotebookCanvasAnswersFixture f;
        f.model->setComposerText(QStringLiteral("Why?"));
        f.model->setComposerParentID(uuidN(1));
        f.submitFailingBeforeConfirmation();
        if (change == "edge")
            f.model->setComposerEdgeType(CanvasEdgeType::tangent);
        else if (change == "passage")
            f.model->setComposerAnchor(passageAnchor(std::nullopt, QStringLiteral("q")));
        else if (change == "image")
            f.model->setComposerAttachments({CanvasQuestionAttachment{QStringLiteral("file-2"), "b.png", "image/png", 1, "data:,"}});
        else if (change == "text")
            f.model->setComposerText(QStringLiteral("Why not?"));
        // The first failure put the text and parent back into the composer, so this send needs
        // nothing retyped. The "unchanged" row relies on that.
        f.submitFailingBeforeConfirmation();
        QCOMPARE(f.repo.createRequests.size(), 2);
        QCOMPARE(f.repo.createRequests.at(1).idempotencyKey == f.repo.createRequests.at(0).idempotencyKey, sameKey);
        // With the key kept, the rest of the request must match as well, not just the key.
        if (sameKey)
            QCOMPARE(f.repo.createRequests.at(1), f.repo.createRequests.at(0));
    }

    void failureAfterConfirmation_data()
    {
        QTest::addColumn<bool>("otherID");
        QTest::addColumn<bool>("endsWithError");
        QTest::newRow("same id, backend failure") << false << true;
        QTest::newRow("same id, ends without completion") << false << false;
        // Mend: a created event under another id confirms too.
        QTest::newRow("other id, backend failure") << true << true;
    }
    // Once a created event has arrived the question exists on the backend, so a failure belongs to
    // its card: the card stays with an error, the composer stays empty and no request is kept for
    // sending again. Rolling back here would invite the user to ask the same question twice.
    void failureAfterConfirmation()
    {
        QFETCH(bool, otherID);
        QFETCH(bool, endsWithError);
        NotebookCanvasAnswersFixture f;
        f.model->setComposerText(QStringLiteral("Why?"));
        StreamScript script;
        QCoro::Task<void> task;
        const QUuid sentID = f.submitOpen(script, task);
        const QUuid createdID = otherID ? uuidN(50) : sentID;
        // The created event and the end of the stream are queued together. They are read in order,
        // so the question is confirmed before the failure is seen.
        script.feed->push(NotebookCanvasAnswersFixture::answered(createdID).at(0));
        const RailwayClientError backend = RailwayClientError::server("openai_stream_failed", "The model stopped.", true);
        if (endsWithError)
            script.feed->fail(std::make_exception_ptr(backend));
        else
            script.feed->finish();
        awaitTask(std::move(task));
        // A stream that simply ends without a completed event is no success; it is reported as an
        // invalid response.
        const QString expected = endsWithError ? backend.message() : RailwayClientError::invalidResponse().message();
        QCOMPARE(f.model->questionErrors().value(createdID), expected);
        QCOMPARE(f.model->question(createdID)->answerStatus, CanvasAnswerStatus::error);
        QVERIFY(!f.model->streamingText().contains(createdID));
        QVERIFY(!f.model->retryRequest());
        QVERIFY(f.model->composerText().isEmpty());
        QVERIFY(!f.model->mutationError());
        QVERIFY(!f.model->submitting());
    }

    void reanswerGuards()
    {
        // Question 1 is already streaming and question 9 does not exist, so neither may reach the
        // repository. Question 2 is ready and serves for the check that a running re-answer is not
        // started twice.
        NotebookCanvasAnswersFixture f({makeQuestion(1, CanvasAnswerStatus::streaming), makeQuestion(2)});
        awaitTask(f.model->reanswer(uuidN(1)));
        awaitTask(f.model->reanswer(uuidN(9)));
        QVERIFY(f.repo.calls.isEmpty());
        StreamScript script = StreamScript::open();
        f.repo.streams.push_back(script);
        auto first = f.model->reanswer(uuidN(2));
        // Gives the re-answer its turn, so that it is registered and its card is streaming before
        // the second request arrives.
        spin();
        QVERIFY(f.model->answerRequests().contains(uuidN(2)));
        QCOMPARE(f.model->question(uuidN(2))->answerStatus, CanvasAnswerStatus::streaming);
        awaitTask(f.model->reanswer(uuidN(2)));
        QCOMPARE(f.repo.calls, QStringList{"answer:" + uuidTextN(2) + ":0"}); // ready: straight to a new stream
        CanvasQuestion done = makeQuestion(2);
        // The raised revision lets the test tell the new answer from the one the card started
        // with.
        done.answerRevision = 2;
        script.feed->push(CanvasStreamEvent::completed(done, {}, {}));
        script.feed->finish();
        awaitTask(std::move(first));
        QVERIFY(f.model->answerRequests().isEmpty());
        QCOMPARE(f.model->question(uuidN(2))->answerRevision, 2);
        QVERIFY(f.model->citationsByQuestion().value(uuidN(2)).isEmpty());
        // value() also returns an empty list for a missing key, so the check above cannot tell the
        // two apart. This one shows that completion stored an entry that is known to be empty.
        QVERIFY(f.model->citationsByQuestion().contains(uuidN(2)));
    }

    // A re-answer whose stream goes silent past the patience is marked so; a request then stops that
    // stream and asks again (one that comes while the stream still talks does nothing), and the
    // answer that comes on the new stream stands.
    void aSilentReanswerIsAskedAgain()
    {
        using namespace std::chrono_literals;
        NotebookCanvasAnswersFixture f;
        ManualClock clock;
        StreamScript first;
        QCoro::Task<void> task;
        // The checks below count from the moment the watch is set, so the clock must not be
        // advanced before this has succeeded.
        QVERIFY(f.reanswerWatched(clock, first, task));
        // No time has passed on the clock yet, so the stream is not silent and this request must
        // not open another one.
        awaitTask(f.model->reanswer(uuidN(1)));
        QCOMPARE(f.repo.calls.size(), 1);
        QSignalSpy silence(f.model.get(), &NotebookCanvasModel::answerSilenceChanged);
        // Probes both sides of the 4000 ms patience: at 3999 ms the answer is still awaited, and
        // one more millisecond marks it silent, with a single signal.
        clock.advance(3999ms);
        QVERIFY(!f.model->isAnswerSilent(uuidN(1)));
        clock.advance(1ms);
        QVERIFY(f.model->isAnswerSilent(uuidN(1)));
        QCOMPARE(silence.size(), 1);

        StreamScript second = StreamScript::open();
        f.repo.streams.push_back(second);
        // This call returns although the second stream is still open. The task started first
        // carries on with the new stream, which is why it is awaited only after that stream has
        // finished.
        awaitTask(f.model->reanswer(uuidN(1)));
        const QString asked = "answer:" + uuidTextN(1) + ":0";
        QVERIFY(spinUntil([&] { return f.repo.calls == QStringList{asked, asked}; }));
        // The silent stream must be cancelled, or a late answer on it could compete with the new
        // one.
        QVERIFY(first.feed->isCancelled());
        QVERIFY(!f.model->isAnswerSilent(uuidN(1)));
        QCOMPARE(f.model->question(uuidN(1))->answerStatus, CanvasAnswerStatus::streaming);
        CanvasQuestion done = makeQuestion(1);
        done.answerRevision = 2;
        second.feed->push(CanvasStreamEvent::completed(done, {}, {}));
        second.feed->finish();
        awaitTask(std::move(task));
        QCOMPARE(f.model->question(uuidN(1))->answerRevision, 2);
        // Stopping the first stream was deliberate, so its cancellation must not appear as an
        // error on the card.
        QVERIFY(!f.model->questionErrors().contains(uuidN(1)));
        QVERIFY(f.model->answerRequests().isEmpty());
    }

    // Asked again while silent, the stream still ends well (its answer was already on the way): the
    // request to ask again ends with that attempt. A later attempt that fails, wherever it lives in
    // memory, is reported, never sent again unseen.
    void aRetryThatEndedWellLeavesNoRetryBehind()
    {
        using namespace std::chrono_literals;
        NotebookCanvasAnswersFixture f;
        ManualClock clock;
        StreamScript first;
        QCoro::Task<void> task;
        QVERIFY(f.reanswerWatched(clock, first, task));
        // Reaches the patience in one step; without the silent state the next request would be
        // ignored and leave nothing to test.
        clock.advance(4000ms);
        QVERIFY(f.model->isAnswerSilent(uuidN(1)));
        awaitTask(f.model->reanswer(uuidN(1))); // ask again …
        CanvasQuestion done = makeQuestion(1);
        done.answerRevision = 2;
        first.feed->push(CanvasStreamEvent::completed(done, {}, {})); // … as the answer arrives
        first.feed->finish();
        awaitTask(std::move(task));
        const QString asked = "answer:" + uuidTextN(1) + ":0";
        // A single call shows that the answer arriving on the old stream was accepted and no
        // second stream was opened.
        QCOMPARE(f.repo.calls, QStringList{asked});
        QCOMPARE(f.model->question(uuidN(1))->answerRevision, 2);
        // A request to ask again that outlived its attempt could be taken up by a later one, which
        // would then resend without anyone asking.
        QCOMPARE(f.model->pendingAnswerRetries(), 0);

        // Later attempts fail: new questions before the backend confirms them, and the same
        // question asked again. Each is sent once and reported.
        CanvasQuestion blank = makeQuestion(1, CanvasAnswerStatus::error);
        // The backend copy is failed and blank, so a check of the snapshot cannot rescue the card
        // with a finished answer. As the fallback it serves however many checks the rounds below
        // make.
        blank.answerText = QStringLiteral(" ");
        f.repo.snapshots.setFallback(makeSnapshot({blank}));
        // Several rounds give new attempts the chance to land in memory the finished attempt used,
        // where a leftover keyed by address would be found again.
        for (int round = 1; round <= 8; ++round) {
            // A text of its own for each round lets the calls be counted per question: exactly one
            // "ask" for each.
            const QString text = QStringLiteral("Why %1?").arg(round);
            f.model->setComposerParentID(std::nullopt);
            f.model->setComposerText(text);
            f.submitFailingBeforeConfirmation();
            QVERIFY2(f.repo.calls.count(QStringLiteral("ask:") + text) == 1, qPrintable(f.repo.calls.join(u' ')));
            QCOMPARE(f.model->mutationError(), TransportError(TransportError::Kind::timedOut).message());

            f.repo.streams.push_back(StreamScript::failing({}, RailwayClientError::server("x", "Stream broke.", true)));
            awaitTask(f.model->reanswer(uuidN(1)));
            // The first answer call was made before the loop and each round adds one, so round 1
            // expects 2 calls and round 8 expects 9. A hidden resend would raise the count.
            QVERIFY2(f.repo.calls.count(asked) == 1 + round, qPrintable(f.repo.calls.join(u' ')));
            QCOMPARE(f.model->questionErrors().value(uuidN(1)), QStringLiteral("Stream broke."));
            QVERIFY(f.model->answerRequests().isEmpty());
        }
        QCOMPARE(f.model->pendingAnswerRetries(), 0);
    }

    // Many small events set no timer each: the watch for silence is set once and moved on only when
    // it comes due (set and cancelled per event, it cost two system calls an event).
    void manyEventsSetTheSilenceWatchOnce()
    {
        using namespace std::chrono_literals;
        NotebookCanvasAnswersFixture f;
        ManualClock clock;
        f.model->setAnswerPatience(4000ms, &clock);
        QList<CanvasStreamEvent> events;
        // With the completed event this makes 501 events, each of which counts as a sign of life
        // for the silence watch.
        for (int i = 0; i < 500; ++i)
            events << CanvasStreamEvent::delta(uuidN(1), QStringLiteral("ab"));
        CanvasQuestion done = makeQuestion(1);
        done.answerRevision = 2;
        events << CanvasStreamEvent::completed(done, {}, {});
        f.repo.streams.push_back(StreamScript::finishing(events));
        // Setting up the patience may already have touched the timers, so the count is taken
        // relative to this point.
        const int before = clock.rearms();
        awaitTask(f.model->reanswer(uuidN(1)));
        QCOMPARE(f.model->question(uuidN(1))->answerRevision, 2);
        // The bound leaves room for a few timers at the start and end but fails clearly if each of
        // the 501 events sets its own.
        QVERIFY2(clock.rearms() - before < 10, qPrintable(QString::number(clock.rearms() - before)));
        QVERIFY(!f.model->isAnswerSilent(uuidN(1)));
    }

    // The expected calls show the order. A failed card looks at the snapshot first, since the
    // answer may have been finished there in the meantime; a ready card goes straight to a new
    // stream and looks at the snapshot only after that fails.
    void reanswerReconciles_data()
    {
        QTest::addColumn<CanvasAnswerStatus>("status");
        QTest::addColumn<QString>("backendAnswer"); // empty: still failed on the backend
        QTest::addColumn<bool>("streamFails");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<CanvasAnswerStatus>("expected");
        const QString answer = "answer:" + uuidTextN(1) + ":0";
        QTest::newRow("failed card finished on the backend")
            << CanvasAnswerStatus::error << "Done." << false << QStringList{"snapshot"} << CanvasAnswerStatus::ready;
        // An answer made only of spaces counts as no answer, so the check leads on to a new
        // stream.
        QTest::newRow("failed card, backend blank: new stream")
            << CanvasAnswerStatus::error << "  " << false << QStringList{"snapshot", answer} << CanvasAnswerStatus::ready;
        QTest::newRow("ready card, stream fails, same revision")
            << CanvasAnswerStatus::ready << "Answer 1" << true << QStringList{answer, "snapshot"}
            << CanvasAnswerStatus::stale;
    }
    void reanswerReconciles()
    {
        QFETCH(CanvasAnswerStatus, status);
        QFETCH(QString, backendAnswer);
        QFETCH(bool, streamFails);
        QFETCH(QStringList, calls);
        QFETCH(CanvasAnswerStatus, expected);
        NotebookCanvasAnswersFixture f({makeQuestion(1, status)});
        CanvasQuestion remote = makeQuestion(1);
        remote.answerText = backendAnswer;
        // For the ready card the snapshot keeps revision 1, so it offers nothing newer after the
        // failed stream, and the card ends stale. The failed card gets revision 2, which counts as
        // news only if its text is not blank.
        remote.answerRevision = status == CanvasAnswerStatus::ready ? 1 : 2;
        NotebookCanvasSnapshot s = makeSnapshot({remote});
        // The second citation is for another question. Question 1 must end up with one citation,
        // so the model has to sort them by question.
        s.citations = {makeCitation(1, 1), makeCitation(2, 2)};
        CanvasFollowupRecord r;
        r.questionId = uuidN(1);
        r.prompts = {QStringLiteral("More?")};
        s.followups = {r};
        f.repo.snapshots.setFallback(s);
        CanvasQuestion done = makeQuestion(1);
        done.answerText = QStringLiteral("Fresh.");
        // A stream is queued for each row, even for the one that must not use it. That row proves
        // its point through the recorded calls, which contain only the snapshot.
        if (streamFails)
            f.repo.streams.push_back(StreamScript::failing({}, RailwayClientError::server("x", "Stream broke.", true)));
        else
            f.repo.streams.push_back(StreamScript::finishing({CanvasStreamEvent::completed(done, {}, {})}));
        awaitTask(f.model->reanswer(uuidN(1)));
        QCOMPARE(f.repo.calls, calls);
        QCOMPARE(f.model->question(uuidN(1))->answerStatus, expected);
        // When the snapshot already holds the answer, its citations and follow-up prompts have to
        // arrive with the text, because no completed event will bring them.
        if (calls == QStringList{"snapshot"}) {
            QCOMPARE(f.model->question(uuidN(1))->answerText, QStringLiteral("Done."));
            QCOMPARE(f.model->citationsByQuestion().value(uuidN(1)).size(), 1);
            QCOMPARE(f.model->followupsByQuestion().value(uuidN(1)), QStringList{"More?"});
        }
        if (streamFails)
            QCOMPARE(f.model->questionErrors().value(uuidN(1)), QStringLiteral("Stream broke."));
        QVERIFY(f.model->answerRequests().isEmpty());
    }

    // The connection dropped mid-answer, and Try again while the service was silent left a check of
    // the snapshot waiting (the first check, or the one after a first that failed). Once the service
    // answers again, Try again asks again at once: the waiting check is stopped, a new answer
    // streams in, and the stopped attempt changes nothing when it ends.
    void tryAgainWhileAnEarlierTryWaitsAsksAgain_data()
    {
        QTest::addColumn<bool>("firstCheckFailed");
        QTest::newRow("the first check waits") << false;
        QTest::newRow("the check after a failed one waits") << true;
    }
    void tryAgainWhileAnEarlierTryWaitsAsksAgain()
    {
        QFETCH(bool, firstCheckFailed);
        NotebookCanvasAnswersFixture f({makeQuestion(1, CanvasAnswerStatus::error)});
        // Plants the lost connection directly, without having to play a broken stream first.
        f.model->recordAnswerFailure(uuidN(1), std::make_exception_ptr(TransportError(TransportError::Kind::networkConnectionLost)));
        if (firstCheckFailed)
            f.repo.snapshots.pushError(TransportError(TransportError::Kind::cannotConnectToHost));
        // A held reply leaves the check waiting. Replies are served in the order queued, so with a
        // failed first check the error is used up first and the second check is the one that
        // waits.
        HeldReply<NotebookCanvasSnapshot> silent = f.repo.snapshots.hold();
        auto first = f.model->reanswer(uuidN(1));
        // An empty queue shows that the first attempt has taken the held reply. The snapshot for
        // the second attempt must be pushed after this, or the first one could take it.
        QVERIFY(spinUntil([&] { return f.repo.snapshots.pending() == 0; }));
        spin();
        QVERIFY(f.model->answerRequests().contains(uuidN(1)));
        // While the check is waiting no answer is streaming, so the card keeps showing its
        // failure.
        QCOMPARE(f.model->question(uuidN(1))->answerStatus, CanvasAnswerStatus::error);

        // The service is back: the backend holds the question, still without an answer.
        f.repo.snapshots.push(makeSnapshot({makeQuestion(1, CanvasAnswerStatus::error)}));
        CanvasQuestion done = makeQuestion(1);
        done.answerText = QStringLiteral("Fresh.");
        done.answerRevision = 2;
        f.repo.streams.push_back(StreamScript::finishing({CanvasStreamEvent::completed(done, {}, {})}));
        awaitTask(f.model->reanswer(uuidN(1)));
        // The new attempt must stop the waiting check; otherwise its late reply could overwrite
        // the fresh answer.
        QVERIFY(silent.wasCancelled());
        QCOMPARE(f.model->question(uuidN(1))->answerStatus, CanvasAnswerStatus::ready);
        QCOMPARE(f.model->question(uuidN(1))->answerText, QStringLiteral("Fresh."));
        QVERIFY(!f.model->questionErrors().contains(uuidN(1)));
        QVERIFY(f.model->answerRequests().isEmpty());

        // The stopped attempt is awaited only now, after the new answer is in place, so the
        // repeated checks below would catch it changing the card or leaving a request behind.
        awaitTask(std::move(first));
        QCOMPARE(f.model->question(uuidN(1))->answerStatus, CanvasAnswerStatus::ready);
        QVERIFY(!f.model->questionErrors().contains(uuidN(1)));
        QVERIFY(f.model->answerRequests().isEmpty());
        const QString answer = "answer:" + uuidTextN(1) + ":0";
        // Without a failed check there are two snapshots, the held one and the one of the new
        // attempt. The failed check adds a third in front. The answer stream is asked for once in
        // both cases.
        QCOMPARE(f.repo.calls, firstCheckFailed ? QStringList({"snapshot", "snapshot", "snapshot", answer})
                                                : QStringList({"snapshot", "snapshot", answer}));
    }

    // What arrived before an answer was cut at Tovan's limit stays on the card with the failure; any
    // other failure takes the streamed text away, as before.
    void aCutAnswerKeepsItsStreamedText_data()
    {
        QTest::addColumn<bool>("submitted"); // else a re-answer of a ready card
        QTest::addColumn<int>("failure");    // 0 cut at the limit, 1 connection lost
        QTest::addColumn<QStringList>("deltas");
        QTest::addColumn<QString>("kept"); // null: the text goes
        QTest::addColumn<CanvasAnswerStatus>("status");
        const QStringList some{QStringLiteral("Light is "), QStringLiteral("scattered.")};
        const QString text = QStringLiteral("Light is scattered.");
        // The same cut leaves different states: a re-answered card still has its earlier answer
        // and becomes stale, while a new question has none to fall back on and becomes an error.
        QTest::newRow("re-answer cut") << false << 0 << some << text << CanvasAnswerStatus::stale;
        QTest::newRow("new question cut") << true << 0 << some << text << CanvasAnswerStatus::error;
        // Two spaces arrived before the cut. Blank text is not worth keeping, so the preview is
        // expected to go as it does for other failures.
        QTest::newRow("cut before any text") << false << 0 << QStringList{QStringLiteral("  ")} << QString()
                                             << CanvasAnswerStatus::stale;
        QTest::newRow("connection lost") << false << 1 << some << QString() << CanvasAnswerStatus::stale;
    }
    void aCutAnswerKeepsItsStreamedText()
    {
        QFETCH(bool, submitted);
        QFETCH(int, failure);
        QFETCH(QStringList, deltas);
        QFETCH(QString, kept);
        QFETCH(CanvasAnswerStatus, status);
        const TransportError error = failure == 0
            ? TransportError(TransportError::Kind::dataLengthExceedsMaximum, QStringLiteral("the answer stream ran past its limit"))
            : TransportError(TransportError::Kind::networkConnectionLost);
        NotebookCanvasAnswersFixture f({makeQuestion(1, CanvasAnswerStatus::ready)});
        QUuid id = uuidN(1);
        if (submitted) {
            f.model->setComposerText(QStringLiteral("Why?"));
            StreamScript script;
            QCoro::Task<void> task;
            id = f.submitOpen(script, task);
            // The created event confirms the question first. Without it the failure would roll the
            // card back and there would be nothing to hold the kept text.
            script.feed->push(NotebookCanvasAnswersFixture::answered(id).at(0));
            for (const QString& d : deltas)
                script.feed->push(CanvasStreamEvent::delta(id, d));
            script.feed->fail(std::make_exception_ptr(error));
            awaitTask(std::move(task));
        } else {
            QList<CanvasStreamEvent> events;
            for (const QString& d : deltas)
                events << CanvasStreamEvent::delta(id, d);
            f.repo.streams.push_back(StreamScript::failing(events, error));
            // The check that follows a failed re-answer fails too, so the snapshot can neither
            // supply an answer nor hide the error of the stream.
            f.repo.snapshots.pushError(TransportError(TransportError::Kind::timedOut));
            awaitTask(f.model->reanswer(id));
        }
        QCOMPARE(f.model->questionErrors().value(id), error.message());
        QCOMPARE(f.model->question(id)->answerStatus, status);
        // A null `kept` means the entry must be gone, which is a different outcome from an entry
        // holding an empty text.
        QCOMPARE(f.model->streamingText().contains(id), !kept.isNull());
        if (!kept.isNull())
            QCOMPARE(f.model->streamingText().value(id), kept);
        QVERIFY(f.model->answerRequests().isEmpty());
    }

    void reanswerOfflineKeepsFirstError()
    {
        // Stream and follow-up check fail with different errors. The card must show the first,
        // which tells the user why the answer stopped; the second only concerns the attempt to
        // recover. The old answer is still there, so the card is stale rather than failed.
        NotebookCanvasAnswersFixture f({makeQuestion(1, CanvasAnswerStatus::ready)});
        f.repo.streams.push_back(StreamScript::failing({}, TransportError(TransportError::Kind::notConnectedToInternet)));
        f.repo.snapshots.pushError(TransportError(TransportError::Kind::timedOut));
        awaitTask(f.model->reanswer(uuidN(1)));
        QCOMPARE(f.model->questionErrors().value(uuidN(1)),
                 TransportError(TransportError::Kind::notConnectedToInternet).message());
        QCOMPARE(f.model->question(uuidN(1))->answerStatus, CanvasAnswerStatus::stale);
    }

    void deltaStartsEntryAndTouchesOnlyIt()
    {
        // Feeds a stream straight into the consumer, without submit or re-answer around it. The
        // stream is for question 1 but its deltas name question 7, which has no card, so the
        // preview must start an entry under the id of the delta.
        NotebookCanvasAnswersFixture f({makeQuestion(1, CanvasAnswerStatus::error)});
        QSignalSpy entry(f.model.get(), &NotebookCanvasModel::streamingTextEntryChanged);
        QSignalSpy list(f.model.get(), &NotebookCanvasModel::questionsChanged);
        QSignalSpy whole(f.model.get(), &NotebookCanvasModel::streamingTextChanged);
        StreamScript script = StreamScript::finishing(
            {CanvasStreamEvent::delta(uuidN(7), QStringLiteral("a")), CanvasStreamEvent::delta(uuidN(7), QStringLiteral("b")),
             CanvasStreamEvent::completed(makeQuestion(1), {}, {})});
        bool threw = false;
        // Turns an exception into an ordinary test failure at the check below.
        try {
            awaitTask(f.model->consumeAnswerStream(script.start(), uuidN(1)));
        } catch (...) {
            threw = true;
        }
        QVERIFY(!threw);
        QCOMPARE(f.model->streamingText().value(uuidN(7)), QStringLiteral("ab"));
        // One signal for each of the two deltas. The list and the map as a whole must stay quiet,
        // so a view showing one answer can update without rebuilding the rest.
        QCOMPARE(entry.count(), 2 + 0); // completion removes no entry of question 1 (there was none)
        QCOMPARE(list.count(), 0);
        QCOMPARE(whole.count(), 0);
    }

    void aFloodOfDeltasLeavesTheWindowItsTurns()
    {
        // A peer that sends far more than any answer, all of it at once: the preview stops at its
        // limit (the completed answer is whole), and a view slow to follow still lets other work run.
        NotebookCanvasAnswersFixture f({makeQuestion(1, CanvasAnswerStatus::error)});
        // One character outside the basic plane, which a QString stores as two UTF-16 units.
        // Cutting between them would leave half a character.
        const QString pair = QString(QChar(0xD83D)) + QChar(0xDE00);
        // This delta is 1001 units long and begins 1000 before the limit. The 999 letters end one
        // unit short of it, so the first half of the pair takes the last place and the second half
        // falls just beyond.
        const QString acrossTheLimit = QString(999, u'a') + pair; // the limit falls inside the pair
        QList<CanvasStreamEvent> events;
        const qsizetype limit = NotebookCanvasModel::maximumStreamedPreviewCharacters;
        // The special delta is used only if some step satisfies sent + 1000 == limit, so the test
        // needs a limit that is a multiple of 1000. In total the deltas run to somewhat more than
        // twice the limit.
        for (qsizetype sent = 0; sent <= 2 * limit; sent += 1000)
            events.append(CanvasStreamEvent::delta(uuidN(1), sent + 1000 == limit ? acrossTheLimit : QString(1000, u'a')));
        // A delta well past the limit; appending it would lengthen the preview and fail the check
        // on its size.
        events.append(CanvasStreamEvent::delta(uuidN(1), pair));
        CanvasQuestion answered = makeQuestion(1);
        // Three times the preview limit, to show that the limit applies to the streamed preview
        // and not to the final answer.
        answered.answerText = QString(3 * limit, u'a');
        events.append(CanvasStreamEvent::completed(answered, {}, {}));
        StreamScript script = StreamScript::finishing(events);

        qsizetype longestPreview = 0;
        QString lastPreviewEnd;
        int viewUpdates = 0;
        // Stands in for a view. It runs inside the model's signal, so the time it takes is time
        // the stream consumer cannot spend elsewhere.
        QObject::connect(f.model.get(), &NotebookCanvasModel::streamingTextEntryChanged, f.model.get(), [&](const QUuid& id) {
            if (!f.model->streamingText().contains(id))
                return; // the completed answer closing the preview
            const QString preview = f.model->streamingText().value(id);
            longestPreview = std::max(longestPreview, preview.size());
            lastPreviewEnd = preview.right(2);
            ++viewUpdates;
            // Forty slow updates add up to at least 40 ms of work, enough to call for a pause,
            // while the remaining deltas pass without delay and keep the test short.
            if (viewUpdates <= 40)
                QThread::msleep(1); // a view that takes its time over each delta
        });
        bool otherWorkRan = false;
        // A zero timer fires on the next turn of the event loop. It has to be set before the
        // stream is consumed, and it reports success only if its turn came before the fortieth
        // update.
        QTimer::singleShot(0, f.model.get(), [&] { otherWorkRan = viewUpdates < 40; });
        awaitTask(f.model->consumeAnswerStream(script.start(), uuidN(1)));

        QVERIFY2(otherWorkRan, "the stream held the event loop through its first forty deltas");
        // 999 letters and a pair on top of limit - 1000 units make limit + 1. A plain cut at the
        // limit would give one less and split the pair.
        QCOMPARE(longestPreview, limit + 1); // the pair across the limit is kept whole
        QCOMPARE(lastPreviewEnd, QString(QChar(0xD83D)) + QChar(0xDE00));
        // The preview entry is dropped on completion, and the card holds the full text instead.
        QVERIFY(!f.model->streamingText().contains(uuidN(1)));
        QCOMPARE(f.model->question(uuidN(1))->answerText, answered.answerText);
    }
};

// The class with Q_OBJECT is defined in this source file, so the code that moc generates for it
// has to be included below, after the definition.
TOVAN_TEST(NotebookCanvasAnswersTest)
#include "tst_NotebookCanvasAnswers.moc"
