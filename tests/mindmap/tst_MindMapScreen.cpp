/*
 * Drives a whole FirstPrinciplesMindMapScreen against a fake repository and checks what a learner
 * would see: loading, fitting, search, selection, errors, saving and teardown. Apart from the
 * palette contrast check, each test builds its own rig, queues the repository's replies, and only
 * then calls show(), because showing the screen starts the first load. From there it acts through
 * the model, through key and mouse events or through a resize, lets pending work finish with
 * settle() or moves time with advance(), and reads back the widgets, the notebook, the recorded
 * calls and the store. The replies are used in the order they were queued, so the pushes have to
 * match the order in which the screen asks. The colour palette is shared by the whole process, so
 * tests that change it put it back.
 */
#include "AnnouncementLog.h"
#include "MindMapScreenRig.h"
#include "TeardownWatch.h"
#include "TestRegistry.h"

#include "mindmap/view/MindMapArtifactHeader.h"
#include "mindmap/view/MindMapEdgesItem.h"
#include "mindmap/view/MindMapErrorBanner.h"
#include "mindmap/view/MindMapFocusBanner.h"
#include "mindmap/view/MindMapHomeButton.h"
#include "mindmap/view/MindMapLearningLegend.h"
#include "mindmap/view/MindMapStateCard.h"
#include "mindmap/view/MindMapToolbar.h"
#include "mindmap/view/MindMapFloatingSurface.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanPalette.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::mindmap;

namespace tst_mindmapscreen {

// Each entry reads id, then "<parent" unless it is the root, then ":position", then the title. So
// "5<2:0 Force" is concept 5 under concept 2, and pid(5) is the id the tests use for it. Here 1
// has the children 2, 3 and 4, and 2 has 5 and 6, which gives 1 five descendants, a count several
// tests rely on.
const QStringList threeBranches{"1:0 Energy", "2<1:0 Work", "3<1:1 Heat", "4<1:2 Power", "5<2:0 Force",
                                "6<2:1 Distance"};

// A root, three children, seven grandchildren and one concept a level further: four columns.
const QStringList fourLevels{"1:0 Cells", "2<1:0 Mitochondria", "3<1:1 ATP", "4<1:2 Glucose",
                             "5<2:0 Transport", "6<2:1 Synthase", "7<3:0 Bond", "8<3:1 Recycle",
                             "9<4:0 Glycolysis", "10<4:1 Krebs", "11<4:2 Oxygen", "12<11:0 Ferments"};

// Only the viewport is set. Selection, collapsed concepts and the rest keep their defaults, so a
// test can add just what it needs before saving the state.
MindMapPresentationState withViewport(double x, double y, double zoom)
{
    MindMapPresentationState s;
    s.viewport = MindMapStoredViewport{x, y, zoom};
    return s;
}

// The notebook holds one question, in this state of its answer.
void holdsAQuestion(MindMapScreenRig& rig, CanvasAnswerStatus status)
{
    CanvasQuestion q;
    // 500 lies well above the concept ids used in the lists here, so the question cannot share an
    // id with a concept.
    q.id = pid(500);
    q.canvasId = rig.notebookID;
    q.questionText = QStringLiteral("What does the mitochondrion do?");
    q.answerStatus = status;
    // The snapshot carries the rig's own notebook id, the same one the question names as its
    // canvas, so that question, notebook and screen all speak of one notebook.
    NotebookCanvasSnapshot snapshot;
    snapshot.notebook.id = rig.notebookID;
    snapshot.notebook.title = QStringLiteral("Energy in the Cell");
    snapshot.questions = {q};
    rig.notebook->applySnapshot(snapshot);
}

// The first concept that leaves the screen or lies under the header, the legend, home or the
// toolbar; empty when none does.
QString conceptClearOfThePieces(FirstPrinciplesMindMapScreen& screen)
{
    // These rectangles are in the screen's coordinates, the same ones nodeScreenFrame gives for
    // the cards, so the two can be compared directly. Header and home are taken as always shown;
    // the legend and the toolbar's surfaces count only while they are visible.
    QList<QPair<QString, QRect>> pieces{{QStringLiteral("header"), screen.header()->geometry()},
                                        {QStringLiteral("home"), screen.homeButton()->geometry()}};
    if (screen.legend()->isVisible())
        pieces.append({QStringLiteral("legend"), screen.legend()->geometry()});
    // A toolbar surface may sit deeper than a direct child of the screen, so its own geometry()
    // could be relative to some other parent. Mapping its origin up to the screen gives a
    // rectangle that is right at any depth.
    for (const QWidget* surface : screen.toolbar()->surfaces())
        if (surface->isVisibleTo(&screen))
            pieces.append({QStringLiteral("toolbar"), QRect(surface->mapTo(&screen, QPoint()), surface->size())});
    for (const MindMapLayoutPoint& point : screen.model().layout().points) {
        const QRectF card = mindMapHover::nodeScreenFrame(point, screen.model().viewport());
        // The whole card has to be inside, not just its centre. This is tested before the
        // overlaps, so a card that is both cut off and covered is reported as leaving the screen.
        if (!QRectF(screen.rect()).contains(card))
            return QStringLiteral("concept %1 leaves the screen").arg(point.id.toString());
        // QRectF::intersects needs shared area, so a card that merely touches the edge of a piece
        // passes.
        for (const auto& [name, rect] : pieces)
            if (card.intersects(QRectF(rect)))
                return QStringLiteral("concept %1 under the %2").arg(point.id.toString(), name);
    }
    // The tests compare this with an empty QString instead of using a bool, so a failure prints
    // which concept is in the way and of what.
    return {};
}

} // namespace tst_mindmapscreen

using namespace tst_mindmapscreen;

