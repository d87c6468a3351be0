/*
 * Ties a button and its popup window together through two dynamic properties that an accessibility
 * factory reads: a mark on the button, and on the popup a pointer back to the button. markOwner()
 * has to come first; opened() then links the popup to the button's interface, closed() unlinks it,
 * and both finish with tellExpansion(). Qt keeps one interface per object, so one made before its
 * property was set is deleted and queried again.
 */
#include "ui-kit/AccessiblePopup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

namespace tovan::accessiblePopup {

namespace {
namespace accessiblepopup {

const char* const kOwner = "tovanAccessiblePopupOwner";
const char* const kPopupOwner = "tovanAccessiblePopupOf";

// The popup, under the button that opened it.
class PopupFace : public QAccessibleWidget {
public:
    PopupFace(QWidget* popup, QAbstractButton* owner) : QAccessibleWidget(popup, QAccessible::PopupMenu), m_owner(owner)
    {
    }
    QAccessibleInterface* parent() const override
    {
        // The pointer turns null when the button is destroyed, and the popup then reports its
        // ordinary parent.
        return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override
    {
        // A name set on the popup itself wins; without one it borrows the button's accessible
        // name, or failing that the button's text.
        if (t == QAccessible::Name && m_owner && widget()->accessibleName().isEmpty())
            return m_owner->accessibleName().isEmpty() ? m_owner->text() : m_owner->accessibleName();
        return QAccessibleWidget::text(t);
    }

private:
    QPointer<QAbstractButton> m_owner;
};

class OwnerFace : public QAccessibleWidget {
public:
    explicit OwnerFace(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::ButtonMenu)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
    void setPopup(QWidget* popup) { m_popup = popup; }
    QWidget* linkedPopup() const { return m_popup; }
    // Null while the linked popup is hidden, so state, child count and child lookup follow what is
    // on screen, not just the link.
    QWidget* popup() const { return m_popup && m_popup->isVisible() ? m_popup.data() : nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = popup() != nullptr;
        s.collapsed = popup() == nullptr;
        return s;
    }
    int childCount() const override { return QAccessibleWidget::childCount() + (popup() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override
    {
        // The popup sits one past the button's own children: with none of its own, the popup is
        // child 0 and the count is 1.
        const int own = QAccessibleWidget::childCount();
        if (index == own && popup())
            return QAccessible::queryAccessibleInterface(popup());
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Matched by widget, not by interface pointer, and answered with the index under which
        // child() returns the popup.
        if (child && popup() && child->object() == popup())
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& action) override
    {
        if (!button()->isEnabled())
            return;
        // Press clicks in either state; show menu clicks only while no popup is visible, so asking
        // for a menu that is already up does nothing.
        if (action == pressAction() || (action == showMenuAction() && !popup()))
            button()->click();
    }

private:
    QPointer<QWidget> m_popup;
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object->isWidgetType())
        return nullptr;
    // Returning null at the end lets Qt go on to the other factories, so unmarked widgets keep
    // their usual interface.
    if (auto* button = qobject_cast<QAbstractButton*>(object); button && button->property(kOwner).toBool())
        return new OwnerFace(button);
    if (auto* owner = qobject_cast<QAbstractButton*>(object->property(kPopupOwner).value<QObject*>()))
        return new PopupFace(static_cast<QWidget*>(object), owner);
    return nullptr;
}

void installFactory()
{
    // The local static runs its initialiser once, however many buttons are marked or popups
    // opened.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

OwnerFace* ownerFace(QAbstractButton* button)
{
    // The cast gives null when the button's current interface is of another class, which is how
    // markOwner() notices one made too early.
    return dynamic_cast<OwnerFace*>(QAccessible::queryAccessibleInterface(button));
}

} // namespace accessiblepopup
} // namespace

void markOwner(QAbstractButton* button)
{
    accessiblepopup::installFactory();
    // Set before the query below, because the factory decides by this property.
    button->setProperty(accessiblepopup::kOwner, true);
    // A plain presentation made before the mark is made again as the menu button.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    if (face && !accessiblepopup::ownerFace(button)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
        QAccessible::queryAccessibleInterface(button);
    }
}

void opened(QAbstractButton* button, QWidget* popup)
{
    accessiblepopup::installFactory();
    popup->setProperty(accessiblepopup::kPopupOwner, QVariant::fromValue<QObject*>(button));
    // Showing may already have made the popup's plain presentation: it is made again under the button.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(popup);
    if (made && !dynamic_cast<accessiblepopup::PopupFace*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessible::queryAccessibleInterface(popup);
    }
    // Linked before the events go out, so a listener that reacts by reading the button already
    // finds the popup as its child.
    if (accessiblepopup::OwnerFace* face = accessiblepopup::ownerFace(button))
        face->setPopup(popup);
    // As QMenu does: the popup's start for the platform, and the button now expanded.
    QAccessibleEvent start(popup, QAccessible::PopupMenuStart);
    QAccessible::updateAccessibility(&start);
    tellExpansion(button);
}

void closed(QAbstractButton* button)
{
    accessiblepopup::OwnerFace* face = accessiblepopup::ownerFace(button);
    // Taken before the link is cleared, as the end event still has to name the popup. The link
    // goes before tellExpansion(), so the button already reads as collapsed when that event
    // arrives.
    QWidget* popup = face ? face->linkedPopup() : nullptr;
    if (face)
        face->setPopup(nullptr);
    if (popup) {
        QAccessibleEvent end(popup, QAccessible::PopupMenuEnd);
        QAccessible::updateAccessibility(&end);
    }
    tellExpansion(button);
}

void tellExpansion(QObject* button)
{
    // Bits set in this event say which states changed, not what they are now; the listener reads
    // the values from the interface. Both are set because expanded and collapsed flip together.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace tovan::accessiblePopup
