/*
 * Works out the sizes and positions of the sign-in and welcome screens as plain arithmetic, with
 * no widgets involved. signInArrangement splits the offered space between text and garden; within
 * the garden, gardenCardSize gives the square card on which gardenMarkerCentre places a question's
 * marker. The answer bubble then takes its width from gardenBubbleWidth and its position from
 * gardenAnswerPlacement. The questions themselves are kept here as well, with their marker
 * positions.
 */
#include "app/signin/SignInLayout.h"

#include <algorithm>

namespace tovan::signin {

// Grows with the width between 1 and 34: a width of 560 gives 496 / 19, about 26.1, and 34 is
// reached at 710.
double welcomeHeadlineSize(double width)
{
    return std::max(std::min((width - 64) / 19, 34.0), 1.0);
}

SignInArrangement signInArrangement(QSizeF offered)
{
    const double w = offered.width();
    const double h = offered.height();
    SignInArrangement a;
    a.wide = w >= wideArrangementThreshold;
    if (a.wide) {
        // Text and garden share the width left after 128, as 0.43 + 0.57 = 1. At 900 that is about
        // 332 and 440. Neither width is floored at 0, so the threshold must not drop below 128.
        a.textColumnWidth = std::min((w - 128) * 0.43, 350.0);
        a.garden = QSizeF(std::min((w - 128) * 0.57, 480.0), std::max(std::min(h - 64, 560.0), 0.0));
    } else {
        a.textColumnWidth = std::max(std::min(w - 64, 350.0), 0.0);
        // Stacked, the garden is 450 high whatever height is offered.
        a.garden = QSizeF(std::max(std::min(w - 64, 400.0), 0.0), 450);
    }
    return a;
}

// The last two numbers of a row are fractions of the card's side, so markers scale with it.
// AuthenticationView draws the first selection from 0 to 4, so a change in the number of rows must
// be matched there.
const QList<GardenQuestion>& gardenQuestions()
{
    static const QList<GardenQuestion> rows{
        {QStringLiteral("BIOLOGY"), QStringLiteral("What is the powerhouse of the cell?"),
         QStringLiteral("Mitochondria turn energy from food into ATP, a molecule that powers many of a cell\u2019s "
                        "activities."),
         0.33, 0.27},
        {QStringLiteral("HISTORY"), QStringLiteral("Why did the Roman Republic fall?"),
         QStringLiteral("Rival generals, civil wars, and struggles over power weakened its institutions. Augustus "
                        "eventually concentrated power under an emperor, becoming the first to hold the title."),
         0.66, 0.12},
        {QStringLiteral("PHYSICS"), QStringLiteral("Why does a spinning wheel resist tipping?"),
         QStringLiteral("A spinning wheel has angular momentum. Changing its direction requires a turning force, "
                        "called torque. That force can make its axis turn sideways, a motion called precession."),
         0.76, 0.48},
        {QStringLiteral("COMPUTER SCIENCE"), QStringLiteral("How does a transformer understand context?"),
         QStringLiteral("Attention lets a transformer weigh relationships between tokens. This helps it use "
                        "surrounding words to build a representation of meaning."),
         0.33, 0.61},
        {QStringLiteral("ECONOMICS"), QStringLiteral("What makes a currency valuable?"),
         QStringLiteral("People accept a currency because they expect others to accept it too. Its purchasing power "
                        "also depends on its supply, demand, and the goods and services available."),
         0.76, 0.79},
    };
    return rows;
}

double gardenCardSize(QSizeF offered)
{
    // Height gives up 120 before the shorter side is taken: 400 by 450 gives min(330, 400) = 330,
    // and a card of 297.
    const double side = std::min(std::max(offered.height() - 120, 0.0), std::max(offered.width(), 0.0));
    return 0.9 * side;
}

std::optional<QPointF> gardenMarkerCentre(int index, double cardSize)
{
    const auto& rows = gardenQuestions();
    if (index < 0 || index >= rows.size())
        return std::nullopt;
    // On a card of 297 the first row lands at 0.33 and 0.27 of it, about (98, 80).
    return QPointF(rows[index].x * cardSize, rows[index].y * cardSize);
}

double gardenBubbleWidth(double gardenWidth)
{
    return std::min(gardenWidth - 16, 252.0);
}

GardenBubbleSide gardenBubbleSide(const QRectF& anchor, const QSizeF& bounds)
{
    // The bubble opens towards the roomier half; a marker exactly in the middle gets it on the
    // left.
    return anchor.center().x() < bounds.width() / 2 ? GardenBubbleSide::right : GardenBubbleSide::left;
}

QPointF gardenAnswerPlacement(const QRectF& anchor, const QSizeF& bubble, const QSizeF& bounds)
{
    // Starts 4 beside the marker, but the clamp below wins: with bounds 400 wide, a bubble of 252
    // and a marker ending at 185, x goes from 189 to 140 and the bubble overlaps the marker.
    double x = gardenBubbleSide(anchor, bounds) == GardenBubbleSide::right ? anchor.right() + 4
                                                                           : anchor.left() - bubble.width() - 4;
    double y = anchor.center().y() - bubble.height() / 2;
    // max after min: with too little room for both margins the left and top ones are kept.
    x = std::max(std::min(x, bounds.width() - bubble.width() - 8), 8.0);
    y = std::max(std::min(y, bounds.height() - bubble.height() - 8), 8.0);
    return {x, y};
}

} // namespace tovan::signin
