#pragma once
// Counts the focus and hover events a widget receives once its owner is no longer whole (the
// owner's own destructor has run, its QWidget part is still going): a handler of the widget that
// reads the owner then reads a destroyed object.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tovan::test {

template <typename Owner> class TeardownWatch : public QObject {
public:
    TeardownWatch(QWidget* watched, QObject* owner) : m_owner(owner) { watched->installEventFilter(this); }
    int lateEvents() const { return m_late; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Enter:
        case QEvent::Leave:
            // Raw on purpose: read while it goes, never after (the watched widget goes first).
            if (!qobject_cast<Owner*>(m_owner))
                ++m_late;
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QObject* m_owner;
    int m_late = 0;
};

} // namespace tovan::test
