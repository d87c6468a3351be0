/*
 * Checks how popup windows look with and without a compositing desktop. An override stands in for
 * the desktop's answer, so both cases run on one machine. A plain widget shows the rule in detail:
 * translucent where blending is possible, otherwise opaque with a mask in the shape of the card.
 * The dropdown and the destructive action menu are then opened as floating windows and must follow
 * the same rule.
 */
#include "TestRegistry.h"

#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/DestructiveActionMenuPanel.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanDropdownMenuPanel.h"
#include "ui-kit/TranslucentPopup.h"

#include <QTest>

using namespace tovan;
using Hosting = TovanDropdownMenuButton::PanelHosting;

namespace translucentpopuptest {

// The kit's two menus opened as floating windows, their panels returned for a look.
QWidget* openDropdown(QWidget& window)
{
    // Three short rows stay below the limit of eight. The button is a child of the window, so it
    // lives as long as the window and needs no delete here.
    TovanDropdownMenuConfiguration c;
    for (const char* id : {"a", "b", "c"}) {
        TovanDropdownMenuOption o;
        o.id = QString::fromLatin1(id);
        o.title = o.id;
        o.isEnabled = true;
        c.options << o;
    }
    c.maximumVisibleRows = 8;
    auto* dropdown = new TovanDropdownMenuButton(c, &window);
    dropdown->setGeometry(20, 20, 240, 36);
    dropdown->show();
    dropdown->showMenu();
    return dropdown->menuPanel();
}

QWidget* openDestructiveMenu(QWidget& window)
{
    DestructiveActionMenuButton::Configuration c;
    c.itemName = QStringLiteral("Deck");
    c.accessibilityContext = QStringLiteral("Notebook");
    c.destructiveTitle = QStringLiteral("Delete notebook");
    // The menu is only looked at and no entry is chosen, so an empty action is enough.
    c.destructiveAction = [] {};
    auto* button = new DestructiveActionMenuButton(c, &window);
    button->setGeometry(300, 20, 30, 30);
    button->show();
    button->showMenu();
    return button->menuPanel();
}

} // namespace translucentpopuptest

using namespace translucentpopuptest;

class TranslucentPopupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // Both overrides are static and would otherwise carry over into whatever test runs next in
        // this process.
        TranslucentPopup::setTranslucencyOverride(std::nullopt);
        TovanDropdownMenuButton::setPanelHostingOverride(std::nullopt);
    }

    void theOverrideAnswersForTheDesktop()
    {
        TranslucentPopup::setTranslucencyOverride(false);
        QVERIFY(!TranslucentPopup::translucencyAvailable());
        TranslucentPopup::setTranslucencyOverride(true);
        QVERIFY(TranslucentPopup::translucencyAvailable());
        // Off X11 (here: the headless platform) windows always composite.
        TranslucentPopup::setTranslucencyOverride(std::nullopt);
        QVERIFY(TranslucentPopup::translucencyAvailable());
    }

    void aWindowWithoutCompositorIsOpaqueAndCutToItsCard_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<bool>("window");
        QTest::addColumn<bool>("translucent");
        QTest::addColumn<bool>("cut");
        QTest::newRow("window, compositor") << true << true << true << false;
        QTest::newRow("window, no compositor") << false << true << false << true;
        // A child widget is blended by Qt into its parent's own surface, so a missing compositor
        // does not matter: it stays translucent and needs no mask.
        QTest::newRow("inside a window, no compositor") << false << false << true << false;
    }
    void aWindowWithoutCompositorIsOpaqueAndCutToItsCard()
    {
        QFETCH(bool, compositor);
        QFETCH(bool, window);
        QFETCH(bool, translucent);
        QFETCH(bool, cut);
        TranslucentPopup::setTranslucencyOverride(compositor);
        // The host is declared before the popup so that the popup goes first and leaves its
        // parent. In the other order the host would delete a child that lives on the stack.
        QWidget host;
        QWidget popup(window ? nullptr : &host, window ? Qt::Tool | Qt::FramelessWindowHint : Qt::Widget);
        // Preparation comes before show(), because a translucent background has to be requested
        // before the native window is created.
        TranslucentPopup::prepare(&popup, TranslucentPopup::roundedCard(12, 10));
        popup.resize(200, 100);
        popup.show();
        QCOMPARE(popup.testAttribute(Qt::WA_TranslucentBackground), translucent);
        QCOMPARE(TranslucentPopup::isCutToShape(&popup), cut);
        if (!cut)
            return;
        // The mask is the card: not its shadow margin, not its rounded corners; it follows a resize.
        const QRegion mask = popup.mask();
        // The card keeps a margin of 12 and corners of radius 10. (5, 50) lies in the margin. (13,
        // 13) is inside the card's rectangle but about 12.7 from the corner's centre at (22, 22),
        // so the rounding cuts it off. (30, 13) is past the corner, on the straight edge.
        QVERIFY(mask.contains(QPoint(100, 50)));
        QVERIFY(!mask.contains(QPoint(5, 50)));
        QVERIFY(!mask.contains(QPoint(13, 13)));
        QVERIFY(mask.contains(QPoint(30, 13)));
        // A margin of 12 on each side leaves 200 - 24 = 176 by 100 - 24 = 76.
        QCOMPARE(mask.boundingRect(), QRect(12, 12, 176, 76));
        popup.resize(300, 100);
        // Only the width grew, so the mask must now be 300 - 24 = 276 wide, with no second call to
        // prepare.
        QCOMPARE(popup.mask().boundingRect(), QRect(12, 12, 276, 76));
    }

    // The kit's floating menus draw a card with a shadow around it; with no compositor they are
    // drawn opaque, cut to the card.
    void theKitMenusFollowTheCompositor_data()
    {
        // 0 opens the dropdown and 1 the destructive action menu.
        QTest::addColumn<int>("menu");
        QTest::addColumn<bool>("compositor");
        QTest::newRow("dropdown, compositor") << 0 << true;
        QTest::newRow("dropdown, no compositor") << 0 << false;
        QTest::newRow("row actions, compositor") << 1 << true;
        QTest::newRow("row actions, no compositor") << 1 << false;
    }
    void theKitMenusFollowTheCompositor()
    {
        QFETCH(int, menu);
        QFETCH(bool, compositor);
        TranslucentPopup::setTranslucencyOverride(compositor);
        // The dropdown can host its panel in more than one way, and only a window of its own is
        // affected by the compositor. The destructive menu has no such switch here, so the
        // isWindow() check below covers both.
        TovanDropdownMenuButton::setPanelHostingOverride(Hosting::floatingWindow);
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* panel = menu == 0 ? openDropdown(window) : openDestructiveMenu(window);
        QVERIFY(panel && panel->isWindow() && panel->isVisible());
        // Exactly one of the two must hold: a translucent window without a mask, or an opaque one
        // cut to its card.
        QCOMPARE(panel->testAttribute(Qt::WA_TranslucentBackground), compositor);
        QCOMPARE(TranslucentPopup::isCutToShape(panel), !compositor);
        if (compositor)
            return;
        // The corner of the panel, in its shadow margin, is not part of the window.
        QVERIFY(!panel->mask().contains(QPoint(2, 2)));
        QVERIFY(panel->mask().contains(panel->rect().center()));
    }
};

TOVAN_TEST(TranslucentPopupTest)

#include "tst_TranslucentPopup.moc"
