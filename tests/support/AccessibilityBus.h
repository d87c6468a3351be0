#pragma once

#include "HelperProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QWidget;

namespace tovan::test {

// Starts a bus of this run of `type` (session, accessibility) on a socket in `folder`, which starts
// no service by itself: every service on it is one the run started (an activated one would outlive
// the bus, unreaped). Returns its address, empty when it did not start.
QString startBus(HelperProcess& bus, const QTemporaryDir& folder, const QString& type,
                 const QProcessEnvironment& environment);

// Stands in for the desktop's launcher of the accessibility bus: it tells where that bus is.
class BusLauncher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")
public:
    explicit BusLauncher(QString address) : m_address(std::move(address)) {}

public Q_SLOTS:
    QString GetAddress() const { return m_address; }

private:
    QString m_address;
};

// A desktop's accessibility buses, of this run only: the accessibility bus with its registry, and
// a session bus on which the launcher says where that bus is. Qt 6.4 turns its bridge on through
// the launcher (an address given in AT_SPI_BUS_ADDRESS is taken before the bridge listens for it).
// The launcher answers from the events of the thread that started them: wait for an application
// on them with an event loop running.
class AccessibilityBuses {
public:
    AccessibilityBuses() = default;
    ~AccessibilityBuses();
    AccessibilityBuses(const AccessibilityBuses&) = delete;
    AccessibilityBuses& operator=(const AccessibilityBuses&) = delete;

    // Starts them with sockets in `folder`: empty when all run, else what did not start.
    QString start(const QTemporaryDir& folder, const QProcessEnvironment& environment);
    // `environment` for an application on them, its bridge asked to start though no screen reader
    // says it runs.
    QProcessEnvironment forApplication(QProcessEnvironment environment) const;

private:
    // Declared in the order they start: they stop in the reverse one.
    HelperProcess m_accessibilityBus;
    HelperProcess m_registry;
    HelperProcess m_sessionBus;
    std::unique_ptr<BusLauncher> m_launcher;
    QString m_accessibility;
    QString m_session;
};

// A screen reader's ear on the accessibility bus, in the application it listens to: what it is
// told of focus and of windows, asked back over the bus as a reader asks (each focused object's
// name and role), so that the application answers the reader's traffic as it does for a person.
class AtspiListener : public QObject {
    Q_OBJECT
public:
    AtspiListener();
    ~AtspiListener() override;

    // As a screen reader starts: finds the bus through the launcher, tells the registry what it
    // listens to, and waits until the application's bridge sends it events. Empty, or what failed.
    QString startListening();

    // The AT-SPI path of a widget's accessible object (what the bus names it by).
    static QString pathOf(QWidget* widget);

    // The object last heard taking the focus, and how many focus moves were heard.
    QString focusedPath() const { return m_focused; }
    int focusMoves() const { return m_focusMoves; }
    // The window last heard activated, empty once it was heard deactivated.
    QString activeWindowPath() const { return m_activeWindow; }
    // What was heard of focus and windows, oldest first, for a failure's message.
    QString heard() const { return m_heard.join(QStringLiteral("; ")); }

    // Asked over the bus, as a reader asks: the object's name, its role's name, and whether its states hold
    // `state` (an AT-SPI state number: 1 active, 12 focused). Empty / false when unanswered.
    QString nameOf(const QString& path);
    QString roleOf(const QString& path);
    bool hasState(const QString& path, int state);

private Q_SLOTS:
    void stateChanged(const QDBusMessage& signal);
    void windowEvent(const QDBusMessage& signal);

private:
    void windowActivation(const QString& path, bool activated);
    QDBusMessage ask(const QString& path, const QString& interface, const QString& member, const QList<QVariant>& with);

    std::unique_ptr<QDBusConnection> m_bus;
    QString m_service; // the application's name on the bus
    QString m_focused;
    QString m_activeWindow;
    QStringList m_heard;
    QStringList m_shown;
    int m_focusMoves = 0;
};

} // namespace tovan::test
