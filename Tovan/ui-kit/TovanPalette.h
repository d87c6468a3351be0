#pragma once

#include <QColor>
#include <QMetaType>
#include <QObject>
#include <QPalette>

namespace tovan {

enum class ColorScheme { light, dark };

// The desktop's semantic colours as the app uses them; each has a light and a dark value.
enum class SemanticColor {
    label,
    secondaryLabel,
    tertiaryLabel,
    quaternaryLabel,
    windowBackground,
    controlBackground,
    textBackground,
    separator,
    accent,
    link,
    red,
    orange,
    yellow,
    green,
    mint,
    teal,
    cyan,
    blue,
    indigo,
    purple,
    pink,
    brown,
    gray,
};

// Emits schemeChanged() after TovanPalette::apply switched the scheme, so views that draw their own
// colours can recompute them (widgets also get QEvent::ApplicationPaletteChange).
class TovanPaletteNotifier : public QObject {
    Q_OBJECT
signals:
    void schemeChanged(tovan::ColorScheme scheme);
};

class TovanPalette {
public:
    static QColor color(SemanticColor role, ColorScheme scheme);
    // The value under the scheme last applied (light until apply is called).
    static QColor color(SemanticColor role);

    static ColorScheme currentScheme();
    // Fusion style plus the QApplication palette built from the table; remembers the scheme.
    static void apply(ColorScheme scheme);
    static QPalette palette(ColorScheme scheme);

    static TovanPaletteNotifier* notifier();

    static QColor label() { return color(SemanticColor::label); }
    static QColor secondaryLabel() { return color(SemanticColor::secondaryLabel); }
    static QColor tertiaryLabel() { return color(SemanticColor::tertiaryLabel); }
    static QColor quaternaryLabel() { return color(SemanticColor::quaternaryLabel); }
    static QColor windowBackground() { return color(SemanticColor::windowBackground); }
    static QColor controlBackground() { return color(SemanticColor::controlBackground); }
    static QColor textBackground() { return color(SemanticColor::textBackground); }
    static QColor separator() { return color(SemanticColor::separator); }
    static QColor accent() { return color(SemanticColor::accent); }
    static QColor link() { return color(SemanticColor::link); }

    static bool isDark() { return currentScheme() == ColorScheme::dark; }
    // `color` with its alpha set to `alpha` (0 to 1).
    static QColor withAlpha(QColor color, double alpha);
    // `color` with its own alpha multiplied by `factor`, for colours that may already be translucent.
    static QColor withAlphaScaled(QColor color, double factor);

    // `top` (possibly translucent) painted over the opaque `bottom`: the opaque colour that shows.
    static QColor composited(const QColor& top, const QColor& bottom);
    // The contrast ratio of two opaque colours (1 to 21), from their relative luminance.
    static double contrastRatio(const QColor& a, const QColor& b);
    // `ink` moved toward white (on a dark `background`) or black (on a light one) just far enough to
    // read at `ratio`, its alpha kept; unchanged when it already does.
    static QColor liftedForContrast(const QColor& ink, const QColor& background, double ratio = 4.5);
    // `ink` moved the shorter way toward white or black just far enough to read at `ratio` against
    // every one of `backgrounds` (a ring that crosses a card and the window), as drawn in 8-bit
    // colour; where no step reads against all, the end that reads best. Unchanged when it already
    // reads.
    static QColor liftedForContrast(const QColor& ink, const QList<QColor>& backgrounds, double ratio);
    // Fixed accents that were chosen for light surfaces, made readable on the dark window; unchanged
    // in the light scheme.
    static QColor readableAccent(const QColor& accent, ColorScheme scheme);

    // Every role, for tests and tables.
    static QList<SemanticColor> allRoles();
};

} // namespace tovan

// Carried in QVariant by test tables and picture programs.
Q_DECLARE_METATYPE(tovan::ColorScheme)
