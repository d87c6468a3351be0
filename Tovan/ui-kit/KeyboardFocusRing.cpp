#include "ui-kit/KeyboardFocusRing.h"

#include "ui-kit/SchemeCrossFade.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetOrNull.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace tovan {

namespace {
namespace keyboardfocusring {

constexpr double defaultRadius = 6;

// The control with focus, or what holds it, hid in this turn of the event loop: Qt hands its focus on.
bool focusHiding = false;

double radiusOf(const QWidget* widget)
{
    const QVariant radius = widget->property("focusRingRadius");
    const double r = radius.isValid() ? radius.toDouble() : defaultRadius;
    return std::clamp(r, 0.0, std::min(widget->width(), widget->height()) / 2.0);
}

// Paints the ring inside its own masked rectangle.
class Ring : public QWidget {
public:
    explicit Ring(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("keyboardFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    double innerRadius = defaultRadius;
    // What the ring is drawn in: read again from what lies under it each time it moves on.
    QColor color = KeyboardFocusRing::ringColor();
    // Over a picture no one colour reads on (dark leaves and a light sky under one ring): a point
    // of the far end on each side of it, so it stands out wherever it crosses.
    QColor halo;

    QPainterPath ringPath() const
    {
        const double inset = KeyboardFocusRing::width / 2.0;
        const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const double radius = innerRadius + KeyboardFocusRing::gap + inset;
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        return path;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        if (halo.isValid()) {
            p.setPen(QPen(halo, KeyboardFocusRing::width + 2));
            p.drawPath(ringPath());
        }
        p.setPen(QPen(color, KeyboardFocusRing::width));
        p.drawPath(ringPath());
    }
};

// Scrolls every scroll area `widget` lies in so that it shows: focus that lands below the window's
// bottom (a button that appeared under a long item) is focus no one sees.
void scrollIntoView(QWidget* widget)
{
    QWidget* inner = widget;
    for (QWidget* up = widget->parentWidget(); up && !inner->isWindow(); inner = up, up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (area && area->widget() && area->widget()->isAncestorOf(widget))
            // With room for the ring round it.
            area->ensureWidgetVisible(widget, 2 * KeyboardFocusRing::width + KeyboardFocusRing::gap,
                                      2 * KeyboardFocusRing::width + KeyboardFocusRing::gap);
    }
}

} // namespace keyboardfocusring
} // namespace

KeyboardFocusRing::KeyboardFocusRing()
{
    // A new scheme repaints what lies under the ring.
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] { scheduleSample(); });
}

KeyboardFocusRing& KeyboardFocusRing::install()
{
    static KeyboardFocusRing* ring = [] {
        auto* r = new KeyboardFocusRing;
        r->setParent(qApp);
        qApp->installEventFilter(r);
        return r;
    }();
    return *ring;
}

QWidget* KeyboardFocusRing::ringedWidget() const
{
    return m_ring && m_ring->isVisible() ? m_target.data() : nullptr;
}

bool KeyboardFocusRing::hasKeyboardFocus(const QWidget* widget) const
{
    return widget && (ringedWidget() == widget || awaitsReturn(widget));
}

void KeyboardFocusRing::awaitReturn(QWidget* widget)
{
    stopAwaiting(widget->window());
    m_resume.append(widget);
}

bool KeyboardFocusRing::awaitsReturn(const QWidget* widget) const
{
    return widget && std::any_of(m_resume.cbegin(), m_resume.cend(), [widget](const QPointer<QWidget>& w) { return w == widget; });
}

void KeyboardFocusRing::stopAwaiting(const QWidget* window)
{
    m_resume.removeIf([window](const QPointer<QWidget>& w) { return !w || w->window() == window; });
}

