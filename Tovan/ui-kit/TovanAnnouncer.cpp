#include "ui-kit/TovanAnnouncer.h"

#include <QAccessible>

namespace tovan {

TovanAnnouncer& TovanAnnouncer::shared()
{
    static auto* announcer = new TovanAnnouncer;
    return *announcer;
}

void TovanAnnouncer::announce(QObject* source, const QString& text, int priority)
{
    if (text.isEmpty())
        return;
    if (source && QAccessible::isActive()) {
        QAccessibleEvent alert(source, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        QAccessibleValueChangeEvent change(source, text);
        QAccessible::updateAccessibility(&change);
    }
    emit announced(source, text, priority);
}

} // namespace tovan
