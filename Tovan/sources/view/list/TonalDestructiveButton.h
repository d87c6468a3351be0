#pragma once

#include <QColor>
#include <QPushButton>

namespace tovan {

class HoverProgress;

// The look of the tonal destructive button for one hover and press state: a pale fill of the
// destructive red under a red label, a faint border and a soft shadow. `hovered` runs from 0 (at
// rest) to 1 (under the pointer) while the hover eases in or out; the pressed look does not ease.
struct TonalDestructiveButtonStyle {
    double hovered = 0;

    static QColor destructiveRed();
    double fillOpacity(bool pressed) const { return pressed ? 0.14 : between(0.075, 0.105); }
    double borderOpacity() const { return between(0.09, 0.13); }
    double shadowOpacity() const { return between(0.05, 0.075); }
    double shadowRadius() const { return between(4, 5); }
    double between(double rest, double hover) const { return rest + (hover - rest) * hovered; }
    // Drawn one point lower while pressed.
    static double verticalOffset(bool pressed) { return pressed ? 1 : 0; }

    static constexpr double height = 34;
    static constexpr double horizontalPadding = 14;
    static constexpr double cornerRadius = 12;
    static constexpr double borderWidth = 0.8;
};

// A button drawn in the tonal destructive style, with an optional symbol before its title. It keeps
// the hover flag its style is built with.
class TonalDestructiveButton : public QPushButton {
    Q_OBJECT
public:
    // Destructive: red on a pale red; neutral: the label colour on a pale grey (for actions beside
    // a destructive one, such as retrying).
    enum class Tone { destructive, neutral };
    explicit TonalDestructiveButton(const QString& title, const QString& symbolName = {}, QWidget* parent = nullptr,
                                    Tone tone = Tone::destructive);
    Tone tone() const { return m_tone; }

    bool isHovered() const;
    // As drawn now: the hover eases over 0.14 s, at once under reduce motion.
    TonalDestructiveButtonStyle buttonStyle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    Tone m_tone;
    HoverProgress* m_hover;
};

} // namespace tovan
