/*
 * Shows one of three selection states as a symbol and reports clicks through a callback. The state
 * is set from outside, and setState keeps the painted symbol and the state told to assistive
 * technology in step. Symbol, colour and check state are pure functions of the selection state, so
 * painting keeps nothing else.
 */
#include "sources/view/list/TriStateCheckbox.h"

#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QPainter>

namespace tovan {

TriStateCheckbox::TriStateCheckbox(SourcePageSelectionState state, const QString& label, std::function<void()> action,
                                   QWidget* parent)
    : QAbstractButton(parent), m_state(state), m_action(std::move(action))
{
    setObjectName(QStringLiteral("triStateCheckbox"));
    // The click area is wider than the 17-wide symbol, which leaves 3.5 free on each side.
    setFixedSize(24, 24);
    // Tab reaches the box, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
    // A check box in the tree, with its state there (mixed for a page partly chosen).
    accessibleSelection::mark(this, QAccessible::CheckBox);
    accessibleSelection::setCheckState(this, checkStateOf(state));
    // m_action is looked up at the time of the click, so setAction takes effect without a new
    // connection. An empty action makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void TriStateCheckbox::setState(SourcePageSelectionState state)
{
    // Owners may set the state on every refresh; an equal one stops here without a repaint or an
    // accessibility update.
    if (state == m_state)
        return;
    m_state = state;
    accessibleSelection::setCheckState(this, checkStateOf(state));
    update();
}

void TriStateCheckbox::setLabel(const QString& label)
{
    setAccessibleName(label);
}

QString TriStateCheckbox::symbolName(SourcePageSelectionState state)
{
    switch (state) {
    case SourcePageSelectionState::unchecked: return QStringLiteral("square");
    case SourcePageSelectionState::mixed: return QStringLiteral("minus.square.fill");
    case SourcePageSelectionState::checked: return QStringLiteral("checkmark.square.fill");
    }
    // Reached only by a value outside the enumerators; it then looks unchecked, which matches
    // checkStateOf.
    return QStringLiteral("square");
}

QColor TriStateCheckbox::symbolColor(SourcePageSelectionState state, ColorScheme scheme)
{
    if (state == SourcePageSelectionState::unchecked)
        return TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.62);
    return TovanPalette::color(SemanticColor::accent, scheme);
}

Qt::CheckState TriStateCheckbox::checkStateOf(SourcePageSelectionState state)
{
    switch (state) {
    case SourcePageSelectionState::unchecked: return Qt::Unchecked;
    case SourcePageSelectionState::mixed: return Qt::PartiallyChecked;
    case SourcePageSelectionState::checked: return Qt::Checked;
    }
    return Qt::Unchecked;
}

void TriStateCheckbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 17-point symbol is about 17 pixels across.
    const QRectF box(QPointF(width() / 2.0 - 8.5, height() / 2.0 - 8.5), QSizeF(17, 17));
    // The colour is resolved for the scheme at each paint, so nothing is cached that could go
    // stale.
    TovanSymbols::paint(&painter, box, symbolName(m_state), symbolColor(m_state, colorSchemeOf(this)));
}

void TriStateCheckbox::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
}

} // namespace tovan
