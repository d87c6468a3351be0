#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void setPresence(double presence);
    void updateCapsuleArea();

    QPointer<RouteLoadingCoordinator> m_coordinator;
    bool m_wasVisible = false;
    double m_presence = 0;
    QVariantAnimation m_animation;
    QRect m_lastPainted;
};

} // namespace tovan
