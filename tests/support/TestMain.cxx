// Runs every QtTest class registered in this executable, one after another.
#include "TestRegistry.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "foundation/PrivateFiles.h"
#include "foundation/UserDefaults.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tovan-tests"));
    // Nothing a test writes reaches the learner's real folders.
    QTemporaryDir root;
    tovan::files::setRootOverride(root.path());
    tovan::UserDefaults::setStandardPath(root.path() + QStringLiteral("/defaults.ini"));
    return tovan::test::runRegisteredTests(argc, argv);
}
