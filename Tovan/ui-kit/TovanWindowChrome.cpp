/*
 * Filters a window's events to keep its background colour and chrome metrics current and, if
 * asked, to remember its geometry in the user defaults. configure runs apply at once and again on
 * a later event loop turn, and apply itself posts the metric changes to a later turn. Geometry
 * from moves and resizes waits for a timer before it is written, while closing or hiding writes it
 * at once.
 */
#include "ui-kit/TovanWindowChrome.h"

#include "ui-kit/TovanWindowChromeMetrics.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/TovanPalette.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace tovan {

TovanWindowChrome::TovanWindowChrome(QWidget* window, TovanWindowChromeMetrics* metrics, bool restoresMainWindowFrame)
    : QObject(window), m_window(window), m_metrics(metrics), m_restoresMainWindowFrame(restoresMainWindowFrame)
{
    if (!window)
        return;
    if (m_restoresMainWindowFrame) {
        const QByteArray saved = UserDefaults::standard().data(kMainWindowFrameKey);
        if (!saved.isEmpty())
            window->restoreGeometry(saved);
    }
    m_frameSave.setSingleShot(true);
    m_frameSave.setInterval(frameSaveDelayMs);
    connect(&m_frameSave, &QTimer::timeout, this, [this] { writeFrame(std::exchange(m_waitingFrame, {})); });
    window->installEventFilter(this);
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] { configure(); });
    configure();
}

void TovanWindowChrome::apply()
{
    QWidget* window = m_window;
    if (!window)
        return;

    const QColor background = TovanPalette::textBackground();
    // Writing only a changed colour keeps the many repeated passes from setting the palette each
    // time.
    if (window->palette().color(QPalette::Window) != background) {
        QPalette p = window->palette();
        p.setColor(QPalette::Window, background);
        window->setPalette(p);
        ++m_writes;
    }

    // Written on a later turn so that no observer runs while the window is being configured.
    QPointer<TovanWindowChromeMetrics> metrics = m_metrics;
    // The state is read now but delivered later, when the metrics object may already be deleted;
    // hence the guarded pointer.
    const bool fullScreen = window->isFullScreen();
    QTimer::singleShot(0, this, [metrics, fullScreen] {
        if (metrics)
            metrics->setFullScreen(fullScreen);
    });
    // Native title bars sit outside the content: the buttons take no room in it.
    if (metrics && !metrics->capturedTrafficLightPosition()) {
        QTimer::singleShot(0, this, [metrics] {
            if (metrics)
                metrics->captureTrafficLightEdges(0.0, 0.0);
        });
    }
}

void TovanWindowChrome::configure()
{
    apply();
    QPointer<TovanWindowChrome> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->apply();
    });
}

TovanWindowChrome::~TovanWindowChrome()
{
    // A waiting frame is written rather than lost. It was captured when the window moved, so the
    // window, which owns this object and may itself be in destruction, is not asked for its
    // geometry here.
    if (m_frameSave.isActive())
        writeFrame(m_waitingFrame);
}

void TovanWindowChrome::saveFrame()
{
    if (!m_restoresMainWindowFrame || !m_window)
        return;
    // An older waiting frame must not be written after this newer one.
    m_frameSave.stop();
    m_waitingFrame.clear();
    writeFrame(m_window->saveGeometry());
}

void TovanWindowChrome::writeFrame(const QByteArray& frame)
{
    if (!frame.isEmpty() && UserDefaults::standard().data(kMainWindowFrameKey) != frame)
        UserDefaults::standard().setValue(kMainWindowFrameKey, frame);
}

bool TovanWindowChrome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible() && m_restoresMainWindowFrame) {
                m_waitingFrame = m_window->saveGeometry();
                // Each start begins the delay anew, so a continuous drag leads to one write, after
                // the window has been still for frameSaveDelayMs.
                m_frameSave.start();
            }
            configure();
            break;
        case QEvent::Show:
        case QEvent::WindowActivate:
        case QEvent::WindowStateChange:
        case QEvent::ApplicationPaletteChange:
            configure();
            break;
        case QEvent::Close:
        case QEvent::Hide:
            // When a close is followed by a hide with the same geometry, the second save finds an
            // equal stored frame and writes nothing.
            saveFrame();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovan
