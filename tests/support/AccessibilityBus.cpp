/*
 * Builds a private accessibility desktop out of helper processes and then plays the screen reader
 * on it. AccessibilityBuses must start first and hand its environment to the application; inside
 * that application AtspiListener asks the launcher on the session bus for the other bus's address
 * and connects there. From then on signals arrive in its slots as events run, updating the last
 * focus, the active window and the log, while name, role and state queries go back to the service
 * that last sent a signal. Setup steps report failure as text, and an empty string means success.
 */
#include "AccessibilityBus.h"

#include "TestPatience.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace tovan::test {

// The address returned is built from the socket path, not read from the daemon: type "session" in
// folder /tmp/x gives the config /tmp/x/session.conf and the address unix:path=/tmp/x/session. Two
// buses in one folder therefore need different types.
QString startBus(HelperProcess& bus, const QTemporaryDir& folder, const QString& type,
                 const QProcessEnvironment& environment)
{
    const QString socket = folder.filePath(type);
    QFile config(folder.filePath(type + QStringLiteral(".conf")));
    if (!config.open(QIODevice::WriteOnly))
        return {};
    config.write(QStringLiteral(
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>%1</type><listen>unix:path=%2</listen><auth>EXTERNAL</auth>\n"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                     .arg(type, socket)
                     .toUtf8());
    // Closing flushes the configuration to disk, which has to happen before the daemon is launched
    // to read it.
    config.close();
    // The daemon stays in the foreground so that it remains the process `bus` started. The address
    // it prints is used only as the sign that it is up; an empty first line counts as a failed
    // start.
    if (!bus.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                   {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")},
                   environment)
        || bus.firstLine().isEmpty())
        return {};
    return QStringLiteral("unix:path=") + socket;
}

namespace {
// Qt keeps connections by name for the whole process, and connecting again under a name still in
// use gives back the existing connection. Each owner's destructor frees its name so that a later
// instance can reach its own bus.
const QString launcherConnection = QStringLiteral("tovan-launcher");
const QString listenerConnection = QStringLiteral("tovan-listener");
} // namespace

// The launcher is created just before its connection is opened, so a null pointer means there is
// nothing to disconnect. This body runs before the members are destroyed, so the connection is
// dropped while the launcher object still exists.
AccessibilityBuses::~AccessibilityBuses()
{
    if (m_launcher)
        QDBusConnection::disconnectFromBus(launcherConnection);
}

// The order follows the dependencies: the registry needs the accessibility bus, and the launcher
// needs both that bus's address and a session bus to answer on. The first failure returns at once,
// leaving what already started to the members' destruction.
QString AccessibilityBuses::start(const QTemporaryDir& folder, const QProcessEnvironment& environment)
{
    const QString registry = QStringLiteral("/usr/libexec/at-spi2-registryd");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() || !QFile::exists(registry))
        return QStringLiteral("the accessibility bus needs dbus-daemon and at-spi2-core (scripts/bootstrap installs both)");
    m_accessibility = startBus(m_accessibilityBus, folder, QStringLiteral("accessibility"), environment);
    if (m_accessibility.isEmpty())
        return QStringLiteral("the accessibility bus did not start");
    QProcessEnvironment onAccessibility = environment;
    // Only the registry gets this variable, through its own copy of the environment; the session
    // bus is started with the caller's unchanged one.
    onAccessibility.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), m_accessibility);
    if (!m_registry.start(registry, {}, onAccessibility))
        return QStringLiteral("the registry did not start");
    {
        // A started process has not necessarily claimed its bus name yet, so a short-lived
        // connection polls until the name has an owner.
        QDBusConnection look = QDBusConnection::connectToBus(m_accessibility, QStringLiteral("tovan-a11y-look"));
        const bool registered = QTest::qWaitFor(
            [&] { return look.interface()->isServiceRegistered(QStringLiteral("org.a11y.atspi.Registry")).value(); },
            tryPatienceMs);
        QDBusConnection::disconnectFromBus(QStringLiteral("tovan-a11y-look"));
        if (!registered)
            return QStringLiteral("the registry never came on the accessibility bus");
    }
    m_session = startBus(m_sessionBus, folder, QStringLiteral("session"), environment);
    if (m_session.isEmpty())
        return QStringLiteral("the session bus did not start");
    m_launcher = std::make_unique<BusLauncher>(m_accessibility);
    QDBusConnection onSession = QDBusConnection::connectToBus(m_session, launcherConnection);
    // The object is exported before the service name is claimed, so anyone who sees the name
    // appear can already call GetAddress on it.
    if (!onSession.registerObject(QStringLiteral("/org/a11y/bus"), m_launcher.get(), QDBusConnection::ExportAllSlots)
        || !onSession.registerService(QStringLiteral("org.a11y.Bus")))
        return QStringLiteral("the launcher did not register on the session bus");
    return {};
}