// QtTest runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. There is no init() or cleanup() slot, so nothing is set up or
// undone between tests beyond what each one does with its own locals.
class tst_MindMapScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsThenPollsWhileTheBackendBuilds()
    {
        // Two replies are queued: one with no concepts that says the map is still being built,
        // then the finished map. The first is used up by show(), the second by the poll.
        MindMapScreenRig rig;
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        QCOMPARE(rig.principleCalls(), 1);
        QVERIFY(screen.model().serverGenerationInProgress());
        QVERIFY(screen.stateCard()->isVisible());
        QCOMPARE(screen.stateCard()->titleLabel()->text(), QStringLiteral("Mapping the foundations…"));
        QVERIFY(screen.stateCard()->spinner()->isVisible());
        QVERIFY(!screen.header()->isVisible());
        // A load without concepts must not use up the one initial fit, or the map would arrive
        // later in an unfitted view.
        QVERIFY(!screen.fittedInitialViewport());

        // After 2000 ms of rig time exactly one more request has gone out, and its reply replaces
        // the card with the header and the six concepts.
        rig.advance(std::chrono::milliseconds(2000));
        QCOMPARE(rig.principleCalls(), 2);
        QCOMPARE(screen.model().topics().size(), threeBranches.size());
        QVERIFY(!screen.stateCard()->isVisible());
        QVERIFY(screen.header()->isVisible());
        QVERIFY(screen.fittedInitialViewport());
        QCOMPARE(screen.canvas()->cards().size(), threeBranches.size());
        // The reply went back to the notebook too.
        QCOMPARE(rig.notebook->principles().size(), threeBranches.size());
        // No more polling once the map is there.
        rig.advance(std::chrono::milliseconds(4000));
        // Twice the earlier wait passes and the count stays at 2, so the reply with concepts ended
        // the polling for good and did not merely delay it.
        QCOMPARE(rig.principleCalls(), 2);
    }

    // A notebook with answered questions and no map yet is not told to start asking questions: the
    // map of what it has answered is built (once), as "Try again" would build it. A notebook with
    // no answer yet keeps the empty card and asks the backend for nothing more.
    void answeredQuestionsWithoutAMapGetOneBuilt_data()
    {
        // The status travels as an int and is cast back to CanvasAnswerStatus in the test.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("builds");
        QTest::newRow("an answered question") << int(CanvasAnswerStatus::ready) << true;
        QTest::newRow("only a question still waiting") << int(CanvasAnswerStatus::pending) << false;
    }
    void answeredQuestionsWithoutAMapGetOneBuilt()
    {
        QFETCH(int, status);
        QFETCH(bool, builds);
        MindMapScreenRig rig;
        holdsAQuestion(rig, CanvasAnswerStatus(status));
        // The first reply answers the read made on opening and the second the build. In the row
        // that builds nothing the second stays in the queue, and the recorded calls show that
        // nobody asked for it.
        rig.repository.principles.push(reply({}));
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        rig.settle();
        // Each recorded call ends in a flag printed as a digit: "principles:0" is the plain read
        // made on opening, "principles:1" the request to build the map. Filtering by the prefix
        // leaves out the other calls the screen makes.
        const QStringList asked = rig.repository.calls.filter(QStringLiteral("principles:"));
        if (!builds) {
            QCOMPARE(asked, QStringList{QStringLiteral("principles:0")});
            QCOMPARE(screen.stateCard()->content().state, MindMapStateCardContent::State::empty);
            return;
        }
        // The order matters as much as the count: the build is asked for only after the read has
        // come back empty.
        QCOMPARE(asked, (QStringList{QStringLiteral("principles:0"), QStringLiteral("principles:1")}));
        QCOMPARE(screen.model().topics().size(), threeBranches.size());
        QVERIFY(!screen.stateCard()->isVisible());
        QVERIFY(screen.fittedInitialViewport());
    }

    // A backend that builds no map from the answers is asked once per notebook in a run, however
    // often the map is opened again; an ask that failed (the service down) is asked again at the next
    // open, and "Try again" asks whenever the learner presses it.
    void aMapBuiltUnaskedIsAskedOncePerNotebookInARun()
    {
        MindMapScreenRig rig;
        holdsAQuestion(rig, CanvasAnswerStatus::ready);
        // Opens the map afresh and returns what that opening asked for. The old screen is
        // destroyed first and the record cleared after that, so anything it did while going away
        // is not counted. The rig's notebook and repository live on, and so does whatever
        // remembers that the build was already asked for.
        const auto opened = [&rig] {
            rig.screen.reset();
            rig.repository.calls.clear();
            rig.show();
            rig.settle();
            return rig.repository.calls.filter(QStringLiteral("principles:"));
        };
        const QStringList readThenBuild{QStringLiteral("principles:0"), QStringLiteral("principles:1")};
        const QStringList readOnly{QStringLiteral("principles:0")};
        // The first opening gets an empty read and then a failing build. Everything after that
        // falls back to an empty but successful reply.
        rig.repository.principles.push(reply({}));
        rig.repository.principles.pushError(
            RailwayClientError::server(QStringLiteral("http_503"), QStringLiteral("Unavailable"), true));
        rig.repository.principles.setFallback(reply({}));
        QCOMPARE(opened(), readThenBuild);
        // The failed build leaves an error and does not count as asked, so the second opening
        // reads and builds again. That build succeeds with no concepts, which does count, so the
        // third and fourth openings only read.
        QVERIFY(rig.screen->model().errorMessage());
        QCOMPARE(opened(), readThenBuild);
        QVERIFY(!rig.screen->model().errorMessage());
        QCOMPARE(opened(), readOnly);
        QCOMPARE(opened(), readOnly);
        QCOMPARE(rig.screen->stateCard()->content().state, MindMapStateCardContent::State::empty);
        rig.screen->retry();
        rig.settle();
        // The record was last cleared at the fourth opening, which only read. The build that
        // follows the read in this list is therefore the one from retry(), which the
        // once-per-notebook rule does not hold back.
        QCOMPARE(rig.repository.calls.filter(QStringLiteral("principles:")), readThenBuild);
    }

    void aStoredViewportIsRestoredAndNeverRefitted()
    {
        MindMapScreenRig rig;
        // The state has to be in the store before show(), under the same account and notebook the
        // rig opens, because the screen takes it up while it loads.
        rig.store().save(withViewport(11, 22, 0.9), rig.account, rig.notebookID);
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        // A restored viewport counts as the initial fit even though nothing was fitted. That is
        // what keeps the concepts arriving in the same load from moving the map away from 11, 22
        // at 0.9.
        QVERIFY(screen.fittedInitialViewport());
        QCOMPARE(screen.model().topics().size(), threeBranches.size());
        QCOMPARE(screen.model().viewport().offset.x, 11.0);
        QCOMPARE(screen.model().viewport().offset.y, 22.0);
        QCOMPARE(screen.model().viewport().zoom, 0.9);
    }

    void theFirstLayoutWithConceptsIsFittedOnce()
    {
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        QVERIFY(screen.fittedInitialViewport());
        FirstPrinciplesMindMapViewModel& model = screen.model();
        CanvasViewport expected = model.viewport();
        // Fitting again to the full screen size must change nothing. If the viewport stays equal,
        // the load had already left the map at exactly this fit.
        model.fit(QSizeF(screen.size()));
        QCOMPARE(model.viewport(), expected);

        // Moved by the learner, the map is not fitted again by a later load, nor by a resize.
        CanvasViewport moved = expected;
        // Any viewport set after the fit counts as the learner's own. From here neither a load nor
        // a resize may replace it.
        moved.offset.x += 40;
        model.setViewport(moved);
        // Concept 7 under 3 makes the reloaded map differ from the first one, so the layout really
        // changes. A reload of the same six concepts could keep the view simply because nothing
        // was new.
        rig.repository.principles.push(reply(threeBranches + QStringList{"7<3 Entropy"}));
        screen.retry();
        rig.settle();
        QCOMPARE(model.topics().size(), threeBranches.size() + 1);
        screen.resize(900, 700);
        rig.settle();
        QCOMPARE(model.viewport(), moved);
    }

    // The first view of a map that would run under the legend in a small window is fitted beside
    // what floats over it: no concept under the header, the legend, the toolbar or home.
    void theFirstFitKeepsConceptsClearOfTheFloatingPieces_data()
    {
        // Two small windows, where the map and the floating pieces compete for room, and a large
        // one, where they hardly do.
        QTest::addColumn<QSize>("size");
        QTest::newRow("980 x 680") << QSize(980, 680);
        QTest::newRow("800 x 600") << QSize(800, 600);
        QTest::newRow("1600 x 1000") << QSize(1600, 1000);
    }
    void theFirstFitKeepsConceptsClearOfTheFloatingPieces()
    {
        QFETCH(QSize, size);
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(fourLevels));
        FirstPrinciplesMindMapScreen& screen = rig.show(size);
        QVERIFY(screen.fittedInitialViewport());
        QVERIFY(screen.legend()->isVisible());
        // With all twelve concepts in the layout, the clearance check below covers the whole map
        // and cannot pass because some of it is missing or folded away.
        QCOMPARE(screen.model().layout().points.size(), fourLevels.size());
        QCOMPARE(conceptClearOfThePieces(screen), QString());
        // Still the whole map, and no smaller than it need be.
        QVERIFY(screen.model().viewport().zoom >= 0.35);
    }

    // The map as fitted follows the window while the learner has not moved it: shrunk, the
    // concepts stay whole and clear of the legend and the other floating pieces.
    void theFittedMapFollowsTheWindowUntilMoved_data()
    {
        // Both directions are covered: shrinking, where concepts could end up cut off or covered,
        // and growing.
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("1600 x 1000 to 980 x 680") << QSize(1600, 1000) << QSize(980, 680);
        QTest::newRow("1600 x 1000 to 800 x 600") << QSize(1600, 1000) << QSize(800, 600);
        QTest::newRow("980 x 680 to 1600 x 1000") << QSize(980, 680) << QSize(1600, 1000);
    }
    void theFittedMapFollowsTheWindowUntilMoved()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(fourLevels));
        FirstPrinciplesMindMapScreen& screen = rig.show(from);
        QVERIFY(screen.fittedInitialViewport());
        screen.resize(to);
        rig.settle();
        // No load happens between the resize and this check, so the new fit comes from the resize
        // alone.
        QCOMPARE(conceptClearOfThePieces(screen), QString());
        // Moved by the learner, it stays where they put it.
        FirstPrinciplesMindMapViewModel& model = screen.model();
        // A shift of 30 is enough to make the view the learner's. Going back to the first size
        // must then leave the viewport equal in offset and zoom, even though the same window was
        // fitted earlier.
        CanvasViewport moved = model.viewport();
        moved.offset.y += 30;
        model.setViewport(moved);
        screen.resize(from);
        rig.settle();
        QCOMPARE(model.viewport(), moved);
    }

    void anEmptyLoadLeavesTheFitForTheFirstConcepts()
    {
        MindMapScreenRig rig;
        // The rig's notebook holds no question here, so the empty read does not lead to a build
        // and the single queued reply is enough.
        rig.repository.principles.push(reply({}));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        QVERIFY(!screen.fittedInitialViewport());
        QCOMPARE(screen.stateCard()->content().state, MindMapStateCardContent::State::empty);
        // The empty card offers neither the button of the failed card nor the spinner of the
        // loading one.
        QVERIFY(!screen.stateCard()->tryAgainButton()->isVisible());
        QVERIFY(!screen.stateCard()->spinner()->isVisible());
        rig.repository.principles.push(reply(threeBranches));
        screen.retry();
        rig.settle();
        QVERIFY(screen.fittedInitialViewport());
        // Six concepts would fit at a larger zoom in a roomy window, but the fit does not enlarge
        // the map beyond 1.
        QVERIFY(screen.model().viewport().zoom <= 1.0);
        // Either coordinate being off zero is enough to show that the fit placed the map.
        QVERIFY(screen.model().viewport().offset.x != 0 || screen.model().viewport().offset.y != 0);
    }

    void escapeClosesSearchThenSelectionThenTheMap()
    {
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        FirstPrinciplesMindMapViewModel& model = screen.model();
        // Search, its text and a selection are all active at once, so each press of Escape has to
        // pick one thing to close. Every step below also checks that the next thing in line is
        // still there.
        screen.showSearch();
        model.setSearchText(QStringLiteral("work"));
        model.select(pid(2));

        QTest::keyClick(screen.canvas(), Qt::Key_Escape);
        QVERIFY(!screen.searchVisible());
        QVERIFY(!screen.searchFocused());
        QCOMPARE(model.searchText(), QString());
        // Closing the search empties its text but leaves the selection, which takes an Escape of
        // its own.
        QCOMPARE(model.presentation().selectedNodeID, std::optional(pid(2)));
        QVERIFY(rig.exits.isEmpty());

        QTest::keyClick(screen.canvas(), Qt::Key_Escape);
        QCOMPARE(model.presentation().selectedNodeID, std::nullopt);
        QVERIFY(rig.exits.isEmpty());

        QTest::keyClick(screen.canvas(), Qt::Key_Escape);
        QCOMPARE(rig.exits, QStringList{QStringLiteral("close")});
        // The flag is recorded at the moment the exit is reported, so true means the state was
        // already in the store by then, not that it was saved shortly afterwards.
        QCOMPARE(rig.storedAtExit, QList<bool>{true});
    }

    // Each keystroke marks the matching cards and unmarks the ones that stopped matching; nothing
    // else a card shows changes.
    void searchMarksExactlyTheMatchingCards()
    {
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        FirstPrinciplesMindMapViewModel& model = screen.model();
        // The titles are sorted so that the comparison does not depend on the order in which the
        // canvas lists its cards.
        const auto marked = [&] {
            QStringList titles;
            for (MindMapNodeView* card : screen.canvas()->cards())
                if (card->inputs().highlighted)
                    titles << card->inputs().title;
            titles.sort();
            return titles;
        };
        // Copies what each card shows with the highlight forced off, keyed by concept. Two such
        // copies are equal only if nothing but the highlight has changed.
        const auto others = [&] {
            QHash<QUuid, MindMapNodeView::Inputs> out;
            for (MindMapNodeView* card : screen.canvas()->cards()) {
                MindMapNodeView::Inputs in = card->inputs();
                in.highlighted = false;
                out.insert(in.point.id, in);
            }
            return out;
        };
        const auto before = others();
        model.setSearchText(QStringLiteral("e"));
        // Every title but "Work" contains an "e". The next text, "wor", matches only "Work", so
        // all five marks have to go and a new one has to appear in a single step.
        QCOMPARE(marked(), (QStringList{"Distance", "Energy", "Force", "Heat", "Power"}));
        model.setSearchText(QStringLiteral("wor"));
        QCOMPARE(marked(), QStringList{"Work"});
        // A text of spaces marks nothing and also takes away the mark left by "wor".
        model.setSearchText(QStringLiteral("   "));
        QCOMPARE(marked(), QStringList());
        // The lower-case text finds "Heat", so case is ignored.
        model.setSearchText(QStringLiteral("heat"));
        QCOMPARE(marked(), QStringList{"Heat"});
        QCOMPARE(others(), before);
        // A full refresh (a selection) keeps the marks the search gave.
        model.select(pid(2));
        QCOMPARE(marked(), QStringList{"Heat"});
    }

    void ctrlFOpensTheSearchWhileLoading()
    {
        MindMapScreenRig rig;
        // The held reply keeps the first load unanswered until resolve() is called, which gives
        // the test a stable loading state to act in.
        HeldReply<CanvasPrinciplesResponse> held = rig.repository.principles.hold();
        FirstPrinciplesMindMapScreen& screen = rig.show();
        QVERIFY(screen.model().isRefreshing());
        QCOMPARE(screen.stateCard()->titleLabel()->text(), QStringLiteral("Loading your mind map…"));
        // The spy is connected before the key press, so the count of 1 below shows that opening
        // the search reports its focus once and not again while the field takes it.
        QSignalSpy focused(&screen, &FirstPrinciplesMindMapScreen::searchFocusedChanged);
        QTest::keyClick(screen.canvas(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(screen.searchVisible());
        QVERIFY(screen.searchFocused());
        QCOMPARE(focused.count(), 1);
        held.resolve(reply(threeBranches));
        rig.settle();
        // Losing the focus while shown closes the search and empties it.
        screen.model().setSearchText(QStringLiteral("heat"));
        screen.setSearchFocused(false);
        QVERIFY(!screen.searchVisible());
        QCOMPARE(screen.model().searchText(), QString());
    }

    void waysOutSaveFirst_data()
    {
        // The value doubles as the name the rig records in exits, so it both picks the action and
        // serves as the expected result.
        QTest::addColumn<QString>("way");
        QTest::newRow("home button") << "home";
        QTest::newRow("close") << "close";
    }
    void waysOutSaveFirst()
    {
        QFETCH(QString, way);
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        screen.model().select(pid(3));
        // Selecting a concept does not write to the store at once. What is found there afterwards
        // was therefore saved by the way out.
        QVERIFY(!rig.hasStored());
        if (way == QLatin1String("home"))
            QTest::mouseClick(screen.homeButton(), Qt::LeftButton, {}, screen.homeButton()->rect().center());
        else
            screen.closeMap();
        QCOMPARE(rig.exits, QStringList{way});
        QCOMPARE(rig.storedAtExit, QList<bool>{true});
        QCOMPARE(rig.stored().selectedNodeID, std::optional(pid(3)));
        // The learner never moved the map, yet a viewport is stored: the fitted one is saved along
        // with the selection.
        QVERIFY(rig.stored().viewport.has_value());
    }

    void errorWithConceptsShowsTheBanner()
    {
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show(QSize(1400, 900));
        // The run of 300 letters has no space to break at, so keeping to two lines means cutting
        // inside a word.
        const QString longMessage = QStringLiteral("Couldn’t load this principles map. ") + QString(300, u'x');
        // The log starts after the map has loaded, so it holds only what is announced from the
        // failing retry onwards.
        test::AnnouncementLog said;
        rig.repository.principles.pushError(RailwayClientError::invalidResponse());
        screen.retry();
        rig.settle();
        QVERIFY(screen.model().errorMessage().has_value());
        // The banner says itself as it appears, once.
        QCOMPARE(said.texts(), QStringList{*screen.model().errorMessage()});
        MindMapErrorBanner* banner = screen.errorBanner();
        QVERIFY(banner->isVisible());
        QVERIFY(!screen.stateCard()->isVisible());
        QCOMPARE(banner->message(), *screen.model().errorMessage());
        QVERIFY(banner->width() <= 560);
        // QRect::bottom() is y + height - 1, so adding 1 gives the real lower edge. That edge
        // stays 18 pixels above the bottom of the screen: in a screen 900 high it lies at 882 and
        // bottom() returns 881.
        QCOMPARE(banner->geometry().bottom() + 1, screen.height() - 18);
        // Halving whole pixels rounds, so an odd and an even width can be one apart and still be
        // centred.
        QVERIFY(qAbs(banner->geometry().center().x() - screen.width() / 2) <= 1);

        // A long message keeps to two lines, as plain text.
        banner->setMessage(QStringLiteral("<b>bold</b> ") + longMessage);
        QVERIFY(banner->shownLines().size() <= 2);
        QVERIFY(banner->shownLines().first().startsWith(QStringLiteral("<b>bold</b>")));

        // Retry asks again; dismissing clears the message and keeps the map.
        const int calls = rig.principleCalls();
        rig.repository.principles.push(reply(threeBranches));
        QTest::mouseClick(banner->retryButton(), Qt::LeftButton);
        rig.settle();
        QCOMPARE(rig.principleCalls(), calls + 1);
        QVERIFY(!banner->isVisible());
        // The successful retry removed the banner, so a second failure is needed to bring it back
        // for the dismiss button.
        rig.repository.principles.pushError(RailwayClientError::invalidResponse());
        screen.retry();
        rig.settle();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->dismissButton()->accessibleName(), QStringLiteral("Dismiss map error"));
        QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
        // Dismissing clears the message in the model and does not just hide the banner, so a later
        // refresh has no old error to show again.
        QVERIFY(!screen.model().errorMessage());
        QVERIFY(!banner->isVisible());
        QCOMPARE(screen.model().topics().size(), threeBranches.size());
    }

    void errorWithoutConceptsShowsTheFailedCard()
    {
        MindMapScreenRig rig;
        rig.repository.principles.pushError(RailwayClientError::invalidResponse());
        FirstPrinciplesMindMapScreen& screen = rig.show(QSize(800, 600));
        QVERIFY(!screen.errorBanner()->isVisible());
        MindMapStateCard* card = screen.stateCard();
        QVERIFY(card->isVisible());
        QCOMPARE(card->titleLabel()->text(), QStringLiteral("Couldn’t load your mind map"));
        QCOMPARE(card->bodyLabel()->text(), *screen.model().errorMessage());
        // The body shows the error message, and the plain format keeps any markup in it from being
        // rendered.
        QCOMPARE(card->bodyLabel()->textFormat(), Qt::PlainText);
        QVERIFY(card->tryAgainButton()->isVisible());
        QVERIFY(card->width() <= MindMapStateCard::maximumCardWidth);

        // "Try again" generates, since there are no concepts.
        rig.repository.principles.push(reply(threeBranches));
        QTest::mouseClick(card->tryAgainButton(), Qt::LeftButton);
        rig.settle();
        // arg(true) prints the flag as 1, so this expects "principles:1", the request to build,
        // where the load on opening sent 0.
        QCOMPARE(rig.repository.calls.last(), QStringLiteral("principles:%1").arg(true));
        QVERIFY(!card->isVisible());
        QVERIFY(screen.header()->isVisible());
    }

    void aLongErrorWrapsInsideTheCard()
    {
        MindMapScreenRig rig;
        rig.repository.principles.pushError(RailwayClientError::invalidResponse());
        FirstPrinciplesMindMapScreen& screen = rig.show(QSize(800, 600));
        MindMapStateCard* card = screen.stateCard();
        MindMapStateCardContent content = card->content();
        // The body is a word of 40 letters, a space and 30 short words, 190 characters in all, so
        // it needs both a long unbroken run and ordinary wrapping.
        content.body = QString(40, u'w') + QStringLiteral(" ") + QStringList(QStringList(30, QStringLiteral("word"))).join(u' ');
        card->setContent(content);
        // The card may use the screen's width less 56, which is 744 in a window 800 wide. It is
        // then resized by hand, since setting the content here does not go through the screen.
        const QSize size = card->sizeFor(screen.width() - 56);
        card->resize(size);
        QLabel* body = card->bodyLabel();
        // The label must be at least as tall as its text needs at the width it was given, and must
        // end inside the card. The first check alone would pass for a label that runs out of the
        // bottom.
        QVERIFY(body->height() >= body->heightForWidth(body->width()));
        QVERIFY(body->geometry().bottom() < card->height());
    }

    void cardsSelectAndEmptyCanvasDeselects()
    {
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        FirstPrinciplesMindMapViewModel& model = screen.model();
        CanvasViewport v;
        // A fixed offset replaces the fitted one, so the pan below can be checked against exact
        // numbers.
        v.offset = {300, 100};
        model.setViewport(v);
        rig.settle();

        rig.click(rig.cardPoint(2));
        QCOMPARE(model.presentation().selectedNodeID, std::optional(pid(2)));
        // The selected card is raised above the resting ones, so a neighbour does not cover it
        // where they overlap.
        QCOMPARE(rig.card(2)->zValue(), MindMapNodeView::selectedZ);
        QCOMPARE(rig.card(3)->zValue(), MindMapNodeView::restingZ);

        // A drag that starts on empty canvas pans and keeps the selection.
        const QPoint empty(screen.width() - 300, screen.height() - 200);
        // The point is only assumed to be empty from its place near the lower right, so this
        // confirms it. On a card, the drag and the click below would test something else.
        QVERIFY(!screen.canvas()->cardAt(empty));
        // The drag moves the offset by the same distance as the pointer: 300 - 30 = 270 across and
        // 100 + 12 = 112 down.
        rig.drag(empty, empty + QPoint(-30, 12));
        QCOMPARE(model.viewport().offset.x, 270.0);
        QCOMPARE(model.viewport().offset.y, 112.0);
        QCOMPARE(model.presentation().selectedNodeID, std::optional(pid(2)));

        // A click that does not drag clears the selection and the hover.
        screen.setHoveredNodeID(pid(2));
        rig.click(empty);
        QCOMPARE(model.presentation().selectedNodeID, std::nullopt);
        QCOMPARE(screen.hoveredNodeID(), std::nullopt);
    }

    void thePointerIsFollowedWithoutTakingClicks()
    {
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        CanvasViewport v;
        v.offset = {300, 100};
        screen.model().setViewport(v);
        rig.settle();
        QWidget* viewport = screen.canvas()->viewport();
        // cardPoint() is in the screen's coordinates, while the event goes straight to the
        // canvas's viewport, so the point has to be mapped into that widget first.
        const QPoint overCard = viewport->mapFrom(&screen, rig.cardPoint(4));
        QMouseEvent move(QEvent::MouseMove, QPointF(overCard), viewport->mapToGlobal(QPointF(overCard)), Qt::NoButton,
                         Qt::NoButton, {});
        // sendEvent delivers at once and does not take ownership, which is why the same two events
        // on the stack can be sent again further down.
        QApplication::sendEvent(viewport, &move);
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(4)));

        // Leaving the map clears the hover 0.16 s later, unless the pointer comes back first.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(viewport, &leave);
        QVERIFY(screen.isHoverDismissalPending());
        // 100 ms is short of the 160 ms delay, so the hover is still there. The pointer's return
        // then cancels the dismissal: after another 200 ms, 300 since it left, the concept is
        // still hovered. The second leave is not cancelled, and 200 ms later the hover is gone.
        rig.advance(std::chrono::milliseconds(100));
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(4)));
        QApplication::sendEvent(viewport, &move);
        rig.advance(std::chrono::milliseconds(200));
        QCOMPARE(screen.hoveredNodeID(), std::optional(pid(4)));
        QApplication::sendEvent(viewport, &leave);
        rig.advance(std::chrono::milliseconds(200));
        QCOMPARE(screen.hoveredNodeID(), std::nullopt);

        // The reader consumes nothing: the card under it still takes its click.
        rig.click(rig.cardPoint(4));
        QCOMPARE(screen.model().presentation().selectedNodeID, std::optional(pid(4)));
    }

    void clicksPassThroughTheHeaderAndLegend()
    {
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        FirstPrinciplesMindMapViewModel& model = screen.model();
        QVERIFY(screen.legend()->isVisible());
        // Card 1 under the middle of the header, 60 units in from its left edge.
        const QPoint inHeader = screen.header()->geometry().center();
        const CanvasWorldPoint anchor = model.layout().points.value(pid(1)).anchor;
        CanvasViewport v;
        // With the zoom left at its default, a point of the map appears at its own position plus
        // the offset. The anchor therefore lands 60 to the left of the header's centre and level
        // with it, which puts the card under the click.
        v.offset = {inHeader.x() - anchor.x - 60, inHeader.y() - anchor.y};
        model.setViewport(v);
        rig.settle();
        // The mouse has to go to the canvas's viewport although the header is drawn on top. This
        // names the receiving widget before the click shows the effect.
        QCOMPARE(rig.receiverAt(inHeader), screen.canvas()->viewport());
        rig.click(inHeader);
        QCOMPARE(model.presentation().selectedNodeID, std::optional(pid(1)));

        // Over the legend, with no card beneath, a click reaches the empty canvas and deselects.
        const QPoint inLegend = screen.legend()->geometry().center();
        QVERIFY(!screen.canvas()->cardAt(inLegend));
        QCOMPARE(rig.receiverAt(inLegend), screen.canvas()->viewport());
        rig.click(inLegend);
        // The selection made through the header is what this click clears, so the two halves of
        // the test depend on their order.
        QCOMPARE(model.presentation().selectedNodeID, std::nullopt);
    }

    void altClickChangesTheWholeSubtree_data()
    {
        QTest::addColumn<bool>("alt");
        // These are the concepts still collapsed after the click: the set is compared with
        // collapsedNodeIDs. A plain click leaves 2 in it, and Alt leaves it empty.
        QTest::addColumn<QSet<QUuid>>("expandedAfter");
        // 1 and 2 start collapsed: a plain click opens 1 alone, Alt opens 2 as well.
        QTest::newRow("plain click") << false << ids({2});
        QTest::newRow("alt-click") << true << QSet<QUuid>{};
    }
    void altClickChangesTheWholeSubtree()
    {
        QFETCH(bool, alt);
        QFETCH(QSet<QUuid>, expandedAfter);
        MindMapScreenRig rig;
        MindMapPresentationState collapsed = withViewport(300, 100, 1);
        // Concept 2 lies inside the collapsed 1, so its own collapse only shows once 1 has been
        // opened. That is the difference between the two rows.
        collapsed.collapsedNodeIDs = ids({1, 2});
        rig.store().save(collapsed, rig.account, rig.notebookID);
        // The notebook already holds the map, so the stored collapse names its concepts.
        rig.notebook->setPrinciples(principles(threeBranches));
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        MindMapNodeView* root = rig.card(1);
        QVERIFY(root);
        QVERIFY(root->hasControl());
        // The count covers everything below the root, 2 to 6, including the two concepts under 2,
        // which is itself collapsed.
        QCOMPARE(root->inputs().collapsedCount, qsizetype(5));
        const QRectF control = root->controlRect();
        // The control's rectangle is relative to its card. Adding the card's position gives a
        // point in the scene, the canvas's transform turns that into a point of the view with zoom
        // and offset applied, and mapTo then carries it to the screen, where the rig clicks.
        const QPointF centre = screen.canvas()->transform().map(root->pos() + control.center());
        rig.click(screen.canvas()->mapTo(&screen, centre.toPoint()), alt ? Qt::AltModifier : Qt::NoModifier);
        QCOMPARE(screen.model().presentation().collapsedNodeIDs, expandedAfter);
        // The control takes the click for itself, so opening a branch does not also select its
        // card.
        QCOMPARE(screen.model().presentation().selectedNodeID, std::nullopt);
    }

    void cardLooksFollowZoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("countLine");
        QTest::addColumn<bool>("control");
        // The rows sit close around the two steps: the count line appears somewhere above 0.5 and
        // up to 0.53, the control above 0.53 and up to 0.54. A small change to either limit would
        // make a row fail.
        QTest::newRow("0.5") << 0.5 << false << false;
        QTest::newRow("0.53") << 0.53 << true << false;
        QTest::newRow("0.54") << 0.54 << true << true;
    }
    void cardLooksFollowZoom()
    {
        QFETCH(double, zoom);
        QFETCH(bool, countLine);
        QFETCH(bool, control);
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        CanvasViewport v;
        v.zoom = zoom;
        screen.model().setViewport(v);
        // There is no settle() after the viewport is set, so the cards have to take on their new
        // look at once.
        QCOMPARE(rig.card(1)->showsCountLine(), countLine);
        QCOMPARE(rig.card(1)->hasControl(), control);
        QVERIFY(!rig.card(6)->hasControl()); // a leaf never has one
        QCOMPARE(rig.card(1)->inputs().descendantCount, qsizetype(5));
        QCOMPARE(rig.card(2)->inputs().descendantCount, qsizetype(0));
    }

    void headerFollowsTheMap()
    {
        MindMapScreenRig rig;
        CanvasPrinciplesResponse r = reply(threeBranches);
        CanvasLearningGap g = gapOf(3, 1, 60);
        // Three gaps make a gapCount of 1: the two on concept 3 count once, and the resolved one
        // on concept 4 is left out.
        r.gaps = {g, gapOf(3, 2, 30), gapOf(4, 3, 30, QStringLiteral("resolved"))};
        rig.repository.principles.push(r);
        // 1049 and 1050 are the two sides of the width at which the header stops being compact, so
        // one more pixel is enough to change it.
        FirstPrinciplesMindMapScreen& screen = rig.show(QSize(1049, 700));
        MindMapArtifactHeader* header = screen.header();
        QVERIFY(header->isCompact());
        // The map's title is made from the root concept, "Energy". The notebook's is the plain
        // "Notebook" because this test applies no snapshot that would give it another.
        QCOMPARE(header->values().mapTitle, QStringLiteral("Energy, from first principles"));
        QCOMPARE(header->values().notebookTitle, QStringLiteral("Notebook"));
        QCOMPARE(header->values().conceptCount, qsizetype(6));
        QCOMPARE(header->values().gapCount, qsizetype(1));
        QVERIFY(header->width() <= 390);
        QVERIFY(rig.card(3)->inputs().hasGap);
        screen.resize(1050, 700);
        QVERIFY(!header->isCompact());
        QCOMPARE(header->width(), 470);
        // A narrow window: the title stops short of the toolbar's close tile rather than under it.
        screen.resize(800, 600);
        rig.settle();
        // The tile can sit inside other widgets of the toolbar, so its left edge is mapped to the
        // screen before it is compared with the header's geometry.
        const QWidget* closeTile = screen.toolbar()->surfaces().first();
        QVERIFY(header->geometry().right() < closeTile->mapTo(&screen, QPoint()).x());
        QVERIFY(header->width() > 300);
        // The legend gives way in a narrow window and comes back when there is room again. Neither
        // check waits for settle(), so the resize itself has to do it.
        screen.resize(699, 700);
        QVERIFY(!screen.legend()->isVisible());
        screen.resize(900, 700);
        QVERIFY(screen.legend()->isVisible());
    }

    // A reveal moves the map under the title block: its text reads on a patch of the map's ground,
    // the same whether concepts lie beneath it or not.
    // A title longer than the header's usual width takes the room before the toolbar: whole and at
    // its size where that room holds it, shrunk and cut only where it does not.
    void aLongTitleTakesTheRoomItHas_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whole");
        QTest::newRow("1600 x 1000") << QSize(1600, 1000) << true;
        QTest::newRow("980 x 680") << QSize(980, 680) << true;
        QTest::newRow("600 x 600") << QSize(600, 600) << false;
    }
    void aLongTitleTakesTheRoomItHas()
    {
        QFETCH(QSize, size);
        QFETCH(bool, whole);
        MindMapScreenRig rig;
        rig.repository.principles.push(reply({"1:0 Cells run on chemical energy", "2<1:0 Mitochondria"}));
        FirstPrinciplesMindMapScreen& screen = rig.show(size);
        rig.settle();
        MindMapArtifactHeader* header = screen.header();
        const QString title = header->values().mapTitle;
        QCOMPARE(title, QStringLiteral("Cells run on chemical energy, from first principles"));
        // Asks for the same fit the header needs at its present width. The text comes back
        // unchanged only when nothing had to be cut, so comparing it with the title tells the two
        // cases apart.
        const MindMapArtifactHeader::TitleFit fit =
            MindMapArtifactHeader::fitTitle(title, header->isCompact(), header->width() - 7);
        QCOMPARE(fit.text == title, whole);
        // Only a whole title must also keep its normal size. In the 600 x 600 row the text is cut,
        // and its size is left open.
        if (whole)
            QCOMPARE(fit.pixelSize, MindMapArtifactHeader::titlePixelSize(header->isCompact()));
        const QWidget* closeTile = screen.toolbar()->surfaces().first();
        QVERIFY(header->geometry().right() < closeTile->mapTo(&screen, QPoint()).x());
    }

    void theHeaderReadsOverConceptsAfterAReveal_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Two sizes by two schemes make four rows, with names such as "980 x 680 dark".
        for (const QSize size : {QSize(980, 680), QSize(800, 600)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 x %2 %3").arg(size.width()).arg(size.height()).arg(dark ? u"dark" : u"light")))
                    << size << dark;
    }
    void theHeaderReadsOverConceptsAfterAReveal()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // A failing check returns from the test at once, so the light palette is restored by a
        // guard. Without it, one failure in a dark row would leave the tests that follow in the
        // dark scheme.
        const auto restore = qScopeGuard([] { TovanPalette::apply(ColorScheme::light); });
        TovanPalette::apply(dark ? ColorScheme::dark : ColorScheme::light);
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(fourLevels));
        FirstPrinciplesMindMapScreen& screen = rig.show(size);
        screen.selectSearchResult(pid(9));
        // The reveal can leave a layout still being worked out. Until it is done the cards are not
        // where they will end up, and QTRY_VERIFY keeps the event loop running while it waits.
        QTRY_VERIFY(!screen.model().isLayoutPending());
        rig.settle();
        const MindMapArtifactHeader* header = screen.header();
        // The backdrop is given relative to the header. It is widened to whole pixels, moved to
        // the header's place on the screen and cut to the screen, so that the grab below takes in
        // nothing outside it.
        const QRect text = header->backdropRect().toAlignedRect().translated(header->pos()).intersected(screen.rect());
        QVERIFY(text.width() > 200);
        // The comparison means nothing unless a concept really lies under the title, so this is
        // checked first and fails with its own message.
        bool beneath = false;
        for (const MindMapLayoutPoint& point : screen.model().layout().points)
            beneath = beneath || mindMapHover::nodeScreenFrame(point, screen.model().viewport()).intersects(QRectF(text));
        QVERIFY2(beneath, "the reveal leaves no concept under the title block");
        const QImage over = screen.grab(text).toImage();

        // The same block with the map moved far away.
        CanvasViewport away = screen.model().viewport();
        // 20000 to the right is far beyond any window used here, so the second picture has no
        // concept behind the title.
        away.offset.x += 20000;
        screen.model().setViewport(away);
        rig.settle();
        const QImage bare = screen.grab(text).toImage();
        // Equal sizes are required first, because the loop reads both images at the same
        // positions.
        QCOMPARE(over.size(), bare.size());
        int differing = 0;
        for (int y = 0; y < over.height(); ++y)
            for (int x = 0; x < over.width(); ++x)
                differing += over.pixel(x, y) != bare.pixel(x, y);
        // Not one pixel may differ. Even a faint trace of a card showing through the patch would
        // be counted here.
        QCOMPARE(differing, 0);
    }

    // The counts line is read, over the canvas, in either scheme.
    void headerCountsRead()
    {
        const auto restore = qScopeGuard([] { TovanPalette::apply(ColorScheme::light); });
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            TovanPalette::apply(scheme);
            const QColor canvas = TovanPalette::textBackground();
            // The counts colour may be partly transparent, so it is first blended over the canvas.
            // The contrast is then that of the colour the reader really sees.
            const double ratio =
                TovanPalette::contrastRatio(TovanPalette::composited(MindMapArtifactHeader::countsColor(), canvas), canvas);
            QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        }
    }

    // A 1 MB concept title: the focus banner and the search's result row take its first part.
    void aTitleTooLongForTheMapIsCutInTheBannerAndTheSearch()
    {
        // The phrase is 20 characters long with its closing space, so 52 * 1024 repeats make
        // 1,064,960 characters.
        const QString whole = QStringLiteral("energy is conserved ").repeated(52 * 1024);
        MindMapScreenRig rig;
        rig.repository.principles.push(reply({"1:0 Energy", "2<1:0 " + whole, "3<2:0 Heat"}));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        // The model keeps the title whole. Shortening is left to the places that show it, which is
        // why both checks below compare with shownTitle() of the full text.
        QCOMPARE(screen.model().topic(pid(2))->title, whole);
        screen.model().focusBranch(pid(2), QSizeF(screen.size()));
        rig.settle();
        QVERIFY(screen.focusBanner()->isVisible());
        QCOMPARE(screen.focusBanner()->text(), QStringLiteral("Focused on ") + mindMapNode::shownTitle(whole));
        screen.model().clearFocus();
        rig.settle();
        QTest::mouseClick(screen.toolbar()->tile(mindMapToolbar::searchControl), Qt::LeftButton);
        screen.model().setSearchText(QStringLiteral("conserved"));
        // Only concept 2 contains "conserved", so a single row is expected and first() below is
        // that concept.
        QCOMPARE(screen.toolbar()->resultRows().size(), 1);
        QCOMPARE(screen.toolbar()->resultRows().first()->row().title, mindMapNode::shownTitle(whole));
    }

    void theFocusBannerShowsTheFullMap()
    {
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        QVERIFY(!screen.focusBanner()->isVisible());
        screen.model().focusBranch(pid(2), QSizeF(screen.size()));
        rig.settle();
        QVERIFY(screen.focusBanner()->isVisible());
        QCOMPARE(screen.focusBanner()->text(), QStringLiteral("Focused on Work"));
        // The branch is Work with its two children, Force and Distance.
        QCOMPARE(screen.canvas()->cards().size(), 3);
        // The focused branch's top has no edge: only Work's two children are joined.
        QCOMPARE(screen.canvas()->edges()->curveCount(), 2);
        QTest::mouseClick(screen.focusBanner()->showFullMapButton(), Qt::LeftButton);
        rig.settle();
        QVERIFY(!screen.focusBanner()->isVisible());
        QCOMPARE(screen.canvas()->cards().size(), threeBranches.size());
        // In a tree each concept but the root has one edge to its parent, so six concepts give
        // five curves.
        QCOMPARE(screen.canvas()->edges()->curveCount(), int(threeBranches.size()) - 1);
    }

    void questionsFollowTheNotebook()
    {
        MindMapScreenRig rig;
        rig.repository.principles.push(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        CanvasQuestion q;
        q.id = pid(500);
        q.canvasId = rig.notebookID;
        q.questionText = QStringLiteral("Why?");
        NotebookCanvasSnapshot snapshot;
        snapshot.notebook.id = rig.notebookID;
        snapshot.notebook.title = QStringLiteral("Physics");
        snapshot.questions = {q};
        // The snapshot arrives after the screen is shown, and no load or settle() follows. The
        // model has to pick up the question from the notebook's own change.
        rig.notebook->applySnapshot(snapshot);
        QCOMPARE(screen.model().questions().size(), 1);
    }

    void hidingStopsThePollAndSaves()
    {
        MindMapScreenRig rig;
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        // Every further poll would also be told that the build is still running. Without the hide
        // the requests would go on, so a count that stays at 1 is due to hiding alone.
        rig.repository.principles.setFallback(reply({}, QStringLiteral("processing")));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        QCOMPARE(rig.principleCalls(), 1);
        screen.hide();
        // The state is in the store as soon as hide() returns, with no time passed and no events
        // run.
        QVERIFY(rig.hasStored());
        // Three times the wait after which the first test saw its second request.
        rig.advance(std::chrono::milliseconds(6000));
        QCOMPARE(rig.principleCalls(), 1);
    }

    // The search field loses its focus as the screen goes: the toolbar, which follows that focus
    // for the screen, never reads a screen that has stopped being one.
    void goingAwayWithTheSearchFocused()
    {
        MindMapScreenRig rig;
        rig.repository.principles.setFallback(reply(threeBranches));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        QTest::keyClick(screen.canvas(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(screen.searchFocused());
        QLineEdit* field = screen.toolbar()->searchField();
        QVERIFY(field->hasFocus());
        // The watch has to be in place before the screen is destroyed on the next line, since it
        // is the events of that destruction it counts.
        test::TeardownWatch<FirstPrinciplesMindMapScreen> watch(field, &screen);
        rig.screen.reset();
        QCOMPARE(watch.lateEvents(), 0);
    }

    void goingAwayMidLoadIsQuiet()
    {
        MindMapScreenRig rig;
        // The load is still unanswered when the screen goes, so its reply arrives with nobody left
        // to receive it. Resolving it must neither crash nor change anything.
        HeldReply<CanvasPrinciplesResponse> held = rig.repository.principles.hold();
        rig.show();
        rig.screen.reset();
        held.resolve(reply(threeBranches));
        rig.settle();
        // The reply no longer reaches a notebook through a gone screen's model.
        QCOMPARE(rig.notebook->principles().size(), 0);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the code moc generates for it has to be
// included here, after the class is complete.
TOVAN_TEST(tst_MindMapScreen)
#include "tst_MindMapScreen.moc"
