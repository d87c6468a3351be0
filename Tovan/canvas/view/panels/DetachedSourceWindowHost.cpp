/*
 * Turns each update of an empty, unclickable widget into one deferred request to the controller.
 * The request looks up the window only when it runs, and names it as the canvas window before
 * presenting the reader.
 */
#include "canvas/view/panels/DetachedSourceWindowHost.h"

#include <QTimer>

namespace tovan {

DetachedSourceWindowHost::DetachedSourceWindowHost(DetachedSourceWindow* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void DetachedSourceWindowHost::update(const QUuid& sourceID, DetachedSourceWindow::ContentFactory content,
                                      const QString& title)
{
    QPointer<DetachedSourceWindowHost> self(this);
    QPointer<DetachedSourceWindow> controller = m_controller;
    // With a controller, the timer hangs on it, so the call is dropped if the controller dies
    // first; the host may die as well, which the guarded pointer inside catches.
    QTimer::singleShot(0, controller ? static_cast<QObject*>(controller.data()) : this,
                       [self, controller, sourceID, content = std::move(content), title] {
                           if (!self || !controller)
                               return;
                           QWidget* window = self->window();
                           // Not in a window (yet): the next update that finds one opens it.
                           if (window == self.data())
                               return;
                           controller->setCanvasWindow(window);
                           controller->presentWindow(sourceID, content, title);
                       });
}

} // namespace tovan
