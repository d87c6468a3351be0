#pragma once

#include <QObject>
#include <QWidget>

namespace tovan {

// For code that is asked about every object (event filters, accessible factories), the web engine's
// Quick items among them, whose classes are built without type information: a dynamic_cast on one
// crashes, and UndefinedBehaviorSanitizer's vptr check cannot tell one from a bad pointer. The one
// question asked of such an object goes unchecked (Qt's inline widget test would be checked inside
// Qt's header, so the meta-object answers instead); only a widget goes on to further casts.
__attribute__((no_sanitize("vptr"))) inline QWidget* widgetOrNull(QObject* object)
{
    return object && object->metaObject()->inherits(&QWidget::staticMetaObject) ? static_cast<QWidget*>(object) : nullptr;
}

} // namespace tovan
