#pragma once

#include <QFont>
#include <QStringList>

namespace tovan {

enum class FontDesign { system, serif, monospaced, rounded };

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// The desktop text styles the layouts are drawn with; sizes in pixels.
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

// One table for every font the app uses: Inter (system), Noto Serif (serif), JetBrains Mono
// (monospaced), each followed by the desktop's own font. There is no rounded face here; the
// rounded design uses the system design.
class TovanFonts {
public:
    static QFont font(double pixelSize, FontWeight weight = FontWeight::regular,
                      FontDesign design = FontDesign::system);
    static QFont font(TextStyle style, FontDesign design = FontDesign::system);
    static QFont font(TextStyle style, FontWeight weight, FontDesign design = FontDesign::system);

    // Preferred family first, then the fallbacks.
    static QStringList families(FontDesign design);
    static QFont::Weight qtWeight(FontWeight weight);
    static double pixelSize(TextStyle style);
    static FontWeight defaultWeight(TextStyle style);
};

} // namespace tovan
