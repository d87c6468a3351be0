// Processor time the send button's turning ring costs while a learner sits at a draft:
//   bench_composer_idle [seconds] [--only drawn|layered]
// The ring turns at 45 frames a second in the front window. Two lines: the ring as drawn (its frames
// made once from turned layer pictures, then copied) and, for comparison, the ring drawn layer by
// layer every frame. Each is the share of one core used over the run after one turn, the window's
// repaints included.

#include "IdleShare.h"

#include "canvas/view/composer/CanvasComposerControls.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTextStream>

using namespace tovan;

namespace {
namespace composeridle {

// The ring drawn layer by layer on every frame, through the beam's own drawing.
class LayeredRing : public QWidget {
public:
    explicit LayeredRing(QWidget* parent) : QWidget(parent), m_beam(new ComposerSubmitBorderBeam(this))
    {
        m_beam->hide();
        resize(38, 38);
        m_beam->resize(size());
    }
    void start() { TovanAnimationClock::shared().subscribe(this, 1.0 / 45.0); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        m_beam->paintDirect(painter, m_beam->currentPhase(), false);
    }

private:
    ComposerSubmitBorderBeam* m_beam;
};

// Settles for one turn first: the first turn draws the frames that later turns copy.
double share(QWidget& window, double seconds)
{
    return benchtiming::idleShare(window, seconds, int(ComposerSubmitBorderBeam::period * 1000) + 300);
}

} // namespace composeridle
} // namespace

int main(int argc, char** argv)
{
    using namespace composeridle;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double seconds = args.size() > 1 ? args.at(1).toDouble() : 10.0;
    const int only = args.indexOf(QStringLiteral("--only"));
    const QString which = only > 0 && only + 1 < args.size() ? args.at(only + 1) : QString();
    TovanMotionPreference::shared().setOverride(false);
    QTextStream out(stdout);

    if (which.isEmpty() || which == QLatin1String("drawn")) {
        QWidget cachedWindow;
        cachedWindow.resize(420, 160);
        auto* beam = new ComposerSubmitBorderBeam(&cachedWindow);
        beam->setGeometry(360, 100, 38, 38);
        const double cached = share(cachedWindow, seconds);
        out << "ring as drawn: " << QString::number(cached, 'f', 2) << " % of one core over " << seconds << " s\n";
        out.flush();
    }
    if (which.isEmpty() || which == QLatin1String("layered")) {
        QWidget layeredWindow;
        layeredWindow.resize(420, 160);
        auto* layered = new LayeredRing(&layeredWindow);
        layered->move(360, 100);
        layered->start();
        const double direct = share(layeredWindow, seconds);
        out << "ring drawn layer by layer: " << QString::number(direct, 'f', 2) << " % of one core over " << seconds
            << " s (goal for the ring as drawn: 2 %)\n";
    }
    return 0;
}
