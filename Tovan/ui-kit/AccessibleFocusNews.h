#pragma once

#include <QAccessible>
#include <QObject>

namespace tovan {

// Moves a screen reader's focus onto a painted item (a calendar day, the active search result)
// while the widget that draws it keeps the keyboard: a Focus event for the item's presentation.
// Qt passes such events on only while assistive technology listens; the signal lets tests (and
// anything else) see every move.
class AccessibleFocusNews : public QObject {
    Q_OBJECT
public:
    static AccessibleFocusNews& shared();

    void tell(QAccessibleInterface* item);

Q_SIGNALS:
    void told(QAccessibleInterface* item);

private:
    AccessibleFocusNews() = default;
};

} // namespace tovan
