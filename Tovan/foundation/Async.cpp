#include "foundation/Async.h"
#include "foundation/SignalAwait.h"

#include <algorithm>
#include <atomic>

#include <QCoro/QCoroNetworkReply>

namespace tovan::async {

OwnedReply& OwnedReply::operator=(OwnedReply&& other) noexcept
{
    if (this != &other) {
        reset();
        m_reply = other.m_reply;
        other.m_reply.clear();
    }
    return *this;
}

void OwnedReply::reset()
{
    QNetworkReply* reply = m_reply.data();
    m_reply.clear();
    if (!reply)
        return;
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

void detach(QCoro::Task<void> task)
{
    [](QCoro::Task<void> inner) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
        }
    }(std::move(task));
}

TaskSlot::Ticket TaskSlot::begin()
{
    cancel();
    m_source = std::stop_source();
    m_token = QUuid::createUuid();
    return Ticket{m_source.get_token(), m_token};
}

void TaskSlot::cancel()
{
    if (m_source.stop_possible())
        m_source.request_stop();
    m_source = std::stop_source(std::nostopstate);
    m_token = QUuid();
}

namespace {
std::optional<TransportError> mappedError(QNetworkReply::NetworkError code, bool cancelledByCaller)
{
    using E = QNetworkReply::NetworkError;
    using K = TransportError::Kind;
    switch (code) {
    case E::OperationCanceledError:
        return TransportError(cancelledByCaller ? K::cancelled : K::timedOut);
    case E::TimeoutError: return TransportError(K::timedOut);
    case E::HostNotFoundError: return TransportError(K::cannotFindHost);
    case E::ConnectionRefusedError: return TransportError(K::cannotConnectToHost);
    case E::RemoteHostClosedError: return TransportError(K::networkConnectionLost);
    case E::SslHandshakeFailedError: return TransportError(K::secureConnectionFailed);
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError: return TransportError(K::notConnectedToInternet);
    case E::BackgroundRequestNotAllowedError: return TransportError(K::dataNotAllowed);
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError: return TransportError(K::badURL);
    case E::ProtocolFailure: return TransportError(K::badServerResponse);
    case E::UnknownNetworkError: return TransportError(K::networkConnectionLost);
    default: return std::nullopt;
    }
}
} // namespace

std::optional<TransportError> transportErrorFor(const QNetworkReply* reply, bool cancelledByCaller)
{
    using E = QNetworkReply::NetworkError;
    using K = TransportError::Kind;
    const E code = reply->error();
    if (code == E::NoError)
        return std::nullopt;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        // Codes from 100 up are Qt's names for the HTTP status (and proxy answers): the server
        // answered, which is the caller's to judge. Below 100 the transfer itself broke, and
        // whatever body arrived is cut short.
        if (code >= E::ProxyConnectionRefusedError)
            return std::nullopt;
        return bodyTransportErrorFor(reply, cancelledByCaller);
    }
    // Before any answer, Qt's catch-all socket error is a network that cannot be reached (no
    // route, the interface down), not a connection that dropped.
    if (code == E::UnknownNetworkError)
        return TransportError(K::notConnectedToInternet);
    if (auto mapped = mappedError(code, cancelledByCaller))
        return mapped;
    // Proxy, content and server errors without a status line are unusual; treat as a bad answer.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return TransportError(K::badServerResponse);
    return std::nullopt;
}

namespace {
std::optional<std::chrono::milliseconds>& patienceOverride()
{
    static std::optional<std::chrono::milliseconds> patience;
    return patience;
}
} // namespace

std::chrono::milliseconds servicePatience() { return patienceOverride().value_or(silentServicePatience); }

void overrideServicePatience(std::optional<std::chrono::milliseconds> patience) { patienceOverride() = patience; }

std::optional<TransportError> bodyTransportErrorFor(const QNetworkReply* reply, bool cancelledByCaller)
{
    const QNetworkReply::NetworkError code = reply->error();
    if (code == QNetworkReply::NoError)
        return std::nullopt;
    // The status was accepted, so any error now is the transfer's, never the server's answer.
    if (auto mapped = mappedError(code, cancelledByCaller))
        return mapped;
    return TransportError(TransportError::Kind::networkConnectionLost);
}

