#pragma once

#include "ui-kit/TovanDropdownMenuButton.h"

#include <QUuid>

namespace tovan {

struct NotebookFilterMenuOption {
    QUuid id;
    QString title;
};

// Narrows a workspace's notes to one notebook or shows them all: a bordered single-selection dropdown
// with an "All notebooks" row, speaking notebook ids to its caller.
class NotebookFilterMenuButton : public TovanDropdownMenuButton {
    Q_OBJECT
public:
    using Select = std::function<void(const std::optional<QUuid>&)>;
    NotebookFilterMenuButton(QList<NotebookFilterMenuOption> options, std::optional<QUuid> selectedID, Select select,
                             QWidget* parent = nullptr);

    void setNotebooks(QList<NotebookFilterMenuOption> options, std::optional<QUuid> selectedID);

    // The dropdown fields for a list and selection (pure; also used by tests).
    static TovanDropdownMenuConfiguration configurationFor(const QList<NotebookFilterMenuOption>& options,
                                                           const std::optional<QUuid>& selectedID, Select select);
    static QString dropdownID(const QUuid& id);

private:
    Select m_select;
};

} // namespace tovan
