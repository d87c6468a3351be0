/*
 * Drives a NotebookCanvasModel through its edits, toggles, moves, arranging and deletion against a
 * fake repository. A test queues a reply with push or pushError, or keeps one open with hold, then
 * starts the model's task and compares two things: the call text the repository recorded, and the
 * questions and errors the model holds afterwards. Held replies let a test settle calls in an
 * order of its choosing, which is how late and superseded answers are tried. Errors land under the
 * question's ID, apart from the arranging failure, which belongs to the whole canvas.
 */
#include "TestRegistry.h"

#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "TestAwait.h"

#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace tst_notebookcanvasmutations {

// The order of the members matters: repo is built before model, whose constructor receives it, and
// is destroyed after it. The default pair is question 1 with question 2 beneath it, already
// answered.
struct NotebookCanvasMutationsFixture {
    FakeCanvasRepository repo;
    std::unique_ptr<NotebookCanvasModel> model;

    explicit NotebookCanvasMutationsFixture(QList<CanvasQuestion> questions = {makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1)})
        : model(std::make_unique<NotebookCanvasModel>(notebookUuid(), std::nullopt, std::nullopt, repo,
                                                      [] { return fixedNow(); }))
    {
        // The snapshot goes straight into the model rather than through a load, so repo.calls
        // starts empty and the tests can compare the whole list.
        model->applySnapshot(makeSnapshot(std::move(questions)));
    }
    // Returns a copy, so a test can alter it into a server reply without touching the model. The
    // result is dereferenced unchecked, so the question must still be there; a test about a
    // removed question asks the model directly.
    CanvasQuestion current(int n) const { return *model->question(uuidN(n)); }
};

} // namespace tst_notebookcanvasmutations

using tst_notebookcanvasmutations::NotebookCanvasMutationsFixture;

class NotebookCanvasMutationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Moving is local and saving is a separate step: the repository hears nothing until
    // saveQuestionPosition is called.
    void moveAndSavePosition()
    {
        NotebookCanvasMutationsFixture f;
        // The stored layout is the given point less 167.5 across and 65 down, so (167.5, 65)
        // becomes exactly 0, 0. Zero is a useful value here because it must not be confused with a
        // question that has no position.
        f.model->moveQuestion(uuidN(1), QPointF(167.5, 65));
        QCOMPARE(f.current(1).layoutX, 0.0);
        QCOMPARE(f.current(1).layoutY, 0.0);
        QVERIFY(f.repo.calls.isEmpty());
        CanvasQuestion saved = f.current(1);
        // The reply differs from the held question in its revision, so seeing 9 afterwards proves
        // that the reply's question was taken over.
        saved.questionRevision = 9;
        f.repo.mutations.push(mutationReply(saved));
        awaitTask(f.model->saveQuestionPosition(uuidN(1)));
        // A position of zero is sent as 0:0, unlike the null:null of a question that was never
        // moved.
        QCOMPARE(f.repo.calls, QStringList{"position:" + uuidTextN(1) + ":0:0"});
        QCOMPARE(f.current(1).questionRevision, 9);

        f.repo.mutations.push(mutationReply(f.current(2)));
        awaitTask(f.model->saveQuestionPosition(uuidN(2))); // never placed: nulls
        QCOMPARE(f.repo.calls.last(), "position:" + uuidTextN(2) + ":null:null");
    }

    void replyWithoutQuestionFails_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("position") << "position";
        QTest::newRow("flashcard") << "flashcard";
        QTest::newRow("note") << "note";
    }
    // A reply can arrive without error and still carry no question. For these operations that
    // counts as an invalid response, while autoArrange and deleteQuestion below succeed with the
    // same empty reply.
    void replyWithoutQuestionFails()
    {
        QFETCH(QString, operation);
        NotebookCanvasMutationsFixture f;
        const CanvasQuestion before = f.current(1);
        f.repo.mutations.push(mutationReply(std::nullopt));
        if (operation == "position")
            awaitTask(f.model->saveQuestionPosition(uuidN(1)));
        else if (operation == "flashcard")
            awaitTask(f.model->toggleFlashcard(uuidN(1)));
        else
            awaitTask(f.model->toggleNote(uuidN(1)));
        QCOMPARE(f.model->questionErrors().value(uuidN(1)), RailwayClientError::invalidResponse().message());
        // The whole question is compared, so a toggle may not leave its flag flipped after the
        // failure.
        QCOMPARE(f.current(1), before);
    }

    // An edit reaches down the whole chain below the edited question. Question 3 keeps its status
    // and its simpler text, yet the marking goes on past it, so question 4 beneath it still
    // becomes stale.
    void editMarksDescendantsStale()
    {
        // 1 ← 2 (follow-up, answered) ← 3 (tangent, unanswered) ← 4 (follow-up of the tangent)
        CanvasQuestion q2 = makeQuestion(2, CanvasAnswerStatus::ready, 1);
        // Both questions 2 and 3 get a simpler text so that its removal from the one and its
        // survival on the other can be told apart.
        q2.simplerAnswerText = QStringLiteral("simple");
        CanvasQuestion q3 = makeQuestion(3, CanvasAnswerStatus::pending, 2, CanvasEdgeType::tangent);
        q3.simplerAnswerText = QStringLiteral("simple");
        CanvasQuestion q4 = makeQuestion(4, CanvasAnswerStatus::ready, 3);
        NotebookCanvasMutationsFixture f({makeQuestion(1), q2, q3, q4});
        // Text that is blank after trimming ends the edit before the repository is asked.
        awaitTask(f.model->editQuestion(uuidN(1), QStringLiteral(" \n ")));
        QVERIFY(f.repo.calls.isEmpty());
        // Copied from the model before the edit, so the reply brings new words with the old
        // status; the edited question therefore stays ready while those below it change.
        CanvasQuestion edited = f.current(1);
        edited.questionText = QStringLiteral("New words");
        f.repo.textUpdates.push(edited);
        awaitTask(f.model->editQuestion(uuidN(1), QStringLiteral("  New words ")));
        // The recorded text has lost the spaces around it, so trimming happens before sending.
        QCOMPARE(f.repo.calls, QStringList{"text:" + uuidTextN(1) + ":New words"});
        QCOMPARE(f.current(1).questionText, QStringLiteral("New words"));
        QCOMPARE(f.current(1).answerStatus, CanvasAnswerStatus::ready);
        QCOMPARE(f.current(2).answerStatus, CanvasAnswerStatus::stale);
        QVERIFY(!f.current(2).simplerAnswerText);
        QCOMPARE(f.current(3).answerStatus, CanvasAnswerStatus::pending); // a tangent further down stays
        QVERIFY(f.current(3).simplerAnswerText);
        QCOMPARE(f.current(4).answerStatus, CanvasAnswerStatus::stale);

        f.repo.textUpdates.pushError(RailwayClientError::forbidden());
        awaitTask(f.model->editQuestion(uuidN(1), QStringLiteral("Again")));
        QCOMPARE(f.model->questionErrors().value(uuidN(1)), RailwayClientError::forbidden().message());
    }

    // The value sent is the opposite of what the model holds when the call starts. Neither reply
    // has come when the second toggle starts, so the flag is still unset and both calls send 1
    // instead of 1 and then 0.
    void togglesSendTheNegation()
    {
        NotebookCanvasMutationsFixture f;
        auto a = f.repo.mutations.hold();
        auto b = f.repo.mutations.hold();
        auto first = f.model->toggleFlashcard(uuidN(1));
        auto second = f.model->toggleFlashcard(uuidN(1));
        // The parentheses around the list keep the commas inside its braces from splitting the
        // macro's arguments.
        QCOMPARE(f.repo.calls, (QStringList{"flashcard:" + uuidTextN(1) + ":1", "flashcard:" + uuidTextN(1) + ":1"}));
        CanvasQuestion saved = f.current(1);
        saved.savedAsFlashcard = true;
        // The second call is answered before the first, and the flag must still be set once both
        // tasks have ended.
        b.resolve(mutationReply(saved));
        a.resolve(mutationReply(f.current(1)));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QVERIFY(f.current(1).savedAsFlashcard);
        f.repo.mutations.push(mutationReply(f.current(1)));
        awaitTask(f.model->toggleNote(uuidN(1)));
        QCOMPARE(f.repo.calls.last(), "note:" + uuidTextN(1) + ":1");
    }

    // Mend: per-question tokens. Only the latest reply applies, never to a removed question, and a
    // superseded failure is dropped.
    void olderRepliesLose_data()
    {
        QTest::addColumn<QString>("race");
        QTest::newRow("older toggle reply after a drag") << "drag";
        QTest::newRow("reply for a question a refresh removed") << "removed";
        QTest::newRow("superseded failure") << "failure";
    }
    // The first toggle's reply is held open while something newer happens to question 2: a move, a
    // refresh without it, or a second toggle.
    void olderRepliesLose()
    {
        QFETCH(QString, race);
        NotebookCanvasMutationsFixture f;
        // Must be held before the toggle starts, since that call takes the next reply in the
        // queue.
        auto held = f.repo.mutations.hold();
        auto toggle = f.model->toggleFlashcard(uuidN(2));
        const CanvasQuestion before = f.current(2);
        if (race == "drag") {
            f.model->moveQuestion(uuidN(2), QPointF(1000, 1000));
            // This reply carries the question as it was before the move, with no position. Taking
            // it over would wipe the new layoutX of 1000 - 167.5 = 832.5.
            held.resolve(mutationReply(before));
            awaitTask(std::move(toggle));
            QCOMPARE(f.current(2).layoutX, 1000 - 167.5);
        } else if (race == "removed") {
            // The new snapshot lacks question 2, and the late reply must not bring it back.
            f.model->applySnapshot(makeSnapshot({makeQuestion(1)}));
            held.resolve(mutationReply(before));
            awaitTask(std::move(toggle));
            QVERIFY(!f.model->question(uuidN(2)));
        } else {
            CanvasQuestion saved = before;
            saved.savedAsFlashcard = true;
            // The held reply already belongs to the first toggle, so this one answers the second,
            // which finishes first.
            f.repo.mutations.push(mutationReply(saved));
            awaitTask(f.model->toggleFlashcard(uuidN(2)));
            held.fail(RailwayClientError::server("x", "Too late.", true));
            awaitTask(std::move(toggle));
            QVERIFY(!f.model->questionErrors().contains(uuidN(2)));
            QVERIFY(f.current(2).savedAsFlashcard);
        }
    }

    // Runs three outcomes on one question in turn, each building on the last: a text is stored, a
    // reply without one clears it, and a failure is reported under the question.
    void simplify()
    {
        NotebookCanvasMutationsFixture f;
        CanvasSimplerResponse reply;
        reply.text = QStringLiteral("Simply put.");
        f.repo.simpler.push(reply);
        awaitTask(f.model->simplify(uuidN(1)));
        QCOMPARE(f.current(1).simplerAnswerText, QStringLiteral("Simply put."));
        // A default reply has no text, and the earlier "Simply put." must go rather than linger.
        f.repo.simpler.push(CanvasSimplerResponse{});
        awaitTask(f.model->simplify(uuidN(1)));
        QVERIFY(!f.current(1).simplerAnswerText);
        f.repo.simpler.pushError(RailwayClientError::server("x", "No.", false));
        awaitTask(f.model->simplify(uuidN(1)));
        QCOMPARE(f.model->questionErrors().value(uuidN(1)), QStringLiteral("No."));
    }

    // The task's result tells whether the canvas was arranged. With no questions it is false and
    // nothing is sent; a failure is also false and leaves its message in mutationError.
    void autoArrange()
    {
        NotebookCanvasMutationsFixture empty(QList<CanvasQuestion>{});
        QVERIFY(!awaitTask(empty.model->autoArrange()));
        QVERIFY(empty.repo.calls.isEmpty());

        NotebookCanvasMutationsFixture f;
        f.model->moveQuestion(uuidN(1), QPointF(10, 10));
        f.model->moveQuestion(uuidN(2), QPointF(20, 20));
        f.repo.mutations.pushError(RailwayClientError::server("x", "Busy.", true));
        QVERIFY(!awaitTask(f.model->autoArrange()));
        QCOMPARE(f.model->mutationError(), QStringLiteral("Busy."));
        // The earlier move to 10 left layoutX at 10 - 167.5 = -157.5, and a failed call must not
        // clear it.
        QVERIFY(f.current(1).layoutX);
        f.model->setSelectedQuestionID(uuidN(2));
        // The reply carries no question, so the model itself has to clear the positions once the
        // call succeeds.
        f.repo.mutations.push(mutationReply(std::nullopt));
        QVERIFY(awaitTask(f.model->autoArrange()));
        // The selected question's ID travels with the call.
        QCOMPARE(f.repo.calls.last(), "autoSpace:" + uuidTextN(2));
        for (const CanvasQuestion& q : f.model->questions())
            QVERIFY(!q.layoutX && !q.layoutY);
        QVERIFY(!f.model->mutationError());
    }

    void deleteRefreshesThenRepairsSelection_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected and expanded") << true;
        QTest::newRow("neither") << false;
    }
    // After the server confirms, the model loads a new snapshot and then mends whatever pointed at
    // the deleted question. In the second row both selection and expansion are on question 3,
    // which survives, so neither may change.
    void deleteRefreshesThenRepairsSelection()
    {
        QFETCH(bool, selected);
        NotebookCanvasMutationsFixture f({makeQuestion(1), makeQuestion(2), makeQuestion(3)});
        f.model->setSelectedQuestionID(selected ? uuidN(2) : uuidN(3));
        f.model->setExpandedQuestionID(selected ? uuidN(2) : uuidN(3));
        f.repo.mutations.push(mutationReply(std::nullopt));
        // Question 3 is listed ahead of 1 here, and the selection falls to it when question 2
        // goes.
        f.repo.snapshots.push(makeSnapshot({makeQuestion(3), makeQuestion(1)}));
        awaitTask(f.model->deleteQuestion(uuidN(2), CanvasDeleteMode::promote));
        QCOMPARE(f.repo.calls, (QStringList{"delete:" + uuidTextN(2) + ":1", "snapshot"}));
        QCOMPARE(f.model->questions().size(), 2);
        QCOMPARE(f.model->selectedQuestionID(), uuidN(3));
        // Unlike the selection, an expansion that pointed at the deleted question does not move to
        // another one; it ends.
        QCOMPARE(f.model->expandedQuestionID(), selected ? std::nullopt : std::optional<QUuid>(uuidN(3)));

        // A refused deletion leaves both remaining questions in place and reports under the one
        // that was to go.
        f.repo.mutations.pushError(RailwayClientError::forbidden());
        awaitTask(f.model->deleteQuestion(uuidN(1), CanvasDeleteMode::subtree));
        QCOMPARE(f.model->questionErrors().value(uuidN(1)), RailwayClientError::forbidden().message());
        QCOMPARE(f.model->questions().size(), 2);
    }
};

TOVAN_TEST(NotebookCanvasMutationsTest)
#include "tst_NotebookCanvasMutations.moc"
