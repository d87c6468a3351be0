// The bridge is a plugin linked into the test executable: Qt's plugin header has to be read with
// QT_STATICPLUGIN set, so this file comes first in its unity batch (its name sorts first).
#if defined(QPLUGIN_H) && !defined(QT_STATICPLUGIN)
#error "qplugin.h was read before AccessibleEventRecorder.cpp could ask for a static plugin"
#endif
#ifndef QT_STATICPLUGIN
#define QT_STATICPLUGIN
#endif

#include "AccessibleEventRecorder.h"

#include <QAccessibleBridge>
#include <QtPlugin>

namespace tovan::test {

namespace {
namespace accessibleeventrecorder {

AccessibleEventRecorder* listening = nullptr;
bool bridgeMade = false;

class RecordingBridge;
// Qt keeps the bridges it is given in a list that it never frees on this platform, so the bridge is
// ours to delete: after main has returned, when no window is left to send it an event.
RecordingBridge* bridge = nullptr;
struct BridgeOwner {
    ~BridgeOwner();
} bridgeOwner;

class RecordingBridge : public QAccessibleBridge {
public:
    ~RecordingBridge() override
    {
        if (bridge == this)
            bridge = nullptr;
    }
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override
    {
        if (listening)
            listening->record(event);
    }
};

BridgeOwner::~BridgeOwner()
{
    delete bridge; // forgotten already if Qt deleted it first
}

} // namespace accessibleeventrecorder
} // namespace

class RecordingBridgePlugin : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QAccessibleBridgeFactoryInterface" FILE "accessible-event-recorder.json")
public:
    QAccessibleBridge* create(const QString&) override
    {
        using namespace accessibleeventrecorder;
        bridgeMade = true;
        if (!bridge)
            bridge = new RecordingBridge;
        return bridge;
    }
};

AccessibleEventRecorder::AccessibleEventRecorder() { accessibleeventrecorder::listening = this; }

AccessibleEventRecorder::~AccessibleEventRecorder()
{
    if (accessibleeventrecorder::listening == this)
        accessibleeventrecorder::listening = nullptr;
}

bool AccessibleEventRecorder::isListening()
{
    // The platform makes its bridges with the first event it is told.
    QAccessibleEvent probe(qApp, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&probe);
    return accessibleeventrecorder::bridgeMade;
}

int AccessibleEventRecorder::count(QAccessible::Event type, const QObject* object) const
{
    return int(std::count_if(m_told.cbegin(), m_told.cend(),
                             [&](const Told& t) { return t.type == type && t.object == object; }));
}

int AccessibleEventRecorder::count(QAccessible::Event type, QAccessibleInterface* face) const
{
    const QAccessible::Id id = face ? QAccessible::uniqueId(face) : 0;
    return int(std::count_if(m_told.cbegin(), m_told.cend(),
                             [&](const Told& t) { return t.type == type && id && !t.object && t.id == id; }));
}

QStringList AccessibleEventRecorder::renamesTo(const QList<Told>& told, const QString& text)
{
    QStringList renamed;
    for (const Told& t : told)
        if (t.type == QAccessible::NameChanged && t.name.contains(text)
            && !(t.object && t.object->objectName() == QLatin1String("tovanAnnouncement")))
            renamed << (t.object ? QString::fromLatin1(t.object->metaObject()->className()) + QStringLiteral(": ") : QString()) + t.name;
    return renamed;
}

void AccessibleEventRecorder::record(QAccessibleEvent* event)
{
    Told t{event->type(), event->object(), {}};
    // Asked only of an event about an interface: for an object's it would make one.
    if (!event->object())
        t.id = event->uniqueId();
    if (event->type() == QAccessible::StateChanged)
        t.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    const QAccessible::Event type = event->type();
    if (type == QAccessible::ObjectShow || type == QAccessible::Alert || type == QAccessible::NameChanged)
        if (QAccessibleInterface* face = event->accessibleInterface())
            t.name = face->text(QAccessible::Name);
    m_told.append(t);
}

} // namespace tovan::test

Q_IMPORT_PLUGIN(RecordingBridgePlugin)

#include "AccessibleEventRecorder.moc"
