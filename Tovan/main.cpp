#include "app/TovanApp.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char** argv)
{
    // A helper or a peer that went away makes a write fail, never the whole program.
    std::signal(SIGPIPE, SIG_IGN);
    // The video player module loads the web engine later; it needs shared GL contexts from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return tovan::TovanApp::run(argc, argv);
}
