#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QString>

class QColor;
class QPainter;

namespace tovan {

namespace questionView {
class HoverFade;
}

// The hover widening shared by the expanded card's toolbar controls: a 40-point square at rest that
// widens, eased over 0.14 s, to show its title beside the icon; the widened control draws over its
// neighbours. Lengths × the interface scale.
class ExpandedToolbarWideningButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double side = 40;
    static constexpr double gap = 7;
    static constexpr double padding = 11;
    static constexpr double slide = 8;

    double interfaceScale() const { return m_scale; }
    double cornerRadius() const { return 10 * m_scale; }
    bool isHovered() const { return m_hovered; }
    // Hover as the pointer reports it (public for tests).
    void setHovered(bool hovered);
    // 0 at rest … 1 widened.
    double hoverProgress() const;

    // Widths at rest and fully hovered.
    double restingWidth() const { return side * m_scale; }
    double hoveredWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // `iconFrame` is the width the icon takes in the row (points).
    ExpandedToolbarWideningButton(QString title, double iconFrame, double interfaceScale, QWidget* parent);

    QFont titleFont() const;
    // The icon (`iconSize` points, centred in its frame) and the title sliding in beside it, centred
    // in the button, in `ink`; the title fades in with the widening.
    void paintContent(QPainter& painter, const QString& symbol, double iconSize, const QColor& ink,
                      double opacity = 1) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_wideTitle;
    double m_iconFrame;
    double m_scale;
    bool m_hovered = false;
    questionView::HoverFade* m_fade;
};

} // namespace tovan
