/*
 * Shows the sign-in text and buttons together with the question garden, side by side on a wide
 * window and in one scrolling column on a narrow one. The owner passes state in through setters;
 * they store it and call refreshState(), which moves the keyboard focus, shows or hides the
 * optional rows and then lays out the screen. Button clicks leave through the callbacks given to
 * the constructor. The garden's selection is kept here and handed on to the garden. columnHeight()
 * and layoutColumn() describe the same stack twice, so their gaps and conditions must change
 * together.
 */
#include "app/signin/TovanSignInScreen.h"

#include "app/signin/SignInLayout.h"
#include "app/signin/TovanQuestionGarden.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/SubtleHoverButton.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TovanTextBlock.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

namespace {
namespace signinscreen_detail {

const QColor& forest()
{
    static const QColor c = QColor::fromRgbF(0.12f, 0.38f, 0.25f);
    return c;
}

// The space above the first row and below the last one. columnHeight() counts it twice;
// layoutColumn() needs just the upper one.
constexpr double columnPadding = 28;

} // namespace signinscreen_detail
} // namespace

// Back: a plain borderless "arrow.left Back" in the secondary colour, dimmed while pressed or
// disabled.
class SignInBackButton : public QAbstractButton {
public:
    explicit SignInBackButton(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Back"));
        setFont(TovanFonts::font(12));
        // Tab reaches the button, but a mouse click does not move the keyboard focus to it.
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // Reserves a full line height for the arrow, which is drawn at 0.85 of that. With a line
        // of 15 and a text of 28 the hint is 50 by 19; the arrow takes 13, the text starts at 18
        // and has 32 to fit into.
        return {int(std::ceil(fm.height() + 5 + fm.horizontalAdvance(text()))) + 2, int(std::ceil(fm.height())) + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The disabled state is tested first, so it wins over the pressed one.
        p.setOpacity(!isEnabled() ? 0.5 : isDown() ? 0.6 : 1.0);
        const QColor ink = TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this));
        const QFontMetricsF fm(font());
        const double icon = std::round(fm.height() * 0.85);
        TovanSymbols::paint(&p, QRectF(0, (height() - icon) / 2, icon, icon), QStringLiteral("arrow.left"), ink);
        p.setFont(font());
        p.setPen(ink);
        p.drawText(QRectF(icon + 5, 0, width() - icon - 5, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The Google button: a forest-green rounded rectangle with a white label, darkened while hovered
// (0.08) or pressed (0.16) and never while disabled; "Signing in…" with a white spinner while an
// attempt runs. The pointing hand shows only while it is enabled and under the pointer.
class GoogleSignInButtonStyle : public QAbstractButton {
public:
    explicit GoogleSignInButtonStyle(QWidget* parent) : QAbstractButton(parent)
    {
        setFont(TovanFonts::font(14, FontWeight::semibold));
        setFocusPolicy(Qt::TabFocus);
        setText(TovanSignInScreen::signInTitle());
        m_animation.setDuration(120);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_overlay = v.toDouble();
            update();
        });
        // Qt also sends these signals when a held pointer leaves the button's shape or comes back
        // to it, so the darkening follows the pointer during a press.
        QObject::connect(this, &QAbstractButton::pressed, this, [this] { retarget(); });
        QObject::connect(this, &QAbstractButton::released, this, [this] { retarget(); });
    }
    // A button destroyed during an attempt has not been through the matching unsubscribe in
    // setSigningIn(), so it is done here.
    ~GoogleSignInButtonStyle() override { TovanAnimationClock::shared().unsubscribe(this); }

    bool isHovered() const { return m_hovered; }
    double overlayOpacity() const { return m_overlay; }

    // The overlay for a state; pressing wins over hovering, and a disabled button has none.
    static double overlayFor(bool enabled, bool pressed, bool hovered)
    {
        if (!enabled)
            return 0;
        if (pressed)
            return 0.16;
        return hovered ? 0.08 : 0;
    }

    // refreshState() calls this on each refresh; the early return keeps subscribing and
    // unsubscribing in pairs. The clock is needed only during an attempt, since the spinner is the
    // one part that reads its time.
    void setSigningIn(bool signingIn)
    {
        if (signingIn == m_signingIn)
            return;
        m_signingIn = signingIn;
        setText(signingIn ? TovanSignInScreen::signingInTitle() : TovanSignInScreen::signInTitle());
        if (signingIn)
            TovanAnimationClock::shared().subscribe(this, 1.0 / 30.0);
        else
            TovanAnimationClock::shared().unsubscribe(this);
        update();
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        // Entering a disabled button does not count as hovering, so it gets neither the overlay
        // nor the hand.
        setHovered(isEnabled());
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        setHovered(false);
        QAbstractButton::leaveEvent(event);
    }
    void hideEvent(QHideEvent* event) override
    {
        // Hiding ends the hover as well, so the button does not come back darkened while the
        // pointer is elsewhere.
        setHovered(false);
        QAbstractButton::hideEvent(event);
    }
    void changeEvent(QEvent* event) override
    {
        // Disabled under the pointer: the hover and the pointing hand go at once and come back only
        // when the pointer enters again.
        if (event->type() == QEvent::EnabledChange) {
            if (!isEnabled())
                setHovered(false);
            // Needed for a change without hovering, for example when a pressed button is disabled.
            // After setHovered() has already retargeted, this call finds the same target and does
            // nothing.
            retarget();
        }
        QAbstractButton::changeEvent(event);
    }
    bool hitButton(const QPoint& pos) const override
    {
        // The same shape and radius as in paintEvent(), so a click in a cut-off corner does not
        // press the button. The half pixel tests the pixel's centre.
        return kit::continuousRoundedRect(QRectF(rect()), 10).contains(QPointF(pos) + QPointF(0.5, 0.5));
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()), 10);
        p.fillPath(shape, signinscreen_detail::forest());
        if (m_overlay > 0)
            p.fillPath(shape, QColor::fromRgbF(0, 0, 0, float(m_overlay)));

