#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace tovan {

// The rounded surface behind the map's floating widgets: the control background at 0.98 with a faint
// secondary outline. Its shadow (black 0.1, radius 16, 7 down) falls outside the panel, so the
// screen's MindMapShadowLayer casts it from beneath.
class MindMapFloatingSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr double shadowOpacity = 0.1;
    static constexpr double shadowRadius = 16;
    static constexpr double shadowOffsetY = 7;

    explicit MindMapFloatingSurface(double cornerRadius, QWidget* parent = nullptr);
    double cornerRadius() const { return m_cornerRadius; }

    // The fill and the outline, inside `shape`.
    static void paintSurface(QPainter& painter, const QRectF& shape, double cornerRadius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void drawSurface(QPainter& painter, const QRectF& shape, double cornerRadius);

    double m_cornerRadius;
};

// Casts the soft shadows of the panels laid over the map, each under its panel's current geometry
// while it is visible. It takes no input; the screen keeps it just above the canvas.
class MindMapShadowLayer final : public QWidget {
    Q_OBJECT
public:
    struct Caster {
        QPointer<QWidget> widget;
        double cornerRadius = 0; // half the height for a circle or capsule
        QColor color;
        double radius = 0;
        QPointF offset;
    };

    explicit MindMapShadowLayer(QWidget* parent = nullptr);
    void add(QWidget* widget, double cornerRadius, QColor color, double radius, QPointF offset);
    void addSurface(MindMapFloatingSurface* surface);
    const QList<Caster>& casters() const { return m_casters; }
    // Draws the shadow of one panel again (its fade changed).
    void refresh(QWidget* caster);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect shadowBounds(const Caster& caster, QRect shape) const;

    QList<Caster> m_casters;
};

} // namespace tovan
