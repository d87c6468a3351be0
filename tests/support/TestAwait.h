#pragma once

#include "foundation/Async.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>
#include <stdexcept>

namespace tovan::test {

// Runs a task to its end in a nested event loop and returns its value or rethrows its error.
// (QCoro 0.8's waitFor never returns when the task throws, and needs a default-constructible T.)
// The time limit only keeps a broken test from hanging the suite; it is not an assertion of speed.
template <typename T> T awaitTask(QCoro::Task<T> task, int limitMs = 20000)
{
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    QObject owner;
    if constexpr (std::is_void_v<T>) {
        async::start(&owner, std::move(task), [&] { done = true; loop.quit(); },
                     [&](std::exception_ptr e) { error = e; done = true; loop.quit(); });
    } else {
        async::start(&owner, std::move(task), [&](T value) { result.emplace(std::move(value)); done = true; loop.quit(); },
                     [&](std::exception_ptr e) { error = e; done = true; loop.quit(); });
    }
    if (!done) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (error)
        std::rethrow_exception(error);
    if (!done)
        throw std::runtime_error("the task did not finish");
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace tovan::test
