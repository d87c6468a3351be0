#pragma once

#include "canvas/view/panels/DetachedSourceWindow.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace tovan {

// An invisible, empty widget that the canvas places while it has a source to offer. Every update
// asks the controller, on the next turn of the event loop (never inside the canvas's own update),
// to open or refresh the detached window with the reader content and title, once this widget
// sits in a window.
class DetachedSourceWindowHost : public QWidget {
    Q_OBJECT
public:
    explicit DetachedSourceWindowHost(DetachedSourceWindow* controller, QWidget* parent = nullptr);

    // One update of the host: the reader to show for `sourceID` and the window title.
    void update(const QUuid& sourceID, DetachedSourceWindow::ContentFactory content, const QString& title);

    DetachedSourceWindow* controller() const { return m_controller; }

private:
    QPointer<DetachedSourceWindow> m_controller;
};

} // namespace tovan
