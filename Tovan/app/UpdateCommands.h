#pragma once

class QAction;

namespace tovan {

class TovanUpdater;

// Wires the menu's "Check for Updates…" and "Automatically Check for Updates" to the updater: the
// first is enabled while a check is possible and checks now; the second is a toggle that shows the
// preference, is enabled only in a configured build and asks the updater to change it (its check
// mark then follows what the updater reports). The connections end with the actions or the updater.
void bindUpdateCommands(QAction* check, QAction* automatic, TovanUpdater& updater);

} // namespace tovan
