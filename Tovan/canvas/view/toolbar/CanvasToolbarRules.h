#pragma once

#include "canvas/model/CanvasViewport.h"

#include <QEasingCurve>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace tovan::canvasToolbar {

// One step of the zoom buttons and keys. Out is not 1 / in: a step in and a step out do not
// return to the old zoom.
inline constexpr double zoomInFactor = 1.16;
inline constexpr double zoomOutFactor = 0.86;

// The viewport zoomed by `factor` about the centre of a canvas of `viewportSize`: the zoom is
// clamped to the canvas's range, the canvas point under the centre stays there, and a step at a
// bound changes nothing.
CanvasViewport zoomedAboutCenter(const CanvasViewport& viewport, double factor, QSizeF viewportSize);

// The toolbar's ease-out (the hover highlight, the search panel coming and going).
QEasingCurve easeOut();

// The appearance switch has no system-aware case: "dark" goes to "light", anything else to "dark".
QString toggledAppearance(const QString& rawValue);
// The switch's label follows the stored value only.
QString appearanceHelp(const QString& rawValue);
QString appearanceSymbol(const QString& rawValue);

// Where the toolbar stands in the canvas area, in the area's points: the Back chip and the tool
// group at the top right, and the search panel hanging right-aligned under them.
struct Metrics {
    static constexpr double topInset = 18;
    static constexpr double sideInset = 22;
    static constexpr double rowSpacing = 10;  // chip to group
    static constexpr double stackSpacing = 10; // row to search panel
    static constexpr double chipEdge = 46;
    static constexpr double groupInset = 5;
    static constexpr double itemSpacing = 2;
    static constexpr double iconEdge = 36;
    static constexpr double separatorHeight = 25;
    static constexpr double separatorInset = 3;
    static constexpr double separatorThickness = 1;
    static constexpr double chromeRadius = 9;
    static constexpr double searchPanelWidth = 304;
};

struct RowLayout {
    QRectF backChip;
    QRectF backButton; // the chip's clickable square
    QRectF group;
    // The group's nine items, left to right: the root browser, four buttons, the separator's slot,
    // three buttons.
    QList<QRectF> items;
    QRectF separatorLine;
    // The search panel's frame for a panel of the given height.
    QRectF searchPanel(double height) const;
    double areaWidth = 0;
};

// The row for a canvas area `areaWidth` wide whose root browser is `rootBrowserWidth` wide.
RowLayout rowLayout(double areaWidth, double rootBrowserWidth);

} // namespace tovan::canvasToolbar
