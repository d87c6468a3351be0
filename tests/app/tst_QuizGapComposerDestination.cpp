/*
 * Follows a quiz gap from its route to the composer, through one submitted question, and back to
 * the workspace. The rig shows the workspace list view with a fake canvas repository that plays
 * scripted streams and records the requests made to it. The test navigates to the gap, checks what
 * the composer starts with, submits, and compares the recorded request with the ids in the route.
 * It ends by clicking the back button and reading the navigator's location.
 */
#include "../canvas/FakeCanvasRepository.h"
#include "ManualClock.h"
#include "ScreenServicesRig.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListView.h"
#include "app/destinations/NotebookCanvasDestination.h"
#include "assessments/view/QuizGapComposerView.h"

#include <QPlainTextEdit>
#include <QTest>

using namespace tovan;

namespace quizgapdestinationtest {
using namespace tovan::test;
using D = HomeDestination;

const QUuid wA = *uuid::parse(QString::fromLatin1(kA));
const QUuid canvasID = *uuid::parse(QStringLiteral("99999999-0000-4000-8000-000000000009"));
const QUuid rootQuestion = *uuid::parse(QStringLiteral("77777777-0000-4000-8000-000000000007"));
const QUuid principle = *uuid::parse(QStringLiteral("55555555-0000-4000-8000-000000000005"));
const QUuid gapID = *uuid::parse(QStringLiteral("66666666-0000-4000-8000-000000000006"));

SupabaseSession sessionFor(const QUuid& user)
{
    SupabaseSession s;
    s.user.id = user;
    s.user.email = QStringLiteral("ada.lovelace@example.com");
    return s;
}

// The view is declared last and so is destroyed first, before the services, repository, defaults
// and clock it was given.
struct GapRig : NavigatorRig {
    std::shared_ptr<FakeCanvasRepository> repository = std::make_shared<FakeCanvasRepository>();
    ScreenServicesRig screens;
    std::unique_ptr<WorkspaceListView> view;

    WorkspaceListView& show()
    {
        view = std::make_unique<WorkspaceListView>(services(), sessionFor(kUser));
        DestinationScreenServices whole = screens.services();
        // Shares the rig's own repository, so the test can queue a stream beforehand and read the
        // request afterwards.
        whole.canvas.makeCanvasRepository = [this] { return repository; };
        whole.canvas.defaults = defaults.get();
        whole.canvas.clock = &clock;
        view->setScreenServices(std::move(whole));
        view->resize(980, 680);
        view->show();
        return *view;
    }
    // Null when another screen is showing; needs show() to have run, as it dereferences the view.
    QuizGapComposerView* composer() const { return qobject_cast<QuizGapComposerView*>(view->currentScreen()); }
};

} // namespace quizgapdestinationtest

class QuizGapComposerDestinationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The gap's draft is the composer's proposal, its own draft starting empty; it asks on the
    // gap's canvas as a follow-up of the root question; it ends the route's capsule when it comes
    // on; its back action lands in the workspace's Quizzes section.
    void quizGapBuildsTheComposer()
    {
        using namespace quizgapdestinationtest;
        GapRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        // Kept in a variable because the loading token is looked up below by this same
        // destination.
        const D destination = D::QuizGap{wA, QStringLiteral("Alpha"), canvasID, rootQuestion, principle, gapID,
                                         QStringLiteral("How does diffusion explain osmosis?")};
        view.navigator()->navigate(destination);
        QuizGapComposerView* composer = rig.composer();
        QVERIFY(composer);
        QCOMPARE(composer->model()->inputs().initialDraft, QStringLiteral("How does diffusion explain osmosis?"));
        QCOMPARE(composer->editor()->toPlainText(), QStringLiteral("How does diffusion explain osmosis?"));
        // No waiting here, unlike the notebook route, whose token lasts until its snapshot
        // arrives.
        QVERIFY(!view.navigator()->loadingToken(destination));

        // Queued before submit(), so the request finds a stream that finishes without events.
        rig.repository->streams.push_back(StreamScript::finishing({}));
        composer->model()->submit();
        // Lets the asynchronous submit run before the recorded requests are read.
        spin();
        QCOMPARE(rig.repository->createRequests.size(), 1);
        const CanvasQuestionCreateRequest& sent = rig.repository->createRequests.first();
        // The four ids all differ, so a swapped pair, such as principle and gap, fails here.
        QCOMPARE(sent.canvasId, canvasID);
        QCOMPARE(sent.parentId, std::optional<QUuid>(rootQuestion));
        QCOMPARE(sent.principleId, std::optional<QUuid>(principle));
        QCOMPARE(sent.gapId, std::optional<QUuid>(gapID));

        QTest::mouseClick(composer->backButton(), Qt::LeftButton);
        const TovanNavigationLocation& here = view.navigator()->current();
        // The destination is optional, so it is checked before being dereferenced.
        QVERIFY(here.destination);
        // The workspace id and the name Alpha come from the gap's own route; the last two fields
        // stay empty.
        QCOMPARE(*here.destination, D(D::Workspace{wA, QStringLiteral("Alpha"), WorkspaceSection::quizzes,
                                                     std::nullopt, std::nullopt}));
    }
};

TOVAN_TEST(QuizGapComposerDestinationTest)
#include "tst_QuizGapComposerDestination.moc"
