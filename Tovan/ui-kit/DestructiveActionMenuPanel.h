#pragma once

#include "ui-kit/DestructiveActionMenuGeometry.h"
#include "ui-kit/TovanPalette.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tovan {

// The visible card of the actions panel: rounded, bordered and shadowed per scheme.
class WorkspaceActionPanelBackground : public QWidget {
public:
    struct Colors {
        QColor background;
        QColor border;
        double shadowOpacity = 0;
    };
    explicit WorkspaceActionPanelBackground(QWidget* parent);
    static Colors colors(ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One row of the panel: an icon and a title over a hover fill; a left press runs its action. The
// keyboard's current row (the arrows move it while the trigger keeps focus) shows the hover fill
// and a focus ring. For assistive technology each row is a button named by its title.
class ActionMenuRow : public QWidget {
public:
    enum class Kind { destructive, standard };
    ActionMenuRow(Kind kind, const QString& title, const QString& symbol, std::function<void()> action, QWidget* parent);

    Kind kind() const { return m_kind; }
    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }
    bool isHovered() const { return m_hovered; }
    bool isKeyboardCurrent() const { return m_keyboardCurrent; }
    void setKeyboardCurrent(bool current);
    // What a left press does.
    void activate();
    // The hover fill for the current hover state and scheme; transparent when not hovered.
    QColor hoverFill() const { return hoverFill(m_kind, m_hovered || m_keyboardCurrent, TovanPalette::currentScheme()); }
    static QColor hoverFill(Kind kind, bool hovered, ColorScheme scheme);
    static QColor titleColor(Kind kind, ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Kind m_kind;
    QString m_title;
    QString m_symbol;
    std::function<void()> m_action;
    bool m_hovered = false;
    bool m_keyboardCurrent = false;
};

// The red "trash" row.
class DestructiveWorkspaceMenuRow : public ActionMenuRow {
public:
    DestructiveWorkspaceMenuRow(const QString& title, std::function<void()> action, QWidget* parent)
        : ActionMenuRow(Kind::destructive, title, QStringLiteral("trash"), std::move(action), parent)
    {
    }
    QSize sizeHint() const override { return {220, 36}; }
};

// The ordinary row above it.
class StandardActionMenuRow : public ActionMenuRow {
public:
    StandardActionMenuRow(const QString& title, const QString& symbol, std::function<void()> action, QWidget* parent)
        : ActionMenuRow(Kind::standard, title, symbol, std::move(action), parent)
    {
    }
};

// The whole panel: a transparent margin around the card, which holds the detail text, the secondary
// row and the destructive row, top to bottom.
class DestructiveActionMenuPanel : public QWidget {
public:
    struct Rows {
        QString destructiveTitle;
        std::function<void()> destructiveAction;
        std::optional<QString> secondaryTitle;
        QString secondarySymbol;
        std::function<void()> secondaryAction; // the row shows with a title and an action
        std::optional<QString> detailText;
    };
    DestructiveActionMenuPanel(Rows rows, QWidget* parent, Qt::WindowFlags flags);

    const DestructiveActionMenuGeometry& geometry() const { return m_geometry; }
    WorkspaceActionPanelBackground* card() const { return m_card; }
    DestructiveWorkspaceMenuRow* destructiveRow() const { return m_destructive; }
    StandardActionMenuRow* secondaryRow() const { return m_secondary; }
    QLabel* detailLabel() const { return m_detail; }
    // The rows from top to bottom: the secondary row when shown, then the destructive row.
    QList<ActionMenuRow*> rows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DestructiveActionMenuGeometry m_geometry;
    WorkspaceActionPanelBackground* m_card;
    DestructiveWorkspaceMenuRow* m_destructive;
    StandardActionMenuRow* m_secondary = nullptr;
    QLabel* m_detail = nullptr;
};

} // namespace tovan
