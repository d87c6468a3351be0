#pragma once

#include <QColor>
#include <QWidget>

namespace tovan {

class HoverProgress;

// The pill-shaped grip drawn over the divider of a split: a 14 by 52 capsule with two grip lines,
// green while a drag runs, grey otherwise (darker while hovered), with a soft shadow. It only draws,
// centred in whatever frame it is given, and lets every mouse event through to the handle below;
// the split owns the gestures, the hover tracking and the cursor. Changes ease out over 0.14 s.
class TovanPaneDividerControl : public QWidget {
    Q_OBJECT
public:
    static constexpr double capsuleWidth = 14;
    static constexpr double capsuleHeight = 52;
    // The frame its owner gives it, and the room around it that the shadow needs.
    static constexpr int frameWidth = 24;
    static constexpr int frameHeight = 72;
    static constexpr int shadowMargin = 10;

    explicit TovanPaneDividerControl(QWidget* parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);

    // The resting looks of each state.
    static QColor capsuleColor(bool active, bool hovered);
    static double shadowOpacity(bool active, bool hovered);
    // As drawn now (mid-animation values between the resting looks).
    QColor drawnCapsuleColor() const;
    double drawnShadowOpacity() const;

    QSize sizeHint() const override { return {frameWidth + 2 * shadowMargin, frameHeight + 2 * shadowMargin}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active = false;
    bool m_hovered = false;
    HoverProgress* m_activeProgress;
    HoverProgress* m_hoverProgress;
};

} // namespace tovan
