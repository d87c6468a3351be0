/*
 * Drives the mind map screen through a test rig and checks what moves and what is redrawn: the map
 * kept as a picture, the hover card, the toolbar and the eased viewport. A test usually calls
 * shownMap for a map at rest, triggers a change, pins the animations at their start to read the
 * first state, then finishes them to read the last. Rows with reduced motion expect the final
 * state at once. The motion override and the palette are shared between tests, so shownMap sets
 * the first and cleanup resets the second.
 */
#include "AnimationDriving.h"
#include "MindMapScreenRig.h"
#include "TestRegistry.h"

#include "mindmap/model/MindMapHoverGeometry.h"
#include "mindmap/model/MindMapToolbarContent.h"
#include "mindmap/view/MindMapFloatingSurface.h"
#include "mindmap/view/MindMapInspector.h"
#include "mindmap/view/MindMapToolbar.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QImage>
#include <QVariantAnimation>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::mindmap;

namespace tst_mindmapmotion {

// 1 is the root with 2, 3 and 4 below it; 5 and 6 hang under 2, and 7 under 3. The tests refer to
// nodes by these numbers, so a changed number or parent here changes what they hover, search for
// or focus.
const QStringList map{"1:0 Energy", "2<1:0 Work", "3<1:1 Heat", "4<1:2 Power", "5<2:0 Force", "6<2:1 Distance",
                      "7<3:0 Entropy"};

// Computed from the model's current viewport, so call it again after any viewport change. During
// an ease the model is already at the target while the canvas still draws the map elsewhere, and
// the frame then does not match what is on display.
QRectF nodeFrame(const FirstPrinciplesMindMapScreen& screen, int n)
{
    return mindMapHover::nodeScreenFrame(screen.model().layout().points.value(pid(n)), screen.model().viewport());
}

// Two drawings match when no channel of any pixel differs by more than a rounding step.
bool sameDrawing(const QImage& a, const QImage& b)
{
    // Both are brought to ARGB32 first, because the rows below are read as QRgb, one 32-bit value
    // per pixel. Red, green and blue may differ by up to 2: 100 against 102 matches, 100 against
    // 103 does not. Two images without pixels match as well, so a caller has to make sure that it
    // grabbed something.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size())
        return false;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (std::abs(qRed(p[col]) - qRed(q[col])) > 2 || std::abs(qGreen(p[col]) - qGreen(q[col])) > 2
                || std::abs(qBlue(p[col]) - qBlue(q[col])) > 2)
                return false;
        }
    }
    return true;
}

// The question gets id 100 + n and its source 500 + n. An event whose questionId is pid(101)
// therefore belongs to questionWithSource(1).
CanvasQuestion questionWithSource(int n)
{
    CanvasQuestion q;
    q.id = pid(100 + n);
    q.questionText = QStringLiteral("Question %1").arg(n);
    q.sourceId = pid(500 + n);
    return q;
}

} // namespace tst_mindmapmotion


class tst_MindMapMotion : public QObject {
    Q_OBJECT

    static FirstPrinciplesMindMapScreen& shownMap(MindMapScreenRig& rig, bool reduceMotion)
    {
        // The order matters: the principles are queued before the screen is shown, and the opening
        // animations end before the caller's motion setting takes over. Tests so start from a map
        // at rest with its offset at 0,0, whichever setting they ask for.
        rig.repository.principles.push(reply(tst_mindmapmotion::map));
        FirstPrinciplesMindMapScreen& screen = rig.show();
        CanvasViewport v;
        v.offset = {0, 0};
        screen.model().setViewport(v);
        rig.settle();
        finishAnimations(&screen);
        TovanMotionPreference::shared().setOverride(reduceMotion);
        return screen;
    }

private Q_SLOTS:
    // Runs after each test and each data row, also after a failed one. The palette is shared, so
    // the dark scheme set by one row would otherwise colour the drawings of the tests that follow.
    void cleanup() { TovanPalette::apply(ColorScheme::light); }

