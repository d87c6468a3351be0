#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace tovan {

// A quiet full-width row highlight for table-like lists.
struct TovanTableRowButtonStyle {
    double hoverOpacity = 0.055;
    double pressedOpacity = 0.1;
    bool highlightsFocus = true;

    // The highlight's opacity on the secondary colour; pressed wins over hover and focus.
    double highlightOpacity(bool pressed, bool hovered, bool focused) const;
};

// A row button without chrome: its content (a layout or child widgets set by the caller) spans the
// whole row, and every part of the row, empty parts included, hovers and clicks.
class TovanTableRowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TovanTableRowButton(const TovanTableRowButtonStyle& style = {}, QWidget* parent = nullptr);

    const TovanTableRowButtonStyle& rowStyle() const { return m_style; }
    void setRowStyle(const TovanTableRowButtonStyle& style);

    bool isHovered() const { return m_hovered; }
    // The opacity painted now (animated toward the target) and the one the state asks for.
    double displayedOpacity() const { return m_displayed; }
    double targetOpacity() const;
    // The highlight colour painted now.
    QColor highlightColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Cause { hover, press };
    void retarget(Cause cause);

    TovanTableRowButtonStyle m_style;
    bool m_hovered = false;
    bool m_wasDown = false;
    double m_displayed = 0;
    QVariantAnimation m_animation;
};

} // namespace tovan
