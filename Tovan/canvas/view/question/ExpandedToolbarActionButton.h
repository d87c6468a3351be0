#pragma once

#include "canvas/view/question/ExpandedToolbarWideningButton.h"

#include <functional>

namespace tovan {

// A square icon button of the expanded card's toolbar that widens on hover to show its title beside
// the icon, also while the action is unavailable (then drawn at 45 % and inert).
class ExpandedToolbarActionButton : public ExpandedToolbarWideningButton {
    Q_OBJECT
public:
    ExpandedToolbarActionButton(QString title, QString symbol, bool disabled, double interfaceScale,
                                std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }
    bool isActionDisabled() const { return m_disabled; }
    void setActionDisabled(bool disabled);
    double drawnOpacity() const { return m_disabled ? 0.45 : 1.0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_symbol;
    bool m_disabled;
    std::function<void()> m_action;
};

} // namespace tovan
