#pragma once

#include "AccessibilityBus.h"
#include "HelperProcess.h"
#include "ProbeRun.h"
#include "XServerKeys.h"
#include "XServerQueries.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tovan::test {

// Set in a probe's environment on a real desktop: "openbox" when a window manager runs there,
// "none" when none does.
inline constexpr const char* kRealDesktopProbe = "TOVAN_KEYS_PROBE";

// A desktop of this run: Xvfb on a display it picks, openbox on it when asked, and a screen
// reader's buses. Nothing on it reads anything of the user's.
class RealDesktop {
public:
    // Empty when everything runs, else what is missing or did not start.
    QString start(bool windowManager)
    {
        m_windowManager = windowManager;
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return QStringLiteral("Xvfb is not installed (scripts/bootstrap installs it)");
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (windowManager && openbox.isEmpty())
            return QStringLiteral("the window manager is missing (scripts/bootstrap installs openbox)");
        if (!m_home.isValid())
            return QStringLiteral("no home folder");
        const QString runtime = m_home.filePath(QStringLiteral("runtime"));
        if (!QDir().mkdir(runtime))
            return QStringLiteral("no runtime folder");
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"})
            m_environment.remove(QString::fromLatin1(name));
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

        const QString display = startXvfb(m_server, m_environment);
        if (display.isEmpty())
            return QStringLiteral("Xvfb gave no display");
        m_environment.insert(QStringLiteral("DISPLAY"), display);
        m_manager.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (windowManager && !m_manager.start(openbox, {QStringLiteral("--sm-disable")}, m_environment))
            return QStringLiteral("openbox did not start");
        return m_buses.start(m_home, m_environment);
    }

    // Runs `probeClass` of this executable on the desktop, its bridge on the reader's bus: empty
    // when it passed, else its failures. Every wait of a probe is patient: on a busy machine its
    // run takes minutes.
    QString runProbe(const QString& probeClass)
    {
        QProcessEnvironment onDisplay = onARealDisplay(m_buses.forApplication(m_environment));
        onDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        onDisplay.insert(QString::fromLatin1(kRealDesktopProbe), m_windowManager ? QStringLiteral("openbox") : QStringLiteral("none"));
        return probeFault(m_probe, probeClass, onDisplay, 15 * 60 * 1000);
    }

private:
    // Declared in the order they start: they stop in the reverse one.
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    HelperProcess m_server;
    HelperProcess m_manager;
    AccessibilityBuses m_buses;
    HelperProcess m_probe;
    bool m_windowManager = false;
};

// A test's rows for a probe on a real desktop: under openbox, and with no window manager.
inline void realDesktopRows()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("under openbox") << true;
    QTest::newRow("with no window manager") << false;
}

// Runs `probeClass` on a desktop of its own, under openbox when `windowManager`: empty when it
// passed, else what failed.
inline QString probeFaultOnARealDesktop(bool windowManager, const QString& probeClass)
{
    RealDesktop desktop;
    const QString missing = desktop.start(windowManager);
    const QString fault = missing.isEmpty() ? desktop.runProbe(probeClass) : missing;
    // Whole here: a failure's message is cut at a thousand characters.
    if (!fault.isEmpty())
        qWarning().noquote() << fault;
    return fault;
}

// In a probe: empty when it runs on the desktop a RealDesktop made, as that desktop was asked
// for (under a window manager that frames windows, or with none), else what differs.
inline QString realDesktopFault()
{
    if (qEnvironmentVariableIsEmpty(kRealDesktopProbe))
        return QStringLiteral("not on a real desktop");
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !xserver::connection())
        return QStringLiteral("not on the X server");
    if (qEnvironmentVariable(kRealDesktopProbe) == QLatin1String("openbox")) {
        if (!QTest::qWaitFor([] { return xserver::aWindowManagerRuns(); }, tryPatienceMs))
            return QStringLiteral("no window manager runs");
        if (!xserver::aWindowFramedSoon())
            return QStringLiteral("the window manager framed no window in a minute");
    } else if (xserver::aWindowManagerRuns()) {
        return QStringLiteral("a window manager runs");
    }
    return {};
}

// In a probe: on the desktop as asked, a person's keyboard and mouse through the X server in
// `keys`, and a screen reader's ear on the bus in `listener`. Empty, or what is not ready.
inline QString startOnARealDesktop(std::unique_ptr<XServerKeys>& keys, std::unique_ptr<AtspiListener>& listener)
{
    if (const QString elsewhere = realDesktopFault(); !elsewhere.isEmpty())
        return elsewhere;
    keys = std::make_unique<XServerKeys>();
    if (!keys->isReady())
        return QStringLiteral("no XTest on the display");
    listener = std::make_unique<AtspiListener>();
    return listener->startListening();
}

} // namespace tovan::test
