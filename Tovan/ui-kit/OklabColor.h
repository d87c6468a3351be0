#pragma once

#include <QColor>

namespace tovan::kit {

// Colour mixing in the OKLab perceptual space, so that "15 % toward white" looks like an even step
// whatever the hue. Inputs and result are sRGB; opacity is mixed linearly.
struct Oklab {
    double L = 0, a = 0, b = 0;
};

Oklab toOklab(const QColor& srgb);
QColor fromOklab(const Oklab& lab, double alpha = 1.0);
// `from` moved by `fraction` (0 … 1) toward `toward`.
QColor mixOklab(const QColor& from, const QColor& toward, double fraction);

} // namespace tovan::kit
