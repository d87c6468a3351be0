/*
 * Grabs a picture of each visible, unminimised window that is not a popup, lays it over that
 * window as a named direct child, and only then runs the change once for all of them. The new look
 * is thus already in place beneath the pictures as they go. overlayOf finds a picture again by its
 * object name.
 */
#include "ui-kit/SchemeCrossFade.h"

#include "ui-kit/FadingPicture.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QWidget>

namespace tovan::schemeCrossFade {

namespace {

constexpr char kOverlayName[] = "schemeCrossFade";

} // namespace

QWidget* overlayOf(QWidget* window)
{
    if (!window)
        return nullptr;
    return window->findChild<QWidget*>(QLatin1String(kOverlayName), Qt::FindDirectChildrenOnly);
}

void run(const std::function<void()>& change)
{
    if (TovanMotionPreference::shared().reduceMotion()) {
        change();
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isMinimized() || (window->windowFlags() & Qt::Popup) == Qt::Popup)
            continue;
        // A change during a fade starts from what is on screen now, the old picture included.
        QWidget* earlier = overlayOf(window);
        QPixmap picture = window->grab();
        // Deleted after the grab, so the new picture holds the half-faded old one, and before the
        // next overlay takes the same name, so a lookup by name cannot meet the earlier one.
        delete earlier;
        auto* overlay = new FadingPicture(std::move(picture), kMilliseconds, window);
        overlay->setObjectName(QLatin1String(kOverlayName));
        overlay->setGeometry(window->rect());
        overlay->show();
        overlay->raise();
    }
    change();
}

} // namespace tovan::schemeCrossFade
