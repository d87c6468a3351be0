#include "TestRegistry.h"

#include "CanvasLayerWindowRig.h"
#include "CanvasModelFixtures.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/layer/CanvasBranchJunctionItem.h"
#include "canvas/view/layer/CanvasEdgeItem.h"
#include "canvas/view/layer/NotebookCanvasCards.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "ui-kit/CanvasCardFocusRing.h"
#include "ui-kit/CanvasCardKeyboard.h"
#include "ui-kit/KeyboardFocusRing.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace tst_canvascardwindow {

// One root with far more children than a view shows, each with a follow-up of its own: 1, then
// 2 to 201, each n with its child 1000 + n.
constexpr int childCount = 200;

QList<CanvasQuestion> wideNotebook()
{
    QList<CanvasQuestion> list{makeQuestion(1)};
    for (int n = 2; n <= childCount + 1; ++n) {
        list << makeQuestion(n, CanvasAnswerStatus::ready, 1);
        list << makeQuestion(1000 + n, CanvasAnswerStatus::ready, n, n % 7 ? CanvasEdgeType::followup : CanvasEdgeType::tangent);
    }
    return list;
}

QList<int> allQuestions()
{
    QList<int> all{1};
    for (int n = 2; n <= childCount + 1; ++n)
        all << n << 1000 + n;
    return all;
}

// Every answer cites a passage, so every card has a pill to tell.
NotebookCanvasSnapshot citedSnapshot(const QList<CanvasQuestion>& list)
{
    NotebookCanvasSnapshot snapshot = makeSnapshot(list);
    for (qsizetype i = 0; i < list.size(); ++i) {
        CanvasCitation c = makeCitation(int(i), 0);
        c.id = QUuid::createUuidV5(uuidN(7), QString::number(i));
        c.questionId = list[i].id;
        snapshot.citations.append(c);
    }
    return snapshot;
}

struct WideCanvas : CanvasLayerWindowRig {
    explicit WideCanvas(const QList<CanvasQuestion>& list = wideNotebook()) : CanvasLayerWindowRig(citedSnapshot(list)) {}
    QRectF view() const { return QRectF(layer->viewport()->rect()); }
    // Where a question's card is drawn, made or not, in view points.
    QRectF shown(int n) const { return layer->cards().cardViewRect(uuidN(n)); }
    CanvasWorldPoint centre(int n) const { return layer->visibleNodes().value(uuidN(n)).center; }
    void centreOn(CanvasWorldPoint at, double zoom = 1)
    {
        CanvasViewport v;
        v.zoom = zoom;
        v.offset = {view().width() / 2 - at.x * zoom, view().height() / 2 - at.y * zoom};
        state.setViewport(v);
    }
    // Every shown question whose card meets the view has one (and, when somebody's parent, its
    // junction); none lies past the release band but the kept ones; far fewer are made than shown.
    bool itemsFollowTheView(const QSet<int>& kept = {}) const
    {
        const double far = NotebookCanvasLayer::releaseMargin + 1;
        const QRectF around = view().adjusted(-far, -far, far, far);
        int made = 0;
        for (int n : allQuestions()) {
            const QRectF at = shown(n);
            const CanvasNodeCard* card = layer->cardItem(uuidN(n));
            const CanvasBranchJunctionItem* junction = layer->junctionItem(uuidN(n));
            made += card != nullptr;
            if (at.intersects(view()) && (!card || !card->isVisible())) {
                qWarning("no card for %d in view", n);
                return false;
            }
            if (at.intersects(view()) && n < 1000 && !junction) {
                qWarning("no junction for %d in view", n);
                return false;
            }
            if (!at.intersects(around) && ((card && !kept.contains(n)) || junction)) {
                qWarning("an item for %d far from the view", n);
                return false;
            }
            // A card stands where its node is.
            if (card && card->pos() != QPointF(centre(n).x, centre(n).y)) {
                qWarning("card %d is not at its node", n);
                return false;
            }
        }
        return made < int(allQuestions().size()) / 3;
    }
    void mouse(QEvent::Type type, QPointF at)
    {
        QWidget* surface = layer->viewport();
        QMouseEvent e(type, at, surface->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &e);
    }
};

