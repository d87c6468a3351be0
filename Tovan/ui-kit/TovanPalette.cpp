/*
 * Holds the light and dark value of each semantic colour in one table and derives the rest from
 * it: the widgets' QPalette, translucent colours flattened onto a background, and inks shifted
 * until they reach a contrast ratio. apply() stores the scheme in a shared variable that the
 * one-argument color() reads, then installs style and palette, and signals last, so listeners
 * already see the new colours. The contrast functions work on luminance alone and keep no state,
 * except that readableAccent() remembers its results per thread.
 */
#include "ui-kit/TovanPalette.h"

#include "ui-kit/TovanFonts.h"

#include "ui-kit/TovanStyle.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QApplication>
#include <QHash>

namespace tovan {

namespace {

struct Entry {
    SemanticColor role;
    QRgb light;
    QRgb dark;
};

// Values of the desktop semantic colours the design was drawn against (sRGB, alpha where the colour
// is a translucent overlay on its background). Secondary text is a shade darker in the light scheme
// than the design's half black, which reads at only 3.8:1 on the window.
constexpr Entry kTable[] = {
    {SemanticColor::label, qRgba(0, 0, 0, 217), qRgba(255, 255, 255, 217)},
    {SemanticColor::secondaryLabel, qRgba(0, 0, 0, 145), qRgba(255, 255, 255, 140)},
    {SemanticColor::tertiaryLabel, qRgba(0, 0, 0, 66), qRgba(255, 255, 255, 64)},
    {SemanticColor::quaternaryLabel, qRgba(0, 0, 0, 26), qRgba(255, 255, 255, 26)},
    {SemanticColor::windowBackground, qRgb(0xEC, 0xEC, 0xEC), qRgb(0x32, 0x32, 0x32)},
    {SemanticColor::controlBackground, qRgb(0xFF, 0xFF, 0xFF), qRgb(0x1E, 0x1E, 0x1E)},
    {SemanticColor::textBackground, qRgb(0xFF, 0xFF, 0xFF), qRgb(0x1E, 0x1E, 0x1E)},
    {SemanticColor::separator, qRgba(0, 0, 0, 26), qRgba(255, 255, 255, 26)},
    {SemanticColor::accent, qRgb(0x00, 0x7A, 0xFF), qRgb(0x0A, 0x84, 0xFF)},
    {SemanticColor::link, qRgb(0x00, 0x66, 0xD6), qRgb(0x41, 0x9C, 0xFF)},
    {SemanticColor::red, qRgb(0xFF, 0x3B, 0x30), qRgb(0xFF, 0x45, 0x3A)},
    {SemanticColor::orange, qRgb(0xFF, 0x95, 0x00), qRgb(0xFF, 0x9F, 0x0A)},
    {SemanticColor::yellow, qRgb(0xFF, 0xCC, 0x00), qRgb(0xFF, 0xD6, 0x0A)},
    {SemanticColor::green, qRgb(0x28, 0xCD, 0x41), qRgb(0x32, 0xD7, 0x4B)},
    {SemanticColor::mint, qRgb(0x00, 0xC7, 0xBE), qRgb(0x66, 0xD4, 0xCF)},
    {SemanticColor::teal, qRgb(0x30, 0xB0, 0xC7), qRgb(0x40, 0xC8, 0xE0)},
    {SemanticColor::cyan, qRgb(0x55, 0xBE, 0xF0), qRgb(0x64, 0xD2, 0xFF)},
    {SemanticColor::blue, qRgb(0x00, 0x7A, 0xFF), qRgb(0x0A, 0x84, 0xFF)},
    {SemanticColor::indigo, qRgb(0x58, 0x56, 0xD6), qRgb(0x5E, 0x5C, 0xE6)},
    {SemanticColor::purple, qRgb(0xAF, 0x52, 0xDE), qRgb(0xBF, 0x5A, 0xF2)},
    {SemanticColor::pink, qRgb(0xFF, 0x2D, 0x55), qRgb(0xFF, 0x37, 0x5F)},
    {SemanticColor::brown, qRgb(0xA2, 0x84, 0x5E), qRgb(0xAC, 0x8E, 0x68)},
    {SemanticColor::gray, qRgb(0x8E, 0x8E, 0x93), qRgb(0x98, 0x98, 0x9D)},
};

// Written only by apply(). palette() and the two-argument color() take their scheme as an
// argument, so either scheme can be examined without switching.
ColorScheme g_scheme = ColorScheme::light;

QColor over(const QColor& top, const QColor& bottom) { return TovanPalette::composited(top, bottom); }

} // namespace

QColor TovanPalette::color(SemanticColor role, ColorScheme scheme)
{
    for (const Entry& e : kTable) {
        if (e.role == role)
            return QColor::fromRgba(scheme == ColorScheme::dark ? e.dark : e.light);
    }
    // Reached only for a role with no row in kTable: the result is an invalid QColor, so a new
    // enumerator needs a row there.
    return {};
}

QColor TovanPalette::color(SemanticColor role)
{
    return color(role, g_scheme);
}

ColorScheme TovanPalette::currentScheme()
{
    return g_scheme;
}

QList<SemanticColor> TovanPalette::allRoles()
{
    // Read from the table, not from the enum, so a role without a row is missing here too.
    QList<SemanticColor> roles;
    for (const Entry& e : kTable)
        roles.append(e.role);
    return roles;
}

QPalette TovanPalette::palette(ColorScheme s)
{
    const QColor window = color(SemanticColor::windowBackground, s);
    const QColor base = color(SemanticColor::textBackground, s);
    const QColor control = color(SemanticColor::controlBackground, s);
    // The label colours are translucent, so each is flattened onto the surface it is meant for. In
    // the light scheme black at 217/255 gives a grey of 38 over the white base but about 35 over
    // the window's 236.
    const QColor text = over(color(SemanticColor::label, s), base);
    const QColor windowText = over(color(SemanticColor::label, s), window);
    const QColor secondary = over(color(SemanticColor::secondaryLabel, s), window);
    const QColor tertiary = over(color(SemanticColor::tertiaryLabel, s), window);
    const QColor accent = color(SemanticColor::accent, s);
    const bool dark = s == ColorScheme::dark;

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, windowText);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, dark ? base.lighter(120) : window.lighter(104));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, tertiary);
    p.setColor(QPalette::Button, dark ? window.lighter(125) : control);
    p.setColor(QPalette::ButtonText, windowText);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::ToolTipBase, control);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, color(SemanticColor::link, s));
    p.setColor(QPalette::LinkVisited, color(SemanticColor::purple, s));
    p.setColor(QPalette::Light, dark ? window.lighter(160) : Qt::white);
    p.setColor(QPalette::Midlight, dark ? window.lighter(130) : window.lighter(105));
    // A factor below 100 makes darker() lighten: 80 multiplies the brightness by 1.25, so the dark
    // scheme's line goes from about 71 to 89, while 110 takes the light one from about 212 to 193.
    p.setColor(QPalette::Mid, over(color(SemanticColor::separator, s), window).darker(dark ? 80 : 110));
    p.setColor(QPalette::Dark, dark ? window.darker(150) : window.darker(140));
    p.setColor(QPalette::Shadow, Qt::black);
    // The two-argument setColor() calls above fill every colour group, so the disabled values have
    // to be set after them or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, tertiary);
    p.setColor(QPalette::Disabled, QPalette::Highlight, secondary);
    return p;
}