        const QFontMetricsF fm(font());
        const double textWidth = fm.horizontalAdvance(text());
        const double spinner = m_signingIn ? 14 : 0;
        // Spinner, gap and text are centred as one group. In a button 350 wide with a text of 70
        // the group is 94, so the spinner starts at 128 and the text at 152.
        const double content = textWidth + (m_signingIn ? spinner + 10 : 0);
        double x = (width() - content) / 2;
        if (m_signingIn) {
            paintSpinner(p, QRectF(x, (height() - spinner) / 2, spinner, spinner));
            x += spinner + 10;
        }
        p.setFont(font());
        p.setPen(Qt::white);
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    void paintSpinner(QPainter& p, const QRectF& r) const
    {
        // A small indeterminate ring: a faint track and a bright arc turning once a second.
        const double turn = std::fmod(TovanAnimationClock::shared().now(), 1.0);
        // Half of the pen's width of 2 is taken off each side, so the stroke stays within the
        // given square.
        const QRectF ring = r.adjusted(1, 1, -1, -1);
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 2));
        p.drawEllipse(ring);
        QPen arc(Qt::white, 2);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        // drawArc() counts in sixteenths of a degree and runs anticlockwise, so the minus sign
        // turns the arc clockwise. A quarter of a second in, the start is -1440, which is -90
        // degrees; the arc spans 100 degrees.
        p.drawArc(ring, int(-turn * 360 * 16), 100 * 16);
        p.restore();
    }

    void setHovered(bool hovered)
    {
        if (hovered == m_hovered)
            return;
        m_hovered = hovered;
        if (hovered)
            applyPointingHandCursor(this);
        else
            unsetCursor();
        retarget();
    }

    // Compares with the target and not with the present overlay, so a running fade to the same
    // value is not restarted. A new fade begins at the present value: pressed while the hover has
    // reached 0.05, it goes from 0.05 to 0.16. With reduced motion, or while not visible, the
    // value is set at once.
    void retarget()
    {
        const double target = overlayFor(isEnabled(), isDown(), m_hovered);
        if (target == m_target)
            return;
        m_target = target;
        m_animation.stop();
        if (TovanMotionPreference::shared().reduceMotion() || !isVisible()) {
            m_overlay = target;
            update();
            return;
        }
        m_animation.setStartValue(m_overlay);
        m_animation.setEndValue(target);
        m_animation.start();
    }

    bool m_signingIn = false;
    bool m_hovered = false;
    double m_overlay = 0;
    // Where the overlay is heading; m_overlay is the value drawn now.
    double m_target = 0;
    QVariantAnimation m_animation;
};

