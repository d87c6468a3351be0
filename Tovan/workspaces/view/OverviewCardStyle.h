#pragma once

#include <QRectF>
#include <QString>
#include <QUuid>
#include <QWidget>

class QPainter;

namespace tovan {

// The look every card of the workspace overview wears: the window background inside a continuous
// rounded rectangle of radius 15, a faint secondary outline and a very soft shadow below.
struct OverviewCardStyle {
    static constexpr double kCornerRadius = 15;
    static constexpr double kOutlineOpacity = 0.14;
    static constexpr double kShadowOpacity = 0.025;
    static constexpr double kShadowRadius = 5;
    static constexpr double kShadowOffset = 2;
    // Room each card widget keeps around its visible card for the shadow; layouts subtract it twice
    // from the spacing between two cards.
    static constexpr int kShadowMargin = 8;

    // Shadow, fill and outline of the card whose visible rectangle is `card`.
    static void paint(QPainter& painter, const QRectF& card);
    // The visible card of a widget of `bounds` that keeps the shadow margin.
    static QRectF cardRect(const QRectF& bounds);
};

// The notebook emblem and the review orb as the overview's cards draw them: each look is painted
// once (per id, size, scheme and pixel ratio) and blitted after that, since both blur their soft
// shadows afresh on every paint and inside these cards they never hover or animate.
struct OverviewEmblems {
    // `square` is the emblem's own square; its shadow reaches a little beyond it.
    static void paintNotebook(QPainter& painter, const QUuid& id, const QRectF& square);
    static void paintReviewOrb(QPainter& painter, const QRectF& square);
};

// A container that wears the card look; its contents margins start at the shadow margin, so
// children are laid out inside the visible card.
class OverviewCard : public QWidget {
    Q_OBJECT
public:
    explicit OverviewCard(QWidget* parent = nullptr);
    // Sets the inner padding (inside the visible card) on all sides.
    void setPadding(int padding);
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A one-point separator line across its width.
class OverviewDivider : public QWidget {
    Q_OBJECT
public:
    explicit OverviewDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Tooltips read rich text: backend and learner texts go in escaped, inside a tag so that they are
// read as rich text and the escapes resolve.
QString overviewPlainToolTip(const QString& text);

} // namespace tovan
