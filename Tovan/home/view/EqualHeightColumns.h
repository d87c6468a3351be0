#pragma once

#include <QLayout>
#include <QList>

namespace tovan {

// Side-by-side columns of equal width, as tall as the tallest column at that width; every column is
// given the full height, so cards that stretch end level.
class EqualHeightColumns : public QLayout {
    Q_OBJECT
public:
    explicit EqualHeightColumns(double spacing, QWidget* parent = nullptr);
    ~EqualHeightColumns() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

    double columnWidth(double width) const;

private:
    double m_spacing;
    QList<QLayoutItem*> m_items;
};

} // namespace tovan
