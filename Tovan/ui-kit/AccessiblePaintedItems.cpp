/*
 * Keeps the child interfaces of a self-painted widget as accessibility ids, keyed by item index.
 * child() registers an item on the first request and looks the interface up by id after that,
 * indexOfChild() searches the same table in reverse, and the destructor deletes what was
 * registered.
 */
#include "ui-kit/AccessiblePaintedItems.h"

namespace tovan {

AccessiblePaintedItems::~AccessiblePaintedItems()
{
    for (const QAccessible::Id id : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* AccessiblePaintedItems::child(int index) const
{
    if (index < 0 || index >= itemCount())
        return nullptr;
    if (!m_items.contains(index))
        m_items.insert(index, QAccessible::registerAccessibleInterface(makeItem(index)));
    return QAccessible::accessibleInterface(m_items.value(index));
}

int AccessiblePaintedItems::indexOfChild(const QAccessibleInterface* child) const
{
    // An item nobody has asked for yet is not in the table, so the answer is -1.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    return -1;
}

void renewAccessibleInterface(QObject* object)
{
    if (!object || !QAccessible::isActive())
        return; // no screen reader has asked for anything yet
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

} // namespace tovan
