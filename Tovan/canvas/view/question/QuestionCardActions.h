#pragma once

#include "contracts/canvas/CanvasDeleteMode.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "ui-kit/DestructiveDeleteConfirmationView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace tovan {



namespace questionCardActions {

// "Delete branch", "Promote children", "Detach children": the menu item, the sheet's title and its
// confirm button.
QString deleteTitle(CanvasDeleteMode mode);
QString deleteMessage(CanvasDeleteMode mode);

struct MenuCallbacks {
    std::function<void()> editQuestion;
    std::function<void()> reanswer;
    std::function<void(CanvasEdgeType)> branch;
    std::function<void(CanvasDeleteMode)> chooseDelete;
};

// The card's context menu: "Edit question", "Re-answer", the "Start branch" submenu, a divider and
// one item per delete mode.
QMenu* makeContextMenu(const MenuCallbacks& callbacks, QWidget* parent);

} // namespace questionCardActions

// The delete mode waiting for confirmation and the sheet that asks for it. A present mode shows the
// sheet over `host`; confirming clears the mode and then deletes in the mode the sheet was built
// with; any other way out only clears the mode.
class QuestionDeleteConfirmation : public QObject {
    Q_OBJECT
public:
    QuestionDeleteConfirmation(QWidget* host, std::function<void(CanvasDeleteMode)> deleteQuestion);
    ~QuestionDeleteConfirmation() override;

    std::optional<CanvasDeleteMode> deleteMode() const { return m_mode; }
    void setDeleteMode(std::optional<CanvasDeleteMode> mode);
    DestructiveDeleteConfirmationView* sheet() const { return m_sheet; }

signals:
    void deleteModeChanged();

private:
    void sheetFinished();

    QPointer<QWidget> m_host;
    std::function<void(CanvasDeleteMode)> m_delete;
    std::optional<CanvasDeleteMode> m_mode;
    QPointer<DestructiveDeleteConfirmationView> m_sheet;
};

} // namespace tovan
