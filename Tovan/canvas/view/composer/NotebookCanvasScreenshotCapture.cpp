/*
 * Lets the user drag out a rectangle over the window and attaches that part of it to the draft as
 * a PNG. The state's screenshotSelectionActive flag drives it: follow() puts up the selector when
 * the flag goes on and takes it away when it goes off, and both cancelling and completing end by
 * turning the flag off. A completed drag starts a detached coroutine that waits briefly, renders
 * the window, crops the picture and hands it to the model. Failures after the wait begins are told
 * through the model's mutation error.
 */
#include "canvas/view/composer/NotebookCanvasScreenshotCapture.h"

#include "canvas/model/NotebookCanvasComposerState.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/model/ScreenshotSelectionGeometry.h"
#include "foundation/Async.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QBuffer>
#include <QGraphicsOpacityEffect>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace tovan {

namespace {
namespace screenshotcapture_detail {

// The hint capsule: white semibold 13-point text on black at 0.76.
class HintCapsule : public QWidget {
public:
    // Sized once from the hint text, with 16 on each side and 8 above and below: text 300.2 wide
    // gives 301 + 32 = 333.
    explicit HintCapsule(QWidget* parent) : QWidget(parent)
    {
        // Lets a drag begin on top of the hint; the press goes to the selector beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("screenshotHint"));
        setAccessibleName(ScreenshotAreaSelector::hintText());
        const QFontMetricsF metrics(hintFont());
        resize(int(std::ceil(metrics.horizontalAdvance(ScreenshotAreaSelector::hintText()))) + 32,
               int(std::ceil(metrics.height())) + 16);
    }
    QFont hintFont() const { return TovanFonts::font(13, FontWeight::semibold); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(kit::capsule(QRectF(rect())), QColor::fromRgbF(0, 0, 0, 0.76f));
        p.setFont(hintFont());
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, ScreenshotAreaSelector::hintText());
    }
};

} // namespace screenshotcapture_detail
} // namespace

// --- selector

ScreenshotAreaSelector::ScreenshotAreaSelector(std::function<void()> cancel, Complete complete, QWidget* overlaid)
    : QWidget(overlaid), m_cancel(std::move(cancel)), m_complete(std::move(complete)),
      m_hint(new screenshotcapture_detail::HintCapsule(this))
{
    setObjectName(QStringLiteral("screenshotAreaSelector"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Moves are then reported only while a button is held, which is all that the drag needs.
    setMouseTracking(false);
    setGeometry(overlaid->rect());
    // A child is not told when its parent is resized, so the selector watches the parent to go on
    // covering it.
    overlaid->installEventFilter(this);
    placeHint();
    raise();
    // The key presses, Escape included, come here once the selector is in its window.
    QTimer::singleShot(0, this, [this] {
        if (window() && isVisible())
            setFocus(Qt::OtherFocusReason);
    });
}

// Replaces both callbacks of a selector already in use. Either may be empty, as each is tested
// before it is called.
void ScreenshotAreaSelector::setActions(std::function<void()> cancel, Complete complete)
{
    m_cancel = std::move(cancel);
    m_complete = std::move(complete);
}

bool ScreenshotAreaSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeHint();
    }
    // The event is only observed; the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Centred, 28 below the top: a hint 333 wide in a selector 1200 wide goes to x = 433.
void ScreenshotAreaSelector::placeHint()
{
    m_hint->move((width() - m_hint->width()) / 2, 28);
}

// Starts a new drag and forgets the old rectangle. m_dragOrigin is set only between a press and
// its release, and the other mouse handlers take it as the sign that a drag is going on.
void ScreenshotAreaSelector::mousePressEvent(QMouseEvent* event)
{
    m_dragOrigin = event->position();
    m_selectionRect = QRectF();
    update();
    event->accept();
}

void ScreenshotAreaSelector::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragOrigin)
        return;
    m_selectionRect = screenshotSelection::spannedRect(*m_dragOrigin, event->position(), QRectF(rect()));
    update();
}

