#pragma once

#include "ui-kit/IdentityArtworkView.h"

#include <QColor>
#include <QStringList>
#include <array>
#include <cstdint>

namespace tovan {

// Everything the notebook emblem derives from the identifier's bytes.
struct NotebookArtworkParameters {
    int paletteIndex = 0;
    bool reversed = false; // the pair is read back to front
    QColor base;
    QColor deep;           // base mixed 32 % toward black
    int symbolIndex = 0;
    QString symbolName;

    static NotebookArtworkParameters forId(const QUuid& id);
};

// The notebook's emblem: a softly tinted tile with a glyph, colour and glyph from the id.
class NotebookArtwork : public IdentityArtworkView {
    Q_OBJECT
public:
    NotebookArtwork(const QUuid& id, double size, QWidget* parent = nullptr);

    // The 32 colour pairs, 0xRRGGBB.
    static const std::array<std::array<quint32, 2>, 32>& palettes();
    static const QStringList& symbolNames();
    // The notebook's colour pair for the given seed, reversed when byte 1 is even.
    static QList<QColor> paletteColors(const std::array<std::uint8_t, 16>& seed);

    const NotebookArtworkParameters& parameters() const { return m_parameters; }

protected:
    void paintArtwork(QPainter& painter, const QRectF& frame) const override;

private:
    NotebookArtworkParameters m_parameters;
    int m_lift;  // tile lift and shadow
    int m_glyph; // glyph growth and turn
};

} // namespace tovan
