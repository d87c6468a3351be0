#include "backend/RailwayEventStream.h"

#include "backend/RailwayAPIClient.h"
#include "backend/RailwayStreamLineReader.h"
#include "foundation/Async.h"
#include "foundation/SignalAwait.h"

#include <QNetworkReply>

#include <deque>

namespace tovan {

struct RailwayEventStream::State {
    std::deque<CanvasStreamEvent> queue;
    std::exception_ptr error;
    bool ended = false;
    bool errorDelivered = false;
    std::stop_source producerStop;
    async::Wakeup wakeup; // wakes a waiting consumer
    bool wakePending = false;

    // Consumers are woken from the event loop, never from inside the producer's frame.
    void notify()
    {
        if (wakePending)
            return;
        wakePending = true;
        QMetaObject::invokeMethod(
            &wakeup,
            [this] {
                wakePending = false;
                Q_EMIT wakeup.fire();
            },
            Qt::QueuedConnection);
    }
    void push(CanvasStreamEvent event)
    {
        if (ended)
            return;
        queue.push_back(std::move(event));
        notify();
    }
    void finish(std::exception_ptr e)
    {
        if (ended)
            return;
        ended = true;
        error = std::move(e);
        notify();
    }
    void cancel()
    {
        producerStop.request_stop();
        if (!ended) {
            queue.clear();
            finish(std::make_exception_ptr(TaskCancelledError()));
            errorDelivered = true; // whoever cancelled knows
        }
    }
};

RailwayEventStream::RailwayEventStream(std::shared_ptr<State> state) : m_state(std::move(state)) {}

RailwayEventStream& RailwayEventStream::operator=(RailwayEventStream&& other) noexcept
{
    if (this != &other) {
        if (m_state)
            m_state->cancel();
        m_state = std::move(other.m_state);
    }
    return *this;
}

RailwayEventStream::~RailwayEventStream()
{
    if (m_state)
        m_state->cancel();
}

RailwayEventStream RailwayEventStream::fed(Feed& feed)
{
    feed.m_state = std::make_shared<State>();
    return RailwayEventStream(feed.m_state);
}

void RailwayEventStream::Feed::push(CanvasStreamEvent event)
{
    if (m_state)
        m_state->push(std::move(event));
}

void RailwayEventStream::Feed::finish()
{
    if (m_state)
        m_state->finish(nullptr);
}

void RailwayEventStream::Feed::fail(std::exception_ptr error)
{
    if (m_state)
        m_state->finish(std::move(error));
}

bool RailwayEventStream::Feed::isCancelled() const { return m_state && m_state->producerStop.stop_requested(); }

void RailwayEventStream::cancel()
{
    if (m_state)
        m_state->cancel();
}

bool RailwayEventStream::isEnded() const { return !m_state || (m_state->ended && m_state->queue.empty()); }

namespace {

QCoro::Task<std::optional<CanvasStreamEvent>> nextEvent(std::shared_ptr<RailwayEventStream::State> state,
                                                         std::stop_token stop)
{
    if (!state)
        co_return std::nullopt; // a moved-from stream
    for (;;) {
        if (!state->queue.empty()) {
            CanvasStreamEvent event = std::move(state->queue.front());
            state->queue.pop_front();
            co_return event;
        }
        if (state->ended) {
            if (state->error && !state->errorDelivered) {
                state->errorDelivered = true;
                std::rethrow_exception(state->error);
            }
            co_return std::nullopt;
        }
        if (stop.stop_requested()) {
            state->cancel();
            throw TaskCancelledError();
        }
        {
            std::stop_callback onStop(stop, [s = state.get()] {
                QMetaObject::invokeMethod(&s->wakeup, &async::Wakeup::fire, Qt::QueuedConnection);
            });
            co_await async::signalled(&state->wakeup, &async::Wakeup::fire);
        }
    }
}

// Resumes on the next sign of life of `reply` (head, bytes, end) or when `stop` fires; always from
// the event loop, so the reply's own signal emission has returned before the producer goes on.
QCoro::Task<void> activity(QNetworkReply* reply, std::stop_token stop)
{
    async::Wakeup wake;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &wake, &async::Wakeup::fire, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::readyRead, &wake, &async::Wakeup::fire, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::finished, &wake, &async::Wakeup::fire, Qt::QueuedConnection);
    std::stop_callback onStop(stop, [&wake] {
        QMetaObject::invokeMethod(&wake, &async::Wakeup::fire, Qt::QueuedConnection);
    });
    co_await async::signalled(&wake, &async::Wakeup::fire);
}

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw TaskCancelledError();
}

// Sends the POST and waits for the head of the answer (not its body).
QCoro::Task<async::OwnedReply> openByteStream(RailwayAPIClient client, QString path, QByteArray body, QString token,
                                     std::stop_token stop)
{
    QNetworkRequest request = client.makeRequest(client.makeURL(path), token, RailwayAPIClient::streamTimeout);
    RailwayAPIClient::addJsonBodyHeaders(request, body);
    async::OwnedReply reply(client.session()->sendCustomRequest(request, "POST", body));
    while (!reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        co_await activity(reply.get(), stop);
        throwIfStopped(stop);
    }
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        if (auto error = async::transportErrorFor(reply.get(), false))
            throw *error;
        throw RailwayClientError::invalidResponse();
    }
    co_return reply;
}

void checkStreamContractHeaders(const RailwayHTTPResponse& response, const QString& expected)
{
    RailwayAPIClient::checkAPIContractHeader(response);
    if (const auto endpoint = response.header("X-Tovan-Endpoint-Contract-Version"))
        if (QString::fromUtf8(*endpoint) != expected)
            throw RailwayClientError::unsupportedAPIContract();
}

