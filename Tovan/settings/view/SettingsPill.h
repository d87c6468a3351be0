#pragma once

#include "settings/view/SettingsPalette.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

namespace tovan {

// The settings button style: a filled green call to action (`primary`) or a quiet pill, holding a
// text (inset 15 × 8, radius 18) or only a glyph (`icon`: no inset, radius 9, never a border).
struct SettingsPillStyle {
    bool primary = false;
    bool icon = false;

    struct Look {
        SettingsColor text;
        SettingsColor fill;
        std::optional<SettingsColor> border; // none: no border is drawn
        friend bool operator==(const Look&, const Look&) = default;
    };
    // The colours for a state. A primary pill ignores hover and press; a disabled one of either kind
    // looks like a disabled secondary pill.
    Look look(bool enabled, bool hovered, bool pressed) const;
    double cornerRadius() const { return icon ? 9 : 18; }
    static constexpr double horizontalInset = 15;
    static constexpr double verticalInset = 8;
    static constexpr double fontSize = 12.5;
};

// A push button drawn in the pill style. Its label is a text, a symbol, or a symbol then a text;
// an icon pill is given its size by its caller.
class SettingsPill : public QAbstractButton {
    Q_OBJECT
public:
    SettingsPill(const QString& text, SettingsPillStyle style, QWidget* parent = nullptr);
    void setSymbol(const QString& symbolName, double pointSize);
    // The glyph of an icon pill takes this colour rather than the state's text colour.
    void setGlyphColor(std::optional<SettingsColor> color);
    const SettingsPillStyle& style() const { return m_style; }
    bool isHovered() const { return m_hovered; }
    SettingsPillStyle::Look currentLook() const { return m_style.look(isEnabled(), m_hovered, isDown()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SettingsPillStyle m_style;
    QString m_symbol;
    double m_symbolSize = 12;
    std::optional<SettingsColor> m_glyphColor;
    bool m_hovered = false;
};

} // namespace tovan
