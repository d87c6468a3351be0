/*
 * Checks the question cards of the canvas: what they read from the model, how they are sized,
 * drawn and clicked, and when they lay out text or animate. A fixture joins a model on a fake
 * repository, a state store shared by the cards, a scene and, on demand, a shown view. Tests
 * change the model and read the cards' content at once, while layout and frames come with
 * painting, so those checks either wait on the event loop or call ensureLayout(). Build, paint and
 * frame counters reveal needless work that the picture alone would not show.
 */
#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "TestRegistry.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/card/CanvasCardOrbTicker.h"
#include "canvas/view/card/CanvasCardQuestionIndex.h"
#include "canvas/view/card/CanvasCardStateStore.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/question/QuestionExpandedContent.h"
#include "ui-kit/TovanThinkingIndicator.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace tovan::canvasnodecard_test {

// A model fed by hand, a scene in a shown view and cards placed on it.
struct CardTestFixture {
    // The order of the members matters, since they are destroyed from last to first: the view goes
    // before the scene, and the scene deletes its cards while the model and the state store they
    // refer to are still alive.
    test::FakeCanvasRepository repository;
    // The clock function returns a fixed time, so nothing the model derives from the present
    // varies between runs.
    NotebookCanvasModel model{test::notebookUuid(), std::nullopt, std::nullopt, repository,
                              [] { return test::fixedNow(); }};
    CanvasCardStateStore states;
    QGraphicsScene scene;
    std::unique_ptr<QGraphicsView> view;

    CardTestFixture()
    {
        // Question 1 is the root; question 2 is answered and question 3 is still streaming, both
        // children of 1. The tests rely on this: card 1 counts two children and card 3 is the one
        // with a moving orb.
        model.setQuestions({test::makeQuestion(1), test::makeQuestion(2, CanvasAnswerStatus::ready, 1),
                            test::makeQuestion(3, CanvasAnswerStatus::streaming, 1, CanvasEdgeType::tangent)});
        scene.setSceneRect(-1000, -1000, 2000, 2000);
    }
    // The scene takes ownership of the card, so callers keep a plain pointer that is valid as long
    // as the fixture. Calling it twice for one question gives two independent cards.
    CanvasNodeCard* card(int n, QPointF centre = {})
    {
        auto* item = new CanvasNodeCard(test::uuidN(n), model, states);
        item->setPos(centre);
        scene.addItem(item);
        return item;
    }
    QGraphicsView& show()
    {
        view = std::make_unique<QGraphicsView>(&scene);
        // Without scroll bars the viewport keeps its full size, so the scene's origin stays in the
        // middle of the view.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->resize(900, 700);
        view->centerOn(0, 0);
        view->show();
        // Keyboard focus on a card needs an active window; the focus and key tests depend on this.
        view->activateWindow();
        // An unexposed window only gives a warning here. Tests that count paints would then fail
        // on their own checks.
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("the card test's view was not exposed");
        settle();
        return *view;
    }
    // Goes from card to scene to viewport coordinates, which is where the mouse events are sent.
    // show() must have run first, as the view is null until then.
    QPoint viewPoint(const CanvasNodeCard* card, QPointF local) const
    {
        return view->mapFromScene(card->mapToScene(local));
    }
    // The second round handles what was posted while the first was running, such as a repaint
    // asked for by a handler.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Edits a copy and hands the model the whole list again, so the change arrives as a new
    // snapshot. Tests of the in-place path call upsertQuestion() instead. For an unknown number
    // the list goes back unchanged.
    void replace(int n, const std::function<void(CanvasQuestion&)>& edit)
    {
        QList<CanvasQuestion> questions = model.questions();
        for (CanvasQuestion& q : questions)
            if (q.id == test::uuidN(n))
                edit(q);
        model.setQuestions(questions);
    }
};

} // namespace tovan::canvasnodecard_test

class CanvasNodeCardTest : public QObject {
    Q_OBJECT
private slots:
    // Forces motion on whatever the platform's setting is, since the orb tests need it to move. Qt
    // Test calls cleanup() after a failed test too, so the shared override does not leak.
    void init() { tovan::TovanMotionPreference::shared().setOverride(false); }
    void cleanup() { tovan::TovanMotionPreference::shared().setOverride(std::nullopt); }

    void readsItsQuestionFromTheModel()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasCitation citation = test::makeCitation(1, 1);
        // Citations, source and the link to it are all in the model before the card is made, so
        // the card has to read them while it is built and cannot rely on a later signal.
        f.model.setCitationsByQuestion({{test::uuidN(1), {citation}}});
        CanvasSourceSummary source;
        source.id = test::uuidN(400);
        source.title = QStringLiteral("Optics");
        source.available = true;
        f.model.setSources({source});
        f.replace(1, [](CanvasQuestion& q) { q.sourceId = test::uuidN(400); });
        CanvasNodeCard* card = f.card(1);
        QCOMPARE(card->content().question.id, test::uuidN(1));
        QCOMPARE(card->content().childCount, 2);
        QCOMPARE(card->content().citations.size(), 1);
        QCOMPARE(card->content().sourceTitle, std::optional(QStringLiteral("Optics")));
        QCOMPARE(card->content().sourceAvailable, true);
        QCOMPARE(card->accessibleLabel(), QStringLiteral("Question: Question 1"));
        QCOMPARE(f.card(2)->content().childCount, 0);

