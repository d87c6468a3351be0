/*
 * Keeps a button's choice role, chosen flag and mixed flag as dynamic properties on the button,
 * and ChoiceInterface reads them afresh whenever its state is asked for. mark() stores the role
 * the factory looks for, while setChosen() and setCheckState() store the flags and then send state
 * change events.
 */
#include "ui-kit/AccessibleSelection.h"

#include "ui-kit/AccessibleButtonFace.h"

namespace tovan::accessibleSelection {

namespace {
namespace accessibleselection {

const char* const kRole = "tovanAccessibleChoiceRole";
const char* const kChosen = "tovanAccessibleChosen";
const char* const kMixed = "tovanAccessibleMixed";

class ChoiceInterface : public AccessibleButtonFace {
public:
    ChoiceInterface(QAbstractButton* button, QAccessible::Role role) : AccessibleButtonFace(button, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const bool chosen = isChosen(button());
        // setChosen() picks the bit it announces by the same test on the role, so the two have to
        // stay in step.
        if (role() == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = chosen;
        } else {
            s.checkable = true;
            s.checked = chosen;
            s.checkStateMixed = button()->property(kMixed).toBool();
        }
        return s;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{

    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button)
        return nullptr;
    // An invalid value means mark() has not run on this button, and null leaves it to other
    // factories.
    const QVariant role = button->property(kRole);
    if (!role.isValid())
        return nullptr;
    return new ChoiceInterface(button, QAccessible::Role(role.toInt()));
}

} // namespace accessibleselection
} // namespace

void mark(QAbstractButton* button, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleselection::factory);
        return true;
    }();
    Q_UNUSED(installed);
    // Stored before the interface is remade, since the factory turns away a button without a role.
    button->setProperty(accessibleselection::kRole, int(role));
    remakeAccessibleFace<accessibleselection::ChoiceInterface>(button);
}

void setChosen(QAbstractButton* button, bool chosen)
{
    // An unset property also reads as false, so the validity test lets a first setChosen(false)
    // through to be stored.
    if (isChosen(button) == chosen && button->property(accessibleselection::kChosen).isValid())
        return;
    button->setProperty(accessibleselection::kChosen, chosen);
    // The property is stored by now, so assistive technology that starts later still reads the
    // right state.
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    if (button->property(accessibleselection::kRole).toInt() == QAccessible::PageTab)
        changed.selected = true;
    else
        changed.checked = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

bool isChosen(const QAbstractButton* button)
{
    return button->property(accessibleselection::kChosen).toBool();
}

void setCheckState(QAbstractButton* button, Qt::CheckState state)
{
    const bool mixed = state == Qt::PartiallyChecked;
    const bool mixedChanged = button->property(accessibleselection::kMixed).toBool() != mixed;
    button->setProperty(accessibleselection::kMixed, mixed);
    // The mixed flag is already stored, so a listener woken by this call sees both new values.
    // Going from checked to partially checked sends two events: checked from here, mixed from
    // below.
    setChosen(button, state == Qt::Checked);
    if (!mixedChanged || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checkStateMixed = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace tovan::accessibleSelection
