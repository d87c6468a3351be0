/*
 * Paints a push button in one of five looks and works out how large it must be. Setters store the
 * symbol, key hint, detail, tint or active mark and ask for a repaint; the two that can alter the
 * width also make the layout measure again. sizeHint and paintEvent add up the same strings, fonts
 * and gaps, so they have to change together. Painting goes background first, then text, with
 * ratings on a two-line path of their own. A rating's text colour is derived from its tint and
 * corrected against the fills it may lie on.
 */
#include "review/view/ReviewSessionButtons.h"

#include "review/view/ReviewPalette.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>

namespace tovan {

namespace reviewsessionbuttons {
// Shared by sizeHint and paintEvent: a value used in only one of them would push the contents off
// centre or past the edge.
constexpr int symbolSize = 14;
constexpr int symbolGap = 6;
} // namespace reviewsessionbuttons
using namespace reviewsessionbuttons;

ReviewSessionButton::ReviewSessionButton(Style style, QWidget* parent) : QAbstractButton(parent), m_style(style)
{
    // Tab reaches it; a click leaves focus where it was, so the screen's keys keep working.
    setFocusPolicy(Qt::TabFocus);
    // Finish turns green while focused: that is its focus look.
    if (style == Style::finish)
        setProperty(KeyboardFocusRing::ownFocusProperty, true);
    // The rating's 10 is the corner radius paintEvent draws. The others are half the height from
    // sizeHint, which makes the ring a capsule: 30 gives 15, 38 gives 19, 32 gives 16.
    setProperty("focusRingRadius", style == Style::rating ? 10 : style == Style::neutral ? 15 : style == Style::completion ? 19 : 16);
    setAttribute(Qt::WA_Hover);
    applyPointingHandCursor(this);
    // With a fixed policy the layout takes sizeHint as the exact size, so a setter that changes
    // the width must call updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ReviewSessionButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void ReviewSessionButton::setKeyText(const QString& key)
{
    m_keyText = key;
    updateGeometry();
    update();
}

// Needs no new layout: the detail is drawn only on ratings, whose size is fixed, and is elided
// there. Setting the same text again costs no repaint.
void ReviewSessionButton::setDetail(const QString& detail)
{
    if (m_detail == detail)
        return;
    m_detail = detail;
    update();
}

void ReviewSessionButton::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

// The mark stays until the caller clears it; no timer here does so.
void ReviewSessionButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

QFont ReviewSessionButton::textFont() const
{
    switch (m_style) {
    case Style::rating:
    case Style::completion:
        return TovanFonts::font(TextStyle::subheadline, FontWeight::bold);
    case Style::bottomControl:
    case Style::finish:
    case Style::neutral:
        return TovanFonts::font(TextStyle::subheadline, FontWeight::medium);
    }
    // Reached only by a value outside the enum, since the switch covers the five styles.
    return TovanFonts::font(TextStyle::subheadline);
}

QFont ReviewSessionButton::keyFont() const
{
    return TovanFonts::font(TextStyle::caption2, FontWeight::bold, FontDesign::monospaced);
}

QFont ReviewSessionButton::detailFont() const
{
    return TovanFonts::font(TextStyle::caption2);
}

// The height is set by the style and the width by the contents plus padding. A bottom control with
// text 60 wide, a symbol and a key 8 wide needs 60 + 20 + 14 + 24 = 118 by 32.
QSize ReviewSessionButton::sizeHint() const
{
    // Ratings share one size whatever their texts, so this returns before anything is measured.
    if (m_style == Style::rating)
        return {92, 48};
    const QFontMetrics text(textFont());
    int width = text.horizontalAdvance(this->text());
    if (!m_symbol.isEmpty())
        width += symbolSize + symbolGap;
    if (!m_keyText.isEmpty())
        width += symbolGap + QFontMetrics(keyFont()).horizontalAdvance(m_keyText);
    switch (m_style) {
    case Style::bottomControl:
    case Style::finish:
        return {width + 24, 32};
    case Style::neutral:
        return {width + 22, 30};
    case Style::completion:
        return {width + 34, 38};
    case Style::rating:
        break;
    }
    return {width, 32};
}

QColor ReviewSessionButton::ratingSurface(const QColor& tint, bool hovered, bool active, ColorScheme scheme)
{
    // Active wins over hovered. The three strengths repeat those of the rating fill in paintEvent;
    // if they drift apart, ratingInk checks contrast against a colour that is not on screen.
    const double strength = active ? 0.22 : hovered ? 0.16 : 0.10;
    return TovanPalette::composited(TovanPalette::withAlpha(tint, strength),
                                    TovanPalette::color(SemanticColor::windowBackground, scheme));
}

QColor ReviewSessionButton::ratingInk(const QColor& tint, double emphasis, ColorScheme scheme)
{
    // Read against the strongest fill: the one farthest from the window, which is the one the
    // text shows on while the key is pressed.
    const QColor surface = ratingSurface(tint, false, true, scheme);
    // Contrast is measured between opaque colours, so the emphasis is blended into the surface
    // first: 0.7 means 70% tint over 30% surface.
    const QColor ink = TovanPalette::composited(TovanPalette::withAlpha(tint, emphasis), surface);
    QColor lifted = TovanPalette::liftedForContrast(ink, surface, 4.5);
    // The lightest fill can read a hair less than the strongest; keep a margin for both.
    for (bool hovered : {false, true})
        lifted = TovanPalette::liftedForContrast(lifted, ratingSurface(tint, hovered, false, scheme), 4.5);
    return lifted;
}

QColor ReviewSessionButton::foreground() const
{
    const ColorScheme scheme = colorSchemeOf(this);
    switch (m_style) {
    case Style::rating:
        return ratingInk(m_tint, 1, scheme);
    case Style::completion:
        return Qt::white;
    case Style::finish:
        // The same condition under which paintEvent fills Finish with green. Changing one alone
        // would put white text on a bare background or label-coloured text on green.
        return (m_hovered || hasFocus()) && isEnabled() ? QColor(Qt::white) : TovanPalette::color(SemanticColor::label, scheme);
    case Style::bottomControl:
    case Style::neutral:
        return TovanPalette::color(SemanticColor::label, scheme);
    }
    return TovanPalette::color(SemanticColor::label, scheme);
}

void ReviewSessionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    const QRectF bounds = QRectF(rect());
    const bool pressed = isDown();
    // Disabled buttons start at 0.45, and the pressed state of some styles multiplies this further
    // down.
    double opacity = isEnabled() ? 1.0 : 0.45;

    switch (m_style) {
    case Style::rating: {
        const double scale = (pressed || m_active) ? 0.97 : 1.0;
        // Moving the origin to the centre and back makes the button shrink evenly instead of
        // towards its top left corner: 92 wide at 0.97 loses 1.38 on each side. The transform
        // stays in force, so the text shrinks along.
        p.translate(bounds.center());
        p.scale(scale, scale);
        p.translate(-bounds.center());
        // The half-pixel inset keeps the outline, 1 wide and centred on the path, inside the
        // widget.
        const QPainterPath shape = kit::continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 10);
        p.fillPath(shape, TovanPalette::withAlpha(m_tint, m_active ? 0.22 : m_hovered ? 0.16 : 0.10));
        p.setPen(QPen(TovanPalette::withAlpha(m_tint, m_active || m_hovered ? 0.42 : 0.22), 1));
        p.drawPath(shape);
        break;
    }
    case Style::bottomControl:
        // At rest this style has no background; active is tested first and so outranks hover.
        if (m_active || m_hovered)
            p.fillPath(kit::capsule(bounds), TovanPalette::withAlpha(secondary, m_active ? 0.18 : 0.11));
        if (pressed)
            opacity *= 0.7;
        break;
    case Style::finish:
        if ((m_hovered || hasFocus()) && isEnabled())
            p.fillPath(kit::capsule(bounds), ReviewPalette::green());
        if (pressed)
            opacity *= 0.76;
        break;
    case Style::neutral:
        p.fillPath(kit::capsule(bounds), TovanPalette::withAlpha(secondary, m_hovered ? 0.11 : 0.055));
        if (pressed)
            opacity *= 0.72;
        break;
    case Style::completion:
        p.fillPath(kit::capsule(bounds), ReviewPalette::green());
        break;
    }
    // Set after the backgrounds are painted, so disabled and pressed states fade only the symbol
    // and texts.
    p.setOpacity(opacity);

