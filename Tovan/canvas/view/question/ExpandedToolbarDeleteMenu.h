#pragma once

#include "canvas/view/question/ExpandedToolbarWideningButton.h"
#include "contracts/canvas/CanvasDeleteMode.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tovan {

class ExpandedToolbarDeleteMenu;

// One way of deleting in the options popover: a red symbol and text on a row tinted while hovered.
class ExpandedToolbarDeleteOption : public QAbstractButton {
    Q_OBJECT
public:
    ExpandedToolbarDeleteOption(CanvasDeleteMode mode, ExpandedToolbarDeleteMenu* menu, QWidget* parent);

    CanvasDeleteMode mode() const { return m_mode; }
    static QString symbol(CanvasDeleteMode mode);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CanvasDeleteMode m_mode;
    QPointer<ExpandedToolbarDeleteMenu> m_menu;
};

// The popover under the Delete button: 216 wide, one row per delete mode.
class ExpandedToolbarDeletePopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 216;
    ExpandedToolbarDeletePopover(ExpandedToolbarDeleteMenu* menu, QWidget* parent);

    QList<ExpandedToolbarDeleteOption*> options() const { return m_options; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class ExpandedToolbarDeleteMenu;
    QPointer<ExpandedToolbarDeleteMenu> m_menu;
    QList<ExpandedToolbarDeleteOption*> m_options;
};

// The toolbar's Delete button: a trash icon that turns red and shows "Delete" on hover; a click
// opens (or closes) the options popover. Choosing an option closes the popover first, then hands
// the mode to `select`. It deletes nothing itself.
class ExpandedToolbarDeleteMenu : public ExpandedToolbarWideningButton {
    Q_OBJECT
public:
    ExpandedToolbarDeleteMenu(double interfaceScale, std::function<void(CanvasDeleteMode)> select,
                              QWidget* parent = nullptr);
    ~ExpandedToolbarDeleteMenu() override;

    bool isShowingDeleteOptions() const { return m_showingOptions; }
    std::optional<CanvasDeleteMode> hoveredDeleteMode() const { return m_hoveredMode; }
    ExpandedToolbarDeletePopover* popover() const { return m_popover; }

    void toggleOptions();
    void setShowingDeleteOptions(bool showing);
    void optionHoverChanged(CanvasDeleteMode mode, bool inside);
    void choose(CanvasDeleteMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class ExpandedToolbarDeletePopover;
    void popoverHidden();

    std::function<void(CanvasDeleteMode)> m_select;
    bool m_showingOptions = false;
    std::optional<CanvasDeleteMode> m_hoveredMode;
    QPointer<ExpandedToolbarDeletePopover> m_popover;
};

} // namespace tovan