void KeyboardFocusRing::giveKeyboardFocus(QWidget* widget)
{
    if (!widget)
        return;
    KeyboardFocusRing& ring = install();
    const bool active = widget->isActiveWindow();
    // Focus already there (its window came back with it) moves nowhere and tells nothing: ringed here.
    QWidget* target = widget->focusProxy() ? nullptr : widget;
    if (target && active && target->hasFocus() && ring.ringedWidget() != target && wantsRing(target)) {
        ring.follow(target);
        return;
    }
    widget->setFocus(Qt::ShortcutFocusReason);
    if (!active)
        ring.awaitReturn(widget);
}

void KeyboardFocusRing::giveFocusAsLastPressed(QWidget* widget)
{
    if (!widget)
        return;
    if (install().isKeyboardInUse())
        giveKeyboardFocus(widget);
    else
        widget->setFocus(Qt::OtherFocusReason);
}

QColor KeyboardFocusRing::ringColor()
{
    return TovanPalette::liftedForContrast(TovanPalette::accent(), TovanPalette::windowBackground(), 3.0);
}

QColor KeyboardFocusRing::ringColorOver(const QList<QColor>& backdrops)
{
    // A little over 3:1: what lies under the ring is read as the mean of near colours.
    return backdrops.isEmpty() ? ringColor() : TovanPalette::liftedForContrast(TovanPalette::accent(), backdrops, 3.1);
}

QList<QColor> KeyboardFocusRing::backdropColors(const QImage& picture, const QRegion& where)
{
    // Near colours count as one (a gradient, antialiased edges); each kept one is their mean.
    struct Share {
        qint64 red = 0, green = 0, blue = 0;
        int pixels = 0;
    };
    QHash<QRgb, Share> shares;
    int total = 0;
    // Over a busy picture (an illustration) no colour covers much: its darkest and lightest tenth
    // count too, so the ring reads against what is under most of it.
    QList<std::pair<double, QRgb>> byLuminance;
    for (const QRect& rect : where & QRegion(picture.rect())) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor pixel = QColor::fromRgba(line[x]).toRgb();
                byLuminance.append({TovanPalette::contrastRatio(pixel, Qt::black), line[x]});
                const QRgb key = qRgb(pixel.red() & 0xf0, pixel.green() & 0xf0, pixel.blue() & 0xf0);
                Share& share = shares[key];
                share.red += pixel.red();
                share.green += pixel.green();
                share.blue += pixel.blue();
                ++share.pixels;
                ++total;
            }
        }
    }
    QList<Share> kept;
    for (const Share& share : std::as_const(shares))
        if (share.pixels * 25 >= total) // four in a hundred
            kept.append(share);
    if (kept.isEmpty() && !shares.isEmpty()) {
        // Nothing covers a fair share (a busy picture): the commonest colour stands for it.
        kept.append(*std::max_element(shares.cbegin(), shares.cend(),
                                      [](const Share& a, const Share& b) { return a.pixels < b.pixels; }));
    }
    QList<QColor> colors;
    for (const Share& share : std::as_const(kept))
        colors.append(QColor(int(share.red / share.pixels), int(share.green / share.pixels), int(share.blue / share.pixels)));
    if (byLuminance.size() >= 10) {
        std::sort(byLuminance.begin(), byLuminance.end());
        for (const qsizetype at : {byLuminance.size() / 10, byLuminance.size() - 1 - byLuminance.size() / 10}) {
            const QColor extreme = QColor::fromRgba(byLuminance.at(at).second).toRgb();
            if (!colors.contains(extreme))
                colors.append(extreme);
        }
    }
    return colors;
}

