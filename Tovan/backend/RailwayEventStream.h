#pragma once

#include "backend/RailwayStreamDecoder.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace tovan {

// The events of one streamed answer, pulled one at a time by a consumer on the main thread.
// The producer starts when the stream is made (RailwayAPIClient::startEventStream) and buffers
// every event until it is taken; nothing is dropped. The stream ends exactly once: normally (the
// server closed the body), with an error (thrown once by next()), or cancelled.
//
// Stopping early: destroy the stream, call cancel(), or fire the stop token given to next() while
// it waits. Each aborts the transfer, so the server sees the connection closed.
class RailwayEventStream {
public:
    struct State;

    RailwayEventStream(RailwayEventStream&&) noexcept = default;
    RailwayEventStream& operator=(RailwayEventStream&& other) noexcept;
    RailwayEventStream(const RailwayEventStream&) = delete;
    RailwayEventStream& operator=(const RailwayEventStream&) = delete;
    ~RailwayEventStream();

    // The next event in arrival order; nullopt once the stream has ended (and from then on). The
    // error that ended the stream is thrown by the first call that reaches it; events that arrived
    // before it come first. A stop on `stop` while waiting cancels the stream and throws
    // TaskCancelledError.
    QCoro::Task<std::optional<CanvasStreamEvent>> next(std::stop_token stop = {});

    // Ends the stream now (pending events are dropped) and aborts the transfer.
    void cancel();
    bool isEnded() const;

    explicit RailwayEventStream(std::shared_ptr<State> state);
    const std::shared_ptr<State>& state() const { return m_state; }

    // A stream fed by hand (scripted answers, replays): events pushed into the feed are delivered
    // as a network stream's would be. The feed outlives the stream harmlessly.
    class Feed {
    public:
        void push(CanvasStreamEvent event);
        void finish();                      // ends normally
        void fail(std::exception_ptr error); // ends with the error
        bool isCancelled() const;           // the consumer stopped reading
    private:
        friend class RailwayEventStream;
        std::shared_ptr<State> m_state;
    };
    static RailwayEventStream fed(Feed& feed);

private:
    std::shared_ptr<State> m_state;
};

} // namespace tovan
