/*
 * Converts sRGB colours to OKLab and back, and mixes two colours there. mixOklab takes both ends
 * through toOklab, interpolates the coordinates and the opacity, and hands the result to
 * fromOklab, which undoes the steps in reverse order.
 */
#include "ui-kit/OklabColor.h"

#include <algorithm>
#include <cmath>

namespace tovan::kit {

namespace {
double toLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double toGamma(double c)
{
    // OKLab coordinates can lie outside the sRGB gamut and give channels below 0 or above 1;
    // clamping keeps them in the range fromRgbF takes.
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}
} // namespace

Oklab toOklab(const QColor& srgb)
{
    const QColor c = srgb.toRgb();
    const double r = toLinear(c.redF()), g = toLinear(c.greenF()), b = toLinear(c.blueF());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

QColor fromOklab(const Oklab& lab, double alpha)
{
    const double l = std::pow(lab.L + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
    const double m = std::pow(lab.L - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
    const double s = std::pow(lab.L - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    return QColor::fromRgbF(float(toGamma(r)), float(toGamma(g)), float(toGamma(b)), float(std::clamp(alpha, 0.0, 1.0)));
}

QColor mixOklab(const QColor& from, const QColor& toward, double fraction)
{
    const double f = std::clamp(fraction, 0.0, 1.0);
    const Oklab a = toOklab(from), b = toOklab(toward);
    // Black to white at 0.5 gives L 0.5, cubed to 0.125 in linear light, about 0.39 in sRGB.
    const Oklab mixed{a.L + (b.L - a.L) * f, a.a + (b.a - a.a) * f, a.b + (b.b - a.b) * f};
    // Opacity does not weight the coordinates above: a fully transparent end still pulls the
    // colour toward its own.
    const double alpha = from.alphaF() + (toward.alphaF() - from.alphaF()) * f;
    return fromOklab(mixed, alpha);
}

} // namespace tovan::kit
