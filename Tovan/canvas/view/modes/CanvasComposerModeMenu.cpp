#include "canvas/view/modes/CanvasComposerModeMenu.h"

#include "canvas/view/modes/CanvasCompactModeBall.h"
#include "canvas/view/modes/CanvasComposerMenuTargets.h"
#include "canvas/view/modes/CanvasModeHoverLabel.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanSpring.h"
#include "ui-kit/UncoveredRepaint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace tovan {

CanvasComposerModeMenu::CanvasComposerModeMenu(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_expansion(new TovanSpringAnimation(m_inputs.expanded ? 1 : 0, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    const QSizeF frame = canvasComposerModeMenu::frameSize;
    setFixedSize(int(frame.width()) + 2 * overflow, int(frame.height()) + 2 * overflow);

    // Made in the order Tab crosses the open fan, as it reads: the modes left to right, the restore
    // target, the close button under them (the ball, the only stop while collapsed, last).
    for (auto it = canvasWorkspaceMode::dockedMenuModes.rbegin(); it != canvasWorkspaceMode::dockedMenuModes.rend(); ++it) {
        const CanvasWorkspaceMode mode = *it;
        auto* target = new CanvasComposerModeTarget(mode, this);
        connect(target, &QAbstractButton::clicked, this, [this, mode] {
            // The owner may pass new inputs from inside its callback: call a copy.
            if (const auto select = m_inputs.selectMode)
                select(mode);
        });
        m_modes.insert(mode, target);
    }
    // It takes the switcher out of the composer to its corner: it undocks.
    m_restore = new CanvasComposerMenuActionTarget(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                                   restoreTitle(), this);
    connect(m_restore, &QAbstractButton::clicked, this, [this] {
        if (const auto restore = m_inputs.restoreExternal)
            restore();
    });
    m_close = new CanvasComposerMenuCloseButton(this);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (const auto close = m_inputs.close)
            close();
    });
    m_ball = new CanvasCompactModeBall({}, this);
    for (CanvasModeCircleButton* control : findChildren<CanvasModeCircleButton*>()) {
        connect(control, &CanvasModeCircleButton::hoverLabelChanged, this, [this] { refreshMask(); });
        control->installEventFilter(this);
    }
    connect(m_expansion, &TovanSpringAnimation::valueChanged, this, [this] { layoutControls(); });
    setInputs(m_inputs);
}

QList<QWidget*> CanvasComposerModeMenu::fanReadingOrder() const
{
    QList<QWidget*> order;
    for (auto mode = canvasWorkspaceMode::dockedMenuModes.rbegin(); mode != canvasWorkspaceMode::dockedMenuModes.rend(); ++mode)
        order << m_modes.value(*mode);
    order << m_restore << m_close;
    return order;
}

QPointF CanvasComposerModeMenu::pivotInWidget()
{
    return canvasComposerModeMenu::pivot + QPointF(overflow, overflow);
}

void CanvasComposerModeMenu::placePivotAt(QPoint pointInParent)
{
    const QPointF pivot = pivotInWidget();
    move(pointInParent - QPoint(int(pivot.x()), int(pivot.y())));
}

void CanvasComposerModeMenu::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    m_ball->setInputs({m_inputs.selectedMode, m_inputs.activeMode, m_inputs.notesCount, m_inputs.expand});
    const CanvasWorkspaceMode shown = displayedMode();
    for (auto it = m_modes.cbegin(); it != m_modes.cend(); ++it) {
        it.value()->setSelected(it.key() == shown);
        it.value()->setBadge(it.key() == CanvasWorkspaceMode::notes && m_inputs.notesCount > 0
                                 ? std::optional(m_inputs.notesCount)
                                 : std::nullopt);
    }
    // New inputs come with every change of the owner; only a new target starts a motion.
    const double target = m_inputs.expanded ? 1 : 0;
    if (target != m_expansion->target()) {
        if (m_inputs.expansionAnimation)
            m_expansion->animateTo(target, *m_inputs.expansionAnimation);
        else
            m_expansion->jumpTo(target);
    }
    layoutControls();
}

QList<CanvasComposerModeMenuItem> CanvasComposerModeMenu::items() const
{
    return canvasComposerModeMenu::items(bool(m_inputs.restoreExternal));
}

CanvasComposerModeTarget* CanvasComposerModeMenu::modeTarget(CanvasWorkspaceMode mode) const
{
    return m_modes.value(mode);
}

QList<CanvasModeCircleButton*> CanvasComposerModeMenu::fanTargets() const
{
    QList<CanvasModeCircleButton*> targets;
    for (const CanvasComposerModeMenuItem& item : items()) {
        CanvasModeCircleButton* target = item.kind == CanvasComposerModeMenuItem::Kind::restoreExternal
                                             ? static_cast<CanvasModeCircleButton*>(m_restore)
                                             : m_modes.value(item.mode);
        if (target->isVisibleTo(this))
            targets << target;
    }
    return targets;
}

