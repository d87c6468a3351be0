/*
 * Shows a centred column of leaf, wordmark, headline, subtitle, optional notice and Continue
 * button over artwork painted across the top. Construction creates the children and wires the
 * keys. Their positions come from layoutContent, which runs on a resize or a notice change. Scheme
 * colours are pushed to the leaf and wordmark by applyScheme, while the button works out its own
 * ink at each paint from its hover progress. A click and the Return or Enter key both end in the
 * button's clicked signal, which calls the owner's action.
 */
#include "app/signin/TovanWelcomeScreen.h"

#include "app/signin/SignInLayout.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanLeafMark.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TovanTextBlock.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

namespace {
namespace welcomescreen_detail {

// Blends each channel linearly, alpha included: t = 0 gives a, t = 1 gives b. Alpha 0.75 to 1.0 at
// t = 0.5 gives 0.875. t isn't clamped, so callers keep it within 0 to 1.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace welcomescreen_detail
} // namespace

// The Continue button, text with an arrow: the primary colour at 0.75 at rest, the scheme's accent
// while hovered (eased over 0.15 s unless motion is reduced) or pressed.
class WelcomeContinueButtonStyle : public QAbstractButton {
public:
    explicit WelcomeContinueButtonStyle(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Continue"));
        setAccessibleName(QStringLiteral("Continue"));
        setFont(TovanFonts::font(13, FontWeight::medium));
        // Tab can reach the button, but a click doesn't move the keyboard focus to it.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        applyPointingHandCursor(this);
        m_animation.setDuration(150);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toDouble();
            update();
        });
    }

    bool isHovered() const { return m_hovered; }

    // A press takes the accent at once, without easing. Otherwise the hover progress decides the
    // mix, so a repaint is enough to pick up a new scheme.
    QColor foreground() const
    {
        const ColorScheme scheme = colorSchemeOf(this);
        const QColor accent = TovanWelcomeScreen::continueAccent(scheme);
        if (isDown())
            return accent;
        // Scales the palette's own alpha instead of replacing it: a label colour at 0.8 would come
        // out at 0.6.
        QColor rest = TovanPalette::color(SemanticColor::label, scheme);
        rest.setAlphaF(rest.alphaF() * 0.75f);
        return welcomescreen_detail::mix(rest, accent, m_progress);
    }

    // Must match the spacing in paintEvent: 14 padding on both sides, 10 between text and arrow,
    // and a box one line high for the arrow. Text 56.3 wide with a line height of 16.4 gives 14 +
    // 56.3 + 10 + 17 + 14 = 111.3, rounded up to 112.
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        const double icon = std::ceil(fm.height());
        return {int(std::ceil(14 + fm.horizontalAdvance(text()) + 10 + icon + 14)), 40};
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        setHovered(true);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        setHovered(false);
        QAbstractButton::leaveEvent(event);
    }
    void hideEvent(QHideEvent* event) override
    {
        // A button that goes away under the pointer forgets its hover.
        m_animation.stop();
        // Reset directly, because setHovered(false) would start an easing on a button that is
        // going away. With the flag cleared, the next enter event counts as a change again.
        m_hovered = false;
        m_progress = 0;
        QAbstractButton::hideEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = foreground();
        const QFontMetricsF fm(font());
        const double textWidth = fm.horizontalAdvance(text());
        const double icon = std::ceil(fm.height());
        const double content = textWidth + 10 + icon;
        const double left = (width() - content) / 2;
        p.setFont(font());
        p.setPen(ink);
        // The extra pixel of width leaves room for rounding at the end of the text; the arrow is
        // placed from the unpadded width.
        p.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   text());
        // The arrow is sized from the capital letters, not the line height: a cap height of 9
        // gives 12.15, rounded to 12. It starts at the left of its reserved box and is centred
        // vertically.
        const double edge = std::round(fm.capHeight() * 1.35);
        TovanSymbols::paint(&p, QRectF(left + textWidth + 10, (height() - edge) / 2, edge, edge),
                            QStringLiteral("arrow.right"), ink);
    }