TovanSignInScreen::TovanSignInScreen(QImage artwork, bool isSigningIn, std::optional<QString> errorMessage,
                                     std::function<void()> back, std::function<void()> signIn,
                                     std::optional<int> selectedIndex, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), m_errorMessage(std::move(errorMessage)), m_isSigningIn(isSigningIn),
      m_backAction(std::move(back)), m_signInAction(std::move(signIn)), m_cancelAction(std::move(cancel)),
      m_selectedIndex(selectedIndex)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_scroll = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Sign in"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // layoutScreen() sizes the content itself, so the scroll area must not do it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    // Made without a parent because setWidget() takes ownership of it.
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    // Sees presses delivered to the content itself. The garden accepts its own presses, so a click
    // on a circle does not clear the selection here first.
    m_content->installEventFilter(this);

    m_column = new QWidget(m_content);
    m_column->installEventFilter(this);

    m_back = new SignInBackButton(m_column);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // The callbacks may be empty, and calling an empty std::function throws, so each one is
        // tested first.
        if (m_backAction)
            m_backAction();
    });

    TextBlockStyle headline;
    headline.font = TovanFonts::font(29, FontWeight::semibold, FontDesign::serif);
    headline.wraps = false;
    headline.minimumScaleFactor = 0.75;
    m_headline1 = new TovanTextBlock(headlineFirstLine(), headline, m_column);
    m_headline2 = new TovanTextBlock(headlineSecondLine(), headline, m_column);

    TextBlockStyle tagline;
    tagline.font = TovanFonts::font(14);
    tagline.role = SemanticColor::secondaryLabel;
    tagline.lineSpacing = 3;
    m_tagline = new TovanTextBlock(taglineText(), tagline, m_column);

    auto* google = new GoogleSignInButtonStyle(m_column);
    m_google = google;
    connect(google, &QAbstractButton::clicked, this, [this] {
        if (m_signInAction)
            m_signInAction();
    });

    m_cancel = new SubtleHoverButton(cancelTitle(), QString(), m_column);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_cancelAction)
            m_cancelAction();
    });

    TextBlockStyle error;
    error.font = TovanFonts::font(12);
    error.role = SemanticColor::red;
    m_error = new TovanTextBlock(QString(), error, m_column);
    m_copyLink = new SubtleHoverButton(copyLinkTitle(), QStringLiteral("link"), m_column);
    connect(m_copyLink, &QAbstractButton::clicked, this, [this] {
        // Reads the page at the moment of the click, so the link copied is the latest one set. It
        // is written fully encoded.
        if (m_unopenedPage)
            QApplication::clipboard()->setText(m_unopenedPage->toString(QUrl::FullyEncoded));
    });

    // The same words as every other wait on a silent service.
    TextBlockStyle waiting;
    waiting.font = TovanFonts::font(12);
    waiting.role = SemanticColor::secondaryLabel;
    waiting.alignment = Qt::AlignHCenter;
    m_stillWaitingNote = new TovanTextBlock(ServiceWaitPage::stillWaitingText(), waiting, m_column);
    m_stillWaitingNote->setAccessibleName(ServiceWaitPage::stillWaitingText());

    // Runs once, after the column's widgets have been made. A widget added to the column later
    // would need its own filter, or a click on it would not clear the selection.
    for (QObject* child : m_column->children()) {
        if (child->isWidgetType())
            child->installEventFilter(this);
    }

    m_garden = new TovanQuestionGarden(std::move(artwork), m_selectedIndex,
                                       [this](std::optional<int> index) { setSelectedIndex(index); }, m_content);

    // Return and the keypad's Enter are different keys to Qt, so each gets its own shortcut.
    // Auto-repeat is off so that holding the key presses the button once.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // A button the keyboard is on answers Return itself (Cancel while signing in, Back);
            // the Google button is the default for the rest of the screen.
            auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            if (focused && m_column->isAncestorOf(focused)) {
                // A focused button of the column that is disabled or hidden uses up the key
                // without effect; the key does not go on to the Google button.
                if (focused->isEnabled() && focused->isVisible())
                    focused->click();
                return;
            }
            // The Google button is disabled during an attempt, so Return cannot start a second
            // one.
            if (m_google->isEnabled() && m_google->isVisible())
                m_google->click();
        });
        // Kept for setReturnKeyEnabled(). The Escape shortcut is not in this list and stays
        // active.
        m_returnKeys.append(shortcut);
    }
    // Escape clears the garden's selection; it never goes back.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { setSelectedIndex(std::nullopt); });

    // Brings the widgets in line with the constructor's arguments; it touches nearly all of them,
    // so it has to come last.
    refreshState();
}