bool KeyboardFocusRing::showsRingFor(Qt::FocusReason reason)
{
    // Qt hands the focus of a control that hid on to the next one as if Tab had been pressed:
    // after a click that is the pointer's focus.
    if (keyboardfocusring::focusHiding && reason == Qt::TabFocusReason && !install().isKeyboardInUse())
        return false;
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

bool KeyboardFocusRing::wantsRing(const QWidget* widget)
{
    if (!widget || !(widget->focusPolicy() & Qt::TabFocus) || widget->isWindow())
        return false;
    if (widget->property(ownFocusProperty).toBool())
        return false;
    // These show focus through their current item, caret and frame.
    return !qobject_cast<const QAbstractSpinBox*>(widget) && !qobject_cast<const QAbstractItemView*>(widget)
           && !(qobject_cast<const QComboBox*>(widget) && static_cast<const QComboBox*>(widget)->isEditable());
}

bool KeyboardFocusRing::isMenuKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
           || (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

bool KeyboardFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        QWidget* widget = widgetOrNull(watched);
        if (!widget)
            break;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool back = awaitsReturn(widget) && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason);
        // Focus going into another window (a sheet opening) leaves the ringed widget waiting.
        if (m_target && widget->window() != m_target->window())
            awaitReturn(m_target);
        if ((showsRingFor(reason) || back) && wantsRing(widget))
            follow(widget);
        else
            drop();
        // Focus that moved on inside the window ends that window's wait; other windows keep theirs.
        stopAwaiting(widget->window());
        // A click lands on what is in view already, and focus coming back with its window or
        // after a menu stays where the learner left the view; any other focus is brought into
        // view, now and again once the layouts that were pending have run.
        if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            keyboardfocusring::scrollIntoView(widget);
            QTimer::singleShot(0, widget, [widget = QPointer<QWidget>(widget)] {
                if (widget && widget->hasFocus())
                    keyboardfocusring::scrollIntoView(widget);
            });
        }
        break;
    }
    case QEvent::FocusOut:
        if (watched == m_target) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                awaitReturn(m_target);
            else
                stopAwaiting(m_target->window());
            drop();
        }
        break;
    case QEvent::MouseButtonPress:
        m_keyboardInUse = false;
        // A click on the ringed control is a pointer's focus from then on.
        if (m_target && watched == m_target)
            drop();
        break;
    case QEvent::KeyPress:
        m_keyboardInUse = true;
        if (pressFocusedButton(widgetOrNull(watched), *static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        if (m_target && std::any_of(m_watched.cbegin(), m_watched.cend(), [watched](const QPointer<QWidget>& w) { return w == watched; }))
            place();
        break;
    case QEvent::Hide:
        if (QWidget* focus = QApplication::focusWidget(); focus && !keyboardfocusring::focusHiding) {
            QWidget* hiding = widgetOrNull(watched);
            if (hiding && (hiding == focus || hiding->isAncestorOf(focus))) {
                keyboardfocusring::focusHiding = true;
                QTimer::singleShot(0, this, [] { keyboardfocusring::focusHiding = false; });
            }
        }
        if (m_target && std::any_of(m_watched.cbegin(), m_watched.cend(), [watched](const QPointer<QWidget>& w) { return w == watched; }))
            drop();
        break;
    case QEvent::DynamicPropertyChange:
        // A control that begins to show its own focus (cards that arrived) leaves the ring.
        if (m_target && watched == m_target && !wantsRing(m_target))
            drop();
        break;
    default: break;
    }
    return false;
}

bool KeyboardFocusRing::pressFocusedButton(QObject* target, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key.isAutoRepeat())
        return false;
    auto* button = qobject_cast<QAbstractButton*>(target);
    if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}

void KeyboardFocusRing::follow(QWidget* widget)
{
    m_target = widget;
    m_watched.clear();
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        m_watched.append(w);
    QWidget* window = widget->window();
    if (!m_ring || m_ring->parentWidget() != window) {
        // The old ring goes from the event loop: focus moves on while Qt walks a window's children
        // (a focused control hidden with the window, at quit), and that walk still holds the ring.
        if (m_ring) {
            m_ring->hide();
            m_ring->deleteLater();
        }
        m_ring = new keyboardfocusring::Ring(window);
    }
    place();
}

void KeyboardFocusRing::drop()
{
    m_target = nullptr;
    m_watched.clear();
    if (m_ring)
        m_ring->hide();
}

