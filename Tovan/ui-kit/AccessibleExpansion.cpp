/*
 * Gives marked buttons an accessible face with an open or closed state and tells assistive
 * technology when that state changes. Both the mark and the state live as dynamic properties on
 * the button, so the face holds no copy and reads them when asked. A change is told twice: as a Qt
 * event, and as D-Bus signals sent over the accessibility bridge's own connection.
 */
#include "ui-kit/AccessibleExpansion.h"

#include "ui-kit/AccessibleButtonFace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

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
        // Exactly one of expanded and collapsed is set. A button whose state was never given reads
        // as collapsed, because an unset property converts to false.
        const bool open = isExpanded(button());
        s.expandable = true;
        s.expanded = open;
        s.collapsed = !open;
        return s;
    }
};

// What AT-SPI's StateChanged carries: the state's name, whether it is now set, 0, a value and no
// properties.
void sendOverATSPI(QAccessibleInterface* face, const QString& state, bool set)
{
    // The connection Qt's bridge opened to the accessibility bus, by the name it gives it: a signal
    // from another connection would name no object a screen reader knows.
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected())
        return;
    // The path ends in the id under which Qt registered the face, which is how the receiver
    // matches the signal to the object it knows.
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(face));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("StateChanged"));
    signal << state << int(set) << 0 << QVariant::fromValue(QDBusVariant(0)) << QVariantMap();
    bus.send(signal);
}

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
    // Comes after the property is set, because the factory reads it when the face is made again;
    // the other way round the plain face would return.
    remakeAccessibleFace<accessibleexpansion::DisclosureInterface>(button);
}

void setExpanded(QAbstractButton* button, bool expanded)
{
    // An unset property also reads as false, so validity is tested too: a first setExpanded(false)
    // is stored and told, a second one returns here.
    if (button->property(accessibleexpansion::kExpanded).isValid() && isExpanded(button) == expanded)
        return;
    // Stored even when nobody listens, so that a screen reader started later reads the right state
    // from the face.
    button->setProperty(accessibleexpansion::kExpanded, expanded);
    if (!QAccessible::isActive())
        return;
    tell(QAccessible::queryAccessibleInterface(button), expanded);
}

void tell(QAccessibleInterface* face, bool expanded)
{
    if (!face)
        return;
    // These flags say which states changed, not their new values. Those go out in the two signals
    // below: opening sends expanded with 1 and collapsed with 0.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(face, changed);
    QAccessible::updateAccessibility(&event);
    if (!QAccessible::isActive())
        return;
    accessibleexpansion::sendOverATSPI(face, QStringLiteral("expanded"), expanded);
    accessibleexpansion::sendOverATSPI(face, QStringLiteral("collapsed"), !expanded);
}

bool isExpanded(const QAbstractButton* button) { return button->property(accessibleexpansion::kExpanded).toBool(); }

} // namespace tovan::accessibleExpansion
