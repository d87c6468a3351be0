#pragma once

#include "foundation/ContinuousClock.h"
#include "foundation/TovanError.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tovan::async {

// Runs `task` to its end and hands its value (or the exception it threw) to the callbacks, but only
// while `owner` still lives. The task itself keeps running if the owner goes; it must hold only
// values, never pointers into the owner.
template <typename T, typename OnValue, typename OnError>
void start(QObject* owner, QCoro::Task<T> task, OnValue onValue, OnError onError)
{
    [](QPointer<QObject> guard, QCoro::Task<T> inner, OnValue ok, OnError fail) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                if (guard)
                    ok();
            } else {
                T value = co_await std::move(inner);
                if (guard)
                    ok(std::move(value));
            }
        } catch (...) {
            if (guard)
                fail(std::current_exception());
        }
    }(QPointer<QObject>(owner), std::move(task), std::move(onValue), std::move(onError));
}

// Fire-and-forget for work whose errors are deliberately ignored (best-effort cleanup).
void detach(QCoro::Task<void> task);

// One purpose, one slot: starting new work cancels what it supersedes and makes a fresh request
// token; a result that arrives with a token that is no longer current is dropped by the caller.
class TaskSlot {
public:
    struct Ticket {
        std::stop_token stop;
        QUuid token;
    };
    TaskSlot() = default;
    TaskSlot(const TaskSlot&) = delete;
    TaskSlot& operator=(const TaskSlot&) = delete;
    ~TaskSlot() { cancel(); }

    Ticket begin();
    void cancel();
    bool isCurrent(const QUuid& token) const { return !token.isNull() && token == m_token; }
    bool isRunning() const { return !m_token.isNull(); }
    // Ends the current work normally (its token stops being current, nothing is cancelled).
    void finish(const QUuid& token)
    {
        if (isCurrent(token))
            m_token = QUuid();
    }
    QUuid current() const { return m_token; }

private:
    std::stop_source m_source{std::nostopstate};
    QUuid m_token;
};

// Owns a reply: one still running is aborted, and the reply is deleted from the event loop, since
// its owner may let go while inside one of the reply's own signals. A reply that its network
// manager deleted first (the manager went away mid-request) reads as none.
class OwnedReply {
public:
    OwnedReply() = default;
    explicit OwnedReply(QNetworkReply* reply) : m_reply(reply) {}
    OwnedReply(OwnedReply&& other) noexcept : m_reply(other.m_reply) { other.m_reply.clear(); }
    OwnedReply& operator=(OwnedReply&& other) noexcept;
    OwnedReply(const OwnedReply&) = delete;
    OwnedReply& operator=(const OwnedReply&) = delete;
    ~OwnedReply() { reset(); }

    QNetworkReply* get() const { return m_reply.data(); }
    QNetworkReply* operator->() const { return m_reply.data(); }
    QNetworkReply& operator*() const { return *m_reply; }
    explicit operator bool() const { return !m_reply.isNull(); }
    void reset();

private:
    QPointer<QNetworkReply> m_reply;
};

// Waits for `reply` to finish. A stop request aborts the reply and throws TaskCancelledError.
// Network-level failures are thrown as TransportError, a body cut short after the status line
// included; an HTTP status (even 4xx/5xx) is not an error here. A body that grows past
// `maximumBodyBytes` (when given) aborts the reply with TransportError dataLengthExceedsMaximum.
// A reply deleted meanwhile (its network manager went away) ends the wait with TransportError
// cancelled, so no waiting frame is left behind.
QCoro::Task<void> finished(QNetworkReply* reply, std::stop_token stop = {},
                           std::optional<qint64> maximumBodyBytes = std::nullopt);

// Whether `finished` holds the reply's body to a length it announced (a "Content-Length" of the
// body as it came, not encoded): only then does a whole transfer prove the body whole. A chunked
// body, one that ends with its connection and an encoded one prove nothing by their end alone.
bool bodyLengthIsHeld(const QNetworkReply* reply);

// Asks for a file's body as it is stored ("Accept-Encoding: identity"). Left alone, Qt asks for
// gzip, deflate, br and zstd and hands over the decoded body with no length that can be held, and
// a chunked body's end is no proof either (Qt 6.4 reports a few bodies cut by the connection as
// finished), so a text file could never be told whole. A server that encodes all the same is
// undone by ContentDecoder, whose check sums then prove the body.
void askForUnencodedBody(QNetworkRequest& request);

// The TransportError for a reply that failed at the network level, or nullopt when the reply carries
// the server's whole answer (whatever its status). A transfer that broke after the status line is a
// network failure as bodyTransportErrorFor maps it. `cancelledByCaller` separates our own abort
// from a transfer timeout, which Qt reports with the same code.
std::optional<TransportError> transportErrorFor(const QNetworkReply* reply, bool cancelledByCaller);

// For a reply whose head was already accepted: the TransportError that cut its body short (a dropped
// connection, a transfer time-out), or nullopt when the body arrived whole.
std::optional<TransportError> bodyTransportErrorFor(const QNetworkReply* reply, bool cancelledByCaller);

// How long a screen waits on a service that has not answered before it shows what it has: saved
// content, or word that Tovan is still waiting with a way to try again. The request goes on.
inline constexpr std::chrono::milliseconds silentServicePatience{4000};
// The patience screens take when they start waiting: silentServicePatience, unless a test that
// silences the services shortens it (so that it does not wait the seconds out) until it puts it back.
std::chrono::milliseconds servicePatience();
void overrideServicePatience(std::optional<std::chrono::milliseconds> patience);

// Sleeps, ending early with TaskCancelledError when `stop` fires.
QCoro::Task<void> sleep(std::chrono::milliseconds duration, std::stop_token stop = {});
// The same, measured on `clock` (which keeps counting while the computer sleeps).
QCoro::Task<void> sleep(ContinuousClock& clock, std::chrono::nanoseconds duration, std::stop_token stop = {});

// Internal: a signal a coroutine can wait on.
class Wakeup : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fire();
};

// Calls the last function given to `call` once no call has come for `delay`.
class Debouncer : public QObject {
    Q_OBJECT
public:
    explicit Debouncer(std::chrono::milliseconds delay, QObject* parent = nullptr);
    void call(std::function<void()> fn);
    void cancel();
    bool isPending() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fn;
};

} // namespace tovan::async
