#pragma once

#include <QMargins>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace tovan {

// The card surface of the quiz screens: the window's background in a rounded rectangle (radius 15,
// continuous corners) outlined in the secondary colour at 14 %, over a faint shadow (black at 2.5 %,
// blur 5, 2 down). The widget keeps a narrow margin for the shadow; callers inset their content
// with setContentInset (the card adds none of its own) and give it a layout as usual.
class QuizCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 15;
    static constexpr double kBorderAlpha = 0.14;
    static constexpr double kShadowAlpha = 0.025;
    static constexpr double kShadowBlur = 5;
    static constexpr double kShadowDown = 2;

    explicit QuizCard(QWidget* parent = nullptr);

    // The space kept around the card for its shadow.
    static QMargins shadowMargins();
    // Content margins: the shadow's plus `inset` on every side.
    void setContentInset(int inset);
    // The card's rectangle inside the widget.
    QRectF cardRect() const;

    // Paints the surface in `card` (also used by painted cards that are not widgets of their own).
    static void paintSurface(QPainter& painter, const QRectF& card, const QWidget* colorsOf);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovan
