#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tovan {

class EasedValue;

// What lies behind a sheet, blurred: one picture of `source`, made as the sheet opens and again
// only when the source changes size or colours (another scheme), or its owner says that what it
// shows has changed. A child of the source that repaints (a turning beam, a spinner) never renders
// the blur again; it goes on under the picture, unseen. The sheet's first frame never waits for the
// picture: the source is taken on the turn after the backdrop has been drawn, and blurred on a
// worker thread; until it comes the backdrop draws the window's colour at its opacity. The picture
// fades in and out with an ease-out of 0.16 s, at once under reduce motion. It takes no input, so
// the pointer reaches whatever lies beneath.
class BlurredBackdrop : public QWidget {
    Q_OBJECT
public:
    // `source` and the backdrop share a parent; the backdrop covers the source's geometry.
    BlurredBackdrop(QWidget* source, double radius, QWidget* parent);

    // Fades the picture in (making it first) or out, or without `animated` shows or hides it at once.
    void setShown(bool shown, bool animated = true);
    bool isShown() const { return m_shown; }
    // The picture's opacity as drawn now: 0 … 1.
    double opacity() const { return m_opacity; }
    // What the source shows has changed (another screen under the sheet): the picture is made again
    // once the events already queued have run, while it is shown.
    void sourceChanged();
    const QPixmap& picture() const { return m_picture; }
    // Pictures made so far; tests and benchmarks watch it.
    int pictureCount() const { return m_pictureCount; }

    // Blurs `image` (pixels of its own, shared with nothing) by `radius` device pixels and hands the
    // result to `done` on this thread; by default on a worker thread. Tests put in one that holds the
    // work until they release it.
    using BlurRunner = std::function<void(QImage image, double radius, std::function<void(QImage)> done)>;
    void setBlurRunner(BlurRunner runner);
    // The one a backdrop starts with: the blur on a worker thread of the shared pool, its result
    // handed back through an object owned by `context`.
    static BlurRunner workerRunner(QObject* context);
    static QImage blurred(QImage image, double radius);

    static constexpr int fadeMilliseconds = 160;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void makePicture();
    void takePicture(QImage blurredImage, int generation);
    void finishHiding();
    void setOpacity(double opacity);

    QPointer<QWidget> m_source;
    double m_radius;
    bool m_shown = false;
    bool m_pictureQueued = false;
    // A taken picture is being blurred; `m_generation` tells a superseded one from the latest.
    bool m_blurring = false;
    int m_generation = 0;
    BlurRunner m_blurRunner;
    double m_opacity = 0;
    int m_pictureCount = 0;
    QPixmap m_picture;
    EasedValue* m_fade;
};

} // namespace tovan
