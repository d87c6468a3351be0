/*
 * Turns a text style or a pixel size, with a weight and a design, into a QFont. The style
 * overloads look up size and weight in one table and hand over to the pixel-size overload, which
 * is where the font is actually built. That overload takes its family list from families and its
 * Qt weight from qtWeight, so a change to either reaches every font made here.
 */
#include "ui-kit/TovanFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <cmath>

namespace tovan {

namespace {

struct StyleEntry {
    TextStyle style;
    double size;
    FontWeight weight;
};

// Headline is the one bold entry. A style without a row falls back to 13 px regular in the lookups
// below, the same as body.
constexpr StyleEntry kStyles[] = {
    {TextStyle::largeTitle, 26, FontWeight::regular},
    {TextStyle::title, 22, FontWeight::regular},
    {TextStyle::title2, 17, FontWeight::regular},
    {TextStyle::title3, 15, FontWeight::regular},
    {TextStyle::headline, 13, FontWeight::bold},
    {TextStyle::body, 13, FontWeight::regular},
    {TextStyle::callout, 12, FontWeight::regular},
    {TextStyle::subheadline, 11, FontWeight::regular},
    {TextStyle::footnote, 10, FontWeight::regular},
    {TextStyle::caption, 10, FontWeight::regular},
    {TextStyle::caption2, 10, FontWeight::regular},
};

// Font database queries need a running QGuiApplication. Without one the result is empty, and
// families drops it from the list.
QString desktopFamily(QFontDatabase::SystemFont which)
{
    if (!QGuiApplication::instance())
        return {};
    return QFontDatabase::systemFont(which).family();
}

} // namespace

QStringList TovanFonts::families(FontDesign design)
{
    QStringList list;
    switch (design) {
    case FontDesign::system:
    case FontDesign::rounded:
        list << QStringLiteral("Inter") << desktopFamily(QFontDatabase::GeneralFont)
             << QStringLiteral("sans-serif");
        break;
    case FontDesign::serif:
        list << QStringLiteral("Noto Serif") << QStringLiteral("DejaVu Serif") << QStringLiteral("serif");
        break;
    case FontDesign::monospaced:
        list << QStringLiteral("JetBrains Mono") << desktopFamily(QFontDatabase::FixedFont)
             << QStringLiteral("monospace");
        break;
    }
    // Removes the empty name left when no desktop family was found. Removing duplicates keeps the
    // first occurrence, so a desktop whose general font is Inter yields just Inter and sans-serif.
    list.removeAll(QString());
    list.removeDuplicates();
    return list;
}

QFont::Weight TovanFonts::qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight: return QFont::ExtraLight;
    case FontWeight::thin: return QFont::Thin;
    case FontWeight::light: return QFont::Light;
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::medium: return QFont::Medium;
    case FontWeight::semibold: return QFont::DemiBold;
    case FontWeight::bold: return QFont::Bold;
    case FontWeight::heavy: return QFont::ExtraBold;
    case FontWeight::black: return QFont::Black;
    }
    // Reached only by a value outside the enumerators, since the switch covers each of them.
    return QFont::Normal;
}

double TovanFonts::pixelSize(TextStyle style)
{
    for (const StyleEntry& e : kStyles) {
        if (e.style == style)
            return e.size;
    }
    return 13;
}

FontWeight TovanFonts::defaultWeight(TextStyle style)
{
    for (const StyleEntry& e : kStyles) {
        if (e.style == style)
            return e.weight;
    }
    return FontWeight::regular;
}

// Sizes below half a pixel would round to zero, which Qt rejects, so the result is held at 1 or
// more; 11.5 becomes 12. The list is never empty because each design contributes fixed names, so
// its first entry is always there to set as the main family.
QFont TovanFonts::font(double pixelSize, FontWeight weight, FontDesign design)
{
    QFont f;
    const QStringList list = families(design);
    f.setFamily(list.value(0));
    f.setFamilies(list);
    if (design == FontDesign::monospaced)
        f.setStyleHint(QFont::Monospace);
    else if (design == FontDesign::serif)
        f.setStyleHint(QFont::Serif);
    else
        f.setStyleHint(QFont::SansSerif);
    // Qt takes whole pixels; half-pixel sizes round up.
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setWeight(qtWeight(weight));
    return f;
}

QFont TovanFonts::font(TextStyle style, FontDesign design)
{
    return font(pixelSize(style), defaultWeight(style), design);
}

QFont TovanFonts::font(TextStyle style, FontWeight weight, FontDesign design)
{
    return font(pixelSize(style), weight, design);
}

} // namespace tovan
