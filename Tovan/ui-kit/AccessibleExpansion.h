#pragma once

class QAbstractButton;

namespace tovan::accessibleExpansion {

// A button that opens and closes what lies under it in place (a disclosure row): a screen reader
// hears it as expandable, and expanded or collapsed, from the tree's state rather than from words
// in its description. Press clicks it.

// Marks `button` as such a disclosure; call once.
void mark(QAbstractButton* button);
// Whether what the marked button opens is open; tells assistive technology when that changes.
void setExpanded(QAbstractButton* button, bool expanded);
bool isExpanded(const QAbstractButton* button);

} // namespace tovan::accessibleExpansion
