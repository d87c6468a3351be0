/*
 * Answers canvas requests from scripts: a request logs itself in calls, then takes the front entry
 * of the queue for its reply type, or of streams. Replies go through awaitHeld(), a coroutine that
 * finishes on the event loop, so a test queues its replies, makes the call and then runs spin() or
 * spinUntil(). The handle a test keeps and the one in the queue share one state, which is how a
 * later resolve() reaches the waiting call. A reply queue that has run dry gives its fallback if
 * set, otherwise an invalidResponse error.
 */
#pragma once

// A NotebookCanvasRepository whose replies the test scripts: each call takes the next queued reply,
// which is either ready (delivered on the next pass of the event loop) or held until the test
// releases it, so that replies can be made to arrive in any order. Streams are fed by hand.

#include "backend/RailwayClientError.h"
#include "backend/RailwayEventStream.h"
#include "backend/repositories/NotebookCanvasRepository.h"
#include "contracts/canvas/CanvasDeleteMode.h"
#include "contracts/canvas/CanvasFollowupBackfillResponse.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/CanvasQuestionCreateRequest.h"
#include "contracts/canvas/CanvasSimplerResponse.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"
#include "foundation/Async.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QStringList>

#include <deque>
#include <memory>

namespace tovan::test {

template <typename T> class HeldReply {
public:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool released = false;
        bool cancelled = false;
        async::Wakeup wakeup;
        // One wake-up at a time: the signal's awaiter resumes through a queued call, and a second
        // wake-up queued before it runs (a stop, then the release) would resume an ended frame.
        bool wakePending = false;
        // The flag goes up when the call is queued and comes down in awaitHeld() after the resume,
        // so several wakes in between give a single fire.
        void wake()
        {
            if (wakePending)
                return;
            wakePending = true;
            QMetaObject::invokeMethod(&wakeup, &async::Wakeup::fire, Qt::QueuedConnection);
        }
    };
    HeldReply() : m_state(std::make_shared<State>()) {}
    void resolve(T value)
    {
        m_state->value = std::move(value);
        release();
    }
    template <typename E> void fail(E error)
    {
        m_state->error = std::make_exception_ptr(std::move(error));
        release();
    }
    bool wasCancelled() const { return m_state->cancelled; }
    const std::shared_ptr<State>& state() const { return m_state; }

private:
    void release()
    {
        m_state->released = true;
        m_state->wake();
    }
    std::shared_ptr<State> m_state;
};

// Holds the state by shared_ptr and the token by value, so both live in the coroutine frame even
// after the test has dropped its handle. Ends with TaskCancelledError, the stored error or a copy
// of the value.
template <typename T> QCoro::Task<T> awaitHeld(std::shared_ptr<typename HeldReply<T>::State> s, std::stop_token stop)
{
    if (s->released) // a ready reply still arrives later, never inside the call
        co_await async::sleep(std::chrono::milliseconds(0));
    // A wake only says that something changed, so the loop looks again: a release ends it, a stop
    // throws at the top of the next pass.
    while (!s->released) {
        if (stop.stop_requested()) {
            s->cancelled = true;
            throw TaskCancelledError();
        }
        // The callback is gone before the frame lets go of s, so the raw pointer stays valid. If
        // the stop has already come, the callback runs at once, but its wake is queued and fires
        // after the co_await below has begun to listen.
        std::stop_callback onStop(stop, [state = s.get()] { state->wake(); });
        co_await qCoro(&s->wakeup, &async::Wakeup::fire);
        s->wakePending = false;
    }
    // A stop beats a release. If a test stops the call and then resolves it in the same pass, one
    // wake arrives, the loop ends because released is true, and this check still throws and marks
    // the reply cancelled.
    if (stop.stop_requested()) {
        s->cancelled = true;
        throw TaskCancelledError();
    }
    // An error wins over a value if both were set. Without an error, released implies that
    // resolve() stored a value.
    if (s->error)
        std::rethrow_exception(s->error);
    co_return *s->value;
}

