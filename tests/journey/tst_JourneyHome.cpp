#include "JourneyRig.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "home/view/CommandSearchDialog.h"

#include <QLineEdit>

using namespace tovan;
using namespace tovan::journey;

namespace journeyhome {
const QString kArea = QStringLiteral("home");
const QString kQuestion = QStringLiteral("question:Energy in the Cell:What does the mitochondrion do?");
} // namespace journeyhome

class JourneyHomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // The command search finds a seeded question by its words through the backend's search; Return
    // opens its canvas on it; Back comes home and Forward returns to the question.
    void searchOpensAQuestionThenBackAndForward()
    {
        using namespace journeyhome;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("search")));
        j.app->window()->resize(1600, 1000);
        WorkspaceListNavigator* navigator = j.workspaces()->navigator();
        QVERIFY(navigator->current().isHome());

        navigator->openSearch();
        CommandSearchDialog* dialog = j.workspaces()->searchDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->queryField()->hasFocus());
        QVERIFY(j.workspaces()->isContentBlurred());
        QTest::keyClicks(dialog->queryField(), QStringLiteral("mitochondrion do"));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->model()->phase(), CommandSearchPhase::ready, 10000);
        QTRY_VERIFY(!dialog->rows().isEmpty());
        const HomeSearchResult first = dialog->rows().first()->result();
        QCOMPARE(first.kind, HomeSearchResult::Kind::question);
        QCOMPARE(first.title, QStringLiteral("What does the mitochondrion do?"));
        j.shot(QStringLiteral("results"));

        QTest::keyClick(dialog->queryField(), Qt::Key_Return);
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QTRY_VERIFY(!j.workspaces()->searchDialog());
        QVERIFY(!navigator->searchDashboard());
        const auto* opened = navigator->current().destination->as<HomeDestination::Question>();
        QVERIFY(opened);
        QCOMPARE(opened->questionID, seeded(kQuestion));
        QCOMPARE(opened->notebookID, seeded(kJourneyNotebook));
        QTRY_COMPARE(canvas->model().selectedQuestionID(), std::optional(seeded(kQuestion)));
        QTRY_VERIFY_WITH_TIMEOUT(!j.environment->routeLoading()->isVisible(), 3000);
        j.shot(QStringLiteral("question"));

        QVERIFY(navigator->canGoBack());
        navigator->goBack();
        QTRY_VERIFY(navigator->current().isHome());
        QVERIFY(navigator->canGoForward());
        navigator->goForward();
        QVERIFY(navigator->current().destination->as<HomeDestination::Question>());
        QVERIFY(j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; }));
    }

    // Escape closes the search and nothing is opened.
    void escapeClosesTheSearch()
    {
        using namespace journeyhome;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("escape")));
        WorkspaceListNavigator* navigator = j.workspaces()->navigator();
        navigator->openSearch();
        CommandSearchDialog* dialog = j.workspaces()->searchDialog();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->queryField(), QStringLiteral("cell"));
        QTest::keyClick(dialog->queryField(), Qt::Key_Escape);
        QTRY_VERIFY(!j.workspaces()->searchDialog());
        QVERIFY(!navigator->searchDashboard());
        QVERIFY(navigator->current().isHome());
        QVERIFY(!j.workspaces()->isContentBlurred());
    }
};

TOVAN_TEST(JourneyHomeTest)
#include "tst_JourneyHome.moc"
