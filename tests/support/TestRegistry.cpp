#include "TestRegistry.h"

#include <QStringList>
#include <QTest>
#include <memory>

namespace tovan::test {

std::vector<std::pair<const char*, std::function<QObject*()>>>& registeredTests()
{
    static std::vector<std::pair<const char*, std::function<QObject*()>>> tests;
    return tests;
}

// `tst_area ClassName [qtest args]` runs one class; without a class name every class runs.
int runRegisteredTests(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString only;
    if (args.size() > 1 && !args.at(1).startsWith(u'-')) {
        only = args.takeAt(1);
    }
    int failures = 0;
    int ran = 0;
    for (const auto& [name, make] : registeredTests()) {
        if (!only.isEmpty() && only != QLatin1String(name))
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
