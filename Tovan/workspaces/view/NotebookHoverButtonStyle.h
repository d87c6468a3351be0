#pragma once

#include <QObject>
#include <QRectF>

class QAbstractButton;
class QPainter;

namespace tovan {

class HoverProgress;

// The feedback of a "Continue studying" card: a faint secondary wash over the card while pointed at
// and a slight shrink while pointed at or pressed. Hover eases out over 0.14 s, the press over
// 0.08 s; both jump under reduce motion. Purely view-local: the button's own click is untouched.
class NotebookHoverButtonStyle : public QObject {
    Q_OBJECT
public:
    static constexpr double kOverlayOpacity = 0.09;
    static constexpr double kPressedScale = 0.985;
    static constexpr int kHoverMilliseconds = 140;
    static constexpr int kPressMilliseconds = 80;

    explicit NotebookHoverButtonStyle(QAbstractButton* button);

    bool isHovering() const;
    bool isPressed() const;
    // As drawn now.
    double overlayOpacity() const;
    double scale() const;

    // The wash over the card's rounded rectangle; call after the label, inside the same transform.
    void paintOverlay(QPainter& painter, const QRectF& card, double cornerRadius) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* m_button;
    HoverProgress* m_hover;
    HoverProgress* m_press;
};

} // namespace tovan
