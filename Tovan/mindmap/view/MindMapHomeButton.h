#pragma once

#include <QAbstractButton>

namespace tovan {

// The round "Go home" button in the map's bottom-left corner: a circle in the label colour with the
// house in the text-background colour, so it is dark in light appearance and light in dark.
class MindMapHomeButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int diameter = 46;
    static constexpr double leadingInset = 22;
    static constexpr double bottomInset = 20;

    explicit MindMapHomeButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace tovan
