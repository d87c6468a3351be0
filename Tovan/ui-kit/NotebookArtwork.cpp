/*
 * Turns a notebook's id into a colour pair and a symbol, and paints them as a tile with a glyph.
 * forId() picks both from the seed bytes once, at construction; paintArtwork() then reads the
 * stored parameters together with the current values of two motion tracks. Most lengths are
 * fractions of artworkSize(), so the emblem keeps its proportions at different sizes.
 */
#include "ui-kit/NotebookArtwork.h"

#include "ui-kit/ArtworkSeed.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/OklabColor.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace tovan {

using kit::mixOklab;

namespace {
// Splits 0xRRGGBB into its channels: 0x2563EB gives 37, 99 and 235.
QColor rgb(quint32 value)
{
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}
// Must be spelt as in symbolNames(), since paintArtwork() finds the turning glyph by comparing
// names.
const QString kTurningGlyph = QStringLiteral("square.grid.2x2.fill");
} // namespace

// Pairs are chosen by position, so reordering them changes the colours of existing notebooks.
const std::array<std::array<quint32, 2>, 32>& NotebookArtwork::palettes()
{
    static const std::array<std::array<quint32, 2>, 32> table = {{
        {0x2563EB, 0x7C3AED}, {0x1D4ED8, 0x06B6D4}, {0x0F52BA, 0x38BDF8}, {0x312E81, 0x6366F1},
        {0x4338CA, 0xA855F7}, {0x0369A1, 0x14B8A6}, {0x0891B2, 0x2DD4BF}, {0x047857, 0x06B6D4},
        {0x059669, 0x22C55E}, {0x15803D, 0x84CC16}, {0x0F766E, 0x34D399}, {0x65A30D, 0xEAB308},
        {0xD97706, 0xF97316}, {0xEA580C, 0xFB7185}, {0xF97316, 0xE11D48}, {0xDC2626, 0xF43F5E},
        {0xE11D48, 0xDB2777}, {0xFB7185, 0xC026D3}, {0xDB2777, 0x9333EA}, {0xBE185D, 0x6D28D9},
        {0x7E22CE, 0x4F46E5}, {0xA855F7, 0x3B82F6}, {0x8B5CF6, 0xEC4899}, {0xC026D3, 0xF43F5E},
        {0x9F1239, 0x7E22CE}, {0xB45309, 0xDC2626}, {0xCA8A04, 0xEA580C}, {0x475569, 0x2563EB},
        {0x334155, 0x0D9488}, {0x4C1D95, 0xBE185D}, {0x1E3A8A, 0x0EA5E9}, {0x115E59, 0x65A30D},
    }};
    return table;
}

// forId() indexes this with a byte modulo 8: the list must keep at least eight names, and their
// order decides which notebook gets which glyph.
const QStringList& NotebookArtwork::symbolNames()
{
    static const QStringList names = {
        QStringLiteral("doc.text"),
        QStringLiteral("arrow.triangle.branch"),
        QStringLiteral("square.grid.2x2.fill"),
        QStringLiteral("book.fill"),
        QStringLiteral("doc.on.doc.fill"),
        QStringLiteral("square.3.layers.3d"),
        QStringLiteral("point.3.connected.trianglepath.dotted"),
        QStringLiteral("leaf.fill"),
    };
    return names;
}

QList<QColor> NotebookArtwork::paletteColors(const std::array<std::uint8_t, 16>& seed)
{
    // Byte 0 chooses the pair and byte 1 its direction. A first byte of 35 gives 35 % 32 = 3, the
    // pair 0x312E81 and 0x6366F1; with a second byte of 4, which is even, 0x6366F1 comes first. As
    // 256 is a multiple of 32, each pair answers to eight byte values.
    const auto& pair = palettes().at(seed[0] % 32);
    if (seed[1] % 2 == 0)
        return {rgb(pair[1]), rgb(pair[0])};
    return {rgb(pair[0]), rgb(pair[1])};
}

NotebookArtworkParameters NotebookArtworkParameters::forId(const QUuid& id)
{
    const auto b = artworkSeedBytes(id);
    NotebookArtworkParameters p;
    p.paletteIndex = b[0] % 32;
    // Repeats the parity test of paletteColors(); the two must agree, or `reversed` would
    // contradict `base`.
    p.reversed = b[1] % 2 == 0;
    p.base = NotebookArtwork::paletteColors(b).first();
    p.deep = mixOklab(p.base, Qt::black, 0.32);
    p.symbolIndex = b[9] % 8;
    p.symbolName = NotebookArtwork::symbolNames().at(p.symbolIndex);
    return p;
}

