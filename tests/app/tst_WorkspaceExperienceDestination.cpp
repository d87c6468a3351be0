// The workspace destination as the application builds it: over one fake server that is both the
// Supabase service and the backend, each workspace destination opens the workspace screen with its
// section models set as the destination asks.

#include "AppEnvironmentRig.h"
#include "ProjectionFixtures.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "app/RootView.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "app/WorkspaceListView.h"
#include "app/destinations/WorkspaceExperienceDestination.h"
#include "home/view/TovanBreadcrumb.h"
#include "home/view/TovanGlobalHeader.h"
#include "ui-kit/RouteLoadingCoordinator.h"
#include "ui-kit/RouteLoadingOverlay.h"
#include "assessments/model/WorkspaceQuizzesModel.h"
#include "contracts/home/HomeDashboardProjectionEnvelope.h"
#include "notes/model/WorkspaceNotesModel.h"
#include "notes/view/WorkspaceNotesView.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/NotebookDeleteConfirmationView.h"
#include "workspaces/view/OverviewNotebookRow.h"
#include "workspaces/view/WorkspaceExperienceView.h"
#include "workspaces/view/WorkspaceOverview.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/KeyboardFocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace experiencedestinationtest {
using namespace tovan;
using namespace tovan::test;
using D = HomeDestination;
using S = WorkspaceSection;

const QUuid kWorkspace = *uuid::parse(QString::fromLatin1(kA));
const QUuid kNotebook = *uuid::parse(QStringLiteral("bbbbbbbb-0000-4000-8000-000000000001"));
// Serves in turn as a source, an assessment and a block. The tests look only at where the id ends
// up, and Rig sets up no route of its own for it.
const QUuid kOther = *uuid::parse(QStringLiteral("99999999-0000-4000-8000-000000000009"));

