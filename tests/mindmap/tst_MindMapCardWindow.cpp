#include "MindMapScreenRig.h"
#include "TestRegistry.h"

#include "mindmap/view/MindMapCanvasCards.h"
#include "mindmap/view/MindMapHomeButton.h"
#include "ui-kit/CanvasCardFocusRing.h"
#include "ui-kit/CanvasCardKeyboard.h"
#include "ui-kit/KeyboardFocusRing.h"

#include <QAccessible>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::mindmap;

namespace tst_mindmapcardwindow {

// One parent with far more children than a view shows: "Concept 2" to "Concept 301".
constexpr int childCount = 300;

struct WideMap {
    MindMapScreenRig rig;

    WideMap()
    {
        KeyboardFocusRing::install();
        QStringList concepts{QStringLiteral("1:0 Parent")};
        for (int n = 2; n <= childCount + 1; ++n)
            concepts << QStringLiteral("%1<1:%2 Concept %1").arg(n).arg(n - 2);
        rig.repository.principles.push(reply(concepts));
        rig.show();
    }
    FirstPrinciplesMindMapScreen& screen() const { return *rig.screen; }
    MindMapCanvas& canvas() const { return rig.canvas(); }
    FirstPrinciplesMindMapViewModel& model() const { return screen().model(); }
    CanvasCardKeyboard& keys() const { return screen().canvasCards()->keyboard(); }
    QRectF view() const { return QRectF(canvas().viewport()->rect()); }
    // Where a concept's card is drawn, made or not, in view points.
    QRectF shown(int n) const { return screen().canvasCards()->cardViewRect(pid(n)); }
    // The child laid out farthest below the parent.
    int lowest() const
    {
        int low = 2;
        for (int n = 3; n <= childCount + 1; ++n)
            if (model().layout().points.value(pid(n)).anchor.y > model().layout().points.value(pid(low)).anchor.y)
                low = n;
        return low;
    }
    void centreOn(int n) const
    {
        const CanvasWorldPoint at = model().layout().points.value(pid(n)).anchor;
        CanvasViewport v = model().viewport();
        v.offset = {view().width() / 2 - at.x * v.zoom, view().height() / 2 - at.y * v.zoom};
        model().setViewport(v);
        MindMapScreenRig::settle();
    }
    // Every concept whose card meets the view has one, and no card lies far outside it but the
    // keyboard's and the selected one.
    bool cardsFollowTheView() const
    {
        QSet<QUuid> kept;
        if (const std::optional<QUuid> focused = keys().currentCard())
            kept.insert(*focused);
        if (const std::optional<QUuid> selected = model().presentation().selectedNodeID)
            kept.insert(*selected);
        const double far = MindMapCanvas::releaseMargin + 1;
        const QRectF around = view().adjusted(-far, -far, far, far);
        for (int n = 1; n <= childCount + 1; ++n) {
            const QRectF at = shown(n);
            if (at.intersects(view()) && !canvas().card(pid(n))) {
                qWarning("no card for %d in view", n);
                return false;
            }
            if (canvas().card(pid(n)) && !kept.contains(pid(n)) && !at.intersects(around)) {
                qWarning("a card for %d far from the view", n);
                return false;
            }
        }
        return canvas().cards().size() < childCount / 2;
    }
};

} // namespace tst_mindmapcardwindow

using namespace tst_mindmapcardwindow;

class tst_MindMapCardWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A wide branch makes only the cards near the view; a card is made as the view pans or zooms
    // onto its concept and released once the view has gone far from it.
    void cardsAreMadeAsTheyComeIntoView()
    {
        WideMap map;
        QVERIFY(map.cardsFollowTheView());
        const int low = map.lowest();
        QVERIFY(!map.canvas().card(pid(low)));
        map.centreOn(low);
        QVERIFY(map.canvas().card(pid(low)));
        QVERIFY(map.cardsFollowTheView());
        CanvasViewport v = map.model().viewport();
        v.zoomBy(0.4, map.view().center());
        map.model().setViewport(v);
        QVERIFY(map.cardsFollowTheView());
        map.centreOn(1);
        QVERIFY(!map.canvas().card(pid(low)));
        QVERIFY(map.cardsFollowTheView());
    }

    // The keyboard reaches every concept, also one that has no card yet: the card is made, ringed
    // and brought into view; the accessible tree lists every concept, made or not.
    void theKeyboardReachesAConceptWithoutACard()
    {
        WideMap map;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(map.screen().canvas());
        QVERIFY(face->childCount() >= childCount + 1);
        map.screen().homeButton()->setFocus(Qt::OtherFocusReason);
        map.canvas().setFocus(Qt::TabFocusReason);
        const QUuid last = map.keys().order().last();
        QVERIFY(!map.canvas().card(last));
        QVERIFY(map.keys().cardInterface(last));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(map.keys().currentCard(), std::optional(last));
        QVERIFY(map.canvas().card(last));
        QVERIFY(map.keys().ring());
        QCOMPARE(map.keys().ring()->parentItem(), map.canvas().card(last));
        QVERIFY(map.view().contains(map.canvas().cardRect(last)));
        // And back up the branch by arrows, one sibling at a time, each ringed on its card.
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            const QUuid at = *map.keys().currentCard();
            QVERIFY(at != last);
            QVERIFY(map.keys().ring());
            QCOMPARE(map.keys().ring()->parentItem(), map.canvas().card(at));
        }
        QVERIFY(map.cardsFollowTheView());
    }

    // A card released far from the view comes back as it was (selected, marked by the search); the
    // selected card and the keyboard's are kept wherever the view goes.
    void aReleasedCardComesBackAsItWas()
    {
        WideMap map;
        map.centreOn(10);
        map.model().select(pid(10));
        map.model().setSearchText(QStringLiteral("Concept 11"));
        MindMapScreenRig::settle();
        QVERIFY(map.canvas().card(pid(10)) && map.canvas().card(pid(11)) && map.canvas().card(pid(12)));
        const MindMapNodeView::Inputs selectedBefore = map.canvas().card(pid(10))->inputs();
        const MindMapNodeView::Inputs markedBefore = map.canvas().card(pid(11))->inputs();
        QVERIFY(selectedBefore.selected);
        QVERIFY(markedBefore.highlighted);
        map.keys().focusCard(pid(12), false);

        map.centreOn(map.lowest());
        QVERIFY(!map.canvas().card(pid(11)));
        QVERIFY(map.canvas().card(pid(10)));
        QVERIFY(map.canvas().card(pid(12)));
        QVERIFY(map.cardsFollowTheView());

        map.centreOn(10);
        QVERIFY(map.canvas().card(pid(11)));
        QCOMPARE(map.canvas().card(pid(11))->inputs(), markedBefore);
        QCOMPARE(map.canvas().card(pid(10))->inputs(), selectedBefore);
        QCOMPARE(map.canvas().card(pid(11))->titleLines(), QStringList{QStringLiteral("Concept 11")});
    }
};

TOVAN_TEST(tst_MindMapCardWindow)
#include "tst_MindMapCardWindow.moc"
