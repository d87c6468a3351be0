#pragma once

#include <QPainterPath>
#include <QRectF>

// The reader's source switcher draws these two arrows, filled or stroked, in a given rectangle.
namespace tovan::sourceSwitcherArrow {

// A closed triangle: top middle, bottom right, bottom left.
QPainterPath filled(const QRectF& rect);
// An open chevron: bottom left, top middle, bottom right.
QPainterPath outline(const QRectF& rect);

} // namespace tovan::sourceSwitcherArrow
