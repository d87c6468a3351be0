/*
 * Checks a popup action menu from its layout arithmetic up to real input. Data-driven tests
 * compare rectangles for each mix of rows; the others open the panel on a live window and drive it
 * with mouse, keys, wheel, application-state signals and accessibility actions. Live tests build a
 * Screen, whose string list records what ran; its delete entry also tells whether the menu was
 * still open, so one comparison checks both the call and its order. A text field there logs the
 * keys that reach it, showing which ones the menu kept.
 */
#include "TestRegistry.h"

#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/DestructiveActionMenuGeometry.h"
#include "ui-kit/DestructiveActionMenuPanel.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanPalette.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using Hosting = TovanDropdownMenuButton::PanelHosting;

namespace destructivemenutest {

// Logs a key before handing it to QLineEdit, so a test can tell a key that reached the field from
// one taken earlier by the menu, a shortcut or focus handling. The base call keeps normal typing
// working, which otherKeysCloseAndGoOn() relies on.
class KeyRecorder : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        keys.append(e->key());
        QLineEdit::keyPressEvent(e);
    }
};

// A window with the button, a plain button elsewhere and a text field.
struct Screen {
    QWidget window;
    // The window is the parent of the three controls and deletes them, so these pointers own
    // nothing. leavingCloses() may delete the button itself because a deleted child leaves its
    // parent's list.
    DestructiveActionMenuButton* button;
    QPushButton* other;
    KeyRecorder* field;
    QStringList calls;

    explicit Screen(DestructiveActionMenuButton::Configuration c = {}, QPoint at = QPoint(300, 20))
    {
        window.resize(600, 500);
        // An empty destructive title means the caller gave no texts, so all three defaults go in
        // together. The markup and the %1 in the name check that labels carry it through
        // literally, neither rendered nor used as a placeholder.
        if (c.destructiveTitle.isEmpty()) {
            c.itemName = QStringLiteral("Biology <b>%1</b>");
            c.accessibilityContext = QStringLiteral("Workspace");
            c.destructiveTitle = QStringLiteral("Delete workspace");
        }
        // Replaces whatever action the caller set. The button is looked up when the action runs,
        // so assigning it on the next line is early enough, and asking it then is what tells a
        // menu closed before the action from one still open.
        c.destructiveAction = [this] { calls << (button->isMenuOpen() ? "delete while open" : "delete"); };
        button = new DestructiveActionMenuButton(c, &window);
        button->setGeometry(QRect(at, QSize(30, 30)));
        other = new QPushButton(QStringLiteral("Elsewhere"), &window);
        other->setGeometry(20, 300, 120, 30);
        QObject::connect(other, &QPushButton::clicked, &window, [this] { calls << "other"; });
        field = new KeyRecorder(&window);
        field->setGeometry(300, 400, 200, 30);
        window.show();
        window.activateWindow();
        field->setFocus();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
    void open()
    {
        button->showMenu();
        // A failed check returns only from this helper: the failure is recorded, but the calling
        // test carries on with its next line.
        QVERIFY(button->isMenuOpen());
    }
};

} // namespace destructivemenutest

class DestructiveActionMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failure. Both
    // settings are process-wide, so a forced hosting or a dark scheme would otherwise carry over
    // into the next test.
    void cleanup()
    {
        TovanDropdownMenuButton::setPanelHostingOverride(std::nullopt);
        TovanPalette::apply(ColorScheme::light);
    }

    void geometryPerRowMix_data()
    {
        QTest::addColumn<bool>("secondary");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("detailTop");
        // 48 is the 36 high row with 6 above and below; a secondary row adds another 36 (84) and a
        // detail text adds 40 (88, or 124 with both). The -1 is a filler, since detailTop is
        // compared only when there is a detail.
        QTest::newRow("destructive only") << false << false << 48.0 << -1.0;
        QTest::newRow("with secondary") << true << false << 84.0 << -1.0;
        QTest::newRow("detail, no secondary") << false << true << 88.0 << 9.0;
        QTest::newRow("detail and secondary") << true << true << 124.0 << 9.0;
    }
    void geometryPerRowMix()
    {
        QFETCH(bool, secondary);
        QFETCH(bool, detail);
        QFETCH(double, height);
        QFETCH(double, detailTop);
        const DestructiveActionMenuGeometry g{secondary, detail};
        QCOMPARE(g.contentHeight(), height);
        QCOMPARE(g.panelSize(), QSizeF(260, height + 40));
        QCOMPARE(g.cardRect(), QRectF(20, 20, 220, height));
        // The destructive row 6 above the card's bottom; the secondary right over it.
        QCOMPARE(g.destructiveRowRect(), QRectF(0, height - 42, 220, 36));
        // QRectF's bottom() is top plus height, so touching rows share the value exactly; with
        // QRect it would be one less. In the 124 high card the rows start at 46 and 82.
        QCOMPARE(g.secondaryRowRect().bottom(), g.destructiveRowRect().top());
        if (detail) {
            QCOMPARE(g.detailRect().top(), detailTop);
            QVERIFY(g.detailRect().bottom() <= (secondary ? g.secondaryRowRect() : g.destructiveRowRect()).top());
        }
    }

    void rowParts()
    {
        const QSizeF row(220, 36);
        // The hover fill is inset 5 at the sides and 2 at top and bottom. The 18 high icon and the
        // 20 high title are both centred in 36, giving tops of 9 and 8; the title ends at 208, 12
        // short of the edge.
        QCOMPARE(DestructiveActionMenuGeometry::rowHoverRect(row), QRectF(5, 2, 210, 32));
        QCOMPARE(DestructiveActionMenuGeometry::rowIconRect(row), QRectF(14, 9, 18, 18));
        QCOMPARE(DestructiveActionMenuGeometry::rowTitleRect(row), QRectF(40, 8, 168, 20));
    }

    void placement_data()
    {
        QTest::addColumn<QRectF>("trigger");
        QTest::addColumn<QPointF>("origin");
        const QRectF frame(0, 0, 1000, 800);
        // Card right edge on the trigger's, top 4 below it: x = right − 240, y = bottom + 4 − 20.
        QTest::newRow("below") << QRectF(500, 100, 30, 30) << QPointF(290, 114);
        // Near the bottom it opens above: card bottom 4 over the trigger's top.
        QTest::newRow("flips above near the bottom") << QRectF(500, 760, 30, 30) << QPointF(290, 760 - 4 - 48 - 20);
        // At the left edge the card stays on screen.
        QTest::newRow("kept inside at the left") << QRectF(10, 100, 30, 30) << QPointF(-20, 114);
    }
    void placement()
    {
        QFETCH(QRectF, trigger);
        QFETCH(QPointF, origin);
        const DestructiveActionMenuGeometry g;
        // Opening below the trigger at 760 would need 790 + 4 + 48 = 842, past the frame's 800,
        // hence the flip. At the left the plain rule gives 40 - 240 = -200; the expected -20 puts
        // the card's edge at 0 and lets only the 20 margin hang outside.
        QCOMPARE(g.panelOrigin(trigger, QRectF(0, 0, 1000, 800)), origin);
    }

    void textsAndRows()
    {
        destructivemenutest::Screen s;
        QCOMPARE(s.button->toolTip(), QStringLiteral("Workspace actions"));
        QCOMPARE(s.button->accessibleName(), QStringLiteral("Actions for Biology <b>%1</b>"));
        s.open();
        auto* panel = s.button->menuPanel();
        QCOMPARE(panel->size(), QSize(260, 88));
        QCOMPARE(panel->destructiveRow()->title(), QStringLiteral("Delete workspace"));
        QCOMPARE(panel->destructiveRow()->symbol(), QStringLiteral("trash"));
        // Parts that aren't configured are null, not hidden widgets, so code using these accessors
        // has to check first.
        QVERIFY(!panel->secondaryRow());
        QVERIFY(!panel->detailLabel());
    }

    void secondaryNeedsTitleAndAction()
    {
        DestructiveActionMenuButton::Configuration c;
        c.itemName = QStringLiteral("Deck");
        c.accessibilityContext = QStringLiteral("Source");
        c.destructiveTitle = QStringLiteral("Delete source");
        c.secondaryAction = [] {};
        {
            destructivemenutest::Screen s(c);
            s.open();
            QVERIFY(!s.button->menuPanel()->secondaryRow());
            QCOMPARE(s.button->menuPanel()->geometry().contentHeight(), 48.0);
        }
        // Adding the title completes the pair that makes a secondary row. With the detail text the
        // card is 124 high, so the panel is 124 + 40 = 164.
        c.secondaryTitle = QStringLiteral("Retry");
        c.detailText = QStringLiteral("<i>Still processing</i>");
        destructivemenutest::Screen s(c);
        s.open();
        auto* panel = s.button->menuPanel();
        QCOMPARE(panel->secondaryRow()->symbol(), QStringLiteral("arrow.clockwise"));
        QCOMPARE(panel->detailLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(panel->detailLabel()->text(), QStringLiteral("<i>Still processing</i>"));
        QCOMPARE(panel->size(), QSize(260, 164));
    }

    void hostedAsTheDropdownIs_data()
    {
        // As ints: the hosting's metatype belongs to the dropdown's tests.
        QTest::addColumn<int>("hostingValue");
        QTest::newRow("floating window") << int(Hosting::floatingWindow);
        QTest::newRow("in-window overlay") << int(Hosting::windowOverlay);
    }
    void hostedAsTheDropdownIs()
    {
        QFETCH(int, hostingValue);
        const auto hosting = Hosting(hostingValue);
        TovanDropdownMenuButton::setPanelHostingOverride(hosting);
        destructivemenutest::Screen s;
        s.open();
        QCOMPARE(s.button->menuPanel()->isWindow(), hosting == Hosting::floatingWindow);
        // Only the overlay's position is compared, as a child widget's pos() is relative to its
        // parent while a window's is in screen coordinates. The button's right is 330 and its
        // bottom 50, so the panel goes to (90, 34).
        if (hosting == Hosting::windowOverlay)
            QCOMPARE(s.button->menuPanel()->pos(), QPoint(330 - 240, 50 + 4 - 20));
    }

    void flipsAboveNearTheBottom()
    {
        TovanDropdownMenuButton::setPanelHostingOverride(Hosting::windowOverlay);
        // The button ends at 490, so a card below would reach 490 + 4 + 48 = 542 in a window 500
        // high. Above, the panel's top is 388.
        destructivemenutest::Screen s({}, QPoint(300, 460));
        s.open();
        QCOMPARE(s.button->menuPanel()->pos(), QPoint(90, 460 - 4 - 48 - 20));
    }

    void rowClosesThenActs()
    {
        destructivemenutest::Screen s;
        s.open();
        auto* row = s.button->menuPanel()->destructiveRow();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, 18));
        QCOMPARE(s.calls, QStringList{"delete"});
        QVERIFY(!s.button->isMenuOpen());
    }

    void escapeIsSwallowed()
    {
        destructivemenutest::Screen s;
        int shortcutHits = 0;
        // Qt offers a key to shortcuts before it becomes a key press, so the menu has to claim
        // Escape at that earlier stage too; catching only the press would let this shortcut fire.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &s.window);
        connect(escape, &QShortcut::activated, &s.window, [&] { ++shortcutHits; });
        s.open();
        QTest::keyClick(s.field, Qt::Key_Escape);
        QVERIFY(!s.button->isMenuOpen());
        QCOMPARE(shortcutHits, 0);
        QVERIFY(!s.field->keys.contains(Qt::Key_Escape));
        // Closed, Escape is the window's again.
        QTest::keyClick(s.field, Qt::Key_Escape);
        QCOMPARE(shortcutHits, 1);
    }

    void otherKeysCloseAndGoOn()
    {
        destructivemenutest::Screen s;
        s.open();
        QTest::keyClick(s.field, Qt::Key_A);
        QVERIFY(!s.button->isMenuOpen());
        QCOMPARE(s.field->text(), QStringLiteral("a"));
    }

    void outsideClickClosesAndReachesItsTarget()
    {
        destructivemenutest::Screen s;
        s.open();
        QTest::mouseClick(s.other, Qt::LeftButton);
        QVERIFY(!s.button->isMenuOpen());
        QCOMPARE(s.calls, QStringList{"other"});
    }

    void scrollInsideKeepsItOpen()
    {
        destructivemenutest::Screen s;
        s.open();
        auto* card = s.button->menuPanel()->card();
        // Sent straight to a widget, so the target is chosen here rather than by the pointer. The
        // angle delta of -120 is one wheel notch; the pixel delta is left empty.
        QWheelEvent inside(QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(card, &inside);
        QVERIFY(s.button->isMenuOpen());
        QWheelEvent outside(QPointF(10, 10), s.other->mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(s.other, &outside);
        QVERIFY(!s.button->isMenuOpen());
    }

    void hoverColoursFollowTheScheme()
    {
        using Kind = ActionMenuRow::Kind;
        QCOMPARE(ActionMenuRow::hoverFill(Kind::destructive, false, ColorScheme::dark).alpha(), 0);
        QVERIFY(qAbs(ActionMenuRow::hoverFill(Kind::destructive, true, ColorScheme::light).alphaF() - 0.10) < 0.01);
        QVERIFY(qAbs(ActionMenuRow::hoverFill(Kind::destructive, true, ColorScheme::dark).alphaF() - 0.16) < 0.01);
        QCOMPARE(ActionMenuRow::hoverFill(Kind::standard, true, ColorScheme::dark).rgb(), QColor(Qt::white).rgb());
        QCOMPARE(ActionMenuRow::hoverFill(Kind::standard, true, ColorScheme::light).rgb(), QColor(Qt::black).rgb());
        QCOMPARE(WorkspaceActionPanelBackground::colors(ColorScheme::dark).shadowOpacity, 0.48);
        QCOMPARE(WorkspaceActionPanelBackground::colors(ColorScheme::light).background, QColor(Qt::white));

        // An open panel's hovered row recolours with the scheme.
        destructivemenutest::Screen s;
        s.open();
        auto* row = s.button->menuPanel()->destructiveRow();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(row, &enter);
        QVERIFY(row->isHovered());
        // Sets light explicitly so that the first colour doesn't depend on the scheme in force;
        // after the switch the fill must differ without a new enter event.
        TovanPalette::apply(ColorScheme::light);
        const QColor light = row->hoverFill();
        TovanPalette::apply(ColorScheme::dark);
        QVERIFY(row->hoverFill() != light);
        QVERIFY(s.button->isMenuOpen());
    }

    void hiddenWhileTheApplicationIsInactive()
    {
        destructivemenutest::Screen s;
        s.open();
        // Emitting the signal by hand leaves the real application state alone, so the menu has to
        // act on the signal's argument. Open and visible are separate states: the panel hides but
        // still counts as open, which is how it can come back unasked.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!s.button->menuPanel()->isVisible());
        QVERIFY(s.button->isMenuOpen());
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(s.button->menuPanel()->isVisible());
    }

    // Tab reaches the button (a click leaves focus where it was); Return, Space, the menu key and
    // Shift+F10 open the panel with its top row current; the arrows move that row and Return or
    // Space chooses it, closing the panel first; focus stays on the button throughout.
    void keyboardOpensMovesAndChooses_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("choose");
        QTest::newRow("Return, chosen by Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << int(Qt::Key_Return);
        QTest::newRow("Space, chosen by Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << int(Qt::Key_Space);
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier) << int(Qt::Key_Enter);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << int(Qt::Key_Return);
    }
    void keyboardOpensMovesAndChooses()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, choose);
        KeyboardFocusRing::install();
        DestructiveActionMenuButton::Configuration c;
        c.itemName = QStringLiteral("Mitosis");
        c.accessibilityContext = QStringLiteral("Notebook");
        c.destructiveTitle = QStringLiteral("Delete notebook");
        c.secondaryTitle = QStringLiteral("Open notebook");
        // Declared before the Screen so that it outlives the button whose action refers to it.
        QStringList opened;
        c.secondaryAction = [&opened] { opened << QStringLiteral("open"); };
        destructivemenutest::Screen s(c);
        QTest::mouseClick(s.button, Qt::LeftButton);
        QVERIFY(s.field->hasFocus());
        QVERIFY(!s.button->currentRow());
        s.button->closeMenu();
        // Tab order follows creation order, button, other, field, so Tab from the field wraps
        // round to the button.
        QTest::keyClick(s.field, Qt::Key_Tab);
        QVERIFY(s.button->hasFocus());

        QTest::keyClick(s.button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(s.button->isMenuOpen());
        DestructiveActionMenuPanel* panel = s.button->menuPanel();
        QCOMPARE(s.button->currentRow(), panel->secondaryRow());
        QVERIFY(panel->secondaryRow()->isKeyboardCurrent());
        // With two rows, Down goes from the first to the second and then wraps to the first, and
        // Up wraps back to the second. Moving also has to clear the mark on the row left behind.
        QTest::keyClick(s.button, Qt::Key_Down);
        QCOMPARE(s.button->currentRow(), panel->destructiveRow());
        QVERIFY(!panel->secondaryRow()->isKeyboardCurrent());
        QTest::keyClick(s.button, Qt::Key_Down); // wraps
        QCOMPARE(s.button->currentRow(), panel->secondaryRow());
        QTest::keyClick(s.button, Qt::Key_Up);
        QCOMPARE(s.button->currentRow(), panel->destructiveRow());
        QTest::keyClick(s.button, Qt::Key_Home);
        QCOMPARE(s.button->currentRow(), panel->secondaryRow());
        QTest::keyClick(s.button, Qt::Key_End);
        QCOMPARE(s.button->currentRow(), panel->destructiveRow());
        // The menu key again leaves it open (Return and Space choose).
        if (key != Qt::Key_Return && key != Qt::Key_Space) {
            QTest::keyClick(s.button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QVERIFY(s.button->isMenuOpen());
            QCOMPARE(s.button->currentRow(), panel->destructiveRow());
        }

        QTest::keyClick(s.button, Qt::Key(choose));
        QCOMPARE(s.calls, QStringList{"delete"});
        QVERIFY(opened.isEmpty());
        QVERIFY(!s.button->isMenuOpen());
        QVERIFY(s.button->hasFocus());
        // Still empty even though Tab was sent to the field: QWidget turns Tab into a focus change
        // before keyPressEvent(). So a recorded key here would be one the menu let through.
        QVERIFY(s.field->keys.isEmpty());
    }

    // Escape and Tab close a panel opened from the keyboard; Tab goes on to the next control.
    void keyboardLeavesThePanel()
    {
        KeyboardFocusRing::install();
        destructivemenutest::Screen s;
        s.button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.button, Qt::Key_Return);
        QVERIFY(s.button->isMenuOpen());
        QCOMPARE(s.button->currentRow(), s.button->menuPanel()->destructiveRow());
        QTest::keyClick(s.button, Qt::Key_Escape);
        QVERIFY(!s.button->isMenuOpen());
        QVERIFY(s.button->hasFocus());
        QVERIFY(s.calls.isEmpty());
        QTest::keyClick(s.button, Qt::Key_Space);
        QVERIFY(s.button->isMenuOpen());
        // Unlike Escape, Tab isn't kept: it closes the panel and moves the focus to the control
        // created after the button.
        QTest::keyClick(s.button, Qt::Key_Tab);
        QVERIFY(!s.button->isMenuOpen());
        QVERIFY(s.other->hasFocus());
        QVERIFY(s.calls.isEmpty());
    }

    // The button reads as a menu button named for its item, expanded while open; each row as a
    // button named by its title whose press runs it.
    void readAsAMenuButton()
    {
        destructivemenutest::Screen s;
        // Qt's accessibility cache owns the interface, so it isn't deleted here. state() is asked
        // again after the menu opens since it returns a copy of the flags.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(s.button);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Actions for Biology <b>%1</b>"));
        QCOMPARE(button->text(QAccessible::Description), QStringLiteral("Workspace actions"));
        QVERIFY(button->state().focusable);
        QVERIFY(button->state().hasPopup);
        QVERIFY(button->state().collapsed && !button->state().expanded);
        QAccessibleActionInterface* actions = button->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        QVERIFY(s.button->isMenuOpen());
        QVERIFY(button->state().expanded && !button->state().collapsed);

        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(s.button->menuPanel()->destructiveRow());
        QVERIFY(row);
        QCOMPARE(row->role(), QAccessible::Button);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Delete workspace"));
        QVERIFY(row->actionInterface());
        row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(s.calls, QStringList{"delete"});
        QVERIFY(!s.button->isMenuOpen());
    }

    void leavingCloses()
    {
        auto s = std::make_unique<destructivemenutest::Screen>();
        s->open();
        // QPointer turns null if the panel is deleted with the button, so the check accepts either
        // a deleted panel or a hidden one.
        QPointer<DestructiveActionMenuPanel> panel = s->button->menuPanel();
        delete s->button;
        QVERIFY(!panel || !panel->isVisible());
    }
};

TOVAN_TEST(DestructiveActionMenuTest)
#include "tst_DestructiveActionMenu.moc"
