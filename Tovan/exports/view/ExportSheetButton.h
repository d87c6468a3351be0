#pragma once

#include <QAbstractButton>

#include <functional>

namespace tovan {

// A plain button of the export sheets and the Media menu whose whole look is painted by its owner;
// it tracks hover (also while disabled) and shows the pointing hand.
class ExportSheetButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const ExportSheetButton&)>;

    explicit ExportSheetButton(Painter painter, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    void setSizeHint(QSize size) { m_sizeHint = size; updateGeometry(); }
    QSize sizeHint() const override { return m_sizeHint; }
    QSize minimumSizeHint() const override { return m_minimumSize; }
    void setMinimumSizeHint(QSize size) { m_minimumSize = size; updateGeometry(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Painter m_painter;
    QSize m_sizeHint{100, 40};
    QSize m_minimumSize{0, 0};
    bool m_hovering = false;
};

} // namespace tovan
