#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace tovan::test {

// A program a test runs beside it (a display server, a bus), stopped and waited for when it goes out
// of scope: declared in the order they start, they stop in the reverse one, so nothing outlives
// what it runs on and none is left unreaped.
struct HelperProcess {
    QProcess process;

    bool start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        return process.waitForStarted();
    }
    // The first line the program writes (an address, a display number), once it accepts clients.
    QByteArray firstLine()
    {
        QByteArray line;
        while (!line.contains('\n') && process.waitForReadyRead(10000))
            line += process.readAllStandardOutput();
        return line.trimmed();
    }
    ~HelperProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// Starts Xvfb on a display it picks itself and returns that display (":N"); empty when Xvfb is not
// installed or gave no display.
inline QString startXvfb(HelperProcess& server,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    // -displayfd: the server picks a free display and writes its number once it accepts clients.
    if (xvfb.isEmpty()
        || !server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp"), QStringLiteral("-noreset")},
                         environment))
        return {};
    const QByteArray display = server.firstLine();
    return display.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(display);
}

} // namespace tovan::test
