#pragma once

#include <QAbstractButton>

namespace tovan {

class HoverProgress;

// A quiet text-and-icon button: secondary colour at rest, primary on hover (eased over 0.14 s),
// dimmed to 0.72 while pressed.
class SubtleHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SubtleHoverButton(const QString& text, const QString& symbolName = {}, QWidget* parent = nullptr);

    bool isHovered() const;
    // 0 at rest … 1 hovered, as currently drawn.
    double hoverProgress() const;
    QColor currentForeground() const;
    double currentOpacity() const { return isDown() ? 0.72 : 1.0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbolName;
    HoverProgress* m_hover;
};

} // namespace tovan
