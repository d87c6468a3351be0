#pragma once

#include "canvas/model/CanvasWorkspaceMode.h"

namespace tovan {

// Where the notebook screen puts its mode switcher. Every screen starts docked: the panel counts as
// unavailable until its host reports otherwise, and the learner has not brought the switcher out.
struct CanvasModeSwitcherDocking {
    bool windowIsFullScreen = false;
    bool externalSwitcherUnavailable = true;
    bool manuallyDocked = true;

    bool docked() const { return windowIsFullScreen || externalSwitcherUnavailable || manuallyDocked; }
    CanvasModeSwitcherPresentation presentation() const
    {
        return docked() ? CanvasModeSwitcherPresentation::compact : CanvasModeSwitcherPresentation::external;
    }
    // The docked menu offers to float the switcher again, never in full screen.
    bool offersRestore() const { return (manuallyDocked || externalSwitcherUnavailable) && !windowIsFullScreen; }
    // The floating panel's host may show it once the notebook has loaded.
    bool panelEnabled(bool notebookLoaded) const { return notebookLoaded && !windowIsFullScreen && !manuallyDocked; }

    bool operator==(const CanvasModeSwitcherDocking&) const = default;
};

} // namespace tovan