    // --- the drawn map kept as one picture

    // A part of the map drawn from the picture shows the change once the map changes there.
    void thePictureFollowsTheMap_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a changed card") << QStringLiteral("select");
        QTest::newRow("the colour scheme") << QStringLiteral("scheme");
        QTest::newRow("a zoom") << QStringLiteral("zoom");
        QTest::newRow("a pan") << QStringLiteral("pan");
    }
    void thePictureFollowsTheMap()
    {
        QFETCH(QString, change);
        MindMapScreenRig rig;
        // With reduced motion a change is complete at once, so no half-finished animation can make
        // two grabs differ.
        FirstPrinciplesMindMapScreen& screen = shownMap(rig, true);
        MindMapCanvas& canvas = rig.canvas();
        QWidget* port = canvas.viewport();
        QVERIFY(canvas.isLayerEnabled());
        // Part of the view, as the hover card repaints what lies under it.
        const QRect part = canvas.cardRect(pid(5)).toAlignedRect().adjusted(-12, -12, 12, 12) & port->rect();
        // An empty part would make the grabs below meaningless.
        QVERIFY(!part.isEmpty());
        // Three drawings are compared: before the change, after it through the kept picture, and
        // after it drawn directly. Grabbing here also paints the part into the picture; without
        // that there would be no old drawing that could wrongly survive the change.
        const QImage before = port->grab(part).toImage();
        QVERIFY(!canvas.staleLayer().intersects(part)); // drawn into the picture
        // Off screen from here: no repaint of the window draws the part again in between.
        screen.hide();
        rig.settle();

        if (change == QLatin1String("select")) {
            screen.model().select(pid(5));
        } else if (change == QLatin1String("scheme")) {
            TovanPalette::apply(ColorScheme::dark);
        } else {
            // Serves both the zoom and the pan row. The model takes a whole viewport, so a copy is
            // changed and set back.
            CanvasViewport v = screen.model().viewport();
            if (change == QLatin1String("zoom"))
                v.zoomBy(1.3, QPointF(part.center()));
            else
                v.offset.x += 37;
            screen.model().setViewport(v);
        }
        // Only the scene's own queued work runs (it reports the changed parts); no repaint of the
        // window comes between, so the grab below is the first drawing after the change.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(canvas.scene(), 0);
        // Has to come before the layer is turned off: this grab must be the one that goes through
        // the picture, and the next one the reference drawn without it.
        const QImage after = port->grab(part).toImage();
        canvas.setLayerEnabled(false);
        const QImage direct = port->grab(part).toImage();
        canvas.setLayerEnabled(true);

        // Both checks are needed. If the change did not show in this part, a stale picture would
        // match the direct drawing too and the test would pass for nothing.
        QVERIFY(!tst_mindmapmotion::sameDrawing(before, direct)); // the change shows in this part
        QVERIFY(tst_mindmapmotion::sameDrawing(after, direct));
    }

    // What lies under an overlay repaints from the picture: the same drawing as drawn afresh.
    void anUnchangedMapRepaintsFromThePicture()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig, true);
        MindMapCanvas& canvas = rig.canvas();
        QWidget* port = canvas.viewport();
        // The middle half of the view in each direction: on a port 800 wide it runs from 200 to
        // 600.
        const QRect part(port->width() / 4, port->height() / 4, port->width() / 2, port->height() / 2);
        // The image is dropped; the call is made for its painting, which brings this part of the
        // picture up to date.
        port->grab(part);
        QVERIFY(!canvas.staleLayer().intersects(part));
        screen.pointerMoved(tst_mindmapmotion::nodeFrame(screen, 5).center());
        rig.settle();
        QVERIFY(!canvas.staleLayer().intersects(part)); // a hover card changes nothing of the map
        const QImage fromPicture = port->grab(part).toImage();
        canvas.setLayerEnabled(false);
        QVERIFY(tst_mindmapmotion::sameDrawing(fromPicture, port->grab(part).toImage()));
    }

    // --- the hover card

    void theHoverCardComesAndGoes_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion: scale and fade") << false;
        QTest::newRow("reduce motion: at once") << true;
    }
    void theHoverCardComesAndGoes()
    {
        QFETCH(bool, reduceMotion);
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig, reduceMotion);
        MindMapInspector* card = screen.hoverCard();

        // From the centre of card 5 the pointer is certain to be over that node and no other.
        screen.pointerMoved(tst_mindmapmotion::nodeFrame(screen, 5).center());
        QVERIFY(card->isVisible());
        if (reduceMotion) {
            QCOMPARE(screen.hoverCardPresence(), 1.0);
            QVERIFY(!card->graphicsEffect());
        } else {
            // Pinning the animations makes the first values exact. Left running, presence and
            // scale would depend on how much time has passed before they are read.
            holdAnimationsAtStart(&screen);
            QCOMPARE(screen.hoverCardPresence(), 0.0);
            QCOMPARE(screen.hoverCardScale(), FirstPrinciplesMindMapScreen::hoverCardEntranceScale);
            // The effect exists only while the card fades. It is gone at rest, and its absence
            // further down also shows that switching to another concept starts no new fade.
            QVERIFY(card->graphicsEffect());
            finishAnimations(&screen);
            QCOMPARE(screen.hoverCardPresence(), 1.0);
            QCOMPARE(screen.hoverCardScale(), 1.0);
            QVERIFY(!card->graphicsEffect()); // painted directly at rest
        }

        // Another concept: the card switches at once, without fading.
        screen.pointerMoved(tst_mindmapmotion::nodeFrame(screen, 1).center());
        QCOMPARE(card->inputs().topic.id, pid(1));
        QCOMPARE(screen.hoverCardPresence(), 1.0);
        QVERIFY(!card->graphicsEffect());

        screen.pointerMoved(rig.emptyPoint());
        // Moving to an empty place does not end the hover by itself; the node is let go once the
        // dismiss delay has run out.
        rig.advance(FirstPrinciplesMindMapScreen::hoverDismissDelay);
        QCOMPARE(screen.hoveredNodeID(), std::nullopt);
        // Without motion there is no exit phase, so the checks on a leaving card do not apply.
        if (reduceMotion) {
            QVERIFY(card->isHidden());
            return;
        }
        // Still drawn while it goes, but it takes no more input.
        QVERIFY(card->isVisible());
        QVERIFY(screen.isHoverCardLeaving());
        QVERIFY(card->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The same card widget serves the next hover, so the end of the exit has to undo what the
        // exit set. If it stayed transparent for the mouse, the next card would show but ignore
        // clicks.
        finishAnimations(&screen);
        QVERIFY(card->isHidden());
        QCOMPARE(screen.hoverCardPresence(), 0.0);
        QVERIFY(!screen.isHoverCardLeaving());
        QVERIFY(!card->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // A concept hovered while the card fades out brings it back from where the fade was.
    void aHoverDuringTheExitBringsTheCardBack()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig, false);
        MindMapInspector* card = screen.hoverCard();
        screen.pointerMoved(tst_mindmapmotion::nodeFrame(screen, 5).center());
        finishAnimations(&screen);
        // Starts the exit directly, without waiting for the dismiss delay. The animation is
        // neither held nor finished, so the next hover meets a card that is still leaving.
        screen.dismissHover();
        QVERIFY(screen.isHoverCardLeaving());
        screen.pointerMoved(tst_mindmapmotion::nodeFrame(screen, 6).center());
        QVERIFY(!screen.isHoverCardLeaving());
        QVERIFY(!card->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Only the return may be left to finish here. An exit still running would end with the
        // card hidden and its presence at 0, although the pointer is on node 6.
        finishAnimations(&screen);
        QVERIFY(card->isVisible());
        QCOMPARE(card->inputs().topic.id, pid(6));
        QCOMPARE(screen.hoverCardPresence(), 1.0);
    }

    // The card's parts are refilled per concept: nothing of the one before remains.
    void aSwitchedCardShowsOnlyTheNewConcept()
    {
        MindMapInspector card;
        card.resize(380, 460);
        MindMapInspector::Inputs rich;
        rich.topic.id = pid(5);
        rich.topic.title = QStringLiteral("Force");
        rich.topic.parentId = pid(2);
        rich.parentTitle = QStringLiteral("Work");
        rich.projection.state = PrincipleEvidenceState::practiced;
        // Enough events to fill every evidence row. The last argument falls from 25200 for event 0
        // to 3600 for event 6, which is the newest and has to come first in the list.
        for (int i = 0; i < 7; ++i) {
            CanvasPrincipleEvent e = eventOf(5, i, QStringLiteral("quiz_attempted"), 3600 * (7 - i));
            // Each event names the question added below, which has a source. That is why there are
            // as many source buttons as evidence rows.
            e.questionId = pid(101);
            rich.projection.activeEvents.append(e);
        }
        rich.questions = {tst_mindmapmotion::questionWithSource(1)};
        rich.gap = gapOf(5, 1, 60);
        rich.canFocusBranch = true;
        card.setInputs(rich);
        QCOMPARE(card.evidenceRows().size(), MindMapInspector::maximumEvidenceRows);
        QCOMPARE(card.sourceButtons().size(), MindMapInspector::maximumEvidenceRows);
        QVERIFY(card.gapButton());
        QVERIFY(card.focusButton());
        QVERIFY(card.texts().contains(QStringLiteral("WHY TOVAN FLAGGED A GAP")));
        QVERIFY(card.texts().contains(QStringLiteral("· under Work")));

        // Leaves everything but the id and title at its default: no parent, events, questions or
        // gap. Whatever else the card still showed could only come from the inputs before.
        MindMapInspector::Inputs plain;
        plain.topic.id = pid(1);
        plain.topic.title = QStringLiteral("Energy");
        card.setInputs(plain);
        QVERIFY(card.evidenceRows().isEmpty());
        QVERIFY(card.sourceButtons().isEmpty());
        QVERIFY(!card.gapButton());
        QVERIFY(!card.focusButton());
        const QStringList texts = card.texts();
        QVERIFY(texts.contains(QStringLiteral("TARGET CONCEPT")));
        QVERIFY(texts.contains(QStringLiteral("EVIDENCE FROM YOUR WORK (0)")));
        QVERIFY(texts.contains(QStringLiteral("No learning evidence yet.")));
        for (const QString& gone : {QStringLiteral("WHY TOVAN FLAGGED A GAP"), QStringLiteral("SUGGESTED NEXT STEP"),
                                    QStringLiteral("· under Work"), QStringLiteral("Learning gap"), QStringLiteral("Force")})
            QVERIFY2(!texts.contains(gone), qPrintable(gone));
        QCOMPARE(card.askButton()->text(), QStringLiteral("Ask as new question"));
        // Asking is the prominent action when there is no gap. With the gap of the rich inputs the
        // same button is not prominent, as checked further down.
        QCOMPARE(card.askButton()->property("prominent").toBool(), true);

        // Back to the first: all of it again, and its evidence rows open its own events.
        QList<QUuid> opened;
        // Set only now, so the first fill had no handler and the refilled rows must call the one
        // from the newest inputs. It holds the local list by reference and may run only within
        // this test.
        rich.openEvidence = [&opened](const CanvasPrincipleEvent& e) { opened.append(e.id); };
        card.setInputs(rich);
        QCOMPARE(card.evidenceRows().size(), MindMapInspector::maximumEvidenceRows);
        QCOMPARE(card.askButton()->property("prominent").toBool(), false);
        card.show();
        QTest::mouseClick(card.evidenceRows().first(), Qt::LeftButton, {}, QPoint(50, 10));
        QCOMPARE(opened, QList<QUuid>{pid(706)}); // the newest first
    }

    // --- the toolbar

    void aControlsHighlightEases_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion: eases out") << false;
        QTest::newRow("reduce motion: at once") << true;
    }
    void aControlsHighlightEases()
    {
        QFETCH(bool, reduceMotion);
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig, reduceMotion);
        MindMapToolbarTile* tile = screen.toolbar()->tile(mindMapToolbar::zoomInControl);
        // The events are sent straight to the tile, so the result does not depend on where the
        // real mouse pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tile, &enter);
        QVERIFY(tile->isHighlighted());
        // sendEvent returns once the tile has handled the event, and no event loop runs in
        // between. With motion the progress is therefore still at its start, while isHighlighted
        // has already changed.
        QCOMPARE(tile->highlightProgress(), reduceMotion ? 1.0 : 0.0);
        finishAnimations(screen.toolbar());
        QCOMPARE(tile->highlightProgress(), 1.0);
        QApplication::sendEvent(tile, &leave);
        QVERIFY(!tile->isHighlighted());
        QCOMPARE(tile->highlightProgress(), reduceMotion ? 0.0 : 1.0);
        finishAnimations(screen.toolbar());
        QCOMPARE(tile->highlightProgress(), 0.0);
    }

    void theCaptionBubbleFadesAndDrops_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion: fades in from above") << false;
        QTest::newRow("reduce motion: at once") << true;
    }
    void theCaptionBubbleFadesAndDrops()
    {
        QFETCH(bool, reduceMotion);
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig, reduceMotion);
        MindMapToolbar* toolbar = screen.toolbar();
        MindMapToolbarTile* fit = toolbar->tile(mindMapToolbar::fitControl);
        QWidget* bubble = toolbar->captionBubble();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QEvent leave(QEvent::Leave);
        // The resting place is 44 below the top of the tile, in screen coordinates.
        const int restY = fit->mapTo(&screen, QPoint(0, 0)).y() + 44;

        QApplication::sendEvent(fit, &enter);
        QCOMPARE(toolbar->captionText(), QStringLiteral("Fit map to window"));
        QVERIFY(bubble->isVisible());
        if (!reduceMotion) {
            QCOMPARE(toolbar->captionPresence(), 0.0);
            // The bubble starts bubbleDrop above its resting place and moves down while it fades
            // in.
            QCOMPARE(bubble->y(), restY - MindMapToolbar::bubbleDrop);
            finishAnimations(toolbar);
        }
        QCOMPARE(toolbar->captionPresence(), 1.0);
        QCOMPARE(bubble->y(), restY);
        QVERIFY(!bubble->graphicsEffect());

        QApplication::sendEvent(fit, &leave);
        // The caption counts as gone as soon as the pointer leaves, though with motion the bubble
        // stays visible until its fade ends.
        QCOMPARE(toolbar->captionText(), QString());
        QCOMPARE(bubble->isVisible(), !reduceMotion); // fading out
        finishAnimations(toolbar);
        QVERIFY(bubble->isHidden());
        QCOMPARE(toolbar->captionPresence(), 0.0);
    }

    // The bar and the close tile cast the floating panels' shadow on the map below them.
    void theToolbarCastsItsShadow()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig, true);
        MindMapShadowLayer* shadows = screen.shadowLayer();
        QImage image(shadows->size(), QImage::Format_ARGB32_Premultiplied);
        // Starts out fully transparent, so any alpha found later was painted by the shadow layer.
        image.fill(Qt::transparent);
        // Empty render flags leave out the window background and the child widgets, which
        // QWidget::render draws by default. Either could add alpha that is not shadow.
        shadows->render(&image, QPoint(), QRegion(shadows->rect()), QWidget::RenderFlags());
        MindMapToolbar* toolbar = screen.toolbar();
        for (const QString& control : {mindMapToolbar::closeControl, mindMapToolbar::zoomInControl}) {
            QWidget* tile = toolbar->tile(control);
            // Just below the piece the tile sits on.
            const QPoint below = tile->parentWidget()->mapTo(&screen, QPoint(tile->parentWidget()->width() / 2,
                                                                              tile->parentWidget()->height() + 4));
            // The image has the layer's size and origin, so the point is mapped from the screen to
            // the layer before its pixel is read.
            QVERIFY2(qAlpha(image.pixel(shadows->mapFrom(&screen, below))) > 0, qPrintable(control));
        }
        // Far from every piece there is no shadow.
        QCOMPARE(qAlpha(image.pixel(shadows->width() / 2, shadows->height() / 2)), 0);
    }

    // --- reveal and focus

    void revealAndFocusEaseTheMap_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("reveal, motion") << QStringLiteral("reveal") << false;
        QTest::newRow("reveal, reduce motion") << QStringLiteral("reveal") << true;
        QTest::newRow("focus, motion") << QStringLiteral("focus") << false;
        QTest::newRow("focus, reduce motion") << QStringLiteral("focus") << true;
    }
    void revealAndFocusEaseTheMap()
    {
        QFETCH(QString, action);
        QFETCH(bool, reduceMotion);
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig, reduceMotion);
        MindMapCanvas& canvas = rig.canvas();
        // A place well away from where reveal and focus lead, so that there is a distance to ease.
        CanvasViewport far;
        far.offset = {900, 700};
        screen.model().setViewport(far);
        const CanvasViewport before = canvas.shownViewport();
        // Setting the viewport on the model moves the map at once, even with motion on. The easing
        // comes from the reveal or focus action.
        QCOMPARE(before, far);

        if (action == QLatin1String("reveal"))
            screen.selectSearchResult(pid(6));
        else
            screen.focusBranch(pid(2));
        const CanvasViewport target = screen.model().viewport();
        QVERIFY(!(target == before)); // the model holds the new viewport at once
        if (reduceMotion) {
            QVERIFY(!canvas.isEasingViewport());
            QCOMPARE(canvas.shownViewport(), target);
            return;
        }
        QVERIFY(canvas.isEasingViewport());
        // Two viewports are in play: the model's, already at the target, and the one the canvas
        // shows. Held at its start, the ease must show the old place; finished, it must show the
        // target.
        holdAnimationsAtStart(&canvas);
        QCOMPARE(canvas.shownViewport(), before);
        finishAnimations(&canvas);
        QVERIFY(!canvas.isEasingViewport());
        QCOMPARE(canvas.shownViewport(), target);
    }

    // A pan or a toolbar zoom is never eased, and one during an ease ends it where the map is.
    void aPanDuringAnEaseJumps()
    {
        MindMapScreenRig rig;
        FirstPrinciplesMindMapScreen& screen = shownMap(rig, false);
        MindMapCanvas& canvas = rig.canvas();
        CanvasViewport far;
        far.offset = {900, 700};
        screen.model().setViewport(far);
        // Begins an ease that is neither held nor finished, so the drag below interrupts it on its
        // way.
        screen.selectSearchResult(pid(6));
        QVERIFY(canvas.isEasingViewport());
        rig.drag(QPoint(600, 600), QPoint(640, 610));
        QVERIFY(!canvas.isEasingViewport());
        // During the ease the model was ahead of the map. After the drag both must agree, or the
        // next pan or zoom would start from a place that is not on display.
        QCOMPARE(canvas.shownViewport(), screen.model().viewport());
        QTest::mouseClick(screen.toolbar()->tile(mindMapToolbar::zoomInControl), Qt::LeftButton);
        QVERIFY(!canvas.isEasingViewport());
        QCOMPARE(canvas.shownViewport(), screen.model().viewport());
    }
};

TOVAN_TEST(tst_MindMapMotion)
#include "tst_MindMapMotion.moc"
