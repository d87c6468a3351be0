#include "TestRegistry.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tovan::test {

std::vector<std::pair<const char*, std::function<QObject*()>>>& registeredTests()
{
    static std::vector<std::pair<const char*, std::function<QObject*()>>> tests;
    return tests;
}

QString classRunFault(const QByteArray& xmlLog)
{
    QXmlStreamReader xml(xmlLog);
    QString className;
    QString function;
    int entered = 0;
    QString skippedIn;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("TestCase")) {
            className = xml.attributes().value(QLatin1String("name")).toString();
        } else if (xml.name() == QLatin1String("TestFunction")) {
            function = xml.attributes().value(QLatin1String("name")).toString();
            if (function != QLatin1String("initTestCase") && function != QLatin1String("cleanupTestCase"))
                ++entered;
        } else if (xml.name() == QLatin1String("Incident") &&
                   xml.attributes().value(QLatin1String("type")) == QLatin1String("skip") &&
                   (function == QLatin1String("initTestCase") || function == QLatin1String("cleanupTestCase"))) {
            skippedIn = function;
        }
    }
    if (xml.hasError() || className.isEmpty())
        return QStringLiteral("its log could not be read (%1)").arg(xml.errorString());
    if (!skippedIn.isEmpty())
        return QStringLiteral("%1 skipped itself in %2: QtTest then skips every class run after it; skip in its functions instead")
            .arg(className, skippedIn);
    if (entered == 0)
        return QStringLiteral("%1 ran none of its functions (a class run before it may have silenced it)").arg(className);
    return {};
}

namespace {
// The caller's arguments with a second log of the run, in QtTest's XML, written to `xmlPath`: the
// caller's own log is kept as it was asked for (plain text on the standard output unless named).
QStringList withXmlLog(QStringList args, const QString& xmlPath)
{
    bool logged = false;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) != QLatin1String("-o"))
            continue;
        logged = true;
        // A file named alone is a log of its own only while it is the one log.
        if (!args.at(i + 1).contains(u','))
            args[i + 1] += QStringLiteral(",txt");
        ++i;
    }
    if (!logged)
        args << QStringLiteral("-o") << QStringLiteral("-,txt");
    args << QStringLiteral("-o") << xmlPath + QStringLiteral(",xml");
    return args;
}
} // namespace

// `tst_area ClassName [qtest args]` runs one class, `tst_area A,B,C [qtest args]` those classes;
// without a class name every class runs but the probes: a class named "…Probe" runs only when named,
// as the child process a test starts under its own display. (A probe that skips itself in
// initTestCase would otherwise leave QtTest 6.4 skipping, silently, every class run after it.) The
// run fails when a class skips itself in initTestCase or cleanupTestCase, or enters none of its
// functions, whatever QtTest counts. `tst_area --list-classes` prints every class, one a line
// (CTest's entries that share one executable are checked against it).
int runRegisteredTests(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() == 2 && args.at(1) == QLatin1String("--list-classes")) {
        for (const auto& entry : registeredTests())
            std::printf("%s\n", entry.first);
        return 0;
    }
    QStringList only;
    if (args.size() > 1 && !args.at(1).startsWith(u'-'))
        only = args.takeAt(1).split(u',', Qt::SkipEmptyParts);
    // A name that matches no class is a mistake in the caller, not a pass.
    for (const QString& name : only) {
        const bool known = std::any_of(registeredTests().begin(), registeredTests().end(),
                                       [&name](const auto& entry) { return name == QLatin1String(entry.first); });
        if (!known) {
            qWarning("no test class is named %s", qPrintable(name));
            return 1;
        }
    }
    QTemporaryDir logs;
    if (!logs.isValid()) {
        qWarning("no folder for the test logs: %s", qPrintable(logs.errorString()));
        return 1;
    }
    int failures = 0;
    int ran = 0;
    QStringList faults;
    for (const auto& [name, make] : registeredTests()) {
        if (!only.isEmpty() && !only.contains(QLatin1String(name)))
            continue;
        if (only.isEmpty() && QLatin1String(name).endsWith(QLatin1String("Probe")))
            continue;
        const QString xmlPath = logs.filePath(QString::number(ran) + QStringLiteral(".xml"));
        int failed = 0;
        {
            std::unique_ptr<QObject> test(make());
            failed = QTest::qExec(test.get(), withXmlLog(args, xmlPath));
        }
        failures += failed;
        ++ran;
        QFile log(xmlPath);
        QString fault = log.open(QIODevice::ReadOnly) ? classRunFault(log.readAll())
                                                      : QStringLiteral("no log (%1)").arg(log.errorString());
        if (!fault.isEmpty() && !fault.startsWith(QLatin1String(name)))
            fault = QLatin1String(name) + QStringLiteral(": ") + fault;
        // A class that failed (in initTestCase, say) has told why already.
        if (!fault.isEmpty() && failed == 0) {
            std::fprintf(stderr, "FAIL!  : %s\n", qPrintable(fault));
            faults << fault;
        }
    }
    if (ran == 0) {
        qWarning("no test class matched");
        return 1;
    }
    if (!faults.isEmpty())
        std::fprintf(stderr, "%d class(es) did not run as a class must\n", int(faults.size()));
    return failures == 0 && faults.isEmpty() ? 0 : 1;
}

} // namespace tovan::test
