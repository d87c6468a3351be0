#pragma once

#include "contracts/canvas/CanvasQuestion.h"
#include "ui-kit/TovanPalette.h"

#include <QWidget>

namespace tovan {

class TovanActivitySpinner;

// A question's answer state in the thread: icon (a spinner while answering) and, in the full form,
// the word; coloured by state. It follows the status alone.
class ThreadAnswerState : public QWidget {
    Q_OBJECT
public:
    ThreadAnswerState(CanvasAnswerStatus status, bool compact, QWidget* parent = nullptr);

    static QString word(CanvasAnswerStatus status);
    // Empty while answering: the spinner stands in for the symbol.
    static QString symbol(CanvasAnswerStatus status);
    static SemanticColor colorRole(CanvasAnswerStatus status);

    CanvasAnswerStatus status() const { return m_status; }
    bool isCompact() const { return m_compact; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont wordFont() const;
    double symbolSize() const { return m_compact ? 9 : 10; }

    CanvasAnswerStatus m_status;
    bool m_compact;
    TovanActivitySpinner* m_spinner = nullptr;
};

} // namespace tovan