// Call this after a successful start, since before that the session address is still empty. The
// accessibility bus's address is left out on purpose of the launcher: the application has to ask
// for it.
QProcessEnvironment AccessibilityBuses::forApplication(QProcessEnvironment environment) const
{
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session);
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return environment;
}

AtspiListener::AtspiListener() = default;

AtspiListener::~AtspiListener()
{
    if (m_bus)
        QDBusConnection::disconnectFromBus(listenerConnection);
}

QString AtspiListener::pathOf(QWidget* widget)
{
    return QStringLiteral("/org/a11y/atspi/accessible/")
           + QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

// The default session connection is used here, so the environment from forApplication must already
// be in place when the process first touches that bus.
QString AtspiListener::startListening()
{
    QDBusMessage where = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage address = QDBusConnection::sessionBus().call(where, QDBus::BlockWithGui, tryPatienceMs);
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
        return QStringLiteral("no launcher told the accessibility bus: ") + address.errorMessage();
    m_bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address.arguments().first().toString(), listenerConnection));
    if (!m_bus->isConnected())
        return QStringLiteral("the accessibility bus took no listener");
    const QString object = QStringLiteral("org.a11y.atspi.Event.Object");
    // Empty service and path match signals from any sender and any object. The slots are connected
    // before the registry is told of the events, so nothing sent in answer to that is missed.
    m_bus->connect(QString(), QString(), object, QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
    for (const char* member : {"Activate", "Deactivate"})
        m_bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"), QString::fromLatin1(member),
                       this, SLOT(windowEvent(QDBusMessage)));
    // What a screen reader listens to, told to the registry: the application sends only that.
    for (const char* event : {"object:state-changed:", "window:", "focus:", "object:children-changed:"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        call << QString::fromLatin1(event);
        const QDBusMessage reply = m_bus->call(call, QDBus::BlockWithGui, tryPatienceMs);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return QStringLiteral("the registry refused a listener: ") + reply.errorMessage();
    }
    // The bridge starts with the first question about accessibility, and turns on once it is on
    // the bus; it sends what is listened to once it has heard that someone listens: a label in a
    // window hidden and shown until its showing is heard.
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, tryPatienceMs))
        return QStringLiteral("the accessibility bridge never turned on");
    QWidget window;
    window.resize(200, 100);
    auto* label = new QLabel(QStringLiteral("Ready"), &window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, tryPatienceMs))
        return QStringLiteral("the listener's window never showed");
    const QString path = pathOf(label);
    // The condition is run again on every poll, so each try produces a fresh "showing" change; one
    // made before the bridge was ready would be lost for good. Events handled between tries let
    // stateChanged add the path to m_shown.
    const bool heard = QTest::qWaitFor([&] {
        label->hide();
        label->show();
        return m_shown.contains(path);
    }, tryPatienceMs);
    return heard ? QString() : QStringLiteral("the bridge sent the listener nothing");
}

