#pragma once

#include "canvas/view/modes/CanvasMagneticSwitcherPanelCoordinator.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tovan {

// The zero-sized anchor that the notebook screen places in its hierarchy to float the mode switcher:
// it learns which window it is in (also when an ancestor is moved to another window) and hands that
// and the owner's values to its coordinator. Destroying it hides and releases the panel silently.
class CanvasMagneticSwitcherPanelHost : public QWidget {
    Q_OBJECT
public:
    explicit CanvasMagneticSwitcherPanelHost(CanvasSwitcherPanelHostInputs inputs, QWidget* parent = nullptr,
                                             CanvasSwitcherWindowProbe probe = CanvasSwitcherWindowProbe::desktop(),
                                             ContinuousClock& clock = ContinuousClock::system());
    ~CanvasMagneticSwitcherPanelHost() override;

    // New values from the owner (its every change): applied, then the window is looked at again.
    void setInputs(CanvasSwitcherPanelHostInputs inputs);
    CanvasMagneticSwitcherPanelCoordinator& coordinator() { return *m_coordinator; }
    // The top-level window the anchor is in, or none.
    QWidget* anchorWindow() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();
    void windowMayHaveChanged();

    CanvasMagneticSwitcherPanelCoordinator* m_coordinator;
    QList<QPointer<QWidget>> m_ancestors;
};

} // namespace tovan
