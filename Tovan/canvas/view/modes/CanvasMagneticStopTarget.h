#pragma once

#include "canvas/view/modes/CanvasModeCircleButton.h"

namespace tovan {

class TovanSpringAnimation;

// One stop of the floating switcher's track: a 30-point disc in a 34-point frame with its symbol;
// black while chosen, with a hover label pushed toward the middle of the switcher.
class CanvasMagneticStopTarget : public CanvasModeCircleButton {
    Q_OBJECT
public:
    // `switcher` is the parent and the layer of the hover label.
    CanvasMagneticStopTarget(const QString& symbol, const QString& title, QWidget* switcher);

    QString symbol() const { return m_symbol; }
    QString title() const { return m_title; }
    // A mode's stop is one of the modes for a screen reader too: the one shown reads as checked.
    void markAsMode();
    bool isSelected() const { return m_selected; }
    // Animates to the new look with the switcher's spring (at once under reduce motion, or when not
    // `animated`).
    void setSelected(bool selected, bool animated = true);
    // 0 … 1 as drawn.
    double selection() const;
    void setTooltipOffset(QSizeF offset);
    QSizeF tooltipOffset() const { return m_tooltipOffset; }

protected:
    void paintControl(QPainter& painter) override;
    Shadow shadow() const override;
    void placeHoverLabel(CanvasModeHoverLabel& label) override;

private:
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
