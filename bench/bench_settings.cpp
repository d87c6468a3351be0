// How long settings take to open: from asking for the dialog to its first painted frame, offscreen,
// over a window content of 1600 × 1000. The goal is 50 ms.
//   bench_settings [runs]

#include "BenchTiming.h"
#include "SettingsBenchAccount.h"

#include "settings/view/TovanSettingsDialog.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tovan;

namespace {
// Notes the dialog's first paint.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TovanPalette::apply(ColorScheme::light);
    TovanMotionPreference::shared().setOverride(false);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    QWidget host;
    host.resize(1600, 1000);
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    auto account = std::make_shared<bench::MemorySettingsAccount>();

    // One opening first: fonts and icons load once per process.
    {
        TovanSettingsDialog::Services services;
        services.account = account;
        auto* warm = new TovanSettingsDialog(std::move(services), &host);
        QTest::qWait(300);
        delete warm;
    }
    std::vector<double> walls, cpus;
    for (int r = 0; r < runs; ++r) {
        FirstPaint watch;
        QElapsedTimer wall;
        const double cpu = benchtiming::threadCpuMs();
        wall.start();
        TovanSettingsDialog::Services services;
        services.account = account;
        auto* dialog = new TovanSettingsDialog(std::move(services), &host);
        dialog->installEventFilter(&watch);
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        walls.push_back(wall.nsecsElapsed() / 1e6);
        cpus.push_back(benchtiming::threadCpuMs() - cpu);
        dialog->removeEventFilter(&watch);
        delete dialog;
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    const benchtiming::Figure figure{walls[walls.size() / 2], cpus[cpus.size() / 2]};
    std::printf("settings open to first painted frame: %s (goal 50 ms)\n", qPrintable(benchtiming::ms(figure)));
    return 0;
}
