#pragma once

#include <QAccessible>
#include <Qt>

class QAbstractButton;

namespace tovan::accessibleSelection {

// Painted tabs, chips and choices that show which one is chosen by their look alone: a screen
// reader hears the same, a tab as selected, a chip or a choice as checked. A marked button is
// presented with the role given, its name, its focus and the chosen state, and Press clicks it.

// Marks `button` as a choice of `role` (PageTab, CheckBox, RadioButton); call once.
void mark(QAbstractButton* button, QAccessible::Role role);
// Whether the marked button is the chosen one; tells assistive technology when that changes.
void setChosen(QAbstractButton* button, bool chosen);
bool isChosen(const QAbstractButton* button);
// A check box that stands for several (a page of rows) may be partly chosen: read out as mixed.
void setCheckState(QAbstractButton* button, Qt::CheckState state);

} // namespace tovan::accessibleSelection
