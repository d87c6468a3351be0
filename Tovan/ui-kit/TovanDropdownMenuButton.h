#pragma once

#include "ui-kit/TovanDropdownMenuGeometry.h"
#include "ui-kit/TovanDropdownMenuOption.h"
#include "ui-kit/TovanDropdownMenuPanel.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace tovan {



class TovanDropdownTriggerButton;

// The app's own dropdown: a painted trigger that opens a floating panel of rows (optional clear row,
// single or multiple selection, accents, disabled rows, capped rows with scrolling), placed below or
// above the trigger and kept on screen. The parent owns the selection and hears of every press
// through `select`; the control never changes the parent's state itself.
//
// While open, any press, key or scroll outside the panel closes it and still takes effect where it
// happened; Escape closes it and goes nowhere else. Where the desktop cannot place a floating window
// (Wayland), the panel is an overlay inside the trigger's window instead.
class TovanDropdownMenuButton : public QWidget {
    Q_OBJECT
public:
    enum class PanelHosting { floatingWindow, windowOverlay };

    explicit TovanDropdownMenuButton(TovanDropdownMenuConfiguration configuration = {}, QWidget* parent = nullptr);
    ~TovanDropdownMenuButton() override;

    // An update from the parent: a change of anything that shapes the panel closes an open menu;
    // selection, trigger texts and the callback update it in place.
    void setConfiguration(const TovanDropdownMenuConfiguration& configuration);
    const TovanDropdownMenuConfiguration& configuration() const { return m_configuration; }

    TovanDropdownTriggerButton* trigger() const { return m_trigger; }
    bool isMenuOpen() const { return m_panel != nullptr; }
    TovanDropdownMenuPanel* menuPanel() const { return m_panel; }
    TovanDropdownMenuRow* optionRow(const QString& id) const { return m_optionRows.value(id); }
    TovanDropdownMenuRow* clearRow() const { return m_clearRow; }
    std::optional<QString> hoveredRowID() const { return m_hoveredRowID; }

    // Opens, or closes when already open (the trigger's press).
    void showMenu();
    void closeMenu();

    static PanelHosting panelHosting();
    static void setPanelHostingOverride(std::optional<PanelHosting> hosting);

    QSize sizeHint() const override { return {240, 36}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void handleSelection(const std::optional<QString>& id);
    void refreshSelection();
    void setHoveredRow(const QString& id, bool hovered);
    // True when the event must go no further.
    bool handleMonitoredEvent(QObject* receiver, QEvent* event);
    void applicationStateChanged(Qt::ApplicationState state);
    void placePanel();

    TovanDropdownMenuConfiguration m_configuration;
    TovanDropdownTriggerButton* m_trigger = nullptr;
    QPointer<TovanDropdownMenuPanel> m_panel;
    bool m_monitoring = false;
    QHash<QString, TovanDropdownMenuRow*> m_optionRows;
    QPointer<TovanDropdownMenuRow> m_clearRow;
    std::optional<QString> m_hoveredRowID;
    bool m_hiddenWhileInactive = false;
};

} // namespace tovan
