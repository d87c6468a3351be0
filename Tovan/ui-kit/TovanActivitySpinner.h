#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace tovan {

// The indeterminate progress indicator of the desktop's small and mini sizes: a turning arc in the
// secondary colour (or a given one), driven by the kit's animation clock while it is shown; still
// under reduced motion.
class TovanActivitySpinner : public QWidget {
    Q_OBJECT
public:
    enum class Size { mini, small };
    explicit TovanActivitySpinner(Size size, QWidget* parent = nullptr);

    static double diameter(Size size);
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Size m_size;
    std::optional<QColor> m_color;
};

} // namespace tovan
