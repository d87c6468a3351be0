#pragma once

#include "canvas/model/CanvasComposerModeMenuItem.h"
#include "ui-kit/TovanSpring.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

namespace tovan {

class CanvasCompactModeBall;
class CanvasComposerMenuActionTarget;
class CanvasComposerMenuCloseButton;
class CanvasComposerModeTarget;
class CanvasModeCircleButton;
class TovanSpringAnimation;

// The switcher docked in the composer. Collapsed it is the compact ball at its pivot; expanded, the
// mode targets (and the one that floats the switcher again, when offered) fan out above a close
// button, flying out of the pivot and back with a spring (at once under reduce motion). It owns only
// its hover flags: expanding, closing and choosing go to the owner, who passes `expanded` back.
//
// The widget is the menu's 224 by 146 frame with `overflow` points around it for hover labels and
// shadows; place it with placePivotAt. Only its controls take the pointer.
class CanvasComposerModeMenu : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        CanvasWorkspaceMode selectedMode = CanvasWorkspaceMode::canvas;
        std::optional<CanvasWorkspaceMode> activeMode;
        int notesCount = 0;
        bool expanded = false;
        // How a change of `expanded` moves: along this spring (the menu's own unless the owner's
        // change carries another), or at once when none.
        std::optional<TovanSpring> expansionAnimation = TovanSpring{0.34, 0.76};
        std::function<void()> expand;
        std::function<void()> close;
        std::function<void(CanvasWorkspaceMode)> selectMode;
        // Empty: the floating switcher is not offered.
        std::function<void()> restoreExternal;
    };

    static constexpr int overflow = 28;
    // The title of the target that takes the switcher out of the composer to its corner.
    static QString restoreTitle() { return QStringLiteral("Undock"); }

    explicit CanvasComposerModeMenu(Inputs inputs, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }
    CanvasWorkspaceMode displayedMode() const { return m_inputs.activeMode.value_or(m_inputs.selectedMode); }
    QList<CanvasComposerModeMenuItem> items() const;

    // The pivot (the ball's centre) in this widget's coordinates, and placing the widget by it.
    static QPointF pivotInWidget();
    void placePivotAt(QPoint pointInParent);

    CanvasCompactModeBall* ball() const { return m_ball; }
    CanvasComposerModeTarget* modeTarget(CanvasWorkspaceMode mode) const;
    CanvasComposerMenuActionTarget* restoreTarget() const { return m_restore; }
    CanvasComposerMenuCloseButton* closeButton() const { return m_close; }
    // The fan's targets that are shown, in item order (right to left).
    QList<CanvasModeCircleButton*> fanTargets() const;
    // Every control of the open fan in the order Tab takes them: the modes left to right, the
    // restore target, the close button.
    QList<QWidget*> fanReadingOrder() const;
    // 0 collapsed … 1 expanded, as drawn; the spring it moves on while it moves.
    double expansion() const;
    bool isExpansionMoving() const;
    TovanSpring expansionSpring() const;
    // How much of the whole menu shows (0 … 1), while it fades in or out of the composer's slot.
    void setPresence(double presence);
    double presence() const { return m_presence; }

Q_SIGNALS:
    // The part that draws and takes the pointer changed (the fan moved, a label came or went).
    void interactiveRegionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutControls();
    void refreshMask();

    Inputs m_inputs;
    CanvasCompactModeBall* m_ball;
    QHash<CanvasWorkspaceMode, CanvasComposerModeTarget*> m_modes;
    CanvasComposerMenuActionTarget* m_restore;
    CanvasComposerMenuCloseButton* m_close;
    TovanSpringAnimation* m_expansion;
    double m_presence = 1;
};

} // namespace tovan
