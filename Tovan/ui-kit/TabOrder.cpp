/*
 * Reorders keyboard focus by collecting the window's present tab stops, sorting them by block and
 * linking neighbours again. The window is taken from the first block that is not null, so stops in
 * another window are not in the chain and are left alone.
 */
#include "ui-kit/TabOrder.h"

#include <QSet>
#include <QWidget>

namespace tovan::tabOrder {

void arrange(const QList<QWidget*>& blocks)
{
    QWidget* window = nullptr;
    for (QWidget* block : blocks)
        if (block && (window = block->window()))
            break;
    if (!window)
        return;
    // The window's chain as it is now, its stops only.
    QList<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain.append(w);
    QList<QWidget*> ordered;
    QSet<QWidget*> taken;
    for (QWidget* block : blocks) {
        if (!block)
            continue;
        // Walking the chain keeps a block's own order. Where blocks are nested, a stop goes to the
        // first block listed that holds it.
        for (QWidget* w : std::as_const(chain))
            if ((w == block || block->isAncestorOf(w)) && !taken.contains(w)) {
                ordered.append(w);
                taken.insert(w);
            }
    }
    for (qsizetype i = 0; i + 1 < ordered.size(); ++i)
        QWidget::setTabOrder(ordered.at(i), ordered.at(i + 1));
}

} // namespace tovan::tabOrder
