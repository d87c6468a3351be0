#pragma once

#include "canvas/view/modes/CanvasModeCircleButton.h"

namespace tovan {

class TovanSpringAnimation;

// One stop of the floating switcher's track: a 30-point disc in a 34-point frame with its symbol;
// black while chosen, with a hover label pushed toward the middle of the switcher. With the
// keyboard on it, it draws its ring inside its disc: around it lies the panel's clear background,
// where a ring would be drawn over whatever the desktop shows there. A screen reader finds every
// stop focusable, as Tab reaches them from the notebook window.
class CanvasMagneticStopTarget : public CanvasModeCircleButton {
    Q_OBJECT
public:
    // `switcher` is the parent and the layer of the hover label.
    CanvasMagneticStopTarget(const QString& symbol, const QString& title, QWidget* switcher);

    QString symbol() const { return m_symbol; }
    QString title() const { return m_title; }
    // A mode's stop is one of the modes for a screen reader too: the one shown reads as checked.
    void markAsMode();
    bool isMode() const { return m_isMode; }
    bool isSelected() const { return m_selected; }
    // Animates to the new look with the switcher's spring (at once under reduce motion, or when not
    // `animated`).
    void setSelected(bool selected, bool animated = true);
    // 0 … 1 as drawn.
    double selection() const;
    void setTooltipOffset(QSizeF offset);
    QSizeF tooltipOffset() const { return m_tooltipOffset; }
    // The focus ring's colour on this stop's disc as drawn now: the accent, lifted to 3:1 against it.
    QColor focusRingColor() const;
    // The ring's centre line from the stop's centre, and its width.
    static constexpr double focusRingRadius = 12;
    static constexpr double focusRingWidth = 2.5;

protected:
    void paintControl(QPainter& painter) override;
    Shadow shadow() const override;
    void placeHoverLabel(CanvasModeHoverLabel& label) override;

private:
    QColor discFill() const;

    QString m_symbol;
    QString m_title;
    bool m_selected = false;
    bool m_isMode = false;
    QSizeF m_tooltipOffset;
    TovanSpringAnimation* m_selection;
};

// The "Next Corner" stop: an action beside the modes, read as a plain button.
class CanvasMagneticActionStop : public CanvasMagneticStopTarget {
    Q_OBJECT
public:
    using CanvasMagneticStopTarget::CanvasMagneticStopTarget;
};

} // namespace tovan
