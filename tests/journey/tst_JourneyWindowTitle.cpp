#include "JourneyRig.h"

#include <QMainWindow>

using namespace tovan;
using namespace tovan::journey;

namespace journeywindowtitle {
const QString kArea = QStringLiteral("window-title");
using D = HomeDestination;

// Each place the window can show, by name, on the seeded workspace and notebook.
D destinationNamed(const QString& name)
{
    const QUuid workspace = seeded(kJourneyWorkspace);
    const QUuid notebook = seeded(kJourneyNotebook);
    const QString workspaceName = QStringLiteral("Cell Biology");
    if (name == QLatin1String("workspaces"))
        return D::workspaces();
    if (name == QLatin1String("overview"))
        return D::workspace(workspace, workspaceName);
    if (name == QLatin1String("sources"))
        return D::workspace(workspace, workspaceName, WorkspaceSection::sources);
    if (name == QLatin1String("notes"))
        return D::workspace(workspace, workspaceName, WorkspaceSection::notes);
    if (name == QLatin1String("review"))
        return D::workspace(workspace, workspaceName, WorkspaceSection::review);
    if (name == QLatin1String("quizzes"))
        return D::workspace(workspace, workspaceName, WorkspaceSection::quizzes);
    if (name == QLatin1String("source"))
        return D::Source{workspace, workspaceName, QUuid::createUuid()};
    if (name == QLatin1String("assessment"))
        return D::Assessment{workspace, workspaceName, QUuid::createUuid(), std::nullopt};
    if (name == QLatin1String("notebook"))
        return D::NotebookCanvas{workspace, notebook};
    if (name == QLatin1String("question"))
        return D::Question{workspace, notebook, QUuid::createUuid()};
    if (name == QLatin1String("principle"))
        return D::Principle{workspace, notebook, QUuid::createUuid()};
    return D::QuizGap{workspace, workspaceName, notebook, std::nullopt, QUuid::createUuid(), std::nullopt,
                      QStringLiteral("Why does the cycle turn?")};
}
} // namespace journeywindowtitle

// The main window's own title follows the place it shows: the title a screen gives while it is
// shown, the window's own title ("Workspaces") where a screen gives none, and never the title of
// the screen before.
class JourneyWindowTitleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        TovanMotionPreference::shared().setOverride(true);
        m_journey = std::make_unique<Journey>(journeywindowtitle::kArea);
        QVERIFY(journeySignedIn(*m_journey, QStringLiteral("titles")));
        QCOMPARE(window()->windowTitle(), QStringLiteral("Home"));
    }
    void cleanupTestCase()
    {
        m_journey.reset();
        TovanMotionPreference::shared().setOverride(std::nullopt);
    }

    void everyDestinationTitlesTheWindow_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("title");
        QTest::newRow("workspace directory") << "workspaces" << "Workspaces";
        QTest::newRow("workspace overview") << "overview" << "Workspaces";
        QTest::newRow("workspace sources") << "sources" << "Workspaces";
        QTest::newRow("workspace notes") << "notes" << "Workspaces";
        QTest::newRow("workspace review") << "review" << "Workspaces";
        QTest::newRow("workspace quizzes") << "quizzes" << "Workspaces";
        QTest::newRow("a source") << "source" << "Workspaces";
        QTest::newRow("an assessment") << "assessment" << "Workspaces";
        QTest::newRow("notebook canvas") << "notebook" << "Notebook";
        QTest::newRow("a question") << "question" << "Notebook";
        QTest::newRow("a principle") << "principle" << "Notebook";
        QTest::newRow("quiz gap: the window's own title") << "gap" << "Workspaces";
    }
    void everyDestinationTitlesTheWindow()
    {
        QFETCH(QString, place);
        QFETCH(QString, title);
        WorkspaceListNavigator* navigator = m_journey->workspaces()->navigator();
        navigator->navigate(journeywindowtitle::destinationNamed(place));
        QVERIFY(m_journey->workspaces()->currentScreen()->isVisible());
        QCOMPARE(window()->windowTitle(), title);
        // Home again titles the window Home, whatever came before.
        navigator->goHome();
        QVERIFY(m_journey->workspaces()->currentScreen()->isVisible());
        QCOMPARE(window()->windowTitle(), QStringLiteral("Home"));
        // And back: the screen built again titles the window again.
        navigator->goBack();
        QCOMPARE(window()->windowTitle(), title);
        navigator->goHome();
    }

    // Signing out shows the welcome screen under the window's own title.
    void signingOutLeavesTheWindowsOwnTitle()
    {
        m_journey->root().signOut();
        QTRY_VERIFY_WITH_TIMEOUT(m_journey->authentication() && m_journey->authentication()->welcomeScreen(), 10000);
        QCOMPARE(window()->windowTitle(), QStringLiteral("Workspaces"));
    }

private:
    QWidget* window() const { return m_journey->app->window(); }
    std::unique_ptr<Journey> m_journey;
};

TOVAN_TEST(JourneyWindowTitleTest)
#include "tst_JourneyWindowTitle.moc"