void TovanPalette::apply(ColorScheme scheme)
{
    // Compared before g_scheme is overwritten; afterwards the two would always be equal and no
    // signal would go out.
    const bool changed = scheme != g_scheme;
    g_scheme = scheme;
    // Without a QApplication (a console program, or a call before it is constructed) the scheme is
    // still remembered and signalled, but there are no widgets to style.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Skipped once a TovanStyle is in place, so a later scheme switch does not reset a font
        // the application has chosen since. QApplication takes ownership of the style.
        if (!qobject_cast<TovanStyle*>(QApplication::style())) {
            QApplication::setStyle(new TovanStyle);
            // Controls that name no font of their own use the application's body text, as the
            // desktop's own controls use its system font.
            QApplication::setFont(TovanFonts::font(TextStyle::body));
        }
        QApplication::setPalette(palette(scheme));
    }
    if (changed)
        emit notifier()->schemeChanged(scheme);
}

TovanPaletteNotifier* TovanPalette::notifier()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static TovanPaletteNotifier instance;
    return &instance;
}

QColor TovanPalette::withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor TovanPalette::withAlphaScaled(QColor color, double factor)
{
    // Half-transparent colours stay in proportion: an alpha of 0.57 scaled by 0.34 becomes about
    // 0.19, where withAlpha() would set 0.34.
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

namespace tovanPaletteDetail {

// Undoes the sRGB curve, since luminance must be summed in linear light: a channel of 0.5 becomes
// about 0.214.
double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c)
{
    // The weights add up to 1, so black gives 0 and white 1. Alpha is ignored.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace tovanPaletteDetail

QColor TovanPalette::composited(const QColor& top, const QColor& bottom)
{
    // Only the alpha of `top` counts; the result is opaque whatever the alpha of `bottom`.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

double TovanPalette::contrastRatio(const QColor& a, const QColor& b)
{
    const double la = tovanPaletteDetail::luminance(a);
    const double lb = tovanPaletteDetail::luminance(b);
    // Putting the lighter colour on top makes the argument order irrelevant, and the 0.05 keeps
    // black from dividing by zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TovanPalette::liftedForContrast(const QColor& ink, const QColor& background, double ratio)
{
    QColor opaque = ink;
    opaque.setAlphaF(1);
    if (contrastRatio(opaque, background) >= ratio)
        return ink;
    // White and black contrast equally with a luminance of about 0.179, so this picks the end that
    // can go further. That end gives at least about 4.56, enough for the default ratio of 4.5; a
    // higher ratio may be out of reach.
    const QColor target = tovanPaletteDetail::luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    const auto mix = [&](double t) {
        return QColor::fromRgbF(float(ink.redF() + (target.redF() - ink.redF()) * t),
                                float(ink.greenF() + (target.greenF() - ink.greenF()) * t),
                                float(ink.blueF() + (target.blueF() - ink.blueF()) * t));
    };
    // The least step toward white or black that reads.
    double low = 0;
    double high = 1;
    // The ink itself fails and its luminance moves one way only, so there is a single crossing to
    // bisect. `high` is either a step that reads or still 1, so an unreachable ratio ends at pure
    // white or black.
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        (contrastRatio(mix(mid), background) >= ratio ? high : low) = mid;
    }
    QColor lifted = mix(high);
    lifted.setAlphaF(ink.alphaF());
    return lifted;
}

QColor TovanPalette::liftedForContrast(const QColor& ink, const QList<QColor>& backgrounds, double ratio)
{
    if (backgrounds.isEmpty())
        return ink;
    const auto worst = [&backgrounds](const QColor& c) {
        // 21 is the highest ratio there is, so the first background replaces it or equals it.
        double least = 21;
        for (const QColor& background : backgrounds)
            least = std::min(least, contrastRatio(c, background));
        return least;
    };
    QColor opaque = ink;
    opaque.setAlphaF(1);
    if (worst(opaque) >= ratio)
        return ink;
    // Against several backgrounds the contrast need not grow with each step: walk both ways.
    constexpr int steps = 64;
    std::optional<QColor> found;
    // One past the last step, so the first direction may use all 64. If white reads at step 20,
    // black is tried only up to step 19 and wins only if strictly shorter.
    int foundStep = steps + 1;
    QColor fallback = opaque;
    double fallbackWorst = 0;
    for (const QColor& target : {QColor(Qt::white), QColor(Qt::black)}) {
        for (int step = 1; step <= steps && step < foundStep; ++step) {
            const double t = double(step) / steps;
            // Measured as it is drawn, in whole steps of 255: a colour that reads only before the
            // rounding does not read.
            const QColor mixed = QColor::fromRgbF(float(opaque.redF() + (target.redF() - opaque.redF()) * t),
                                                  float(opaque.greenF() + (target.greenF() - opaque.greenF()) * t),
                                                  float(opaque.blueF() + (target.blueF() - opaque.blueF()) * t))
                                     .toRgb();
            const QColor drawn(mixed.red(), mixed.green(), mixed.blue());
            const double least = worst(drawn);
            if (least >= ratio) {
                found = drawn;
                foundStep = step;
                break;
            }
            // The last step is pure white or pure black. It is kept for the case that neither
            // direction reads, and white stays on a tie.
            if (step == steps && least > fallbackWorst) {
                fallback = drawn;
                fallbackWorst = least;
            }
        }
    }
    QColor lifted = found.value_or(fallback);
    lifted.setAlphaF(ink.alphaF());
    return lifted;
}

QColor TovanPalette::readableAccent(const QColor& accent, ColorScheme scheme)
{
    if (scheme == ColorScheme::light)
        return accent;
    // Asked for on every paint of every card; the search takes microseconds, and the accents are a
    // handful of fixed colours: each is lifted once (none: it reads as it is).
    thread_local QHash<quint64, std::optional<QColor>> lifted;
    // The key includes alpha, so translucent variants of one accent have entries of their own.
    const quint64 key = accent.rgba64();
    auto it = lifted.constFind(key);
    if (it == lifted.constEnd()) {
        if (lifted.size() >= 256) // colours made on the fly (animated alphas) do not pile up
            lifted.clear();
        // The dark window has a luminance of about 0.032, so an accent needs about 0.319 to reach
        // the default ratio: 0.369 / 0.082 = 4.5.
        const QColor result = liftedForContrast(accent, color(SemanticColor::windowBackground, ColorScheme::dark));
        it = lifted.insert(key, result == accent ? std::nullopt : std::optional<QColor>(result));
    }
    return it->value_or(accent);
}

} // namespace tovan
