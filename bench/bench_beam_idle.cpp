// Processor time the "New workspace" button's turning ring costs while a signed-in window sits idle:
//   bench_beam_idle [seconds] [--only bar|copy|direct]
// Three lines, each the share of one core the whole process uses over the run after one turn of
// settling, the window's repaints included:
//   bar     the home screens' top navigation with its beam button, as drawn;
//   copy    the yardstick: a widget of the button's size that copies one kept picture on every tick,
//           the least any animation at that pace can cost; at 45 a second (the most the ring may
//           repaint) and at the ring's own pace;
//   direct  the button drawn anew on every tick, as it was before its frames were kept.

#include "home/view/TovanTopNavigation.h"
#include "IdleShare.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QPainter>
#include <QTextStream>

using namespace tovan;

namespace {
namespace beamidle {

using benchtiming::CopyingWidget;

// The button drawn from scratch on every tick.
class DirectBeam : public QWidget {
public:
    explicit DirectBeam(QWidget* parent) : QWidget(parent), m_button(new BorderBeamButton(QStringLiteral("New workspace"), std::nullopt, std::nullopt, this))
    {
        m_button->hide();
        resize(m_button->size());
    }
    void start() { TovanAnimationClock::shared().subscribe(this, 1.0 / BorderBeamButton::kFramesPerSecond); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).drawImage(0, 0, m_button->paintDirect(m_button->currentAngle()));
    }

private:
    BorderBeamButton* m_button;
};

double share(QWidget& window, double seconds)
{
    window.resize(980, 140);
    return benchtiming::idleShare(window, seconds, int(BorderBeamButton::kDuration * 1000) + 300);
}

} // namespace beamidle
} // namespace

int main(int argc, char** argv)
{
    using namespace beamidle;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double seconds = args.size() > 1 && !args.at(1).startsWith(QLatin1String("--")) ? args.at(1).toDouble() : 10.0;
    const int only = args.indexOf(QStringLiteral("--only"));
    const QString which = only > 0 && only + 1 < args.size() ? args.at(only + 1) : QString();
    TovanMotionPreference::shared().setOverride(false);
    QTextStream out(stdout);
    const auto line = [&](const char* name, double value) {
        out << name << ": " << QString::number(value, 'f', 2) << " % of one core over " << seconds << " s\n";
        out.flush();
    };

    if (which.isEmpty() || which == QLatin1String("bar")) {
        QWidget window;
        auto* bar = new TovanTopNavigation(HomeNavigationTab::home, 6, &window);
        bar->setGeometry(0, 40, 980, 72);
        line("top navigation, as drawn", share(window, seconds));
    }
    if (which.isEmpty() || which == QLatin1String("copy")) {
        // At the most the ring may repaint, and at the pace it does.
        for (const int perSecond : {45, BorderBeamButton::kFramesPerSecond}) {
            QWidget window;
            auto* copying = new CopyingWidget(&window);
            copying->move(24, 50);
            copying->start(perSecond);
            const QByteArray name = "yardstick, one copy a tick at " + QByteArray::number(perSecond) + " a second";
            line(name.constData(), share(window, seconds));
        }
    }
    if (which.isEmpty() || which == QLatin1String("direct")) {
        QWidget window;
        auto* direct = new DirectBeam(&window);
        direct->move(24, 50);
        direct->start();
        line("button drawn anew each tick", share(window, seconds));
    }
    out << "goal: the top navigation at most 1 % of one core\n";
    return 0;
}
