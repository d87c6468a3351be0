/*
 * Marks a widget with a dynamic property and lets an accessibility factory, installed at the first
 * marking, answer for it with an object that has no role, text or children. The factory reads the
 * mark only when Qt asks for a new object, and Qt keeps the one it gets, so a widget is best
 * marked before anything asks for its accessible object.
 */
#include "ui-kit/AccessibilityHidden.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace tovan {

namespace {
namespace accessibility_hidden_detail {

constexpr char hiddenProperty[] = "tovanAccessibilityHidden";

class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* hiddenFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(hiddenProperty).toBool())
        return new HiddenAccessible(widget);
    // Null leaves the object to the other factories, so an unmarked widget keeps its usual
    // accessible face.
    return nullptr;
}

} // namespace accessibility_hidden_detail
} // namespace

void hideFromAccessibility(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibility_hidden_detail::hiddenFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(accessibility_hidden_detail::hiddenProperty, true);
}

bool isHiddenFromAccessibility(const QWidget* widget)
{
    return widget->property(accessibility_hidden_detail::hiddenProperty).toBool();
}

} // namespace tovan
