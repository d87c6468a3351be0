#include "platform/fsrs/JavaScriptNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tovan::js {

double round(double x)
{
    if (!std::isfinite(x))
        return x;
    // x - floor(x) is exact for every double, so the tie test never rounds.
    double r = std::floor(x);
    if (x - r >= 0.5)
        r += 1.0;
    // Math.round keeps the sign of a negative argument that rounds to zero.
    if (r == 0.0 && std::signbit(x))
        return -0.0;
    return r;
}

double max(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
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
    if (x == 0.0)
        return QStringLiteral("0");
    if (std::isinf(x))
        return x < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");

    // The shortest round-trip digits and their decimal exponent, from the scientific form.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::abs(x), std::chars_format::scientific);
    const std::string_view text(buffer, size_t(result.ptr - buffer));
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    const int exponent = std::stoi(std::string(text.substr(e + 1)));
    const int k = int(digits.size());
    const int n = exponent + 1; // the value is 0.digits × 10^n

    std::string out = x < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n));
        out += '.';
        out += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace tovan::js
