/*
 * Shows the current mode on a ball and turns clicks into calls of the owner's callbacks. New
 * inputs replace the old ones as a whole, then the symbol and look follow from them; the badge is
 * worked out afresh at painting and not stored.
 */
#include "canvas/view/modes/CanvasCompactModeBall.h"

#include "canvas/view/modes/MagneticBadge.h"

#include <QPainter>

namespace tovan {

CanvasCompactModeBall::CanvasCompactModeBall(Inputs inputs, QWidget* parent, int ownShadowMargin)
    : CanvasModeBall(QString(), parent, ownShadowMargin)
{
    const QString help = QStringLiteral("Open notebook modes");
    setToolTip(help);
    setAccessibleName(help);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The owner may pass new inputs from inside its callback: call a copy.
        if (const auto expand = m_inputs.expand)
            expand();
    });
    setInputs(std::move(inputs));
}

void CanvasCompactModeBall::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    setSymbol(canvasWorkspaceMode::symbol(displayedMode()));
    // Needed besides setSymbol, which returns early for an unchanged symbol: going from 2 notes to
    // 3 changes only the badge.
    refreshLook();
}

std::optional<int> CanvasCompactModeBall::badge() const
{
    // The active mode wins over the selected one: with notes selected but canvas active, 3 notes
    // give no badge.
    if (displayedMode() == CanvasWorkspaceMode::notes && m_inputs.notesCount > 0)
        return m_inputs.notesCount;
    return std::nullopt;
}

void CanvasCompactModeBall::paintControl(QPainter& painter)
{
    CanvasModeBall::paintControl(painter);
    if (const auto count = badge())
        MagneticBadge::paint(painter, QPointF(hitDiameter() / 2 + 2, -hitDiameter() / 2 - 2), *count, true);
}

CanvasComposerDockButton::CanvasComposerDockButton(std::function<void()> action, QWidget* parent)
    : CanvasModeBall(QStringLiteral("arrow.down.right.and.arrow.up.left"), parent, shadowMargin)
    , m_action(std::move(action))
{
    const QString help = QStringLiteral("Bring notebook modes inside");
    setToolTip(help);
    setAccessibleName(help);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Copied first, because the action may call setAction and replace m_action while it runs.
        if (const auto action = m_action)
            action();
    });
}

} // namespace tovan
