#pragma once

#include "ui-kit/IdentityArtworkView.h"
#include "ui-kit/WorkspaceOrbitPalette.h"

#include <QPainterPath>

namespace tovan {

// One orbit: an arc of the shared circle, angles in degrees, clockwise on screen from +x.
struct WorkspaceOrbitArc {
    double start = 0;
    double sweep = 0;
    // Radius 0.285 × the shorter side, centred in `rect`; no move-to the centre, not closed.
    QPainterPath path(const QRectF& rect) const;
};

// Everything the emblem derives from the identifier's bytes.
struct WorkspaceOrbitParameters {
    int paletteIndex = 0;
    int ringCount = 3;
    double sweep = 66;
    QList<double> starts;          // one per ring, degrees
    QList<int> ringColorIndexes;   // index into the palette's ring colours, one per ring
    double coreDiameterFraction = 0.14; // of the size

    static WorkspaceOrbitParameters forId(const QUuid& id);
    const WorkspaceOrbitPalette::Value& palette() const { return WorkspaceOrbitPalette::palettes().at(paletteIndex); }
};

// The workspace's emblem: a pale tile, three or four orbits and a glowing core, all from the id.
class WorkspaceOrbitArtwork : public IdentityArtworkView {
    Q_OBJECT
public:
    WorkspaceOrbitArtwork(const QUuid& id, double size, QWidget* parent = nullptr);
    const WorkspaceOrbitParameters& parameters() const { return m_parameters; }

protected:
    void paintArtwork(QPainter& painter, const QRectF& frame) const override;

private:
    WorkspaceOrbitParameters m_parameters;
    int m_lift;   // tile lift, tilt and outer shadow
    int m_orbits; // orbit group rotation
    int m_core;   // core swell
};

} // namespace tovan
