#pragma once

#include "ui-kit/TovanTextBlock.h"

#include <QFont>
#include <QRectF>
#include <QStaticText>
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
    // A notebook's avatar: its colour-and-icon mark, whose look follows its id only, 42 points
    // square at `topLeft`; its shadow reaches a little beyond.
    static constexpr double notebookAvatarSize = 42;
    static void paintNotebookAvatar(QPainter& painter, const QUuid& id, QPointF topLeft);
    static void paintReviewOrb(QPainter& painter, const QRectF& square);
};

// One line of plain text laid out once and drawn again without being shaped again; the cards and
// rows repaint far more often than their texts change.
class OverviewTextLine {
public:
    OverviewTextLine() = default;
    OverviewTextLine(const QString& text, const QFont& font);

    QString text() const { return m_text; }
    // Lays out again only when the text or font differs.
    void set(const QString& text, const QFont& font);
    double width() const { return m_width; }
    double height() const { return m_height; }
    // In the painter's pen, aligned inside `box` (horizontal and vertical flags).
    void draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment) const;

private:
    QString m_text;
    QFont m_font;
    QStaticText m_static;
    double m_width = 0;
    double m_height = 0;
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

// The text look of the overview's plain labels: wrapping over lines, or one line cut with "…".
TextBlockStyle overviewTextStyle(QFont font, SemanticColor role = SemanticColor::label, bool wraps = true,
                                 Qt::Alignment alignment = Qt::AlignLeft);

// Tooltips read rich text: backend and learner texts go in escaped, inside a tag so that they are
// read as rich text and the escapes resolve. A screen reader is given the plain words as the
// description (it would read the tooltip's markup otherwise).
void setOverviewToolTip(QWidget* widget, const QString& text);

} // namespace tovan
