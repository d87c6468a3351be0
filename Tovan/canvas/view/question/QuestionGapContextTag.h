#pragma once

#include "contracts/canvas/CanvasLearningGap.h"

#include <QColor>
#include <QWidget>

namespace tovan {

// "Exploring gap: " and the principle's title beside a sparkle magnifier, on a matte rounded tag.
class QuestionGapContextTag : public QWidget {
    Q_OBJECT
public:
    QuestionGapContextTag(CanvasQuestionGapContext context, double interfaceScale, QColor accent, QColor matteFill,
                          QWidget* parent = nullptr);

    QString text() const;
    double interfaceScale() const { return m_scale; }
    QColor accent() const { return m_accent; }
    QColor matteFill() const { return m_matte; }
    QFont textFont() const;
    // The shown text at the current width (cut at the tail).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double symbolSize() const;

    CanvasQuestionGapContext m_context;
    double m_scale;
    QColor m_accent;
    QColor m_matte;
};

} // namespace tovan
