/*
 * Drives the notebook canvas screen over fake repositories and checks which of three layouts it
 * shows: the bare canvas, the learning record beside a thread, or a source beside a thread. A test
 * builds a Rig, whose show() loads a fixed five-question notebook, then changes model flags, calls
 * companion actions or sends input, and reads back the view, the model and the recorded repository
 * calls. View updates arrive through the event loop, so a change is followed by settle() or a
 * QTRY_ check unless the test claims an immediate effect. Source calls stay pending until a test
 * releases them, which lets it close the screen or fail a request halfway.
 */
#include "CanvasModelFixtures.h"
#include "CanvasWorkspacePrinting.h"
#include "CompanionSourceRepository.h"
#include "FakeCanvasRepository.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/CanvasInsightsPanel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/modes/CanvasComposerMenuTargets.h"
#include "canvas/view/modes/CanvasComposerModeControl.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "canvas/view/question/QuestionSuggestionList.h"
#include "canvas/view/workspace/CanvasPaneSplit.h"
#include "canvas/view/workspace/CanvasSplitHandle.h"
#include "canvas/view/workspace/CanvasThreadPane.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPaneDividerControl.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>
#include <QWindow>

using namespace tovan;

namespace tst_notebookcanvasworkspace {

// The numbers matter across the tests: 31 is also what the citation fixtures pass, as in
// makeCitation(1, 2, 31), and 901 must differ from test::notebookUuid() so that opening a question
// there counts as another notebook.
const QUuid kSource = test::uuidN(31);
const QUuid kOtherSource = test::uuidN(32);
const QUuid kOtherNotebook = test::uuidN(901);

CanvasSourceSummary workspaceSource(const QUuid& id, const QString& title)
{
    CanvasSourceSummary s;
    s.id = id;
    s.workspaceId = test::uuidN(800);
    s.title = title;
    s.mimeType = QStringLiteral("application/pdf");
    s.available = true;
    return s;
}

// Questions 1 ─ 2 ─ 3 and 1 ─ 4 (a tangent), with 2 asked from the source; 5 stands alone.
NotebookCanvasSnapshot notebook()
{
    // Question 2 is the one with a source, a parent and a child, so most thread tests select it.
    // Question 1 has two children, 2 and 4, while 2 has the single child 3; the child-row tests
    // count on these numbers.
    CanvasQuestion fromSource = test::makeQuestion(2, CanvasAnswerStatus::ready, 1);
    fromSource.sourceId = kSource;
    NotebookCanvasSnapshot s = test::makeSnapshot({test::makeQuestion(1), fromSource,
                                                   test::makeQuestion(3, CanvasAnswerStatus::ready, 2),
                                                   test::makeQuestion(4, CanvasAnswerStatus::ready, 1, CanvasEdgeType::tangent),
                                                   test::makeQuestion(5)});
    // Both sources belong to the workspace but only Optics is linked to the notebook. That leaves
    // Waves free for the linking tests, and makes the companion's source list one entry long
    // rather than two.
    s.workspaceSources = {workspaceSource(kSource, QStringLiteral("Optics")),
                          workspaceSource(kOtherSource, QStringLiteral("Waves"))};
    s.linkedSourceIds = {kSource};
    return s;
}

// A follow-up reply that reports nothing left to do. show() installs it as the fallback, so a
// backfill request made during a test has an answer without the test preparing one.
CanvasFollowupBackfillResponse noneWaiting()
{
    CanvasFollowupBackfillResponse reply;
    reply.remaining = 0;
    return reply;
}

// The real screen over the fake canvas repository, a gated source repository and the window's
// detached-source controller.
struct Rig {
    test::ManualClock clock;
    QTemporaryDir dir;
    // Declared after dir because its initializer asks dir for a path. Members are destroyed in
    // reverse order, so the defaults also go before their temporary directory is removed, and each
    // Rig starts with fresh settings.
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    std::shared_ptr<test::FakeCanvasRepository> repository = std::make_shared<test::FakeCanvasRepository>();
    std::shared_ptr<test::CompanionRepository> sources = std::make_shared<test::CompanionRepository>();
    std::unique_ptr<DetachedSourceWindow> controller = std::make_unique<DetachedSourceWindow>();
    QList<QPair<QUuid, QUuid>> opened;
    // Read once, inside show(). A test that wants a screen with nobody to open other notebooks
    // must clear it before calling show().
    bool withOpener = true;
    // A QPointer, so it turns null when a test deletes the view itself to stand for a closed
    // screen. The tests check that null, and the destructor relies on it.
    QPointer<NotebookCanvasView> view;

