#pragma once

#include "ErrorPrinting.h"
#include "TestPatience.h"

#include "backend/RailwayAPIClient.h"
#include "backend/RailwayClientError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <QCoro/QCoroTask>

#include <memory>
#include <typeinfo>
#include <optional>
#include <variant>

namespace tovan::test {

// How a task ended, as one value a table column holds: with a value, a decoding error, a backend
// client error of some case, another error, or not yet. Failing rows print it by name.
struct Ending {
    enum class Way { value, decodingError, clientError, otherError, running };
    Way way;
    RailwayClientError::Case clientCase; // clientError only
    QString detail;                      // what was thrown, for the failure message; not compared

    Ending(Way w = Way::value, RailwayClientError::Case c = RailwayClientError::Case::invalidResponse)
        : way(w), clientCase(c)
    {
    }

    static Ending withValue() { return {}; }
    static Ending decodingError() { return {Way::decodingError}; }
    static Ending clientError(RailwayClientError::Case c) { return {Way::clientError, c}; }

    friend bool operator==(const Ending& a, const Ending& b)
    {
        return a.way == b.way && (a.way != Way::clientError || a.clientCase == b.clientCase);
    }
};

inline char* toString(const Ending& e)
{
    QString text;
    switch (e.way) {
    case Ending::Way::value: text = QStringLiteral("value"); break;
    case Ending::Way::decodingError: text = QStringLiteral("decodingError"); break;
    case Ending::Way::clientError: text = RailwayClientError::caseName(e.clientCase); break;
    case Ending::Way::otherError: text = QStringLiteral("otherError"); break;
    case Ending::Way::running: text = QStringLiteral("still running"); break;
    }
    if (!e.detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(e.detail);
    return qstrdup(text.toUtf8().constData());
}

// What a task ended with: its value or the exception it threw.
template <typename T> struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool done = false;

    template <typename E> std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
    std::optional<RailwayClientError> railwayError() const { return errorAs<RailwayClientError>(); }
    Ending ending() const
    {
        if (!done)
            return {Ending::Way::running};
        if (!error)
            return Ending::withValue();
        Ending e{Ending::Way::otherError};
        if (errorAs<DecodingError>())
            e.way = Ending::Way::decodingError;
        else if (const auto r = railwayError())
            e = Ending::clientError(r->errorCase());
        if (e.way != Ending::Way::clientError)
            e.detail = describe();
        return e;
    }
    // For failure messages: what the task ended with.
    QString describe() const
    {
        if (!done)
            return QStringLiteral("still running");
        if (!error)
            return QStringLiteral("value");
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QStringLiteral("%1: %2").arg(QString::fromUtf8(typeid(e).name()), QString::fromUtf8(e.what()));
        }
        return QStringLiteral("unknown");
    }
};

template <typename T> Ending ending(const Outcome<T>& outcome) { return outcome.ending(); }

// Runs the event loop until the task ends (or the deadline passes: then `done` stays false). A
// deadline of 0 only starts the task; any other lasts at least as long as a QTRY_ wait
// (TestPatience.h), since it only guards against a task that never ends.
template <typename T> Outcome<T> runTask(QCoro::Task<T> task, int timeoutMs = 15000)
{
    auto state = std::make_shared<Outcome<T>>();
    [](QCoro::Task<T> inner, std::shared_ptr<Outcome<T>> s) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                s->value = std::monostate{};
            } else {
                s->value = co_await std::move(inner);
            }
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    }(std::move(task), state);
    QDeadlineTimer deadline(timeoutMs > 0 ? tryPatience(timeoutMs) : 0);
    while (!state->done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return *state;
}

// Token closures that count their calls and hand out fixed tokens.
struct FakeTokens {
    QString access = QStringLiteral("access-token-1");
    QString refreshed = QStringLiteral("access-token-2");
    int accessCalls = 0;
    int refreshCalls = 0;
    bool accessThrows = false;
    bool refreshThrows = false;
};

inline QCoro::Task<QString> issueAccess(std::shared_ptr<FakeTokens> tokens)
{
    ++tokens->accessCalls;
    if (tokens->accessThrows)
        throw TovanError(QStringLiteral("auth client failed"));
    co_return QString(tokens->access); // a copy: QCoro moves from a co_returned lvalue
}

inline QCoro::Task<QString> issueRefresh(std::shared_ptr<FakeTokens> tokens)
{
    ++tokens->refreshCalls;
    if (tokens->refreshThrows)
        throw TovanError(QStringLiteral("refresh failed"));
    co_return QString(tokens->refreshed);
}

inline RailwayAPIClient makeTestClient(const QUrl& baseURL, std::shared_ptr<FakeTokens> tokens,
                                       RailwayClientIdentity identity = RailwayClientIdentity::make(
                                           QStringLiteral("2.3.4"), QStringLiteral("567")))
{
    return RailwayAPIClient(
        baseURL, RailwayAPIClient::makeSession(), identity, [tokens] { return issueAccess(tokens); },
        [tokens] { return issueRefresh(tokens); });
}

} // namespace tovan::test
