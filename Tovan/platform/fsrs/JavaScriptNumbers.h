#pragma once

#include <QString>

#include <cmath>

namespace tovan::js {

// The scheduler's numbers must match a scheduler written in JavaScript to the last bit, so the few
// JavaScript number operations it relies on are reproduced here rather than approximated.

// Math.round: the nearest integer, ties toward +infinity (std::round sends -2.5 to -3, this to -2).
inline double round(double x)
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
// Math.max and Math.min of two: NaN wins, and +0 is larger than -0.
double max(double a, double b);
double min(double a, double b);
// String(number): the shortest digits that read back as the same double, written as JavaScript's
// Number::toString writes them ("15.2", "1e-7", "1e+21", "0" for both zeros).
QString numberText(double x);

} // namespace tovan::js
