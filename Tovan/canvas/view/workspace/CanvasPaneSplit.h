#pragma once

#include "canvas/model/CanvasWorkspaceLayout.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tovan {

class CanvasSplitHandle;
class CanvasThreadPane;

// One split of the notebook's canvas area: a left pane whose width follows a fraction, the one-point
// divider, the thread pane, and the handle centred on the divider. The fraction belongs to the
// screen (it outlives the split's being shown); the split reads it through `fraction` and writes
// drags and accessibility steps through `setFraction`, then lays itself out again.
class CanvasPaneSplit : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QString coordinateSpace; // "LearningRecordSplit" or "SourceWorkspaceSplit"
        QString accessibleLabel;
        QString valuePrefix; // "Learning record " or "Source pane "
        std::function<double()> fraction;
        std::function<void(double)> setFraction;
    };

    CanvasPaneSplit(Setup setup, CanvasThreadPane* threadPane, QWidget* parent = nullptr);

    // The left pane; a new one replaces (and deletes) the one before.
    void setLeftPane(QWidget* pane);
    QWidget* leftPane() const { return m_left; }
    CanvasThreadPane* threadPane() const { return m_thread; }
    CanvasSplitHandle* handle() const { return m_handle; }
    QWidget* divider() const { return m_divider; }
    const QString& coordinateSpace() const { return m_setup.coordinateSpace; }

    // For the split's current width.
    double leftPaneWidth() const;
    // "Learning record 53 percent".
    QString accessibleValue() const;
    // Lays the panes out again for the current fraction.
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Setup m_setup;
    QPointer<QWidget> m_left;
    CanvasThreadPane* m_thread;
    QWidget* m_divider;
    CanvasSplitHandle* m_handle;
};

} // namespace tovan
