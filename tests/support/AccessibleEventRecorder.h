#pragma once

// What the platform's accessibility layer is told, as AT-SPI's bridge would be told it. The offscreen
// platform never turns accessibility on, so QAccessible::installUpdateHandler sees nothing there; a
// bridge plugin is told every event all the same. While a recorder lives it keeps what arrives.

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace tovan::test {

class AccessibleEventRecorder {
public:
    struct Told {
        QAccessible::Event type;
        QPointer<QObject> object;
        QAccessible::State changed; // for a state change
        QAccessible::Id id = 0;     // of an interface with no object (a painted item)
        QString name;               // what it was named as it was told (a show, an alert, a rename)
    };

    AccessibleEventRecorder();
    ~AccessibleEventRecorder();
    AccessibleEventRecorder(const AccessibleEventRecorder&) = delete;
    AccessibleEventRecorder& operator=(const AccessibleEventRecorder&) = delete;

    // Whether the bridge was loaded at all (it is, in every test executable).
    static bool isListening();
    const QList<Told>& told() const { return m_told; }
    // The events of `type` about `object`, in order.
    int count(QAccessible::Event type, const QObject* object) const;
    // The events of `type` about the painted item `face`.
    int count(QAccessible::Event type, QAccessibleInterface* face) const;
    void clear() { m_told.clear(); }
    // The names containing `text` that objects were heard renamed to, but for what the announcer
    // says: a title said once is in none of them.
    static QStringList renamesTo(const QList<Told>& told, const QString& text);

    void record(QAccessibleEvent* event);

private:
    QList<Told> m_told;
};

} // namespace tovan::test
