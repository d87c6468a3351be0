#include "ui-kit/BlurredBackdrop.h"

#include "ui-kit/EasedValue.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

// Exported by QtWidgets (the blur behind QGraphicsBlurEffect); declared here to avoid private headers.
Q_DECL_IMPORT void qt_blurImage(QImage& blurImage, qreal radius, bool quality, int transposed = 0);

namespace tovan {

BlurredBackdrop::BlurredBackdrop(QWidget* source, double radius, QWidget* parent)
    : QWidget(parent), m_source(source), m_radius(radius), m_fade(new EasedValue(0, fadeMilliseconds, this))
{
    setObjectName(QStringLiteral("blurredBackdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(m_fade, &EasedValue::changed, this, &BlurredBackdrop::setOpacity);
    connect(m_fade, &EasedValue::settled, this, [this] {
        if (!m_shown)
            finishHiding();
    });
    source->installEventFilter(this);
    setGeometry(source->geometry());
    hide();
    m_blurRunner = workerRunner(this);
}

// The worker holds only its own image and the radius; the watcher, a child of `context`, brings the
// result back to the interface thread and goes with `context`, so a blur that ends after it is
// dropped unseen.
BlurredBackdrop::BlurRunner BlurredBackdrop::workerRunner(QObject* context)
{
    return [context](QImage image, double radius, std::function<void(QImage)> done) {
        auto* watcher = new QFutureWatcher<QImage>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
            watcher->deleteLater();
            // Taken out of the future, so that the last of its pixels is let go on this thread.
            QFuture<QImage> future = watcher->future();
            if (future.isValid() && future.resultCount() > 0)
                done(future.takeResult());
        });
        watcher->setFuture(QtConcurrent::run([image = std::move(image), radius]() mutable {
            return blurred(std::move(image), radius);
        }));
    };
}

void BlurredBackdrop::setBlurRunner(BlurRunner runner)
{
    m_blurRunner = std::move(runner);
}

QImage BlurredBackdrop::blurred(QImage image, double radius)
{
    const qreal ratio = image.devicePixelRatio();
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qt_blurImage(image, radius, false);
    image.setDevicePixelRatio(ratio);
    return image;
}

void BlurredBackdrop::setShown(bool shown, bool animated)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown) {
        // The picture is made once the backdrop has been drawn (see paintEvent), so the sheet
        // opening with it is on screen first.
        if (m_source)
            setGeometry(m_source->geometry());
        show();
    }
    m_fade->moveTo(shown ? 1.0 : 0.0, animated && !TovanMotionPreference::shared().reduceMotion());
}

// Fully drawn, the picture covers what lies beneath: the window then leaves out the repaints
// under it (a turning beam goes on asking, and nothing is drawn).
void BlurredBackdrop::setOpacity(double opacity)
{
    m_opacity = opacity;
    setAttribute(Qt::WA_OpaquePaintEvent, opacity >= 1 && !m_picture.isNull());
    update();
}

// Out of sight, the picture is dropped: the next sheet takes a fresh one.
void BlurredBackdrop::finishHiding()
{
    hide();
    m_picture = QPixmap();
    m_blurring = false;
    ++m_generation;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void BlurredBackdrop::sourceChanged()
{
    if (!m_shown || m_pictureQueued)
        return;
    m_pictureQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pictureQueued = false;
            if (m_shown)
                makePicture();
        },
        Qt::QueuedConnection);
}

void BlurredBackdrop::makePicture()
{
    if (!m_source || m_source->size().isEmpty())
        return;
    const QPixmap grabbed = m_source->grab();
    // The runner gets pixels of its own: the pixmap's image shares its memory (and its paint engine)
    // with the pixmap, and a conversion to the format it has already is no copy either. One copy
    // either way, not two.
    QImage image = grabbed.toImage();
    image = image.format() == QImage::Format_ARGB32_Premultiplied
                ? image.copy()
                : std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int generation = ++m_generation;
    m_blurring = true;
    // The blur reads device pixels; the radius is given in points.
    m_blurRunner(std::move(image), m_radius * grabbed.devicePixelRatio(),
                 [guard = QPointer<BlurredBackdrop>(this), generation](QImage image) {
                     if (guard)
                         guard->takePicture(std::move(image), generation);
                 });
}

void BlurredBackdrop::takePicture(QImage blurredImage, int generation)
{
    if (generation != m_generation)
        return;
    m_blurring = false;
    if (!m_shown)
        return;
    m_picture = QPixmap::fromImage(std::move(blurredImage));
    ++m_pictureCount;
    setOpacity(m_opacity);
}

bool BlurredBackdrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_source && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        setGeometry(m_source->geometry());
        if (event->type() == QEvent::Resize)
            sourceChanged();
    }
    // Another scheme (or a palette given to the source's side of the window): the picture shows
    // the page as it was drawn; it is taken again once the page has taken the new colours.
    if (watched == m_source && event->type() == QEvent::PaletteChange)
        sourceChanged();
    return QWidget::eventFilter(watched, event);
}

void BlurredBackdrop::paintEvent(QPaintEvent*)
{
    // This frame goes out first; the picture is taken on the next turn of the event loop.
    if (m_shown && m_picture.isNull() && !m_blurring)
        sourceChanged();
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    // The blur runs clear at the picture's edges: the window's colour beneath keeps the sharp
    // content from showing through there.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_picture.isNull())
        painter.drawPixmap(QPointF(0, 0), m_picture);
}

} // namespace tovan
