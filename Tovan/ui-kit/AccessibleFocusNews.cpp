/*
 * Reports a focus move to a painted item as an accessibility event while assistive technology
 * listens, and as a signal in either case.
 */
#include "ui-kit/AccessibleFocusNews.h"

#include <QAccessible>

namespace tovan {

AccessibleFocusNews& AccessibleFocusNews::shared()
{
    static auto* news = new AccessibleFocusNews;
    return *news;
}

void AccessibleFocusNews::tell(QAccessibleInterface* item)
{
    if (!item)
        return;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
    Q_EMIT told(item);
}

} // namespace tovan