TovanSignInScreen::~TovanSignInScreen() = default;

void TovanSignInScreen::setSigningIn(bool signingIn)
{
    if (signingIn == m_isSigningIn)
        return;
    m_isSigningIn = signingIn;
    // The waiting note belongs to a running attempt and goes away with it, so a later attempt
    // starts without it.
    if (!signingIn)
        m_stillWaiting = false;
    refreshState();
}

void TovanSignInScreen::setStillWaiting(bool waiting)
{
    // A request to show the note outside an attempt counts as false.
    waiting = waiting && m_isSigningIn;
    if (waiting == m_stillWaiting)
        return;
    m_stillWaiting = waiting;
    // The note is made visible before it is announced.
    refreshState();
    if (waiting)
        TovanAnnouncer::shared().announce(m_stillWaitingNote, ServiceWaitPage::stillWaitingText());
}

void TovanSignInScreen::setErrorMessage(const std::optional<QString>& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    refreshState();
    if (m_errorMessage)
        TovanAnnouncer::shared().announce(m_error, *m_errorMessage);
}

void TovanSignInScreen::setUnopenedPage(const std::optional<QUrl>& page)
{
    if (page == m_unopenedPage)
        return;
    m_unopenedPage = page;
    refreshState();
}

// The early return ends the loop between the screen and the garden. The value is stored and the
// garden updated before the signal goes out, so listeners find both in the new state.
void TovanSignInScreen::setSelectedIndex(std::optional<int> index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    m_garden->setSelectedIndex(index);
    Q_EMIT selectedIndexChanged();
}

