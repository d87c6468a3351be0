#pragma once

class QAbstractButton;
class QWidget;

namespace tovan::accessiblePopup {

// A button that opens a popup window of its own (a menu card, not a QMenu): Qt leaves popup windows
// out of the application's accessible children, so a screen reader would never find the rows. The
// marked button is read as a menu button, expanded while its popup shows, with the popup as its last
// child; the popup names the button as its parent, and its showing and hiding are told as a popup
// menu's start and end, as QMenu tells them.

// Reads `button` as a menu button; call once.
void markOwner(QAbstractButton* button);
// `popup` has just shown under `button`.
void opened(QAbstractButton* button, QWidget* popup);
// The popup `button` opened is going.
void closed(QAbstractButton* button);
// Tells assistive technology that `button` opened or closed what it opens (for any menu button).
void tellExpansion(QObject* button);

} // namespace tovan::accessiblePopup
