#pragma once

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace tovan {

// The accessible face of a button whose state is told by a subclass: it keeps the button's name
// (its accessible name, else its title) and its press action.
class AccessibleButtonFace : public QAccessibleWidget {
public:
    AccessibleButtonFace(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = button()->accessibleName();
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && button()->isEnabled())
            button()->click();
    }
};

// With assistive technology listening, a button's plain face may already have been made before it
// was marked: it is made again, as `Face`.
template <class Face>
void remakeAccessibleFace(QAbstractButton* button)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    if (face && !dynamic_cast<Face*>(face)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
        QAccessible::queryAccessibleInterface(button);
    }
}

} // namespace tovan
