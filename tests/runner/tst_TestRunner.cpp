#include "TestRegistry.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

// Classes the runner's test runs, each in a child process of this executable: their names end in
// "Probe", so they run only when named.
class SkipsInInitTestCaseProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QSKIP("the whole class has nothing to do here"); }
    void neverRuns() { QFAIL("ran after its class skipped itself"); }
};

class SkipsInCleanupTestCaseProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runs() {}
    void cleanupTestCase() { QSKIP("skipped on the way out"); }
};

class SkipsInItsFunctionsProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void skipsItself() { QSKIP("nothing to check on this machine"); }
    void skipsARow_data()
    {
        QTest::addColumn<bool>("skips");
        QTest::newRow("runs") << false;
        QTest::newRow("skips") << true;
    }
    void skipsARow()
    {
        QFETCH(bool, skips);
        if (skips)
            QSKIP("this row has nothing to check");
    }
};

class RunsAfterItProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runs() {}
};

// The runner that every test executable's main calls: a class that QtTest lets silence the classes
// after it (a skip in initTestCase or cleanupTestCase) fails the run, and so does each class it
// silenced, though QtTest counts no failure and exits 0.
class TestRunnerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aClassThatSilencesTheOthersFailsTheRun_data()
    {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("a skip in initTestCase, a class after it")
            << QStringLiteral("SkipsInInitTestCaseProbe,RunsAfterItProbe") << 1
            << QStringList{QStringLiteral("SkipsInInitTestCaseProbe skipped itself in initTestCase"),
                           QStringLiteral("RunsAfterItProbe ran none of its functions")};
        QTest::newRow("a skip in initTestCase, alone")
            << QStringLiteral("SkipsInInitTestCaseProbe") << 1
            << QStringList{QStringLiteral("SkipsInInitTestCaseProbe skipped itself in initTestCase")};
        QTest::newRow("a skip in cleanupTestCase, a class after it")
            << QStringLiteral("SkipsInCleanupTestCaseProbe,RunsAfterItProbe") << 1
            << QStringList{QStringLiteral("SkipsInCleanupTestCaseProbe skipped itself in cleanupTestCase"),
                           QStringLiteral("RunsAfterItProbe ran none of its functions")};
        QTest::newRow("functions that skip themselves, a class after it")
            << QStringLiteral("SkipsInItsFunctionsProbe,RunsAfterItProbe") << 0 << QStringList();
        QTest::newRow("a class that runs") << QStringLiteral("RunsAfterItProbe") << 0 << QStringList();
    }
    void aClassThatSilencesTheOthersFailsTheRun()
    {
        QFETCH(QString, classes);
        QFETCH(int, exitCode);
        QFETCH(QStringList, told);
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {classes});
        QVERIFY2(run.waitForFinished(tovan::test::tryPatienceMs), qPrintable(run.errorString()));
        const QString output = QString::fromLocal8Bit(run.readAll());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.exitCode() == exitCode, qPrintable(output));
        for (const QString& fault : told)
            QVERIFY2(output.contains(fault), qPrintable(output));
        if (exitCode == 0)
            QVERIFY2(!output.contains(QLatin1String("FAIL!")), qPrintable(output));
    }

    // A log that ends early or was never written is no proof that a class ran.
    void aLogThatCannotBeReadIsNoRun_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?>\n<TestCase name=\"A\">\n  <TestFunction name=\"ru");
    }
    void aLogThatCannotBeReadIsNoRun()
    {
        QFETCH(QByteArray, log);
        QVERIFY(!tovan::test::classRunFault(log).isEmpty());
    }
};

TOVAN_TEST(TestRunnerTest)
TOVAN_TEST(SkipsInInitTestCaseProbe)
TOVAN_TEST(SkipsInCleanupTestCaseProbe)
TOVAN_TEST(SkipsInItsFunctionsProbe)
TOVAN_TEST(RunsAfterItProbe)
#include "tst_TestRunner.moc"
