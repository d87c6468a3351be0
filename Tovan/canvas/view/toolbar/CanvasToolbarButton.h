#pragma once

#include "canvas/view/toolbar/CanvasToolbarIcon.h"

#include <QAbstractButton>

#include <functional>

namespace tovan {

class HoverProgress;

// One button of the canvas toolbar: a CanvasToolbarIcon that is highlighted while the button is
// active or the pointer is over it. Its help text is both the tooltip and the accessible name; the
// whole 36-point rounded square takes clicks, under the pointing hand. A click does not take the
// keyboard focus, so a focused search field keeps it.
class CanvasToolbarButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int hoverMilliseconds = 120;

    CanvasToolbarButton(QString help, QString symbol, bool active, std::function<void()> action,
                        QWidget* parent = nullptr);

    const QString& help() const { return m_help; }
    void setHelp(const QString& help);
    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    bool isHovered() const;
    // Follows the pointer; eased over 0.12 s unless motion is reduced.
    void setHovered(bool hovered);
    // The highlight as drawn now, 0 to 1.
    double highlightProgress() const;
    // The face for the widget's colour scheme.
    CanvasToolbarIcon icon() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_help;
    QString m_symbol;
    bool m_active = false;
    std::function<void()> m_action;
    HoverProgress* m_hover;
};

} // namespace tovan
