#pragma once

class QWidget;

namespace tovan {

// Keeps a purely decorative widget out of what assistive technology reads: its accessible object
// reports itself invisible, with no role, name or children.
void hideFromAccessibility(QWidget* widget);
bool isHiddenFromAccessibility(const QWidget* widget);

} // namespace tovan
