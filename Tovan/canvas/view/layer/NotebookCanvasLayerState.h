#pragma once

#include "canvas/model/CanvasViewport.h"

#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace tovan {

// Stacking order of the canvas scene, back to front. Items of other canvas layers (the notebook
// hub) take their value from here so the stack stays in one place.
namespace canvasLayerZ {
inline constexpr double hub = 1;
inline constexpr double edges = 2;
inline constexpr double card = 5;
inline constexpr double junction = 6;
inline constexpr double expandedCard = 8;
} // namespace canvasLayerZ

// The view state of the notebook canvas that the canvas layer, the hub and the screen share. It is
// never model state: the model never sees it. Each setter announces a change only when the value
// really changed.
class NotebookCanvasLayerState final : public QObject {
    Q_OBJECT
public:
    explicit NotebookCanvasLayerState(QObject* parent = nullptr);

    // Pan and zoom: a canvas point p is shown at offset + zoom × p. Set directly here; the layer
    // animates its own moves (NotebookCanvasLayer::showViewport).
    const CanvasViewport& viewport() const { return m_viewport; }
    void setViewport(const CanvasViewport& value);

    // True once the viewport was placed for the loaded questions.
    bool viewportInitialized() const { return m_viewportInitialized; }
    void setViewportInitialized(bool value);

    // The root the initial placement centres on.
    const std::optional<QUuid>& browsedRootID() const { return m_browsedRootID; }
    void setBrowsedRootID(std::optional<QUuid> value);

    const QSet<QUuid>& collapsedBranchIDs() const { return m_collapsedBranchIDs; }
    void setCollapsedBranchIDs(QSet<QUuid> value);
    // Collapsed: removes the id; not collapsed: inserts it.
    void toggleBranchCollapse(const QUuid& id, bool isCollapsed);

    bool canvasSearchVisible() const { return m_canvasSearchVisible; }
    void setCanvasSearchVisible(bool value);
    bool searchFocused() const { return m_searchFocused; }
    void setSearchFocused(bool value);

    // Follows the desktop's wish (TovanMotionPreference) until set explicitly.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool value);

    // The canvas area's size in points, measured by the layer.
    QSizeF viewportSize() const { return m_viewportSize; }
    void setViewportSize(QSizeF value);

Q_SIGNALS:
    void viewportChanged();
    void viewportInitializedChanged();
    void browsedRootIDChanged();
    void collapsedBranchIDsChanged();
    void canvasSearchVisibleChanged();
    void searchFocusedChanged();
    void reduceMotionChanged();
    void viewportSizeChanged();

private:
    CanvasViewport m_viewport;
    bool m_viewportInitialized = false;
    std::optional<QUuid> m_browsedRootID;
    QSet<QUuid> m_collapsedBranchIDs;
    bool m_canvasSearchVisible = false;
    bool m_searchFocused = false;
    bool m_reduceMotion = false;
    bool m_reduceMotionSet = false;
    QSizeF m_viewportSize;
};

} // namespace tovan
