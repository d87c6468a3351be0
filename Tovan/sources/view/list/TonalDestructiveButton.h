#pragma once

#include <QColor>
#include <QPushButton>

namespace tovan {

// The look of the tonal destructive button for one hover and press state: a pale fill of the
// destructive red under a red label, a faint border and a soft shadow.
struct TonalDestructiveButtonStyle {
    bool hovered = false;

    static QColor destructiveRed();
    double fillOpacity(bool pressed) const { return pressed ? 0.14 : (hovered ? 0.105 : 0.075); }
    double borderOpacity() const { return hovered ? 0.13 : 0.09; }
    double shadowOpacity() const { return hovered ? 0.075 : 0.05; }
    double shadowRadius() const { return hovered ? 5 : 4; }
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

    bool isHovered() const { return m_hovered; }
    TonalDestructiveButtonStyle buttonStyle() const { return {m_hovered}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    Tone m_tone;
    bool m_hovered = false;
};

} // namespace tovan