        // A child moves away: the count follows, through the in-place signal too.
        f.model.upsertQuestion([&] {
            CanvasQuestion q = *f.model.question(test::uuidN(3));
            q.parentId = test::uuidN(2);
            return q;
        }());
        // Question 3 now hangs under question 2, which leaves question 2 as the only child here: 2
        // becomes 1.
        QCOMPARE(card->content().childCount, 1);
    }

    void sizesPerForm()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* card = f.card(1, QPointF(100, 50));
        QSignalSpy forms(card, &CanvasNodeCard::formChanged);
        QCOMPARE(card->size(), QSizeF(335, 130));
        // The card's origin is its centre, so the frame runs from minus half to plus half: 335 / 2
        // = 167.5 and 130 / 2 = 65.
        QCOMPARE(card->frameRect(), QRectF(-167.5, -65, 335, 130));
        // The bounding rectangle may reach further on one side than on another, so its own centre
        // is added to the position instead of being taken as zero.
        QCOMPARE(card->sceneBoundingRect().center(), QPointF(100, 50 + 0.0) + card->boundingRect().center());
        QVERIFY(card->boundingRect().contains(card->frameRect()));
        QCOMPARE(card->interfaceScale(), 1.0);
        // The display scale has no effect on a collapsed card. The value is kept, though, and
        // takes effect once the card opens below.
        card->setDisplayScale(0.5);
        QCOMPARE(card->interfaceScale(), 1.0);

        card->setExpanded(true);
        QCOMPARE(forms.count(), 1);
        QCOMPARE(card->size(), QSizeF(1200, 710));
        QCOMPARE(card->frameRect(), QRectF(-600, -355, 1200, 710));
        QVERIFY(card->boundingRect().contains(card->frameRect()));
        QCOMPARE(card->pos(), QPointF(100, 50)); // the centre stays put
        // Opened at the display scale of 0.5 set earlier, the interface is enlarged by 1.4; at
        // 0.64 the factor drops to 1.25, so less zoomed-out views get less enlargement.
        QCOMPARE(card->interfaceScale(), 1.4);
        card->setDisplayScale(0.64);
        QCOMPARE(card->interfaceScale(), 1.25);
        // Setting the form it already has must not announce a change.
        card->setExpanded(true);
        QCOMPARE(forms.count(), 1);
    }

    void openedFrameLeavesItsInsideToHostedContent()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        // A single answered question leaves no streaming orb in the picture, so two renderings
        // differ only by what the flag switches off.
        f.model.setQuestions({test::makeQuestion(1, CanvasAnswerStatus::ready)});
        CanvasNodeCard* card = f.card(1);
        card->setExpanded(true);
        const auto render = [&f] {
            QImage image(600, 355, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            // Half scale: a card point (x, y) lands on pixel ((x + 600) / 2, (y + 355) / 2). Pixel
            // (300, 200) is therefore card point (0, 45), and pixel (22, 17) is (-556, -321) in
            // the top left corner.
            f.scene.render(&painter, QRectF(0, 0, 600, 355), QRectF(-600, -355, 1200, 710));
            return image;
        };
        const QImage withText = render();
        QVERIFY(!card->expandedContentShown());
        // Tells the card that hosted content now covers its inside, so the card paints the frame
        // and leaves out its own text and badge.
        card->setExpandedContentShown(true);
        const QImage chromeOnly = render();
        QVERIFY(withText != chromeOnly);
        // The frame's middle is plain background either way; the badge's corner differs.
        QCOMPARE(chromeOnly.pixelColor(300, 200), withText.pixelColor(300, 200));
        // With the content hosted, the badge's corner has the same colour as the plain middle, so
        // nothing of the badge is left under the content.
        QCOMPARE(chromeOnly.pixelColor(22, 17), chromeOnly.pixelColor(300, 200));
        QVERIFY(withText.pixelColor(22, 17) != chromeOnly.pixelColor(22, 17));
    }

    // A question just asked opens with its thinking indicator already drawn, where the content will
    // show it, not with a blank answer column while the card moves into place.
    void openingFrameOfANewQuestionShowsItsThinkingIndicator()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* card = f.card(3); // streaming, nothing streamed yet
        card->setExpanded(true);
        const auto render = [&f] {
            QImage image(600, 355, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            f.scene.render(&painter, QRectF(0, 0, 600, 355), QRectF(-600, -355, 1200, 710));
            return image;
        };
        // Content is not marked as shown yet, so this picture holds everything the card paints in
        // its place, the indicator included.
        const QImage standIn = render();
        card->setExpandedContentShown(true);
        const QImage chromeOnly = render();
        // While content is hosted the card paints no indicator of its own and reports no
        // rectangle, otherwise two would be drawn on top of each other.
        QVERIFY(!card->standInThinkingRect());
        card->setExpandedContentShown(false);
        // The answer column: right of the reading column, below the header and the tabs.
        const QRect answerColumn(QPoint(240, 90), QPoint(590, 345));
        // Counts the pixels in which the two pictures differ, adding each comparison as 0 or 1.
        // The area is 351 by 256 pixels, so more than 400 is under half a percent of it: enough to
        // rule out stray pixels without fixing the indicator's exact shape.
        int inked = 0;
        for (int y = answerColumn.top(); y <= answerColumn.bottom(); ++y)
            for (int x = answerColumn.left(); x <= answerColumn.right(); ++x)
                inked += standIn.pixelColor(x, y) != chromeOnly.pixelColor(x, y);
        QVERIFY2(inked > 400, qPrintable(QString::number(inked)));

        // Where the content itself puts the indicator, so nothing jumps when it takes over.
        const std::optional<QRectF> painted = card->standInThinkingRect();
        QVERIFY(painted);
        QuestionCardValues values;
        values.question = *f.model.question(test::uuidN(3));
        QuestionExpandedContent content(values, {}, {});
        // The content gets the full size of the opened frame, not the half scale of the pictures,
        // so its coordinates differ from the card's only by the shift of the origin.
        content.resize(1200, 710);
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        auto* indicator = content.findChild<TovanThinkingIndicator*>();
        QVERIFY(indicator);
        // The indicator's position is mapped up to the content, because its own coordinates are
        // relative to whatever widget holds it.
        const QRect real(indicator->mapTo(&content, QPoint(0, 0)), indicator->size());
        // Card coordinates start at the centre and widget coordinates at the top left, so half of
        // 1200 by 710 is added.
        const QRectF expected = painted->translated(600, 355);
        // A few points of slack on place and size are allowed between a painted indicator and one
        // placed by widget layout.
        QVERIFY2(qAbs(real.left() - expected.left()) <= 3 && qAbs(real.top() - expected.top()) <= 3 &&
                     qAbs(real.width() - expected.width()) <= 2 && qAbs(real.height() - expected.height()) <= 2,
                 qPrintable(QStringLiteral("content (%1, %2, %3 x %4), painted (%5, %6, %7 x %8)")
                                .arg(real.left()).arg(real.top()).arg(real.width()).arg(real.height())
                                .arg(expected.left()).arg(expected.top()).arg(expected.width()).arg(expected.height())));

        // An answered question's opening frame draws no indicator.
        f.replace(3, [](CanvasQuestion& q) {
            q.answerStatus = CanvasAnswerStatus::ready;
            q.answerText = QStringLiteral("Done.");
        });
        QVERIFY(!card->standInThinkingRect());
    }

    void hitAreaIsTheRoundedCard()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* card = f.card(1);
        QVERIFY(card->shape().contains(QPointF(0, 0)));
        QVERIFY(card->shape().contains(QPointF(-160, 0)));
        // This point lies inside the frame rectangle, whose corner is (-167.5, -65), so only a
        // rounded shape can exclude it. The next one is 5 points below the bottom edge.
        QVERIFY(!card->shape().contains(QPointF(-167, -64))); // the rounded corner
        QVERIFY(!card->shape().contains(QPointF(0, 70)));
        card->setExpanded(true);
        // Beyond the collapsed card's bottom at 65 but inside the opened one's at 355, so the
        // shape has to follow the form.
        QVERIFY(card->shape().contains(QPointF(0, 300)));
    }

    void clickSelectsThroughTheModel()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* card = f.card(2);
        // The composer starts as a tangent so that its return to a follow-up is visibly the
        // click's doing.
        f.model.setComposerEdgeType(CanvasEdgeType::tangent);
        f.show();
        QSignalSpy activated(card, &CanvasNodeCard::activated);
        QSignalSpy selected(&f.model, &NotebookCanvasModel::selectedQuestionIDChanged);
        // One click has to select, open and focus the card and make its question the composer's
        // parent.
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, f.viewPoint(card, QPointF(20, 10)));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).value<QUuid>(), test::uuidN(2));
        QCOMPARE(f.model.selectedQuestionID(), std::optional(test::uuidN(2)));
        QCOMPARE(f.model.expandedQuestionID(), std::optional(test::uuidN(2)));
        QCOMPARE(f.model.composerParentID(), std::optional(test::uuidN(2)));
        QCOMPARE(f.model.composerEdgeType(), CanvasEdgeType::followup);
        QVERIFY(card->isQuestionSelected());
        QVERIFY(card->hasFocus());

        // Again on the opened card: it stays open, and a tangent composer returns to a follow-up.
        f.model.setComposerEdgeType(CanvasEdgeType::tangent);
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, f.viewPoint(card, QPointF(-20, 30)));
        QCOMPARE(activated.count(), 2);
        QCOMPARE(f.model.expandedQuestionID(), std::optional(test::uuidN(2)));
        QCOMPARE(f.model.composerEdgeType(), CanvasEdgeType::followup);
        // The second click selects the question that is already selected, so the model announced a
        // change only for the first one.
        QCOMPARE(selected.count(), 1);
    }

    void otherButtonsAndDragsDoNotSelect()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* card = f.card(2);
        f.show();
        QSignalSpy activated(card, &CanvasNodeCard::activated);
        QTest::mouseClick(f.view->viewport(), Qt::RightButton, {}, f.viewPoint(card, QPointF(0, 0)));
        QCOMPARE(activated.count(), 0);

        // The pointer travels well past the drag threshold before the release.
        const QPoint start = f.viewPoint(card, QPointF(0, 0));
        QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, start);
        // Built by hand to say that no button changed but the left one is held. The release comes
        // 30 pixels away, still well within a card 335 wide, so it is the travel that rules out a
        // click and not leaving the card.
        QMouseEvent move(QEvent::MouseMove, start + QPoint(30, 0), f.view->viewport()->mapToGlobal(start + QPoint(30, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.view->viewport(), &move);
        QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, start + QPoint(30, 0));
        QCOMPARE(activated.count(), 0);

        // The scene moved the card between press and release: a drag, no click.
        QTest::mousePress(f.view->viewport(), Qt::LeftButton, {}, start);
        // The pointer stays where it was pressed, so only the card's own shift, of just half a
        // point, can mark this as a drag.
        card->setPos(card->pos() + QPointF(0.5, 0));
        QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, {}, start);
        QCOMPARE(activated.count(), 0);
        QCOMPARE(f.model.selectedQuestionID(), std::optional<QUuid>());
    }

    void returnSelectsOnlyWithFocus()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        // The centres are 400 apart and the cards 335 wide, so they do not overlap.
        CanvasNodeCard* first = f.card(1, QPointF(-200, 0));
        CanvasNodeCard* second = f.card(2, QPointF(200, 0));
        f.show();
        QVERIFY(first->flags() & QGraphicsItem::ItemIsFocusable);
        QSignalSpy activated(second, &CanvasNodeCard::activated);
        // No card has the focus yet, so the key must not select either of them.
        QTest::keyClick(f.view->viewport(), Qt::Key_Return);
        QCOMPARE(f.model.selectedQuestionID(), std::optional<QUuid>());

        second->setFocus();
        QVERIFY(second->hasFocus());
        QTest::keyClick(f.view->viewport(), Qt::Key_Return);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(f.model.selectedQuestionID(), std::optional(test::uuidN(2)));
        QCOMPARE(f.model.expandedQuestionID(), std::optional(test::uuidN(2)));

        // The key press stops at the card.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
        QCoreApplication::sendEvent(&f.scene, &press);
        QVERIFY(press.isAccepted());
        QCOMPARE(activated.count(), 2);
        // Other keys go on.
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&f.scene, &other);
        // A key the card does not use stays unaccepted, so it remains available to shortcuts and
        // other handlers.
        QVERIFY(!other.isAccepted());
        QCOMPARE(activated.count(), 2);
    }

    void selectionFollowsTheModelWithoutNewLayout()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* card = f.card(1);
        f.show();
        // Showing the view painted the card once, and that first paint built its layout. This is
        // the count that selecting must not raise.
        const int builds = card->layoutBuildCount();
        QCOMPARE(builds, 1);
        f.model.setSelectedQuestionID(test::uuidN(1));
        QVERIFY(card->isQuestionSelected());
        // The selection has to cause a repaint, which comes later from the event loop, hence the
        // wait.
        QTRY_VERIFY(card->paintCount() >= 2);
        f.model.setSelectedQuestionID(test::uuidN(2));
        QVERIFY(!card->isQuestionSelected());
        f.settle();
        // Would rebuild a layout marked as out of date, so an unchanged count shows that selection
        // does not mark it, and not merely that no paint has come yet.
        card->ensureLayout();
        QCOMPARE(card->layoutBuildCount(), builds);
    }

    void textIsLaidOutOnlyWhenContentChanges()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* card = f.card(1);
        // Serves as the control: when this card has been laid out a second time, the model's
        // changes have gone through and the first card had its chance to react.
        CanvasNodeCard* other = f.card(2, QPointF(0, 300));
        f.show();
        QCOMPARE(card->layoutBuildCount(), 1);
        const int paints = card->paintCount();

        // Another question's change, an equal snapshot, an unrelated map: nothing here moves.
        f.replace(2, [](CanvasQuestion& q) { q.questionText = QStringLiteral("Changed elsewhere"); });
        f.model.setQuestions(f.model.questions());
        // This text belongs to the first card's own question, yet the collapsed card does not show
        // it and must neither lay out nor repaint.
        f.model.setStreamingText({{test::uuidN(1), QStringLiteral("partial")}});
        f.model.setCitationsByQuestion({{test::uuidN(2), {test::makeCitation(1, 2)}}});
        QTRY_COMPARE(other->layoutBuildCount(), 2);
        // Leaves time for a late repaint to arrive before the counters are compared.
        QTest::qWait(50);
        QCOMPARE(card->layoutBuildCount(), 1);
        QCOMPARE(card->paintCount(), paints);

        // Its own text changes: laid out once more, then never again for repaints.
        f.replace(1, [](CanvasQuestion& q) { q.questionText = QStringLiteral("A new question text"); });
        // The content follows the model at once; the layout is rebuilt only with the next paint,
        // so that check has to wait.
        QCOMPARE(card->content().question.questionText, QStringLiteral("A new question text"));
        QTRY_COMPARE(card->layoutBuildCount(), 2);
        // Forces a paint with unchanged content, which must reuse the existing layout.
        card->update();
        f.settle();
        QTest::qWait(20);
        QCOMPARE(card->layoutBuildCount(), 2);

        // Its citations change: the pill row is laid out again.
        f.model.setCitationsByQuestion({{test::uuidN(1), {test::makeCitation(1, 1)}}});
        card->ensureLayout();
        // Three builds in all: the first showing, the new text and now the citations.
        // ensureLayout() brings the layout up to date without waiting for a paint.
        QCOMPARE(card->layoutBuildCount(), 3);
    }

    void inPlaceChangesReachTheCardsTheyConcern()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* first = f.card(1);
        CanvasNodeCard* second = f.card(2, QPointF(0, 300));
        f.show();
        // Both layouts are brought up to date first, so a later rise in a count comes from the
        // change under test.
        first->ensureLayout();
        second->ensureLayout();
        const int firstBuilds = first->layoutBuildCount();
        const int secondBuilds = second->layoutBuildCount();

        // A drag step: only the saved place changes, which nothing on the card shows.
        f.model.moveQuestion(test::uuidN(1), QPointF(500, 200));
        // moveQuestion() takes the card's centre, while the question stores its top left corner,
        // so half a card is taken off on each axis.
        QCOMPARE(first->content().question.layoutX, std::optional<double>(500 - CanvasLayoutAlgorithm::halfCardWidth));
        QCOMPARE(first->content().question.layoutY, std::optional<double>(200 - CanvasLayoutAlgorithm::halfCardHeight));
        first->ensureLayout();
        second->ensureLayout();
        // The new place is in the card's content and still does not mark the layout as out of
        // date, so dragging a card costs no text layout.
        QCOMPARE(first->layoutBuildCount(), firstBuilds);
        QCOMPARE(second->layoutBuildCount(), secondBuilds);

        // Another question changes its parent in place: both parents' child counts follow.
        CanvasQuestion moved = *f.model.question(test::uuidN(3));
        // Moving question 3 from 1 to 2 touches two cards that are not its own: the first goes
        // from 2 children to 1, the second from 0 to 1.
        moved.parentId = test::uuidN(2);
        f.model.upsertQuestion(moved);
        QCOMPARE(first->content().childCount, 1);
        QCOMPARE(second->content().childCount, 1);

        // Its own text changes in place: laid out again.
        CanvasQuestion edited = *f.model.question(test::uuidN(1));
        edited.questionText = QStringLiteral("Edited in place");
        f.model.upsertQuestion(edited);
        QCOMPARE(first->content().question.questionText, QStringLiteral("Edited in place"));
        first->ensureLayout();
        // Just one more build, so the two earlier in-place changes added none of their own:
        // neither the saved place nor the child count requires new text layout.
        QCOMPARE(first->layoutBuildCount(), firstBuilds + 1);
    }

    void longQuestionIsCutToTwoLines()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        f.replace(1, [](CanvasQuestion& q) {
            q.questionText = QStringLiteral("How does the length of the path that sunlight takes through the "
                                            "atmosphere change the colour we see, and why does the horizon look "
                                            "paler than the zenith on a clear afternoon?");
        });
        f.replace(2, [](CanvasQuestion& q) { q.questionText = QStringLiteral("Short"); });
        CanvasNodeCard* card = f.card(1);
        const QStringList lines = card->shownQuestionLines();
        QCOMPARE(lines.size(), 2);
        // Character 0x2026 is the ellipsis, which marks that the second line was cut.
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
        QVERIFY(lines.first().startsWith(QStringLiteral("How does")));
        QCOMPARE(f.card(2)->shownQuestionLines(), QStringList{QStringLiteral("Short")});
        // Line breaks in the text: the second line holds the rest.
        f.replace(2, [](CanvasQuestion& q) { q.questionText = QStringLiteral("One\nTwo\nThree"); });
        // A fresh card is made for question 2 and reads the new text when built. A break ends the
        // first line, while the later one becomes a space, so three lines of input still fit into
        // two.
        const QStringList broken = f.card(2)->shownQuestionLines();
        QCOMPARE(broken.size(), 2);
        QCOMPARE(broken.first(), QStringLiteral("One"));
        QCOMPARE(broken.last(), QStringLiteral("Two Three"));
    }

    void pillRowStaysClearOfTheText()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        f.replace(1, [](CanvasQuestion& q) {
            q.questionText = QStringLiteral("A question long enough to fill both of the lines the card gives it, and more");
        });
        // A citation gives the row a pill to show, next to a question meant to fill both text
        // lines: the tightest case for the space between them.
        f.model.setCitationsByQuestion({{test::uuidN(1), {test::makeCitation(1, 1)}}});
        CanvasNodeCard* card = f.card(1);
        // At least 8 points stay free between text and pills, with 0.01 for rounding. The row is
        // 22 high and has to end inside the frame as well.
        QVERIFY(card->pillRowTop() >= card->questionTextBottom() + 8 - 0.01);
        QVERIFY(card->pillRowTop() + 22 <= card->frameRect().bottom());
        // A short question leaves the row on the bottom margin.
        CanvasNodeCard* shortCard = f.card(2);
        // The bottom edge is at 65; taking off the margin of 13 and the row's height of 22 puts
        // the top at 30.
        QCOMPARE(shortCard->pillRowTop(), 65.0 - 13 - 22);
    }

    void pillRowShowsWhatTheCardHas()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasSourceSummary source;
        source.id = test::uuidN(400);
        source.title = QStringLiteral("Optics");
        // An unavailable source still gets its pill; only the flag in the card's content differs.
        source.available = false;
        f.model.setSources({source});
        f.replace(1, [](CanvasQuestion& q) {
            q.sourceId = test::uuidN(400);
            q.sourceAnchor = test::passageAnchor(12, QStringLiteral("light"));
        });
        f.model.setCitationsByQuestion({{test::uuidN(1), {test::makeCitation(1, 1), test::makeCitation(2, 1)}}});
        CanvasNodeCard* card = f.card(1);
        // The source pill joins the title with the page of the question's anchor, and the
        // citations are counted in one pill instead of getting one each.
        QCOMPARE(card->shownPillLabels(),
                 (QStringList{QString::fromUtf8("Optics  ·  p. 12"), QStringLiteral("2 citations")}));
        QCOMPARE(card->shownChildCount(), QStringLiteral("2"));
        // A card without children shows an empty string, not a zero.
        QCOMPARE(f.card(3)->shownChildCount(), QString());
        QVERIFY(f.card(3)->shownPillLabels().isEmpty());

        // The source comes back: the pill follows the model's sources.
        source.available = true;
        f.model.setSources({source});
        QVERIFY(card->content().sourceAvailable);
        // A source the canvas does not know: no source pill.
        f.model.setSources({});
        // The question still names its source, but the model no longer has it, so there is no
        // title to show. The citation pill is not affected.
        QCOMPARE(card->shownPillLabels(), QStringList{QStringLiteral("2 citations")});
    }

    void orbTicksOnlyWhileVisible()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* streaming = f.card(3);
        CanvasNodeCard* ready = f.card(1, QPointF(0, 250));
        f.show();
        // A painted orb frame asks the ticker for the next one, so reaching three shows that the
        // chain keeps itself going.
        QTRY_VERIFY(streaming->orbFrameCount() >= 3); // it keeps asking for frames
        QCOMPARE(ready->orbFrameCount(), 0);
        QVERIFY(!CanvasCardOrbTicker::shared().isScheduled(ready));

        // Hidden: the frame already asked for paints nothing, and nothing more is asked.
        streaming->hide();
        // Waits until the request already made has run out; only then is the frame count final and
        // fit for comparison.
        QTRY_VERIFY(!CanvasCardOrbTicker::shared().isScheduled(streaming));
        const int hiddenFrames = streaming->orbFrameCount();
        // Three intervals are long enough for further frames to show up if the card were still
        // ticking.
        QTest::qWait(3 * CanvasCardOrbTicker::frameIntervalMs);
        QCOMPARE(streaming->orbFrameCount(), hiddenFrames);
        QVERIFY(!CanvasCardOrbTicker::shared().isScheduled(streaming));

        // Shown again, it ticks again; scrolled out of the view, it stops.
        streaming->show();
        QTRY_VERIFY(streaming->orbFrameCount() >= hiddenFrames + 3);
        f.view->centerOn(5000, 5000);
        // A view cannot scroll beyond the scene's rectangle, so the first centring stops at the
        // old edge of 1000. Enlarged, the rectangle reaches 11000 and the second centring really
        // leaves the card behind.
        f.scene.setSceneRect(-1000, -1000, 12000, 12000);
        f.view->centerOn(5000, 5000);
        QTRY_VERIFY(!CanvasCardOrbTicker::shared().isScheduled(streaming));
        const int awayFrames = streaming->orbFrameCount();
        QTest::qWait(3 * CanvasCardOrbTicker::frameIntervalMs);
        QCOMPARE(streaming->orbFrameCount(), awayFrames);

        // A hidden view shows nothing either.
        f.view->centerOn(0, 0);
        // Coming back into view has to restart the orb by itself, with no change to the question.
        QTRY_VERIFY(streaming->orbFrameCount() > awayFrames);
        f.view->hide();
        QTRY_VERIFY(!CanvasCardOrbTicker::shared().isScheduled(streaming));
    }

    void farAwayCardsDrawNoOrbFrames()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        // No view is shown here; the scene is rendered straight into an image, so the counters
        // rise only when the test paints.
        CanvasNodeCard* streaming = f.card(3);
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // A whole notebook in view: a tenth of its size.
            f.scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(-1000, -1000, 2000, 2000));
        }
        // At a scale of 0.1 the card is painted, but its orb is left out and no next frame is
        // requested.
        QCOMPARE(streaming->paintCount(), 1);
        QCOMPARE(streaming->orbFrameCount(), 0);
        QVERIFY(!CanvasCardOrbTicker::shared().isScheduled(streaming));
        // Something was drawn where the card is.
        QVERIFY(image.pixelColor(100, 100) != QColor(Qt::white));
        {
            QPainter painter(&image);
            // Now 400 points fill 200 pixels, a scale of 0.5, and the orb is large enough to be
            // drawn.
            f.scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(-200, -200, 400, 400));
        }
        QCOMPARE(streaming->orbFrameCount(), 1);
    }

    void cardsOfOneLookShareTheirChrome()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        // Three questions made alike, none a child of another, so their cards differ in text but
        // not in frame.
        f.model.setQuestions({test::makeQuestion(1), test::makeQuestion(4), test::makeQuestion(5)});
        // 200 points apart with a height of 130, so the cards do not overlap.
        QList<CanvasNodeCard*> cards{f.card(1, {0, 0}), f.card(4, {0, 200}), f.card(5, {0, 400})};
        const auto render = [&f] {
            // Scene rendering keeps the proportions, so the scale is 301 / 400, about 0.75. An
            // unusual scale matters because the pictures outlive a test, and one drawn earlier at
            // the same scale would keep the count from rising.
            QImage image(301, 733, QImage::Format_ARGB32_Premultiplied); // a scale no other test draws at
            image.fill(Qt::white);
            QPainter painter(&image);
            f.scene.render(&painter, QRectF(0, 0, 301, 733), QRectF(-200, -100, 400, 600));
        };
        // The count is static and shared by all cards in the process, so only its growth from here
        // means anything.
        const int before = CanvasNodeCard::chromePictureCount();
        render();
        QCOMPARE(CanvasNodeCard::chromePictureCount(), before + 1);
        // Confirms that all three cards were really painted, so the single new picture did serve
        // them all.
        for (CanvasNodeCard* card : cards)
            QCOMPARE(card->paintCount(), 1);
        render();
        QCOMPARE(CanvasNodeCard::chromePictureCount(), before + 1);
        // A selected card has a look of its own.
        f.model.setSelectedQuestionID(test::uuidN(4));
        render();
        // One more picture for the selected look, while the two unselected cards go on using the
        // first.
        QCOMPARE(CanvasNodeCard::chromePictureCount(), before + 2);
    }

    void orbIsStillUnderReducedMotion()
    {
        using namespace tovan;
        // Replaces the override set by init() before the card exists, so the card starts out under
        // reduced motion.
        TovanMotionPreference::shared().setOverride(true);
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* streaming = f.card(3);
        f.show();
        QTRY_VERIFY(streaming->orbFrameCount() >= 1);
        // The orb is still drawn as a resting picture, but painting it asks for no further frame.
        QVERIFY(!CanvasCardOrbTicker::shared().isScheduled(streaming));
        // Motion returns: the orb moves again.
        TovanMotionPreference::shared().setOverride(false);
        // The card has to notice the changed preference and start again without being touched by
        // the test.
        QTRY_VERIFY(streaming->orbFrameCount() >= 3);
    }

    void answeredQuestionStopsTheOrb()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* card = f.card(3);
        // Some text has already arrived, and the orb goes on while the status is streaming: it is
        // the status that stops it below, not the first words.
        f.model.setStreamingText({{test::uuidN(3), QStringLiteral("partial")}});
        f.show();
        QTRY_VERIFY(card->orbFrameCount() >= 2);
        f.replace(3, [](CanvasQuestion& q) { q.answerStatus = CanvasAnswerStatus::ready; });
        QTRY_VERIFY(!CanvasCardOrbTicker::shared().isScheduled(card));
        // Read only after the ticker has dropped the card, so no frame requested earlier can still
        // raise it.
        const int frames = card->orbFrameCount();
        QTest::qWait(3 * CanvasCardOrbTicker::frameIntervalMs);
        QCOMPARE(card->orbFrameCount(), frames);
        QCOMPARE(card->toolTipAt(card->statusBadgeRect().center()), QStringLiteral("Answered"));
    }

    void statusToolTips()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        f.replace(2, [](CanvasQuestion& q) { q.answerStatus = CanvasAnswerStatus::error; });
        CanvasNodeCard* failed = f.card(2);
        QCOMPARE(failed->toolTipAt(failed->statusBadgeRect().center()), QStringLiteral("Answer failed"));
        // Away from the badge there is no tool tip, so the empty string is expected.
        QCOMPARE(failed->toolTipAt(QPointF(0, 0)), QString());
        // The top-right corner holds the badge.
        QVERIFY(failed->statusBadgeRect().right() <= 167.5 - 14 + 0.01);
        QVERIFY(failed->statusBadgeRect().top() >= -65 + 15 - 0.01);
    }

    void stateStoreIsSharedByBothForms()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* collapsed = f.card(1);
        // A second card for the same question that is never added to the scene, so the test owns
        // it. It is declared after the fixture and goes before the model and the store it uses.
        auto expanded = std::make_unique<CanvasNodeCard>(test::uuidN(1), f.model, f.states);
        expanded->setExpanded(true);
        QSignalSpy changes(&f.states, &CanvasCardStateStore::stateChanged);

        // A question with nothing stored reads as the default state.
        QCOMPARE(collapsed->cardState(), CanvasCardState{});
        // Set through the store and not through a card. The two calls change different fields, so
        // both values have to survive side by side and two signals are counted.
        f.states.setDeleteMode(test::uuidN(1), CanvasDeleteMode::promote);
        f.states.setAnswerLens(test::uuidN(1), QuestionAnswerLens::simpler);
        QCOMPARE(expanded->cardState().deleteMode, std::optional(CanvasDeleteMode::promote));
        QCOMPARE(collapsed->cardState().answerLens, QuestionAnswerLens::simpler);
        QCOMPARE(changes.count(), 2);
        f.states.setAnswerLens(test::uuidN(1), QuestionAnswerLens::simpler);
        QCOMPARE(changes.count(), 2); // unchanged: no signal

        // A card built afresh for the question finds the same state; other questions keep their own.
        delete collapsed;
        CanvasNodeCard* rebuilt = f.card(1);
        QCOMPARE(rebuilt->cardState().deleteMode, std::optional(CanvasDeleteMode::promote));
        QCOMPARE(f.card(2)->cardState(), CanvasCardState{});

        // A question that leaves the canvas forgets its state.
        f.states.retainOnly([](const QUuid& id) { return id == test::uuidN(2); });
        QCOMPARE(rebuilt->cardState(), CanvasCardState{});
        QCOMPARE(f.states.storedCount(), 0);
    }

    void editingHidesTextAndPills()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* card = f.card(1);
        // Builds the first layout, so that the count read next is a settled starting point.
        card->ensureLayout();
        const int builds = card->layoutBuildCount();
        CanvasCardState editing;
        editing.editing = true;
        editing.editText = QStringLiteral("Question 1");
        f.states.setState(test::uuidN(1), editing);
        card->ensureLayout();
        // Unlike selection, starting to edit changes what the card lays out, so one more build is
        // due.
        QCOMPARE(card->layoutBuildCount(), builds + 1);
        QCOMPARE(card->cardState().editText, QStringLiteral("Question 1"));
        // The question's lines and the child count give way during editing and come back below
        // once the flag is cleared, although the edit text stays in the state.
        QVERIFY(card->shownQuestionLines().isEmpty());
        QVERIFY(card->shownChildCount().isEmpty());
        editing.editing = false;
        f.states.setState(test::uuidN(1), editing);
        QCOMPARE(card->shownQuestionLines(), QStringList{QStringLiteral("Question 1")});
        QCOMPARE(card->shownChildCount(), QStringLiteral("2"));
    }

    void simplerAnswerTurnsTheLens()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        // Set before the card is created, so the card meets this text as its starting point and
        // not as a change.
        f.replace(1, [](CanvasQuestion& q) { q.simplerAnswerText = QStringLiteral("Old simpler"); });
        CanvasNodeCard* card = f.card(1);
        // The simpler answer it was built with does not turn the lens.
        QCOMPARE(card->cardState().answerLens, QuestionAnswerLens::answer);

        f.replace(1, [](CanvasQuestion& q) { q.simplerAnswerText = QStringLiteral("New simpler"); });
        // A simpler answer that changes while the card exists is taken as a new arrival, and the
        // card turns the shared lens to show it.
        QCOMPARE(card->cardState().answerLens, QuestionAnswerLens::simpler);

        // Puts the lens back, so that the next step can show that losing the simpler answer leaves
        // it alone.
        f.states.setAnswerLens(test::uuidN(1), QuestionAnswerLens::answer);
        f.replace(1, [](CanvasQuestion& q) { q.simplerAnswerText = std::nullopt; });
        QCOMPARE(card->cardState().answerLens, QuestionAnswerLens::answer);
        f.replace(1, [](CanvasQuestion& q) { q.simplerAnswerText = QStringLiteral("Again"); });
        // From none to some text counts as an arrival too, just like one text replacing another.
        QCOMPARE(card->cardState().answerLens, QuestionAnswerLens::simpler);
    }

    void removedQuestionKeepsItsLastContent()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        CanvasNodeCard* card = f.card(2);
        f.model.removeQuestion(test::uuidN(2));
        // The card keeps its own copy of the question, so it can still be drawn after the model
        // has dropped it.
        QCOMPARE(card->content().question.id, test::uuidN(2));
        QCOMPARE(card->content().question.questionText, QStringLiteral("Question 2"));
        // The card for question 1 is made after the removal and counts only question 3 as a child.
        QCOMPARE(f.card(1)->content().childCount, 1);
    }

    void oneIndexServesEveryCard()
    {
        using namespace tovan;
        canvasnodecard_test::CardTestFixture f;
        QList<CanvasQuestion> many;
        // Question 1 is the root and the other 199 are its children, so the list position is the
        // number less one: many[5] and cards[5] both belong to question 6.
        for (int n = 1; n <= 200; ++n)
            many.append(test::makeQuestion(n, CanvasAnswerStatus::ready, n > 1 ? std::optional(1) : std::nullopt));
        f.model.setQuestions(many);
        QList<CanvasNodeCard*> cards;
        for (int n = 1; n <= 200; ++n)
            cards.append(f.card(n));
        // The index belongs to the model and is shared by its cards. The count is read after all
        // 200 cards exist, so building them does not enter the comparison.
        CanvasCardQuestionIndex& index = CanvasCardQuestionIndex::of(f.model);
        const int rebuilds = index.rebuildCount();
        many[5].questionText = QStringLiteral("Edited");
        f.model.setQuestions(many);
        // One new snapshot costs one pass over the questions, not one for each of the 200 cards.
        QCOMPARE(index.rebuildCount(), rebuilds + 1);
        QCOMPARE(cards[5]->content().question.questionText, QStringLiteral("Edited"));
        // The count for the root comes from the rebuilt index: all 200 questions less the root
        // itself.
        QCOMPARE(cards[0]->content().childCount, 199);
    }
};

TOVAN_TEST(CanvasNodeCardTest)
#include "tst_CanvasNodeCard.moc"
