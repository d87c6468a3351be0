#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace tovan {

enum class SelectionMarkStyle { radio, radioCheck, check };

// The drawn selection indicator of a choice row or card: 18 × 18, no animation between its looks,
// never read by assistive technology (the row holding it carries the label and value).
class SelectionMark : public QWidget {
    Q_OBJECT
public:
    SelectionMark(bool selected, SelectionMarkStyle style, QColor tint, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    SelectionMarkStyle style() const { return m_style; }

    // Paints the mark into an 18 × 18 square at `origin`, `scale` times its size; `secondary` is
    // the secondary text colour of the scheme it is drawn in.
    static void paint(QPainter& painter, QPointF origin, double scale, bool selected, SelectionMarkStyle style,
                      const QColor& tint, const QColor& secondary);
    static constexpr double side = 18;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
    SelectionMarkStyle m_style;
    QColor m_tint;
};

} // namespace tovan