double CanvasComposerModeMenu::expansion() const
{
    return m_expansion->value();
}

bool CanvasComposerModeMenu::isExpansionMoving() const
{
    return m_expansion->isRunning();
}

TovanSpring CanvasComposerModeMenu::expansionSpring() const
{
    return m_expansion->spring();
}

void CanvasComposerModeMenu::setPresence(double presence)
{
    presence = std::clamp(presence, 0.0, 1.0);
    if (presence == m_presence)
        return;
    m_presence = presence;
    layoutControls();
}

void CanvasComposerModeMenu::layoutControls()
{
    const double p = m_expansion->value();
    const double shown = std::clamp(p, 0.0, 1.0);
    const bool expanded = m_inputs.expanded;
    const QPointF origin(overflow, overflow);
    const QPointF pivot = pivotInWidget();

    // The keyboard goes with the menu: into the fan as it opens, back to the ball as it folds. Each
    // control takes it before the one it leaves is disabled (Qt would hand it on to the cards).
    QWidget* focus = QApplication::focusWidget();
    const bool fanHasFocus = focus && focus != m_ball && isAncestorOf(focus);

    // The ball fades out while shrinking toward 0.82; collapsed, it is there for the keyboard from
    // the first frame.
    m_ball->placeCentredAt(pivot);
    m_ball->setPresentation((1 - shown) * m_presence, 1 - 0.18 * shown);
    if (!expanded) {
        m_ball->setVisible(true);
        m_ball->setEnabled(true);
        if (fanHasFocus)
            KeyboardFocusRing::giveFocusAsLastPressed(m_ball);
    }

    const QList<CanvasComposerModeMenuItem> list = items();
    const QList<QPointF> positions = canvasComposerModeMenu::fanPositions(int(list.size()));
    // A target no longer offered goes; the others stay shown (hiding the one with the keyboard
    // would hand it on).
    if (!m_inputs.restoreExternal)
        m_restore->setVisible(false);
    for (int i = 0; i < list.size() && i < positions.size(); ++i) {
        CanvasModeCircleButton* target = list[i].kind == CanvasComposerModeMenuItem::Kind::restoreExternal
                                             ? static_cast<CanvasModeCircleButton*>(m_restore)
                                             : m_modes.value(list[i].mode);
        // Each item flies out of the pivot, growing from 0.45.
        const QPointF at = origin + positions[i];
        target->placeCentredAt(pivot + (at - pivot) * p);
        target->setPresentation(shown * m_presence, 0.45 + 0.55 * p);
        target->setVisible(p > 0 || expanded);
        target->setEnabled(expanded);
    }
    m_close->placeCentredAt(pivot);
    m_close->setPresentation(shown * m_presence, 0.72 + 0.28 * p);
    m_close->setVisible(p > 0 || expanded);
    m_close->setEnabled(expanded);
    if (expanded) {
        if (focus == m_ball) {
            CanvasComposerModeTarget* shownMode = m_modes.value(displayedMode());
            QWidget* first = shownMode && shownMode->isVisibleTo(this) ? shownMode : fanReadingOrder().first();
            KeyboardFocusRing::giveFocusAsLastPressed(first);
        }
        m_ball->setEnabled(false);
        m_ball->setVisible(shown < 1);
    } else {
        m_ball->setVisible(true);
    }
    // The close button lies over the fan; a hovered target rises above it by itself.
    m_close->raise();
    for (CanvasModeCircleButton* control : findChildren<CanvasModeCircleButton*>())
        if (control->isHovered())
            control->raise();
    refreshMask();
    update();
}

void CanvasComposerModeMenu::refreshMask()
{
    QRegion region;
    for (CanvasModeCircleButton* control : findChildren<CanvasModeCircleButton*>())
        if (control->isVisibleTo(this))
            region += control->geometry();
    for (CanvasModeHoverLabel* label : findChildren<CanvasModeHoverLabel*>())
        if (label->isPresented())
            region += label->geometry();
    // Shadows reach past the controls; they may show, but only the controls take the pointer.
    QRegion painted;
    for (const QRect& r : region)
        painted += r.adjusted(-8, -6, 8, 12);
    const QRegion next = painted.isEmpty() ? QRegion(0, 0, 1, 1) : painted;
    if (next == mask())
        return;
    const QRegion before = mask().isEmpty() ? QRegion(rect()) : mask();
    setMask(next);
    // What the fan drew there (the targets' shadows) goes with it, also when it folds at once.
    repaintUncovered(this, before - next);
    Q_EMIT interactiveRegionChanged();
}

bool CanvasComposerModeMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Escape folds the open fan, as it closes any menu.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && m_inputs.expanded && watched != m_ball) {
        if (const auto close = m_inputs.close)
            close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CanvasComposerModeMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (CanvasModeCircleButton* control : findChildren<CanvasModeCircleButton*>())
        control->paintShadow(painter);
}

} // namespace tovan
