#pragma once

#include "HelperProcess.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>

namespace tovan::test {

// `environment` for a probe on a real X display, under the leak checker: there the web engine
// loads a GL driver that is unloaded before the check, so what it keeps reads as leaks of an
// unknown module, which no suppression can name. The offscreen runs check the same code for leaks.
inline QProcessEnvironment onARealDisplay(QProcessEnvironment environment)
{
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    return environment;
}

// Runs the probe class `probeClass` of this test executable in `environment`, waiting for it with
// this thread's events running (a launcher or server of the caller answers the probe meanwhile).
// Empty when it ran its functions and each passed; else its failures, each with its place (a
// whole run is longer than a message holds), or its whole output.
inline QString probeFault(HelperProcess& probe, const QString& probeClass, const QProcessEnvironment& environment,
                          int patienceMs)
{
    probe.process.setProcessChannelMode(QProcess::MergedChannels);
    if (!probe.start(QCoreApplication::applicationFilePath(), {probeClass}, environment))
        return QStringLiteral("the probe did not start");
    const bool ended = QTest::qWaitFor([&] { return probe.process.state() == QProcess::NotRunning; }, patienceMs);
    const QByteArray output = probe.process.readAll();
    if (!ended)
        return QStringLiteral("the probe did not end: ") + QString::fromUtf8(output);
    QByteArray failures;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("FAIL!") || line.trimmed().startsWith("Loc:"))
            failures += line + '\n';
    if (probe.process.exitStatus() != QProcess::NormalExit || probe.process.exitCode() != 0)
        return QString::fromUtf8(failures.isEmpty() ? output : failures);
    if (!output.contains("Totals: ") || output.contains(", 0 passed") || output.contains("SKIP"))
        return QString::fromUtf8(output);
    return {};
}

} // namespace tovan::test