// The questions and the saved places a drag leads to, laid out afresh; and the curves between
// them drawn afresh, in screen points at zoom 1.
struct Fresh {
    CanvasLayoutAlgorithm::Arrangement arrangement;
    QList<CanvasEdgeStroke> strokes;
};
Fresh freshLayout(const NotebookCanvasModel& model, const QSet<QUuid>& collapsed)
{
    Fresh fresh;
    fresh.arrangement = CanvasLayoutAlgorithm::arrange(model.questions());
    const QSet<QUuid> hidden = CanvasLayoutAlgorithm::subtreeIDs(model.questions(), collapsed);
    CanvasIdMap<CanvasNodeLayout> visible;
    for (auto it = fresh.arrangement.nodes.cbegin(); it != fresh.arrangement.nodes.cend(); ++it)
        if (!hidden.contains(it.key()))
            visible.insert(it.key(), it.value());
    const QHash<QUuid, QUuid> parents = CanvasLayoutAlgorithm::parentMap(model.questions());
    canvasEdgeGeometry::Inputs in;
    in.questions = &model.questions();
    in.parentMap = &parents;
    in.nodes = &visible;
    in.directions = &fresh.arrangement.directions;
    in.selectedID = model.selectedQuestionID();
    fresh.strokes = canvasEdgeGeometry::strokes(in);
    return fresh;
}

} // namespace tst_canvascardwindow

using namespace tst_canvascardwindow;

