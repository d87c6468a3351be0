#pragma once

class QAbstractButton;
class QAccessibleInterface;

namespace tovan::accessibleExpansion {

// A button that opens and closes what lies under it in place (a disclosure row): a screen reader
// hears it as expandable, and expanded or collapsed, from the tree's state rather than from words
// in its description. Press clicks it.

// Marks `button` as such a disclosure; call once.
void mark(QAbstractButton* button);
// Whether what the marked button opens is open; tells assistive technology when that changes.
void setExpanded(QAbstractButton* button, bool expanded);
bool isExpanded(const QAbstractButton* button);
// Tells assistive technology that what `face` opens was opened or closed. Qt's AT-SPI bridge passes
// on only a few state changes (checked, active, enabled, focused) and drops this one, so the
// bridge's own connection carries it too, as the bridge would send it.
void tell(QAccessibleInterface* face, bool expanded);

} // namespace tovan::accessibleExpansion
