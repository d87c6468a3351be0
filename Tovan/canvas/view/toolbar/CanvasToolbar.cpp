/*
 * Builds the canvas toolbar's controls and lays them over a separate backdrop widget. The controls
 * are children of the toolbar, while the backdrop is its sibling in the host, so the toolbar's
 * mask does not cut off the shadows. The constructor positions nothing: place() has to run first,
 * and it sets the frames, the mask and the plates from one computed row.
 */
#include "canvas/view/toolbar/CanvasToolbar.h"

#include "canvas/view/hub/NotebookCanvasRootBrowserButton.h"
#include "canvas/view/toolbar/CanvasToolbarButton.h"
#include "canvas/view/toolbar/CanvasToolbarChrome.h"

#include <QRegion>

namespace tovan {

CanvasToolbar::CanvasToolbar(QWidget* host) : QWidget(host)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_chrome = new CanvasToolbarChrome(host);
    const auto button = [this](const char* help, const char* symbol) {
        return new CanvasToolbarButton(QString::fromUtf8(help), QString::fromUtf8(symbol), false, {}, this);
    };
    m_back = button("Back", "chevron.left");
    m_rootBrowser = new NotebookCanvasRootBrowserButton(this);
    m_return = button("Return to canvas — select and pan", "arrow.up.left");
    m_autoArrange = button("Auto-arrange all nodes", "wand.and.stars");
    m_center = button("Go to notebook center", "scope");
    m_search = button("Search canvas", "magnifyingglass");
    m_separator = new CanvasToolbarSeparator(this);
    m_zoomOut = button("Zoom out", "minus.magnifyingglass");
    m_zoomIn = button("Zoom in", "plus.magnifyingglass");
    m_appearance = button("Use dark appearance", "moon");
    m_chrome->stackUnder(this);
}

CanvasToolbar::~CanvasToolbar()
{
    // The chrome is the host's child and would otherwise outlive the toolbar. If the host has
    // already destroyed it, the QPointer is null and the delete does nothing.
    delete m_chrome.data();
}

CanvasToolbarChrome* CanvasToolbar::chrome() const
{
    return m_chrome.data();
}

QList<QWidget*> CanvasToolbar::groupItems() const
{
    // The order must match RowLayout::items, since place() pairs the two lists by index; the
    // separator has to stay at index 5.
    return {m_rootBrowser, m_return, m_autoArrange, m_center, m_search, m_separator, m_zoomOut, m_zoomIn, m_appearance};
}

void CanvasToolbar::place(double areaWidth)
{
    m_row = canvasToolbar::rowLayout(areaWidth, m_rootBrowser->sizeHint().width());
    const QRectF bounds = m_row.backChip.united(m_row.group);
    setGeometry(bounds.toAlignedRect());
    // The row is in host coordinates but children are placed relative to the toolbar: with the
    // chip at x 537 and the group at 593, the group starts at 56.
    const QPointF origin = bounds.topLeft();
    m_back->setGeometry(m_row.backButton.translated(-origin).toAlignedRect());
    const QList<QWidget*> items = groupItems();
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setGeometry(m_row.items[i].translated(-origin).toAlignedRect());
    // The gap between the chip and the group is the canvas's.
    QRegion taken(m_row.backChip.translated(-origin).toAlignedRect());
    taken += m_row.group.translated(-origin).toAlignedRect();
    setMask(taken);
    m_chrome->setPlates({m_row.backChip, m_row.group});
    m_chrome->stackUnder(this);
}

} // namespace tovan
