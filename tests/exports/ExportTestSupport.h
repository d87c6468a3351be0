/*
 * Lets a test start a task and go on while it runs, and shows or empties the folder in which
 * downloads are parked.
 */
#pragma once

#include "BackendTestSupport.h"

#include "backend/client/RailwayExportCalls.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>

#include <memory>

namespace tovan::test::exports {

// Starts a task without waiting; the outcome fills in when it ends.
template <typename T> std::shared_ptr<Outcome<T>> startTask(QCoro::Task<T> task)
{
    auto state = std::make_shared<Outcome<T>>();
    // The lambda captures nothing and takes both values as parameters: the closure is gone after
    // this statement, while the coroutine's frame keeps its parameters for as long as it is
    // suspended.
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
        // Set last, after the value or the error, so a test that sees done can read either.
        s->done = true;
    }(std::move(task), state);
    return state;
}

// Everything under the parking folder, relative to it, hidden files included, sorted.
inline QStringList parkedEntries()
{
    const QString root = exportParkingFolder();
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(root).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

inline void clearParkingFolder()
{
    QDir(exportParkingFolder()).removeRecursively();
}

} // namespace tovan::test::exports
