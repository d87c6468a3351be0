#pragma once

#include "contracts/assessments/QuizSessionItem.h"

#include <QPainterPath>
#include <QWidget>

class QLabel;

namespace tovan {
class QuizLabel;
}

namespace tovan {

// The saved passage of a citation chip: its source label in bold, then the quote as selectable plain
// text (or a note when the quote is empty), 16 points in, 360 wide, with an arrow that points at the
// chip from the popover's top edge (its bottom edge when it had to open above the chip).
class QuizCitationPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kPadding = 16;
    static constexpr int kArrowHeight = 8;
    static QString unavailableText();

    QuizCitationPopover(const QuizCitation& citation, QWidget* parent, Qt::WindowFlags flags);

    QString titleText() const;
    QString passageText() const;
    QLabel* passageLabel() const;

    // Where the arrow sits: on the top edge (below the chip) or the bottom edge, at `x`.
    void setArrow(bool onTop, int x);
    bool arrowOnTop() const { return m_arrowOnTop; }
    // The card with its arrow, as drawn.
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutContent();

    QuizLabel* m_title;
    QuizLabel* m_passage;
    bool m_arrowOnTop = true;
    int m_arrowX = kWidth / 2;
};

} // namespace tovan
