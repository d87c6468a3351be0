#pragma once

// How the keyboard's focus stands out from what it is drawn over, read from the window's picture
// with the indicator and without it, pixel by pixel (as the focus-appearance rule reads it): the
// ring over the window, a canvas card's ring, or the look of a control that draws its own focus
// against its look without focus.

#include <QString>

class QObject;
class QWidget;

namespace tovan::test {

struct FocusContrast {
    bool found = false;
    // The pixels the indicator must change by 3:1: four in five of a ring's, or a one-point line
    // once round a control that draws its own focus.
    int needed = 0;
    // The pixels it changes by 3:1 or more, and the median change of all it changes.
    int strong = 0;
    double median = 0;

    bool standsOut() const { return found && strong >= needed; }
    QString describe() const;
};

// The focus indicator of `focus`, in its window as it is drawn now.
FocusContrast focusIndicatorContrast(QWidget* focus);

// Whether `object` is a text field the learner types in (not one that is read only).
bool isTextField(const QObject* object);

} // namespace tovan::test