template <typename T> class ReplyQueue {
public:
    void push(T value)
    {
        HeldReply<T> r;
        r.resolve(std::move(value));
        m_queue.push_back(r);
    }
    template <typename E> void pushError(E error)
    {
        HeldReply<T> r;
        r.fail(std::move(error));
        m_queue.push_back(r);
    }
    // A reply the test releases later.
    HeldReply<T> hold()
    {
        HeldReply<T> r;
        m_queue.push_back(r);
        return r;
    }
    // Used once the queue is empty.
    void setFallback(T value) { m_fallback = std::move(value); }

    // Not a coroutine itself, so the reply is taken at the moment of the call: two calls get the
    // first and second entries even if the second is released first.
    QCoro::Task<T> next(std::stop_token stop)
    {
        HeldReply<T> r;
        if (!m_queue.empty()) {
            r = m_queue.front();
            m_queue.pop_front();
        } else if (m_fallback) {
            r.resolve(*m_fallback);
        } else {
            r.fail(RailwayClientError::invalidResponse());
        }
        return awaitHeld<T>(r.state(), std::move(stop));
    }
    int pending() const { return int(m_queue.size()); }

private:
    std::deque<HeldReply<T>> m_queue;
    std::optional<T> m_fallback;
};

// One stream the next stream call returns: events and an end scripted up front, or left open for
// the test to feed.
struct StreamScript {
    QList<CanvasStreamEvent> events;
    enum class End { open, finish, fail } end = End::finish;
    std::exception_ptr error;
    // Shared by copies of the script, so a test that keeps a copy of an open() script can feed the
    // stream made from the queued one.
    std::shared_ptr<RailwayEventStream::Feed> feed = std::make_shared<RailwayEventStream::Feed>();

    static StreamScript finishing(QList<CanvasStreamEvent> events) { return {std::move(events), End::finish, {}}; }
    template <typename E> static StreamScript failing(QList<CanvasStreamEvent> events, E error)
    {
        return {std::move(events), End::fail, std::make_exception_ptr(std::move(error))};
    }
    static StreamScript open(QList<CanvasStreamEvent> events = {}) { return {std::move(events), End::open, {}}; }

    // The scripted events enter the feed before its end does, so they precede the finish or
    // failure. With End::open the test has to end the feed.
    RailwayEventStream start() const
    {
        RailwayEventStream stream = RailwayEventStream::fed(*feed);
        for (const CanvasStreamEvent& e : events)
            feed->push(e);
        if (end == End::finish)
            feed->finish();
        else if (end == End::fail)
            feed->fail(error);
        return stream;
    }
};

class FakeCanvasRepository final : public NotebookCanvasRepository {
public:
    mutable ReplyQueue<NotebookCanvasSnapshot> snapshots;
    mutable ReplyQueue<CanvasPrinciplesResponse> principles;
    mutable ReplyQueue<CanvasSimplerResponse> simpler;
    mutable ReplyQueue<CanvasFollowupBackfillResponse> followups;
    mutable ReplyQueue<CanvasQuestion> textUpdates;
    // One queue serves several kinds of request, so push replies in the order in which the calls
    // will be made, whatever their kind.
    mutable ReplyQueue<CanvasMutationResponse> mutations; // positions, flags, auto-space, deletes
    mutable std::deque<StreamScript> streams;
    // What was asked, in order: "snapshot", "ask:<text>", "answer:<id>", "position:<id>:<x>:<y>", …
    mutable QStringList calls;
    mutable QList<CanvasQuestionCreateRequest> createRequests;

    QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid, std::stop_token stop = {}) const override
    {
        calls.append(QStringLiteral("snapshot"));
        return snapshots.next(std::move(stop));
    }
    QCoro::Task<CanvasPrinciplesResponse> fetchPrinciples(QUuid, bool generate, std::stop_token stop = {}) const override
    {
        calls.append(QStringLiteral("principles:%1").arg(generate));
        return principles.next(std::move(stop));
    }
    RailwayEventStream streamQuestion(const CanvasQuestionCreateRequest& request) const override
    {
        calls.append(QStringLiteral("ask:") + request.questionText);
        createRequests.append(request);
        return nextStream();
    }
    RailwayEventStream streamAnswer(QUuid questionID, bool useGeneralKnowledge) const override
    {
        calls.append(QStringLiteral("answer:%1:%2").arg(idText(questionID)).arg(useGeneralKnowledge));
        return nextStream();
    }
    QCoro::Task<CanvasSimplerResponse> requestSimplerAnswer(QUuid questionID, std::stop_token stop = {}) const override
    {
        calls.append(QStringLiteral("simpler:") + idText(questionID));
        return simpler.next(std::move(stop));
    }
    QCoro::Task<CanvasFollowupBackfillResponse> generateFollowups(QUuid, std::stop_token stop = {}) const override
    {
        calls.append(QStringLiteral("followups"));
        return followups.next(std::move(stop));
    }
    QCoro::Task<CanvasQuestion> updateQuestionText(QUuid questionID, QString text, std::stop_token stop = {}) const override
    {
        // The two-argument arg() fills both places in one go, so a %1 inside the text is not taken
        // for a placeholder.
        calls.append(QStringLiteral("text:%1:%2").arg(idText(questionID), text));
        return textUpdates.next(std::move(stop));
    }
    QCoro::Task<CanvasMutationResponse> saveQuestionPosition(QUuid questionID, std::optional<double> x,
                                                             std::optional<double> y,
                                                             std::stop_token stop = {}) const override
    {
        // QString::number keeps six significant digits by default, so 1234.567 is logged as
        // 1234.57.
        auto coordinate = [](std::optional<double> v) { return v ? QString::number(*v) : QStringLiteral("null"); };
        calls.append(QStringLiteral("position:%1:%2:%3").arg(idText(questionID), coordinate(x), coordinate(y)));
        return mutations.next(std::move(stop));
    }
    QCoro::Task<CanvasMutationResponse> setSavedAsFlashcard(QUuid questionID, bool saved,
                                                            std::stop_token stop = {}) const override
    {
        calls.append(QStringLiteral("flashcard:%1:%2").arg(idText(questionID)).arg(saved));
        return mutations.next(std::move(stop));
    }
    QCoro::Task<CanvasMutationResponse> setSavedAsNote(QUuid questionID, bool saved,
                                                       std::stop_token stop = {}) const override
    {
        calls.append(QStringLiteral("note:%1:%2").arg(idText(questionID)).arg(saved));
        return mutations.next(std::move(stop));
    }
    QCoro::Task<CanvasMutationResponse> autoSpace(QUuid questionID, std::stop_token stop = {}) const override
    {
        calls.append(QStringLiteral("autoSpace:") + idText(questionID));
        return mutations.next(std::move(stop));
    }
    QCoro::Task<CanvasMutationResponse> deleteQuestion(QUuid questionID, CanvasDeleteMode mode,
                                                       std::stop_token stop = {}) const override
    {
        calls.append(QStringLiteral("delete:%1:%2").arg(idText(questionID)).arg(int(mode)));
        return mutations.next(std::move(stop));
    }

    // Gives the same form as uuidTextN(), so expected log entries can be built with that.
    static QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

private:
    // With no script left the caller still gets a stream, one that has no events and fails with
    // invalidResponse, rather than an exception here.
    RailwayEventStream nextStream() const
    {
        if (streams.empty())
            return StreamScript::failing({}, RailwayClientError::invalidResponse()).start();
        StreamScript script = streams.front();
        streams.pop_front();
        return script.start();
    }
};

// Runs the event loop until `done` holds or a generous limit passes (the limit only keeps a broken
// test from hanging).
template <typename Pred> bool spinUntil(Pred done, int limitMs = 5000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asks once more, so a condition met in the last pass counts even if the time has run out.
    return done();
}

// Suits checks that something does not happen, where there is no condition to wait for. The passes
// do not wait for events, so a timer with a real delay may not fire within them.
inline void spin(int passes = 20)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace tovan::test
