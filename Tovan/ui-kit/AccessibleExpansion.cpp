#include "ui-kit/AccessibleExpansion.h"

#include "ui-kit/AccessibleButtonFace.h"

namespace tovan::accessibleExpansion {

namespace {
namespace accessibleexpansion {

const char* const kMarked = "tovanAccessibleDisclosure";
const char* const kExpanded = "tovanAccessibleExpanded";

class DisclosureInterface : public AccessibleButtonFace {
public:
    explicit DisclosureInterface(QAbstractButton* button) : AccessibleButtonFace(button, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const bool open = isExpanded(button());
        s.expandable = true;
        s.expanded = open;
        s.collapsed = !open;
        return s;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button || !button->property(kMarked).toBool())
        return nullptr;
    return new DisclosureInterface(button);
}

} // namespace accessibleexpansion
} // namespace

void mark(QAbstractButton* button)
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleexpansion::factory);
        return true;
    }();
    Q_UNUSED(installed);
    button->setProperty(accessibleexpansion::kMarked, true);
    remakeAccessibleFace<accessibleexpansion::DisclosureInterface>(button);
}

void setExpanded(QAbstractButton* button, bool expanded)
{
    if (button->property(accessibleexpansion::kExpanded).isValid() && isExpanded(button) == expanded)
        return;
    button->setProperty(accessibleexpansion::kExpanded, expanded);
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

bool isExpanded(const QAbstractButton* button) { return button->property(accessibleexpansion::kExpanded).toBool(); }

} // namespace tovan::accessibleExpansion