QCoro::Task<void> finished(QNetworkReply* reply, std::stop_token stop, std::optional<qint64> maximumBodyBytes)
{
    QPointer<QNetworkReply> guard(reply);
    bool cancelledByCaller = false;
    auto tooLarge = std::make_shared<bool>(false);
    // Qt may report a cut body of an error status as that status alone, so the length is checked
    // here: an answer shorter than it announced is a lost connection, whatever its status.
    auto received = std::make_shared<qint64>(0);
    if (guard)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [received](qint64 bytes, qint64) { *received = std::max(*received, bytes); });
    // The body is held to its limit as it arrives: past it, the reply is aborted, which ends it.
    if (guard && maximumBodyBytes) {
        const auto check = [reply, limit = *maximumBodyBytes, tooLarge] {
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if (reply->isRunning() &&
                (reply->bytesAvailable() > limit || (declared.isValid() && declared.toLongLong() > limit))) {
                *tooLarge = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
        check();
    }
    {
        std::stop_callback onStop(stop, [guard, &cancelledByCaller] {
            cancelledByCaller = true;
            if (guard && guard->isRunning())
                guard->abort();
        });
        if (guard && !guard->isFinished()) {
            // Woken by the end, or by the reply's deletion: a network manager that goes away deletes
            // its replies without "finished". The wake-up object goes later, never inside its own
            // signal.
            auto* wake = new Wakeup;
            QObject::connect(guard.data(), &QNetworkReply::finished, wake, &Wakeup::fire);
            QObject::connect(guard.data(), &QObject::destroyed, wake, &Wakeup::fire);
            co_await signalled(wake, &Wakeup::fire);
            wake->deleteLater();
        }
    }
    if (cancelledByCaller || stop.stop_requested())
        throw TaskCancelledError();
    if (*tooLarge)
        throw TransportError(TransportError::Kind::dataLengthExceedsMaximum,
                             QStringLiteral("more than %1 bytes").arg(*maximumBodyBytes));
    if (!guard)
        throw TransportError(TransportError::Kind::cancelled);
    if (auto error = transportErrorFor(guard, false))
        throw *error;
    if (bodyLengthIsHeld(guard)
        && std::max(*received, guard->bytesAvailable()) < guard->header(QNetworkRequest::ContentLengthHeader).toLongLong())
        throw TransportError(TransportError::Kind::networkConnectionLost);
}

namespace {
bool isUnencoded(const QByteArray& contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed();
    return coding.isEmpty() || coding.compare("identity", Qt::CaseInsensitive) == 0;
}
} // namespace

bool bodyLengthIsHeld(const QNetworkReply* reply)
{
    return reply->header(QNetworkRequest::ContentLengthHeader).isValid() && isUnencoded(reply->rawHeader("Content-Encoding"));
}

void askForUnencodedBody(QNetworkRequest& request) { request.setRawHeader("Accept-Encoding", "identity"); }


namespace {
// The awaiter of a signal resumes through a queued call of its own, so a second wake-up before
// that call runs would queue a second resumption into a frame that has ended: a sleep whose time
// comes and whose stop is requested in the same turn of the event loop wakes once.
void wakeOnce(Wakeup& wakeup, std::atomic<bool>& woken)
{
    if (woken.exchange(true))
        return;
    QMetaObject::invokeMethod(&wakeup, &Wakeup::fire, Qt::QueuedConnection);
}
} // namespace

QCoro::Task<void> sleep(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        throw TaskCancelledError();
    Wakeup wakeup;
    std::atomic<bool> woken = false;
    const auto wake = [&wakeup, &woken] { wakeOnce(wakeup, woken); };
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &wakeup, wake);
    {
        // Queued, so the wake-up never resumes this frame from inside request_stop().
        std::stop_callback onStop(stop, wake);
        timer.start(duration);
        co_await signalled(&wakeup, &Wakeup::fire);
    }
    if (stop.stop_requested())
        throw TaskCancelledError();
}

QCoro::Task<void> sleep(ContinuousClock& clock, std::chrono::nanoseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        throw TaskCancelledError();
    Wakeup wakeup;
    std::atomic<bool> woken = false;
    const auto wake = [&wakeup, &woken] { wakeOnce(wakeup, woken); };
    {
        // Queued: the coroutine resumes from the event loop, never inside the clock's own dispatch.
        ClockTimer timer = clock.schedule(duration, wake);
        std::stop_callback onStop(stop, wake);
        co_await signalled(&wakeup, &Wakeup::fire);
    }
    if (stop.stop_requested())
        throw TaskCancelledError();
}

Debouncer::Debouncer(std::chrono::milliseconds delay, QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        auto fn = std::move(m_fn);
        m_fn = nullptr;
        if (fn)
            fn();
    });
}

void Debouncer::call(std::function<void()> fn)
{
    m_fn = std::move(fn);
    m_timer.start();
}

void Debouncer::cancel()
{
    m_timer.stop();
    m_fn = nullptr;
}

} // namespace tovan::async
