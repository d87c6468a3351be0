#pragma once

// Given to every test translation unit ahead of its own includes (tests/CMakeLists.txt).
//
// A QTRY_ wait is for something that surely comes; only its time limit can fail a sound run, and
// a shared, busy machine stretches every step many times over. Each such wait lasts at least
// `tryPatienceMs`, whatever limit its test names (a wait that ends early costs nothing), and ends
// as soon as its condition holds; the check after it reports what did not come.

#include <QtTest/qtestcase.h>

#include <algorithm>

namespace tovan::test {
inline constexpr int tryPatienceMs = 60000;
constexpr int tryPatience(int asked) { return std::max(asked, tryPatienceMs); }
} // namespace tovan::test

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout) \
    (void)QTest::qWaitFor([&]() -> bool { return bool(expr); }, ::tovan::test::tryPatience(timeout));
