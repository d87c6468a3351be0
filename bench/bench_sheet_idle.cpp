// Processor time a window costs while a sheet (settings, command search) stands over it:
//   bench_sheet_idle [seconds]
// A 980 × 680 window whose content holds the header's beam button (it repaints 45 times a second)
// over a page of labels, with a sheet in front and the content blurred behind it. Two lines, each the
// share of one core over the run: the blur as built (one picture of the content, made when the sheet
// opens) and, as the yardstick, the content under a live blur effect, rendered again on every repaint.

#include "IdleShare.h"

#include "ui-kit/BlurredBackdrop.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QLabel>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace sheetidle {

struct Window {
    QWidget window;
    QWidget* content = new QWidget(&window);
    QWidget* sheet = nullptr;

    Window()
    {
        window.resize(980, 680);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        auto* grid = new QGridLayout(content);
        grid->addWidget(new BorderBeamButton(QStringLiteral("New workspace")), 0, 0);
        for (int row = 1; row < 12; ++row)
            for (int column = 0; column < 4; ++column)
                grid->addWidget(new QLabel(QStringLiteral("Workspace %1 · %2 notebooks").arg(row * 4 + column).arg(row)),
                                row, column);
    }
    void addSheet()
    {
        sheet = new QWidget(&window);
        sheet->setAutoFillBackground(true);
        sheet->setGeometry(290, 140, 400, 400);
        sheet->show();
    }
};

double share(QWidget& window, double seconds)
{
    return benchtiming::idleShare(window, seconds, 500);
}

} // namespace sheetidle
} // namespace

int main(int argc, char** argv)
{
    using namespace sheetidle;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double seconds = args.size() > 1 ? args.at(1).toDouble() : 5.0;
    TovanMotionPreference::shared().setOverride(false);
    QTextStream out(stdout);

    {
        Window built;
        auto* backdrop = new BlurredBackdrop(built.content, 7, &built.window);
        built.addSheet();
        built.window.show();
        QTest::qWaitForWindowExposed(&built.window);
        backdrop->setShown(true, false);
        const double figure = share(built.window, seconds);
        out << "blur as one picture: " << QString::number(figure, 'f', 2) << " % of one core over " << seconds
            << " s (" << backdrop->pictureCount() << " picture made; goal 1 %)\n";
        out.flush();
    }
    {
        Window live;
        auto* blur = new QGraphicsBlurEffect(&live.window);
        blur->setBlurRadius(7);
        live.content->setGraphicsEffect(blur);
        live.addSheet();
        const double yardstick = share(live.window, seconds);
        out << "yardstick, live blur effect: " << QString::number(yardstick, 'f', 2) << " % of one core over "
            << seconds << " s\n";
    }
    return 0;
}
