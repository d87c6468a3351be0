/*
 * Exercises Home and its command search, each test with its own journey and sign-in. Two tests go
 * through the search, one opening a question and moving through the history, the other leaving
 * with Escape. The other two refresh the dashboard while the server fails or cuts the answer, and
 * expect the loaded content to stay with a banner over it. Faults are queued for the next request
 * of a route, so a test queues one only once the dashboard has loaded, right before the refresh
 * meant to meet it.
 */
#include "JourneyPictures.h"
#include "JourneyRig.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "home/view/CommandSearchDialog.h"
#include "home/view/HomeDashboardSections.h"
#include "home/view/HomeDashboardView.h"
#include "home/view/HomeRecentWorkspaceRowView.h"
#include "home/view/HeaderSymbolButton.h"
#include "home/view/TovanHistoryControls.h"
#include "home/view/TovanRouteHeader.h"
#include "ui-kit/TovanTableRowButton.h"

#include <QLineEdit>

using namespace tovan;
using namespace tovan::journey;

namespace journeyhome {
const QString kArea = QStringLiteral("home");
// The key from which seeded() gives the question's id. Its last part is the title the search has
// to return, so the two must be changed together.
const QString kQuestion = QStringLiteral("question:Energy in the Cell:What does the mitochondrion do?");

// Waits for the "loaded" state and not merely for the view, because callers go straight on to read
// its labels or press its header buttons.
HomeDashboardView* loadedHome(Journey& j)
{
    return j.waitForScreen<HomeDashboardView>([](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded"); });
}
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

        // Ctrl+K in the dashboard's header opens the search.
        QVERIFY(loadedHome(j));
        QTest::keyClick(j.app->window(), Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(j.workspaces()->searchDialog());
        CommandSearchDialog* dialog = j.workspaces()->searchDialog();
        // Checked for its own sake: keyClicks below sends its keys to the field whether or not it
        // has the focus, so typing alone would not show that a learner could start at once.
        QTRY_VERIFY(dialog->queryField()->hasFocus());
        QVERIFY(j.workspaces()->isContentBlurred());
        // Words from the middle of the title, "What does the mitochondrion do?", so the question
        // has to be found by a fragment.
        QTest::keyClicks(dialog->queryField(), QStringLiteral("mitochondrion do"));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->model()->phase(), CommandSearchPhase::ready, journeyPatience);
        // A ready model does not yet mean that the rows are built, so they are waited for on their
        // own before the first is read.
        QTRY_VERIFY(!dialog->rows().isEmpty());
        const HomeSearchResult first = dialog->rows().first()->result();
        QCOMPARE(first.kind, HomeSearchResult::Kind::question);
        QCOMPARE(first.title, QStringLiteral("What does the mitochondrion do?"));
        j.shot(QStringLiteral("results"));

        // Pressed in the query field without moving to a row first, so Return has to open the
        // first result.
        QTest::keyClick(dialog->queryField(), Qt::Key_Return);
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QTRY_VERIFY(!j.workspaces()->searchDialog());
        // The dialog and the navigator's search state are separate, and both must be gone once a
        // result is opened.
        QVERIFY(!navigator->searchDashboard());
        const auto* opened = navigator->current().destination->as<HomeDestination::Question>();
        QVERIFY(opened);
        QCOMPARE(opened->questionID, seeded(kQuestion));
        QCOMPARE(opened->notebookID, seeded(kJourneyNotebook));
        // Polled, since the canvas can count as loaded before the question on it is selected.
        QTRY_COMPARE(canvas->model().selectedQuestionID(), std::optional(seeded(kQuestion)));
        // The loading indicator has to be gone, or it would be in the picture.
        QTRY_VERIFY_WITH_TIMEOUT(!j.environment->routeLoading()->isVisible(), journeyPatience);
        j.shot(QStringLiteral("question"));

        QVERIFY(navigator->canGoBack());
        navigator->goBack();
        QTRY_VERIFY(navigator->current().isHome());
        QVERIFY(navigator->canGoForward());
        navigator->goForward();
        // The navigator's destination is checked at once, while the canvas has to be waited for
        // again because its content may need loading.
        QVERIFY(navigator->current().destination->as<HomeDestination::Question>());
        QVERIFY(j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; }));
    }

    // After sign-in the dashboard greets the seeded learner with the first workspace's focus;
    // Refresh reloads; a 5xx on Refresh keeps the dashboard under the notice; a recent workspace
    // row opens its workspace.
    void dashboardRefreshNoticeAndRecentWorkspace()
    {
        using namespace journeyhome;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("dashboard")));
        j.app->window()->resize(1600, 1000);
        HomeDashboardView* home = loadedHome(j);
        QVERIFY(home);
        const QString greeting = home->findChild<QLabel*>(QStringLiteral("greeting"))->text();
        // Only the beginning and the name are compared; the word between them is left open. The
        // full greeting is printed if the check fails.
        QVERIFY2(greeting.startsWith(QStringLiteral("Good ")) && greeting.contains(QStringLiteral(", Ada")), qPrintable(greeting));
        QCOMPARE(home->findChild<QLabel*>(QStringLiteral("focusText"))->text(),
                 QStringLiteral("the citric acid cycle in Cell Biology"));
        QCOMPARE(j.app->window()->windowTitle(), QStringLiteral("Home"));
        j.shot(QStringLiteral("dashboard"));

        auto* refresh = home->routeHeader()->globalHeader()->findChild<TovanHistoryControls*>()->refreshButton();
        refresh->click();
        // Both flags have to clear. The reload must be over before the fault below is queued, or
        // this first refresh could use it up in place of the second.
        QTRY_VERIFY(home->model()->state().refreshing == false && !home->model()->isLoading());
        QVERIFY(!home->banner());

        j.server.failNext(QStringLiteral("GET /v1/projections/home"), {.status = 503});
        refresh->click();
        QTRY_VERIFY_WITH_TIMEOUT(home->banner(), journeyPatience);
        QCOMPARE(home->shownState(), QStringLiteral("loaded"));
        // The text after "from" varies, so the check stops there.
        QVERIFY(home->banner()->message().contains(QStringLiteral(" Showing saved content from ")));
        j.shot(QStringLiteral("notice"));

        WorkspaceListNavigator* navigator = j.workspaces()->navigator();
        const auto rows = home->findChildren<HomeRecentWorkspaceRowView*>();
        QVERIFY(!rows.isEmpty() && rows.first()->button());
        // The first row is the workspace the focus text named, Cell Biology, and the name of the
        // opened destination is compared with it below.
        rows.first()->button()->click();
        QTRY_VERIFY(!navigator->current().isHome());
        const auto* opened = navigator->current().destination->as<HomeDestination::Workspace>();
        QVERIFY(opened);
        QCOMPARE(opened->name, QStringLiteral("Cell Biology"));
    }

    // A Home answer the stand-in cuts half way says the connection dropped, over the dashboard
    // already shown; it is no longer called offline (the service was reached), nor, for an answer
    // closed inside its document, "Update required".
    void aCutAnswerSaysTheConnectionDropped()
    {
        using namespace journeyhome;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("cut-answer")));
        HomeDashboardView* home = loadedHome(j);
        QVERIFY(home);
        standin::RouteFault cut;
        // The answer starts normally and ends after 200 bytes, so the client has reached the
        // service but holds an incomplete document.
        cut.cutAfterBytes = 200;
        QVERIFY(j.server.failNext(QStringLiteral("GET /v1/projections/home"), cut));
        home->routeHeader()->globalHeader()->findChild<TovanHistoryControls*>()->refreshButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(home->banner(), journeyPatience);
        QCOMPARE(home->shownState(), QStringLiteral("loaded"));
        const QString message = home->banner()->message();
        // Compares from the start of the message, so the sentence about the dropped connection
        // must come first and the notice about saved content after it.
        QVERIFY2(message.startsWith(QStringLiteral("The connection dropped before Home finished loading. Try again. "
                                                   "Showing saved content from ")),
                 qPrintable(message));
        QVERIFY(j.routeSettled());
        // The check asks for the banner anew instead of using a kept pointer, so a banner that
        // went away while pictures are taken fails the test and is not read after its end.
        shotEverywhere(j, QStringLiteral("cut"), [&] { QVERIFY(home->banner() && home->banner()->isVisible()); });
    }

    // Escape closes the search and nothing is opened.
    void escapeClosesTheSearch()
    {
        using namespace journeyhome;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("escape")));
        WorkspaceListNavigator* navigator = j.workspaces()->navigator();
        // Opened through the navigator, not with the shortcut, and the dialog is expected at once,
        // without polling.
        navigator->openSearch();
        CommandSearchDialog* dialog = j.workspaces()->searchDialog();
        QVERIFY(dialog);
        // Text is typed first so that one Escape has to close a search that is in use, not just
        // empty its field.
        QTest::keyClicks(dialog->queryField(), QStringLiteral("cell"));
        QTest::keyClick(dialog->queryField(), Qt::Key_Escape);
        QTRY_VERIFY(!j.workspaces()->searchDialog());
        QVERIFY(!navigator->searchDashboard());
        QVERIFY(navigator->current().isHome());
        // The blur belongs to the open search; left on, Home would stay blurred with no dialog
        // over it.
        QVERIFY(!j.workspaces()->isContentBlurred());
    }
};

TOVAN_TEST(JourneyHomeTest)
#include "tst_JourneyHome.moc"