class tst_CanvasCardWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A notebook far larger than the view makes cards and junctions only near it; they are made as
    // the view pans or zooms onto their questions and released once it has gone far from them.
    void itemsAreMadeAsTheyComeIntoView()
    {
        WideCanvas canvas;
        QVERIFY(canvas.itemsFollowTheView());
        const int lowest = childCount + 1;
        QVERIFY(!canvas.layer->cardItem(uuidN(lowest)));
        canvas.centreOn(canvas.centre(lowest));
        QVERIFY(canvas.layer->cardItem(uuidN(lowest)));
        QVERIFY(canvas.layer->junctionItem(uuidN(lowest)));
        QVERIFY(canvas.itemsFollowTheView());
        CanvasViewport v = canvas.state.viewport();
        v.zoomBy(0.35, canvas.view().center());
        canvas.state.setViewport(v);
        QVERIFY(canvas.itemsFollowTheView());
        canvas.centreOn(canvas.centre(1));
        QVERIFY(!canvas.layer->cardItem(uuidN(lowest)));
        QVERIFY(!canvas.layer->junctionItem(uuidN(lowest)));
        QVERIFY(canvas.itemsFollowTheView());
        // A resize shows more of the canvas: the cards there are made.
        canvas.window.resize(1000, 1640);
        canvas.layer->resize(1000, 1600);
        QVERIFY(canvas.itemsFollowTheView());
    }

    // What the learner works with keeps its card wherever the view goes: the selected card, the
    // keyboard's, one with its editor open. A card released far from the view comes back as it was.
    void workedCardsStayAndReleasedOnesComeBackAsTheyWere()
    {
        WideCanvas canvas;
        const int marked = 12, editing = 13, keyboard = 14;
        canvas.centreOn(canvas.centre(marked));
        canvas.model.setSelectedQuestionID(uuidN(marked));
        canvas.layer->cardStates().setEditing(uuidN(editing), true);
        canvas.layer->cardStates().setEditText(uuidN(editing), QStringLiteral("Half a new text"));
        canvas.layer->cardStates().setAnswerLens(uuidN(15), QuestionAnswerLens::simpler);
        canvas.layer->setFocus(Qt::TabFocusReason);
        canvas.keys().focusCard(uuidN(keyboard), true);
        for (int n : {marked, editing, keyboard, 15})
            QVERIFY(canvas.layer->cardItem(uuidN(n)));
        const CanvasNodeCardContent before = canvas.layer->cardItem(uuidN(15))->content();

        canvas.centreOn(canvas.centre(childCount + 1));
        for (int n : {marked, editing, keyboard})
            QVERIFY2(canvas.layer->cardItem(uuidN(n)), qPrintable(QString::number(n)));
        QVERIFY(!canvas.layer->cardItem(uuidN(15)));
        QVERIFY(canvas.itemsFollowTheView({marked, editing, keyboard}));
        // The keyboard's ring still hangs on its card.
        QVERIFY(canvas.keys().ring());
        QCOMPARE(canvas.keys().ring()->parentItem(), canvas.layer->cardItem(uuidN(keyboard)));

        canvas.centreOn(canvas.centre(marked));
        const CanvasNodeCard* again = canvas.layer->cardItem(uuidN(15));
        QVERIFY(again);
        QCOMPARE(again->content(), before);
        QCOMPARE(again->cardState().answerLens, QuestionAnswerLens::simpler);
        QCOMPARE(canvas.layer->cardItem(uuidN(editing))->cardState().editText, QStringLiteral("Half a new text"));
        QVERIFY(canvas.layer->cardItem(uuidN(marked))->isQuestionSelected());
    }

    // The keyboard and a screen reader reach every question, made or not: one Tab stop, End goes to
    // the last card in reading order, which is made, ringed and brought into view; each card has
    // its accessible object with its name and what its pills say.
    void theKeyboardAndScreenReaderReachEveryCard()
    {
        WideCanvas canvas;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(canvas.layer);
        QVERIFY(face->childCount() >= int(allQuestions().size()));
        const QUuid last = canvas.keys().order().last();
        QVERIFY(!canvas.layer->cardItem(last));
        QAccessibleInterface* far = canvas.keys().cardInterface(last);
        QVERIFY(far);
        QVERIFY(!far->text(QAccessible::Name).isEmpty());
        const QString unmade = far->text(QAccessible::Description);
        QVERIFY2(unmade.contains(QStringLiteral("1 saved answer citation")), qPrintable(unmade));
        QVERIFY(far->state().offscreen);

        QTest::keyClick(canvas.before, Qt::Key_Tab);
        QVERIFY(canvas.layer->hasFocus());
        QTest::keyClick(canvas.layer, Qt::Key_End);
        QCOMPARE(canvas.keys().currentCard(), std::optional(last));
        QVERIFY(canvas.layer->cardItem(last));
        QVERIFY(canvas.keys().ring());
        QCOMPARE(canvas.keys().ring()->parentItem(), canvas.layer->cardItem(last));
        QVERIFY(canvas.view().contains(canvas.layer->cards().cardViewRect(last)));
        // The same words once the card is made.
        QCOMPARE(canvas.keys().cardInterface(last)->text(QAccessible::Description), unmade);
        QVERIFY(!canvas.keys().cardInterface(last)->state().offscreen);
        // And back up the column by arrows, one card at a time, each ringed on its own card.
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(canvas.layer, Qt::Key_Up);
            const QUuid at = *canvas.keys().currentCard();
            QVERIFY(at != last);
            QVERIFY(canvas.keys().ring());
            QCOMPARE(canvas.keys().ring()->parentItem(), canvas.layer->cardItem(at));
        }
        QVERIFY(canvas.itemsFollowTheView({}));
    }

    // A far question's junction is in the accessible tree before its item is made, and a screen
    // reader's press collapses the branch with none made; the keyboard's junction is made when
    // focus comes onto it and stays made, ringed, wherever the view goes.
    void farJunctionsAreReachedAndTheKeyboardsStaysMade()
    {
        WideCanvas canvas;
        const int lowest = childCount + 1;
        const QUuid id = uuidN(lowest);
        QVERIFY(!canvas.layer->junctionItem(id));
        QAccessibleInterface* card = canvas.keys().cardInterface(id);
        QVERIFY(card);
        QCOMPARE(card->childCount(), 1);
        QAccessibleInterface* junction = card->child(0);
        QCOMPARE(junction->text(QAccessible::Name), QStringLiteral("Collapse children of Question %1").arg(lowest));
        QVERIFY(junction->state().offscreen);
        junction->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(canvas.state.collapsedBranchIDs().contains(id));
        QVERIFY(!canvas.layer->junctionItem(id));
        QVERIFY(junction->state().collapsed);

        canvas.layer->setFocus(Qt::TabFocusReason);
        canvas.keys().focusCard(id, true);
        QTest::keyClick(canvas.layer, Qt::Key_Tab);
        QVERIFY(canvas.layer->junctionItem(id));
        QVERIFY(junction->state().focused);
        QVERIFY(!junction->state().offscreen);
        QCOMPARE(canvas.keys().ring()->parentItem(), canvas.layer->junctionItem(id));

        canvas.centreOn(canvas.centre(1));
        QVERIFY(!canvas.view().intersects(canvas.shown(lowest)));
        QVERIFY(canvas.layer->junctionItem(id));
        QVERIFY(canvas.keys().ring());
        QCOMPARE(canvas.keys().ring()->parentItem(), canvas.layer->junctionItem(id));
        QTest::keyClick(canvas.layer, Qt::Key_Space);
        QVERIFY(!canvas.state.collapsedBranchIDs().contains(id));
        QVERIFY(junction->state().expanded);
    }

    // Opening a question far from the view (a search result, a citation) makes its card and focuses
    // it; leaving focus brings the overview's cards back around it.
    void openingAFarQuestionMakesItsCard()
    {
        WideCanvas canvas;
        const int far = 1000 + childCount;
        QVERIFY(!canvas.layer->cardItem(uuidN(far)));
        canvas.model.focusQuestion(uuidN(far));
        CanvasNodeCard* card = canvas.layer->cardItem(uuidN(far));
        QVERIFY(card);
        QVERIFY(card->isExpanded());
        QVERIFY(card->isVisible());
        QVERIFY(canvas.view().intersects(canvas.layer->cards().cardViewRect(uuidN(far))));
        // In focus no other card is shown.
        for (CanvasNodeCard* other : canvas.layer->cardItems())
            QCOMPARE(other->isVisible(), other == card);
        canvas.layer->deselectCanvas();
        QVERIFY(canvas.itemsFollowTheView({far}));
    }

    // A drag moves the card and what it carries as a new layout of the saved places would place
    // them, curves and cards included, wherever the card was dragged from.
    void aDragGivesWhatANewLayoutGives_data()
    {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<QList<int>>("savedBefore"); // questions with a saved place of their own
        QTest::addColumn<QList<int>>("collapsed");
        QTest::newRow("the root, carrying everything") << 1 << QList<int>{} << QList<int>{};
        QTest::newRow("a child, carrying its follow-up") << 5 << QList<int>{} << QList<int>{};
        QTest::newRow("a card whose follow-up has its own place") << 6 << QList<int>{1006} << QList<int>{};
        QTest::newRow("with a branch collapsed") << 1 << QList<int>{7} << QList<int>{4, 9};
    }
    void aDragGivesWhatANewLayoutGives()
    {
        QFETCH(int, dragged);
        QFETCH(QList<int>, savedBefore);
        QFETCH(QList<int>, collapsed);
        QList<CanvasQuestion> list = wideNotebook();
        for (CanvasQuestion& q : list)
            for (int n : savedBefore)
                if (q.id == uuidN(n)) {
                    q.layoutX = 1500.25 + n;
                    q.layoutY = -200.5;
                }
        WideCanvas canvas(list);
        QSet<QUuid> folded;
        for (int n : collapsed)
            folded.insert(uuidN(n));
        canvas.state.setCollapsedBranchIDs(folded);
        canvas.centreOn(canvas.centre(dragged), 0.7);
        const QPointF press = canvas.state.viewport().viewPoint(canvas.centre(dragged));
        canvas.mouse(QEvent::MouseButtonPress, press);
        for (int step = 1; step <= 6; ++step) {
            canvas.mouse(QEvent::MouseMove, press + QPointF(7.5 * step, -3.25 * step));
            const Fresh fresh = freshLayout(canvas.model, folded);
            QCOMPARE(canvas.layer->arrangement().nodes, fresh.arrangement.nodes);
            QCOMPARE(canvas.model.arrangement(std::nullopt).nodes, fresh.arrangement.nodes);
            QCOMPARE(canvas.layer->edgeItem()->strokes(), fresh.strokes);
            for (const CanvasNodeCard* card : canvas.layer->cardItems()) {
                const CanvasWorldPoint at = fresh.arrangement.nodes.value(card->questionID()).center;
                QCOMPARE(card->pos(), QPointF(at.x, at.y));
            }
            QVERIFY(canvas.itemsFollowTheView({dragged}));
        }
        canvas.mouse(QEvent::MouseButtonRelease, press + QPointF(45, -19.5));
        QVERIFY(canvas.itemsFollowTheView({dragged}));
    }
};

TOVAN_TEST(tst_CanvasCardWindow)
#include "tst_CanvasCardWindow.moc"
