#include "JourneyRig.h"

#include "StandinReview.h"
#include "app/RootView.h"
#include "app/TovanOfflineBanner.h"
#include "app/TovanRouteNotice.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "home/view/AppearanceToggle.h"
#include "home/view/SlidingNavigationCapsule.h"
#include "home/view/HeaderSymbolButton.h"
#include "home/view/TovanGlobalHeader.h"
#include "notes/view/WorkspaceNotesView.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/DestructiveActionMenuPanel.h"
#include "ui-kit/TovanPalette.h"
#include "review/model/WorkspaceReviewModel.h"
#include "review/model/WorkspaceReviewSessionModel.h"
#include "review/view/ReviewSessionButtons.h"
#include "review/view/ReviewStudyPanel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "review/view/WorkspaceReviewView.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/NewNotebookPopup.h"
#include "workspaces/view/NotebookDeleteConfirmationView.h"
#include "workspaces/view/NotebookRow.h"
#include "workspaces/view/OverviewNotebookRow.h"
#include "workspaces/view/WorkspaceContextBar.h"
#include "workspaces/view/WorkspaceDirectoryTable.h"
#include "workspaces/view/WorkspaceDirectoryView.h"
#include "workspaces/view/WorkspaceExperienceView.h"
#include "workspaces/view/WorkspaceOverview.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>

using namespace tovan;
using namespace tovan::journey;

namespace journeyworkspace {
const QString kArea = QStringLiteral("workspace");

// Waits for the workspace screen with its content in place. Content that is loaded but still
// refreshing does not count, since rows read then could be replaced under the test. Callers check
// the pointer before using it.
WorkspaceExperienceView* loadedWorkspace(Journey& j)
{
    // loaded() is null until the first load ends, so it has to be tested before its refreshing
    // flag is read.
    return j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
        return v->model()->loaded() && !v->model()->loaded()->refreshing;
    });
}

// The route capsule has gone, so the pictures show the screen alone.
void settle(Journey& j)
{
    // QVERIFY leaves only the function it stands in: a failure here is recorded and ends settle,
    // while the calling test goes on. It also expands to a bare return, so the helper has to
    // return void.
    QVERIFY(j.routeSettled());
}

// Looks the notebook up in the model's present projection and returns a copy, which stays good
// when the projection changes. With two equal titles the first wins. The result is empty both when
// no title matches and when there is no projection at all, so an empty result alone does not prove
// a notebook is gone.
std::optional<WorkspaceNotebook> notebookTitled(const WorkspaceExperienceModel& model, const QString& title)
{
    if (const WorkspaceProjection* p = model.projection())
        for (const WorkspaceNotebook& n : p->notebooks)
            if (n.title == title)
                return n;
    return std::nullopt;
}
// Home → Workspaces → the seeded workspace, by clicks; null when a step does not come.
WorkspaceExperienceView* openSeededWorkspace(Journey& j)
{
    // The first lookup may come too early and give null; the wait below looks again.
    auto* capsule = j.workspaces()->findChild<SlidingNavigationCapsule*>();
    // The lambda assigns capsule on each poll and the assigned pointer is the condition, so when
    // the wait succeeds capsule is the widget found last.
    if (!QTest::qWaitFor([&] { return (capsule = j.workspaces()->findChild<SlidingNavigationCapsule*>()); }, journeyPatience))
        return nullptr;
    QTest::mouseClick(capsule->tabButton(HomeNavigationTab::workspaces), Qt::LeftButton);
    WorkspaceDirectoryView* directory = j.waitForScreen<WorkspaceDirectoryView>();
    if (!directory)
        return nullptr;
    // The row is picked by its name, not its position, so the directory's order does not matter.
    // If no row has the name, the loop runs out and the caller gets null.
    for (WorkspaceDirectoryRow* r : directory->rows())
        if (r->item().name == QStringLiteral("Cell Biology")) {
            QTest::mouseClick(r->mainArea(), Qt::LeftButton);
            return loadedWorkspace(j);
        }
    return nullptr;
}
// The names of the shown controls of `screen` that lie under `band` (in `window`'s points).
QStringList controlsUnder(const QWidget* screen, const QRect& band, const QWidget* window)
{
    // Tells which buttons a band overlaps. One shared pixel is enough: a band at y 0 with height
    // 40 fills rows 0 to 39, so a button starting at y 39 is listed and one starting at y 40 is
    // not.
    QStringList covered;
    // The search takes in nested children, and each position is mapped into `window`, which must
    // be an ancestor of the controls. A button without an accessible name adds an empty string,
    // which still makes the list non-empty and fails the callers' check.
    for (QAbstractButton* control : screen->findChildren<QAbstractButton*>())
        if (control->isVisible() && QRect(control->mapTo(window, QPoint()), control->size()).intersects(band))
            covered << control->accessibleName();
    return covered;
}

} // namespace journeyworkspace

