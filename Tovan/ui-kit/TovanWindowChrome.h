#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace tovan {

class TovanWindowChromeMetrics;

// Keeps a top-level window's look and reports its metrics: the text background as the window's
// background, the frame saved and restored (main window only), full screen tracked, the window
// button edges measured once. Re-applied on every move, resize, activation and state change, and
// once more on the next turn of the event loop.
class TovanWindowChrome : public QObject {
    Q_OBJECT
public:
    static inline const QString kMainWindowFrameKey = QStringLiteral("Tovan.main-window.v1");

    // Restores the saved frame at once when restoresMainWindowFrame is true, so attach it before
    // the window is shown.
    TovanWindowChrome(QWidget* window, TovanWindowChromeMetrics* metrics, bool restoresMainWindowFrame);
    ~TovanWindowChrome() override; // writes a frame that still waits

    void apply();
    void configure();
    void saveFrame();
    // A move or resize waits this long for the next before the frame is written: a drag is one
    // write (each is a synced file write), not one a step. Closing or hiding writes at once.
    static constexpr int frameSaveDelayMs = 400;
    // How many times apply wrote a window setting; a configured window takes no more writes.
    int writeCount() const { return m_writes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<TovanWindowChromeMetrics> m_metrics;
    void writeFrame(const QByteArray& frame);
    bool m_restoresMainWindowFrame;
    int m_writes = 0;
    QTimer m_frameSave;
    QByteArray m_waitingFrame;
};

} // namespace tovan
