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
// shown (a canvas its notebook's), the window's own title ("Workspaces") where a screen gives none,
// and never the title of the screen before.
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
        QTest::newRow("notebook canvas: the notebook's title") << "notebook" << "Energy in the Cell";
        QTest::newRow("a question") << "question" << "Energy in the Cell";
        QTest::newRow("a principle") << "principle" << "Energy in the Cell";
        QTest::newRow("quiz gap: the window's own title") << "gap" << "Workspaces";
    }
    void everyDestinationTitlesTheWindow()
    {
        QFETCH(QString, place);
        QFETCH(QString, title);
        WorkspaceListNavigator* navigator = m_journey->workspaces()->navigator();
        navigator->navigate(journeywindowtitle::destinationNamed(place));
        QVERIFY(m_journey->workspaces()->currentScreen()->isVisible());
        // A canvas learns its notebook's title as it loads.
        QTRY_COMPARE(window()->windowTitle(), title);
        // Home again titles the window Home, whatever came before.
        navigator->goHome();
        QVERIFY(m_journey->workspaces()->currentScreen()->isVisible());
        QCOMPARE(window()->windowTitle(), QStringLiteral("Home"));
        // And back: the screen built again titles the window again.
        navigator->goBack();
        QTRY_COMPARE(window()->windowTitle(), title);
        navigator->goHome();
    }

    // Signing out shows the welcome screen under its own title, never the last screen's.
    void signingOutTitlesTheWelcome()
    {
        m_journey->root().signOut();
        QTRY_VERIFY_WITH_TIMEOUT(m_journey->authentication() && m_journey->authentication()->welcomeScreen(), journeyPatience);
        QCOMPARE(window()->windowTitle(), QStringLiteral("Welcome to Tovan"));
    }

    // Before signing in the window says where the learner is: welcome, then sign-in, then Home.
    void theFirstScreensTitleTheWindow()
    {
        Journey j{journeywindowtitle::kArea};
        QVERIFY(j.start(QStringLiteral("first-screens")));
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
        QCOMPARE(j.app->window()->windowTitle(), QStringLiteral("Welcome to Tovan"));
        QTest::mouseClick(j.authentication()->welcomeScreen()->continueButton(), Qt::LeftButton);
        QTRY_VERIFY(j.authentication()->signInScreen() && j.authentication()->showingSignIn());
        QTRY_COMPARE(j.app->window()->windowTitle(), QStringLiteral("Sign in to Tovan"));
        QTest::mouseClick(j.authentication()->signInScreen()->googleButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(j.workspaces() != nullptr, journeyPatience);
        QTRY_COMPARE(j.app->window()->windowTitle(), QStringLiteral("Home"));
    }

private:
    QWidget* window() const { return m_journey->app->window(); }
    std::unique_ptr<Journey> m_journey;
};

TOVAN_TEST(JourneyWindowTitleTest)
#include "tst_JourneyWindowTitle.moc"
