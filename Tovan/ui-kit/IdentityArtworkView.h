#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>

class QVariantAnimation;

namespace tovan {

// Shared behaviour of the identity emblems (workspace orbit, notebook): a square of `size` points
// seeded by an identifier, lifted while hovered or after a click, still under reduce motion.
// The emblem draws its shadows and lift outside its own square (as decoration does elsewhere), so
// layouts size it exactly `size` × `size` and the overflow is painted over the neighbours.
class IdentityArtworkView : public QWidget {
    Q_OBJECT
public:
    IdentityArtworkView(const QUuid& id, double size, QWidget* parent = nullptr);
    ~IdentityArtworkView() override;

    QUuid id() const { return m_id; }
    double artworkSize() const { return m_size; }
    bool isHovered() const { return m_hovered; }
    bool isActivated() const { return m_activated; }
    bool reduceMotion() const { return m_reduceMotion; }
    // Reduce motion off, and hovered or activated.
    bool isAnimating() const { return !m_reduceMotion && (m_hovered || m_activated); }
    // No part is moving: the emblem is drawn from its cached picture.
    bool isAtRest() const;

    void setReduceMotion(bool on);
    void setHovered(bool hovered);
    void setActivated(bool activated);
    // Entrance/exit transition used by hosts that swap emblems (scale about the centre and opacity).
    void setTransition(double scale, double opacity);

    // Paints the whole emblem (with shadows and lift) with its s × s square at `frame`.
    void paintEmblem(QPainter& painter, const QRectF& frame) const;
    // How far the decoration may reach outside the square, as a fraction of the size.
    static constexpr double kOverflow = 0.22;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // One eased 0 … 1 value per moving part, each with its own duration.
    int addMotionTrack(int durationMs);
    double motion(int track) const;
    virtual void paintArtwork(QPainter& painter, const QRectF& frame) const = 0;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void animatingMaybeChanged(bool wasAnimating);

    QUuid m_id;
    double m_size;
    bool m_hovered = false;
    bool m_activated = false;
    bool m_reduceMotion = false;
    double m_transitionScale = 1.0;
    double m_transitionOpacity = 1.0;
    struct Track {
        int durationMs;
        double value = 0.0;
        QVariantAnimation* animation = nullptr;
    };
    QList<Track> m_tracks;
};

} // namespace tovan
