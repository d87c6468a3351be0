#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// Sizes and placements of the welcome and sign-in screens as plain functions of the offered size,
// so that they can be checked without a window. Lengths are device-independent pixels.
namespace tovan::signin {

// ---- welcome screen ----

// The serif headline's size: min((w − 64) / 19, 34), never below 1.
double welcomeHeadlineSize(double width);

// ---- sign-in screen ----

inline constexpr double wideArrangementThreshold = 780;

struct SignInArrangement {
    bool wide = false;
    double textColumnWidth = 0; // the column's width (wide), or its largest width (narrow)
    QSizeF garden;
};
// Wide from 780 on: text column min((w − 128) × 0.43, 350), garden min((w − 128) × 0.57, 480) by
// min(h − 64, 560). Narrow below: text column at most 350 (and never wider than w − 64), garden
// min(w − 64, 400) by 450, in a scrolling column.
SignInArrangement signInArrangement(QSizeF offered);

// ---- question garden ----

struct GardenQuestion {
    QString subject;
    QString question;
    QString answer;
    double x; // circle centre, as fractions of the card's side from its top-left corner
    double y;
};
// The five rows, in their order.
const QList<GardenQuestion>& gardenQuestions();

// The card's side: 0.9 × min(max(H − 120, 0), W).
double gardenCardSize(QSizeF offered);
// Where row `index`'s circle is centred in the card; nullopt for an index outside the table.
std::optional<QPointF> gardenMarkerCentre(int index, double cardSize);
inline constexpr double gardenMarkerFrame = 36;
// The answer bubble's fixed width: min(W − 16, 252).
double gardenBubbleWidth(double gardenWidth);

enum class GardenBubbleSide { right, left };
// Left of the circle when the anchor's midpoint is at or right of the middle of the bounds.
GardenBubbleSide gardenBubbleSide(const QRectF& anchor, const QSizeF& bounds);
// The bubble's top-left corner in the bounds' coordinates: beside the anchor (4 away), centred on it
// vertically, then kept 8 from every edge; when it cannot keep both margins, the left and top win.
QPointF gardenAnswerPlacement(const QRectF& anchor, const QSizeF& bubble, const QSizeF& bounds);

} // namespace tovan::signin
