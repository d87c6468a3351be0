// Processor time the real window costs at rest on each signed-in screen, against its yardstick:
//   bench_screens_idle [seconds] [rounds] [--only SCREEN]   (under a display: xvfb-run -a bench_screens_idle)
// The application signs in to the in-process stand-in, then each round opens each screen by its
// route link (Home, the workspace directory, the workspace's overview, Sources, Notes, Review and
// Quizzes), lets it settle for one turn of the header's beam, and measures the share of one core the
// whole process uses over `seconds` (default 5) with the pointer outside the window: once with the
// window active and once with another window active beside it. Right before, the two yardsticks run
// in the same process with the application's window hidden, windows of the same size: one in which a
// widget of the beam button's size copies a kept picture at the beam's pace (the least an animation
// at that pace can cost: paired with the active window), and one with nothing that moves (paired with
// the window in the background). Prints, per screen, the medians over the rounds with the median of
// the paired ratios (active) or differences (background); each measurement goes to stderr. Goal: at
// most 0.5 % of one core.

#include "IdleShare.h"
#include "StandinWindow.h"

#include "app/RootModel.h"
#include "app/RootView.h"
#include "app/TovanApp.h"
#include "app/WorkspaceListView.h"
#include "app/signin/AuthenticationView.h"
#include "app/signin/TovanSignInScreen.h"
#include "app/signin/TovanWelcomeScreen.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace tovan;

namespace {
namespace screensidle {

// The process's share of one core over `seconds` of idling, in per cent.
double idleShare(double seconds)
{
    const double cpu = benchtiming::processCpuMs();
    QElapsedTimer wall;
    wall.start();
    benchtiming::idleFor(int(seconds * 1000));
    return (benchtiming::processCpuMs() - cpu) / (wall.nsecsElapsed() / 1e6) * 100;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return 0;
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Where the pointer rests: outside both windows.
void parkPointer(const QWidget& window)
{
    const QRect screen = window.screen() ? window.screen()->geometry() : QRect(0, 0, 1920, 1080);
    QCursor::setPos(screen.right() - 2, screen.bottom() - 2);
}

struct Screen {
    const char* name;
    QString link;
};

struct Figures {
    QList<double> ours;
    QList<double> yardstick;
    QList<double> ratios;
};

} // namespace screensidle
} // namespace

int main(int argc, char** argv)
{
    using namespace screensidle;
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const double seconds = args.size() > 1 && !args.at(1).startsWith(QLatin1String("--")) ? std::max(1.0, args.at(1).toDouble()) : 5.0;
    const int rounds = args.size() > 2 && !args.at(2).startsWith(QLatin1String("--")) ? std::max(1, args.at(2).toInt()) : 3;
    const qsizetype onlyAt = args.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 && onlyAt + 1 < args.size() ? args.at(onlyAt + 1) : QString();
    TovanMotionPreference::shared().setOverride(false);
    const int settleMs = int(BorderBeamButton::kDuration * 1000) + 300;

    benchwindow::StandinWindow rig;
    QMainWindow* window = rig.listenAndShow();
    if (!window)
        return 1;
    TovanApp& app = rig.app;

    if (!benchwindow::signInToLoadedList(window))
        return 2;

    const QString workspace = uuid::lower(standin::StandinStore::seedId(QStringLiteral("workspace:Cell Biology")));
    QList<Screen> screens = {
        {"Home", QStringLiteral("tovan://home")},
        {"workspace directory", QStringLiteral("tovan://workspaces")},
        {"workspace overview", QStringLiteral("tovan://workspace/%1").arg(workspace)},
        {"Sources", QStringLiteral("tovan://workspace/%1?section=Sources").arg(workspace)},
        {"Notes", QStringLiteral("tovan://workspace/%1?section=Notes").arg(workspace)},
        {"Review", QStringLiteral("tovan://workspace/%1?section=Review").arg(workspace)},
        {"Quizzes", QStringLiteral("tovan://quizzes/%1").arg(workspace)},
    };

    if (!only.isEmpty())
        screens.removeIf([&](const Screen& screen) { return QString::fromLatin1(screen.name) != only; });

    // The window that is active while the application's is not: a plain one beside it.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another application"));
    other.setGeometry(1000, 0, 300, 200);

    // The yardsticks, windows of the same size: one with a picture copied at the beam's pace, one
    // with nothing that moves.
    QWidget copying;
    copying.setWindowTitle(QStringLiteral("yardstick"));
    copying.setGeometry(window->geometry());
    auto* copier = new benchtiming::CopyingWidget(&copying);
    copier->move(24, 50);
    copier->start(BorderBeamButton::kFramesPerSecond);
    QWidget bare;
    bare.setWindowTitle(QStringLiteral("yardstick at rest"));
    bare.setGeometry(window->geometry());

    const auto activate = [](QWidget& w) {
        w.show();
        w.raise();
        w.activateWindow();
        (void)QTest::qWaitForWindowActive(&w);
        parkPointer(w);
    };
    // A yardstick's share, with the application's window hidden.
    const auto yardstickShare = [&](QWidget& yard) {
        window->hide();
        activate(yard);
        benchtiming::idleFor(1000);
        const double share = idleShare(seconds);
        yard.hide();
        return share;
    };

    std::fprintf(stderr, "platform %s, %.0f s a measurement, %d rounds\n", qPrintable(QGuiApplication::platformName()),
                 seconds, rounds);
    QMap<QString, Figures> active, inactive;
    for (int round = 0; round < rounds; ++round) {
        for (const Screen& screen : std::as_const(screens)) {
            const double copyFloor = yardstickShare(copying);
            const double restFloor = yardstickShare(bare);

            activate(*window);
            app.handleOpenURL(QUrl(screen.link));
            // One turn: the screen loads and the beam's frames are drawn once.
            benchtiming::idleFor(settleMs);
            const double front = idleShare(seconds);
            activate(other);
            benchtiming::idleFor(1000);
            const double back = idleShare(seconds);
            other.hide();

            Figures& a = active[QString::fromLatin1(screen.name)];
            a.ours.append(front);
            a.yardstick.append(copyFloor);
            a.ratios.append(copyFloor > 0 ? front / copyFloor : 0);
            Figures& b = inactive[QString::fromLatin1(screen.name)];
            b.ours.append(back);
            b.yardstick.append(restFloor);
            b.ratios.append(back - restFloor);
            std::fprintf(stderr, "round %d, %s: active %.2f %% (copying yardstick %.2f %%), in the background %.2f %% "
                                 "(yardstick at rest %.2f %%)\n",
                         round + 1, screen.name, front, copyFloor, back, restFloor);
        }
    }
    for (const Screen& screen : std::as_const(screens)) {
        const Figures& a = active[QString::fromLatin1(screen.name)];
        const Figures& b = inactive[QString::fromLatin1(screen.name)];
        std::printf("%s, window active: %.2f %% of one core (yardstick copying at the beam's pace %.2f %%, %.2fx paired)\n",
                    screen.name, median(a.ours), median(a.yardstick), median(a.ratios));
        std::printf("%s, window in the background: %.2f %% of one core (yardstick at rest %.2f %%, %+.2f points paired)\n",
                    screen.name, median(b.ours), median(b.yardstick), median(b.ratios));
    }
    std::printf("goal: at most 0.5 %% of one core on every screen; %d rounds of %.0f s, load average %s\n", rounds, seconds,
                []() {
                    QFile load(QStringLiteral("/proc/loadavg"));
                    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').value(0).toStdString() : std::string("?");
                }()
                    .c_str());
    return 0;
}
