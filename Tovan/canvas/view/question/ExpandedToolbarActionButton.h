#pragma once

#include <QAbstractButton>

#include <functional>

namespace tovan {

namespace questionView {
class HoverFade;
}

// A square icon button of the expanded card's toolbar that widens on hover to show its title beside
// the icon, also while the action is unavailable (then drawn at 45 % and inert).
class ExpandedToolbarActionButton : public QAbstractButton {
    Q_OBJECT
public:
    ExpandedToolbarActionButton(QString title, QString symbol, bool disabled, double interfaceScale,
                                std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }
    bool isActionDisabled() const { return m_disabled; }
    void setActionDisabled(bool disabled);
    bool isHovered() const { return m_hovered; }
    double interfaceScale() const { return m_scale; }
    double drawnOpacity() const { return m_disabled ? 0.45 : 1.0; }
    double cornerRadius() const { return 10 * m_scale; }
    // Widths at rest and fully hovered.
    double restingWidth() const;
    double hoveredWidth() const;

    // Hover as the pointer reports it (public for tests).
    void setHovered(bool hovered);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont titleFont() const;

    QString m_title;
    QString m_symbol;
    bool m_disabled;
    double m_scale;
    std::function<void()> m_action;
    bool m_hovered = false;
    questionView::HoverFade* m_fade;
};

} // namespace tovan
