#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace tovan {

class EasedValue;

// What lies behind a sheet, blurred: one picture of `source`, made when the sheet opens and again
// only when the source changes size or its owner says that what it shows has changed. A child of
// the source that repaints (a turning beam, a spinner) never renders the blur again; it goes on
// under the picture, unseen. The picture fades in and out with an ease-out of 0.16 s, at once under
// reduce motion. It takes no input, so the pointer reaches whatever lies beneath.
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

    static constexpr int fadeMilliseconds = 160;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void makePicture();
    void finishHiding();
    void setOpacity(double opacity);

    QPointer<QWidget> m_source;
    double m_radius;
    bool m_shown = false;
    bool m_pictureQueued = false;
    double m_opacity = 0;
    int m_pictureCount = 0;
    QPixmap m_picture;
    EasedValue* m_fade;
};

} // namespace tovan
