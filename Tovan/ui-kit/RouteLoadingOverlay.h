#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace tovan {

class RouteLoadingCoordinator;

// Lays the route loading capsule over the whole of `host`, at the top, while the coordinator is
// visible. It never takes a click: what lies under it stays usable.
class RouteLoadingOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double topInset = 14;

    RouteLoadingOverlay(RouteLoadingCoordinator* coordinator, QWidget* host);
    ~RouteLoadingOverlay() override;

    // 0 hidden … 1 fully shown; animated toward the coordinator's visibility.
    double presence() const { return m_presence; }
    bool isCapsuleShown() const { return m_presence > 0; }
    // Where the pill sits at rest, in overlay coordinates.
    QRectF capsuleRect() const;

    // What the pill must leave readable (the header's breadcrumb and search), in overlay
    // coordinates, asked for whenever the pill is placed.
    void setKeepClear(std::function<QList<QRectF>()> keepClear);

    static constexpr double edgeInset = 14;
    static constexpr double clearGap = 8;
    // The pill at the top, centred, unless that covers one of `keepClear`: then moved along the
    // top as little as it takes to cover none, and where the top has no such room, centred just
    // below them.
    static QRectF placeCapsule(double width, QSizeF pill, const QList<QRectF>& keepClear);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void setPresence(double presence);
    void updateCapsuleArea();

    QPointer<RouteLoadingCoordinator> m_coordinator;
    std::function<QList<QRectF>()> m_keepClear;
    bool m_wasVisible = false;
    double m_presence = 0;
    QVariantAnimation m_animation;
    QRect m_lastPainted;
};

} // namespace tovan
