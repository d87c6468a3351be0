#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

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

// One painted item under the widget that paints it, for assistive technology: a leaf with no object
// of its own. Subclasses give its validity, texts, rectangle, role and state.
class AccessiblePaintedItem : public QAccessibleInterface {
public:
    explicit AccessiblePaintedItem(QWidget* owner) : m_owner(owner) {}
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

private:
    QPointer<QWidget> m_owner;
};

// Drops the accessible object made for `object` so far, so the next one comes from the factories as
// they are now: a screen reader may have asked while the object was still being built, when the
// factory that knows it could not tell it yet.
void renewAccessibleInterface(QObject* object);

} // namespace tovan
