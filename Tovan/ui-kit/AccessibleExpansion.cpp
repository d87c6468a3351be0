#include "ui-kit/AccessibleExpansion.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace tovan::accessibleExpansion {

namespace {
namespace accessibleexpansion {

const char* const kMarked = "tovanAccessibleDisclosure";
const char* const kExpanded = "tovanAccessibleExpanded";

class DisclosureInterface : public QAccessibleWidget {
public:
    explicit DisclosureInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button)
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
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const bool open = isExpanded(button());
        s.expandable = true;
        s.expanded = open;
        s.collapsed = !open;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && button()->isEnabled())
            button()->click();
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
    // With assistive technology listening, the plain presentation may already have been made.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    if (face && !dynamic_cast<accessibleexpansion::DisclosureInterface*>(face)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
        QAccessible::queryAccessibleInterface(button);
    }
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
