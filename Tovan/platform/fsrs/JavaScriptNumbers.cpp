/*
 * Reproduces JavaScript's two-argument maximum and minimum and its number-to-text conversion for
 * doubles. The comparisons settle NaN and signed zeros before using the ordinary operators, which
 * cannot tell them apart. numberText lets std::to_chars find the digits, then lays them out by the
 * position of the decimal point.
 */
#include "platform/fsrs/JavaScriptNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tovan::js {

double max(double a, double b)
{
    // Comparisons with NaN are false, so without this test max(NaN, 1) would fall through to the
    // last line and return 1.
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    // -0 == +0 holds, so the sign bit decides: max(-0, +0) returns b, which is +0.
    if (a == b)
        return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

double min(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    if (a == b)
        return std::signbit(a) ? a : b;
    return a < b ? a : b;
}

QString numberText(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    // Matches -0 as well, so its sign is dropped.
    if (x == 0.0)
        return QStringLiteral("0");
    if (std::isinf(x))
        return x < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");

    // The shortest round-trip digits and their decimal exponent, from the scientific form.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::abs(x), std::chars_format::scientific);
    const char* const begin = buffer;
    const char* end = result.ptr;
    const char* e = std::find(begin, end, 'e');
    char digits[32];
    int k = 0;
    for (const char* c = buffer; c != e; ++c)
        if (*c != '.')
            digits[k++] = *c;
    int exponent = 0;
    // std::from_chars accepts a minus but no leading plus, so the plus is skipped. For 15.2 the
    // text is "1.52e+01": digits 152, k = 3, exponent 1, n = 2.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    const int n = exponent + 1; // the value is 0.digits × 10^n

    char out[64];
    int length = 0;
    const auto put = [&](char c) { out[length++] = c; };
    const auto putDigits = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            put(digits[i]);
    };
    if (x < 0)
        put('-');
    // 1e20 has k = 1 and n = 21, giving 1 and twenty zeros; 1e21 has n = 22 and takes the exponent
    // form.
    if (k <= n && n <= 21) {
        putDigits(0, k);
        for (int i = k; i < n; ++i)
            put('0');
    } else if (0 < n && n <= 21) {
        putDigits(0, n);
        put('.');
        putDigits(n, k);
    } else if (-6 < n && n <= 0) {
        // 0.00015 has digits 15 and n = -3, so three zeros follow the point.
        put('0');
        put('.');
        for (int i = 0; i < -n; ++i)
            put('0');
        putDigits(0, k);
    } else {
        put(digits[0]);
        if (k > 1) {
            put('.');
            putDigits(1, k);
        }
        put('e');
        put(n - 1 >= 0 ? '+' : '-');
        const auto written = std::to_chars(out + length, out + sizeof out, std::abs(n - 1));
        length = int(written.ptr - out);
    }
    return QString::fromLatin1(out, length);
}

} // namespace tovan::js
