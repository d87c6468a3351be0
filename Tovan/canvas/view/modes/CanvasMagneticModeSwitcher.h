#pragma once

#include "canvas/model/CanvasMagneticSwitcherState.h"

#include <QHash>
#include <QWidget>

class QMenu;

namespace tovan {

class CanvasMagneticStopTarget;

// The floating notebook-mode switcher: a 136-point square whose thick track bends around a quarter
// circle, with a stop per ring mode and a "Next Corner" stop. A click on a stop, or a drag along the
// track that lets go near one, chooses that mode; a drag that carries far beyond the track flings
// the switcher toward another corner. It only asks its owner (selectMode, move) and shows what the
// owner passes back.
class CanvasMagneticModeSwitcher : public QWidget {
    Q_OBJECT
public:
    explicit CanvasMagneticModeSwitcher(CanvasMagneticSwitcherInputs inputs,
                                        ContinuousClock& clock = ContinuousClock::system(), QWidget* parent = nullptr);

    void setInputs(CanvasMagneticSwitcherInputs inputs);
    CanvasMagneticSwitcherState& state() { return *m_state; }
    const CanvasMagneticSwitcherState& state() const { return *m_state; }

    CanvasMagneticStopTarget* stopTarget(CanvasWorkspaceMode mode) const;
    CanvasMagneticStopTarget* nextCornerTarget() const { return m_nextCorner; }
    // The stops in the order Tab takes them: along the track, the modes first, "Next Corner" last.
    QList<CanvasMagneticStopTarget*> keyboardOrder() const;
    // The menu of a secondary click: "Move switcher to next corner".
    QMenu* createContextMenu(QWidget* parent);
    // What the switcher draws or answers to: the track with its stops and any shown hover label.
    QRegion interactiveRegion() const;
    void moveToNextCorner() { m_state->moveToNextCorner(); }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The region above changed (a label came or went, the track moved to another corner).
    void interactiveRegionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    void refreshSelection(bool animated = true);
    void pressAt(QPointF location);
    bool moveTo(QPointF location);
    void releaseAt(QPointF location);

    CanvasMagneticSwitcherState* m_state;
    QHash<CanvasWorkspaceMode, CanvasMagneticStopTarget*> m_stops;
    CanvasMagneticStopTarget* m_nextCorner;
    std::optional<QPointF> m_pressLocation;
    bool m_dragging = false;
};

} // namespace tovan
