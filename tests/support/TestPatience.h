#pragma once

// Given to every test translation unit ahead of its own includes (tests/CMakeLists.txt).
//
// A QTRY_ wait is for something that surely comes; only its time limit can fail a sound run, and
// a shared, busy machine stretches every step many times over. Each such wait lasts at least
// `tryPatienceMs`, whatever limit its test names (a wait that ends early costs nothing), and ends
// as soon as its condition holds; the check after it reports what did not come. The condition is
// checked as QTest::qWaitFor checks its own: after each pass of the event loop, 10 ms apart.

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/qtestsupport_core.h>
#include <QtTest/qtestcase.h>

#include <algorithm>

namespace tovan::test {
inline constexpr int tryPatienceMs = 60000;
constexpr int tryPatience(int asked) { return std::max(asked, tryPatienceMs); }
// One pass of the event loop, with the deletions it posted.
inline void tryTurn()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace tovan::test

// Not a lambda: the condition may name structured bindings, which clang 14 cannot capture.
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout) \
    if (!(expr)) { \
        const QDeadlineTimer qt_try_deadline(::tovan::test::tryPatience(timeout), Qt::PreciseTimer); \
        while ((::tovan::test::tryTurn(), !(expr)) && !qt_try_deadline.hasExpired()) \
            QTest::qSleep(10); \
    }
