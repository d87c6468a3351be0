// What the learner sees after pressing "New workspace": how soon the popup's card is drawn, how soon
// the blurred page behind it, and the longest the window went without answering on the way:
//   bench_popup_first_paint [presses]   (default 5; under a display, or QT_QPA_PLATFORM=offscreen)
// The application signs in to the in-process stand-in and shows Home (recent workspaces, their
// questions, the calendar) at 980 × 680 and at 1600 × 1000. Each press is a mouse press and release
// posted to the window over the button, which the event loop delivers as it would a real click.
// Measured from the press: the end of the window's first frame with the card in it; the end of its
// first frame with the backdrop's blurred picture; and the longest gap between the ticks of a 1 ms
// timer from the press until that picture is drawn at full opacity, and that gap after the card's
// frame only (what the picture behind costs the entrance). Each press goes to stderr; the medians and the slowest to stdout.

#include "BenchTiming.h"
#include "IdleShare.h"
#include "StandinWindow.h"

#include "app/WorkspaceListView.h"
#include "app/WorkspaceListNavigator.h"
#include "home/view/TovanTopNavigation.h"
#include "ui-kit/BlurredBackdrop.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/TovanCreationPopup.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace tovan;

namespace {
namespace popupfirstpaint {

using benchwindow::waitFor;

// Notes, from the press on, when the window's first frame with the card in it went out, and the
// first with the backdrop's blurred picture: a frame is out once the window has handled the update
// request (or exposure) in which those widgets were painted, and has flushed it.
class PaintClock : public QObject {
public:
    QElapsedTimer sincePress;
    QWidget* window = nullptr;
    BlurredBackdrop* backdrop = nullptr;
    std::optional<double> card;
    std::optional<double> picture;
    bool pictureSettled = false;
    // Called as the frame with the card goes out.
    std::function<void()> cardOut;

    void startAtPress()
    {
        card.reset();
        picture.reset();
        pictureSettled = false;
        sincePress.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!sincePress.isValid())
            return false;
        const bool frame = (watched == window && event->type() == QEvent::UpdateRequest)
                        || (watched == window->windowHandle() && event->type() == QEvent::Expose);
        if (frame && !m_inFrame) {
            // The frame is made and flushed here, so that its end can be noted.
            m_inFrame = true;
            m_cardPainted = m_picturePainted = m_settledPainted = false;
            const bool handled = watched->event(event);
            m_inFrame = false;
            const double now = sincePress.nsecsElapsed() / 1e6;
            if (m_cardPainted && !card) {
                card = now;
                if (cardOut)
                    cardOut();
            }
            if (m_picturePainted && !picture)
                picture = now;
            if (m_settledPainted)
                pictureSettled = true;
            return handled;
        }
        if (event->type() != QEvent::Paint || !m_inFrame)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!card && widget) {
            for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
                if (auto* popup = qobject_cast<TovanCreationPopup*>(up)) {
                    m_cardPainted = m_cardPainted || popup->card() == widget;
                    break;
                }
        }
        if (watched == backdrop && !backdrop->picture().isNull()) {
            m_picturePainted = true;
            m_settledPainted = backdrop->opacity() >= 1;
        }
        return false;
    }

private:
    bool m_inFrame = false;
    bool m_cardPainted = false;
    bool m_picturePainted = false;
    bool m_settledPainted = false;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().trimmed().toStdString() : std::string("?");
}

// A press and a release of the left button at `button`'s centre, posted to its window: the event
// loop delivers them as the platform's click.
void postClick(QWidget* button)
{
    QWidget* top = button->window();
    QWindow* handle = top->windowHandle();
    const QPointF local = button->mapTo(top, QPointF(button->rect().center()));
    const QPointF global = top->mapToGlobal(local);
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

} // namespace popupfirstpaint
} // namespace

int main(int argc, char** argv)
{
    using namespace popupfirstpaint;
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const int presses = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    TovanMotionPreference::shared().setOverride(false);

    benchwindow::StandinWindow rig;
    QMainWindow* window = rig.listenAndShow();
    if (!window)
        return 1;
    TovanApp& app = rig.app;
    WorkspaceListView* list = benchwindow::signInToLoadedList(window);
    if (!list)
        return 2;

    PaintClock clock;
    clock.window = window;
    clock.backdrop = list->backdrop();
    application.installEventFilter(&clock);
    std::fprintf(stderr, "platform %s, %d presses a size, load average %s\n", qPrintable(QGuiApplication::platformName()),
                 presses, loadAverage().c_str());

    const QList<QSize> sizes{{980, 680}, {1600, 1000}};
    for (const QSize& size : sizes) {
        window->resize(size);
        app.handleOpenURL(QUrl(QStringLiteral("tovan://home")));
        // Home loads its dashboard, and the header's beam turns once.
        benchtiming::idleFor(2000);
        std::vector<double> cards, pictures, gaps, gapsAfterCard;
        for (int i = 0; i < presses; ++i) {
            TovanTopNavigation* top = nullptr;
            for (TovanTopNavigation* candidate : list->findChildren<TovanTopNavigation*>())
                if (candidate->isVisible())
                    top = candidate;
            if (!top)
                return 4;
            // The loop's longest gap until the card is out, and after it until the picture is in.
            benchtiming::TickGaps toCard, afterCard;
            clock.cardOut = [&] {
                toCard.stop();
                afterCard.start();
            };
            toCard.start();
            clock.startAtPress();
            postClick(top->newWorkspaceButton());
            const bool settled = waitFor([&] { return clock.card && clock.pictureSettled; }, 30000);
            afterCard.stop();
            if (!settled) {
                std::fprintf(stderr, "%dx%d press %d: the popup or its picture did not come\n", size.width(),
                             size.height(), i + 1);
                return 5;
            }
            cards.push_back(*clock.card);
            pictures.push_back(*clock.picture);
            gaps.push_back(std::max(toCard.longest(), afterCard.longest()));
            gapsAfterCard.push_back(afterCard.longest());
            const QSize drawn = list->backdrop()->picture().deviceIndependentSize().toSize();
            std::fprintf(stderr,
                         "%dx%d press %d: card %.1f ms, blurred picture (%dx%d) %.1f ms, longest gap %.1f ms "
                         "(after the card %.1f ms)\n",
                         size.width(), size.height(), i + 1, *clock.card, drawn.width(), drawn.height(), *clock.picture,
                         gaps.back(), gapsAfterCard.back());
            list->navigator()->setNewWorkspacePresented(false);
            if (!waitFor([&] { return !list->backdrop()->isVisible() && !list->newWorkspacePopup(); }))
                return 6;
            clock.sincePress.invalidate();
            benchtiming::idleFor(800);
        }
        const auto slowest = [](const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); };
        std::printf("%d x %d, Home: press to card %.1f ms (slowest %.1f), to blurred picture %.1f ms (slowest %.1f), "
                    "longest gap %.1f ms (slowest %.1f), after the card %.1f ms (slowest %.1f); %d presses\n",
                    size.width(), size.height(), median(cards), slowest(cards), median(pictures), slowest(pictures),
                    median(gaps), slowest(gaps), median(gapsAfterCard), slowest(gapsAfterCard), presses);
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
