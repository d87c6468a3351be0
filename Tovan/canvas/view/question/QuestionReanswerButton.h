#pragma once

#include <QAbstractButton>

#include <functional>

namespace tovan {

// The small "Re-answer" capsule: a turning arrow and the word on the control background, tinted
// while hovered and enabled, dimmed to 45 % while disabled. Its sizes never scale.
class QuestionReanswerButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit QuestionReanswerButton(std::function<void()> action, QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    // The capsule's fill as the state asks for it.
    QColor fillColor() const;
    double drawnOpacity() const { return isEnabled() ? 1.0 : 0.45; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> m_action;
    bool m_hovered = false;
};

} // namespace tovan