private:
    void setHovered(bool hovered)
    {
        if (hovered == m_hovered)
            return;
        m_hovered = hovered;
        const double target = hovered ? 1.0 : 0.0;
        m_animation.stop();
        if (TovanMotionPreference::shared().reduceMotion()) {
            m_progress = target;
            update();
            return;
        }
        // Starts from the current progress, so a reversal midway doesn't jump: leaving at 0.6
        // eases from 0.6 down to 0.
        m_animation.setStartValue(m_progress);
        m_animation.setEndValue(target);
        m_animation.start();
    }

    bool m_hovered = false;
    // 0 is the resting colour and 1 the full accent. It trails m_hovered while the animation runs.
    double m_progress = 0;
    QVariantAnimation m_animation;
};

TovanWelcomeScreen::TovanWelcomeScreen(QImage artwork, std::function<void()> continueAction, bool showsArtwork,
                                       QWidget* parent)
    : QWidget(parent), m_artwork(std::move(artwork)), m_continueAction(std::move(continueAction)),
      m_showsArtwork(showsArtwork)
{
    m_leaf = new TovanLeafMark(this);
    m_leaf->setAccessibleName(QStringLiteral("Tovan"));

    TextBlockStyle wordmark;
    wordmark.font = TovanFonts::font(11, FontWeight::semibold);
    wordmark.font.setLetterSpacing(QFont::AbsoluteSpacing, 3.5);
    wordmark.wraps = false;
    wordmark.alignment = Qt::AlignHCenter;
    m_wordmark = new TovanTextBlock(QStringLiteral("TOVAN"), wordmark, this);

    TextBlockStyle headline;
    // 560 is just a starting width; layoutContent resizes the font for the real one.
    headline.font = TovanFonts::font(signin::welcomeHeadlineSize(560), FontWeight::semibold, FontDesign::serif);
    headline.alignment = Qt::AlignHCenter;
    headline.lineSpacing = 3;
    m_headline = new TovanTextBlock(headlineText(), headline, this);

    TextBlockStyle subtitle;
    subtitle.font = TovanFonts::font(13);
    subtitle.role = SemanticColor::secondaryLabel;
    subtitle.alignment = Qt::AlignHCenter;
    subtitle.wraps = false;
    subtitle.minimumScaleFactor = 0.85;
    m_subtitle = new TovanTextBlock(subtitleText(), subtitle, this);

    TextBlockStyle notice;
    notice.font = TovanFonts::font(13, FontWeight::medium);
    notice.role = SemanticColor::label;
    notice.alignment = Qt::AlignHCenter;
    m_notice = new TovanTextBlock(QString(), notice, this);
    m_notice->setAccessibleName(QString());
    m_notice->hide();

    auto* button = new WelcomeContinueButtonStyle(this);
    m_continue = button;
    // An empty std::function would throw when called, so a screen without an action ignores the
    // click.
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_continueAction)
            m_continueAction();
    });
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Works wherever the focus is within the window, so the button needn't be focused. With
        // auto-repeat off, holding the key down continues once.
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, button, [button] {
            // click() ignores a disabled button by itself but would still fire on a hidden one.
            if (button->isEnabled() && button->isVisible())
                button->click();
        });
        m_returnKeys.append(shortcut);
    }
    // Comes last because it touches the wordmark, the leaf and the button, which must exist by
    // then.
    applyScheme();
}

TovanWelcomeScreen::~TovanWelcomeScreen() = default;

QColor TovanWelcomeScreen::wordmarkColor(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(0.5f, 0.7f, 0.54f) : QColor::fromRgbF(0.12f, 0.38f, 0.25f);
}

QColor TovanWelcomeScreen::continueAccent(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(0.83f, 0.66f, 0.48f) : QColor::fromRgbF(0.46f, 0.32f, 0.22f);
}

double TovanWelcomeScreen::leafBrightness(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? 0.18 : 0.0;
}

QAbstractButton* TovanWelcomeScreen::continueButton() const
{
    return m_continue;
}

QColor TovanWelcomeScreen::continueForeground() const
{
    // The cast holds because the constructor stores a WelcomeContinueButtonStyle in m_continue; a
    // different button class there would break it.
    return static_cast<WelcomeContinueButtonStyle*>(m_continue)->foreground();
}

void TovanWelcomeScreen::setNotice(const std::optional<QString>& notice)
{
    m_notice->setText(notice.value_or(QString()));
    m_notice->setAccessibleName(notice.value_or(QString()));
    // Visibility must be set before layoutContent, which reads it to decide whether the notice
    // gets room. No value hides the line, but an empty string still counts as a notice and takes
    // up space.
    m_notice->setVisible(notice.has_value());
    layoutContent();
}

