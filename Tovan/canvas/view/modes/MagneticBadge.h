#pragma once

#include <QWidget>

namespace tovan {

// The count badge of the mode switchers: the number (or "99+") in small bold type on a capsule,
// white on black, or black on white when inverted (over a black disc).
class MagneticBadge : public QWidget {
    Q_OBJECT
public:
    explicit MagneticBadge(int value = 0, bool inverted = false, QWidget* parent = nullptr);

    int value() const { return m_value; }
    bool inverted() const { return m_inverted; }
    void setValue(int value);
    void setInverted(bool inverted);

    static QString text(int value);
    static QSizeF badgeSize(int value);
    // Paints the badge with its top-right corner at `topRight`.
    static void paint(QPainter& painter, QPointF topRight, int value, bool inverted);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value;
    bool m_inverted;
};

} // namespace tovan
