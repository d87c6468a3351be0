/*
 * Two self-painted search buttons, a wide capsule and a small circle, and the shortcut helper that
 * both constructors call. A mouse click and Ctrl+K both end in the button's clicked signal, so the
 * owner has one signal to connect for opening the search. Hover state exists only in the wide
 * button, where it selects the fill and outline opacities.
 */
#include "home/view/SearchLauncher.h"

#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace tovan {

namespace searchLauncher {
// The shortcut is a child of the button and goes away with it.
void addWindowShortcut(QAbstractButton* button)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), button);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        // click() does nothing on a disabled button by itself, but it does work on a hidden one,
        // hence the visibility test.
        if (button->isEnabled() && button->isVisible())
            button->click();
    });
}
} // namespace searchLauncher

SearchLauncher::SearchLauncher(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(sizeHint());
    // Reached by Tab only, so a mouse click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(searchLauncher::accessibleName());
    applyPointingHandCursor(this);
    searchLauncher::addWindowShortcut(this);
}

void SearchLauncher::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the 1-wide outline inside the widget: 240 × 28 becomes
    // 239 × 27, with a radius of 13.5.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), strokeOpacity(m_hovered)), 1));
    p.setBrush(TovanPalette::withAlpha(TovanPalette::label(), fillOpacity(m_hovered)));
    p.drawRoundedRect(capsule, radius, radius);

    const QColor ink = TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.65);
    double x = 13;
    TovanSymbols::paint(&p, QRectF(x, (height() - 16) / 2.0, 16, 16), QStringLiteral("magnifyingglass"), ink);
    x += 16 + 8;
    p.setPen(ink);
    p.setFont(TovanFonts::font(13));
    // Measured in the hint's own font, not the prompt's. At width 240 the prompt starts at 13 + 16
    // + 8 = 37 and gets 240 - 37 - 13 - 8 = 182 less the hint's width, so the two texts stay 8
    // apart.
    const double hintWidth = QFontMetricsF(TovanFonts::font(10, FontWeight::medium)).horizontalAdvance(shortcutHint());
    p.drawText(QRectF(x, 0, width() - x - 13 - hintWidth - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, prompt());
    p.setFont(TovanFonts::font(10, FontWeight::medium));
    p.drawText(QRectF(0, 0, width() - 13, height()), Qt::AlignVCenter | Qt::AlignRight, shortcutHint());
}

void SearchLauncher::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void SearchLauncher::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

CompactSearchLauncher::CompactSearchLauncher(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(searchLauncher::accessibleName());
    setToolTip(QStringLiteral("Search Tovan (Ctrl+K)"));
    applyPointingHandCursor(this);
    searchLauncher::addWindowShortcut(this);
}

void CompactSearchLauncher::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TovanPalette::controlBackground());
    p.drawEllipse(QRectF(rect()));
    // Centred: in the 28-wide circle the 16-wide symbol starts at 6 on both axes.
    TovanSymbols::paint(&p, QRectF((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16),
                        QStringLiteral("magnifyingglass"), TovanPalette::secondaryLabel());
}

} // namespace tovan
