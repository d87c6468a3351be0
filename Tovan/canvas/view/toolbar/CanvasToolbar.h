#pragma once

#include "canvas/view/toolbar/CanvasToolbarRules.h"

#include <QPointer>
#include <QWidget>

namespace tovan {

class CanvasToolbarButton;
class CanvasToolbarChrome;
class CanvasToolbarSeparator;
class NotebookCanvasRootBrowserButton;

// The toolbar row at the top right of the canvas: the Back chip and the tool group (root browser,
// return to canvas, auto-arrange, notebook centre, search, a divider, zoom out, zoom in and the
// appearance switch). It only holds and places the controls; the screen gives them their actions
// and states. The chip and the group take the pointer (their margins do nothing); the gap between
// them and the shadows let clicks through to the canvas.
class CanvasToolbar final : public QWidget {
    Q_OBJECT
public:
    // `host` is the canvas area; the chrome behind the controls is placed in it too.
    explicit CanvasToolbar(QWidget* host);
    ~CanvasToolbar() override;

    CanvasToolbarButton* backButton() const { return m_back; }
    NotebookCanvasRootBrowserButton* rootBrowser() const { return m_rootBrowser; }
    CanvasToolbarButton* returnButton() const { return m_return; }
    CanvasToolbarButton* autoArrangeButton() const { return m_autoArrange; }
    CanvasToolbarButton* centerButton() const { return m_center; }
    CanvasToolbarButton* searchButton() const { return m_search; }
    CanvasToolbarSeparator* separator() const { return m_separator; }
    CanvasToolbarButton* zoomOutButton() const { return m_zoomOut; }
    CanvasToolbarButton* zoomInButton() const { return m_zoomIn; }
    CanvasToolbarButton* appearanceButton() const { return m_appearance; }
    // The tool group's nine items, left to right.
    QList<QWidget*> groupItems() const;
    CanvasToolbarChrome* chrome() const;

    // Lays the row out for a canvas area `areaWidth` wide (again after the root browser's label
    // changed its width).
    void place(double areaWidth);
    const canvasToolbar::RowLayout& rowLayout() const { return m_row; }

private:
    CanvasToolbarButton* m_back = nullptr;
    NotebookCanvasRootBrowserButton* m_rootBrowser = nullptr;
    CanvasToolbarButton* m_return = nullptr;
    CanvasToolbarButton* m_autoArrange = nullptr;
    CanvasToolbarButton* m_center = nullptr;
    CanvasToolbarButton* m_search = nullptr;
    CanvasToolbarSeparator* m_separator = nullptr;
    CanvasToolbarButton* m_zoomOut = nullptr;
    CanvasToolbarButton* m_zoomIn = nullptr;
    CanvasToolbarButton* m_appearance = nullptr;
    QPointer<CanvasToolbarChrome> m_chrome;
    canvasToolbar::RowLayout m_row;
};

} // namespace tovan
