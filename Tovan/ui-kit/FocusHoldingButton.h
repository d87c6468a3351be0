#pragma once

#include <QMouseEvent>
#include <QWidget>

namespace tovan {

// A button that is disabled while the work it started runs, and keeps the keyboard meanwhile. Qt
// hands a disabled widget's focus on to the next stop of the window, where the learner's next
// Return presses something else (the retry of a failed check became "End session"). Held, the
// button takes no keys (a disabled widget gets none, and Tab still leaves it through its parent);
// enabled again, the same key presses it again. Hidden, it lets the focus go on as usual. Pressed
// by the pointer, it takes the focus too (without the ring), so that the keys work on it after
// the work as they do after a press of the keyboard.
template <class Button>
class FocusHoldingButton : public Button {
public:
    using Button::Button;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && this->isEnabled() && this->hitButton(event->position().toPoint()))
            this->setFocus(Qt::MouseFocusReason);
        Button::mousePressEvent(event);
    }

    bool focusNextPrevChild(bool next) override
    {
        // Asked by Qt as the button is disabled under the focus, its window's focus also while
        // another window (a file dialog it opened) has the keyboard.
        if (!this->isEnabled() && !this->isHidden() && this->window()->focusWidget() == this)
            return true;
        return Button::focusNextPrevChild(next);
    }
};

} // namespace tovan
