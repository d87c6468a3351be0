#pragma once

#include "canvas/model/CanvasWorkspaceMode.h"
#include "canvas/view/modes/CanvasModeCircleButton.h"

#include <optional>

namespace tovan {

// The round targets of the docked mode menu's fan and its close button: a 44-point circle in a
// 48-point frame (the widget leaves room for a badge), black while chosen or hovered, with a hover
// label whose top sits 30 points above the frame.
class CanvasComposerMenuTarget : public CanvasModeCircleButton {
    Q_OBJECT
public:
    CanvasComposerMenuTarget(const QString& symbol, double symbolSize, const QString& labelTitle, QWidget* menu);

    QString symbol() const { return m_symbol; }

protected:
    void paintControl(QPainter& painter) override;
    void placeHoverLabel(CanvasModeHoverLabel& label) override;
    // Black disc and white symbol (chosen), else as hovered.
    virtual bool isChosen() const { return false; }

    QString m_symbol;
    double m_symbolSize;
};

// A mode of the fan, with the notes count as a badge where it is given.
class CanvasComposerModeTarget : public CanvasComposerMenuTarget {
    Q_OBJECT
public:
    CanvasComposerModeTarget(CanvasWorkspaceMode mode, QWidget* menu);

    CanvasWorkspaceMode mode() const { return m_mode; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    std::optional<int> badge() const { return m_badge; }
    void setBadge(std::optional<int> badge);

protected:
    void paintControl(QPainter& painter) override;
    Shadow shadow() const override;
    bool isChosen() const override { return m_selected; }

private:
    CanvasWorkspaceMode m_mode;
    bool m_selected = false;
    std::optional<int> m_badge;
};

// A titled action of the fan: the target that floats the switcher again.
class CanvasComposerMenuActionTarget : public CanvasComposerMenuTarget {
    Q_OBJECT
public:
    CanvasComposerMenuActionTarget(const QString& symbol, const QString& title, QWidget* menu);

protected:
    Shadow shadow() const override;
};

// The button at the fan's pivot that closes it.
class CanvasComposerMenuCloseButton : public CanvasComposerMenuTarget {
    Q_OBJECT
public:
    explicit CanvasComposerMenuCloseButton(QWidget* menu);

protected:
    Shadow shadow() const override;
};

// The 38-point ball of the collapsed switcher: a translucent rim around a black disc with a symbol.
class CanvasModeBall : public CanvasModeCircleButton {
    Q_OBJECT
public:
    CanvasModeBall(const QString& symbol, QWidget* parent, int ownShadowMargin);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

protected:
    void paintControl(QPainter& painter) override;
    Shadow shadow() const override;
    void placeHoverLabel(CanvasModeHoverLabel&) override { }

private:
    QString m_symbol;
};

} // namespace tovan
