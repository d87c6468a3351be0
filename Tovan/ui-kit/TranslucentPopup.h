#pragma once

#include <QPainterPath>
#include <QSizeF>

#include <functional>
#include <optional>

class QWidget;

namespace tovan {

// A popup, menu or panel that draws a rounded card (often with a soft shadow around it) and leaves
// the rest of its rectangle clear. A window of its own is see-through only where the desktop
// composites; on X11 without a compositing manager its clear parts would show as black. There the
// window is drawn opaque and cut to the card's shape instead.
class TranslucentPopup {
public:
    // The card's outline for the popup's current size, in the popup's coordinates.
    using Shape = std::function<QPainterPath(QSizeF)>;

    // Whether top-level windows can be see-through here: on X11 only while a compositing manager owns
    // the _NET_WM_CM_S<screen> selection; every other platform composites.
    static bool translucencyAvailable();
    // For tests: answers translucencyAvailable() instead of the desktop (none: ask the desktop).
    static void setTranslucencyOverride(std::optional<bool> available);

    // Call once, right after construction, in place of setting Qt::WA_TranslucentBackground. A child
    // widget (a popup hosted inside its window) is simply translucent. A window is translucent where
    // that works; otherwise it stays opaque and follows `shape` as its mask whenever it is resized.
    static void prepare(QWidget* popup, Shape shape);
    // A rounded rectangle `margin` inside the popup's edges, for `prepare`.
    static Shape roundedCard(double margin, double radius);
    // The card's outline changed without a change of size (an arrow moved): cuts the window again.
    static void reshape(QWidget* popup);

    // Whether `popup` is drawn opaque and cut to its card.
    static bool isCutToShape(const QWidget* popup);
};

} // namespace tovan
