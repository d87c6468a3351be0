/*
 * Plays one long session in the workspace directory: sign in, page, search, open a workspace, go
 * back and delete another. It is a single test, so each step starts from what the step before left
 * behind, and a failed check ends the whole session. Input goes to the real widgets, while results
 * are read both from the screen and from the navigator, the dashboard cache and the unsent-text
 * store. The two helpers fetch the directory screen and look up a row by its workspace name.
 */
#include "JourneyRig.h"

#include "app/WorkspaceListModel.h"
#include "backend/caches/HomeDashboardCache.h"
#include "foundation/UnsentTextStore.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "workspaces/view/WorkspaceDeleteConfirmationView.h"
#include "workspaces/view/WorkspaceDirectoryCard.h"
#include "workspaces/view/WorkspaceDirectoryTable.h"
#include "workspaces/view/WorkspaceDirectoryView.h"

#include <QLineEdit>
#include <QPushButton>

using namespace tovan;
using namespace tovan::journey;

namespace journeydirectory {
const QString kArea = QStringLiteral("directory");

// Asked again after going back and after the deletion, so that the test works on the view shown at
// that moment and not on a pointer from before. Callers check the result before using it.
WorkspaceDirectoryView* directory(Journey& j)
{
    return j.waitForScreen<WorkspaceDirectoryView>();
}

// Compares the full name, case included, and looks only through the rows the view holds now. Those
// follow the search: after "rome" there is a single row. Null therefore means "not among the
// present rows", not "no such workspace".
WorkspaceDirectoryRow* rowNamed(WorkspaceDirectoryView* view, const QString& name)
{
    for (WorkspaceDirectoryRow* row : view->rows())
        if (row->item().name == name)
            return row;
    return nullptr;
}
} // namespace journeydirectory

class JourneyDirectoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init before and cleanup after each test function, even one that failed, so the
    // override on the shared preference does not reach past a test.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // The seventeen workspaces of the directory account: search, the second page, opening one, then
    // deleting another through its menu and the typed confirmation.
    void browseOpenAndDelete()
    {
        using namespace journeydirectory;
        Journey j{kArea};
        QVERIFY(j.start(QStringLiteral("browse")));
        // Has to come before signIn, because the counts and names checked below belong to this
        // account.
        j.server.setNextAccount(QStringLiteral("directory@tovan.test"), QStringLiteral("Dana Directory"));
        signIn(j, false);
        j.app->window()->resize(1600, 1000);
        WorkspaceListNavigator* navigator = j.workspaces()->navigator();
        navigator->navigate(HomeDestination::workspaces());
        WorkspaceDirectoryView* view = directory(j);
        QVERIFY(view);
        QCOMPARE(view->countsText(), QStringLiteral("17 workspaces · 8 active this week"));
        QCOMPARE(view->cards().first()->item().name, QStringLiteral("Organic Chemistry"));
        QCOMPARE(view->pageText(), QStringLiteral("Page 1 of 2"));
        j.shot(QStringLiteral("first-page"));

        QTest::mouseClick(view->nextButton(), Qt::LeftButton);
        // The second page starts at 16, so a page holds 15 rows: 17 workspaces give one full page
        // and a last page with two.
        QCOMPARE(view->rangeText(), QStringLiteral("Showing 16–17 of 17 workspaces · 0 total questions"));
        QVERIFY(rowNamed(view, QStringLiteral("Climate Science")));

        QTest::keyClicks(view->searchField(), QStringLiteral("rome"));
        // The search was typed on page 2. One match fills only one page, so the model must go back
        // to page 1 or the row would be out of sight.
        QCOMPARE(view->model()->page(), 1);
        QCOMPARE(view->rows().size(), 1);
        j.shot(QStringLiteral("search"));
        WorkspaceDirectoryRow* rome = rowNamed(view, QStringLiteral("Ancient Rome"));
        QVERIFY(rome);
        // Copied out of the row, as it is needed again for the draft long after this screen has
        // been left.
        const QUuid romeID = rome->item().id;
        QTest::mouseClick(rome->mainArea(), Qt::LeftButton);
        // The destination can be of several kinds; as() gives a pointer that is checked before the
        // id is read from it.
        const auto* opened = navigator->current().destination->as<HomeDestination::Workspace>();
        QVERIFY(opened);
        QCOMPARE(opened->id, romeID);

        navigator->goBack();
        view = directory(j);
        QVERIFY(view);
        WorkspaceDirectoryRow* doomed = rowNamed(view, QStringLiteral("World History"));
        QVERIFY(doomed);
        const QUuid doomedID = doomed->item().id;
        doomed->actionsButton()->showMenu();
        QVERIFY(doomed->actionsButton()->isMenuOpen());
        j.shot(QStringLiteral("menu"));
        // The point is in the destructive row's own coordinates. The menu has to be open first,
        // which the check above makes sure of.
        QTest::mouseClick(doomed->actionsButton()->menuPanel()->destructiveRow(), Qt::LeftButton, {}, QPoint(30, 18));
        WorkspaceDeleteConfirmationView* sheet = view->confirmation();
        QVERIFY(sheet);
        // The word is typed now but the confirm button is pressed further down, which leaves room
        // to store the drafts and note the revision while the workspace still exists.
        QTest::keyClicks(sheet->confirmationField(), QStringLiteral("DELETE"));
        j.shot(QStringLiteral("confirmation"));
        // A draft typed in one of its notebooks, and one of the workspace opened before, wait for
        // their notebooks' return.
        UnsentTextStore& unsent = *j.environment->unsentText();
        // Each entry gets a fresh random key, so the two drafts cannot replace one another. The
        // workspace is set separately, and it is what ties a draft to the deletion: the drafts
        // share the same place and differ in key, words and workspace.
        const auto typedIn = [](const QUuid& workspace, const char* words) {
            UnsentTextStore::Entry e{{UnsentTextStore::Place::composer, QUuid::createUuid()}, QString::fromUtf8(words)};
            e.workspace = workspace;
            return e;
        };
        const UnsentTextStore::Entry doomedDraft = typedIn(doomedID, "Why did the empire fall?");
        const UnsentTextStore::Entry romeDraft = typedIn(romeID, "Who built the aqueducts?");
        unsent.keep(*j.account(), {doomedDraft, romeDraft});
        // Read before the click. Read afterwards, it might already include the refresh, and the
        // wait below would look for a further change that need not come.
        const int revision = navigator->dashboardRevision();
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
        QVERIFY(!view->confirmation());

        // The workspace leaves the list at once; the refresh then saves a fresh dashboard without it
        // and rebuilds the directory from it.
        QTRY_VERIFY_WITH_TIMEOUT(navigator->dashboardRevision() > revision, journeyPatience);
        // The cache is checked apart from the screen, since a deleted workspace left in it could
        // come back with the next dashboard built from it.
        const auto cached = j.environment->homeDashboardCache().load(*j.account());
        QVERIFY(cached);
        QVERIFY(std::none_of(cached->workspaces.cbegin(), cached->workspaces.cend(),
                             [&](const HomeWorkspace& w) { return w.id == doomedID; }));
        view = directory(j);
        QVERIFY(view);
        QCOMPARE(view->model()->items().size(), 16);
        QVERIFY(!rowNamed(view, QStringLiteral("World History")));
        const QList<Workspace>* list = navigator->model()->workspaces();
        QVERIFY(list);
        QVERIFY(std::none_of(list->cbegin(), list->cend(), [&](const Workspace& w) { return w.id == doomedID; }));
        // Only the first 13 characters are compared, exactly the length of "16 workspaces", so the
        // part about active workspaces is left open.
        QCOMPARE(view->countsText().left(13), QStringLiteral("16 workspaces"));
        j.shot(QStringLiteral("deleted"));
        // The deleted workspace's draft went with it; the other's stays.
        QCOMPARE(unsent.take(*j.account(), doomedDraft.key), std::nullopt);
        QCOMPARE(unsent.take(*j.account(), romeDraft.key), std::optional(romeDraft.text));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
TOVAN_TEST(JourneyDirectoryTest)
#include "tst_JourneyDirectory.moc"
