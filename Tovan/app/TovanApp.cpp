#include "app/TovanApp.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace tovan {

int TovanApp::run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovan"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Workspaces"));
    window.resize(980, 680);
    window.setCentralWidget(new QLabel(QStringLiteral("Loading configuration…")));
    window.show();
    return app.exec();
}

} // namespace tovan