    // Qt Test macros return from the test function on failure, so the teardown lives here. The
    // view goes first: it was handed raw pointers to the clock, defaults and controller, and its
    // opener lambda captures this Rig. If the test has already deleted the view, this deletes
    // null, which does nothing.
    ~Rig()
    {
        delete view.data();
        controller.reset();
        // processEvents() leaves deleteLater() requests pending when no event loop is running, so
        // they are flushed by hand. Doing it here lets those objects go while the repositories,
        // defaults and clock still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Loads the notebook and returns once the page is up. The window size decides the pane widths,
    // so tests that check pixels pass their own; at the default width of 1200 the left pane of a
    // split starts at 636.
    NotebookCanvasView* show(QSize size = QSize(1200, 760))
    {
        // The replies have to be in place before the view exists, since it loads on its own. One
        // snapshot is queued for the first load and the fallback covers later refreshes, such as
        // the one after linking a source.
        repository->snapshots.push(notebook());
        repository->snapshots.setFallback(notebook());
        repository->followups.setFallback(noneWaiting());
        NotebookCanvasView::Setup setup;
        setup.repository = repository;
        // fixedNow() stands in for the current time, so nothing the model derives from it depends
        // on when the test runs.
        setup.model = std::make_unique<NotebookCanvasModel>(test::notebookUuid(), std::nullopt, std::nullopt,
                                                            *repository, [] { return test::fixedNow(); });
        setup.accountID = test::uuidN(850);
        setup.sourceRepository = sources;
        setup.clock = &clock;
        setup.defaults = &defaults;
        setup.detachedSource = controller.get();
        if (withOpener)
            setup.openNotebookQuestion = [this](const QUuid& notebookID, const QUuid& questionID) {
                opened.append({notebookID, questionID});
            };
        view = new NotebookCanvasView(std::move(setup));
        view->resize(size);
        view->show();
        // A load that never finishes gives a warning here, not a failure; the checks in the
        // calling test are what fail afterwards.
        if (!QTest::qWaitFor([this] { return view->content() == NotebookCanvasView::Content::loaded; }))
            qWarning("the notebook did not load");
        settle();
        return view;
    }
    NotebookCanvasModel& model() const { return view->model(); }
    static void settle()
    {
        // One pass is not enough, because handling an event may post another: a model change can
        // queue a view update, which in turn queues a layout. Twenty rounds let such chains run
        // out without waiting on real time.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // Returns null when the selection does not lead to the source split, for instance while the
    // source is detached. The pointer is to the companion inside the split, and choosing another
    // source replaces it, so fetch it again after such a change.
    CanvasSourceCompanion* showSource(const QUuid& id = kSource)
    {
        model().setSelectedCompanionSourceID(id);
        settle();
        return view->shownSourceCompanion();
    }
    // The learning record (or the source) beside the thread, settled: its split.
    CanvasPaneSplit* showSplit(bool learning)
    {
        // Lets one test body serve both splits. The two flags are not exclusive in the model: with
        // both set the source split wins, so a test using this helper turns on one of them.
        if (learning)
            model().setInsightsVisible(true);
        else
            showSource();
        settle();
        return learning ? view->learningRecordSplit() : view->sourceWorkspaceSplit();
    }
    double paneFraction(bool learning) const
    {
        return learning ? view->learningPaneFraction() : view->sourcePaneFraction();
    }
    // Picks the thread pane from the layout the view has chosen, not from widget visibility. Null
    // means the bare canvas, where the composer belongs to the loaded page.
    CanvasThreadPane* shownThreadPane() const
    {
        switch (view->workspaceChoice().layout) {
        case CanvasWorkspaceLayout::learningRecordSplit:
            return view->learningRecordSplit()->threadPane();
        case CanvasWorkspaceLayout::sourceSplit:
            return view->sourceWorkspaceSplit()->threadPane();
        case CanvasWorkspaceLayout::canvas:
            break;
        }
        return nullptr;
    }
    // The source popped out of the split, and the companion the detached window would show.
    std::unique_ptr<CanvasSourceCompanion> popOut()
    {
        // The companion is asked for after the pop-out has settled, so that it is made for the
        // detached state and offers the ways back instead of the pop-out. The caller owns it and
        // may keep it beyond the view, as the detached window would.
        showSource()->actions().popOut();
        settle();
        return std::unique_ptr<CanvasSourceCompanion>(view->sourceCompanion(kSource));
    }
    // Detaches through the controller alone, leaving the model's selection as it is. The source is
    // set before the flag, so the controller already names a source when it becomes detached.
    void detach(const QUuid& source)
    {
        controller->setSourceID(source);
        controller->setDetached(true);
        settle();
    }
    int callCount(const QString& call) const { return int(sources->calls.count(call)); }
};

// The text the fake source repository records for a link request: the source first, then the
// notebook. The same text serves to find the call in the list and to release its pending answer,
// so the two uses cannot drift apart.
QString linkCall(const QUuid& source) { return QStringLiteral("link ") + test::GatedSourceRepository::id(source) + u' ' + test::GatedSourceRepository::id(test::notebookUuid()); }
QString processCall(const QUuid& source) { return QStringLiteral("process ") + test::GatedSourceRepository::id(source); }

// Delivers the event straight to the widget, with no hit testing and no focus change by Qt. Tests
// that care about what lies under the pointer, or about focus, click through the window handle
// instead.
void sendMouse(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButtons buttons)
{
    // A move has no button that caused it, so it carries NoButton and shows the held button in
    // buttons. That second value is the state after the event, which is why callers pass
    // LeftButton with a press and NoButton with a release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Puts rectangles of widgets with different parents into one coordinate system so they can be
// compared. The ancestor must really be a parent somewhere above the widget, as mapTo() requires.
QRect rectIn(QWidget* widget, QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

QByteArray sizeName(QSize size)
{
    return QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
}

// The sizes reach different rules of the split. At 0.53 the left pane takes 848 of 1600 and 583 of
// 1100, but at 800 the 424 it asks for is cut to 360, because the thread side is to keep 440.
const QList<QSize> kWindowSizes{QSize(1600, 1000), QSize(1100, 800), QSize(800, 600)};

} // namespace tst_notebookcanvasworkspace

// Each slot builds its own Rig, so no model, window or recorded call carries over between tests. A
// slot ending in _data fills the table for the slot of the same name, which Qt Test then runs once
// per row.
class NotebookCanvasWorkspaceTest : public QObject {
    Q_OBJECT
private slots:
    // Reduced motion makes layout changes take effect without an animation, so geometry can be
    // read right after settling. The preference is shared by the whole process, hence cleanup()
    // hands it back after each test.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void layoutFollowsTheFlags_data()
    {
        QTest::addColumn<bool>("companion");
        QTest::addColumn<bool>("detached");
        QTest::addColumn<bool>("insights");
        QTest::addColumn<bool>("mindMap");
        QTest::addColumn<CanvasWorkspaceLayout>("layout");
        QTest::newRow("canvas") << false << false << false << false << CanvasWorkspaceLayout::canvas;
        QTest::newRow("learning record") << false << false << true << false << CanvasWorkspaceLayout::learningRecordSplit;
        QTest::newRow("source") << true << false << false << false << CanvasWorkspaceLayout::sourceSplit;
        // The two rows with both flags set show the order of choice: an attached source hides the
        // learning record, and detaching that source lets the record through again.
        QTest::newRow("source over learning record") << true << false << true << false << CanvasWorkspaceLayout::sourceSplit;
        QTest::newRow("detached companion: canvas") << true << true << false << false << CanvasWorkspaceLayout::canvas;
        QTest::newRow("detached companion: learning record") << true << true << true << false
                                                             << CanvasWorkspaceLayout::learningRecordSplit;
        QTest::newRow("the mind map plays no part") << false << false << false << true << CanvasWorkspaceLayout::canvas;
    }
    void layoutFollowsTheFlags()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(bool, companion);
        QFETCH(bool, detached);
        QFETCH(bool, insights);
        QFETCH(bool, mindMap);
        QFETCH(CanvasWorkspaceLayout, layout);
        Rig rig;
        NotebookCanvasView* view = rig.show();
        // The flags are set one after another with no settling between them, so the check is on
        // the layout for the whole combination and not on the steps towards it.
        if (detached)
            rig.detach(kSource);
        rig.model().setInsightsVisible(insights);
        rig.model().setMindMapVisible(mindMap);
        if (companion)
            rig.model().setSelectedCompanionSourceID(kSource);
        Rig::settle();
        QCOMPARE(view->workspaceChoice().layout, layout);
        QCOMPARE(view->canvasArea()->isVisible(), layout == CanvasWorkspaceLayout::canvas);
        QCOMPARE(view->learningRecordSplit()->isVisible(), layout == CanvasWorkspaceLayout::learningRecordSplit);
        QCOMPARE(view->sourceWorkspaceSplit()->isVisible(), layout == CanvasWorkspaceLayout::sourceSplit);
        QCOMPARE(view->shownSourceCompanion() != nullptr, layout == CanvasWorkspaceLayout::sourceSplit);
        // One composer: over the canvas, or at the bottom of the shown split's thread pane.
        QWidget* host = rig.shownThreadPane() ? static_cast<QWidget*>(rig.shownThreadPane()) : view->loadedPage();
        // The same composer is moved between hosts as the layout changes, so its parent tells
        // where it is. It fills the host completely; the card that the user sees is a smaller part
        // inside it.
        QCOMPARE(view->composer()->parentWidget(), host);
        QVERIFY(view->composer()->isVisible());
        QCOMPARE(view->composer()->geometry(), host->rect());
        if (layout == CanvasWorkspaceLayout::learningRecordSplit)
            QVERIFY(qobject_cast<CanvasInsightsPanel*>(view->learningRecordSplit()->leftPane()));
        if (layout == CanvasWorkspaceLayout::sourceSplit)
            QCOMPARE(view->sourceWorkspaceSplit()->leftPane(), view->shownSourceCompanion());
    }

    // Detaching drops the split, clearing the companion falls back to the learning record, and
    // returning to the canvas clears every flag.
    void layoutChangesInTurn()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        // Stays on for the whole sequence underneath the source, so that there is something to
        // fall back to when the source leaves the split.
        rig.model().setInsightsVisible(true);
        CanvasSourceCompanion* first = rig.showSource();
        QCOMPARE(view->workspaceChoice().layout, CanvasWorkspaceLayout::sourceSplit);
        QCOMPARE(first->inputs().sourceID, kSource);

        // Another source: a fresh companion.
        CanvasSourceCompanion* second = rig.showSource(kOtherSource);
        QVERIFY(second != first);
        QCOMPARE(second->inputs().sourceID, kOtherSource);
        QCOMPARE(view->sourceWorkspaceSplit()->threadPane()->emptyTitle(), QStringLiteral("Ask from this source"));

        rig.detach(kOtherSource);
        QCOMPARE(view->workspaceChoice().layout, CanvasWorkspaceLayout::learningRecordSplit);
        QCOMPARE(view->shownSourceCompanion(), nullptr);
        // Detaching never cleared the selection, so attaching again is enough to bring the split
        // back with the same source.
        rig.controller->setDetached(false);
        Rig::settle();
        // The extra parentheses keep the comma inside the braces from being read as a separator
        // between macro arguments.
        QCOMPARE(view->workspaceChoice(), (CanvasWorkspaceChoice{CanvasWorkspaceLayout::sourceSplit, kOtherSource}));

        // With the source selected and the learning record on, this sets the last of the three
        // flags, so the return to the canvas has all of them to clear.
        rig.model().setMindMapVisible(true);
        view->returnToCanvas(false);
        Rig::settle();
        QCOMPARE(view->workspaceChoice().layout, CanvasWorkspaceLayout::canvas);
        QVERIFY(!rig.model().insightsVisible());
        QVERIFY(!rig.model().mindMapVisible());
        QCOMPARE(rig.model().selectedCompanionSourceID(), std::nullopt);
        QCOMPARE(view->composer()->parentWidget(), view->loadedPage());
    }

    void closingTheLearningRecord()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        rig.model().setInsightsVisible(true);
        Rig::settle();
        QVERIFY(view->learningRecordSplit()->isVisible());
        // Reduce motion is on: the layout changes at once.
        view->closeLearningRecord();
        QVERIFY(!rig.model().insightsVisible());
        QVERIFY(!view->learningRecordSplit()->isVisible());
        QVERIFY(view->canvasArea()->isVisible());
    }

    void paneWidthsFollowTheFraction_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("left");
        // 1200 × 0.53 = 636, which lies between the least left width of 520 and the most, 1200 −
        // 440 = 760, so the fraction is used as it is.
        QTest::newRow("1200 at 0.53") << 1200 << 0.53 << 636;
        // 1200 × 0.3 = 360 is below the least width for the left pane, so it shows at 520.
        QTest::newRow("1200 at 0.3") << 1200 << 0.3 << 520;
        // Here the two limits conflict: the left pane wants at least 520, yet 800 − 440 leaves
        // 360. The thread's share wins and the left pane gets 360.
        QTest::newRow("800") << 800 << 0.53 << 360;
        // 400 − 440 is negative, so the left pane shrinks to nothing instead of taking a negative
        // width, and the thread has the whole window apart from the divider.
        QTest::newRow("400") << 400 << 0.53 << 0;
    }
    void paneWidthsFollowTheFraction()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(int, width);
        QFETCH(double, fraction);
        QFETCH(int, left);
        Rig rig;
        NotebookCanvasView* view = rig.show(QSize(width, 700));
        rig.model().setInsightsVisible(true);
        view->setLearningPaneFraction(fraction);
        Rig::settle();
        CanvasPaneSplit* split = view->learningRecordSplit();
        QCOMPARE(split->width(), width);
        QCOMPARE(view->learningPaneWidth(width), double(left));
        QCOMPARE(split->leftPane()->width(), left);
        // The one-pixel divider sits right after the left pane and the thread starts one pixel
        // further on. At 636 that gives the thread 1200 − 636 − 1 = 563, so the three widths add
        // up to the split's.
        QCOMPARE(split->divider()->geometry(), QRect(left, 0, 1, 700));
        QCOMPARE(split->threadPane()->geometry(), QRect(left + 1, 0, width - left - 1, 700));
        // The handle is centred on the divider, half-way down.
        QCOMPARE(split->handle()->size(), QSize(24, 72));
        // QRect::center() rounds down for an even height. A 72-pixel handle centred in 700 covers
        // rows 314 to 385, whose middle comes out as 349, hence the − 1.
        QCOMPARE(split->handle()->geometry().center().y(), 700 / 2 - 1);
        QVERIFY(qAbs(split->handle()->geometry().left() + 12 - left) <= 1);
        // The source split keeps its own fraction.
        QCOMPARE(view->sourcePaneFraction(), 0.53);
    }

    void handleDrag_data()
    {
        QTest::addColumn<bool>("learning");
        QTest::newRow("learning record") << true;
        QTest::newRow("source") << false;
    }
    void handleDrag()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(bool, learning);
        Rig rig;
        NotebookCanvasView* view = rig.show(QSize(1200, 700));
        CanvasPaneSplit* split = rig.showSplit(learning);
        const auto fraction = [&] { return rig.paneFraction(learning); };
        const auto active = [&] { return learning ? view->learningSplitHandleActive() : view->sourceSplitHandleActive(); };
        // A fraction beyond the bounds, as an earlier drag may leave it: the pane shows at 760.
        if (learning)
            view->setLearningPaneFraction(0.9);
        else
            view->setSourcePaneFraction(0.9);
        // 1200 × 0.9 asks for 1080, and the thread's 440 holds it at 760. The stored fraction
        // stays at 0.9; the limit applies to the width shown until a drag or a step writes a new
        // value.
        QCOMPARE(split->leftPane()->width(), 760);

        CanvasSplitHandle* handle = split->handle();
        const QPointF grip = QRectF(handle->rect()).center();
        // The drag starts with the press, before any movement.
        sendMouse(handle, QEvent::MouseButtonPress, grip, Qt::LeftButton);
        QVERIFY(active());
        QVERIFY(handle->control()->isActive());
        // The press alone replaces the stale 0.9 with the pointer's position in the split divided
        // by its width. Without this the first movement would start from a width the user never
        // saw.
        QCOMPARE(fraction(), handle->mapToParent(grip).x() / 1200);

        // Positions are given in the split's coordinates and mapped for each event, because the
        // handle moves with the divider and a fixed local point would mean a different place after
        // each step. At x = 100 the pane stops at its least width, 520.
        sendMouse(handle, QEvent::MouseMove, handle->mapFromParent(QPointF(100, 350)), Qt::LeftButton);
        QCOMPARE(fraction(), 520.0 / 1200);
        QCOMPARE(split->leftPane()->width(), 520);
        sendMouse(handle, QEvent::MouseMove, handle->mapFromParent(QPointF(1100, 350)), Qt::LeftButton);
        QCOMPARE(fraction(), 760.0 / 1200);
        sendMouse(handle, QEvent::MouseMove, handle->mapFromParent(QPointF(700, 20)), Qt::LeftButton);
        // Between the limits the pointer's x is the new width. The y of 20 lies above the handle
        // and makes no difference, since only the horizontal position counts once the drag has
        // begun.
        QCOMPARE(fraction(), 700.0 / 1200);
        QCOMPARE(split->leftPane()->width(), 700);
        // 1200 − 700 for the left pane − 1 for the divider.
        QCOMPARE(split->threadPane()->width(), 499);

        sendMouse(handle, QEvent::MouseButtonRelease, handle->mapFromParent(QPointF(700, 20)), Qt::NoButton);
        QVERIFY(!active());
        QVERIFY(!handle->control()->isActive());
        // Nothing else happens at the end of the drag.
        QCOMPARE(fraction(), 700.0 / 1200);
        // The other split's fraction is untouched.
        QCOMPARE(learning ? view->sourcePaneFraction() : view->learningPaneFraction(), 0.53);
    }

    // The capsule is green while the drag runs, the hovered grey after it, the resting grey once
    // the pointer has left.
    void handleLooksFollowHoverAndDrag()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        rig.model().setInsightsVisible(true);
        Rig::settle();
        CanvasSplitHandle* handle = view->learningRecordSplit()->handle();
        TovanPaneDividerControl* control = handle->control();
        // Enter and leave are sent by hand, so the hover state does not depend on where the real
        // pointer happens to be. The point (12, 36) is the middle of the 24 by 72 handle.
        QEnterEvent enter(QPointF(12, 36), handle->mapToGlobal(QPointF(12, 36)), handle->mapToGlobal(QPointF(12, 36)));
        QCoreApplication::sendEvent(handle, &enter);
        QVERIFY(view->learningSplitHandleHovered());
        // capsuleColor() takes the drag state first and the hover state second. Comparing with it
        // ties the drawn colour to the state and leaves the actual colours free to change.
        QCOMPARE(control->drawnCapsuleColor(), TovanPaneDividerControl::capsuleColor(false, true));
        sendMouse(handle, QEvent::MouseButtonPress, QPointF(12, 36), Qt::LeftButton);
        QCOMPARE(control->drawnCapsuleColor(), TovanPaneDividerControl::capsuleColor(true, true));
        sendMouse(handle, QEvent::MouseButtonRelease, QPointF(12, 36), Qt::NoButton);
        // Ending the drag clears the active state alone. Hover waits for the leave event, so the
        // capsule passes through the hovered colour on its way back to the resting one.
        QVERIFY(view->learningSplitHandleHovered());
        QCOMPARE(control->drawnCapsuleColor(), TovanPaneDividerControl::capsuleColor(false, true));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(handle, &leave);
        QVERIFY(!view->learningSplitHandleHovered());
        QCOMPARE(control->drawnCapsuleColor(), TovanPaneDividerControl::capsuleColor(false, false));
    }

    // The resize cursor shows over the handle only, and the handle's drawing never takes a click.
    void cursorOverTheHandleOnly()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        rig.model().setInsightsVisible(true);
        Rig::settle();
        CanvasPaneSplit* split = view->learningRecordSplit();
        CanvasSplitHandle* handle = split->handle();
        QCOMPARE(handle->cursor().shape(), Qt::SizeHorCursor);
        // A widget without a cursor of its own shows its parent's. If the split had one set, the
        // resize cursor would spread over both panes.
        QVERIFY(split->testAttribute(Qt::WA_SetCursor) == false);
        QVERIFY(!split->threadPane()->testAttribute(Qt::WA_SetCursor));
        QVERIFY(handle->control()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Every point of the 24 by 72 frame reaches the handle; just outside it, the panes.
        const QRect frame = handle->geometry();
        // QRect::bottomRight() is the last pixel inside the frame, so the corners belong to the
        // handle. childAt() passes over widgets that are transparent for mouse events, which is
        // why it finds the handle and not the control drawn in it.
        for (const QPoint& p : {frame.topLeft(), frame.bottomRight(), frame.center()})
            QCOMPARE(split->childAt(p), handle);
        QVERIFY(split->childAt(frame.topLeft() - QPoint(1, 1)) != handle);
        QVERIFY(split->childAt(frame.bottomRight() + QPoint(3, 3)) != handle->control());
        // Resizing the split moves the handle with the divider.
        view->resize(1000, 600);
        Rig::settle();
        // The divider's place follows from the fraction and the new width: 1000 × 0.53 = 530. One
        // pixel of tolerance allows for centring an even-width handle on a one-pixel line.
        QVERIFY(qAbs(handle->geometry().center().x() - split->divider()->x()) <= 1);
        QCOMPARE(handle->geometry().center().y(), 600 / 2 - 1);
    }

    void accessibleAdjustment_data()
    {
        QTest::addColumn<bool>("learning");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("learning record") << true << QStringLiteral("Resize learning record and thread panes")
                                         << QStringLiteral("Learning record ");
        QTest::newRow("source") << false << QStringLiteral("Resize source and thread panes")
                                << QStringLiteral("Source pane ");
    }
    void accessibleAdjustment()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(bool, learning);
        QFETCH(QString, label);
        QFETCH(QString, prefix);
        Rig rig;
        NotebookCanvasView* view = rig.show(QSize(1000, 700));
        CanvasPaneSplit* split = rig.showSplit(learning);
        const auto fraction = [&] { return rig.paneFraction(learning); };
        // The interface is queried once and read again after each step, so its texts must come
        // from the current state and not from the moment it was made.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(split->handle());
        QVERIFY(element);
        QCOMPARE(element->text(QAccessible::Name), label);
        QCOMPARE(element->text(QAccessible::Description), QStringLiteral("Drag horizontally to resize the panes."));
        QCOMPARE(element->text(QAccessible::Value), prefix + QStringLiteral("53 percent"));
        QAccessibleActionInterface* actions = element->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));

        // A step adds 0.04 to the stored fraction: 0.53 becomes 0.57. The comparison is fuzzy
        // because repeated sums of such fractions are not exact in binary.
        actions->doAction(QAccessibleActionInterface::increaseAction());
        QVERIFY(qFuzzyCompare(fraction(), 0.57));
        // 570 would leave the thread less than 440: the pane shows 560, and the value says so.
        QCOMPARE(element->text(QAccessible::Value), prefix + QStringLiteral("56 percent"));
        QCOMPARE(split->leftPane()->width(), 560);
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        // Steps count from the stored 0.57, not from the 56 percent on display: 0.57 − 0.08 =
        // 0.49. That asks for 490 of 1000, below the least width, so the pane shows 520 and the
        // value reads 52 percent.
        QVERIFY(qFuzzyCompare(fraction(), 0.49));
        QCOMPARE(element->text(QAccessible::Value), prefix + QStringLiteral("52 percent"));

        // A drag beyond the bounds is pulled back by the first step, whatever its direction.
        if (learning)
            view->setLearningPaneFraction(0.8);
        else
            view->setSourcePaneFraction(0.8);
        actions->doAction(QAccessibleActionInterface::increaseAction());
        // 0.8 + 0.04 = 0.84 is held to the stepping limit of 0.75, so an increase makes the stored
        // fraction smaller here. The limit on the fraction is separate from the limit on the width
        // shown.
        QCOMPARE(fraction(), 0.75);
        if (learning)
            view->adjustLearningPane(canvasPaneSplit::Adjustment::decrement);
        else
            view->adjustSourcePane(canvasPaneSplit::Adjustment::decrement);
        QVERIFY(qFuzzyCompare(fraction(), 0.71));
        // W = 1000, L = 560 (held at W − 440): the value reads the displayed width.
        QCOMPARE(element->text(QAccessible::Value), prefix + QStringLiteral("56 percent"));
        QCOMPARE(element->valueInterface()->currentValue().toInt(), 56);
    }

    // The handle is a stop of the keyboard, as the slider it reads as: Tab takes it, and Right or
    // Up, Left or Down move the divider a step.
    void theHandleTakesTheKeyboard_data()
    {
        QTest::addColumn<bool>("learning");
        QTest::newRow("learning record") << true;
        QTest::newRow("source") << false;
    }
    void theHandleTakesTheKeyboard()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(bool, learning);
        Rig rig;
        NotebookCanvasView* view = rig.show(QSize(1000, 700));
        CanvasPaneSplit* split = rig.showSplit(learning);
        const auto fraction = [&] { return rig.paneFraction(learning); };
        CanvasSplitHandle* handle = split->handle();
        // hasFocus() is true only in the active window, so the window has to be activated, and the
        // activation awaited, before focus can be tested.
        QApplication::setActiveWindow(view->window());
        QVERIFY(QTest::qWaitForWindowActive(view->window()));
        QVERIFY(handle->focusPolicy() & Qt::TabFocus);
        handle->setFocus(Qt::TabFocusReason);
        QVERIFY(handle->hasFocus());
        const double start = fraction();
        // The keys move the stored fraction by the same 0.04 as the accessible actions. Two steps
        // up pass the 0.56 at which the width stops growing, and two steps down still return to
        // the start, because the steps work on the fraction and not on the width.
        QTest::keyClick(handle, Qt::Key_Right);
        QVERIFY(qFuzzyCompare(fraction(), start + 0.04));
        QTest::keyClick(handle, Qt::Key_Up);
        QVERIFY(qFuzzyCompare(fraction(), start + 0.08));
        QTest::keyClick(handle, Qt::Key_Left);
        QTest::keyClick(handle, Qt::Key_Down);
        QVERIFY(qFuzzyCompare(fraction(), start));
        QVERIFY(handle->hasFocus());
    }

    // The split reached and its handle pressed by the mouse show no ring on the handle, whatever
    // Qt does with the focus of what went; Tab from there rings what it reaches.
    void aClickedSplitShowsNoRing_data() { theHandleTakesTheKeyboard_data(); }
    void aClickedSplitShowsNoRing()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(bool, learning);
        Rig rig;
        NotebookCanvasView* view = rig.show(QSize(1000, 700));
        QApplication::setActiveWindow(view->window());
        QVERIFY(QTest::qWaitForWindowActive(view->window()));
        QWidget* field = view->composer()->card()->textField();
        // Goes through the native window so that Qt picks the widget under the point and moves the
        // focus as for a real click. Events sent straight to the handle would skip the part this
        // test is about.
        const auto click = [](QWidget* widget) {
            QWidget* window = widget->window();
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
        };
        // Focus starts in the composer's field, so opening the split moves the composer to another
        // parent while its field is the focused widget.
        click(field);
        QTRY_VERIFY(field->hasFocus());
        CanvasPaneSplit* split = rig.showSplit(learning);
        KeyboardFocusRing& ring = KeyboardFocusRing::install();
        QCOMPARE(ring.ringedWidget(), nullptr);
        click(split->handle());
        Rig::settle();
        QCOMPARE(ring.ringedWidget(), nullptr);
        // There may be no focus widget at this point. The window then takes the Tab, so the test
        // can go on from either state.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : view->window(), Qt::Key_Tab);
        // Tab may land on a widget that asks for no ring, which is accepted too. What is ruled out
        // is a widget that wants the ring and has focus without it.
        QTRY_VERIFY(QApplication::focusWidget() && (ring.ringedWidget() == QApplication::focusWidget()
                                                     || !KeyboardFocusRing::wantsRing(QApplication::focusWidget())));
    }

    void learningThreadEmptyState()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        // Cleared by hand so the test does not depend on whether loading the notebook selects a
        // question.
        rig.model().setSelectedQuestionID(std::nullopt);
        rig.model().setInsightsVisible(true);
        Rig::settle();
        CanvasThreadPane* pane = view->learningRecordSplit()->threadPane();
        QVERIFY(!pane->panel());
        QVERIFY(pane->emptyState());
        QVERIFY(pane->emptyState()->isVisible());
        QCOMPARE(pane->emptyState()->title(), QStringLiteral("Select a note or principle"));
        QCOMPARE(pane->emptyState()->description(),
                 QStringLiteral("Choose an item in your learning record to reopen its canvas thread."));
        QCOMPARE(pane->emptyState()->symbolName(), QStringLiteral("text.bubble"));
        // The composer sits above the empty state.
        QCOMPARE(view->composer()->parentWidget(), pane);
        QVERIFY(view->composer()->geometry().width() == pane->width());

        // Choosing an item selects a question: the pane follows with that question's panel.
        rig.model().setSelectedQuestionID(test::uuidN(3));
        QTRY_VERIFY(pane->panel());
        QCOMPARE(pane->panel()->values().question.id, test::uuidN(3));
        QVERIFY(!pane->emptyState());
        // A selection that names no loaded question shows the empty state again.
        rig.model().setSelectedQuestionID(test::uuidN(77));
        QTRY_VERIFY(pane->emptyState());
        QVERIFY(!pane->panel());
    }

    void sourceThreadEmptyState()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        rig.model().setSelectedQuestionID(std::nullopt);
        rig.showSource();
        CanvasThreadPane* pane = view->sourceWorkspaceSplit()->threadPane();
        QTRY_VERIFY(pane->emptyState());
        QCOMPARE(pane->emptyState()->title(), QStringLiteral("Ask from this source"));
        QCOMPARE(pane->emptyState()->description(),
                 QStringLiteral("Highlight a passage or write a question below to begin a thread."));
        // The question asked from the source opens in the pane.
        rig.model().setSelectedQuestionID(test::uuidN(2));
        QTRY_VERIFY(pane->panel());
        QCOMPARE(pane->panel()->values().question.id, test::uuidN(2));
    }

    // The panel is handed the model's values for the selected question.
    void panelValues()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        NotebookCanvasModel& model = rig.model();
        // All the values belong to question 2 and are set before it is selected, so the panel has
        // to read them from the model when it is built.
        model.setCitationsByQuestion({{test::uuidN(2), {test::makeCitation(1, 2)}}});
        model.setFollowupsByQuestion({{test::uuidN(2), {QStringLiteral("Why red at sunset?")}}});
        model.setStreamingText({{test::uuidN(2), QStringLiteral("Partial")}});
        model.setQuestionErrors({{test::uuidN(2), QStringLiteral("It failed")}});
        model.setSelectedQuestionID(test::uuidN(2));
        model.setInsightsVisible(true);
        CanvasThreadPane* pane = view->learningRecordSplit()->threadPane();
        QTRY_VERIFY(pane->panel());
        const QuestionThreadValues& values = pane->panel()->values();
        QCOMPARE(values.question.id, test::uuidN(2));
        QVERIFY(values.source);
        // The model knows the question's source by id alone; the title comes from the matching
        // entry in the workspace sources.
        QCOMPARE(values.source->title, QStringLiteral("Optics"));
        QCOMPARE(values.citations.size(), 1);
        QCOMPARE(values.followups, QList<QString>{QStringLiteral("Why red at sunset?")});
        QCOMPARE(values.streamedAnswer, QStringLiteral("Partial"));
        QCOMPARE(values.error, QStringLiteral("It failed"));
        QCOMPARE(values.children.size(), 1);
        QCOMPARE(values.children.first().id, test::uuidN(3));
        QVERIFY(!values.gapContext);

        // A suggestion fills the composer as a follow-up of the shown question and creates nothing.
        QuestionSuggestionList* suggestions = pane->panel()->findChild<QuestionSuggestionList*>();
        QVERIFY(suggestions);
        QCOMPARE(suggestions->rows().size(), 1);
        // Counted just before the click and compared after settling, so that a request sent later
        // through the event loop would be noticed as well. The five questions of the notebook must
        // also stay five.
        const int before = int(rig.repository->calls.size());
        suggestions->rows().first()->click();
        QCOMPARE(model.composerText(), QStringLiteral("Why red at sunset?"));
        QCOMPARE(model.composerParentID(), test::uuidN(2));
        QCOMPARE(model.composerEdgeType(), CanvasEdgeType::followup);
        QCOMPARE(model.questions().size(), 5);
        Rig::settle();
        QCOMPARE(int(rig.repository->calls.size()), before);
    }

    void choosingAChild()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        NotebookCanvasModel& model = rig.model();
        model.setSelectedQuestionID(test::uuidN(1));
        // The composer starts as a tangent of question 1, so the checks below show that choosing a
        // child resets both the parent and the kind of edge, not just the selection.
        model.setComposerParentID(test::uuidN(1));
        model.setComposerEdgeType(CanvasEdgeType::tangent);
        model.setInsightsVisible(true);
        CanvasThreadPane* pane = view->learningRecordSplit()->threadPane();
        QTRY_VERIFY(pane->panel());
        const QList<ThreadChildRow*> rows = pane->panel()->childRows();
        // Questions 2 and 4 are the children of 1. The wanted row is then looked up by id, which
        // keeps the test independent of the order of the rows.
        QCOMPARE(rows.size(), 2);
        ThreadChildRow* child = nullptr;
        for (ThreadChildRow* row : rows)
            if (row->childID() == test::uuidN(2))
                child = row;
        QVERIFY(child);
        QuestionThreadPanel* first = pane->panel();
        child->click();
        QCOMPARE(model.selectedQuestionID(), test::uuidN(2));
        QCOMPARE(model.composerParentID(), test::uuidN(2));
        QCOMPARE(model.composerEdgeType(), CanvasEdgeType::followup);
        // The child belongs to the same thread: the pane switches to it with a fresh panel.
        QTRY_VERIFY(pane->panel() && pane->panel() != first);
        QCOMPARE(pane->panel()->values().question.id, test::uuidN(2));
        QCOMPARE(pane->panel()->answerLens(), QuestionAnswerLens::answer);
    }

    void linkingASource_data()
    {
        QTest::addColumn<bool>("processingFails");
        QTest::newRow("processed") << false;
        QTest::newRow("processing fails, silently") << true;
    }
    void linkingASource()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(bool, processingFails);
        Rig rig;
        rig.show();
        CanvasSourceCompanion* companion = rig.showSource();
        QVERIFY(companion);
        // A citation and a source question are left over from the first source. They must be gone
        // once the new source is selected, since they refer to the old one.
        rig.model().setSelectedCitation(test::makeCitation(1, 2, 31));
        rig.model().setSelectedSourceQuestionID(test::uuidN(2));
        // Counted after the first load, so the difference at the end is the one refresh that
        // linking causes.
        const int snapshots = int(rig.repository->calls.count(QStringLiteral("snapshot")));

        companion->actions().linkSource(kOtherSource);
        Rig::settle();
        // The link request is still waiting for its answer. Processing appears in the list only
        // after the release, which proves the order: link, then process, then refresh the notebook
        // and select the source.
        QCOMPARE(rig.sources->calls.last(), linkCall(kOtherSource));
        QVERIFY(rig.sources->releaseAndSettle(linkCall(kOtherSource)));
        QCOMPARE(rig.sources->calls.last(), processCall(kOtherSource));
        // Both rows meet the same checks afterwards. A failed processing run does not undo the
        // link, so the source is still selected and no error is shown.
        if (processingFails)
            QVERIFY(rig.sources->releaseAndSettle(processCall(kOtherSource),
                                                   std::make_exception_ptr(TovanError(QStringLiteral("Busy")))));
        else
            QVERIFY(rig.sources->releaseAndSettle(processCall(kOtherSource)));
        QTRY_COMPARE(rig.model().selectedCompanionSourceID(), kOtherSource);
        QCOMPARE(int(rig.repository->calls.count(QStringLiteral("snapshot"))), snapshots + 1);
        QCOMPARE(rig.model().selectedCitation(), std::nullopt);
        QCOMPARE(rig.model().selectedSourceQuestionID(), std::nullopt);
        QCOMPARE(rig.model().mutationError(), std::nullopt);
    }

    void linkingFails()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        rig.show();
        CanvasSourceCompanion* companion = rig.showSource();
        const CanvasCitation citation = test::makeCitation(1, 2, 31);
        rig.model().setSelectedCitation(citation);
        companion->actions().linkSource(kOtherSource);
        Rig::settle();
        QVERIFY(rig.sources->releaseAndSettle(linkCall(kOtherSource),
                                               std::make_exception_ptr(TovanError(QStringLiteral("Linking is not allowed.")))));
        // The message of the thrown error reaches the user word for word through the model.
        QCOMPARE(rig.model().mutationError(), QStringLiteral("Linking is not allowed."));
        // Nothing further: no processing, the selection as it was.
        QCOMPARE(rig.callCount(processCall(kOtherSource)), 0);
        QCOMPARE(rig.model().selectedCompanionSourceID(), kSource);
        QCOMPARE(rig.model().selectedCitation(), citation);
    }

    // A link that answers after its screen has closed touches nothing.
    void linkAnswersAfterTheScreenClosed()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        rig.show();
        CanvasSourceCompanion* companion = rig.showSource();
        companion->actions().linkSource(kOtherSource);
        Rig::settle();
        // The link is pending at this point. When it is released below, the rest of the sequence
        // would need the deleted view and its model, so the absence of a processing call shows
        // that it stopped there.
        delete rig.view.data();
        QVERIFY(!rig.view);
        QVERIFY(rig.sources->releaseAndSettle(linkCall(kOtherSource)));
        QCOMPARE(rig.callCount(processCall(kOtherSource)), 0);
    }

    void openingAQuestionOfThisNotebook_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<bool>("revealed");
        QTest::newRow("loaded") << 3 << true;
        // The notebook has questions 1 to 5, so 66 is missing from the refreshed snapshot as well
        // and the screen reports it instead of revealing anything.
        QTest::newRow("no longer there") << 66 << false;
    }
    void openingAQuestionOfThisNotebook()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(int, question);
        QFETCH(bool, revealed);
        Rig rig;
        NotebookCanvasView* view = rig.show();
        CanvasSourceCompanion* companion = rig.showSource();
        companion->actions().openQuestion(test::notebookUuid(), test::uuidN(question));
        // Back to the canvas at once; the reveal follows.
        QCOMPARE(view->workspaceChoice().layout, CanvasWorkspaceLayout::canvas);
        if (revealed) {
            QTRY_COMPARE(rig.model().expandedQuestionID(), test::uuidN(question));
            QCOMPARE(rig.model().mutationError(), std::nullopt);
        } else {
            QTRY_COMPARE(rig.model().mutationError(),
                         QStringLiteral("This question is no longer available in this notebook."));
            QCOMPARE(rig.model().expandedQuestionID(), std::nullopt);
        }
        // A question of this notebook is handled by the screen itself; the opener is meant for
        // other notebooks.
        QVERIFY(rig.opened.isEmpty());
    }

    // The reveal's refresh answers after the screen closed: nothing is touched.
    void revealAnswersAfterTheScreenClosed()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        rig.show();
        CanvasSourceCompanion* companion = rig.showSource();
        // Held after the first load, so that it catches the snapshot the reveal asks for. Holding
        // it before show() would keep the notebook from loading at all.
        auto held = rig.repository->snapshots.hold();
        companion->actions().openQuestion(test::notebookUuid(), test::uuidN(66));
        Rig::settle();
        delete rig.view.data();
        held.resolve(notebook());
        Rig::settle();
        QVERIFY(!rig.view);
    }

    void openingAQuestionOfAnotherNotebook_data()
    {
        QTest::addColumn<bool>("detached");
        QTest::addColumn<bool>("withOpener");
        QTest::newRow("detached, hand-over first") << true << true;
        QTest::newRow("in the split") << false << true;
        QTest::newRow("nobody to open it") << true << false;
    }
    void openingAQuestionOfAnotherNotebook()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(bool, detached);
        QFETCH(bool, withOpener);
        Rig rig;
        rig.withOpener = withOpener;
        NotebookCanvasView* view = rig.show();
        // Gives the controller a notebook of its own to be attached to, with a callback that does
        // nothing, before a hand-over to another notebook is tried.
        rig.controller->attach(test::notebookUuid(), [] {});
        CanvasSourceCompanion* companion = rig.showSource();
        if (detached) {
            rig.detach(kSource);
            // Detaching takes the split's companion away, so the old pointer must not be used any
            // more. This new one belongs to the test, which deletes it at the end.
            companion = view->sourceCompanion(kSource);
        }
        companion->actions().openQuestion(kOtherNotebook, test::uuidN(9));
        Rig::settle();
        QCOMPARE(view->workspaceChoice().layout, CanvasWorkspaceLayout::canvas);
        QCOMPARE(rig.opened.size(), withOpener ? 1 : 0);
        if (withOpener)
            QCOMPARE(rig.opened.first(), qMakePair(kOtherNotebook, test::uuidN(9)));
        // The controller expects the other notebook only when a detached window is there to be
        // handed over and somebody can open that notebook. In the other rows nothing is left
        // pending, and in all three the canvas comes back without an error.
        const bool handedOver = withOpener && detached;
        QCOMPARE(rig.controller->pendingNotebookID(), handedOver ? std::optional(kOtherNotebook) : std::nullopt);
        QCOMPARE(rig.model().mutationError(), std::nullopt);
        if (detached)
            delete companion;
    }

    void companionActions()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        CanvasSourceCompanion* companion = rig.showSource();
        // Not detached: the pop-out control only.
        QVERIFY(companion->actions().popOut);
        QVERIFY(!companion->actions().showCanvas);
        QVERIFY(!companion->actions().returnToSplit);
        // Holding the reader in a shared pointer keeps it alive while the split's companion is
        // replaced by the window's. The controller hands out the same reader for the source, which
        // is what lets both show one reading state.
        const std::shared_ptr<SourceReaderModel> reader = companion->sharedReader();
        QCOMPARE(rig.controller->reader(kSource), reader);

        rig.model().setSelectedCitation(test::makeCitation(1, 2, 31));
        companion->actions().popOut();
        Rig::settle();
        QVERIFY(rig.controller->isDetached());
        QCOMPARE(rig.controller->sourceID(), kSource);
        QCOMPARE(view->workspaceChoice().layout, CanvasWorkspaceLayout::canvas);
        // The detached window's companion shares the reader model and offers the ways back.
        std::unique_ptr<CanvasSourceCompanion> inWindow(view->sourceCompanion(kSource));
        QCOMPARE(inWindow->sharedReader(), reader);
        QVERIFY(!inWindow->actions().popOut);
        QVERIFY(inWindow->actions().showCanvas);
        QVERIFY(inWindow->actions().returnToSplit);

        // Choosing another source while detached keeps the split away.
        inWindow->actions().selectSource(kOtherSource);
        Rig::settle();
        QCOMPARE(rig.model().selectedCompanionSourceID(), kOtherSource);
        QCOMPARE(rig.model().selectedCitation(), std::nullopt);
        QCOMPARE(view->workspaceChoice().layout, CanvasWorkspaceLayout::canvas);

        // Back into the split with the learning record and mind map closed.
        rig.model().setInsightsVisible(true);
        rig.model().setMindMapVisible(true);
        inWindow->actions().returnToSplit();
        Rig::settle();
        QVERIFY(!rig.controller->isDetached());
        QVERIFY(!rig.model().insightsVisible());
        QVERIFY(!rig.model().mindMapVisible());
        // The split opens with the returning companion's own source, kSource, and not with
        // kOtherSource, which was selected in between.
        QCOMPARE(view->workspaceChoice(), (CanvasWorkspaceChoice{CanvasWorkspaceLayout::sourceSplit, kSource}));
        // The actions of an existing companion are renewed when the controller's state changes:
        // with the source attached again, this one offers the pop-out.
        QTRY_VERIFY(inWindow->actions().popOut);

        // Closing resets the controller and clears the selection with its citation and question.
        rig.model().setSelectedCitation(test::makeCitation(1, 2, 31));
        rig.model().setSelectedSourceQuestionID(test::uuidN(2));
        view->shownSourceCompanion()->actions().close();
        Rig::settle();
        QCOMPARE(rig.controller->sourceID(), std::nullopt);
        QVERIFY(rig.controller->readers().isEmpty());
        QCOMPARE(rig.model().selectedCompanionSourceID(), std::nullopt);
        QCOMPARE(rig.model().selectedCitation(), std::nullopt);
        QCOMPARE(rig.model().selectedSourceQuestionID(), std::nullopt);
        QCOMPARE(view->workspaceChoice().layout, CanvasWorkspaceLayout::canvas);
    }

    // Closing the detached window clears the companion selection, so the split does not come back.
    void closingTheDetachedWindow()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        // The returned companion is not kept, so it is destroyed at the end of this statement. The
        // selected source stays in the model, and closing the window is what has to clear it.
        rig.popOut();
        rig.controller->windowWillClose();
        Rig::settle();
        QCOMPARE(rig.model().selectedCompanionSourceID(), std::nullopt);
        QCOMPARE(view->workspaceChoice().layout, CanvasWorkspaceLayout::canvas);
    }

    void attachingFromTheDetachedWindow()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        const std::unique_ptr<CanvasSourceCompanion> inWindow = rig.popOut();
        // Turned on so that there is a panel to close: attaching a passage must leave the canvas
        // showing, not the learning record that would otherwise take the source's place.
        rig.model().setInsightsVisible(true);
        SourceReaderSelection passage;
        passage.pageNumber = 4;
        passage.text = QStringLiteral("Blue light scatters more");
        inWindow->actions().attachContext(passage);
        QVERIFY(rig.model().composerAnchor());
        QCOMPARE(rig.model().composerAnchor()->quoteText, QStringLiteral("Blue light scatters more"));
        QVERIFY(!rig.model().insightsVisible());
        // Clearing the source along with the learning record leaves the canvas as the one layout
        // possible. The passage has already been stored in the composer's anchor, so nothing of it
        // is lost.
        QCOMPARE(rig.model().selectedCompanionSourceID(), std::nullopt);
        QCOMPARE(view->workspaceChoice().layout, CanvasWorkspaceLayout::canvas);
    }

    // Explaining fills the composer (or is refused over a draft); from the detached window the
    // canvas comes back either way, from the split it stays.
    void explainingAPassage_data()
    {
        QTest::addColumn<bool>("detached");
        QTest::addColumn<bool>("draft");
        QTest::newRow("in the split") << false << false;
        QTest::newRow("from the detached window") << true << false;
        QTest::newRow("refused over a draft, from the detached window") << true << true;
    }
    void explainingAPassage()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(bool, detached);
        QFETCH(bool, draft);
        Rig rig;
        NotebookCanvasView* view = rig.show();
        std::unique_ptr<CanvasSourceCompanion> inWindow;
        CanvasSourceCompanion* companion = nullptr;
        if (detached) {
            inWindow = rig.popOut();
            companion = inWindow.get();
        } else {
            companion = rig.showSource();
        }
        // On only in the detached rows, where the canvas can return only if explaining a passage
        // closes the record. In the split the flag is off from the start, so the final check holds
        // there too.
        rig.model().setInsightsVisible(detached);
        if (draft)
            rig.model().setComposerText(QStringLiteral("Why?"));
        SourceReaderSelection passage;
        passage.pageNumber = 2;
        passage.text = QStringLiteral("A wave carries energy");
        companion->actions().explainSelection(passage);
        Rig::settle();
        // A draft already in the composer is never overwritten: its text stays, no passage is
        // attached and the model carries the reason. Otherwise the passage ends the new text,
        // whatever wording stands before it.
        if (draft) {
            QCOMPARE(rig.model().mutationError(), NotebookCanvasModel::explainDraftText());
            QCOMPARE(rig.model().composerText(), QStringLiteral("Why?"));
            QVERIFY(!rig.model().composerAnchor());
        } else {
            QVERIFY(rig.model().composerText().endsWith(QStringLiteral("A wave carries energy")));
            QVERIFY(rig.model().composerAnchor());
            QCOMPARE(rig.model().composerSourceID(), kSource);
        }
        QCOMPARE(view->workspaceChoice().layout,
                 detached ? CanvasWorkspaceLayout::canvas : CanvasWorkspaceLayout::sourceSplit);
        QCOMPARE(rig.model().insightsVisible(), false);
    }

    // The detached window's companion outlives the screen that made it: its actions then do nothing.
    void companionActionsAfterTheScreenClosed()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        rig.show();
        const std::unique_ptr<CanvasSourceCompanion> inWindow = rig.popOut();
        // The actions are copied while the screen is open, as somebody holding on to them would
        // have done. They are callbacks into a view that is about to go, so each must notice that
        // before it uses the view.
        const CanvasSourceCompanion::Actions actions = inWindow->actions();
        delete rig.view.data();
        QVERIFY(!rig.view);
        SourceReaderSelection passage;
        passage.pageNumber = 1;
        passage.text = QStringLiteral("A wave carries energy");
        // Every action that might reach the model, the controller or a repository is called in
        // turn. None may crash, and the checks afterwards show that no link was requested and no
        // notebook opened.
        actions.explainSelection(passage);
        actions.attachContext(passage);
        actions.rememberHighlightContext(passage, test::uuidN(70));
        actions.openQuestion(test::notebookUuid(), test::uuidN(3));
        actions.selectSource(kOtherSource);
        actions.linkSource(kOtherSource);
        actions.addSource();
        actions.showCanvas();
        actions.returnToSplit();
        actions.close();
        Rig::settle();
        QCOMPARE(rig.callCount(linkCall(kOtherSource)), 0);
        QVERIFY(rig.opened.isEmpty());
    }

    void addingASource()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        NotebookCanvasView* view = rig.show();
        rig.showSource()->actions().addSource();
        QVERIFY(view->sourceUploadPresented());
        QVERIFY(view->sourceUploadSheet() && view->sourceUploadSheet()->isVisible());
    }

    void activeDraft_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("anchor");
        QTest::addColumn<bool>("active");
        QTest::newRow("nothing") << QString() << false << false;
        // White space does not count as a draft, whereas an attached passage does even without any
        // text.
        QTest::newRow("white space only") << QStringLiteral(" \n\t ") << false << false;
        QTest::newRow("a passage and no text") << QString() << true << true;
        QTest::newRow("text") << QStringLiteral("Why?") << false << true;
    }
    void activeDraft()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(QString, text);
        QFETCH(bool, anchor);
        QFETCH(bool, active);
        Rig rig;
        rig.show();
        CanvasSourceCompanion* companion = rig.showSource();
        rig.model().setComposerText(text);
        if (anchor)
            rig.model().setComposerAnchor(test::passageAnchor(2, QStringLiteral("a passage")));
        // The companion takes its inputs from the model through the event loop, so the value is
        // waited for. In the inactive rows the first look may already match.
        QTRY_COMPARE(companion->inputs().hasActiveQuestionDraft, active);
    }

    // The companion follows the model: a citation opened on the canvas reaches it together with its
    // navigation request.
    void companionFollowsTheModel()
    {
        using namespace tst_notebookcanvasworkspace;
        Rig rig;
        rig.show();
        CanvasSourceCompanion* companion = rig.showSource();
        QCOMPARE(companion->inputs().workspaceID, test::uuidN(800));
        // One source, because only the linked one is passed on, though the workspace has two. All
        // five questions are passed, including those not asked from this source.
        QCOMPARE(companion->inputs().sources.size(), 1);
        QCOMPARE(companion->inputs().questions.size(), 5);
        const CanvasCitation citation = test::makeCitation(1, 2, 31);
        // Two questions get citations although one citation is opened, to show that the companion
        // receives the citations of the whole notebook and not just those of the opened one.
        rig.model().setCitationsByQuestion({{test::uuidN(2), {citation}}, {test::uuidN(3), {test::makeCitation(2, 3, 31)}}});
        rig.model().openCitation(citation);
        Rig::settle();
        // The same object as before: opening a citation in the source already shown updates the
        // companion in place. Choosing another source, by contrast, makes a new one.
        QCOMPARE(rig.view->shownSourceCompanion(), companion);
        QCOMPARE(companion->inputs().citation, citation);
        QCOMPARE(companion->inputs().navigationRequestID, rig.model().sourceNavigationRequestID());
        QCOMPARE(companion->inputs().questionCitations.size(), 2);
    }

    void threadEndsAboveTheComposer_data()
    {
        using namespace tst_notebookcanvasworkspace;
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sourceSplit");
        for (const QSize size : kWindowSizes) {
            // The size is part of the row's name, so a failure says at which window size it
            // happened. Three sizes and two splits make six rows.
            QTest::newRow(("source split " + sizeName(size)).constData()) << size << true;
            QTest::newRow(("learning record " + sizeName(size)).constData()) << size << false;
        }
    }

    // The thread scrolls in the room above the composer's card: its suggestions and last rows are
    // reached by scrolling, none of them under the card, also once a long draft makes the card taller.
    void threadEndsAboveTheComposer()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(QSize, size);
        QFETCH(bool, sourceSplit);
        Rig rig;
        rig.show(size);
        NotebookCanvasModel& model = rig.model();
        // Three suggestions and a child row give the thread enough below the answer for its end to
        // matter, above all in the smallest window.
        model.setFollowupsByQuestion({{test::uuidN(2), {QStringLiteral("Why red at sunset?"), QStringLiteral("Why blue at noon?"),
                                                        QStringLiteral("What about the clouds?")}}});
        model.setSelectedQuestionID(test::uuidN(2));
        if (sourceSplit)
            rig.showSource();
        else
            model.setInsightsVisible(true);
        Rig::settle();
        CanvasThreadPane* pane = rig.shownThreadPane();
        QVERIFY(pane);
        QTRY_VERIFY(pane->panel());
        auto* composer = qobject_cast<NotebookCanvasComposer*>(pane->hostedComposer());
        QVERIFY(composer);
        QuestionThreadPanel* panel = pane->panel();

        // The same panel is measured twice, first with an empty card and then with a five-line
        // draft, so the scrolling area must shrink when the card grows under a thread that is
        // already open.
        for (const QString& draft : {QString(), QStringLiteral("one\ntwo\nthree\nfour\nfive")}) {
            model.setComposerText(draft);
            Rig::settle();
            // Measured anew for each draft, since the card's top moves up as the text gets longer.
            // All rectangles are taken in the pane's coordinates.
            const int cardTop = rectIn(composer->card(), pane).top();
            const QRect shown = rectIn(panel->viewport(), pane);
            // QRect::bottom() is the last row inside the rectangle, so touching is allowed: a
            // viewport whose bottom is 499 passes with a card that starts at 500.
            QVERIFY2(shown.bottom() < cardTop, qPrintable(QStringLiteral("thread shown down to %1, card from %2")
                                                              .arg(shown.bottom()).arg(cardTop)));

            panel->ensureWidgetVisible(panel->suggestionsSection(), 0, 0);
            Rig::settle();
            const QRect suggestions = rectIn(panel->suggestionsSection(), pane);
            QVERIFY2(suggestions.bottom() < cardTop, qPrintable(QStringLiteral("suggestions down to %1, card from %2")
                                                                    .arg(suggestions.bottom()).arg(cardTop)));

            // The end of the scroll range must bring the last child row fully into view. Being
            // above the card is not enough, so the row must also lie within the visible viewport.
            panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
            Rig::settle();
            const QList<ThreadChildRow*> rows = panel->childRows();
            QVERIFY(!rows.isEmpty());
            const QRect last = rectIn(rows.last(), pane);
            QVERIFY2(last.bottom() < cardTop && shown.contains(last),
                     qPrintable(QStringLiteral("last row %1…%2, card from %3").arg(last.top()).arg(last.bottom()).arg(cardTop)));
            // Nor does the left pane reach over it, however wide its own content would like to be.
            QWidget* hit = rig.view->childAt(rows.last()->mapTo(rig.view, QPoint(2, rows.last()->height() / 2)));
            // The point is two pixels from the row's left edge, where a left pane that is too wide
            // would cover it first. A child of the row counts as the row, because childAt()
            // returns the innermost widget.
            QVERIFY2(hit && (hit == rows.last() || rows.last()->isAncestorOf(hit)),
                     hit ? hit->metaObject()->className() : "nothing");
        }
    }

    void fanOpensInsideTheWindow_data()
    {
        using namespace tst_notebookcanvasworkspace;
        QTest::addColumn<QSize>("size");
        QTest::addColumn<CanvasWorkspaceLayout>("layout");
        for (const QSize size : kWindowSizes) {
            QTest::newRow(("source split " + sizeName(size)).constData()) << size << CanvasWorkspaceLayout::sourceSplit;
            QTest::newRow(("learning record " + sizeName(size)).constData()) << size << CanvasWorkspaceLayout::learningRecordSplit;
            // The canvas joins the two splits here, so each of the three window sizes is tried
            // with every layout, nine rows in all.
            QTest::newRow(("canvas " + sizeName(size)).constData()) << size << CanvasWorkspaceLayout::canvas;
        }
    }

    // The docked switcher's fan opens inside the window wherever the composer stands, over a
    // split's left pane too, and a click through the window reaches each of its targets.
    void fanOpensInsideTheWindow()
    {
        using namespace tst_notebookcanvasworkspace;
        QFETCH(QSize, size);
        QFETCH(CanvasWorkspaceLayout, layout);
        Rig rig;
        NotebookCanvasView* view = rig.show(size);
        NotebookCanvasModel& model = rig.model();
        model.setSelectedQuestionID(test::uuidN(2));
        if (layout == CanvasWorkspaceLayout::sourceSplit)
            rig.showSource();
        else if (layout == CanvasWorkspaceLayout::learningRecordSplit)
            model.setInsightsVisible(true);
        Rig::settle();
        QCOMPARE(view->workspaceChoice().layout, layout);
        QVERIFY(view->modeSwitcherDocked());
        // Opens the fan through the view's state, so the test does not have to find and click the
        // docked switcher first.
        view->setCompactSwitcherExpanded(true);
        Rig::settle();

        auto* composer = view->findChild<NotebookCanvasComposer*>();
        QVERIFY(composer);
        CanvasComposerModeControl* control = composer->modeControl();
        QVERIFY(control && control->isVisible());
        QWidget* window = view->window();
        // The fan targets are measured against the window and not the composer's host, since in a
        // split the fan may reach over the left pane, outside the thread pane's area.
        const QList<CanvasModeCircleButton*> targets = control->menu()->fanTargets();
        QVERIFY(targets.size() >= 4);
        for (CanvasModeCircleButton* target : targets) {
            const QRect at = rectIn(target, window);
            QVERIFY2(window->rect().contains(at), qPrintable(target->accessibleName() + QStringLiteral(" at %1,%2")
                                                                 .arg(at.left()).arg(at.top())));
            // Nothing clips or covers it.
            QWidget* hit = window->childAt(at.center());
            // Being inside the window does not prove that a target can be clicked, because a
            // sibling may lie on top. Asking the window what is at its centre finds both covering
            // and clipping, and the message names the widget in the way.
            QVERIFY2(hit && (hit == target || target->isAncestorOf(hit)),
                     qPrintable(target->accessibleName() + QStringLiteral(" is covered by ") +
                                (hit ? QString::fromLatin1(hit->metaObject()->className()) : QStringLiteral("nothing"))));
        }

        // From a split the Canvas target leads back to the canvas; from the canvas, Sources opens the source.
        const CanvasWorkspaceMode goal = layout == CanvasWorkspaceLayout::canvas ? CanvasWorkspaceMode::sources
                                                                                 : CanvasWorkspaceMode::canvas;
        CanvasComposerModeTarget* target = control->menu()->modeTarget(goal);
        QVERIFY(target);
        // Sent to the native window, so the click must find its own way to the target. The goal
        // always differs from the current layout, so the check below cannot pass if the click is
        // lost.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
        Rig::settle();
        QCOMPARE(view->workspaceChoice().layout, goal == CanvasWorkspaceMode::sources ? CanvasWorkspaceLayout::sourceSplit
                                                                                      : CanvasWorkspaceLayout::canvas);
    }
};

// Registers the class with the test runner. The class uses Q_OBJECT and is defined in a .cpp file,
// so its generated .moc has to be included after the definition.
TOVAN_TEST(NotebookCanvasWorkspaceTest)
#include "tst_NotebookCanvasWorkspace.moc"
