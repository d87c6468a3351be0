/*
 * Draws a curved track with round stops and turns clicks and drags into calls on a
 * CanvasMagneticSwitcherState, which supplies the corner and the displayed mode. Inputs go to that
 * state first; a changed corner then moves the stops, and a changed mode comes back by signal to
 * restyle them. Pointer events over a stop arrive through eventFilter, those over the bare track
 * through the mouse handlers, and both feed pressAt, moveTo and releaseAt in the switcher's
 * coordinates. These share m_pressLocation and m_dragging, so a move counts only after a press.
 */
#include "canvas/view/modes/CanvasMagneticModeSwitcher.h"

#include "canvas/model/CanvasMagneticSwitcherGeometry.h"
#include "canvas/view/modes/CanvasMagneticStopTarget.h"
#include "canvas/view/modes/CanvasModeHoverLabel.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace tovan {

namespace canvasMagneticModeSwitcherDetail {

// The switcher reads as one element, "Notebook modes", holding its stops, with a named action.
class SwitcherAccessible : public QAccessibleWidget {
public:
    explicit SwitcherAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("Notebook modes");
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << moveActionName(); }
    void doAction(const QString& name) override
    {
        if (name == moveActionName()) {
            if (auto* switcher = qobject_cast<CanvasMagneticModeSwitcher*>(widget()))
                switcher->moveToNextCorner();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    static QString moveActionName() { return QStringLiteral("Move to next corner"); }
};

// Qt passes in class names, so the literal has to match the qualified name of the class: after a
// rename the switcher would silently lose this interface. Returning null lets Qt ask other
// factories.
QAccessibleInterface* switcherAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("tovan::CanvasMagneticModeSwitcher") && object && object->isWidgetType())
        return new SwitcherAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace canvasMagneticModeSwitcherDetail

CanvasMagneticModeSwitcher::CanvasMagneticModeSwitcher(CanvasMagneticSwitcherInputs inputs, ContinuousClock& clock,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_state(new CanvasMagneticSwitcherState(clock, [] { return TovanMotionPreference::shared().reduceMotion(); }, this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(canvasMagneticModeSwitcherDetail::switcherAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(int(canvasMagneticSwitcher::side), int(canvasMagneticSwitcher::side));
    setAccessibleName(QStringLiteral("Notebook modes"));
    // Tab follows the order in which child widgets are made, so this loop and the "Next Corner"
    // stop after it have to keep the order keyboardOrder() reports.
    for (CanvasWorkspaceMode mode : canvasWorkspaceMode::ringModes) {
        auto* stop = new CanvasMagneticStopTarget(canvasWorkspaceMode::symbol(mode), canvasWorkspaceMode::title(mode), this);
        stop->markAsMode();
        connect(stop, &QAbstractButton::clicked, this, [this, mode] { m_state->commitSelection(mode); });
        m_stops.insert(mode, stop);
    }
    m_nextCorner = new CanvasMagneticActionStop(QStringLiteral("arrow.clockwise"), QStringLiteral("Next Corner"), this);
    connect(m_nextCorner, &QAbstractButton::clicked, this, [this] { m_state->moveToNextCorner(); });
    for (CanvasMagneticStopTarget* stop : findChildren<CanvasMagneticStopTarget*>()) {
        stop->installEventFilter(this);
        connect(stop, &CanvasModeCircleButton::hoverLabelChanged, this, &CanvasMagneticModeSwitcher::interactiveRegionChanged);
    }
    m_state->setInputs(std::move(inputs));
    relayout();
    // What it shows on arrival is not a change.
    refreshSelection(false);
    // Connected after the first inputs are in, so they cannot start an animated refresh.
    connect(m_state, &CanvasMagneticSwitcherState::displayedModeChanged, this, [this] { refreshSelection(); });
}

QSize CanvasMagneticModeSwitcher::sizeHint() const
{
    return size();
}

void CanvasMagneticModeSwitcher::setInputs(CanvasMagneticSwitcherInputs inputs)
{
    // The corner is read before and after the update because only a new corner moves the track; a
    // change of mode arrives through displayedModeChanged instead.
    const CanvasModeRailPlacement before = m_state->trackCorner();
    m_state->setInputs(std::move(inputs));
    if (m_state->trackCorner() != before) {
        relayout();
        update();
        Q_EMIT interactiveRegionChanged();
    }
}

CanvasMagneticStopTarget* CanvasMagneticModeSwitcher::stopTarget(CanvasWorkspaceMode mode) const
{
    return m_stops.value(mode);
}

QList<CanvasMagneticStopTarget*> CanvasMagneticModeSwitcher::keyboardOrder() const
{
    QList<CanvasMagneticStopTarget*> order;
    for (CanvasWorkspaceMode mode : canvasWorkspaceMode::ringModes)
        order << m_stops.value(mode);
    order << m_nextCorner;
    return order;
}

// Ring mode i sits at stop point i and "Next Corner" at point 4, so the ring can hold at most four
// modes: a fifth would land on the same point.
void CanvasMagneticModeSwitcher::relayout()
{
    const QSizeF size = canvasMagneticSwitcher::size;
    const auto stops = canvasMagneticSwitcher::stopPoints(m_state->trackCorner(), size);
    const auto& ring = canvasWorkspaceMode::ringModes;
    for (size_t i = 0; i < ring.size(); ++i) {
        CanvasMagneticStopTarget* stop = m_stops.value(ring[i]);
        stop->placeCentredAt(stops[i]);
        stop->setTooltipOffset(canvasMagneticSwitcher::tooltipOffset(stops[i], size));
    }
    m_nextCorner->placeCentredAt(stops[4]);
    m_nextCorner->setTooltipOffset(canvasMagneticSwitcher::tooltipOffset(stops[4], size));
}

// setSelected ignores a stop whose state stays the same, so going from one ring mode to another
// animates just two stops. A displayed mode outside the ring leaves every stop unselected.
void CanvasMagneticModeSwitcher::refreshSelection(bool animated)
{
    const CanvasWorkspaceMode shown = m_state->displayedMode();
    for (auto it = m_stops.cbegin(); it != m_stops.cend(); ++it)
        it.value()->setSelected(it.key() == shown, animated);
}

QMenu* CanvasMagneticModeSwitcher::createContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* action = menu->addAction(TovanSymbols::icon(QStringLiteral("arrow.triangle.2.circlepath"), palette().color(QPalette::Text)),
                                      QStringLiteral("Move switcher to next corner"));
    connect(action, &QAction::triggered, this, [this] { m_state->moveToNextCorner(); });
    return menu;
}

void CanvasMagneticModeSwitcher::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createContextMenu(this);
    // popup() returns at once, so the menu has to outlive this call; without the attribute each
    // secondary click would leave a menu behind until the switcher goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QRegion CanvasMagneticModeSwitcher::interactiveRegion() const
{
    // The track's stroke with room for its stops and their shadows.
    QPainterPathStroker stroker;
    stroker.setWidth(48);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath band = stroker.createStroke(canvasMagneticSwitcher::trackPath(m_state->trackCorner(), canvasMagneticSwitcher::size));
    QRegion region(band.toFillPolygon().toPolygon());
    for (auto* label : findChildren<CanvasModeHoverLabel*>())
        if (label->isPresented())
            region += label->geometry();
    return region & rect();
}

// --- dragging: recognised beside the stops' own clicks, from 7 points on

bool CanvasMagneticModeSwitcher::eventFilter(QObject* watched, QEvent* event)
{
    // The stops are child widgets and take the pointer themselves, so their events are read here
    // first. Presses and releases are passed on, which keeps ordinary clicks working; only the
    // moves of a drag are held back.
    auto* stop = qobject_cast<CanvasMagneticStopTarget*>(watched);
    if (!stop)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            pressAt(stop->mapTo(this, mouse->position()));
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (moveTo(stop->mapTo(this, mouse->position()))) {
            // The drag owns the pointer now: the stop's click is off.
            stop->setDown(false);
            // Swallowed, because QAbstractButton would press itself down again when a move lies
            // inside it.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_dragging) {
            // A button that is not down sends no clicked on release, so the drag does not also
            // choose the stop it began on. This must happen before the event is passed on below.
            stop->setDown(false);
            releaseAt(stop->mapTo(this, mouse->position()));
        }
        // Clears the press of a plain click too, or a later move could be measured from it.
        m_pressLocation.reset();
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void CanvasMagneticModeSwitcher::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressAt(event->position());
    event->accept();
}

void CanvasMagneticModeSwitcher::mouseMoveEvent(QMouseEvent* event)
{
    moveTo(event->position());
    event->accept();
}

void CanvasMagneticModeSwitcher::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging)
        releaseAt(event->position());
    m_pressLocation.reset();
    event->accept();
}

void CanvasMagneticModeSwitcher::pressAt(QPointF location)
{
    m_pressLocation = location;
    m_dragging = false;
}

bool CanvasMagneticModeSwitcher::moveTo(QPointF location)
{
    if (!m_pressLocation)
        return false;
    if (!m_dragging) {
        const QPointF d = location - *m_pressLocation;
        if (std::hypot(d.x(), d.y()) < canvasMagneticSwitcher::dragMinimumDistance)
            return false;
        m_dragging = true;
    }
    m_state->dragChanged(location, canvasMagneticSwitcher::size);
    return true;
}

// The translation is taken before the press is cleared: pressed at (20, 30) and let go at (50,
// 70), it is (30, 40). Both fields are cleared before dragEnded, so a release that also reaches
// mouseReleaseEvent does not end the drag twice.
void CanvasMagneticModeSwitcher::releaseAt(QPointF location)
{
    const QPointF translation = m_pressLocation ? location - *m_pressLocation : QPointF();
    m_dragging = false;
    m_pressLocation.reset();
    m_state->dragEnded(location, translation, canvasMagneticSwitcher::size);
}

// --- drawing

void CanvasMagneticModeSwitcher::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(this) == ColorScheme::dark;
    const QPainterPath track = canvasMagneticSwitcher::trackPath(m_state->trackCorner(), canvasMagneticSwitcher::size);
    // The same path is stroked three times, widest first, so 18 under 15 leaves a rim of 1.5
    // points on each side. Round caps run past the track's ends by half the width; the flat
    // 1-point highlight stops at them.
    const auto stroke = [&track](QPainter& p, double width, const QColor& color, Qt::PenCapStyle cap) {
        QPen pen(color, width);
        pen.setCapStyle(cap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(track, pen);
    };
    const QColor control = TovanPalette::color(SemanticColor::controlBackground, colorSchemeOf(this));
    TovanShadow::paintLayer(painter, QRectF(rect()), QColor::fromRgbF(0, 0, 0, 0.13f), 8, QPointF(0, 4), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        stroke(p, 18, QColor::fromRgbF(0, 0, 0, dark ? 0.28f : 0.10f), Qt::RoundCap);
        stroke(p, 15, TovanPalette::withAlpha(control, dark ? 0.76 : 0.84), Qt::RoundCap);
        stroke(p, 1, QColor::fromRgbF(1, 1, 1, dark ? 0.08f : 0.44f), Qt::FlatCap);
    });
    // Shadows are drawn here because a child widget cannot paint outside its own rectangle.
    // Children paint after their parent, so each disc covers its shadow, and coming after the
    // track lets the shadows fall on it.
    for (CanvasMagneticStopTarget* stop : findChildren<CanvasMagneticStopTarget*>())
        stop->paintShadow(painter);
}

} // namespace tovan
