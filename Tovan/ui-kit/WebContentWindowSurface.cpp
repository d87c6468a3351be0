#include "ui-kit/WebContentWindowSurface.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace tovan::webContentSurface {

namespace {
const char* const kPrimerName = "webContentSurfacePrimer";
}

bool platformComposesWithOpenGL()
{
    // The offscreen and minimal platforms have no GL compositing (a GL child there would crash).
    const QString platform = QGuiApplication::platformName();
    if (!platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland")))
        return false;
    QOpenGLContext context;
    return context.create();
}

void prepare(QWidget* window, bool openGL)
{
    if (!window || !openGL || isPrepared(window))
        return;
    auto* primer = new QOpenGLWidget(window);
    primer->setObjectName(QLatin1String(kPrimerName));
    primer->setFixedSize(0, 0);
    primer->setAttribute(Qt::WA_TransparentForMouseEvents);
    primer->setFocusPolicy(Qt::NoFocus);
    primer->hide();
}

bool isPrepared(const QWidget* window)
{
    return window && window->findChild<QOpenGLWidget*>(QLatin1String(kPrimerName), Qt::FindDirectChildrenOnly);
}

} // namespace tovan::webContentSurface
