#pragma once

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace tovan::cachedPicture {

// Paints what `draw` draws inside `target` (and up to `margin` around it, for shadows) from a
// picture made once per key, size, colour scheme and pixel ratio, and blitted after that: for
// surfaces that blur shadows or fill large rounded shapes and repaint far more often than they
// change. Where the picture would not land on whole device pixels unscaled, `draw` paints directly.
// The key names everything else the drawing depends on (an id, colours read from a widget).
void paint(QPainter& painter, const QString& key, const QRectF& target, double margin,
           const std::function<void(QPainter&, const QRectF&)>& draw);

// Pictures made so far (tests and benchmarks watch it).
int misses();

} // namespace tovan::cachedPicture
