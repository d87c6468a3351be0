#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace tovan {

// Wrapping lines of items at their ideal sizes, `spacing` apart across and down. Both the size and
// the placement come from one pure pass, arrange(), run afresh each time (nothing is cached).
class FlowLayout : public QLayout {
public:
    struct Arrangement {
        QList<QPointF> offsets; // one per item, from the layout's top-leading corner
        QSizeF size;            // the width is always the line limit
        friend bool operator==(const Arrangement&, const Arrangement&) = default;
    };
    static constexpr double kUnboundedWidth = 600;

    // Lines no wider than `width` (600 when none is given). An item starts a new line when it would
    // cross the limit, unless it is the first of its line: an over-wide item stands alone and
    // overflows. Each line is as tall as its tallest item.
    static Arrangement arrange(std::optional<double> width, const QList<QSizeF>& sizes, double spacing);

    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    double flowSpacing() const { return m_spacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> itemSizes() const;

    QList<QLayoutItem*> m_items;
    double m_spacing;
};

} // namespace tovan
