#pragma once

#include "ui-kit/DestructiveActionMenuPanel.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

namespace tovan {

// A small "ellipsis" button that opens a panel under itself with one red destructive row, an
// optional ordinary row above it and an optional short text on top. While open, Escape closes it
// and goes nowhere else; any other key, press or scroll outside the panel closes it and still takes
// effect where it happened; a row closes the panel, then acts. The panel hides while the
// application is inactive. Hosted as the dropdown's panel is: floating, or in the window on Wayland.
class DestructiveActionMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Configuration {
        QString itemName;
        QString accessibilityContext;
        QString destructiveTitle;
        std::optional<QString> detailText;
        std::optional<QString> secondaryTitle;
        std::optional<QString> secondarySymbol; // "arrow.clockwise" when absent
        std::function<void()> secondaryAction;
        std::function<void()> destructiveAction;
    };

    explicit DestructiveActionMenuButton(Configuration configuration, QWidget* parent = nullptr);
    ~DestructiveActionMenuButton() override;

    // Takes effect for the texts at once and for the panel's actions from the next row press.
    void setConfiguration(Configuration configuration);
    const Configuration& configuration() const { return m_configuration; }

    bool isMenuOpen() const { return m_panel != nullptr; }
    DestructiveActionMenuPanel* menuPanel() const { return m_panel; }
    // Opens, or closes when open.
    void showMenu();
    void closeMenu();

    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTexts();
    void placePanel();
    void applicationStateChanged(Qt::ApplicationState state);

    Configuration m_configuration;
    QPointer<DestructiveActionMenuPanel> m_panel;
    bool m_monitoring = false;
    bool m_hiddenWhileInactive = false;
};

} // namespace tovan
