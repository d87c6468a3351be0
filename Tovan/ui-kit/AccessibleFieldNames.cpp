/*
 * Watches the whole application for widgets being shown and gives a text field without an
 * accessible name the one its placeholder suggests. A name that is already set is never replaced,
 * so a field named here keeps that name even if its placeholder changes later.
 */
#include "ui-kit/AccessibleFieldNames.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tovan {

AccessibleFieldNames& AccessibleFieldNames::install()
{
    // The application object must exist by the first call, since the filter is installed on it and
    // owned by it.
    static AccessibleFieldNames* names = [] {
        auto* n = new AccessibleFieldNames;
        n->setParent(qApp);
        qApp->installEventFilter(n);
        return n;
    }();
    return *names;
}

bool AccessibleFieldNames::nameFromPlaceholder(QWidget* field)
{
    if (!field || !field->accessibleName().isEmpty())
        return false;
    QString placeholder;
    if (auto* line = qobject_cast<QLineEdit*>(field))
        placeholder = line->placeholderText();
    else if (auto* text = qobject_cast<QTextEdit*>(field))
        placeholder = text->placeholderText();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        placeholder = plain->placeholderText();
    else
        return false;
    placeholder = placeholder.trimmed();
    // "Search…" reads as "Search".
    while (placeholder.endsWith(QChar(0x2026)) || placeholder.endsWith(QLatin1Char('.')))
        placeholder.chop(1);
    // A placeholder made only of dots, such as "...", ends up empty and names nothing.
    if (placeholder.isEmpty())
        return false;
    field->setAccessibleName(placeholder);
    return true;
}

bool AccessibleFieldNames::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType())
        nameFromPlaceholder(static_cast<QWidget*>(watched));
    // The event is only observed; returning true would keep the widget from receiving it.
    return false;
}

} // namespace tovan
