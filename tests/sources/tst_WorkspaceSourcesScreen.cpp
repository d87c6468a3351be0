/*
 * Drives the whole sources section through its own buttons and views, from a route that names a
 * source to an upload that ends in a reloaded list. The fixture scripts the repository's answer,
 * builds the screen and counts its ready callback; the cases then press real buttons and read the
 * screen's model, its view and the calls the repository recorded. An answer must be scripted
 * before the step that reads it, so it is set before the screen is built and again before the
 * upload finishes.
 */
#include "TestRegistry.h"
#include "WorkspaceSourcesTestSupport.h"

#include "app/destinations/WorkspaceSourcesDestination.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/view/SourceUploadView.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "ui-kit/ContentUnavailableView.h"

#include <QPushButton>
#include <QTest>

using tovan::WorkspaceSourcesScreen;
using tovan::WorkspaceSourcesView;

namespace sources_screen_tests {

using namespace tovan::test::sourcestable;

// The section as the signed-in root builds it, on a scripted repository.
struct Section {
    // Order matters here: the activity manager is built with the clock, so the clock comes first,
    // and the screen comes last so that it is destroyed while the manager it points to still
    // exists.
    tovan::test::ManualClock clock;
    tovan::BackgroundActivityManager activities{std::nullopt, std::nullopt, clock};
    std::shared_ptr<tovan::test::FakeSourceRepository> repository = std::make_shared<tovan::test::FakeSourceRepository>();
    int ready = 0;
    std::unique_ptr<WorkspaceSourcesScreen> screen;

    void show(QList<SourceDirectoryItem> sources, std::optional<QUuid> presented = std::nullopt)
    {
        repository->directories.answer = snapshot(std::move(sources));
        WorkspaceSourcesScreen::Setup setup;
        setup.workspaceID = workspace;
        setup.workspaceName = QStringLiteral("Biology");
        setup.sourceID = presented;
        setup.repository = repository;
        setup.backgroundActivities = &activities;
        setup.navigateToSources = [] {};
        // The callback captures the fixture's own address, so a section must stay where it is once
        // shown.
        setup.onReady = [this] { ++ready; };
        screen = std::make_unique<WorkspaceSourcesScreen>(std::move(setup));
        screen->resize(1200, 800);
        screen->show();
    }
};

} // namespace sources_screen_tests

using namespace sources_screen_tests;

class WorkspaceSourcesScreenTest : public QObject {
    Q_OBJECT
private slots:
    void theRoutesSourceIsShownAtOnce()
    {
        Section s;
        s.show(items(3), idOf(2));
        // Compared without waiting: the presented source must not depend on the list having
        // loaded.
        QCOMPARE(s.screen->model()->presentedSourceID(), std::make_optional(idOf(2)));
        QCOMPARE(s.screen->sourcesView()->face(), WorkspaceSourcesView::Face::detail);
        QCOMPARE(s.ready, 1);
        // The list loads behind it.
        QTRY_VERIFY(s.screen->model()->loadedSnapshot());
        // Still one: the list's arrival must not report ready a second time.
        QCOMPARE(s.ready, 1);
    }

    void addSourcesProcessesWhatTheSheetHandsOverAndReloads()
    {
        Section s;
        s.show({});
        QTRY_COMPARE(s.screen->sourcesView()->face(), WorkspaceSourcesView::Face::loadedEmpty);
        QCOMPARE(s.ready, 1);
        auto* empty = s.screen->sourcesView()->emptyState()->findChild<tovan::ContentUnavailableView*>();
        empty->actionButton()->click();
        tovan::SourceUploadView* sheet = s.screen->uploadSheet();
        QVERIFY(sheet);
        sheet->model()->setUrlText(QStringLiteral("example.com/cells"));
        tovan::test::awaitTask(sheet->model()->addURL());
        QCOMPARE(sheet->model()->processingInputs().size(), 1);
        const QUuid created = sheet->model()->processingInputs().first().id;
        // The second read is to find one source where the first found none, so the new answer goes
        // in before the sheet finishes.
        s.repository->directories.answer = snapshot({item(1)});
        sheet->finishStep();
        QTRY_COMPARE(s.repository->processCalls.size(), 1);
        // The flag is false because a fresh upload is processed without force.
        QCOMPARE(s.repository->processCalls.first(), std::make_pair(created, false));
        // Once the batch is over the list is read again.
        QTRY_COMPARE(s.repository->directoryCalls.size(), 2);
        QTRY_COMPARE(s.screen->sourcesView()->face(), WorkspaceSourcesView::Face::loadedList);
    }
};

TOVAN_TEST(WorkspaceSourcesScreenTest)
#include "tst_WorkspaceSourcesScreen.moc"
