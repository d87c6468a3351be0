/*
 * Draws a symbol button from the hover and enabled state it tracks, and ties an optional window
 * shortcut to the same click. Enter, leave and enabled changes only record state and ask for a
 * repaint; paintEvent then works out the colours. The shortcut is made on first use and follows
 * the button's enabled state from then on.
 */
#include "home/view/HeaderSymbolButton.h"

#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEnterEvent>
#include <QEvent>
#include <QPainter>
#include <QShortcut>

namespace tovan {

HeaderSymbolButton::HeaderSymbolButton(const QString& symbolName, QSize frame, double symbolSize, Ink ink, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbolName), m_frame(frame), m_symbolSize(symbolSize), m_ink(ink)
{
    setFixedSize(frame);
    setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(this);
}

void HeaderSymbolButton::setSymbolName(const QString& name)
{
    if (name == m_symbol)
        return;
    m_symbol = name;
    update();
}

void HeaderSymbolButton::setWindowShortcut(const QKeySequence& sequence)
{
    // Later calls reuse the one shortcut and change only its key, so click() is connected once.
    if (!m_shortcut) {
        m_shortcut = new QShortcut(this);
        m_shortcut->setContext(Qt::WindowShortcut);
        // A disabled button ignores its shortcut as it ignores clicks.
        connect(m_shortcut, &QShortcut::activated, this, [this] {
            if (isEnabled() && isVisible())
                click();
        });
    }
    m_shortcut->setKey(sequence);
    // The button may already be disabled here, and changeEvent reacts only to later changes.
    m_shortcut->setEnabled(isEnabled());
}

QKeySequence HeaderSymbolButton::windowShortcut() const
{
    return m_shortcut ? m_shortcut->key() : QKeySequence();
}

double HeaderSymbolButton::inkOpacity() const
{
    // Secondary ink is painted in its own colour, without this factor, so it does not dim when
    // disabled.
    if (m_ink == Ink::secondary)
        return 1.0;
    return isEnabled() ? 0.6 : 0.2;
}

void HeaderSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hoverWash && m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.08));
        p.drawEllipse(QRectF(rect()));
    }
    const QColor ink = m_ink == Ink::secondary ? TovanPalette::secondaryLabel()
                                               : TovanPalette::withAlpha(TovanPalette::label(), inkOpacity());
    // Centres the symbol: a 28-wide button with a 16-point symbol leaves (28 - 16) / 2 = 6 on each
    // side.
    const QRectF box(QPointF((width() - m_symbolSize) / 2.0, (height() - m_symbolSize) / 2.0),
                     QSizeF(m_symbolSize, m_symbolSize));
    TovanSymbols::paint(&p, box, m_symbol, ink);
}

void HeaderSymbolButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void HeaderSymbolButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void HeaderSymbolButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (m_shortcut)
            m_shortcut->setEnabled(isEnabled());
        update();
    }
}

} // namespace tovan