// Answers the workspace list with an array of one row. Its id is the one kWorkspace is parsed
// from, so the listed workspace and the destinations below name the same thing.
QByteArray workspaceRows()
{
    QJsonObject o{{QStringLiteral("id"), QString::fromLatin1(kA)},
                  {QStringLiteral("name"), QStringLiteral("Biology")},
                  {QStringLiteral("gradient_index"), 0},
                  {QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00+00:00")},
                  {QStringLiteral("updated_at"), QStringLiteral("2026-01-03T00:00:00+00:00")}};
    return "[" + QJsonDocument(o).toJson(QJsonDocument::Compact) + "]";
}

// A signed-in application over its own fake server, fresh for each test that makes one. The root
// widget is declared after the environment and so is destroyed before it, which matters because
// the environment made it.
struct Rig {
    TestEnvironment t;
    std::unique_ptr<QWidget> root;
    // What the workspace's projection answers; a test may change it between loads.
    std::shared_ptr<QByteArray> projection = std::make_shared<QByteArray>(projectionEnvelopeJson());

    Rig()
    {
        // Stops the whole run, because a failed QVERIFY in a constructor would only leave the
        // constructor and let the test go on without a server.
        if (!t.start(sessionJson("a0", "r0", inAnHour()), true))
            qFatal("no fake server");
        t.server.route("GET", "/v1/capabilities", FakeReply::json(200, apiCapabilitiesJson()));
        t.server.route("GET", "/rest/v1/workspaces", FakeReply::json(200, workspaceRows()));
        HomeDashboardProjectionEnvelope home{1, QStringLiteral("home-projection-v1"), QStringLiteral("America/Los_Angeles"),
                                             dashboardWith({kWorkspace})};
        t.server.route("GET", "/v1/projections/home", FakeReply::json(200, home.encode().toJson()));
        // The lambda keeps its own share of the pointer and reads the bytes at each request, so an
        // assignment to *projection shows at the next load, with no new route. The other routes
        // answer with fixed replies. The path spells the workspace id out and must be changed
        // along with kWorkspace.
        t.server.route("GET", "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/projection",
                       [p = projection](const RecordedRequest&) { return FakeReply::json(200, *p); });
    }
    // Shows the application and waits, first for the signed-in root and then for the loaded
    // workspace list. It returns null if either wait runs out or the root is another kind of view,
    // so each caller checks the result before using it. The root stays owned by the rig.
    WorkspaceListView* showLoaded()
    {
        root.reset(t.environment->makeRootView(nullptr));
        root->resize(1200, 800);
        root->show();
        auto* rootView = static_cast<RootView*>(root.get());
        if (!QTest::qWaitFor([rootView] { return rootView->signedInRoot() != nullptr; }))
            return nullptr;
        auto* view = qobject_cast<WorkspaceListView*>(rootView->signedInRoot());
        if (!view || !QTest::qWaitFor([view] { return view->content() == WorkspaceListView::Content::loaded; }))
            return nullptr;
        return view;
    }
};

// The order matters twice: expectedSections() is matched to this list by index, and the export has
// to stay last because the data function recognises it by its position.
QList<QPair<QString, D>> destinations()
{
    return {{QStringLiteral("workspace"), D::workspace(kWorkspace, "Biology")},
            {QStringLiteral("workspace at Media"), D::workspace(kWorkspace, "Biology", S::media)},
            {QStringLiteral("workspace at Notes"), D::workspace(kWorkspace, "Biology", S::notes)},
            {QStringLiteral("workspace at Review"), D::workspace(kWorkspace, "Biology", S::review)},
            {QStringLiteral("source"), D(D::Source{kWorkspace, QStringLiteral("Biology"), kOther})},
            {QStringLiteral("assessment"), D(D::Assessment{kWorkspace, QStringLiteral("Biology"), kOther, std::nullopt})},
            {QStringLiteral("export"), D(D::WorkspaceExport{kWorkspace, QStringLiteral("Biology"), TovanExportDestination::anki})}};
}
QList<S> expectedSections()
{
    // One section for each row of destinations(). Asking for Media (index 1) lands on the
    // Overview, as does the export (index 6), while a source (4) opens Sources and an assessment
    // (5) opens Quizzes.
    return {S::overview, S::overview, S::notes, S::review, S::sources, S::quizzes, S::overview};
}

// The tests that need the screen each build a Rig of their own, so history, routes and an edited
// projection do not pass from one to the next.
class WorkspaceExperienceDestinationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyWorkspaceDestinationOpensTheWorkspaceScreen_data()
    {
        // Carries an index into destinations() rather than the destination itself, and the section
        // as an int, so the test looks the destination up again by its row.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("exportPending");
        for (int row = 0; row < int(destinations().size()); ++row)
            QTest::newRow(qPrintable(destinations()[row].first))
                << row << int(expectedSections()[row]) << (row == int(destinations().size()) - 1);
    }
    void everyWorkspaceDestinationOpensTheWorkspaceScreen()
    {
        QFETCH(int, row);
        const D destination = destinations()[row].second;
        QFETCH(int, section);
        QFETCH(bool, exportPending);
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        view->navigator()->navigate(destination);
        // The screen is there as soon as navigate() returns, before the projection has been
        // loaded. The checks down to the first wait describe this state: the section is already
        // chosen and the section models exist.
        auto* screen = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        QVERIFY(screen);
        WorkspaceExperienceModel* model = screen->model();
        QCOMPARE(model->workspaceID(), kWorkspace);
        QCOMPARE(int(model->section()), section);
        QCOMPARE(model->pendingMediaDeepLink().has_value(), exportPending);
        QVERIFY(view->navigator()->loadingToken(destination)); // kept until the first load returns
        QVERIFY(model->notes() && model->review() && model->quizzes() && model->media());
        QVERIFY(model->sourceProcessing());
        // The screen loads the projection and ends the destination's capsule.
        QTRY_VERIFY(model->loaded());
        QCOMPARE(model->loaded()->projection.workspace.name, QStringLiteral("Biology"));
        // The token is let go a little after the model has loaded, so it gets a wait of its own.
        // The coordinator then still has a completion pending, which shows that the load ended the
        // capsule rather than dropping it.
        QTRY_VERIFY(!view->navigator()->loadingToken(destination));
        QVERIFY(rig.t.environment->routeLoading()->hasPendingCompletion());
    }

    // In a small window the breadcrumb reaches the middle of the top: the capsule leaves it readable
    // while the workspace opens and while it goes.
    void theCapsuleLeavesTheBreadcrumbReadable_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("980") << 980;
        QTest::newRow("800") << 800;
        QTest::newRow("1600") << 1600;
    }
    void theCapsuleLeavesTheBreadcrumbReadable()
    {
        QFETCH(int, width);
        Rig rig;
        *rig.projection = QByteArray(projectionEnvelopeJson())
                              .replace("\"name\":\"Biology\"", "\"name\":\"Cell Biology and Physiology\"");
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        // Resized before navigating, so the screen is laid out at the tested width from the start
        // rather than at the rig's 1200.
        rig.root->resize(width, 680);
        auto* overlay = view->findChild<RouteLoadingOverlay*>();
        QVERIFY(overlay);
        RouteLoadingCoordinator& capsule = *rig.t.environment->routeLoading();
        // Gives an empty string when the pill is clear of the breadcrumb, and otherwise a text
        // that a failed comparison prints. A missing or hidden header also gives a text, so the
        // wait below goes on until there is a breadcrumb to measure.
        const auto covered = [&]() -> QString {
            auto* header = view->currentScreen() ? view->currentScreen()->findChild<TovanGlobalHeader*>() : nullptr;
            if (!header || !header->isVisible())
                return QStringLiteral("no header");
            const TovanBreadcrumb* crumb = header->breadcrumb();
            // Takes the narrower of the widget's width and its wanted width, so blank space in a
            // stretched breadcrumb does not count as covered. If the widget were 600 wide and
            // wanted 250, only the first 250 would be tested.
            const QRect ink(crumb->mapTo(view, QPoint()),
                            QSize(std::min(crumb->width(), crumb->sizeHint().width()), crumb->height()));
            // The capsule is given in the overlay's coordinates and the breadcrumb in its own;
            // both are moved into the view's before they are compared.
            const QRectF pill = overlay->capsuleRect().translated(overlay->mapTo(view, QPoint()));
            return pill.intersects(QRectF(ink)) ? QStringLiteral("the pill from %1 over the crumb to %2")
                                                      .arg(QString::number(pill.left()), QString::number(ink.right()))
                                                : QString();
        };
        // Uses the same long name as the edited projection, so the workspace is not renamed
        // between opening and loading.
        view->navigator()->navigate(D::workspace(kWorkspace, "Cell Biology and Physiology"));
        QVERIFY(capsule.isVisible());
        QTRY_COMPARE(covered(), QString());
        // Without this the check before it would prove little, since a capsule already gone covers
        // nothing.
        QVERIFY(capsule.isVisible());
        QTRY_VERIFY(capsule.hasPendingCompletion());
        // Checked again while the capsule is on its way out, when its place or size could differ.
        QCOMPARE(covered(), QString());
    }

    void theNotesModelFocusesTheRoutesNote()
    {
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        // The last two arguments are the notebook and the block in it. They must reach the notes
        // model as its selected canvas and its initial block, and both are read without waiting
        // for the load.
        view->navigator()->navigate(D::workspace(kWorkspace, "Biology", S::notes, kNotebook, kOther));
        auto* screen = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        QVERIFY(screen);
        QCOMPARE(screen->model()->notes()->selectedCanvasID(), std::optional(kNotebook));
        QCOMPARE(screen->model()->notes()->initialBlockID(), std::optional(kOther));
    }

    void anAssessmentIsHandedToTheQuizzes()
    {
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        const QUuid attempt = *uuid::parse(QStringLiteral("77777777-0000-4000-8000-000000000007"));
        // A source and an assessment use the same id in these tests, so the attempt gets a
        // different one; a mix-up of assessment and attempt would then show.
        view->navigator()->navigate(D(D::Assessment{kWorkspace, QStringLiteral("Biology"), kOther, attempt}));
        auto* screen = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        QVERIFY(screen);
        QCOMPARE(screen->model()->quizzes()->initialAssessmentID(), std::optional(kOther));
        QCOMPARE(screen->model()->quizzes()->initialAttemptID(), std::optional(attempt));
        // Right after navigating, the ids are held only as initial values, and the deep-linked
        // assessment is still unset.
        QCOMPARE(screen->model()->quizzes()->deepLinkedAssessmentID(), std::nullopt);
    }

    // The section the learner moved to is where Back and Forward return, not the Overview.
    void backAndForwardReturnToTheSectionLeft()
    {
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        WorkspaceListNavigator* navigator = view->navigator();
        navigator->navigate(D::workspace(kWorkspace, "Biology"));
        auto* screen = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        QVERIFY(screen);
        // Becomes null if the screen is destroyed, so the comparison below fails if changing the
        // section builds a new screen.
        QPointer<QWidget> first = screen;
        screen->model()->setSection(S::notes);
        // The screen shown stays; only its entry names the section now.
        QCOMPARE(view->currentScreen(), first.data());
        QCOMPARE(navigator->current(), TovanNavigationLocation::to(D::workspace(kWorkspace, "Biology", S::notes)));
        // Home and the workspace. A section change that added an entry instead of rewriting the
        // current one would make three.
        QCOMPARE(navigator->history().entries.size(), 2);
        // A canvas opened from Notes, then Back.
        navigator->navigate(D::NotebookCanvas{kWorkspace, kNotebook});
        navigator->goBack();
        // Looked up again after each move through the history, because the pointer from before may
        // belong to a screen that no longer exists.
        screen = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        QVERIFY(screen);
        QCOMPARE(screen->model()->section(), S::notes);
        // Home, then Back and Forward: still Notes, and Forward again reaches home.
        navigator->goBack();
        QVERIFY(navigator->current().isHome());
        navigator->goForward();
        screen = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        QVERIFY(screen);
        QCOMPARE(screen->model()->section(), S::notes);
        // The history is now home, the workspace at Notes and the canvas, with the middle entry
        // current, so one step forward is left.
        QVERIFY(navigator->canGoForward());
        // Moving on to Sources in the same screen restates the entry again; the canvas stays ahead.
        screen->model()->setSection(S::sources);
        QCOMPARE(navigator->current(), TovanNavigationLocation::to(D::workspace(kWorkspace, "Biology", S::sources)));
        // Adding a new entry here would cut off everything ahead of it and the canvas would be
        // lost. Rewriting the entry in place keeps it reachable.
        QVERIFY(navigator->canGoForward());
        navigator->goForward();
        QCOMPARE(navigator->current(), TovanNavigationLocation::to(D(D::NotebookCanvas{kWorkspace, kNotebook})));
        navigator->goBack();
        screen = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        QVERIFY(screen);
        // Back from the canvas finds Sources, the last section written into the entry, and not the
        // earlier Notes.
        QCOMPARE(screen->model()->section(), S::sources);
    }

    // A refresh that brings renamed notebooks relabels the shown Notes section instead of building it again.
    void aNewerProjectionKeepsTheNotesSection()
    {
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        view->navigator()->navigate(D::workspace(kWorkspace, "Biology", S::notes));
        auto* screen = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        QVERIFY(screen);
        // Waits for the first load to be fully over, so that it cannot overlap the refresh asked
        // for below or bring the old titles after it.
        QTRY_VERIFY(screen->model()->loaded() && !screen->model()->loaded()->refreshing);
        QPointer<WorkspaceNotesView> notes = qobject_cast<WorkspaceNotesView*>(screen->content());
        QVERIFY(notes);
        // Qt's JSON values are copies, so changing the notebook alone would change nothing here.
        // Each level is put back into the one around it, from the inside out: notebook, array,
        // projection, envelope.
        QJsonObject envelope = QJsonDocument::fromJson(*rig.projection).object();
        QJsonObject projection = envelope.value(QStringLiteral("projection")).toObject();
        QJsonArray notebooks = projection.value(QStringLiteral("notebooks")).toArray();
        QJsonObject first = notebooks.first().toObject();
        first.insert(QStringLiteral("title"), QStringLiteral("Cells, renamed"));
        notebooks.replace(0, first);
        projection.insert(QStringLiteral("notebooks"), notebooks);
        envelope.insert(QStringLiteral("projection"), projection);
        *rig.projection = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        test::awaitTask(screen->model()->refresh());
        QCOMPARE(screen->model()->projection()->notebooks.first().title, QStringLiteral("Cells, renamed"));
        // Being the same object shows that the section was kept. The header block must still sit
        // inside it too, since a shared block moved elsewhere would leave the section without its
        // header.
        QCOMPARE(screen->content(), notes.data());
        QVERIFY(notes->isAncestorOf(screen->headerBlock()));
    }

    // The workspace's only notebook deleted by the keyboard from its row's "…": the typed word and
    // Return confirm, the sheet goes, the notebook goes, and the keyboard goes on to the empty
    // state's "New notebook", ringed, instead of being left nowhere.
    void deletingTheOnlyNotebookLeavesTheKeyboardOnNewNotebook()
    {
        // Installed before anything is focused, so the ring can follow the focus from the start.
        // Later calls to install() are used just to reach it and read which widget is ringed.
        KeyboardFocusRing::install();
        Rig rig;
        WorkspaceListView* view = rig.showLoaded();
        QVERIFY(view);
        // QApplication::focusWidget() is null while no window is active, so the waits on it below
        // would never succeed without this.
        QApplication::setActiveWindow(rig.root.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.root.get()));
        const D destination = D::workspace(kWorkspace, "Biology");
        view->navigator()->navigate(destination);
        auto* screen = qobject_cast<WorkspaceExperienceView*>(view->currentScreen());
        QVERIFY(screen);
        // Three things have to hold: a projection is there, no refresh is running, and the content
        // is the overview. The cast further down relies on the last one.
        QTRY_VERIFY(screen->model()->loaded() && !screen->model()->loaded()->refreshing
                    && qobject_cast<WorkspaceOverview*>(screen->content()));
        // The route has landed its focus on the screen.
        QTRY_VERIFY(!view->navigator()->loadingToken(destination) && QApplication::focusWidget()
                    && screen->isAncestorOf(QApplication::focusWidget()));
        auto* overview = qobject_cast<WorkspaceOverview*>(screen->content());
        QCOMPARE(overview->rows().size(), 1);
        QWidget* actions = overview->rows().first()->actionsButton();
        // Puts the focus on the row's button with its ring, as if reached by keyboard, so the
        // deletion starts from a widget that will vanish with its row.
        KeyboardFocusRing::giveKeyboardFocus(actions);
        QTRY_COMPARE(KeyboardFocusRing::install().ringedWidget(), actions);

        QJsonObject reply{{QStringLiteral("schemaVersion"), 1},
                          {QStringLiteral("contractVersion"), QStringLiteral("resource-deletion-v1")},
                          {QStringLiteral("resourceType"), QStringLiteral("notebook")},
                          {QStringLiteral("deletions"),
                           QJsonArray{QJsonObject{{QStringLiteral("resourceId"), uuid::upper(kNotebook)},
                                                  {QStringLiteral("status"), QStringLiteral("deleted")}}}}};
        // Both answers are prepared before the deletion is asked for: the server reports the
        // notebook deleted, and the projection loaded afterwards has an empty notebook list. With
        // the old projection the row would come back.
        rig.t.server.route("DELETE", "/v1/notebooks", FakeReply::json(200, QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        *rig.projection = edited(*rig.projection, QStringLiteral("projection.notebooks"), QJsonArray());
        // Asks the model directly, so the menu behind the button is not opened by this test; the
        // confirmation sheet is the same step that follows.
        screen->model()->requestDelete({kNotebook});
        QTRY_VERIFY(screen->deletionSheet() && screen->deletionSheet()->isVisible());
        QLineEdit* word = screen->deletionSheet()->confirmationField();
        // Typing waits until the field has the focus by itself, which is what lets a learner type
        // the word without a click.
        QTRY_VERIFY(word->hasFocus());
        QTest::keyClicks(word, QStringLiteral("DELETE"));
        QTest::keyClick(word, Qt::Key_Return);
        QTRY_VERIFY(!screen->deletionSheet());
        QTRY_VERIFY(screen->model()->projection() && screen->model()->projection()->notebooks.isEmpty());
        // Uses the overview found before the deletion, so the same view has to change to its empty
        // state; it is not looked up again.
        QTRY_VERIFY(overview->showsEmptyState());
        QAbstractButton* create = overview->emptyState()->actionButton();
        // Asks the window, not the application: a window remembers its focused child even while it
        // is inactive, as it can be just after the sheet has closed.
        QTRY_COMPARE(rig.root->focusWidget(), static_cast<QWidget*>(create));
        // The offscreen platform leaves no window active when a dialog closes; a desktop gives the
        // window under it back its activation, and with it the focus and its ring.
        QApplication::setActiveWindow(rig.root.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.root.get()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(create));
        QTRY_COMPARE(KeyboardFocusRing::install().ringedWidget(), create);
    }

    // Each section needs a row with a builder. Comparing with allCases() as a list also catches a
    // missing row, a doubled one and a different order, so a new section has to be added in both
    // places.
    void theSectionTableHasOneRowASection()
    {
        QList<S> sections;
        for (const auto& row : workspaceExperienceDestination::sectionRows()) {
            QVERIFY(row.build);
            sections << row.section;
        }
        QCOMPARE(sections, workspaceSection::allCases());
    }
};

TOVAN_TEST(WorkspaceExperienceDestinationTest)

} // namespace experiencedestinationtest

#include "tst_WorkspaceExperienceDestination.moc"