QCoro::Task<void> produceEvents(RailwayAPIClient client, QString path, std::optional<QByteArray> body,
                                qint64 maximumStreamBytes, RailwayEventStream::State& state, std::stop_token stop)
{
    if (!body)
        throw RailwayClientError::invalidResponse();
    const QString token = co_await client.accessToken()();
    throwIfStopped(stop);
    if (token.isEmpty())
        throw RailwayClientError::unauthorized();
    async::OwnedReply reply = co_await openByteStream(client, path, *body, token, stop);
    RailwayHTTPResponse head = RailwayHTTPResponse::fromReply(*reply);
    if (head.isHTTP && head.statusCode == 401) {
        reply.reset(); // the first answer and its unread bytes are dropped
        const QString fresh = co_await client.refreshAccessToken()();
        throwIfStopped(stop);
        if (fresh.isEmpty())
            throw RailwayClientError::unauthorized();
        reply = co_await openByteStream(client, path, *body, fresh, stop);
        head = RailwayHTTPResponse::fromReply(*reply);
    }
    if (!head.isHTTP)
        throw RailwayClientError::invalidResponse();
    if (!head.isSuccess()) {
        // An error answer is read as far as an error envelope reaches and mapped; none of its lines
        // is an event. A longer body is left unread and its status decides.
        try {
            co_await async::finished(reply.get(), stop, RailwayAPIClient::maximumErrorBodyBytes);
        } catch (const TransportError& error) {
            if (error.kind() != TransportError::Kind::dataLengthExceedsMaximum)
                throw;
            head.errorBodyCut = true;
        }
        // A body that was whole before the wait looked at it is held to the same cap.
        if (reply->bytesAvailable() > RailwayAPIClient::maximumErrorBodyBytes)
            head.errorBodyCut = true;
        RailwayAPIClient::validateResponse(head, head.errorBodyCut ? QByteArray() : reply->readAll());
        throw RailwayClientError::invalidResponse();
    }
    checkStreamContractHeaders(head, QString::fromLatin1(RailwayStreamDecoder::contractVersion));

    RailwayStreamLineReader reader;
    RailwayStreamDecoder decoder;
    qint64 events = 0;
    bool completed = false;
    auto onLine = [&](QByteArrayView line) {
        if (stop.stop_requested())
            return false;
        if (auto event = decoder.handleLine(line)) {
            ++events;
            completed = completed || std::holds_alternative<CanvasStreamEvent::Completed>(event->value);
            state.push(std::move(*event));
        }
        return true;
    };
    qint64 received = 0;
    for (;;) {
        if (reply->bytesAvailable() > 0) {
            QByteArray bytes = reply->readAll();
            // A peer that never stops (deltas or keep-alive comments without end) is cut off
            // rather than hold the card streaming for ever; the events before the limit still
            // count, also those that came in the same read.
            const qint64 room = maximumStreamBytes - received;
            received += bytes.size();
            const bool pastLimit = bytes.size() > room;
            if (pastLimit)
                bytes.truncate(room);
            if (!reader.feed(bytes, onLine)) {
                if (reader.overflowed())
                    throw TransportError(TransportError::Kind::dataLengthExceedsMaximum,
                                         QStringLiteral("a line of the answer stream has no end"));
                throw TaskCancelledError();
            }
            if (pastLimit)
                throw TransportError(TransportError::Kind::dataLengthExceedsMaximum,
                                     QStringLiteral("the answer stream ran past its limit"));
        }
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
        co_await activity(reply.get(), stop);
        throwIfStopped(stop);
    }
    if (auto error = async::bodyTransportErrorFor(reply.get(), false))
        throw *error;
    // An answer ends with its completed event (a failure is thrown by the decoder). A transfer that
    // ends without it was cut, whether the transport noticed or not: Qt now and then finishes a
    // chunked body cut after a whole chunk as if it had ended, and the cut may fall anywhere.
    const auto lost = [&events] {
        return TransportError(TransportError::Kind::networkConnectionLost,
                              events == 0 ? QStringLiteral("the answer stream ended before its first event")
                                          : QStringLiteral("the answer stream ended before its completed event"));
    };
    try {
        if (!reader.finish(onLine))
            throw TaskCancelledError();
    } catch (const DecodingError&) {
        if (events == 0)
            throw lost();
        throw;
    }
    if (!completed)
        throw lost();
}

QCoro::Task<void> produce(RailwayAPIClient client, QString path, std::optional<QByteArray> body,
                          qint64 maximumStreamBytes, std::shared_ptr<RailwayEventStream::State> state)
{
    const std::stop_token stop = state->producerStop.get_token();
    try {
        co_await produceEvents(std::move(client), std::move(path), std::move(body), maximumStreamBytes, *state, stop);
        state->finish(nullptr);
    } catch (const TaskCancelledError&) {
        state->finish(std::make_exception_ptr(TaskCancelledError()));
    } catch (...) {
        state->finish(std::current_exception());
    }
}

} // namespace

QCoro::Task<std::optional<CanvasStreamEvent>> RailwayEventStream::next(std::stop_token stop)
{
    return nextEvent(m_state, std::move(stop));
}

RailwayEventStream RailwayAPIClient::startEventStream(QString path, std::optional<QByteArray> body) const
{
    return startEventStream(std::move(path), std::move(body), maximumAnswerStreamBytes);
}

RailwayEventStream RailwayAPIClient::startEventStream(QString path, std::optional<QByteArray> body,
                                                      qint64 maximumStreamBytes) const
{
    auto state = std::make_shared<RailwayEventStream::State>();
    async::detach(produce(*this, std::move(path), std::move(body), maximumStreamBytes, state));
    return RailwayEventStream(std::move(state));
}

} // namespace tovan