    const QColor fg = foreground();
    if (m_style == Style::rating) {
        // Title and key on the first line, the interval below.
        const QFont title = textFont();
        const QFont key = keyFont();
        const QFont detail = detailFont();
        const QFontMetrics tm(title), km(key), dm(detail);
        const int lineWidth = tm.horizontalAdvance(text()) + 6 + km.horizontalAdvance(m_keyText);
        const int total = tm.height() + 3 + dm.height();
        // Centres both lines as one block: with a title 16 high and a detail 13 high, total is 32
        // and top is 8 in a button 48 high.
        const double top = bounds.center().y() - total / 2.0;
        double x = bounds.center().x() - lineWidth / 2.0;
        p.setPen(fg);
        p.setFont(title);
        // drawText at a point takes the baseline, hence the ascent. The key reuses the title's
        // baseline so the two fonts line up.
        p.drawText(QPointF(x, top + tm.ascent()), text());
        x += tm.horizontalAdvance(text()) + 6;
        p.setFont(key);
        p.setPen(ratingInk(m_tint, 0.7, scheme));
        p.drawText(QPointF(x, top + tm.ascent()), m_keyText);
        p.setFont(detail);
        p.setPen(ratingInk(m_tint, 0.76, scheme));
        // Keeps 2 free at each side; at the usual width of 92 the detail is elided at 88.
        const QRectF detailRect(bounds.left() + 2, top + tm.height() + 3, bounds.width() - 4, dm.height());
        p.drawText(detailRect, Qt::AlignCenter, dm.elidedText(m_detail, Qt::ElideRight, int(detailRect.width())));
        return;
    }

