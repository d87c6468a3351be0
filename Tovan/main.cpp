#include "app/TovanApp.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // The video player module loads the web engine later; it needs shared GL contexts from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return tovan::TovanApp::run(argc, argv);
}