// Switches just the keys; the button can still be clicked.
void TovanWelcomeScreen::setReturnKeyEnabled(bool enabled)
{
    for (QShortcut* shortcut : m_returnKeys)
        shortcut->setEnabled(enabled);
}

// Fits the image to the full width, pinned to the top with its proportions kept, whatever the
// screen's height. A 1600 by 1000 image on a screen 800 wide gets 800 by 500. An empty rectangle
// means nothing is painted, and the width check also guards the division.
QRectF TovanWelcomeScreen::artworkRect() const
{
    if (!m_showsArtwork || m_artwork.isNull() || m_artwork.width() <= 0)
        return {};
    const double w = width();
    return QRectF(0, 0, w, w * m_artwork.height() / m_artwork.width());
}

void TovanWelcomeScreen::applyScheme()
{
    const ColorScheme scheme = colorSchemeOf(this);
    TextBlockStyle style = m_wordmark->style();
    style.fixedColor = wordmarkColor(scheme);
    m_wordmark->setStyle(style);
    m_leaf->setBrightness(leafBrightness(scheme));
    m_continue->update();
}

void TovanWelcomeScreen::layoutContent()
{
    const double w = width();
    const double h = height();
    // Leaves 32 on both sides, and at least 1 in a very narrow window so the widths stay positive.
    const double inner = std::max(w - 64, 1.0);

    TextBlockStyle headline = m_headline->style();
    const double size = signin::welcomeHeadlineSize(w);
    // The style is replaced only when the rounded size changes. This has to precede the height
    // measurements below, since the headline's height depends on its font.
    if (headline.font.pixelSize() != int(std::round(size))) {
        // Font pixel sizes are whole numbers: the size is rounded to the nearest pixel.
        headline.font.setPixelSize(std::max(1, int(std::round(size))));
        m_headline->setStyle(headline);
    }
    const int wordmarkH = m_wordmark->heightForWidth(int(inner));
    const int headlineH = m_headline->heightForWidth(int(inner));
    const int subtitleH = m_subtitle->heightForWidth(int(inner));
    const QSize button = m_continue->sizeHint();
    // isHidden() reflects the notice's own flag. isVisible() would be false until the window is
    // shown, so a notice set earlier would get no room.
    const bool noticeShown = !m_notice->isHidden();
    const int noticeH = noticeShown ? m_notice->heightForWidth(int(inner)) : 0;
    // This sum must mirror the placement steps below, gap for gap, or the column drifts off its
    // position.
    const double column = 60 + 28 + wordmarkH + 22 + headlineH + 18 + subtitleH + 18 + (noticeShown ? noticeH + 14 : 0)
                        + button.height();
    // Centred, then raised by 2.5% of the height. A column of 296 in a height of 800 starts at 252
    // - 20 = 232. If the column is taller than the window, y goes negative and the top is cut off.
    double y = std::round((h - column) / 2 - 0.025 * h);
    // Places an item at y and moves y past it, so the calls must run from top to bottom. Heights
    // and gaps are whole numbers, so int(y) loses nothing.
    const auto centred = [&](QWidget* item, double itemWidth, int itemHeight) {
        item->setGeometry(int(std::round((w - itemWidth) / 2)), int(y), int(std::round(itemWidth)), itemHeight);
        y += itemHeight;
    };
    centred(m_leaf, 52, 60);
    y += 28;
    centred(m_wordmark, inner, wordmarkH);
    y += 22;
    centred(m_headline, inner, headlineH);
    y += 18;
    centred(m_subtitle, inner, subtitleH);
    y += 18;
    if (noticeShown) {
        centred(m_notice, inner, noticeH);
        y += 14;
    }
    centred(m_continue, button.width(), button.height());
}

void TovanWelcomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void TovanWelcomeScreen::paintEvent(QPaintEvent*)
{
    const QRectF art = artworkRect();
    if (art.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A parent paints before its children, so the column lies over the artwork.
    p.drawImage(art, m_artwork);
}

void TovanWelcomeScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        applyScheme();
    QWidget::changeEvent(event);
}

} // namespace tovan
