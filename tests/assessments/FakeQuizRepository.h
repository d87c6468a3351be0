/*
 * Puts the timing and content of every repository reply in the test's hands. A test queues replies
 * with answer() or fail(), then starts the code under test; each override packs its arguments into
 * a Call and hands it to pass(), which records it, takes a reply and suspends on a Gate. A queued
 * wake, release(), releaseAt(), cancelWaiting() or a stop request ends the wait, and pass() then
 * returns the value or throws. A reply has to be scripted before its call begins, because pass()
 * looks at the script once, at the start.
 */
#pragma once

#include "backend/repositories/WorkspaceQuizRepository.h"
#include "foundation/Async.h"
#include "foundation/TovanError.h"
#include "foundation/UuidText.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QHash>
#include <QList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tovan::test {

// A quiz repository whose replies are scripted per call kind ("snapshot", "start", "fetch",
// "submit", "generate", "save", "finish", "retake"): each call takes the next scripted reply of its kind and answers from the
// event loop; a call without a scripted reply, or whose reply is held, waits until the test
// releases it. Every call is recorded with what it was sent.
class FakeQuizRepository final : public WorkspaceQuizRepository {
public:
    // The value's type is erased here and pass<T>() casts it back unchecked, so answer() must be
    // given exactly the response type of that kind: QuizAttemptSessionResponse for "start",
    // "fetch" and "retake", for instance.
    struct Reply {
        std::shared_ptr<void> value;
        std::exception_ptr error;
        bool held = false; // waits for release() even though scripted
    };
    // The overrides below fill this by position, so a new field belongs at the end and each
    // initialiser has to keep this order.
    struct Call {
        QString kind;
        QUuid quizSetID;                 // or the workspace, for "snapshot"
        std::optional<QUuid> attemptID;  // "fetch", "save", "finish", "retake"
        std::optional<QuizAttemptStartRequest> start;
        std::optional<QuizResponseRequest> response;
        std::optional<QuizGenerationRequest> generation;
        std::stop_token stop;
        std::optional<QuizDraftSaveRequest> draft; // "save"
        std::optional<QuizRetakeRequest> retake;
    };
    // Shared by the gates list, the suspended call and its stop callback, so wake lives until the
    // last of them lets go.
    struct Gate {
        QString kind;
        bool released = false;
        std::shared_ptr<void> value;
        std::exception_ptr error;
        async::Wakeup wake;
    };

    // When off, a stop request is ignored, so a superseded reply still arrives and only the token
    // check can drop it.
    bool honoursStop = true;
    mutable QList<Call> calls;
    // Gates stay here after they are released, so code that walks the list has to skip those.
    mutable QList<std::shared_ptr<Gate>> gates;
    // Each list is first in, first out, and a call takes its reply when it starts, not when it is
    // released: of two held "fetch" calls, the one started first has the first reply even if
    // releaseAt() ends the other one earlier.
    mutable QHash<QString, QList<Reply>> scripts;

    template <typename T> void answer(const QString& kind, T value, bool held = false)
    {
        scripts[kind].append(Reply{std::make_shared<T>(std::move(value)), nullptr, held});
    }
    template <typename E> void fail(const QString& kind, E error, bool held = false)
    {
        scripts[kind].append(Reply{nullptr, std::make_exception_ptr(std::move(error)), held});
    }

