// The journey's windows are up to 1600 × 1000, larger than the offscreen platform's default
// 800 × 600 screen, which pushed menus and sheets inside that screen and away from what opened
// them. Before the application object exists, a headless run gets a screen that holds the window.
#include <QByteArray>
#include <QtGlobal>

namespace journeyscreen {

const bool kScreenChosen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=" TOVAN_FIXTURES_DIR "/journey-screen.json"));
    return true;
}();

} // namespace journeyscreen
