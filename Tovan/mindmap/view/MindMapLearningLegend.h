#pragma once

#include <QStringList>
#include <QWidget>

namespace tovan {

// The key to the learning-state marks, in the map's bottom-right corner; takes no clicks.
class MindMapLearningLegend final : public QWidget {
    Q_OBJECT
public:
    static constexpr double trailingInset = 22;
    static constexpr double bottomInset = 20;
    static constexpr double cornerRadius = 15;

    explicit MindMapLearningLegend(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    static QStringList rowLabels();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovan
