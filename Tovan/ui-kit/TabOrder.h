#pragma once

#include <QList>

class QWidget;

namespace tovan::tabOrder {

// Puts the keyboard's stops inside each of `blocks` one block after another, in the order given
// (a block's own stops keep theirs): Tab then follows the layout, whatever was made first (rows
// and chips made again on each refresh otherwise fall to the end of the window's chain). The
// first stop of the first block keeps its place; a null block is passed over.
void arrange(const QList<QWidget*>& blocks);

} // namespace tovan::tabOrder