NotebookArtwork::NotebookArtwork(const QUuid& id, double size, QWidget* parent)
    : IdentityArtworkView(id, size, parent)
    , m_parameters(NotebookArtworkParameters::forId(id))
{
    // motion() takes the numbers returned here, so both tracks must exist before the first paint.
    // Separate tracks let the tile and the glyph move at their own pace.
    m_lift = addMotionTrack(400);
    m_glyph = addMotionTrack(650);
}

void NotebookArtwork::paintArtwork(QPainter& painter, const QRectF& frame) const
{
    const double s = artworkSize();
    const QColor white(255, 255, 255);
    const QColor& base = m_parameters.base;
    const QColor& deep = m_parameters.deep;
    const double lift = motion(m_lift);
    const double glyphMotion = motion(m_glyph);
    const QPointF centre = frame.center();

    // Moving the painter carries shadow, tile and glyph together: at size 100 and a lift of 1 they
    // rise by 2.5.
    painter.translate(0, -0.025 * s * lift);
    // The shadow's opacity grows with the lift, from 0.08 at 0 to 0.16 at 1.
    TovanShadow::paintLayer(painter, frame, TovanPalette::withAlpha(deep, 0.08 + 0.08 * lift), 0.065 * s, {0, 0.04 * s}, [&](QPainter& p) {
        const QPainterPath tile = kit::continuousRoundedRect(frame, 0.24 * s);
        QLinearGradient fill(frame.topLeft(), frame.bottomRight());
        // The last argument is the share of white: 91 % at the top left, 77 % at the bottom right,
        // which leaves a pale tint of the base.
        fill.setColorAt(0, mixOklab(base, white, 0.91));
        fill.setColorAt(1, mixOklab(base, white, 0.77));
        p.fillPath(tile, fill);
        // The rim runs from white at the lit corner to a faint dark at the opposite one. Its width
        // of 0.7 does not scale with the tile.
        QLinearGradient rim(frame.topLeft(), frame.bottomRight());
        rim.setColorAt(0, TovanPalette::withAlpha(white, 0.75));
        rim.setColorAt(1, TovanPalette::withAlpha(deep, 0.1));
        p.strokePath(tile, QPen(QBrush(rim), 0.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));

        // The glyph: a symbol at 0.4 × s filled with a gradient, a fine top highlight, a soft drop.
        const double glyphEdge = 0.44 * s;
        // At size 100 the glyph's box is 44 on a side, centred in the frame.
        const QRectF glyph(centre.x() - glyphEdge / 2, centre.y() - glyphEdge / 2, glyphEdge, glyphEdge);
        p.save();
        // Growth and turn are about the tile's centre, hence the move there and back. At a glyph
        // motion of 1 the glyph is 8 % larger.
        p.translate(centre);
        p.scale(1.0 + 0.08 * glyphMotion, 1.0 + 0.08 * glyphMotion);
        if (m_parameters.symbolName == kTurningGlyph)
            p.rotate(90.0 * glyphMotion);
        p.translate(-centre);
        // Two nested layers: the dark one is offset downwards by 0.025 × s, the white one inside
        // it upwards by 0.5, which makes the thin top highlight.
        TovanShadow::paintLayer(p, glyph, TovanPalette::withAlpha(deep, 0.25), 0.018 * s, {0, 0.025 * s}, [&](QPainter& dp) {
            TovanShadow::paintLayer(dp, glyph, TovanPalette::withAlpha(white, 0.45), 0.3, {0, -0.5}, [&](QPainter& gp) {
                // Four pixels to a unit, 176 for a glyph of 44, so it stays sharp when enlarged or
                // on a dense screen; never fewer than 8.
                const int pixels = std::max(8, int(std::ceil(glyphEdge * 4)));
                QImage mask(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
                mask.fill(Qt::transparent);
                {
                    // This painter lives in its own block so that it has finished with the mask
                    // before the image is drawn.
                    QPainter mp(&mask);
                    mp.setRenderHint(QPainter::Antialiasing);
                    TovanSymbols::paint(&mp, QRectF(0, 0, pixels, pixels), m_parameters.symbolName, Qt::black);
                    // SourceIn keeps the gradient just where the symbol has coverage, so the black
                    // it was painted in does not show.
                    mp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    QLinearGradient ink(0, 0, pixels, pixels);
                    ink.setColorAt(0, mixOklab(base, white, 0.18));
                    ink.setColorAt(1, deep);
                    mp.fillRect(mask.rect(), ink);
                }
                gp.drawImage(glyph, mask);
            });
        });
        p.restore();
    });
}

} // namespace tovan
