/*
 * Fills a generic dropdown with notebooks and translates between its string ids and the UUIDs its
 * owner works with. The constructor and setNotebooks() both build a whole new configuration
 * through configurationFor(); m_select keeps the owner's callback so that a rebuilt menu still
 * reports to it.
 */
#include "ui-kit/NotebookFilterMenuButton.h"

#include "foundation/UuidText.h"

namespace tovan {

QString NotebookFilterMenuButton::dropdownID(const QUuid& id)
{
    // Options and selection both get their ids here, so the two spellings match, and uuid::parse()
    // turns them back on selection.
    return uuid::lower(id);
}

TovanDropdownMenuConfiguration NotebookFilterMenuButton::configurationFor(const QList<NotebookFilterMenuOption>& options,
                                                                          const std::optional<QUuid>& selectedID,
                                                                          Select select)
{
    const QString all = tr("All notebooks");
    TovanDropdownMenuConfiguration c;
    for (const auto& notebook : options) {
        TovanDropdownMenuOption o;
        o.id = dropdownID(notebook.id);
        o.title = notebook.title;
        o.symbol = QStringLiteral("book.closed");
        c.options.append(o);
    }
    if (selectedID)
        c.selectedIDs = {dropdownID(*selectedID)};
    c.title = all;
    // A selected notebook missing from the options leaves the title at "All notebooks", though its
    // id stays in selectedIDs.
    if (selectedID) {
        const auto it = std::find_if(options.cbegin(), options.cend(), [&](const auto& o) { return o.id == *selectedID; });
        if (it != options.cend())
            c.title = it->title;
    }
    c.triggerSymbol = QStringLiteral("book.closed");
    TovanDropdownMenuOption clear;
    clear.id = QStringLiteral("all-notebooks");
    clear.title = all;
    clear.symbol = QStringLiteral("books.vertical");
    c.clearOption = clear;
    c.allowsMultipleSelection = false;
    c.closesOnSelection = true;
    c.maximumVisibleRows = 8;
    c.triggerAppearance = TovanDropdownTriggerAppearance::bordered();
    c.preferredMenuWidth = 200;
    c.preferredRowHeight = 34;
    c.menuOuterPadding = 4;
    c.menuAlignment = TovanDropdownMenuAlignment::leading;
    c.menuPlacement = TovanDropdownMenuPlacement::automatic;
    c.accessibilityLabel = tr("Filter notes by notebook");
    c.select = [select = std::move(select)](const std::optional<QString>& id) {
        if (!select)
            return;
        // A string that is not a UUID is passed on as "all notebooks".
        select(id ? uuid::parse(*id) : std::nullopt);
    };
    return c;
}

// The base class is built before m_select exists, so it is given a copy of the parameter, which is
// moved into the member afterwards.
NotebookFilterMenuButton::NotebookFilterMenuButton(QList<NotebookFilterMenuOption> options, std::optional<QUuid> selectedID,
                                                   Select select, QWidget* parent)
    : TovanDropdownMenuButton(configurationFor(options, selectedID, select), parent)
    , m_select(std::move(select))
{
}

void NotebookFilterMenuButton::setNotebooks(QList<NotebookFilterMenuOption> options, std::optional<QUuid> selectedID)
{
    setConfiguration(configurationFor(options, selectedID, m_select));
}

} // namespace tovan