void TovanSignInScreen::refreshState()
{
    // The keyboard goes where the learner goes on: to Cancel while the attempt runs, back to the
    // Google button once it ends. Left to Qt, the focus of a control disabled or hidden under it
    // would go on to whatever comes next in the window. So what comes is shown and enabled first,
    // focus moves, and only then does the rest go.
    QWidget* focus = window()->focusWidget();
    // Without a cancel action the button is not offered, even during an attempt.
    const bool offersCancel = m_isSigningIn && m_cancelAction;
    // Focus has to move in two cases: an attempt runs and it is on a control that is about to be
    // disabled or hidden, or it is on Cancel and Cancel is going away.
    const bool focusGoes = focus
                           && ((m_isSigningIn && (focus == m_google || focus == m_back || focus == m_copyLink))
                               || (!offersCancel && focus == m_cancel));
    // Asked before anything changes, because it concerns the widget that has the focus now. The
    // next control gets keyboard focus only if this one had it.
    const bool keyboard = focusGoes && KeyboardFocusRing::install().hasKeyboardFocus(focus);
    static_cast<GoogleSignInButtonStyle*>(m_google)->setSigningIn(m_isSigningIn);
    m_google->setAccessibleName(m_google->text());
    // At the end of an attempt the Google button must be enabled before the focus moves, as a
    // disabled widget cannot take it. Cancel is hidden only afterwards.
    if (!m_isSigningIn) {
        m_google->setEnabled(true);
        m_back->setEnabled(true);
    }
    if (offersCancel)
        m_cancel->setVisible(true);
    QWidget* next = offersCancel ? static_cast<QWidget*>(m_cancel) : m_google;
    if (focusGoes && next->isEnabled() && !next->isHidden()) {
        if (keyboard)
            KeyboardFocusRing::giveKeyboardFocus(next);
        else
            next->setFocus(Qt::OtherFocusReason);
    }
    // At the start of an attempt this comes after the focus has gone to Cancel, so Qt does not
    // have to pick another control.
    if (m_isSigningIn) {
        m_google->setEnabled(false);
        m_back->setEnabled(false);
    }
    if (!offersCancel)
        m_cancel->setVisible(false);
    // These rows follow the same conditions that columnHeight() and layoutColumn() test, so the
    // space kept and the widgets shown agree.
    m_stillWaitingNote->setVisible(m_stillWaiting);
    m_error->setText(m_errorMessage.value_or(QString()));
    m_error->setVisible(m_errorMessage.has_value());
    m_copyLink->setVisible(showsCopyLink());
    layoutScreen();
}

bool TovanSignInScreen::isWide() const
{
    return signin::signInArrangement(size()).wide;
}

bool TovanSignInScreen::isGoogleButtonHovered() const
{
    return static_cast<GoogleSignInButtonStyle*>(m_google)->isHovered();
}

double TovanSignInScreen::googleOverlayOpacity() const
{
    return static_cast<GoogleSignInButtonStyle*>(m_google)->overlayOpacity();
}

// Turns off both Return shortcuts; the buttons can still be clicked.
void TovanSignInScreen::setReturnKeyEnabled(bool enabled)
{
    for (QShortcut* shortcut : m_returnKeys)
        shortcut->setEnabled(enabled);
}

// Tests the stored state and not the widgets' visibility, which is false until the window is
// shown. With a back button 19 high, two headline lines of 36, a tagline of 40 and no optional
// rows, the sum is 28 + 45 + 88 + 70 + 44 + 28 = 303.
int TovanSignInScreen::columnHeight(int width) const
{
    double y = signinscreen_detail::columnPadding;
    y += m_back->sizeHint().height() + 26;
    y += m_headline1->heightForWidth(width) + m_headline2->heightForWidth(width) + 16;
    y += m_tagline->heightForWidth(width) + 30;
    y += 44;
    if (m_isSigningIn && m_cancelAction)
        y += 8 + m_cancel->sizeHint().height();
    if (m_stillWaiting)
        y += 8 + m_stillWaitingNote->heightForWidth(width);
    if (m_errorMessage)
        y += 14 + m_error->heightForWidth(width);
    if (showsCopyLink())
        y += 8 + m_copyLink->sizeHint().height();
    return int(std::ceil(y + signinscreen_detail::columnPadding));
}

