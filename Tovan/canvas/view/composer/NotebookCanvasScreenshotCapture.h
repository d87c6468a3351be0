#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace tovan {

class ContinuousClock;
class NotebookCanvasComposerState;

// The area selection laid over a whole window: the window dimmed, the dragged rectangle cut out
// and outlined, a crosshair pointer. Escape, a click or a rectangle under 8 × 8 points cancels;
// otherwise it hides at once and hands the window and the rectangle (window coordinates) to
// `complete` on the next turn of the event loop. It takes every mouse event itself.
class ScreenshotAreaSelector : public QWidget {
    Q_OBJECT
public:
    using Complete = std::function<void(QWidget* contentView, QRectF rect)>;
    ScreenshotAreaSelector(std::function<void()> cancel, Complete complete, QWidget* window);

    // Both actions may be replaced while the selector is shown; the latest are called.
    void setActions(std::function<void()> cancel, Complete complete);
    std::optional<QPointF> dragOrigin() const { return m_dragOrigin; }
    QRectF selectionRect() const { return m_selectionRect; }
    QWidget* hint() const { return m_hint; }

    static QString hintText() { return QStringLiteral("Drag to capture an area  \u00B7  Esc to cancel"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeHint();

    std::function<void()> m_cancel;
    Complete m_complete;
    std::optional<QPointF> m_dragOrigin;
    QRectF m_selectionRect;
    QWidget* m_hint;
};

// The composer's screenshot capture: shows the selector over the host's window while the
// composer's selection flag is set, and turns a finished selection into an attachment.
class NotebookCanvasScreenshotCapture : public QObject {
    Q_OBJECT
public:
    NotebookCanvasScreenshotCapture(NotebookCanvasComposerState& state, QWidget* host, ContinuousClock& clock,
                                    QObject* parent = nullptr);
    ~NotebookCanvasScreenshotCapture() override;

    // The selector while the selection is on (not one still fading out).
    ScreenshotAreaSelector* selector() const { return m_selector; }
    // The overlay fades in over this long and, when cancelled, out again (none under reduce motion).
    static constexpr int fadeMilliseconds = 150;

    // Clears the selection flag, waits 0.18 s on `clock` so the overlay is gone from the window,
    // renders the content view's window, crops it to `area` (content-view points) in device pixels
    // and attaches the PNG. Ends silently once the state is gone or when the view has no window.
    static QCoro::Task<void> captureScreenshotArea(QPointer<NotebookCanvasComposerState> state,
                                                   QPointer<QWidget> contentView, QRectF area, ContinuousClock& clock);
    // The window as drawn, at `devicePixelRatio` device pixels per point.
    static QImage windowImage(QWidget* window, qreal devicePixelRatio);
    // The PNG of the part of `image` (a window of `windowPoints`) under `area`; empty when nothing is left.
    static QByteArray croppedPng(const QImage& image, const QRectF& area, QSizeF windowPoints);

    static QString windowNotFoundText() { return QStringLiteral("Tovan couldn\u2019t find the source window."); }
    static QString prepareFailedText() { return QStringLiteral("Tovan couldn\u2019t prepare the screenshot."); }
    static QString captureFailedText(const QString& reason)
    {
        return QStringLiteral("Tovan couldn\u2019t capture the screenshot: ") + reason;
    }

private:
    void follow();
    static void fade(QWidget* overlay, bool in);

    NotebookCanvasComposerState& m_state;
    QPointer<QWidget> m_host;
    ContinuousClock& m_clock;
    QPointer<ScreenshotAreaSelector> m_selector;
};

} // namespace tovan
