// How long settings take to open: from asking for the dialog to its first painted frame, offscreen,
// over a window content of 1600 × 1000. The goal is 50 ms. Then one frame of the AI usage section
// (31 days, a row for every operation): its relayout at a new width and its paint. The goal is 8 ms.
//   bench_settings [runs]

#include "BenchTiming.h"
#include "SettingsBenchAccount.h"

#include "settings/model/TovanSettingsModel.h"
#include "settings/view/TovanSettingsDialog.h"
#include "settings/view/TovanSettingsUsageSection.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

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

    // The usage dashboard at its fullest, relaid at alternating widths of the detail column and
    // painted whole into a picture, as a frame of a window resize draws it.
    auto usageAccount = std::make_shared<bench::MemorySettingsAccount>();
    usageAccount->usageAnswer = bench::MemorySettingsAccount::Usage::answers;
    usageAccount->usage = bench::sampleUsage(31, true);
    TovanSettingsModel model(*usageAccount->user, usageAccount);
    QCoro::waitFor(model.loadUsage(true));
    QWidget column;
    auto* columnLayout = new QVBoxLayout(&column);
    auto* section = new TovanSettingsUsageSection(&model, &column);
    columnLayout->addWidget(section);
    columnLayout->addStretch(1);
    column.resize(640, column.heightForWidth(640));
    column.show();
    (void)QTest::qWaitForWindowExposed(&column);
    QPixmap frame(640, column.heightForWidth(560));
    std::vector<double> frameWalls, frameCpus;
    for (int r = 0; r < runs * 4; ++r) {
        const int width = r % 2 == 0 ? 560 : 640;
        QElapsedTimer wall;
        const double cpu = benchtiming::threadCpuMs();
        wall.start();
        // The whole dashboard at the height it asks for at this width, every part of it painted.
        column.resize(width, column.heightForWidth(width));
        columnLayout->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        frame.fill(Qt::white);
        column.render(&frame);
        frameWalls.push_back(wall.nsecsElapsed() / 1e6);
        frameCpus.push_back(benchtiming::threadCpuMs() - cpu);
    }
    std::sort(frameWalls.begin(), frameWalls.end());
    std::sort(frameCpus.begin(), frameCpus.end());
    const benchtiming::Figure usageFrame{frameWalls[frameWalls.size() / 2], frameCpus[frameCpus.size() / 2]};
    std::printf("AI usage relayout and paint, 31 days and %d operations: %s (goal 8 ms)\n",
                int(usageAccount->usage.breakdown.size()), qPrintable(benchtiming::ms(usageFrame)));
    return 0;
}
