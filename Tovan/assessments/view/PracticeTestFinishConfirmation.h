#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace tovan {

class QuizLabel;

// A button of the finish confirmation: 34 high in a rounded rectangle (radius 9), shrinking to 98 %
// while pressed. "Finish and grade" is tinted in the accent colour, "Keep working" outlined.
class FinishConfirmationButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { finishAndGrade, secondary };
    FinishConfirmationButton(Kind kind, const QString& text, QWidget* parent = nullptr);
    Kind kind() const { return m_kind; }
    QColor labelColor() const;
    QColor fillColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

// The layer over the practice-test screen that asks before a test with unanswered items goes to
// grading: a dimmed backdrop and a 440-wide panel. A click on the backdrop or Escape keeps working,
// Return finishes. It comes and goes scaling from 98 % with a fade over 0.16 s, at once under
// reduced motion.
class PracticeTestFinishConfirmation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 440;
    static constexpr int kFadeMilliseconds = 160;
    static constexpr double kStartScale = 0.98;

    explicit PracticeTestFinishConfirmation(QWidget* parent = nullptr);

    // Shows the message for `count` unanswered items (fixed until shown again).
    void present(const QString& message);
    void dismiss();
    bool isPresented() const { return m_presented; }
    // True while it comes in or goes out.
    bool isAnimating() const;
    QString message() const;
    QWidget* panel() const { return m_panel; }
    FinishConfirmationButton* keepWorkingButton() const { return m_keepWorking; }
    FinishConfirmationButton* finishButton() const { return m_finish; }

Q_SIGNALS:
    void keepWorkingRequested();
    void finishRequested();
    void backdropClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanel();
    void animate(bool in);

    QWidget* m_panel = nullptr;
    QuizLabel* m_message = nullptr;
    FinishConfirmationButton* m_keepWorking = nullptr;
    FinishConfirmationButton* m_finish = nullptr;
    QPointer<QVariantAnimation> m_animation;
    bool m_presented = false;
};

} // namespace tovan
