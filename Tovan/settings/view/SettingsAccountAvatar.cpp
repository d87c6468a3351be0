/*
 * Draws the account badge from the saved name. setSavedName reduces the name to its initial
 * through accountInitial and stores only that; paintEvent draws it and resolves the colours anew
 * each time.
 */
#include "settings/view/SettingsAccountAvatar.h"

#include "foundation/TextFolding.h"
#include "settings/view/SettingsPalette.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"

#include <QPainter>

namespace tovan {

QString accountInitial(const QString& savedName)
{
    const QString first = text::graphemePrefix(savedName, 1);
    return first.isEmpty() ? QStringLiteral("A") : first.toUpper();
}

SettingsAccountAvatar::SettingsAccountAvatar(double size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(int(size), int(size));
    // Clicks on the badge go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsAccountAvatar::setSavedName(const QString& savedName)
{
    const QString initial = accountInitial(savedName);
    // Different names can share an initial: going from "Anna" to "Alan" leaves "A" and needs no
    // repaint.
    if (initial == m_initial)
        return;
    m_initial = initial;
    update();
}

void SettingsAccountAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, m_size, m_size);
    p.fillPath(kit::continuousRoundedRect(square, 0.3 * m_size), SettingsPalette::accentSoft().resolve(this));
    p.setFont(TovanFonts::font(0.41 * m_size, FontWeight::bold));
    p.setPen(SettingsPalette::accent().resolve(this));
    p.drawText(square, Qt::AlignCenter, m_initial);
}

} // namespace tovan
