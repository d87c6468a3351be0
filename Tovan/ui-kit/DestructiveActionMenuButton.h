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
//
// By keyboard: Tab reaches it; Return, Space, the menu key or Shift+F10 opens the panel with its top
// row current. Focus stays on the button while the panel is open (the panel never takes focus): the
// arrows, Home and End move the current row, Return or Space chooses it, Escape closes the panel.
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
    // The keyboard's current row of the open panel; null when none is or the menu is closed.
    ActionMenuRow* currentRow() const;
    // Opens, or closes when open.
    void showMenu();
    void closeMenu();

    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The keys that work the open panel while this button has focus; true when `event` was one.
    bool handleMenuKey(QObject* watched, QEvent* event);
    void setCurrentRow(int index);
    void applyTexts();
    void placePanel();
    void applicationStateChanged(Qt::ApplicationState state);

    Configuration m_configuration;
    QPointer<DestructiveActionMenuPanel> m_panel;
    bool m_monitoring = false;
    bool m_hiddenWhileInactive = false;
    int m_currentRow = -1;
};

} // namespace tovan
