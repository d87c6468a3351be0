/*
 * Paints a workspace emblem whose palette, ring count, angles and core size come from bytes
 * derived from its id. The constructor computes these parameters once through forId; paintArtwork
 * combines them with the current values of three motion tracks. Tile, orbits and core are drawn in
 * that order, the later over the earlier, and nearly all lengths scale with the artwork size.
 */
#include "ui-kit/WorkspaceOrbitArtwork.h"

#include "ui-kit/ArtworkSeed.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/OklabColor.h"
#include "ui-kit/TovanShadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace tovan {

using kit::mixOklab;

QPainterPath WorkspaceOrbitArc::path(const QRectF& rect) const
{
    // A 200 by 100 rectangle gives a radius of 28.5.
    const double radius = 0.285 * std::min(rect.width(), rect.height());
    const QPointF c = rect.center();
    const QRectF circle(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // Qt's arc angles turn counter-clockwise on screen; ours turn clockwise.
    path.arcMoveTo(circle, -start);
    // arcMoveTo has already put the pen on the arc's first point, so no line joins it to the
    // centre. Start 30 and sweep 66 become -30 and -66 for Qt.
    path.arcTo(circle, -start, -sweep);
    return path;
}

WorkspaceOrbitParameters WorkspaceOrbitParameters::forId(const QUuid& id)
{
    const auto b = artworkSeedBytes(id);
    WorkspaceOrbitParameters p;
    const auto& palettes = WorkspaceOrbitPalette::palettes();
    p.paletteIndex = b[0] % int(palettes.size());
    p.ringCount = (b[1] % 2 == 0) ? 3 : 4;
    // Three rings sweep 66 to 78 degrees and four sweep 50 to 62. With starts 120 or 90 degrees
    // apart, at least 42 or 28 degrees stay between neighbours, which leaves room for the round
    // caps.
    p.sweep = (p.ringCount == 3 ? 66.0 : 50.0) + double(b[2] % 13);
    const int colours = int(palettes.at(p.paletteIndex).ringColors.size());
    for (int i = 0; i < p.ringCount; ++i) {
        // Byte 51 turns the group by 72 degrees, so three rings start at 72, 192 and 312. Starts
        // may pass 360; they are not wrapped.
        p.starts.append(double(b[3]) / 255.0 * 360.0 + (360.0 / p.ringCount) * i);
        // Colours repeat when the palette has fewer than there are rings; it must have at least
        // one.
        p.ringColorIndexes.append(i % colours);
    }
    // Ranges from 0.14 to 0.20 in steps of 0.01.
    p.coreDiameterFraction = double(b[4] % 7) / 100.0 + 0.14;
    return p;
}

WorkspaceOrbitArtwork::WorkspaceOrbitArtwork(const QUuid& id, double size, QWidget* parent)
    : IdentityArtworkView(id, size, parent)
    , m_parameters(WorkspaceOrbitParameters::forId(id))
{
    // The returned numbers are the handles that paintArtwork passes to motion.
    m_lift = addMotionTrack(450);
    m_orbits = addMotionTrack(1200);
    m_core = addMotionTrack(500);
}

void WorkspaceOrbitArtwork::paintArtwork(QPainter& painter, const QRectF& frame) const
{
    const double s = artworkSize();
    const auto& palette = m_parameters.palette();
    const double lift = motion(m_lift);
    const QPointF centre = frame.center();
    const QColor white(255, 255, 255), black(0, 0, 0);

    // Lift and tilt apply after the outer shadow, so the shadow moves with the tile.
    painter.translate(0, -0.025 * s * lift);
    // Moving the origin to the centre and back makes the tile tilt about its middle instead of the
    // painter's origin.
    painter.translate(centre);
    painter.rotate(-3.0 * lift);
    painter.translate(-centre);

    QColor outerShadow = palette.core;
    // Opacity goes from 0.09 at rest to 0.17 at lift 1; halfway it is 0.13.
    outerShadow.setAlphaF(float(0.09 + (0.17 - 0.09) * lift));
    TovanShadow::paintLayer(painter, frame, outerShadow, 0.065 * s, {0, 0.04 * s}, [&](QPainter& p) {
        // 1. Tile.
        const QPainterPath tile = kit::continuousRoundedRect(frame, 0.24 * s);
        QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
        fill.setColorAt(0, mixOklab(palette.background, white, 0.10));
        fill.setColorAt(1, mixOklab(palette.background, black, 0.04));
        p.fillPath(tile, fill);
        QLinearGradient rim(frame.topLeft(), frame.bottomRight());
        QColor rimStart = white, rimEnd = black;
        rimStart.setAlphaF(0.65f);
        rimEnd.setAlphaF(0.06f);
        rim.setColorAt(0, rimStart);
        rim.setColorAt(1, rimEnd);
        // The rim width is fixed and does not scale with the artwork size.
        QPen rimPen(QBrush(rim), 0.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        p.strokePath(tile, rimPen);

        // 2. Orbits; the group's shadow turns with the group.
        p.save();
        p.translate(centre);
        // At motion 1, three rings land on each other's places and only their colours have moved
        // on; four rings, 90 degrees apart, end 30 degrees off.
        p.rotate(120.0 * motion(m_orbits));
        p.translate(-centre);
        QColor orbitShadow = black;
        orbitShadow.setAlphaF(0.16f);
        TovanShadow::paintLayer(p, frame, orbitShadow, 0.012 * s, {0, 0.018 * s}, [&](QPainter& op) {
            for (int i = 0; i < m_parameters.ringCount; ++i) {
                const QColor c = palette.ringColors.at(m_parameters.ringColorIndexes.at(i));
                // The gradient spans the whole frame, not the single arc, so a ring's shade
                // depends on where it lies in the group.
                QLinearGradient stroke(frame.topLeft(), frame.bottomRight());
                stroke.setColorAt(0, mixOklab(c, white, 0.15));
                stroke.setColorAt(0.5, c);
                stroke.setColorAt(1, mixOklab(c, black, 0.14));
                QPen pen(QBrush(stroke), 0.1 * s, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
                pen.setMiterLimit(10);
                op.strokePath(WorkspaceOrbitArc{m_parameters.starts.at(i), m_parameters.sweep}.path(frame), pen);
            }
        });
        p.restore();

        // 3. Core; its shadow grows with it.
        const double d = s * m_parameters.coreDiameterFraction;
        const QRectF core(centre.x() - d / 2, centre.y() - d / 2, d, d);
        p.save();
        // At motion 1 a core of 14 units is drawn 15.4 wide, scaled about the centre.
        const double swell = 1.0 + 0.1 * motion(m_core);
        p.translate(centre);
        p.scale(swell, swell);
        p.translate(-centre);
        QColor coreShadow = black;
        coreShadow.setAlphaF(0.2f);
        TovanShadow::paintLayer(p, core, coreShadow, 0.018 * s, {0, 0.025 * s}, [&](QPainter& cp) {
            // The highlight sits up and left of the core's middle. Its radius follows the artwork
            // size, not the core: at size 100 it is 20, while the farthest edge of a 14 wide core
            // is about 12 away, so the darkest stop is not reached.
            QRadialGradient glow(core.topLeft() + QPointF(0.3 * d, 0.2 * d), 0.2 * s);
            glow.setColorAt(0, mixOklab(palette.core, white, 0.45));
            glow.setColorAt(0.5, palette.core);
            glow.setColorAt(1, mixOklab(palette.core, black, 0.25));
            cp.setPen(Qt::NoPen);
            cp.setBrush(glow);
            cp.drawEllipse(core);
        });
        p.restore();
    });
}

} // namespace tovan