    const QFont font = textFont();
    const QFontMetrics fm(font);
    // Repeats the sum from sizeHint without the padding. Centring it leaves half the padding at
    // each end, for instance 12 of a bottom control's 24.
    int contentWidth = fm.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        contentWidth += symbolSize + symbolGap;
    const QFont key = keyFont();
    if (!m_keyText.isEmpty())
        contentWidth += symbolGap + QFontMetrics(key).horizontalAdvance(m_keyText);
    double x = bounds.center().x() - contentWidth / 2.0;
    const double midY = bounds.center().y();
    if (!m_symbol.isEmpty()) {
        TovanSymbols::paint(&p, QRectF(x, midY - symbolSize / 2.0, symbolSize, symbolSize), m_symbol, fg);
        x += symbolSize + symbolGap;
    }
    p.setFont(font);
    p.setPen(fg);
    // Centres the box of ascent plus descent on midY: with ascent 12, descent 4 and midY 16 the
    // baseline is 20 and the box spans 8 to 24.
    const double baseline = midY + (fm.ascent() - fm.descent()) / 2.0;
    p.drawText(QPointF(x, baseline), text());
    x += fm.horizontalAdvance(text());
    if (!m_keyText.isEmpty()) {
        p.setFont(key);
        // Derived from the text colour, so the key hint turns white along with Finish.
        p.setPen(TovanPalette::withAlpha(fg, 0.65));
        p.drawText(QPointF(x + symbolGap, baseline), m_keyText);
    }
}

void ReviewSessionButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ReviewSessionButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Enabled state and colours are looked up while painting, so a repaint is enough and nothing
// cached has to be renewed.
void ReviewSessionButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace tovan
