#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace tovan {

// The accessible side of a widget that paints a list of items itself (transcript rows, calendar
// days): the widget with one child interface per item, made when first asked for and kept until the
// widget's interface goes. Subclasses say how many items there are and make the one at an index.
class AccessiblePaintedItems : public QAccessibleWidget {
public:
    AccessiblePaintedItems(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    ~AccessiblePaintedItems() override;

    int childCount() const override { return itemCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

protected:
    virtual int itemCount() const = 0;
    virtual QAccessibleInterface* makeItem(int index) const = 0;

private:
    mutable QHash<int, QAccessible::Id> m_items;
};

} // namespace tovan
