#pragma once

#include "assessments/view/QuizButtonStyle.h"

#include <QAbstractButton>
#include <QFont>
#include <QString>

#include <optional>

namespace tovan {

class TovanActivitySpinner;

// The one painted button of the quiz screens, drawn in a quiz button style: the label (text, then
// an optional trailing symbol 8 points on; while busy a small spinner first) in a capsule at least
// 38 high and as wide as the label plus the style's insets. Only the press changes the look; a
// disabled button looks the same and stops reacting. The cursor is the caller's.
class QuizButton : public QAbstractButton {
    Q_OBJECT
public:
    QuizButton(QuizButtonStyle style, const QString& text, QWidget* parent = nullptr);

    const QuizButtonStyle& buttonStyle() const { return m_style; }
    void setButtonStyle(QuizButtonStyle style);
    void setTrailingSymbol(const QString& symbolName);
    QString trailingSymbol() const { return m_symbol; }
    // Shows the spinner before the text, in the label's colour.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // A label colour for the secondary style; the palette's text colour when unset.
    void setLabelColor(std::optional<QColor> color);

    QFont labelFont() const;
    QColor currentFill() const;
    QColor currentLabelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double labelWidth() const;
    void placeSpinner();

    QuizButtonStyle m_style;
    QString m_symbol;
    bool m_busy = false;
    std::optional<QColor> m_labelColor;
    TovanActivitySpinner* m_spinner = nullptr;
};

} // namespace tovan