void TovanSignInScreen::layoutColumn(int width)
{
    int y = int(signinscreen_detail::columnPadding);
    const QSize back = m_back->sizeHint();
    m_back->setGeometry(0, y, back.width(), back.height());
    y += back.height() + 26;
    // Gives a row the full width and moves y below it; gaps are added separately. Back, Cancel and
    // the copy button keep their own widths and are placed by hand.
    const auto place = [&](QWidget* item, int h) {
        item->setGeometry(0, y, width, h);
        y += h;
    };
    place(m_headline1, m_headline1->heightForWidth(width));
    place(m_headline2, m_headline2->heightForWidth(width));
    y += 16;
    place(m_tagline, m_tagline->heightForWidth(width));
    y += 30;
    place(m_google, 44);
    if (m_isSigningIn && m_cancelAction) {
        y += 8;
        const QSize cancel = m_cancel->sizeHint();
        m_cancel->setGeometry((width - cancel.width()) / 2, y, cancel.width(), cancel.height());
        y += cancel.height();
    }
    if (m_stillWaiting) {
        y += 8;
        place(m_stillWaitingNote, m_stillWaitingNote->heightForWidth(width));
    }
    if (m_errorMessage) {
        y += 14;
        place(m_error, m_error->heightForWidth(width));
    }
    if (showsCopyLink()) {
        y += 8;
        const QSize copy = m_copyLink->sizeHint();
        m_copyLink->setGeometry(0, y, copy.width(), copy.height());
        y += copy.height();
    }
}

// Works out everything from the present size, so it can be called after a change of size or of
// state alike.
void TovanSignInScreen::layoutScreen()
{
    m_scroll->setGeometry(rect());
    const signin::SignInArrangement a = signin::signInArrangement(size());
    if (a.wide) {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const int w = width();
        const int h = height();
        m_content->resize(w, h);
        const int tw = int(std::round(a.textColumnWidth));
        const int gw = int(std::round(a.garden.width()));
        const int gh = int(std::round(a.garden.height()));
        const int th = columnHeight(tw);
        const int row = tw + 32 + gw;
        // The margins of 48 and the gap of 32 make up the 128 that the arrangement takes off the
        // width. At 1000 the columns are 350 and 480, the row is 862, and left is 48 + 21 = 69,
        // with the same 69 free on the right. At 780 nothing is left over and left is 48.
        const int left = 48 + std::max(0, (w - 96 - row) / 2);
        m_column->setGeometry(left, (h - th) / 2, tw, th);
        m_garden->setGeometry(left + tw + 32, (h - gh) / 2, gw, gh);
    } else {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const int gw = int(std::round(a.garden.width()));
        const int gh = int(std::round(a.garden.height()));
        const int tw = int(std::round(a.textColumnWidth));
        const int th = columnHeight(tw);
        // Margin, column, gap, garden, margin. A column of 303 and a garden of 450 give 863, so a
        // window 800 high has to scroll.
        const int contentHeight = 40 + th + 30 + gh + 40;
        // The scroll bar takes room only when the column is taller than the screen.
        const int scrollBar = contentHeight > height() ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
        // Centring uses the width that remains beside the scroll bar. With 600 offered and a bar
        // of 12, w is 588, so a column of 350 starts at 119 and a garden of 400 at 94.
        const int w = std::max(width() - scrollBar, 0);
        // At least as high as the screen, so a click below a short column still lands on the
        // content and clears the selection.
        m_content->resize(w, std::max(contentHeight, height()));
        m_column->setGeometry((w - tw) / 2, 40, tw, th);
        m_garden->setGeometry((w - gw) / 2, 40 + th + 30, gw, gh);
    }
    // Uses the width the column has just been given, the same one its height was measured with.
    layoutColumn(m_column->width());
}

void TovanSignInScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutScreen();
}

void TovanSignInScreen::mousePressEvent(QMouseEvent* event)
{
    // Reached by presses that no child widget has accepted.
    setSelectedIndex(std::nullopt);
    event->accept();
}

bool TovanSignInScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Any click in the text column (its buttons included) and on the background clears the
    // selection; the button still gets its click.
    if (event->type() == QEvent::MouseButtonPress)
        setSelectedIndex(std::nullopt);
    // The base class does not consume the event, so the press goes on to the widget it was meant
    // for.
    return QWidget::eventFilter(watched, event);
}

} // namespace tovan