void KeyboardFocusRing::place()
{
    if (!m_target || !m_ring || !m_target->isVisible()) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    auto* ring = static_cast<keyboardfocusring::Ring*>(m_ring.data());
    QWidget* window = ring->parentWidget();
    const int outset = gap + width;
    const QRect target(m_target->mapTo(window, QPoint(0, 0)), m_target->size());
    const QRect frame = target.adjusted(-outset, -outset, outset, outset);
    // A control scrolled partly out of view keeps its ring inside the scrolled area.
    QRect clip = window->rect();
    for (QWidget* w = m_target->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea*>(w->parentWidget()) && static_cast<QAbstractScrollArea*>(w->parentWidget())->viewport() == w)
            clip &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    }
    ring->innerRadius = keyboardfocusring::radiusOf(m_target);
    const bool moved = ring->geometry() != frame || !ring->isVisible();
    ring->setGeometry(frame);
    // Only the band of the ring is the widget's: the control inside is never covered.
    QPainterPathStroker stroker;
    stroker.setWidth(width + 2);
    // The stroke's outer and inner outlines: the band is what lies inside one and not the other.
    QRegion band;
    for (const QPolygonF& outline : stroker.createStroke(ring->ringPath()).toFillPolygons())
        band ^= QRegion(outline.toPolygon(), Qt::OddEvenFill);
    band &= QRegion(clip.translated(-frame.topLeft()));
    if (band.isEmpty()) {
        ring->hide();
        return;
    }
    ring->setMask(band);
    ring->raise();
    ring->show();
    ring->update();
    if (moved)
        scheduleSample();
}

void KeyboardFocusRing::scheduleSample()
{
    // After the events of the move have run, once what lies under the ring is painted as it now is.
    if (m_sampleQueued)
        return;
    m_sampleQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_sampleQueued = false;
        sampleBackdrop();
    });
}

void KeyboardFocusRing::sampleBackdrop()
{
    auto* ring = static_cast<keyboardfocusring::Ring*>(m_ring.data());
    if (!ring || !ring->isVisible() || !m_target)
        return;
    QWidget* window = ring->parentWidget();
    const QRect frame = ring->geometry();
    // The window as it is drawn under the ring: its own painting, then the widgets in it, without
    // the ring and without the picture of the old scheme that fades over a scheme change.
    QImage picture(frame.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(window->palette().color(window->backgroundRole()));
    {
        // Only the band is painted (a ring round a whole page would paint the page again), and
        // render() puts the top-left corner of the part asked for at the offset given.
        const QRegion band = ring->mask().translated(frame.topLeft());
        QPainter painter(&picture);
        window->render(&painter, band.boundingRect().topLeft() - frame.topLeft(), band, QWidget::DrawWindowBackground);
        const QWidget* fading = schemeCrossFade::overlayOf(window);
        for (QObject* child : window->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w == ring || w == fading || w->isWindow() || !w->isVisible() || !w->geometry().intersects(frame))
                continue;
            const QRegion part = band.translated(-w->pos()) & QRegion(w->rect());
            if (part.isEmpty())
                continue;
            w->render(&painter, part.boundingRect().topLeft() + w->pos() - frame.topLeft(), part,
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
    }
    const QList<QColor> backdrops = backdropColors(picture, ring->mask());
    const QColor color = ringColorOver(backdrops);
    const bool reads = std::all_of(backdrops.cbegin(), backdrops.cend(),
                                   [&](const QColor& b) { return TovanPalette::contrastRatio(color, b) >= 3.0; });
    const QColor halo = reads ? QColor()
                        : TovanPalette::contrastRatio(color, Qt::black) > TovanPalette::contrastRatio(color, Qt::white)
                            ? QColor(Qt::black)
                            : QColor(Qt::white);
    if (color != ring->color || halo != ring->halo) {
        ring->color = color;
        ring->halo = halo;
        ring->update();
    }
}

} // namespace tovan