// QtTest runs the private slots as tests, with init before and cleanup after each of them, and
// again for each data row. A Journey is a local of its test, so a check that fails and returns
// early still tears it down.
class JourneyWorkspaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The override is process-wide and is set before the test builds its Journey, so the app
    // starts with it in force.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // QtTest calls this after a failed test too, so the override does not leak into the next one.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Home → Workspaces → the seeded workspace; a new notebook through the bar's popup, which opens
    // on its canvas; back in the workspace "Show all" lists all ten; every section once and the
    // Media menu; a notebook deleted after the typed confirmation.
    void openCreateVisitAndDelete()
    {
        using namespace journeyworkspace;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("sections")));
        j.app->window()->resize(1600, 1000);
        WorkspaceExperienceView* screen = openSeededWorkspace(j);
        QVERIFY(screen);
        WorkspaceExperienceModel& model = *screen->model();
        // The row was clicked by name; the id shows that the name led to the seeded workspace and
        // not to a namesake.
        QCOMPARE(model.workspaceID(), seeded(kJourneyWorkspace));
        QCOMPARE(model.loaded()->projection.workspace.name, QStringLiteral("Cell Biology"));
        settle(j);
        j.shot(QStringLiteral("overview"));
        j.app->window()->resize(800, 600);
        // The overview and the bar lay out again for the narrow window.
        auto* shownOverview = qobject_cast<WorkspaceOverview*>(screen->content());
        QVERIFY(shownOverview);
        // The overview, the bar and the header block are each measured, since one of them could
        // still have its 1600-wide layout when another has finished. The bar must also begin at x
        // 0, as a narrow bar pushed sideways would pass on width alone.
        QTRY_VERIFY(shownOverview->laidOutWidth() <= 800 && screen->contextBar()->width() <= 800 &&
                    screen->contextBar()->mapTo(screen, QPoint()).x() == 0 && screen->headerBlock()->width() <= 800);
        // Every tab is in view, and the header's settings clear of the page's scroll bar.
        QWidget* tabs = screen->contextBar()->tabScroller()->viewport();
        // Each button is mapped into the scroller's viewport and must fit whole. In a viewport 600
        // wide, a tab reaching from x 560 to 640 would fail though most of its left half shows.
        for (WorkspaceSection tab : workspaceSection::allCases()) {
            QAbstractButton* button = screen->contextBar()->tabButton(tab);
            QVERIFY(tabs->rect().contains(QRect(button->mapTo(tabs, QPoint()), button->size())));
        }
        QVERIFY(shownOverview->isTitleStacked());
        j.shot(QStringLiteral("overview-small"));
        // The default window: the notebook list's names are whole, its columns give way instead.
        j.app->window()->resize(980, 680);
        // The 800-wide layout already meets the width bound, so isSideBySide is the part that
        // speaks for the wider layout.
        QTRY_VERIFY(shownOverview->laidOutWidth() <= 980 && shownOverview->isSideBySide());
        Journey::settleLayout();
        shownOverview->scrollArea()->ensureWidgetVisible(shownOverview->rows().first(), 0, 0);
        // shownTitle is compared with the model's full title, so a name shortened to fit its
        // column fails here.
        for (OverviewNotebookRow* row : shownOverview->rows())
            QCOMPARE(row->content()->shownTitle(), row->notebook().title);
        j.shot(QStringLiteral("overview-default-window"));
        j.app->window()->resize(1600, 1000);

        // A new notebook: the popup over the blurred screen, Return creates it under the look's id.
        WorkspaceContextBar* bar = screen->contextBar();
        // The popup is read straight after the click without a wait, so it must be created while
        // the click is handled.
        QTest::mouseClick(bar->newNotebookButton(), Qt::LeftButton);
        NewNotebookPopup* popup = screen->newNotebookPopup();
        QVERIFY(popup);
        QVERIFY(screen->isContentBlurred());
        QTest::keyClicks(popup->nameField(), QStringLiteral("Ribosomes"));
        QUuid look = popup->appearanceID();
        QTRY_COMPARE(popup->presence(), 1.0); // faded in
        j.shot(QStringLiteral("new-notebook"));
        // Tab leaves the name for "Shuffle look": Space draws another look, Shift+Tab goes back.
        j.app->window()->activateWindow();
        // Qt gives keyboard focus only inside the active window; without this wait the focus
        // checks below could fail though the tab order is right.
        QVERIFY(QTest::qWaitForWindowActive(j.app->window()));
        QTRY_VERIFY(popup->nameField()->hasFocus());
        QTest::keyClick(popup->nameField(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), popup->shuffleButton());
        QTest::keyClick(popup->shuffleButton(), Qt::Key_Space);
        // A shuffle must not hand back the look it started from.
        QVERIFY(popup->appearanceID() != look);
        // The notebook is created under the look held when Return is pressed, so the shuffled id
        // replaces the first one. The canvas wait and the list lookup further down both compare
        // with it.
        look = popup->appearanceID();
        // The checks run for the pictures of the various windows. isVisible stays true for a
        // button clipped out of sight, so the visible region is tested instead; focus must have
        // stayed on the button as well.
        j.shotsInEveryWindow(QStringLiteral("new-notebook-shuffled"), [popup] {
            QVERIFY(!popup->shuffleButton()->visibleRegion().isEmpty());
            QVERIFY(popup->shuffleButton()->hasFocus());
        });
        QTest::keyClick(popup->shuffleButton(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), popup->nameField());
        QTest::keyClick(popup->nameField(), Qt::Key_Return);
        // The new notebook opens at once, on its canvas.
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>([look](NotebookCanvasView* c) {
            // Matching the id keeps the wait from accepting another notebook's canvas, and the
            // loaded content keeps it from accepting the right one too early.
            return c->model().notebookID() == look && c->content() == NotebookCanvasView::Content::loaded;
        });
        QVERIFY(canvas);
        settle(j);
        j.shot(QStringLiteral("created"));
        // Nothing is linked to it yet: the sources mode asks for a source instead of reading, and
        // filing the questions asked here under, another notebook's file.
        QVERIFY(canvas->model().linkedSourceIDs().isEmpty());
        // The command is found by its text. If no action carries that text nothing is triggered,
        // and the wait below fails.
        for (QAction* action : canvas->workspaceModeCommands())
            if (action->text() == QStringLiteral("Open sources"))
                action->trigger();
        QTRY_VERIFY(canvas->sourceUploadPresented());
        // Neither the reading pane nor the composer may have picked a source by itself.
        QVERIFY(!canvas->model().selectedCompanionSourceID());
        QVERIFY(!canvas->model().composerSourceID());
        QTRY_VERIFY(canvas->sourceUploadSheet() && canvas->sourceUploadSheet()->isVisible());
        j.shot(QStringLiteral("created-sources-mode"));
        // The sheet is turned down without a choice and must be gone before the link below leads
        // away from the canvas.
        canvas->sourceUploadSheet()->reject();
        QTRY_VERIFY(!canvas->sourceUploadPresented());

        // Back in the workspace, the list holds it; past seven notebooks "Show all" lists them all.
        j.openLink(QStringLiteral("tovan://workspace/%1").arg(uuid::lower(seeded(kJourneyWorkspace))));
        // The link brings up a workspace screen to be waited for again, so `screen` is set anew
        // and `reopened` takes the place of `model`; the earlier pointers are not used past this
        // point.
        screen = loadedWorkspace(j);
        QVERIFY(screen);
        WorkspaceExperienceModel& reopened = *screen->model();
        QVERIFY(notebookTitled(reopened, QStringLiteral("Ribosomes")));
        // The id in the list is the look's id, so the popup, the canvas and the list all speak of
        // one notebook.
        QCOMPARE(notebookTitled(reopened, QStringLiteral("Ribosomes"))->id, look);
        j.app->window()->resize(980, 680);
        shownOverview = qobject_cast<WorkspaceOverview*>(screen->content());
        QVERIFY(shownOverview);
        // Ten notebooks exist by now, nine and the new one. The short list shows seven of them,
        // which is why the button is offered.
        QCOMPARE(shownOverview->rows().size(), 7);
        QTRY_VERIFY(shownOverview->showAllButton()->isVisible());
        shownOverview->scrollArea()->ensureWidgetVisible(shownOverview->showAllButton());
        QTest::mouseClick(shownOverview->showAllButton(), Qt::LeftButton);
        QCOMPARE(shownOverview->rows().size(), 10);
        QCOMPARE(shownOverview->listFooterText(), QStringLiteral("10 of 10 notebooks"));
        // Scrolling to the last row needs its final position, and the three rows just added have
        // none until the layout has run.
        Journey::settleLayout();
        shownOverview->scrollArea()->ensureWidgetVisible(shownOverview->rows().last());
        settle(j);
        j.shot(QStringLiteral("all-notebooks"));
        j.app->window()->resize(1600, 1000);

        // Each section once.
        for (WorkspaceSection section : {WorkspaceSection::sources, WorkspaceSection::notes, WorkspaceSection::review,
                                         WorkspaceSection::quizzes, WorkspaceSection::overview}) {
            // The bar is fetched again in each round instead of being kept across the section
            // change. The overview comes last in the list because the deletion below starts from
            // it.
            bar = screen->contextBar();
            QTest::mouseClick(bar->tabButton(section), Qt::LeftButton);
            QCOMPARE(reopened.section(), section);
            QCOMPARE(screen->contextBar()->primaryButton()->text(),
                     section == WorkspaceSection::sources ? QStringLiteral("Upload") : QStringLiteral("New notebook"));
            // The section's own content, not its loading face, is what the picture shows.
            if (section == WorkspaceSection::sources)
                QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<WorkspaceSourcesView*>(screen->content()) &&
                                             qobject_cast<WorkspaceSourcesView*>(screen->content())->face() ==
                                                 WorkspaceSourcesView::Face::loadedList,
                                         journeyPatience);
            // The cast gives null until the notes view has replaced the previous section's
            // content, so it guards the call after it on each poll.
            if (section == WorkspaceSection::notes)
                QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<WorkspaceNotesView*>(screen->content()) &&
                                             qobject_cast<WorkspaceNotesView*>(screen->content())->content() ==
                                                 WorkspaceNotesView::Content::loaded,
                                         journeyPatience);
            settle(j);
            // The header's settings stay clear of the page's scroll bar.
            auto* header = screen->findChild<TovanGlobalHeader*>();
            QVERIFY(header);
            QWidget* gear = header->settingsButton();
            // This is the first x to the right of the button: a gear at x 1540 with width 32 gives
            // 1572, so a scroll bar starting at 1572 touches it without overlapping.
            const int gearRight = gear->mapTo(screen, QPoint(gear->width(), 0)).x();
            // A vertical bar passes in one of two ways: it starts at or beyond the gear's right
            // edge, or it starts below the gear's bottom. Bars in another window, such as a
            // popup's, are skipped because mapTo needs `screen` as an ancestor. The section's name
            // is the failure message, as the loop would not show it otherwise.
            for (QScrollBar* bar : screen->content()->findChildren<QScrollBar*>())
                if (bar->isVisible() && bar->orientation() == Qt::Vertical && bar->window() == screen->window())
                    QVERIFY2(gearRight <= bar->mapTo(screen, QPoint()).x()
                                 || bar->mapTo(screen, QPoint()).y() > gear->mapTo(screen, QPoint()).y() + gear->height(),
                             qPrintable(workspaceSection::rawValue(section)));
            j.shot(workspaceSection::rawValue(section).toLower());
        }
        // Media opens a menu where the other tabs switch the content. The second click closes it
        // again, and the overview is still the content for the steps that follow.
        QTest::mouseClick(screen->contextBar()->tabButton(WorkspaceSection::media), Qt::LeftButton);
        QVERIFY(screen->contextBar()->isMediaMenuPresented());
        QCOMPARE(screen->contextBar()->highlightedTab(), WorkspaceSection::media);
        j.shot(QStringLiteral("media-menu"));
        QTest::mouseClick(screen->contextBar()->tabButton(WorkspaceSection::media), Qt::LeftButton);
        QVERIFY(!screen->contextBar()->isMediaMenuPresented());

        // All listed again, the seventh notebook deleted from its row's menu after the typed word.
        auto* overview = qobject_cast<WorkspaceOverview*>(screen->content());
        QVERIFY(overview);
        // The overview was left and entered again since the list was opened, so it shows the short
        // list and has to be expanded once more.
        overview->scrollArea()->ensureWidgetVisible(overview->showAllButton());
        QTest::mouseClick(overview->showAllButton(), Qt::LeftButton);
        QCOMPARE(overview->rows().size(), 10);
        // Taken by value: the row that owns this notebook goes away with the deletion, and the
        // title is still needed afterwards.
        const WorkspaceNotebook doomed = overview->rows().at(6)->notebook();
        // The new notebook must survive, since its presence is checked after the deletion.
        QVERIFY(doomed.id != look);
        // The new rows laid out before the pointer goes to one.
        Journey::settleLayout();
        overview->scrollArea()->ensureWidgetVisible(overview->rows().at(6));
        DestructiveActionMenuButton* actions = overview->rows().at(6)->actionsButton();
        // A click needs a point that is really on screen, so a button that is visible but scrolled
        // out of the area is waited for.
        QTRY_VERIFY(actions->isVisible() && !actions->visibleRegion().isEmpty());
        QTest::mouseClick(actions, Qt::LeftButton);
        QTRY_VERIFY(actions->isMenuOpen());
        j.shot(QStringLiteral("row-menu"));
        QTest::mouseClick(actions->menuPanel()->destructiveRow(), Qt::LeftButton, {}, QPoint(30, 14));
        QTRY_VERIFY(screen->deletionSheet());
        NotebookDeleteConfirmationView* sheet = screen->deletionSheet();
        QVERIFY(sheet);
        // The count in the title shows that the sheet is about the one row and not the whole list.
        QCOMPARE(sheet->title(), QStringLiteral("Delete 1 Notebook"));
        QTest::keyClicks(sheet->confirmationField(), QStringLiteral("DELETE"));
        j.shot(QStringLiteral("confirmation"));
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
        // Both halves are needed: the deletion has ended and the title is out of the list. The
        // wait looks by title, so it relies on no other notebook sharing it.
        QTRY_VERIFY_WITH_TIMEOUT(!reopened.isDeletingNotebook() && !notebookTitled(reopened, doomed.title), journeyPatience);
        // Also proves that the projection is there, as the lookup for the deleted title would come
        // back empty without one.
        QVERIFY(notebookTitled(reopened, QStringLiteral("Ribosomes")));
        j.shot(QStringLiteral("deleted"));
    }

    // The Review section's start button opens a study session over the whole screen: two cards rated by keys, the
    // finish delivers both ratings and brings back the bar on the Review section.
    void studyInsideTheWorkspace()
    {
        using namespace journeyworkspace;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("study")));
        j.app->window()->resize(1600, 1000);
        WorkspaceExperienceView* screen = openSeededWorkspace(j);
        QVERIFY(screen);
        WorkspaceExperienceModel& model = *screen->model();
        QTest::mouseClick(screen->contextBar()->tabButton(WorkspaceSection::review), Qt::LeftButton);
        WorkspaceReviewModel* review = model.review();
        QVERIFY(review);
        QTRY_COMPARE_WITH_TIMEOUT(review->phase().kind, WorkspaceReviewModel::Phase::Case::loaded, journeyPatience);
        // The loop below rates two cards, so fewer than two due would leave it with an empty
        // queue.
        QVERIFY(review->dueCards().size() >= 2);

        auto* tab = qobject_cast<WorkspaceReviewView*>(screen->content());
        QVERIFY(tab);
        QTRY_COMPARE(tab->screen(), WorkspaceReviewView::Screen::loaded);
        QVERIFY(tab->studyPanel());
        QTRY_VERIFY(tab->studyPanel()->startButton()->isEnabled());
        settle(j);
        j.shot(QStringLiteral("review"));
        QTest::mouseClick(tab->studyPanel()->startButton(), Qt::LeftButton);
        WorkspaceReviewSessionView* session = nullptr;
        // The assignment inside the macro is the condition: the cast is tried again until the
        // session has taken the tab's place as the screen's content.
        QTRY_VERIFY(session = qobject_cast<WorkspaceReviewSessionView*>(screen->content()));
        QTRY_VERIFY(session->isVisible());
        // The bar may be removed or merely hidden during a session; both count.
        QVERIFY(!screen->contextBar() || !screen->contextBar()->isVisible());
        settle(j);
        j.shot(QStringLiteral("study-session"));
        QList<QUuid> rated;
        for (int n = 1; n <= 2; ++n) {
            // The id is read before the keys are sent, because rating the card moves the queue on
            // and first() would then be the next one.
            rated << review->session()->queue().first().id;
            QTest::keyClick(session, Qt::Key_Space);
            QVERIFY(review->session()->hasRevealedAnswer());
            QTest::keyClick(session, Qt::Key_3);
            // n is the count expected after this card: 1 after the first rating, 2 after the
            // second. Waiting for it keeps the next round from reading the queue too early.
            QTRY_COMPARE(review->session()->completedCount(), n);
        }
        QTest::mouseClick(session->finishButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!review->session(), journeyPatience);
        QTRY_VERIFY_WITH_TIMEOUT(screen->contextBar() && screen->contextBar()->isVisible(), journeyPatience);
        QCOMPARE(model.section(), WorkspaceSection::review);
        // Delivery may end after the bar is back, so the server's records are waited for and not
        // just read.
        QTRY_COMPARE_WITH_TIMEOUT(standin::reviewRatings(j.server).size(), 2, journeyPatience);
        QList<QUuid> delivered;
        for (const standin::ReviewRatingRecord& r : standin::reviewRatings(j.server))
            delivered << r.cardId;
        // Compared as sets, since the order of arrival does not matter: rated A, B and delivered
        // B, A agree. One card delivered twice gives the set {A} against {A, B} and fails, though
        // the count of two above would pass.
        QCOMPARE(QSet<QUuid>(delivered.cbegin(), delivered.cend()), QSet<QUuid>(rated.cbegin(), rated.cend()));
        j.shot(QStringLiteral("study-finished"));
    }

    // The header's toggle turns the workspace dark: the overview at the default and the narrow
    // window, the Sources table, and a revealed card's rating buttons.
    // A settings file that cannot be written is told by a notice that stays until dismissed: it
    // takes a band of its own, and the header and the section tabs under it stay whole, in every
    // window size.
    void theSettingsNoticeCoversNothing()
    {
        using namespace journeyworkspace;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("settings-notice")));
        WorkspaceExperienceView* screen = openSeededWorkspace(j);
        QVERIFY(screen);
        // The notice is put straight into the coordinator, so no settings file has to be made
        // unwritable for this test.
        j.environment->routeCoordinator()->addNotice(AppEnvironment::settingsNotSavedText());
        TovanRouteNotice* notice = nullptr;
        // The pointer is null until the notice exists, so it is assigned and tested before
        // isVisible is asked.
        QTRY_VERIFY((notice = j.workspaces()->routeNotice()) && notice->isVisible());
        settle(j);
        for (const QSize& size : {QSize(980, 680), QSize(800, 600), QSize(1600, 1000)}) {
            j.app->window()->resize(size);
            Journey::settleLayout();
            // Measured again after each resize, in the window's coordinates, the same ones
            // controlsUnder maps the buttons to.
            const QRect band(notice->mapTo(j.app->window(), QPoint()), notice->size());
            // Only the workspace screen is searched, so the notice's own dismiss button does not
            // count as covered.
            const QStringList covered = controlsUnder(screen, band, j.app->window());
            QVERIFY2(covered.isEmpty(), qPrintable(QStringLiteral("under the notice: ") + covered.join(QStringLiteral(", "))));
            QVERIFY(QRect(QPoint(), j.app->window()->size()).contains(band));
            j.shot(QStringLiteral("settings-notice-%1x%2").arg(size.width()).arg(size.height()));
        }
        QTest::mouseClick(notice->dismissButton(), Qt::LeftButton);
        // Dismissing must take the notice away altogether: a hidden one that routeNotice still
        // returned would fail.
        QTRY_VERIFY(!j.workspaces()->routeNotice());
        // Gone, the screen takes the band back.
        QTRY_COMPARE(screen->mapTo(j.app->window(), QPoint()).y(), j.workspaces()->mapTo(j.app->window(), QPoint()).y());
    }

    // Offline, the banner takes a band of its own over the workspace: the header and the section
    // tabs under it stay whole and its text reads at 4.5:1, at every window size, light and dark.
    void theOfflineBannerCoversNothing_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        // The tag goes into the sign-in name and the picture names too, so the two rows stay
        // apart.
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void theOfflineBannerCoversNothing()
    {
        using namespace journeyworkspace;
        QFETCH(ColorScheme, scheme);
        Journey j{kArea};
        // The network paths (the window's and the review tab's), which the test turns off.
        struct Path : NetworkPathMonitor {
            // One list shared by the test and the monitors the app creates; through it the test
            // can reach handlers whose monitors it does not own.
            std::shared_ptr<QList<Handler>> told;
            void start(Handler handler) override
            {
                told->append(handler);
                // Reports a connection at once, so the app signs in and loads the workspace
                // online.
                handler(NetworkPathStatus::satisfied);
            }
            void cancel() override {}
        };
        auto told = std::make_shared<QList<NetworkPathMonitor::Handler>>();
        const auto pathIs = [told](NetworkPathStatus status) {
            // Walks a copy of the list: a handler that starts another monitor appends to the
            // original, which would upset a loop running over it.
            for (const NetworkPathMonitor::Handler& handler : QList(*told))
                handler(status);
        };
        j.adjustSeams = [told](AppEnvironment::Seams& seams) {
            // Called for each monitor the app asks for. Each gets its own Path, but all of them
            // share the one list. The hook is set before journeySignedIn, so that the app uses it
            // from its start.
            seams.networkPathMonitor = [told] {
                auto path = std::make_unique<Path>();
                path->told = told;
                return path;
            };
        };
        QVERIFY(journeySignedIn(j, QStringLiteral("offline-banner-") + QString::fromLatin1(QTest::currentDataTag())));
        const ColorScheme before = TovanPalette::currentScheme();
        // Restores the scheme on an early return as well. Declared after the Journey, the guard
        // runs before the Journey is destroyed.
        const auto restore = qScopeGuard([before] { TovanPalette::apply(before); });
        TovanPalette::apply(scheme);
        WorkspaceExperienceView* screen = openSeededWorkspace(j);
        QVERIFY(screen);
        // Proves that the app took its monitors from the seam; with an empty list, pathIs would
        // tell nobody and the banner could not come.
        QVERIFY(!told->isEmpty());
        // The position without a banner, kept to compare with once the connection is back.
        const int topOnline = j.workspaces()->mapTo(j.app->window(), QPoint()).y();
        pathIs(NetworkPathStatus::unsatisfied);
        TovanOfflineBanner* banner = nullptr;
        QTRY_VERIFY((banner = j.app->window()->findChild<TovanOfflineBanner*>()) && banner->isVisible());
        settle(j);
        for (const QSize& size : {QSize(980, 680), QSize(800, 600), QSize(1600, 1000)}) {
            j.app->window()->resize(size);
            Journey::settleLayout();
            const QRect band(banner->mapTo(j.app->window(), QPoint()), banner->size());
            const QStringList covered = controlsUnder(screen, band, j.app->window());
            QVERIFY2(covered.isEmpty(), qPrintable(QStringLiteral("under the banner: ") + covered.join(QStringLiteral(", "))));
            // bottom() is the band's last row, so a band at y 0 with height 40 gives 39 and the
            // screen may start at 40.
            QVERIFY(screen->mapTo(j.app->window(), QPoint()).y() > band.bottom());
            QVERIFY(QRect(QPoint(), j.app->window()->size()).contains(band));
            const QImage drawn = j.app->window()->grab().toImage();
            // Samples the drawn background near the banner's left end at half its height, so the
            // ratio uses what was really painted. The text colour comes from the palette, because
            // a pixel of the text could be a blend with the background.
            const QColor ground = drawn.pixelColor(band.left() + 12, band.center().y());
            const QColor ink = banner->label()->palette().color(QPalette::WindowText);
            // 4.5:1 is the WCAG AA minimum for normal text. A failure prints both colours.
            QVERIFY2(TovanPalette::contrastRatio(ink, ground) >= 4.5, qPrintable(ink.name() + u' ' + ground.name()));
            j.shot(QStringLiteral("offline-banner-%1-%2x%3")
                       .arg(QString::fromLatin1(QTest::currentDataTag()))
                       .arg(size.width())
                       .arg(size.height()));
        }
        pathIs(NetworkPathStatus::satisfied);
        // The same widget is asked, so going online hides the banner and leaves the object in
        // place.
        QTRY_VERIFY(!banner->isVisible());
        // Gone, the screens take the band back.
        QTRY_COMPARE(j.workspaces()->mapTo(j.app->window(), QPoint()).y(), topOnline);
    }

    // Goes through the overview, the Sources table and a study session in the dark palette, chosen
    // with the header's own toggle. It then blocks the file that stores ratings and checks the
    // session's error state in both schemes and two window sizes.
    void theWorkspaceInTheDarkScheme()
    {
        using namespace journeyworkspace;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("dark")));
        j.app->window()->resize(980, 680);
        WorkspaceExperienceView* screen = openSeededWorkspace(j);
        QVERIFY(screen);
        auto* header = screen->findChild<TovanGlobalHeader*>();
        QVERIFY(header && header->appearanceToggle());
        // Read before the toggle is touched, so the guard puts back the scheme the test began
        // with.
        const ColorScheme before = TovanPalette::currentScheme();
        const auto restore = qScopeGuard([before] { TovanPalette::apply(before); });
        // The click flips the scheme, so it is made only when the dark one is not on yet;
        // otherwise it would turn the window light.
        if (!header->appearanceToggle()->showsDark())
            QTest::mouseClick(header->appearanceToggle(), Qt::LeftButton);
        QTRY_VERIFY(TovanPalette::isDark());
        auto* overview = qobject_cast<WorkspaceOverview*>(screen->content());
        QVERIFY(overview);
        QTRY_VERIFY(overview->laidOutWidth() <= 980);
        Journey::settleLayout();
        // The titles must be whole in this scheme too, at the width where the columns have to give
        // way.
        for (OverviewNotebookRow* row : overview->rows())
            QCOMPARE(row->content()->shownTitle(), row->notebook().title);
        settle(j);
        j.shot(QStringLiteral("overview-default-window"));
        j.app->window()->resize(800, 600);
        QTRY_VERIFY(overview->laidOutWidth() <= 800);
        j.shot(QStringLiteral("overview-small"));

        j.app->window()->resize(1600, 1000);
        QTest::mouseClick(screen->contextBar()->tabButton(WorkspaceSection::sources), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<WorkspaceSourcesView*>(screen->content()) &&
                                     qobject_cast<WorkspaceSourcesView*>(screen->content())->face() ==
                                         WorkspaceSourcesView::Face::loadedList,
                                 journeyPatience);
        settle(j);
        j.shot(QStringLiteral("sources"));

        QTest::mouseClick(screen->contextBar()->tabButton(WorkspaceSection::review), Qt::LeftButton);
        WorkspaceReviewModel* review = screen->model()->review();
        QVERIFY(review);
        auto* tab = qobject_cast<WorkspaceReviewView*>(screen->content());
        QVERIFY(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->screen(), WorkspaceReviewView::Screen::loaded, journeyPatience);
        QTRY_VERIFY(tab->studyPanel() && tab->studyPanel()->startButton()->isEnabled());
        QTest::mouseClick(tab->studyPanel()->startButton(), Qt::LeftButton);
        WorkspaceReviewSessionView* session = nullptr;
        QTRY_VERIFY(session = qobject_cast<WorkspaceReviewSessionView*>(screen->content()));
        QTRY_VERIFY(session->isVisible());
        // The rating buttons belong to a revealed card, so the answer is shown before the picture
        // is taken.
        QTest::keyClick(session, Qt::Key_Space);
        QVERIFY(review->session()->hasRevealedAnswer());
        settle(j);
        j.shot(QStringLiteral("rating"));

        // The offline queue can't be written (a folder in its file's place): the rating stays in
        // memory and says so, and in the small windows the rating row and the bar stay whole.
        const QString queueFile = j.environment->pendingReviewQueue()->accountFilePath(*j.account());
        // A folder cannot be made where a file stands, so any existing queue file goes first. The
        // result is ignored because there may be no file yet.
        QFile::remove(queueFile);
        // mkpath creates missing parent folders as well, so this works even if the queue has not
        // been written before.
        QVERIFY(QDir().mkpath(queueFile));
        // The folder is removed on failure too, and before the Journey is torn down, as the guard
        // was declared later.
        const auto mend = qScopeGuard([queueFile] { QDir(queueFile).removeRecursively(); });
        QTest::keyClick(session, Qt::Key_3);
        QTRY_VERIFY(review->session()->persistenceError().has_value());
        // The failed write must not stop the session: the next card can still be revealed, which
        // brings the rating row back for the checks below.
        QTest::keyClick(session, Qt::Key_Space);
        QVERIFY(review->session()->hasRevealedAnswer());
        // Dark comes first because it is already on, so the first round clicks nothing and the
        // second flips the toggle once.
        for (const bool dark : {true, false}) {
            if (header->appearanceToggle()->showsDark() != dark)
                QTest::mouseClick(header->appearanceToggle(), Qt::LeftButton);
            QTRY_COMPARE(TovanPalette::isDark(), dark);
            for (const auto& [size, name] : {std::pair{QSize(980, 680), "default-window"}, {QSize(800, 600), "small"}}) {
                j.app->window()->resize(size);
                Journey::settleLayout();
                QVERIFY(session->errorLine()->isVisible());
                // The two buttons are cast to QWidget* because a braced list in a loop needs a
                // single element type. They stand for the bar and the rating row.
                for (QWidget* control : {static_cast<QWidget*>(session->finishButton()),
                                         static_cast<QWidget*>(session->ratingButton(ReviewRating::easy))}) {
                    // Lying inside the window is not enough, as a parent could still clip the
                    // button. The visible region must equal the whole button: one 36 high with
                    // only 20 rows showing passes the first check and fails the second.
                    const QRect inWindow(control->mapTo(j.app->window(), QPoint()), control->size());
                    QVERIFY(j.app->window()->rect().contains(inWindow));
                    QCOMPARE(control->visibleRegion(), QRegion(control->rect()));
                }
                // Gives names such as rating-memory-only-dark-small, one for each pairing of
                // scheme and size, so the four pictures do not overwrite each other.
                j.shot(QStringLiteral("rating-memory-only-%1-%2").arg(dark ? "dark" : "light", name));
            }
        }
    }
};

TOVAN_TEST(JourneyWorkspaceTest)

#include "tst_JourneyWorkspace.moc"
