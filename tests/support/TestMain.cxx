// Runs every QtTest class registered in this executable, one after another.
#include "ChildSanitizerReports.h"
#include "OwnLeakCheck.h"
#include "TestRegistry.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <pthread.h>

#include "foundation/PrivateFiles.h"
#include "foundation/UserDefaults.h"

int main(int argc, char** argv)
{
    // As the application does: a helper or peer that went away fails a write, not the test run.
    // QtTest puts a handler of its own on SIGPIPE for every test class, over an ignored one; blocked
    // here, before any thread starts, the signal reaches no thread and the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A sanitized child's report fails this run as this process's own would; read once the
    // application is gone, since the helpers still running end with it.
    tovan::test::ChildSanitizerReports* childReports = tovan::test::ChildSanitizerReports::install();
    QStandardPaths::setTestModeEnabled(true);
    int status = 0;
    {
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("tovan-tests"));
        // Nothing a test writes reaches the learner's real folders.
        QTemporaryDir root;
        tovan::files::setRootOverride(root.path());
        tovan::UserDefaults::setStandardPath(root.path() + QStringLiteral("/defaults.ini"));
        status = tovan::test::runRegisteredTests(argc, argv);
    }
    if (childReports) {
        if (!childReports->reportAll())
            status = 1;
        childReports->removeFolder();
    }
    if constexpr (tovan::test::runsOwnLeakCheck()) {
        if (!tovan::test::ownLeakCheckPasses())
            status = 1;
        std::fflush(nullptr);
        // Checked already: the sanitizer's own check at exit would count the web engine's leaks.
        ::_exit(status);
    }
    return status;
}
