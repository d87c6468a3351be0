#pragma once

#include "canvas/view/modes/CanvasComposerMenuTargets.h"

#include <functional>
#include <optional>

namespace tovan {

// The collapsed docked switcher: the current mode's symbol on a black ball, with the notes count
// while notes are shown. Pressing it asks the owner to open the menu.
class CanvasCompactModeBall : public CanvasModeBall {
    Q_OBJECT
public:
    struct Inputs {
        CanvasWorkspaceMode selectedMode = CanvasWorkspaceMode::canvas;
        std::optional<CanvasWorkspaceMode> activeMode;
        int notesCount = 0;
        std::function<void()> expand;
    };

    explicit CanvasCompactModeBall(Inputs inputs, QWidget* parent = nullptr, int ownShadowMargin = 0);

    void setInputs(Inputs inputs);
    CanvasWorkspaceMode displayedMode() const { return m_inputs.activeMode.value_or(m_inputs.selectedMode); }
    // The count shown on the ball, if any.
    std::optional<int> badge() const;

protected:
    void paintControl(QPainter& painter) override;

private:
    Inputs m_inputs;
};

// Shown in the composer's mode slot while the switcher floats: pressing it brings the switcher inside.
class CanvasComposerDockButton : public CanvasModeBall {
    Q_OBJECT
public:
    static constexpr int shadowMargin = 16;
    explicit CanvasComposerDockButton(std::function<void()> action, QWidget* parent = nullptr);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

private:
    std::function<void()> m_action;
};

} // namespace tovan
