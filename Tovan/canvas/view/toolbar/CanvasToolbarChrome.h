#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

namespace tovan {

// The floating backgrounds of the toolbar: rounded rectangles (radius 9) in the control background
// at 0.99, a hairline of black at 0.1 and a soft shadow below. It lies under the buttons, draws
// outside their frames (the shadow) and lets every click through to what is below.
class CanvasToolbarChrome final : public QWidget {
    Q_OBJECT
public:
    static constexpr double shadowBlur = 8;
    static constexpr double shadowOffsetY = 4;
    static constexpr double shadowOpacity = 0.15;

    explicit CanvasToolbarChrome(QWidget* parent = nullptr);

    // The plates in the parent's points; the widget covers them and their shadows.
    void setPlates(const QList<QRectF>& plates);
    const QList<QRectF>& plates() const { return m_plates; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QRectF> m_plates;
};

// The divider between the search button and the zoom buttons: a vertical line 25 points high in
// the separator colour, centred in its slot.
class CanvasToolbarSeparator final : public QWidget {
    Q_OBJECT
public:
    explicit CanvasToolbarSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovan
