/*
 * Drives the welcome screen, the sign-in screen and the question garden as real widgets, sending
 * them synthetic clicks, keys and hover events and then reading back geometry, colours, focus,
 * selection and accessible data. Each slot builds its own widgets, so no selection or counter
 * carries over from one to the next. The motion override and the palette are shared by the whole
 * process, so init turns reduced motion on before each run and cleanup resets both. Where a size
 * depends on the window, several checks take the expected figure from the layout functions, which
 * ties the widgets to that arithmetic.
 */
#include "KitPrinting.h"
#include "TestRegistry.h"

#include "app/signin/SignInLayout.h"
#include "app/signin/TovanQuestionGarden.h"
#include "app/signin/TovanSignInScreen.h"
#include "app/signin/TovanWelcomeScreen.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanLeafMark.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanTextBlock.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using tovan::ColorScheme;
using tovan::TovanQuestionGarden;
using tovan::TovanSignInScreen;
using tovan::TovanWelcomeScreen;


namespace signinscreenstest {

// Sends the hover event straight to the widget, so the result doesn't depend on where the real
// pointer is. A null point means the centre, so a caller can't ask for the exact corner (0, 0).
// sendEvent delivers at once, and the effect can be checked on the next line.
void enter(QWidget* widget, QPointF at = {})
{
    if (at.isNull())
        at = QRectF(widget->rect()).center();
    // The event carries the same spot three times, in the coordinates of the widget, its window
    // and the screen, as a real one would.
    QEnterEvent event(at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
}

// The counterpart of enter. The tests call it before a second enter so that the widget sees a
// complete leave and return.
void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// Twice as wide as high, so the height expected for scaled artwork is simply half its width.
QImage sampleImage()
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// A screen in a shown window, with a counter for each action.
struct SignInFixture {
    // Owns the screen below as its child, so the fixture needs no destructor. The callbacks
    // capture the fixture's address, and this member also keeps the fixture from being copied or
    // moved away from under them.
    QWidget window;
    TovanSignInScreen* screen = nullptr;
    int backs = 0;
    int signIns = 0;
    int cancels = 0;

    // The defaults give a window wide enough for the side-by-side form, no attempt running, no
    // error and the first question open.
    explicit SignInFixture(QSize size = {980, 680}, bool signingIn = false, std::optional<QString> error = {},
                           std::optional<int> selection = 0)
    {
        window.resize(size);
        // The callbacks only count. Nothing here starts or ends an attempt in answer to a click,
        // so a test has to call setSigningIn itself, in the part of the screen's owner.
        screen = new TovanSignInScreen(QImage(), signingIn, error, [this] { ++backs; }, [this] { ++signIns; },
                                       selection, [this] { ++cancels; }, &window);
        // The window has no layout, so the screen gets its size by hand, and before show so that
        // it is first shown at the tested size.
        screen->setGeometry(window.rect());
        window.show();
    }
    QAbstractButton* google() const { return screen->googleButton(); }
};

} // namespace signinscreenstest

class SignInScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each data row as well as before each plain slot. With motion
    // reduced, scales and colours reach their end value at once and can be compared directly after
    // the event that changes them.
    void init() { tovan::TovanMotionPreference::shared().setOverride(true); }
    // QTest runs this even when a check has failed and returned early, so a motion override set
    // inside one slot can't leak into the next.
    void cleanup()
    {
        tovan::TovanMotionPreference::shared().setOverride(std::nullopt);
        tovan::TovanPalette::apply(ColorScheme::light);
    }

    // ---- welcome screen ----

    void welcomeColoursFollowTheScheme_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QColor>("wordmark");
        QTest::addColumn<double>("brightness");
        QTest::newRow("light") << ColorScheme::light << QColor::fromRgbF(0.12f, 0.38f, 0.25f) << 0.0;
        QTest::newRow("dark") << ColorScheme::dark << QColor::fromRgbF(0.5f, 0.7f, 0.54f) << 0.18;
    }
    void welcomeColoursFollowTheScheme()
    {
        QFETCH(ColorScheme, scheme);
        QFETCH(QColor, wordmark);
        QFETCH(double, brightness);
        QWidget window;
        // Set before the screen is built, so the first two checks see the colours chosen at
        // construction, and the later ones those chosen on a change.
        window.setPalette(tovan::TovanPalette::palette(scheme));
        // Declared after the window, so it is destroyed first and takes itself off the window's
        // list of children. In the other order the window would delete an object that lives on the
        // stack.
        TovanWelcomeScreen screen(QImage(), [] {}, false, &window);
        // With no fixed colour set, value_or yields an invalid QColor, which fails the comparison
        // instead of reading an empty optional.
        QCOMPARE(screen.wordmark()->style().fixedColor.value_or(QColor()), wordmark);
        QCOMPARE(screen.leafMark()->brightness(), brightness);
        // Switching the scheme under a shown screen recolours it.
        const ColorScheme other = scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
        // The palette is set on the window only. The screen has to pick it up as a child, and
        // before this call returns, because no event loop runs before the checks.
        window.setPalette(tovan::TovanPalette::palette(other));
        QCOMPARE(screen.wordmark()->style().fixedColor.value_or(QColor()), TovanWelcomeScreen::wordmarkColor(other));
        QCOMPARE(screen.leafMark()->brightness(), TovanWelcomeScreen::leafBrightness(other));
    }

    void leafBrightnessLiftsEveryComponent()
    {
        const QColor base = tovan::TovanLeafMark::bodyColor();
        const QColor lifted = tovan::TovanLeafMark::bodyColor(0.18);
        // The tolerance allows for the rounding of components inside QColor. The difference can
        // only be 0.18 if the base component leaves that much room below 1.
        QVERIFY(std::abs(lifted.redF() - base.redF() - 0.18) < 0.01);
        QVERIFY(std::abs(lifted.greenF() - base.greenF() - 0.18) < 0.01);
        QVERIFY(std::abs(lifted.blueF() - base.blueF() - 0.18) < 0.01);
        // A lift of 2 takes each component past 1, and they must stop there, which makes plain
        // white.
        QCOMPARE(tovan::TovanLeafMark::foldColor(2.0), QColor::fromRgbF(1, 1, 1));
    }

    void continueOncePerReturnOrClick()
    {
        QWidget window;
        int calls = 0;
        auto* screen = new TovanWelcomeScreen(QImage(), [&] { ++calls; }, false, &window);
        window.resize(560, 440);
        screen->setGeometry(window.rect());
        window.show();
        // Key presses are only a fair test once the window is active, so the slot waits for that
        // and fails here, not later with a puzzling count.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Sent to the window and not to the button, so it is the screen's own handling of Return
        // that is checked.
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(calls, 1);
        QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
        QCOMPARE(calls, 2);
        QCOMPARE(screen->continueButton()->accessibleName(), QStringLiteral("Continue"));
        // A screen being switched away from gives the key up.
        screen->setReturnKeyEnabled(false);
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(calls, 2);
    }

    void continueTakesTheAccentOnHover()
    {
        QWidget window;
        auto* screen = new TovanWelcomeScreen(QImage(), [] {}, false, &window);
        window.resize(700, 500);
        screen->setGeometry(window.rect());
        window.show();
        QColor rest = tovan::TovanPalette::color(tovan::SemanticColor::label, ColorScheme::light);
        // Multiplies the alpha the label colour already has and doesn't replace it, so the
        // expectation holds for a translucent label too.
        rest.setAlphaF(rest.alphaF() * 0.75f);
        QCOMPARE(screen->continueForeground(), rest);
        QCOMPARE(screen->continueButton()->cursor().shape(), Qt::PointingHandCursor);
        signinscreenstest::enter(screen->continueButton());
        // Reduce motion: the change is immediate.
        QCOMPARE(screen->continueForeground(), TovanWelcomeScreen::continueAccent(ColorScheme::light));
        signinscreenstest::leave(screen->continueButton());
        QCOMPARE(screen->continueForeground(), rest);
    }

    void welcomeLayoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("minimum") << 560;
        QTest::newRow("default") << 980;
    }
    void welcomeLayoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QWidget window;
        auto* screen = new TovanWelcomeScreen(QImage(), [] {}, false, &window);
        window.resize(width, 440);
        screen->setGeometry(window.rect());
        window.show();
        // A font's pixel size is an integer, so the computed size is rounded: at 560 the formula
        // gives about 26.1 and the headline uses 26, while at 980 it is capped at 34.
        QCOMPARE(screen->headline()->style().font.pixelSize(),
                 int(std::lround(tovan::signin::welcomeHeadlineSize(width))));
        QCOMPARE(screen->leafMark()->size(), QSize(52, 60));
        QCOMPARE(screen->continueButton()->height(), 40);
        // The headline's two lines are never cut off, and the subtitle stays on one line.
        QVERIFY(screen->headline()->lineCount() >= 2);
        QCOMPARE(screen->headline()->height(), screen->headline()->heightForWidth(screen->headline()->width()));
        QVERIFY(!screen->subtitle()->isElided());
        // Top to bottom: mark, wordmark, headline, subtitle, Continue.
        QVERIFY(screen->leafMark()->geometry().bottom() < screen->wordmark()->y());
        // QRect::bottom() is the last row inside the rectangle, so a widget that starts directly
        // below has a y one larger and passes. Only an overlap fails.
        QVERIFY(screen->wordmark()->geometry().bottom() < screen->headline()->y());
        QVERIFY(screen->subtitle()->geometry().bottom() < screen->continueButton()->y());
    }

    // The reason for a sign-out the learner did not ask for sits between the subtitle and Continue,
    // whole, inside the smallest window.
    void welcomeNoticeSitsAboveContinue()
    {
        QWidget window;
        auto* screen = new TovanWelcomeScreen(QImage(), [] {}, false, &window);
        window.resize(560, 440);
        screen->setGeometry(window.rect());
        window.show();
        QVERIFY(screen->notice()->isHidden());
        // Kept for two later checks: the notice must push Continue down, and taking the notice
        // away must bring it back to exactly this place.
        const int continueBefore = screen->continueButton()->y();
        screen->setNotice(QStringLiteral("You were signed out. Sign in again."));
        QVERIFY(!screen->notice()->isHidden());
        QCOMPARE(screen->notice()->text(), QStringLiteral("You were signed out. Sign in again."));
        QCOMPARE(screen->notice()->accessibleName(), QStringLiteral("You were signed out. Sign in again."));
        QVERIFY(screen->subtitle()->geometry().bottom() < screen->notice()->y());
        QVERIFY(screen->notice()->geometry().bottom() < screen->continueButton()->y());
        // Equal to the height its text needs at this width, so no line of the notice is cut off.
        QCOMPARE(screen->notice()->height(), screen->notice()->heightForWidth(screen->notice()->width()));
        // Together with the next check this keeps the whole column inside the window at 560 × 440,
        // from the mark at the top to the button at the bottom.
        QVERIFY(screen->leafMark()->y() >= 0);
        QVERIFY(screen->continueButton()->geometry().bottom() < screen->height());
        QVERIFY(screen->continueButton()->y() > continueBefore);
        screen->setNotice(std::nullopt);
        QVERIFY(screen->notice()->isHidden());
        QCOMPARE(screen->continueButton()->y(), continueBefore);
    }

    void subtitleShrinksBeforeItIsElided()
    {
        // The screen is a temporary that is gone at the end of this line. Plain auto makes a copy
        // of the style, so it can still be used below.
        const auto style = TovanWelcomeScreen(QImage(), {}, false).subtitle()->style();
        const QString text = TovanWelcomeScreen::subtitleText();
        const double natural = tovan::TovanTextBlock::naturalSize(text, style).width();
        // The 2 spare pixels keep rounding from asking for a slight shrink. Room to spare must
        // give 1 and never enlarge the text.
        QCOMPARE(tovan::TovanTextBlock::fittedScale(text, style, natural + 2), 1.0);
        QVERIFY(!tovan::TovanTextBlock::elides(text, style, natural * 0.9));
        QVERIFY(std::abs(tovan::TovanTextBlock::fittedScale(text, style, natural * 0.9) - 0.9) < 0.01);
        // Fitting into half the width would need a scale of 0.5, but shrinking stops at 0.85. What
        // still doesn't fit is then elided, as the next line checks.
        QCOMPARE(tovan::TovanTextBlock::fittedScale(text, style, natural * 0.5), 0.85);
        QVERIFY(tovan::TovanTextBlock::elides(text, style, natural * 0.5));
    }

    void artworkIsDrawnOnlyWhenAsked()
    {
        TovanWelcomeScreen hidden(signinscreenstest::sampleImage(), {}, false);
        hidden.resize(600, 500);
        // The image is there and only the flag is false, so the empty rectangle comes from the
        // flag and not from a missing picture.
        QVERIFY(hidden.artworkRect().isEmpty());
        TovanWelcomeScreen shown(signinscreenstest::sampleImage(), {}, true);
        shown.resize(600, 500);
        // The 64 × 32 image is scaled to the full width of 600, which makes it 600 × 32 / 64 = 300
        // high, starting at the top edge.
        QCOMPARE(shown.artworkRect(), QRectF(0, 0, 600, 300));
        // It never takes the clicks meant for the content.
        QCOMPARE(shown.childAt(shown.continueButton()->geometry().center()), shown.continueButton());
    }

    // ---- sign-in screen ----

    void signingInDisablesBackAndGoogleAndReturn()
    {
        signinscreenstest::SignInFixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // Return pressed at the window stands for the Google button. This first count shows that
        // the key works at rest, so that its silence further down means something.
        QTest::keyClick(&f.window, Qt::Key_Return);
        QCOMPARE(f.signIns, 1);
        f.screen->setSigningIn(true);
        QVERIFY(!f.google()->isEnabled());
        QVERIFY(!f.screen->backButton()->isEnabled());
        QCOMPARE(f.google()->text(), QStringLiteral("Signing in…"));
        QCOMPARE(f.google()->accessibleName(), QStringLiteral("Signing in…"));
        QTest::keyClick(&f.window, Qt::Key_Return);
        QTest::mouseClick(f.google(), Qt::LeftButton);
        QTest::mouseClick(f.screen->backButton(), Qt::LeftButton);
        // Still 1 after one more Return and a click on the disabled button, so neither way starts
        // a second attempt while one is running.
        QCOMPARE(f.signIns, 1);
        QCOMPARE(f.backs, 0);
        // The garden stays fully interactive.
        QTest::mouseClick(f.screen->garden()->marker(3), Qt::LeftButton);
        QCOMPARE(f.screen->selectedIndex(), std::optional<int>(3));
        // Cancel is offered while signing in, and only then.
        QVERIFY(f.screen->cancelButton()->isVisible());
        QTest::mouseClick(f.screen->cancelButton(), Qt::LeftButton);
        QCOMPARE(f.cancels, 1);
        // The cancel callback only counts, so the attempt is ended by hand here before the resting
        // state is checked.
        f.screen->setSigningIn(false);
        QVERIFY(!f.screen->cancelButton()->isVisible());
        QCOMPARE(f.google()->text(), QStringLiteral("Sign in with Google"));
    }

    // Cancel reached by the keyboard while signing in answers Return and Enter as it answers Space,
    // and so does Back at rest: the screen's default (the Google button) is for the other keys' places.
    void aFocusedButtonAnswersReturnAndEnter_data()
    {
        // Return is the main key and Enter the one on the keypad. Qt reports them as different
        // keys, so each needs its own row.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("signingIn");
        QTest::newRow("Return on Cancel") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter on Cancel") << int(Qt::Key_Enter) << true;
        QTest::newRow("Space on Cancel") << int(Qt::Key_Space) << true;
        QTest::newRow("Return on Back") << int(Qt::Key_Return) << false;
    }
    void aFocusedButtonAnswersReturnAndEnter()
    {
        QFETCH(int, key);
        QFETCH(bool, signingIn);
        signinscreenstest::SignInFixture f({980, 680}, signingIn);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QAbstractButton* button = signingIn ? f.screen->cancelButton() : f.screen->backButton();
        // The focus reason says that the focus came by Tab, which is how a keyboard user would get
        // to the button.
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(f.cancels, signingIn ? 1 : 0);
        QCOMPARE(f.backs, signingIn ? 0 : 1);
        // A focused button must use up the key. The Back row is the telling one, because the
        // Google button is enabled there and would count a sign-in if Return also reached the
        // screen's default.
        QCOMPARE(f.signIns, 0);
    }

    // "Sign in with Google" pressed by the keyboard: the keyboard goes on to Cancel, ringed, and
    // back to the Google button when the attempt ends (cancelled or failed). The garden's circles
    // are a picture: never a stop of the keyboard, still pressed by a screen reader.
    void theKeyboardFollowsTheAttempt_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("cancelled") << false;
        QTest::newRow("failed") << true;
    }
    void theKeyboardFollowsTheAttempt()
    {
        QFETCH(bool, fails);
        signinscreenstest::SignInFixture f({980, 680});
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // Fetched before the focus moves, so the ring is in place when the Google button takes the
        // focus.
        tovan::KeyboardFocusRing& ring = tovan::KeyboardFocusRing::install();
        f.google()->setFocus(Qt::TabFocusReason);
        QCOMPARE(ring.ringedWidget(), f.google());
        QTest::keyClick(f.google(), Qt::Key_Return);
        QCOMPARE(f.signIns, 1);
        // Disabling a focused button would normally let Qt choose where the focus goes, so the two
        // checks below pin it to Cancel, with the ring still shown.
        f.screen->setSigningIn(true);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.screen->cancelButton()));
        QCOMPARE(ring.ringedWidget(), f.screen->cancelButton());
        // The two ways an attempt can end. A failure sets the message first and ends the attempt
        // afterwards, with no cancel, and the focus must return to the Google button in both
        // cases.
        if (fails) {
            f.screen->setErrorMessage(QStringLiteral("The network connection was lost."));
        } else {
            QTest::keyClick(f.screen->cancelButton(), Qt::Key_Return);
            QCOMPARE(f.cancels, 1);
        }
        f.screen->setSigningIn(false);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.google()));
        QCOMPARE(ring.ringedWidget(), f.google());

        // Round the screen by Tab: no circle is a stop.
        for (int press = 0; press < 8; ++press) {
            // The key goes to whatever holds the focus at that moment, so each press carries on
            // from the stop before.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* at = QApplication::focusWidget();
            // Checked before the pointer is used below, where the ancestor test covers everything
            // inside the garden and not only the circles.
            QVERIFY(at);
            QVERIFY2(!f.screen->garden()->isAncestorOf(at), qPrintable(at->accessibleName()));
        }
        QAccessibleInterface* circle = QAccessible::queryAccessibleInterface(f.screen->garden()->marker(2));
        // Not focusable, yet still a button with a press action. A screen reader can therefore
        // open a question even though Tab passes it by, and the action must lead to the same
        // selection as a click.
        QVERIFY(!circle->state().focusable);
        QCOMPARE(circle->role(), QAccessible::Button);
        QAccessibleActionInterface* press = circle->actionInterface();
        QVERIFY(press && press->actionNames().contains(QAccessibleActionInterface::pressAction()));
        press->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.screen->selectedIndex(), std::optional<int>(2));
    }

    void googleButtonHoverAndPointingHand()
    {
        signinscreenstest::SignInFixture f;
        QVERIFY(f.google()->cursor().shape() != Qt::PointingHandCursor);
        signinscreenstest::enter(f.google());
        QVERIFY(f.screen->isGoogleButtonHovered());
        QCOMPARE(f.google()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(f.screen->googleOverlayOpacity(), 0.08);
        // Disabled under the pointer: no hover, no darkening, the arrow again.
        f.screen->setSigningIn(true);
        // Disabling has to clear the hover by itself, because no leave event has been sent since
        // the pointer entered.
        QVERIFY(!f.screen->isGoogleButtonHovered());
        QCOMPARE(f.screen->googleOverlayOpacity(), 0.0);
        // Qt sets this attribute in setCursor and clears it in unsetCursor. Testing it shows that
        // the button has no cursor of its own any more and falls back to its parent's.
        QVERIFY(!f.google()->testAttribute(Qt::WA_SetCursor));
        // Entering a disabled button shows no pointing hand either.
        signinscreenstest::leave(f.google());
        signinscreenstest::enter(f.google());
        QVERIFY(!f.screen->isGoogleButtonHovered());
        QVERIFY(!f.google()->testAttribute(Qt::WA_SetCursor));
        // Enabled again, the hover comes back only when the pointer enters again.
        f.screen->setSigningIn(false);
        // Enabling alone must not restore the hover. The leave and enter that follow are what
        // bring it back.
        QVERIFY(!f.screen->isGoogleButtonHovered());
        signinscreenstest::leave(f.google());
        signinscreenstest::enter(f.google());
        QVERIFY(f.screen->isGoogleButtonHovered());
        // Pressing darkens more than hovering.
        QTest::mousePress(f.google(), Qt::LeftButton);
        QCOMPARE(f.screen->googleOverlayOpacity(), 0.16);
        QTest::mouseRelease(f.google(), Qt::LeftButton);
        // The pointer hasn't left during the press, so the release falls back to the hover value
        // of 0.08 and not to 0.
        QCOMPARE(f.screen->googleOverlayOpacity(), 0.08);
    }

    void errorLineAppearsBelowTheButton()
    {
        signinscreenstest::SignInFixture f;
        QVERIFY(!f.screen->errorLine()->isVisible());
        // The column's height with no error, used below to measure what the message adds and to
        // show that clearing it gives everything back, the gap included.
        const int without = f.screen->textColumn()->height();
        // Serves two checks at once: the tags would vanish if the text were read as rich text, and
        // the length forces it to wrap.
        const QString message = QStringLiteral("<b>Access</b> was denied by the provider, and this message is long "
                                               "enough to wrap over more than one line of the column.");
        f.screen->setErrorMessage(message);
        QVERIFY(f.screen->errorLine()->isVisible());
        QCOMPARE(f.screen->errorLine()->text(), message); // verbatim, never interpreted
        QVERIFY(f.screen->errorLine()->lineCount() > 1);
        // bottom() + 1 is the first row below the button, and the message starts 14 further down.
        QCOMPARE(f.screen->errorLine()->y(), f.google()->geometry().bottom() + 1 + 14);
        QCOMPARE(f.screen->errorLine()->height(),
                 f.screen->errorLine()->heightForWidth(f.screen->errorLine()->width()));
        // The column grows by the gap and the message together. Growing by the message alone would
        // cut off its last 14 rows or squeeze the widgets above.
        QCOMPARE(f.screen->textColumn()->height(), without + 14 + f.screen->errorLine()->height());
        f.screen->setErrorMessage(std::nullopt);
        QVERIFY(!f.screen->errorLine()->isVisible());
        QCOMPARE(f.screen->textColumn()->height(), without);
    }

    void arrangementFollowsTheWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::newRow("780 wide") << QSize(780, 680) << true;
        QTest::newRow("779 narrow") << QSize(779, 680) << false;
        QTest::newRow("minimum") << QSize(560, 440) << false;
        QTest::newRow("large") << QSize(1400, 900) << true;
    }
    void arrangementFollowsTheWidth()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        signinscreenstest::SignInFixture f(size);
        QCOMPARE(f.screen->isWide(), wide);
        // The widgets are compared with the layout function and not with literals, so a change to
        // the formula needs new figures only in the layout's own tests.
        const auto a = tovan::signin::signInArrangement(QSizeF(size));
        // toSize rounds to whole pixels: at 780 × 680 the garden is computed as about 371.6 × 560
        // and the widget must be 372 × 560.
        QCOMPARE(f.screen->garden()->size(), a.garden.toSize());
        QCOMPARE(f.google()->height(), 44);
        QCOMPARE(f.google()->width(), f.screen->textColumn()->width());
        QWidget* content = f.screen->scrollArea()->widget();
        if (wide) {
            QCOMPARE(f.screen->textColumn()->width(), int(std::round(a.textColumnWidth)));
            // The side-by-side form fills the window's height exactly, so there is nothing to
            // scroll.
            QCOMPARE(content->height(), size.height());
            // Side by side, 32 apart.
            QCOMPARE(f.screen->garden()->x(), f.screen->textColumn()->geometry().right() + 1 + 32);
        } else {
            QVERIFY(f.screen->textColumn()->width() <= 350);
            QCOMPARE(f.screen->textColumn()->y(), 40);
            QCOMPARE(f.screen->garden()->y(), f.screen->textColumn()->geometry().bottom() + 1 + 30);
            // The content ends 40 below the garden but is never shorter than the window. At 560 ×
            // 440 the margins, the gap and the garden alone need 40 + 30 + 450 + 40 = 560, so the
            // page has to scroll there.
            QCOMPARE(content->height(), std::max(size.height(), f.screen->garden()->geometry().bottom() + 1 + 40));
        }
        // Headline lines stay on one line, shrinking no further than 0.75.
        for (int i = 0; i < 2; ++i)
            QVERIFY(f.screen->headlineLine(i)->currentScale() >= 0.75);
    }

    void clearingGestures_data()
    {
        QTest::addColumn<QString>("gesture");
        // How often the back callback must have run. Only the Back button counts; Escape clears
        // the selection without leaving the screen.
        QTest::addColumn<int>("backs");
        QTest::newRow("background") << "background" << 0;
        QTest::newRow("text column") << "column" << 0;
        QTest::newRow("tagline") << "tagline" << 0;
        QTest::newRow("Back clears and goes back") << "back" << 1;
        QTest::newRow("Google button") << "google" << 0;
        QTest::newRow("Escape never goes back") << "escape" << 0;
        QTest::newRow("garden caption") << "caption" << 0;
        QTest::newRow("garden artwork") << "artwork" << 0;
        QTest::newRow("garden empty area") << "empty" << 0;
    }
    void clearingGestures()
    {
        QFETCH(QString, gesture);
        QFETCH(int, backs);
        // Starts with row 2 open, so each gesture has something to clear.
        signinscreenstest::SignInFixture f(QSize(980, 680), false, std::nullopt, 2);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QCOMPARE(f.screen->selectedIndex(), std::optional<int>(2));
        // Attached after the fixture is built, so it counts only what the gesture causes.
        QSignalSpy changed(f.screen, &TovanSignInScreen::selectedIndexChanged);
        TovanQuestionGarden* garden = f.screen->garden();
        // Each branch aims at a spot where nothing else should take the click. For the artwork
        // that is 20 in from the card's left edge, while the leftmost circles have their centres
        // at a third of its width.
        if (gesture == "background")
            QTest::mouseClick(f.screen->scrollArea()->widget(), Qt::LeftButton, {}, QPoint(10, 10));
        else if (gesture == "column")
            QTest::mouseClick(f.screen->textColumn(), Qt::LeftButton, {}, QPoint(f.screen->textColumn()->width() - 2, 4));
        else if (gesture == "tagline")
            QTest::mouseClick(f.screen->tagline(), Qt::LeftButton);
        else if (gesture == "back")
            QTest::mouseClick(f.screen->backButton(), Qt::LeftButton);
        else if (gesture == "google")
            QTest::mouseClick(f.google(), Qt::LeftButton);
        else if (gesture == "escape")
            QTest::keyClick(&f.window, Qt::Key_Escape);
        else if (gesture == "caption")
            QTest::mouseClick(garden->caption(), Qt::LeftButton);
        else if (gesture == "artwork")
            QTest::mouseClick(garden, Qt::LeftButton, {}, garden->cardRect().topLeft().toPoint() + QPoint(20, 300));
        else if (gesture == "empty")
            QTest::mouseClick(garden, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(f.screen->selectedIndex(), std::nullopt);
        // Exactly one signal, also for Back and Google, which act as well as clear. Two would mean
        // that the click was handled twice.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.backs, backs);
        QCOMPARE(garden->bubbleRow(), std::nullopt);
        // With nothing selected, the same gesture changes nothing.
        if (gesture == "escape") {
            // The first Escape has already cleared the selection, so the count must stay at 1 for
            // the second.
            QTest::keyClick(&f.window, Qt::Key_Escape);
            QCOMPARE(changed.count(), 1);
        }
    }

    // ---- the garden ----

    void markerTogglesAndSwitches()
    {
        QWidget window;
        std::optional<int> selection = 0;
        // With an empty write callback the garden keeps the selection itself, which is why the
        // clicks below change selectedIndex directly.
        auto* garden = new TovanQuestionGarden(QImage(), selection, {}, &window);
        window.resize(480, 600);
        garden->setGeometry(window.rect());
        window.show();
        QCOMPARE(garden->bubbleRow(), std::optional<int>(0));
        QCOMPARE(garden->markerScale(0), 1.08);
        QCOMPARE(garden->markerScale(1), 1.0);
        QTest::mouseClick(garden->marker(1), Qt::LeftButton);
        QCOMPARE(garden->selectedIndex(), std::optional<int>(1));
        QCOMPARE(garden->bubbleRow(), std::optional<int>(1));
        QCOMPARE(garden->markerScale(0), 1.0);
        QCOMPARE(garden->markerScale(1), 1.08);
        QTRY_COMPARE(garden->bubbleCount(), 1); // the old bubble is gone
        // A click on the circle that is already selected closes it, where a click on another
        // circle would switch to that one.
        QTest::mouseClick(garden->marker(1), Qt::LeftButton);
        QCOMPARE(garden->selectedIndex(), std::nullopt);
        QCOMPARE(garden->bubbleRow(), std::nullopt);
        QTRY_COMPARE(garden->bubbleCount(), 0);
        // A click just inside the marker's frame but outside its circle is a click on the artwork.
        garden->setSelectedIndex(2);
        QTest::mouseClick(garden->marker(4), Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(garden->selectedIndex(), std::nullopt);
    }

    void bubbleTransitionsUnlessMotionIsReduced_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void bubbleTransitionsUnlessMotionIsReduced()
    {
        QFETCH(bool, reduceMotion);
        // Replaces the value that init has set, so that one row runs with real transitions. It
        // comes before the garden is built, and cleanup takes it off again.
        tovan::TovanMotionPreference::shared().setOverride(reduceMotion);
        QWidget window;
        auto* garden = new TovanQuestionGarden(QImage(), 0, {}, &window);
        window.resize(480, 600);
        garden->setGeometry(window.rect());
        window.show();
        QCOMPARE(garden->bubbleCount(), 1);
        garden->setSelectedIndex(1);
        // The old bubble leaves where it stood while the new one comes in beside its own circle.
        QCOMPARE(garden->bubbleCount(), reduceMotion ? 1 : 2);
        // During a transition two bubbles exist, and bubbleRow must name the arriving one, not the
        // one on its way out.
        QCOMPARE(garden->bubbleRow(), std::optional<int>(1));
        QTRY_COMPARE(garden->bubbleCount(), 1);
        // Only reduced motion may be checked without waiting. With motion the scale is still on
        // its way to 1.08, so the last line polls for it.
        if (reduceMotion)
            QCOMPARE(garden->markerScale(1), 1.08); // at once
        QTRY_COMPARE(garden->markerScale(1), 1.08);
    }

    void hoverGrowsTheMarker()
    {
        QWidget window;
        // Nothing is selected, so a scale of 1.08 can come only from the hover. A selected circle
        // has the same scale and would hide the effect.
        auto* garden = new TovanQuestionGarden(QImage(), std::nullopt, {}, &window);
        window.resize(480, 600);
        garden->setGeometry(window.rect());
        window.show();
        signinscreenstest::enter(garden->marker(2));
        QVERIFY(garden->isMarkerHovered(2));
        QCOMPARE(garden->markerScale(2), 1.08);
        QVERIFY(garden->marker(2)->cursor().shape() != Qt::PointingHandCursor);
        signinscreenstest::leave(garden->marker(2));
        QCOMPARE(garden->markerScale(2), 1.0);
    }

    void clickInTheBubbleKeepsTheSelection()
    {
        QWidget window;
        auto* garden = new TovanQuestionGarden(QImage(), 3, {}, &window);
        window.resize(480, 600);
        garden->setGeometry(window.rect());
        window.show();
        QWidget* bubble = garden->bubble();
        QVERIFY(bubble);
        // Clicks the middle of the bubble. The click must stop there, because one that reached the
        // garden below would count as a click on the artwork and clear the selection.
        QTest::mouseClick(bubble, Qt::LeftButton, {}, QPoint(bubble->width() / 2, bubble->height() / 2));
        QCOMPARE(garden->selectedIndex(), std::optional<int>(3));
        // The same pointer as before, so the bubble was neither closed nor closed and opened anew.
        QCOMPARE(garden->bubble(), bubble);
    }

    void bubblesOpenOnTheSideAwayFromTheEdge_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("right");
        // The side follows the circle's place on the card: rows 0 and 3 lie at 0.33 of its width
        // and open to the right, while the others lie at 0.66 or 0.76 and open to the left.
        QTest::newRow("BIOLOGY right") << 0 << true;
        QTest::newRow("HISTORY left") << 1 << false;
        QTest::newRow("PHYSICS left") << 2 << false;
        QTest::newRow("COMPUTER SCIENCE right") << 3 << true;
        QTest::newRow("ECONOMICS left") << 4 << false;
    }
    void bubblesOpenOnTheSideAwayFromTheEdge()
    {
        QFETCH(int, row);
        QFETCH(bool, right);
        for (const QSize size : {QSize(480, 600), QSize(400, 450), QSize(300, 450)}) {
            QWidget window;
            auto* garden = new TovanQuestionGarden(QImage(), row, {}, &window);
            window.resize(size);
            garden->setGeometry(window.rect());
            window.show();
            QWidget* bubble = garden->bubble();
            QVERIFY(bubble);
            // All three gardens are wider than 268, so the bubble is 252 wide in each, even in the
            // one of 300, where it has only 284 between the margins.
            QCOMPARE(bubble->width(), int(tovan::signin::gardenBubbleWidth(size.width())));
            // The bubble must keep 8 clear of the garden on all sides, even where that moves it
            // over its own circle.
            const QRect bounds = garden->rect().adjusted(8, 8, -8, -8);
            QVERIFY2(bounds.contains(bubble->geometry()), qPrintable(QStringLiteral("%1×%2").arg(size.width()).arg(size.height())));
            const QRect marker = garden->marker(row)->geometry().translated(garden->cardRect().topLeft().toPoint());
            if (bubble->width() + 30 < size.width() / 2) {
                if (right)
                    QVERIFY(bubble->x() >= marker.right());
                else
                    QVERIFY(bubble->geometry().right() <= marker.left());
            }
        }
    }

    void tinyGardenShowsOnlyTheCaption()
    {
        QWidget window;
        auto* garden = new TovanQuestionGarden(QImage(), 1, {}, &window);
        window.resize(400, 110);
        garden->setGeometry(window.rect());
        window.show();
        // A height of 110 is below the 120 that the card calculation takes off first, so no room
        // is left for the card. The bubble must go with it, although row 1 is selected, since it
        // would have no circle to stand beside.
        QCOMPARE(garden->cardRect().size(), QSizeF(0, 0));
        QVERIFY(garden->caption()->isVisible());
        QCOMPARE(garden->bubbleCount(), 0);
    }

    void selectionOutsideTheTableSelectsNothing()
    {
        QWidget window;
        // The table ends at row 4. An index of 7 must act like no selection and must not be used
        // to read a row.
        auto* garden = new TovanQuestionGarden(QImage(), 7, {}, &window);
        window.resize(480, 600);
        garden->setGeometry(window.rect());
        window.show();
        QCOMPARE(garden->bubbleCount(), 0);
        for (int i = 0; i < garden->markerCount(); ++i)
            QCOMPARE(garden->markerScale(i), 1.0);
    }

    void markersAreNamedAndValued()
    {
        QWidget window;
        auto* garden = new TovanQuestionGarden(QImage(), 4, {}, &window);
        window.resize(480, 600);
        garden->setGeometry(window.rect());
        window.show();
        const auto& rows = tovan::signin::gardenQuestions();
        for (int i = 0; i < rows.size(); ++i) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(garden->marker(i));
            QVERIFY(a);
            QCOMPARE(a->role(), QAccessible::Button);
            // Subject and question are joined into one name, so a screen reader gives the whole
            // question and not just the short word on the circle.
            QCOMPARE(a->text(QAccessible::Name), rows[i].subject + QStringLiteral(": ") + rows[i].question);
            // Only the open row has a value. The others return an empty string, so nothing extra
            // is read out for them.
            QCOMPARE(a->text(QAccessible::Value), i == 4 ? QStringLiteral("Selected") : QString());
            QCOMPARE(garden->marker(i)->toolTip(), rows[i].question);
        }
    }

    void writesGoThroughTheBinding()
    {
        // Stands for a value held outside the garden. The callback below records the writes but
        // doesn't change it, as an owner that refuses them would.
        std::optional<int> owner = 0;
        // Captured by reference in the callback and declared before the window, so it outlives the
        // garden that may still call it.
        QList<std::optional<int>> writes;
        QWidget window;
        auto* garden = new TovanQuestionGarden(QImage(), owner, [&](std::optional<int> v) { writes.append(v); }, &window);
        window.resize(480, 600);
        garden->setGeometry(window.rect());
        window.show();
        // Writes 2, but the garden goes on showing 0 because the owner hasn't taken the new value.
        // The next click is therefore on the circle still selected, and it writes an empty
        // selection, not 0.
        QTest::mouseClick(garden->marker(2), Qt::LeftButton);
        QTest::mouseClick(garden->marker(0), Qt::LeftButton);
        // The garden shows the owner's value: it wrote 2, then (0 still being the value) cleared it.
        QCOMPARE(writes, (QList<std::optional<int>>{2, std::nullopt}));
        QCOMPARE(garden->selectedIndex(), std::optional<int>(0));
    }
};

TOVAN_TEST(SignInScreensTest)
#include "tst_SignInScreens.moc"
