/*
 * Chooses between a see-through popup and an opaque one cut to its card. prepare makes the choice
 * once, from translucencyAvailable; on the opaque path it marks the popup with a property and
 * gives it a ShapeFollower child, which recomputes the mask on resize and show. reshape reaches
 * that same child when the outline changes at an unchanged size.
 */
#include "ui-kit/TranslucentPopup.h"

#include "ui-kit/ContinuousRoundedRect.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tovan {

namespace {
namespace translucentpopup_detail {

std::optional<bool>& translucencyOverride()
{
    static std::optional<bool> value;
    return value;
}

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool x11CompositingActive()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    int screen = 0;
    // The screen number follows the last dot: ":0.1" gives 1, while ":0" has no dot and stays at
    // 0.
    if (const QByteArray display = qgetenv("DISPLAY"); display.contains('.'))
        screen = std::atoi(display.mid(display.lastIndexOf('.') + 1).constData());
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The second argument 0 lets the server create the atom if it is not there yet, so a missing
    // name is no failure; a null reply is. Both requests wait for the server's answer.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool active = owner && owner->owner != XCB_NONE;
    // xcb hands replies over as malloc'd memory, so they are released with free, which also
    // accepts the null owner of a failed request.
    std::free(owner);
    std::free(atom);
    return active;
}

const char* const kCutProperty = "tovanCutToShape";

// Keeps an opaque popup's mask on its card as the popup changes size.
class ShapeFollower : public QObject {
public:
    ShapeFollower(QWidget* popup, TranslucentPopup::Shape shape) : QObject(popup), m_popup(popup), m_shape(std::move(shape))
    {
        // The popup is also the QObject parent, so the follower dies with it and m_popup cannot
        // dangle.
        popup->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_popup && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            apply();
        // The events are only observed; returning true would keep them from the popup.
        return false;
    }

public:
    void apply()
    {
        const QPainterPath path = m_shape(QSizeF(m_popup->size()));
        // An empty outline, as when the popup is smaller than its margins, leaves the earlier mask
        // in place.
        if (path.isEmpty())
            return;
        // The curve is flattened and rounded to whole pixels, because a region has no partly
        // covered ones.
        m_popup->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    QWidget* m_popup;
    TranslucentPopup::Shape m_shape;
};

} // namespace translucentpopup_detail
} // namespace

bool TranslucentPopup::translucencyAvailable()
{
    if (const auto forced = translucentpopup_detail::translucencyOverride())
        return *forced;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return translucentpopup_detail::x11CompositingActive();
    return true;
}

void TranslucentPopup::setTranslucencyOverride(std::optional<bool> available)
{
    translucentpopup_detail::translucencyOverride() = available;
}

void TranslucentPopup::prepare(QWidget* popup, Shape shape)
{
    // A child widget takes this branch without the desktop being asked, since it is composed
    // inside its own window.
    if (!popup->isWindow() || translucencyAvailable()) {
        popup->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    // Opaque: the window's own background fills the corners the mask leaves a pixel of.
    popup->setAttribute(Qt::WA_TranslucentBackground, false);
    popup->setProperty(translucentpopup_detail::kCutProperty, true);
    new translucentpopup_detail::ShapeFollower(popup, std::move(shape));
}

TranslucentPopup::Shape TranslucentPopup::roundedCard(double margin, double radius)
{
    return [margin, radius](QSizeF size) {
        // With margin 10, a 200 by 100 popup gets a 180 by 80 card at (10, 10); a 20 by 20 popup
        // leaves nothing and yields an empty path.
        const QRectF card = QRectF(QPointF(0, 0), size).adjusted(margin, margin, -margin, -margin);
        return card.isEmpty() ? QPainterPath() : kit::continuousRoundedRect(card, radius);
    };
}

void TranslucentPopup::reshape(QWidget* popup)
{
    for (QObject* child : popup->children())
        if (auto* follower = dynamic_cast<translucentpopup_detail::ShapeFollower*>(child))
            follower->apply();
}

bool TranslucentPopup::isCutToShape(const QWidget* popup)
{
    return popup && popup->property(translucentpopup_detail::kCutProperty).toBool() && !popup->mask().isEmpty();
}

} // namespace tovan
