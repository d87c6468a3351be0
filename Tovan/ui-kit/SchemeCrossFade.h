#pragma once

#include <functional>

class QWidget;

namespace tovan {

// A change of colour scheme made as one eased step: every shown window keeps a picture of its old
// look over itself and lets it fade in 0.18 s, so all that depends on the scheme changes together.
// Under reduce motion the change is immediate.
namespace schemeCrossFade {

inline constexpr int kMilliseconds = 180;

// Runs `change` under the cross-fade.
void run(const std::function<void()>& change);

// The fading picture over `window`, if one is on it now (tests, pictures).
QWidget* overlayOf(QWidget* window);

} // namespace schemeCrossFade

} // namespace tovan
