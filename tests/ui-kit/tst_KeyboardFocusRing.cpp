/*
 * Drives the keyboard focus ring through real windows and checks when it shows, where it is drawn,
 * how it follows or leaves its control, and how Return presses a focused button. Most cases build
 * a small window, wait until it is active, move focus by a reason or by key and mouse events, and
 * then compare ringedWidget() and the drawn widget with the control expected. The ring is shared
 * and reached through install(), so what one window did can matter to the next. The drawn part is
 * a widget inside the window, found there by its object name. Focus depends on an active window,
 * so the wait has to come before the first focus change.
 */
#include "FocusIndicatorContrast.h"
#include "TestRegistry.h"

#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanPalette.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <optional>

using namespace tovan;

namespace {
namespace focusringtest {

// A control that paints itself, as most of the application's do.
class PaintedButton : public QAbstractButton {
public:
    // StrongFocus takes focus by Tab and by click, whatever the style gives buttons by default;
    // the cases need both. The size is set by hand because the class offers no size hint.
    explicit PaintedButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        resize(120, 40);
    }

protected:
    // QAbstractButton leaves this pure virtual. The empty body shows nothing for focus, so an
    // indicator seen around the control comes from the ring.
    void paintEvent(QPaintEvent*) override {}
};

// A window with three controls, created in the order Tab visits them: field, first, second, then
// field again. The window is declared first because the others take it as their parent, and it
// deletes them when the stage goes.
struct Stage {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    PaintedButton* first = new PaintedButton(&window);
    QPushButton* second = new QPushButton(QStringLiteral("Second"), &window);

    Stage()
    {
        // Installed before the window has focus to give, so the ring is there for the first focus
        // change.
        KeyboardFocusRing::install();
        window.resize(400, 200);
        // Fixed places, without a layout, make the geometry predictable. At least 20 pixels lie
        // between neighbours (first ends at 100, second starts at 120), so a ring around one does
        // not reach the other.
        field->setGeometry(10, 10, 200, 28);
        first->move(10, 60);
        second->setGeometry(10, 120, 120, 32);
        window.show();
        // Only asks for activation, which may arrive later; each case still waits for the active
        // window itself.
        window.activateWindow();
    }
    // Null as long as no ring widget exists in this window; the search goes through all levels of
    // children.
    QWidget* ring() const { return window.findChild<QWidget*>(QStringLiteral("keyboardFocusRing")); }
};

} // namespace focusringtest
} // namespace

class KeyboardFocusRingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each data row, a failed one too, so a case that switched to the dark scheme does
    // not leave it for the next.
    void cleanup() { TovanPalette::apply(ColorScheme::light); }

    // Focus moved by keys shows the ring, focus moved by anything else does not. The window coming
    // back is false here by its reason alone; theRingComesBackWithItsWindow covers the control
    // that was ringed before.
    void reasons_data()
    {
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::addColumn<bool>("ring");
        QTest::newRow("Tab") << Qt::TabFocusReason << true;
        QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason << true;
        QTest::newRow("a shortcut") << Qt::ShortcutFocusReason << true;
        QTest::newRow("a click") << Qt::MouseFocusReason << false;
        QTest::newRow("the window coming back") << Qt::ActiveWindowFocusReason << false;
        QTest::newRow("a popup closing") << Qt::PopupFocusReason << false;
        QTest::newRow("the program") << Qt::OtherFocusReason << false;
    }
    // Asks the rule twice: first as the plain function of the reason, then through a real focus
    // change on a shown window, so the two cannot drift apart.
    void reasons()
    {
        QFETCH(Qt::FocusReason, reason);
        QFETCH(bool, ring);
        QCOMPARE(KeyboardFocusRing::showsRingFor(reason), ring);
        focusringtest::Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        stage.first->setFocus(reason);
        QCOMPARE(KeyboardFocusRing::install().ringedWidget() == stage.first, ring);
    }

    // Tab walks the ring from control to control around each one, never over it, a text field
    // too; a click takes the ring away.
    void tabMovesTheRingAroundEachControl()
    {
        focusringtest::Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        // The start has no ring of its own, so the first ring seen must come from the Tab that
        // follows.
        stage.field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.field, Qt::Key_Tab);
        QTRY_VERIFY(stage.first->hasFocus());
        KeyboardFocusRing& ring = KeyboardFocusRing::install();
        QCOMPARE(ring.ringedWidget(), stage.first);
        QWidget* drawn = stage.ring();
        QVERIFY(drawn && drawn->isVisible());
        // The ring lies outside the control by its gap and its width, 3 pixels together. For the
        // first button at (10, 60), 120 by 40, that gives a ring widget at (7, 57), 126 by 46.
        const int outset = KeyboardFocusRing::gap + KeyboardFocusRing::width;
        QCOMPARE(drawn->geometry(), stage.first->geometry().adjusted(-outset, -outset, outset, outset));
        // The mask holds the band only: the control's own middle stays uncovered and clickable.
        const QPoint middle = stage.first->geometry().center() - drawn->pos();
        QVERIFY(!drawn->mask().contains(middle));
        // The point (63, 1) lies in the top band of the 126 pixel wide ring. Without this check an
        // empty mask would pass the one before.
        QVERIFY(drawn->mask().contains(QPoint(drawn->width() / 2, 1)));
        // The mask frees the control's middle; this attribute lets clicks on the band itself
        // through to what lies under it.
        QVERIFY(drawn->testAttribute(Qt::WA_TransparentForMouseEvents));

        // The pointer found earlier is kept on purpose: within a window the same ring widget moves
        // from control to control.
        QTest::keyClick(stage.first, Qt::Key_Tab);
        QTRY_VERIFY(stage.second->hasFocus());
        QCOMPARE(ring.ringedWidget(), stage.second);
        QCOMPARE(drawn->geometry(), stage.second->geometry().adjusted(-outset, -outset, outset, outset));

        // The second button is last in the Tab order, so Tab goes round to the field.
        QTest::keyClick(stage.second, Qt::Key_Tab);
        QTRY_VERIFY(stage.field->hasFocus());
        QCOMPARE(ring.ringedWidget(), stage.field);
        QCOMPARE(drawn->geometry(), stage.field->geometry().adjusted(-outset, -outset, outset, outset));

        QTest::keyClick(stage.field, Qt::Key_Tab);
        QTRY_VERIFY(stage.first->hasFocus());
        // The button already has focus, so the press brings no focus change with it: the ring has
        // to go because of the press itself. The check stands before the release, since the press
        // alone must be enough.
        QTest::mousePress(stage.first, Qt::LeftButton);
        QCOMPARE(ring.ringedWidget(), nullptr);
        QTest::mouseRelease(stage.first, Qt::LeftButton);
    }

    // Focus that comes back with its window (a sheet closed over it) shows the ring again where it
    // was shown before; a control that only had focus from a click stays without it.
    void theRingComesBackWithItsWindow_data()
    {
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::addColumn<bool>("ring");
        QTest::newRow("focused by Tab") << Qt::TabFocusReason << true;
        QTest::newRow("focused by a click") << Qt::MouseFocusReason << false;
    }
    // The ring has to remember, for a window that loses focus, whether its control was ringed. Qt
    // gives the focus back with the window's own reason, which by itself shows no ring, so only
    // that memory can tell the two rows apart.
    void theRingComesBackWithItsWindow()
    {
        QFETCH(Qt::FocusReason, reason);
        QFETCH(bool, ring);
        focusringtest::Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        stage.first->setFocus(reason);
        {
            // A window of its own, without a parent. The end of the block destroys it, which
            // stands for closing the sheet.
            QWidget sheet;
            auto* inside = new QLineEdit(&sheet);
            sheet.show();
            sheet.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            // Focus set by the program shows no ring in the sheet, so ringedWidget() must be null
            // while the sheet is in front: the first window's ring does not linger.
            inside->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(inside->hasFocus());
            QCOMPARE(KeyboardFocusRing::install().ringedWidget(), nullptr);
        }
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QTRY_VERIFY(stage.first->hasFocus());
        QCOMPARE(KeyboardFocusRing::install().ringedWidget() == stage.first, ring);
        // Moved on by the program inside the window, it does not come back to the first either.
        stage.second->setFocus(Qt::OtherFocusReason);
        // The reason is given by hand, as if the window had just come back. The program's move to
        // the second button must have ended what was remembered for the first.
        stage.first->setFocus(Qt::ActiveWindowFocusReason);
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), nullptr);
    }

    // The control with focus goes (a page replaced): Qt hands its focus on to the next control as
    // Tab would. After a click that is the pointer's focus, without the ring, for the one ring and
    // for a control that rings itself by the reason; after a key it is the keyboard's.
    void focusHandedOnFromAControlThatWent_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("after a click") << false;
        QTest::newRow("after a key") << true;
    }
    // Tells the rows apart by the last input before the control went: a click, or a click followed
    // by a key. It does so twice, first with the ring as judge, then with a control that asks
    // showsRingFor() itself, and both must agree.
    void focusHandedOnFromAControlThatWent()
    {
        QFETCH(bool, byKeys);
        // Rings itself, as the application's painted lists do.
        class SelfRinging : public QPushButton {
        public:
            using QPushButton::QPushButton;
            // Empty until focus first arrives, so a control that never got focus fails the
            // comparison instead of passing as false.
            std::optional<bool> ringed;

        protected:
            void focusInEvent(QFocusEvent* event) override
            {
                // Noted at the moment focus arrives, as a control that paints its own ring would
                // do it.
                ringed = KeyboardFocusRing::showsRingFor(event->reason());
                QPushButton::focusInEvent(event);
            }
        };
        focusringtest::Stage stage;
        // Created after the stage's controls, so it follows the second button in the Tab order:
        // first, second, self, field.
        auto* self = new SelfRinging(QStringLiteral("Third"), &stage.window);
        self->setGeometry(200, 120, 120, 32);
        // The stage's window is already shown, and a child added to a visible parent stays hidden
        // until it is shown itself.
        self->show();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        // Sent to the window instead of the widget, so the click goes through Qt's window events
        // and finds its control by position. For the first button the middle (59, 19) becomes (69,
        // 79) in the window.
        const auto click = [&](QWidget* widget) {
            QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, widget->mapTo(&stage.window, widget->rect().center()));
        };
        click(stage.first);
        QTRY_VERIFY(stage.first->hasFocus());
        // Shift alone neither moves focus nor presses the button; it only makes a key the last
        // input.
        if (byKeys)
            QTest::keyClick(stage.first, Qt::Key_Shift);
        // Hiding the control that has focus is what makes Qt pass the focus on.
        stage.first->hide();
        QTRY_VERIFY(stage.second->hasFocus());
        QCOMPARE(KeyboardFocusRing::install().ringedWidget() == stage.second, byKeys);

        // Makes the pointer the last input again, so the second round does not inherit the key
        // from the first.
        click(stage.second);
        if (byKeys)
            QTest::keyClick(stage.second, Qt::Key_Shift);
        stage.second->hide();
        QTRY_VERIFY(self->hasFocus());
        QCOMPARE(self->ringed, std::optional(byKeys));
        // Tab after it all is the keyboard's.
        QTest::keyClick(self, Qt::Key_Tab);
        QTRY_VERIFY(stage.field->hasFocus());
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), static_cast<QWidget*>(stage.field));
    }

    // A sheet opened by keyboard rings its first control, and its Tab stops; the window under it
    // still rings its own control when the sheet goes.
    void aSheetRingsItsControlAndTheWindowKeepsItsOwn()
    {
        focusringtest::Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        stage.first->setFocus(Qt::TabFocusReason);
        KeyboardFocusRing& ring = KeyboardFocusRing::install();
        QCOMPARE(ring.ringedWidget(), stage.first);
        {
            QWidget sheet;
            auto* close = new focusringtest::PaintedButton(&sheet);
            auto* other = new QPushButton(QStringLiteral("Other"), &sheet);
            other->move(0, 60);
            sheet.show();
            // Called before the sheet is known to be active. The ring has to be there once
            // activation has brought the focus to the control.
            KeyboardFocusRing::giveKeyboardFocus(close);
            sheet.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            QTRY_VERIFY(close->hasFocus());
            QCOMPARE(ring.ringedWidget(), close);
            QTest::keyClick(close, Qt::Key_Tab);
            QTRY_VERIFY(other->hasFocus());
            QCOMPARE(ring.ringedWidget(), other);
            // The sheet has two stops, so the second Tab comes round to the first one.
            QTest::keyClick(other, Qt::Key_Tab);
            QTRY_VERIFY(close->hasFocus());
            QCOMPARE(ring.ringedWidget(), close);
        }
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QTRY_VERIFY(stage.first->hasFocus());
        // Nothing here sets focus again: the ring on the first button comes from the Tab focus it
        // had before the sheet opened.
        QCOMPARE(ring.ringedWidget(), stage.first);
    }

    // A ringed control can move or hide without a focus change, so the ring has to watch the
    // control too.
    void theRingFollowsItsControl()
    {
        focusringtest::Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        stage.second->setFocus(Qt::TabFocusReason);
        QWidget* drawn = stage.ring();
        QVERIFY(drawn);
        stage.second->move(200, 40);
        // Checked at once, without waiting for events: the ring must move together with its
        // control. From (200, 40) it goes to (197, 37).
        QCOMPARE(drawn->pos(), QPoint(200, 40) - QPoint(3, 3));
        // Hidden, it leaves the ring; focus, and a ring with it, may go on to the next control.
        stage.second->hide();
        QWidget* ringed = KeyboardFocusRing::install().ringedWidget();
        QVERIFY(ringed != stage.second);
        QVERIFY(!drawn->isVisible() || (ringed && ringed->hasFocus()));
    }

    // A control scrolled half out of its scroll area has its ring only where it shows.
    void aScrolledControlKeepsItsRingInsideTheView()
    {
        KeyboardFocusRing::install();
        QWidget window;
        window.resize(300, 200);
        auto* area = new QScrollArea(&window);
        // The view is 100 pixels high and the button reaches from 80 to 120, so its lower half is
        // cut off. The window goes on below the area, and an uncut ring would be seen there.
        area->setGeometry(0, 0, 300, 100);
        auto* content = new QWidget;
        content->resize(280, 400);
        auto* button = new focusringtest::PaintedButton(content);
        button->move(20, 80);
        area->setWidget(content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Focus is set directly because Tab inside a scroll area would scroll the button into view
        // and leave nothing cut off.
        button->setFocus(Qt::TabFocusReason);
        QWidget* drawn = window.findChild<QWidget*>(QStringLiteral("keyboardFocusRing"));
        QVERIFY(drawn && drawn->isVisible());
        // Brings both to the window's coordinates: the viewport by mapTo(), the mask, which counts
        // from the ring widget's own corner, by adding that widget's position.
        const QRect viewport(area->viewport()->mapTo(&window, QPoint(0, 0)), area->viewport()->size());
        QVERIFY(viewport.contains(drawn->mask().boundingRect().translated(drawn->pos())));
    }

    void optingOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ring");
        QTest::newRow("a painted button") << "painted" << true;
        QTest::newRow("one that draws its own focus") << "own" << false;
        QTest::newRow("a text field: its caret alone is hard to find") << "field" << true;
        QTest::newRow("a text to select") << "reading" << true;
        QTest::newRow("a check box") << "check" << true;
    }
    // The window is never shown and nothing gets focus: wantsRing() judges the control by itself.
    void optingOut()
    {
        QFETCH(QString, kind);
        QFETCH(bool, ring);
        QWidget window;
        QWidget* control = nullptr;
        if (kind == QLatin1String("field")) {
            control = new QLineEdit(&window);
        } else if (kind == QLatin1String("reading")) {
            auto* text = new QPlainTextEdit(QStringLiteral("An answer"), &window);
            // Has to come before the interaction flags, because setReadOnly() sets flags of its
            // own and would replace them.
            text->setReadOnly(true);
            text->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
            control = text;
        } else if (kind == QLatin1String("check")) {
            control = new QCheckBox(QStringLiteral("Include"), &window);
        } else {
            control = new focusringtest::PaintedButton(&window);
            // The painted and the own row use the same class and differ only in this property, so
            // the property alone decides.
            if (kind == QLatin1String("own"))
                control->setProperty(KeyboardFocusRing::ownFocusProperty, true);
        }
        QCOMPARE(KeyboardFocusRing::wantsRing(control), ring);
    }

    // The ring stands out from the window: at least 3:1 in both schemes.
    void contrast_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void contrast()
    {
        QFETCH(ColorScheme, scheme);
        TovanPalette::apply(scheme);
        // Neither colour call names a scheme, so both are read after the scheme has been applied.
        const double ratio = TovanPalette::contrastRatio(KeyboardFocusRing::ringColor(), TovanPalette::windowBackground());
        QVERIFY2(ratio >= 3.0, qPrintable(QString::number(ratio)));
        QVERIFY2(TovanPalette::contrastRatio(KeyboardFocusRing::ringColor(), TovanPalette::controlBackground()) >= 3.0,
                 "against a control's surface too");
    }

    // Drawn over a surface of its own (a toolbar, a card), the ring is lifted against that surface,
    // read from what is painted under it: 3:1 on it in both schemes, whatever its colour.
    void theRingStandsOutFromTheSurfaceUnderIt_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QColor>("surface");
        // Four surfaces in each of the two schemes. The palette colours name their scheme, because
        // the rows are built before the test applies it.
        for (const auto& [name, scheme] : {std::pair{"light", ColorScheme::light}, std::pair{"dark", ColorScheme::dark}}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, the window").arg(QLatin1String(name))))
                << scheme << TovanPalette::color(SemanticColor::windowBackground, scheme);
            QTest::newRow(qPrintable(QStringLiteral("%1, a toolbar of the accent's lightness").arg(QLatin1String(name))))
                << scheme << QColor(110, 110, 110);
            QTest::newRow(qPrintable(QStringLiteral("%1, a surface in the accent").arg(QLatin1String(name))))
                << scheme << TovanPalette::color(SemanticColor::accent, scheme);
            QTest::newRow(qPrintable(QStringLiteral("%1, a light card").arg(QLatin1String(name)))) << scheme << QColor(236, 236, 240);
        }
    }
    void theRingStandsOutFromTheSurfaceUnderIt()
    {
        QFETCH(ColorScheme, scheme);
        QFETCH(QColor, surface);
        TovanPalette::apply(scheme);
        focusringtest::Stage stage;
        // Fills itself when painted and leaves its palette as it is, so its colour has to be
        // learnt from the painted pixels.
        class Surface : public QWidget {
        public:
            Surface(QColor fill, QWidget* parent) : QWidget(parent), m_fill(fill) {}

        protected:
            void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_fill); }

        private:
            QColor m_fill;
        };
        // The surface only just larger than the ring, far from the window's corner.
        auto* bar = new Surface(surface, &stage.window);
        // Leaves 6 pixels around the button: 6 + 124 + 6 is 136 and 6 + 40 + 6 is 52. The ring
        // takes 3 of them, so a thin band of the surface still shows outside it.
        bar->setGeometry(230, 120, 136, 52);
        bar->show();
        // setParent() hides the widget and moves it to the new parent's corner, so its place, its
        // size and show() have to follow.
        stage.first->setParent(bar);
        stage.first->move(6, 6);
        stage.first->resize(124, 40);
        stage.first->show();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        stage.field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.field, Qt::Key_Tab);
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), stage.first);
        const test::FocusContrast contrast = test::focusIndicatorContrast(stage.first);
        QVERIFY2(contrast.standsOut(), qPrintable(contrast.describe()));
    }

    // Return and Enter press the focused button as Space does; with a modifier, or on a text
    // field, they do not.
    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return on a painted button") << "painted" << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
        // Qt marks the keypad's Enter with a modifier of its own, so that one must not count as a
        // modifier held down.
        QTest::newRow("keypad Enter on a tool button") << "tool" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
        QTest::newRow("Return on a push button") << "push" << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
        QTest::newRow("Ctrl+Return is not a press") << "painted" << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
        QTest::newRow("a disabled button") << "disabled" << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 0;
    }
    // The click count is compared exactly: a press answered both by the button and by the ring's
    // handling would give 2 and fail.
    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, clicks);
        KeyboardFocusRing::install();
        QWidget window;
        QAbstractButton* button = nullptr;
        if (kind == QLatin1String("tool"))
            button = new QToolButton(&window);
        else if (kind == QLatin1String("push"))
            button = new QPushButton(QStringLiteral("Go"), &window);
        else
            button = new focusringtest::PaintedButton(&window);
        // Set for each kind, since tool buttons and push buttons have other defaults and some
        // styles leave buttons out.
        button->setFocusPolicy(Qt::StrongFocus);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus(Qt::TabFocusReason);
        // Disabled only after it had focus, because a disabled widget cannot take it. The key is
        // then sent to the button directly.
        if (kind == QLatin1String("disabled"))
            button->setEnabled(false);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key(key), modifiers);
        QCOMPARE(clicked.size(), clicks);
    }

    void returnTogglesAFocusedCheckBoxAndLeavesTextFieldsAlone()
    {
        KeyboardFocusRing::install();
        QWidget window;
        auto* box = new QCheckBox(QStringLiteral("Include"), &window);
        auto* field = new QLineEdit(&window);
        field->move(0, 40);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(box->isChecked());
        // One returnPressed shows that the field still receives the key and that it is not taken
        // for a button press.
        QSignalSpy returned(field, &QLineEdit::returnPressed);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(returned.size(), 1);
        // Still checked: the Return typed in the field did not toggle the box back.
        QVERIFY(box->isChecked());
    }
};

TOVAN_TEST(KeyboardFocusRingTest)
#include "tst_KeyboardFocusRing.moc"
