#pragma once

#include "canvas/model/CanvasWorkspaceLayout.h"

#include <QWidget>

#include <functional>

namespace tovan {

class TovanPaneDividerControl;

// The grip of a split's divider: a 24 by 72 hit area whose whole rectangle takes the pointer, with
// the left-right resize cursor, hover tracking, a drag that starts at the press (no minimum
// distance), an adjustable accessibility element and a stop of the keyboard whose arrows move the
// divider. It draws through the divider control laid over it, which lets every event through to it.
class CanvasSplitHandle : public QWidget {
    Q_OBJECT
public:
    struct Behaviour {
        // The drag's position in the split's coordinates, on the press and on every move.
        std::function<void(double x)> dragTo;
        std::function<void(canvasPaneSplit::Adjustment)> adjust;
        std::function<QString()> accessibleValue;
        std::function<int()> percent;
    };

    CanvasSplitHandle(QString accessibleLabel, Behaviour behaviour, QWidget* split);

    bool isHovered() const { return m_hovered; }
    bool isActive() const { return m_active; }
    TovanPaneDividerControl* control() const { return m_control; }
    // Centres the hit area and its drawing on a point of the split.
    void placeAt(QPointF centre);

    QString accessibleValue() const { return m_behaviour.accessibleValue ? m_behaviour.accessibleValue() : QString(); }
    int percent() const { return m_behaviour.percent ? m_behaviour.percent() : 0; }
    void adjust(canvasPaneSplit::Adjustment adjustment);
    static QString accessibleHint() { return QStringLiteral("Drag horizontally to resize the panes."); }

Q_SIGNALS:
    void hoveredChanged();
    void activeChanged();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovered(bool hovered);
    void setActive(bool active);
    void dragAt(QPointF local);

    Behaviour m_behaviour;
    TovanPaneDividerControl* m_control;
    bool m_hovered = false;
    bool m_active = false;
};

} // namespace tovan
