#pragma once

#include "canvas/view/layer/CanvasControlPlacement.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tovan {

class TovanDropdownMenuButton;

// A 40-point square control beside the expanded card: rounded frame, one symbol.
class CanvasNavigationButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit CanvasNavigationButton(QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    const QString& symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

// The frame of the several-children control: the dropdown's symbol-only trigger inside the same
// rounded frame as the buttons.
class CanvasNavigationMenuFrame final : public QWidget {
    Q_OBJECT
public:
    explicit CanvasNavigationMenuFrame(QWidget* parent = nullptr);
    TovanDropdownMenuButton* menu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TovanDropdownMenuButton* m_menu = nullptr;
};

// The parent button and the child control shown beside the expanded card, as widgets over the canvas
// (they keep their size at every zoom). Rebuilt from the placement on every change.
class CanvasChildNavigation final {
public:
    CanvasChildNavigation(QWidget* host, std::function<void(QUuid)> openQuestion);

    void show(const std::optional<canvasControlPlacement::Navigation>& navigation);

    CanvasNavigationButton* parentButton() const { return m_parentButton; }
    // Visible while the expanded question has exactly one child.
    CanvasNavigationButton* childButton() const { return m_childButton; }
    // Visible while it has several.
    CanvasNavigationMenuFrame* childMenu() const { return m_childMenu; }

private:
    std::function<void(QUuid)> m_openQuestion;
    QPointer<CanvasNavigationButton> m_parentButton;
    QPointer<CanvasNavigationButton> m_childButton;
    QPointer<CanvasNavigationMenuFrame> m_childMenu;
    std::optional<QUuid> m_parentID;
    std::optional<QUuid> m_childID;
};

} // namespace tovan