void AtspiListener::stateChanged(const QDBusMessage& signal)
{
    // Kept from every signal, even one ignored below, because ask() has no other way to learn whom
    // to address.
    m_service = signal.service();
    const QList<QVariant> args = signal.arguments();
    if (args.size() < 2)
        return;
    const QString state = args.at(0).toString();
    if (state == QLatin1String("showing")) {
        if (args.at(1).toInt() == 1)
            m_shown << signal.path();
        return;
    }
    if (state == QLatin1String("active")) {
        windowActivation(signal.path(), args.at(1).toInt() == 1);
        return;
    }
    // Losing focus is not recorded, so m_focused keeps naming the last object that gained it. For
    // example, ("focused", 1) from a path ending in /42 logs "focus 42" and counts one move, while
    // ("focused", 0) changes neither.
    if (state != QLatin1String("focused") || args.at(1).toInt() != 1)
        return;
    m_focused = signal.path();
    ++m_focusMoves;
    m_heard << QStringLiteral("focus %1").arg(signal.path().section(u'/', -1));
    // As a reader does: it asks what took the focus, without blocking.
    for (const auto& [interface, member, with] :
         {std::tuple{QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"), QList<QVariant>{}},
          std::tuple{QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                     QList<QVariant>{QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")}}}) {
        QDBusMessage call = QDBusMessage::createMethodCall(signal.service(), signal.path(), interface, member);
        call.setArguments(with);
        // The answers are not looked at; sending the questions is the point. The listener lives in
        // the application being asked, so waiting here would hold up the very events that produce
        // the answer. Each watcher deletes itself when its call finishes or times out.
        auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, tryPatienceMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
    }
}

void AtspiListener::windowEvent(const QDBusMessage& signal)
{
    m_service = signal.service();
    // Whatever is not "Activate" is taken as a deactivation, which holds because startListening
    // connects this slot to those two members only.
    windowActivation(signal.path(), signal.member() == QLatin1String("Activate"));
}

// Heard as a window event or as the window's "active" state: a reader takes either.
void AtspiListener::windowActivation(const QString& path, bool activated)
{
    m_heard << QStringLiteral("%1 %2").arg(activated ? QStringLiteral("activate") : QStringLiteral("deactivate"),
                                           path.section(u'/', -1));
    // A deactivation clears the active window only if it names that same window. When B is
    // activated before A's deactivation arrives, B stays active. Hearing one change by both routes
    // adds two log entries but leaves the same result.
    if (activated)
        m_activeWindow = path;
    else if (m_activeWindow == path)
        m_activeWindow.clear();
}

// Without a connection, a known service or an answer in time this returns a default message, whose
// type is not ReplyMessage, so the callers' type check covers those cases as well as error
// replies.
QDBusMessage AtspiListener::ask(const QString& path, const QString& interface, const QString& member,
                                const QList<QVariant>& with)
{
    if (!m_bus || m_service.isEmpty())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, path, interface, member);
    call.setArguments(with);
    // Answered by the application's own events, which run while the answer is awaited.
    QDBusPendingCall pending = m_bus->asyncCall(call, tryPatienceMs);
    QTest::qWaitFor([&] { return pending.isFinished(); }, tryPatienceMs);
    return pending.isFinished() ? pending.reply() : QDBusMessage();
}

QString AtspiListener::nameOf(const QString& path)
{
    const QDBusMessage reply = ask(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                   {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps its value in a D-Bus variant, which has to be unpacked before the text
    // can be read.
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toString();
}

QString AtspiListener::roleOf(const QString& path)
{
    const QDBusMessage reply = ask(path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"), {});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() ? reply.arguments().first().toString()
                                                                                      : QString();
}

// The states come as a bit set in 32-bit words, lowest first: state 12 is bit 12 of word 0, and
// state 33 would be bit 1 of word 1. A state beyond the words received counts as not set; `state`
// must not be negative.
bool AtspiListener::hasState(const QString& path, int state)
{
    const QDBusMessage reply = ask(path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"), {});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().first());
    return state / 32 < words.size() && (words.at(state / 32) >> (state % 32)) & 1u;
}

} // namespace tovan::test
