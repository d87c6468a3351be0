#include "canvas/view/modes/CanvasComposerModeMenu.h"

#include "canvas/view/modes/CanvasCompactModeBall.h"
#include "canvas/view/modes/CanvasComposerMenuTargets.h"
#include "canvas/view/modes/CanvasModeHoverLabel.h"
#include "ui-kit/TovanSpring.h"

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

    for (CanvasWorkspaceMode mode : canvasWorkspaceMode::dockedMenuModes) {
        auto* target = new CanvasComposerModeTarget(mode, this);
        connect(target, &QAbstractButton::clicked, this, [this, mode] {
            // The owner may pass new inputs from inside its callback: call a copy.
            if (const auto select = m_inputs.selectMode)
                select(mode);
        });
        m_modes.insert(mode, target);
    }
    m_restore = new CanvasComposerMenuActionTarget(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                                   QStringLiteral("Dock"), this);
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
    for (CanvasModeCircleButton* control : findChildren<CanvasModeCircleButton*>())
        connect(control, &CanvasModeCircleButton::hoverLabelChanged, this, [this] { refreshMask(); });
    connect(m_expansion, &TovanSpringAnimation::valueChanged, this, [this] { layoutControls(); });
    setInputs(m_inputs);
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

    // The ball fades out while shrinking toward 0.82.
    m_ball->placeCentredAt(pivot);
    m_ball->setPresentation((1 - shown) * m_presence, 1 - 0.18 * shown);
    m_ball->setVisible(shown < 1);
    m_ball->setEnabled(!expanded);

    const QList<CanvasComposerModeMenuItem> list = items();
    const QList<QPointF> positions = canvasComposerModeMenu::fanPositions(int(list.size()));
    m_restore->setVisible(false);
    for (CanvasComposerModeTarget* target : std::as_const(m_modes))
        target->setVisible(false);
    for (int i = 0; i < list.size() && i < positions.size(); ++i) {
        CanvasModeCircleButton* target = list[i].kind == CanvasComposerModeMenuItem::Kind::restoreExternal
                                             ? static_cast<CanvasModeCircleButton*>(m_restore)
                                             : m_modes.value(list[i].mode);
        // Each item flies out of the pivot, growing from 0.45.
        const QPointF at = origin + positions[i];
        target->placeCentredAt(pivot + (at - pivot) * p);
        target->setPresentation(shown * m_presence, 0.45 + 0.55 * p);
        target->setVisible(p > 0);
        target->setEnabled(expanded);
    }
    m_close->placeCentredAt(pivot);
    m_close->setPresentation(shown * m_presence, 0.72 + 0.28 * p);
    m_close->setVisible(p > 0);
    m_close->setEnabled(expanded);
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
    setMask(next);
    Q_EMIT interactiveRegionChanged();
}

void CanvasComposerModeMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (CanvasModeCircleButton* control : findChildren<CanvasModeCircleButton*>())
        control->paintShadow(painter);
}

} // namespace tovan