// Ends the drag in one of two ways: cancel, when there was no press or the rectangle is not
// capturable, or complete, with the rectangle in window coordinates.
void ScreenshotAreaSelector::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragOrigin) {
        if (m_cancel)
            m_cancel();
        return;
    }
    const QPointF origin = *m_dragOrigin;
    // Cleared before any callback runs, so that the drag is over whichever way this ends.
    m_dragOrigin.reset();
    // Worked out again from the release point, which may differ from that of the last move.
    m_selectionRect = screenshotSelection::spannedRect(origin, event->position(), QRectF(rect()));
    QWidget* content = window();
    if (!screenshotSelection::isCapturable(m_selectionRect) || !content) {
        if (m_cancel)
            m_cancel();
        return;
    }
    // The capture is taken from the window, so the rectangle is moved from the selector's
    // coordinates to the window's and cut to its bounds.
    const QRectF inContent = QRectF(mapTo(content, m_selectionRect.topLeft()), m_selectionRect.size())
                                 .intersected(QRectF(content->rect()));
    // Hidden before completing, so that the dimming is not in the picture. It also tells follow()
    // that no fade is wanted.
    hide();
    // Run from the event loop, after this handler has returned. The selector or the window may be
    // gone by then, hence the guarded pointers.
    QTimer::singleShot(0, this, [self = QPointer<ScreenshotAreaSelector>(this), view = QPointer<QWidget>(content), inContent] {
        if (self && view && self->m_complete)
            self->m_complete(view, inContent);
    });
}

void ScreenshotAreaSelector::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_cancel)
            m_cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScreenshotAreaSelector::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    // With the odd-even rule the selection, lying inside the outer rectangle, counts twice and is
    // left unfilled: the dimming gets a clear hole there. Without a selection the whole area is
    // dimmed.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(QRectF(rect()));
    const bool selected = !m_selectionRect.isEmpty();
    if (selected)
        dim.addRect(m_selectionRect);
    p.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.24f));
    if (selected) {
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.96f), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(m_selectionRect, 4, 4);
    }
}

// --- capture

NotebookCanvasScreenshotCapture::NotebookCanvasScreenshotCapture(NotebookCanvasComposerState& state, QWidget* host,
                                                                 ContinuousClock& clock, QObject* parent)
    : QObject(parent), m_state(state), m_host(host), m_clock(clock)
{
    connect(&state, &NotebookCanvasComposerState::screenshotSelectionActiveChanged, this,
            &NotebookCanvasScreenshotCapture::follow);
    // The flag may already be on when this object is made, and no signal would tell of it.
    follow();
}

NotebookCanvasScreenshotCapture::~NotebookCanvasScreenshotCapture()
{
    // The selector is a child of the host's window and not of this object, so it has to be deleted
    // here. One that is fading out is no longer held in m_selector and removes itself.
    delete m_selector;
}

// Brings the overlay into line with the flag. Calling it again without a change does nothing, as a
// selector already up is kept.
void NotebookCanvasScreenshotCapture::follow()
{
    if (!m_state.screenshotSelectionActive()) {
        if (m_selector) {
            // A finished selection has hidden itself already; a cancelled one fades out. Either
            // may be handing out its rectangle right now, so it goes from the event loop.
            if (m_selector->isVisible() && !TovanMotionPreference::shared().reduceMotion())
                fade(m_selector, false);
            else
                m_selector->deleteLater();
        }
        // Forgotten at once, even while it still fades, so that turning the flag on again makes a
        // new selector.
        m_selector = nullptr;
        return;
    }
    if (m_selector || !m_host || !m_host->window())
        return;
    // Guarded, since the selector's callbacks and the detached capture can run after the state has
    // gone. The clock is held by plain reference and must outlive them.
    QPointer<NotebookCanvasComposerState> state(&m_state);
    ContinuousClock& clock = m_clock;
    m_selector = new ScreenshotAreaSelector(
        [state] {
            if (state)
                state->setScreenshotSelectionActive(false);
        },
        [state, &clock](QWidget* view, QRectF rect) {
            async::detach(captureScreenshotArea(state, QPointer<QWidget>(view), rect, clock));
        },
        m_host->window());
    m_selector->show();
    if (!TovanMotionPreference::shared().reduceMotion())
        fade(m_selector, true);
}

