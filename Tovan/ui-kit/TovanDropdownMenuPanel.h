#pragma once

#include "ui-kit/TovanDropdownMenuGeometry.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace tovan {

// One row of the open menu (clear row or option row), painted by hand.
class TovanDropdownMenuRow : public QWidget {
public:
    struct Setup {
        QString title;
        std::optional<QString> detail;
        std::optional<QString> symbol;
        QColor tint;
        bool accented = false;
        bool enabled = true;
        bool selected = false;
        double horizontalHoverInset = 0;
        std::function<void()> action;
        std::function<void(bool)> hoverChanged;
    };
    TovanDropdownMenuRow(Setup setup, QWidget* parent);

    bool isSelected() const { return m_setup.selected; }
    bool isHovered() const { return m_hovered; }
    bool isRowEnabled() const { return m_setup.enabled; }
    void setSelected(bool selected);
    void setHovered(bool hovered);
    // Hover fill for the current state; transparent when none shows.
    QColor hoverFill() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Setup m_setup;
    bool m_hovered = false;
};

// The open menu: a rounded, bordered, shadowed card 12 px inside the panel, with the clear row at the
// top, a separator, and the option rows in a scroll area capped at the visible-row count.
class TovanDropdownMenuPanel : public QWidget {
    Q_OBJECT
public:
    TovanDropdownMenuPanel(const TovanDropdownMenuGeometry& geometry, QWidget* parent, Qt::WindowFlags flags);

    const TovanDropdownMenuGeometry& geometry() const { return m_geometry; }
    // Rows are added by the coordinator; the clear row goes above the separator.
    TovanDropdownMenuRow* addClearRow(TovanDropdownMenuRow::Setup setup);
    TovanDropdownMenuRow* addOptionRow(int index, TovanDropdownMenuRow::Setup setup);
    QScrollArea* scrollArea() const { return m_scroll; }
    // The card's colour under the scheme applied now.
    static QColor cardFill();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TovanDropdownMenuGeometry m_geometry;
    QWidget* m_card = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_document = nullptr;
};

} // namespace tovan
