#include "MindMapScreenRig.h"
#include "TestRegistry.h"

#include "mindmap/view/MindMapToolbar.h"
#include "ui-kit/KeyboardFocusRing.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::mindmap;

namespace tst_mindmapkeyboard {

const QStringList twoBranches{"1:0 Energy", "2<1:0 Work", "3<1:1 Heat", "4<2:0 Force"};

// The map's stops after the map itself, in Tab order.
const QStringList stops{"Close mind map", "Collapse all branches", "Fit map to window", "Reset view", "Search map",
                        "Zoom out",       "Zoom in",               "Use dark appearance", "Go home"};

// The map laid over a page that has a control of its own, as the notebook canvas hosts it.
struct HostedMap {
    QWidget host;
    QPushButton* behind = new QPushButton(QStringLiteral("Behind the map"), &host);
    MindMapScreenRig rig; // after the host: the screen goes before its parent

    HostedMap()
    {
        rig.repository.principles.push(reply(twoBranches));
        host.resize(1200, 800);
        FirstPrinciplesMindMapScreen& screen = rig.make();
        screen.setParent(&host);
        screen.setGeometry(host.rect());
        host.show();
        QApplication::setActiveWindow(&host);
        behind->setFocus();
        screen.setFocus(Qt::OtherFocusReason);
        MindMapScreenRig::settle();
    }
    FirstPrinciplesMindMapScreen& screen() const { return *rig.screen; }
    static QWidget* focus() { return QApplication::focusWidget(); }
    static QString focusName()
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(focus());
        return face ? face->text(QAccessible::Name) : QString();
    }
    static void tab(bool forward = true)
    {
        QTest::keyClick(focus(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
    }
    // Tabs from the map until the named control has focus; false when a whole round misses it.
    bool tabTo(const QString& name)
    {
        for (int i = 0; i <= stops.size() + 1; ++i) {
            if (focusName() == name && focus() != screen().canvas())
                return true;
            tab();
        }
        return false;
    }
};

} // namespace tst_mindmapkeyboard

using namespace tst_mindmapkeyboard;

class tst_MindMapKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Tab and Shift+Tab go round the map and its nine controls, in reading order, and never reach
    // the page behind; every stop is a named button that a screen reader can press.
    void tabGoesRoundTheMapsOwnControls()
    {
        HostedMap map;
        FirstPrinciplesMindMapScreen& screen = map.screen();
        QCOMPARE(HostedMap::focus(), screen.canvas());
        QStringList forward;
        for (int i = 0; i < stops.size(); ++i) {
            HostedMap::tab();
            QWidget* stop = HostedMap::focus();
            QVERIFY(stop != map.behind);
            QVERIFY(screen.isAncestorOf(stop));
            forward << HostedMap::focusName();
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stop);
            QCOMPARE(face->role(), QAccessible::Button);
            QVERIFY(face->state().focusable);
            QVERIFY(face->state().focused);
            QVERIFY(face->actionInterface());
            QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }
        QCOMPARE(forward, stops);
        HostedMap::tab();
        QCOMPARE(HostedMap::focus(), screen.canvas());

        QStringList backward;
        for (int i = 0; i < stops.size(); ++i) {
            HostedMap::tab(false);
            QVERIFY(HostedMap::focus() != map.behind);
            backward.prepend(HostedMap::focusName());
        }
        QCOMPARE(backward, stops);
    }

    // Escape closes the map from any stop, also after a whole round of Tabs.
    void escapeClosesTheMapFromEveryStop_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("fullRoundFirst");
        for (const QString& stop : stops)
            QTest::newRow(qPrintable(stop)) << stop << false;
        QTest::newRow("the map after a round of Tabs") << QString() << true;
    }
    void escapeClosesTheMapFromEveryStop()
    {
        QFETCH(QString, stop);
        QFETCH(bool, fullRoundFirst);
        HostedMap map;
        if (fullRoundFirst) {
            for (int i = 0; i <= stops.size(); ++i)
                HostedMap::tab();
            QCOMPARE(HostedMap::focus(), map.screen().canvas());
        } else {
            QVERIFY2(map.tabTo(stop), qPrintable(stop));
        }
        QTest::keyClick(HostedMap::focus(), Qt::Key_Escape);
        QCOMPARE(map.rig.exits, QStringList{QStringLiteral("close")});
    }

    // The search control pressed by keyboard opens the field with focus; Tab leaves it for the next
    // control (which closes the search), and Escape in the field closes the search, not the map.
    void theSearchWorksByKeyboard()
    {
        HostedMap map;
        FirstPrinciplesMindMapScreen& screen = map.screen();
        KeyboardFocusRing& ring = KeyboardFocusRing::install();
        QVERIFY(map.tabTo(QStringLiteral("Search map")));
        QCOMPARE(ring.ringedWidget(), HostedMap::focus());
        QTest::keyClick(HostedMap::focus(), Qt::Key_Return);
        QVERIFY(screen.searchVisible());
        QCOMPARE(HostedMap::focus(), screen.toolbar()->searchField());
        QTest::keyClicks(HostedMap::focus(), QStringLiteral("heat"));
        QTest::keyClick(HostedMap::focus(), Qt::Key_Escape);
        QVERIFY(!screen.searchVisible());
        QVERIFY(map.rig.exits.isEmpty());

        screen.showSearch();
        QCOMPARE(HostedMap::focus(), screen.toolbar()->searchField());
        HostedMap::tab();
        QCOMPARE(HostedMap::focusName(), QStringLiteral("Zoom out"));
        QVERIFY(!screen.searchVisible());
        const double zoom = screen.model().viewport().zoom;
        QTest::keyClick(HostedMap::focus(), Qt::Key_Space);
        QVERIFY(screen.model().viewport().zoom < zoom);
    }
};

TOVAN_TEST(tst_MindMapKeyboard)
#include "tst_MindMapKeyboard.moc"