// Animates the overlay's opacity from 0 to 1 or back. The overlay owns both the effect and the
// animation, so they go with it if it is deleted early.
void NotebookCanvasScreenshotCapture::fade(QWidget* overlay, bool in)
{
    // The effect draws the overlay through an offscreen image: only while it fades.
    auto* effect = new QGraphicsOpacityEffect(overlay);
    effect->setOpacity(in ? 0 : 1);
    overlay->setGraphicsEffect(effect);
    // An overlay that is on its way out must no longer catch clicks or keys meant for what lies
    // beneath.
    if (!in) {
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlay->releaseKeyboard();
        overlay->clearFocus();
    }
    auto* animation = new QVariantAnimation(overlay);
    animation->setDuration(fadeMilliseconds);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
    // After fading in, setting a null effect deletes the effect and returns the overlay to direct
    // drawing. After fading out the overlay itself goes.
    QObject::connect(animation, &QVariantAnimation::finished, overlay, [overlay, in] {
        if (in)
            overlay->setGraphicsEffect(nullptr);
        else
            overlay->deleteLater();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Renders the window and its children at full device resolution: 800 by 600 points at a ratio of 2
// gives 1600 by 1200 pixels. Setting the ratio on the image lets render() go on working in points.
QImage NotebookCanvasScreenshotCapture::windowImage(QWidget* window, qreal devicePixelRatio)
{
    const QSize pixels = (QSizeF(window->size()) * devicePixelRatio).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    window->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// Takes the area in window points and the image in pixels; cropRect() gets both sizes to convert
// between them. An empty crop, a failed copy or a failed write all give an empty array, which the
// caller treats as one failure.
QByteArray NotebookCanvasScreenshotCapture::croppedPng(const QImage& image, const QRectF& area, QSizeF windowPoints)
{
    const QRect crop = screenshotSelection::cropRect(area, image.size(), windowPoints);
    if (crop.isEmpty())
        return {};
    QImage cut = image.copy(crop);
    if (cut.isNull())
        return {};
    // The copy carries the window's ratio along; from here it is a plain picture of pixels.
    cut.setDevicePixelRatio(1);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(cut))
        return {};
    return png;
}

// The guarded pointers are taken by value, so the coroutine keeps its own copies across the wait.
// Both the state and the window can vanish meanwhile and are tested again after it.
QCoro::Task<void> NotebookCanvasScreenshotCapture::captureScreenshotArea(QPointer<NotebookCanvasComposerState> state,
                                                                       QPointer<QWidget> contentView, QRectF area,
                                                                       ContinuousClock& clock)
{
    if (!state)
        co_return;
    // Turned off first, which makes follow() take the selector away before the picture is made.
    state->setScreenshotSelectionActive(false);
    if (!contentView || !contentView->window())
        co_return;
    QPointer<QWidget> window = contentView->window();
    const QRectF inWindow(contentView->mapTo(window, area.topLeft()), area.size());
    try {
        // Gives the event loop time to remove the overlay. A wait that throws ends the capture
        // with an error message instead of a picture.
        co_await async::sleep(clock, std::chrono::milliseconds(180));
    } catch (const std::exception& error) {
        if (state)
            state->model().setMutationError(captureFailedText(QString::fromUtf8(error.what())));
        co_return;
    }
    if (!state)
        co_return;
    // The window may have been closed or hidden during the wait.
    if (!window || !window->isVisible()) {
        state->model().setMutationError(windowNotFoundText());
        co_return;
    }
    // Size and ratio are both read after the wait, so that picture and crop agree with each other.
    const QByteArray png = croppedPng(windowImage(window, window->devicePixelRatioF()), inWindow, QSizeF(window->size()));
    if (png.isEmpty()) {
        state->model().setMutationError(prepareFailedText());
        co_return;
    }
    state->model().attachScreenshot(png, QStringLiteral("Screenshot.png"));
    // Gives the focus back to the composer, so that the question can be typed at once.
    state->setComposerFocused(true);
}

} // namespace tovan
