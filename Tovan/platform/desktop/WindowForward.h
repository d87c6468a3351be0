#pragma once

class QWidget;

namespace tovan {

// Brings a window the learner asked for back in front: out of the taskbar when it was minimised
// (raising or activating an iconified window does nothing), raised and given the keyboard.
void bringWindowForward(QWidget* window);

} // namespace tovan
