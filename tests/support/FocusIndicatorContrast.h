#pragma once

// How the keyboard's focus stands out from what it is drawn over, read from the window's picture
// with the indicator and without it: the ring over the window, a canvas card's ring, or the look of
// a control that draws its own focus against its look without focus.

#include <QString>

class QWidget;

namespace tovan::test {

struct FocusContrast {
    bool found = false;
    // The pixels of the indicator compared.
    int pixels = 0;
    // The contrast of those pixels against what lies under them: the least, the tenth percentile
    // from below, the median.
    double least = 0;
    double tenth = 0;
    double median = 0;

    // Seen, and nine in ten of its pixels stand at least `ratio` against what is under them.
    bool standsOut(double ratio = 3.0) const { return found && tenth >= ratio; }
    QString describe() const;
};

// The focus indicator of `focus`, in its window as it is drawn now.
FocusContrast focusIndicatorContrast(QWidget* focus);

} // namespace tovan::test
