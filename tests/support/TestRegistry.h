#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace tovan::test {

// Test classes register themselves with TOVAN_TEST(ClassName) at the end of their file.
std::vector<std::pair<const char*, std::function<QObject*()>>>& registeredTests();
int runRegisteredTests(int argc, char** argv);
// Why one class's run, as QtTest's XML log tells it, does not count as a run: it skipped itself in
// initTestCase or cleanupTestCase, or entered none of its functions; empty when it ran.
QString classRunFault(const QByteArray& xmlLog);

struct TestRegistrar {
    TestRegistrar(const char* name, std::function<QObject*()> make)
    {
        registeredTests().emplace_back(name, std::move(make));
    }
};

} // namespace tovan::test

#ifndef Q_MOC_RUN
#define TOVAN_TEST(Class) static tovan::test::TestRegistrar tovanRegistrar_##Class(#Class, [] { return new Class; });
#else
#define TOVAN_TEST(Class)
#endif