    QList<Call> callsOf(const QString& kind) const
    {
        QList<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind)
                out.append(c);
        return out;
    }
    // An empty kind counts waiting calls of every kind. A scripted call that isn't held is marked
    // released as it starts, so it doesn't count even before its answer has arrived.
    int waiting(const QString& kind = {}) const
    {
        int n = 0;
        for (const auto& g : gates)
            n += !g->released && (kind.isEmpty() || g->kind == kind) ? 1 : 0;
        return n;
    }
    // Releases the first waiting call of `kind` with its scripted reply (or `value`); false when none
    // waits.
    bool release(const QString& kind, std::shared_ptr<void> value = nullptr, std::exception_ptr error = nullptr)
    {
        for (const auto& g : gates) {
            if (g->released || g->kind != kind)
                continue;
            // Set before the wake, since pass() reads it on resuming and would otherwise go back
            // to waiting.
            g->released = true;
            // With neither argument the scripted reply stays. With either one both fields are
            // replaced, so an error passed alone also clears a scripted value.
            if (value || error) {
                g->value = std::move(value);
                g->error = error;
            }
            Q_EMIT g->wake.fire();
            settle();
            return true;
        }
        return false;
    }
    // Releases the waiting call of `kind` at position `index` among those still waiting.
    bool releaseAt(const QString& kind, int index)
    {
        // Counts down over waiting calls only: with one released gate and two waiting, index 1
        // skips the released one, passes the first waiting one as index drops to 0, and releases
        // the second.
        for (const auto& g : gates) {
            if (g->released || g->kind != kind)
                continue;
            if (index-- > 0)
                continue;
            g->released = true;
            Q_EMIT g->wake.fire();
            settle();
            return true;
        }
        return false;
    }
    // Ends every waiting call with a cancellation so that nothing stays suspended past its test.
    void cancelWaiting()
    {
        for (const auto& g : gates) {
            if (!g->released) {
                g->released = true;
                g->value.reset();
                g->error = std::make_exception_ptr(TaskCancelledError());
                Q_EMIT g->wake.fire();
            }
        }
        settle();
    }
    static void settle()
    {
        // One event often queues the next, such as a wake that resumes a call whose caller then
        // starts another, so a single round could stop halfway. The bound lets it return while
        // held calls still wait.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    QCoro::Task<WorkspaceQuizSnapshot> fetchWorkspaceQuizzes(QUuid workspaceID, std::stop_token stop) const override
    {
        Call call{QStringLiteral("snapshot"), workspaceID, std::nullopt, std::nullopt, std::nullopt, std::nullopt, stop,
                  std::nullopt, std::nullopt};
        co_return co_await pass<WorkspaceQuizSnapshot>(std::move(call));
    }
    QCoro::Task<QuizGenerationResponse> generateQuiz(QuizGenerationRequest request, std::stop_token stop) const override
    {
        Call call{QStringLiteral("generate"), request.workspaceId, std::nullopt, std::nullopt, std::nullopt, request, stop,
                  std::nullopt, std::nullopt};
        co_return co_await pass<QuizGenerationResponse>(std::move(call));
    }
    QCoro::Task<QuizAttemptSessionResponse> startQuizAttempt(QUuid quizSetID, QuizAttemptStartRequest request,
                                                             std::stop_token stop) const override
    {
        Call call{QStringLiteral("start"), quizSetID, std::nullopt, request, std::nullopt, std::nullopt, stop,
                  std::nullopt, std::nullopt};
        co_return co_await pass<QuizAttemptSessionResponse>(std::move(call));
    }
    QCoro::Task<QuizAttemptSessionResponse> fetchQuizAttempt(QUuid quizSetID, QUuid attemptID,
                                                             std::stop_token stop) const override
    {
        Call call{QStringLiteral("fetch"), quizSetID, attemptID, std::nullopt, std::nullopt, std::nullopt, stop,
                  std::nullopt, std::nullopt};
        co_return co_await pass<QuizAttemptSessionResponse>(std::move(call));
    }
    QCoro::Task<QuizResponseResult> submitQuizResponse(QUuid quizSetID, QuizResponseRequest request,
                                                       std::stop_token stop) const override
    {
        Call call{QStringLiteral("submit"), quizSetID, std::nullopt, std::nullopt, request, std::nullopt, stop,
                  std::nullopt, std::nullopt};
        co_return co_await pass<QuizResponseResult>(std::move(call));
    }
    QCoro::Task<QuizDraftSaveResponse> saveQuizDraft(QUuid quizSetID, QUuid attemptID, QuizDraftSaveRequest request,
                                                     std::stop_token stop) const override
    {
        Call call{QStringLiteral("save"), quizSetID, attemptID, std::nullopt, std::nullopt, std::nullopt, stop,
                  request, std::nullopt};
        co_return co_await pass<QuizDraftSaveResponse>(std::move(call));
    }
    QCoro::Task<QuizFinishResponse> finishQuizAttempt(QUuid quizSetID, QUuid attemptID, std::stop_token stop) const override
    {
        Call call{QStringLiteral("finish"), quizSetID, attemptID, std::nullopt, std::nullopt, std::nullopt, stop,
                  std::nullopt, std::nullopt};
        co_return co_await pass<QuizFinishResponse>(std::move(call));
    }
    QCoro::Task<QuizAttemptSessionResponse> retakeQuizAttempt(QUuid quizSetID, QUuid attemptID, QuizRetakeRequest request,
                                                              std::stop_token stop) const override
    {
        Call call{QStringLiteral("retake"), quizSetID, attemptID, std::nullopt, std::nullopt, std::nullopt, stop,
                  std::nullopt, request};
        co_return co_await pass<QuizAttemptSessionResponse>(std::move(call));
    }

private:
    template <typename T> QCoro::Task<T> pass(Call call) const
    {
        const std::stop_token stop = call.stop;
        auto gate = std::make_shared<Gate>();
        gate->kind = call.kind;
        calls.append(std::move(call));
        gates.append(gate);
        QList<Reply>& script = scripts[gate->kind];
        if (!script.isEmpty()) {
            const Reply reply = script.takeFirst();
            gate->value = reply.value;
            gate->error = reply.error;
            if (!reply.held) {
                gate->released = true;
                // Queued, since nothing awaits the signal yet: a direct fire here would be lost
                // and the call would hang.
                QMetaObject::invokeMethod(&gate->wake, &async::Wakeup::fire, Qt::QueuedConnection);
            }
        }
        // If a stop was requested already, the callback runs right inside emplace(), before the
        // await below; queueing its wake keeps that from being lost. The callback unregisters when
        // this coroutine ends.
        std::optional<std::stop_callback<std::function<void()>>> onStop;
        if (honoursStop)
            onStop.emplace(stop, std::function<void()>([gate] {
                               QMetaObject::invokeMethod(&gate->wake, &async::Wakeup::fire, Qt::QueuedConnection);
                           }));
        // An answer already released still comes from the event loop, as a network reply would.
        co_await qCoro(&gate->wake, &async::Wakeup::fire);
        // honoursStop is read again at each wake, so once it is switched off during a call, a stop
        // wakes the loop only to wait on.
        while (!gate->released && !(honoursStop && stop.stop_requested()))
            co_await qCoro(&gate->wake, &async::Wakeup::fire);
        // Still unreleased here means a stop ended the wait. Marking the gate keeps waiting() and
        // release() from taking it for a live call. If the release came first, the reply is
        // delivered despite the stop.
        if (!gate->released) {
            gate->released = true;
            throw TaskCancelledError();
        }
        if (gate->error)
            std::rethrow_exception(gate->error);
        // Reached when a call without a script is released with neither value nor error.
        if (!gate->value)
            throw std::logic_error("no reply scripted for " + gate->kind.toStdString());
        co_return *std::static_pointer_cast<T>(gate->value);
    }
};

} // namespace tovan::test
