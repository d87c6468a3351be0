/*
 * Follows the adding of sources from the notebook screen to the finished activity card. The
 * fixture hands the view a sheet maker that keeps the model and the finish callback it receives,
 * so a test can act as the sheet and call finish itself. From there the view's own machinery links
 * and processes the source, reloads the notebook and updates the background activity, and the
 * fakes record each stage. The workspace comes with the loaded snapshot, so a test that needs it
 * waits for the loaded state first.
 */
#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "GatedSourceRepository.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"
#include "sources/model/SourceUploadModel.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;

namespace tst_notebookcanvassourceupload {

// A notebook screen whose "Add sources" sheet is a stand-in dialog that remembers what it was given.
struct Fixture {
    // Declaration order carries dependencies: the manager is built with the clock, and the
    // defaults take their file path from the directory, so clock and dir have to come first.
    test::ManualClock clock;
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    std::shared_ptr<test::FakeCanvasRepository> repository = std::make_shared<test::FakeCanvasRepository>();
    std::shared_ptr<test::GatedSourceRepository> sources = std::make_shared<test::GatedSourceRepository>();
    BackgroundActivityManager manager{std::nullopt, std::nullopt, clock};
    // Becomes null by itself if the view is destroyed elsewhere, which keeps the destructor from
    // deleting it twice.
    QPointer<NotebookCanvasView> view;
    int sheetsMade = 0;
    std::shared_ptr<SourceUploadModel> sheetModel;
    std::function<void(const QList<SourceProcessingInput>&)> finish;
    QList<std::pair<QString, WorkspaceSection>> opened;

    Fixture() { sources->autoRelease = true; }
    // The view was given plain pointers to the clock, the defaults and the manager. Deleting it
    // here, before the members are destroyed, means it never outlives them.
    ~Fixture() { delete view.data(); }

    NotebookCanvasView* show()
    {
        NotebookCanvasView::Setup setup;
        setup.repository = repository;
        // The model works on the same repository object that the view receives, so calls from both
        // end up in one list.
        setup.model = std::make_unique<NotebookCanvasModel>(test::notebookUuid(), std::nullopt, std::nullopt,
                                                            *repository, [] { return test::fixedNow(); });
        setup.sourceRepository = sources;
        setup.backgroundActivities = &manager;
        setup.openWorkspaceSection = [this](const QString& name, WorkspaceSection section) {
            opened.append({name, section});
        };
        setup.clock = &clock;
        setup.defaults = &defaults;
        // Takes the place of the real sheet: it counts the presentation, keeps the model and the
        // callback for the test, and returns a bare dialog. The dialog is a child of the given
        // parent and so is destroyed with it.
        setup.makeSourceUploadSheet = [this](std::shared_ptr<SourceUploadModel> model,
                                             std::function<void(const QList<SourceProcessingInput>&)> done,
                                             QWidget* parent) -> QDialog* {
            ++sheetsMade;
            sheetModel = std::move(model);
            finish = std::move(done);
            return new QDialog(parent);
        };
        view = new NotebookCanvasView(std::move(setup));
        view->resize(1000, 700);
        view->show();
        return view;
    }
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // Counts loads of the notebook, the first one and the reloads alike.
    int snapshots() const { return int(repository->calls.count(QStringLiteral("snapshot"))); }
};

NotebookCanvasSnapshot snapshot() { return test::makeSnapshot({test::makeQuestion(1)}); }

} // namespace tst_notebookcanvassourceupload

class NotebookCanvasSourceUploadTest : public QObject {
    Q_OBJECT
private slots:
    // The preference is shared by the whole process. It is set to reduced motion before each test
    // and released in cleanup, which Qt Test runs even after a failed one.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void eachPresentationHasAFreshModelForTheWorkspace()
    {
        using namespace tst_notebookcanvassourceupload;
        Fixture f;
        f.repository->snapshots.push(snapshot());
        NotebookCanvasView* view = f.show();
        // The workspace's ID is known once the notebook has loaded; presenting earlier would give
        // the sheet no model.
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        view->setSourceUploadPresented(true);
        QCOMPARE(f.sheetsMade, 1);
        QVERIFY(f.sheetModel);
        QCOMPARE(f.sheetModel->workspaceID(), view->model().workspace()->id);
        QVERIFY(f.sheetModel->candidates().isEmpty());
        QVERIFY(view->sourceUploadSheet()->isVisible());
        // The fixture still owns the first model while the second is being made, so both exist at
        // once and comparing their addresses is sound.
        SourceUploadModel* first = f.sheetModel.get();
        // Rejecting the dialog has to lower the view's flag as well, or raising it again would be
        // no change and no second sheet would come.
        view->sourceUploadSheet()->reject();
        QVERIFY(!view->sourceUploadPresented());
        view->setSourceUploadPresented(true);
        QCOMPARE(f.sheetsMade, 2);
        QVERIFY(f.sheetModel.get() != first);
    }

    void theSheetIsEmptyWithoutAWorkspace()
    {
        using namespace tst_notebookcanvassourceupload;
        Fixture f;
        // With the snapshot held back the view has no workspace yet. The maker is still called,
        // but with a null model, so a sheet must cope with that.
        auto held = f.repository->snapshots.hold();
        NotebookCanvasView* view = f.show();
        view->setSourceUploadPresented(true);
        QCOMPARE(f.sheetsMade, 1);
        QVERIFY(!f.sheetModel);
        held.resolve(snapshot());
    }

    // Finish processes the sources for this notebook, reloads it afterwards, and the card's button
    // opens the workspace's sources.
    void finishStartsProcessingForTheNotebook()
    {
        using namespace tst_notebookcanvassourceupload;
        Fixture f;
        f.repository->snapshots.push(snapshot());
        // The queued snapshot serves the first load and the fallback serves the reload that
        // follows processing.
        f.repository->snapshots.setFallback(snapshot());
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        view->setSourceUploadPresented(true);
        // Taken before finish is called, so the later comparison counts just the reload that it
        // causes.
        const int loadsBefore = f.snapshots();
        const QUuid source = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
        f.finish({{source, QStringLiteral("primer.pdf")}});
        // Processing runs through the event loop, hence the waiting check. Once the process call
        // is recorded the link to this notebook must be there too, so it is looked up without
        // waiting.
        QTRY_VERIFY(f.sources->calls.contains(QStringLiteral("process ") + uuid::lower(source)));
        QVERIFY(f.sources->calls.contains(QStringLiteral("link ") + uuid::lower(source) + QStringLiteral(" ")
                                          + uuid::lower(test::notebookUuid())));
        QTRY_COMPARE(f.snapshots(), loadsBefore + 1);
        const QString cardID = SourceProcessingCoordinator::activityID(view->model().workspace()->id);
        // False both while the card is missing and while it is in progress, so the waiting check
        // below covers the card's appearance as well as its end.
        const auto finished = [&] {
            for (const BackgroundActivity& a : f.manager.visibleActivities())
                if (a.id == cardID)
                    return a.state != BackgroundActivityState::inProgress;
            return false;
        };
        QTRY_VERIFY(finished());
        // Stands for pressing the card's button; the view must pass on the workspace's name along
        // with the sources section.
        f.manager.performAction(cardID);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened.first().first, view->model().workspace()->name);
        QCOMPARE(f.opened.first().second, WorkspaceSection::sources);
    }
};

TOVAN_TEST(NotebookCanvasSourceUploadTest)
#include "tst_NotebookCanvasSourceUpload.moc"
