#include "TestRegistry.h"

#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tovan::test {

std::vector<std::pair<const char*, std::function<QObject*()>>>& registeredTests()
{
    static std::vector<std::pair<const char*, std::function<QObject*()>>> tests;
    return tests;
}

// `tst_area ClassName [qtest args]` runs one class, `tst_area A,B,C [qtest args]` those classes;
// without a class name every class runs but the probes: a class named "…Probe" runs only when named,
// as the child process a test starts under its own display. (A probe that skips itself in
// initTestCase would otherwise leave QtTest 6.4 skipping, silently, every class run after it.) `tst_area --list-classes` prints every class, one a line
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
    int failures = 0;
    int ran = 0;
    for (const auto& [name, make] : registeredTests()) {
        if (!only.isEmpty() && !only.contains(QLatin1String(name)))
            continue;
        if (only.isEmpty() && QLatin1String(name).endsWith(QLatin1String("Probe")))
            continue;
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), args);
        ++ran;
    }
    if (ran == 0) {
        qWarning("no test class matched");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace tovan::test
