#pragma once

#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QPointer>

class QVariantAnimation;

namespace tovan {

class CanvasModeHoverLabel;

// The round, chrome-less button behind every switcher target: its hit area is its circle, it shows
// the pointing hand, never takes keyboard focus, eases its hover in and out (at once under reduce
// motion) and can show a hover label on a layer of the owner's choosing. The widget is exactly its
// frame, so neighbouring targets never cover each other's circles; its container paints the shadow
// under it (paintShadow) and may fade and scale it for entering and leaving.
class CanvasModeCircleButton : public QAbstractButton {
    Q_OBJECT
public:
    // `ownShadowMargin` > 0: a control that stands alone and paints its own shadow in that margin.
    CanvasModeCircleButton(double hitDiameter, double frameSide, int hoverMilliseconds, QWidget* parent = nullptr,
                           int ownShadowMargin = 0);

    double hitDiameter() const { return m_hitDiameter; }
    double frameSide() const { return m_frameSide; }
    QPointF centre() const { return QRectF(rect()).center(); }
    void placeCentredAt(QPointF centre);

    bool isHovered() const { return m_hovered; }
    // 0 at rest … 1 hovered, as drawn.
    double hoverProgress() const { return m_hoverProgress; }
    // Sets the hover as the pointer would (tests and pictures).
    void setHovered(bool hovered);

    void setPresentation(double opacity, double scale);
    double presentationOpacity() const { return m_opacity; }

    // The label shown while hovered, as a child of `layer` (so it may reach past this button).
    void setHoverLabel(const QString& title, QWidget* layer);
    CanvasModeHoverLabel* hoverLabel() const;

    // The shadow under the control, in the container's coordinates (call from its paintEvent).
    void paintShadow(QPainter& painter) const;

    ColorScheme scheme() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void hoveredChanged(bool hovered);
    // The hover label came or went.
    void hoverLabelChanged();

protected:
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Draws the control centred at the origin (the painter is translated and scaled already).
    virtual void paintControl(QPainter& painter) = 0;
    // The shadow's shape (a circle centred at the origin), colour, blur and offset.
    struct Shadow {
        double diameter;
        QColor color;
        double radius;
        QPointF offset;
    };
    virtual Shadow shadow() const = 0;
    // Where the hover label goes, in the layer's coordinates.
    virtual void placeHoverLabel(CanvasModeHoverLabel& label) = 0;
    void refreshHoverLabel();
    // Repaints the control and the shadow its container paints under it.
    void refreshLook();
    void paintShadowAt(QPainter& painter, QPointF centre) const;
    static constexpr int shadowReach = 32;

private:
    double m_hitDiameter;
    double m_frameSide;
    int m_hoverMilliseconds;
    int m_ownShadowMargin;
    bool m_hovered = false;
    double m_hoverProgress = 0;
    double m_opacity = 1;
    double m_scale = 1;
    QVariantAnimation* m_hoverAnimation = nullptr;
    QPointer<CanvasModeHoverLabel> m_label;
};

// Colour between `from` and `to` at `t` (0 … 1), alpha included.
QColor canvasModeBlend(const QColor& from, const QColor& to, double t);

} // namespace tovan
