#pragma once

#include "settings/model/SettingsProductInfo.h"
#include "settings/model/TovanSettingsSection.h"
#include "settings/view/TovanSettingsAccountSection.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace tovan {

class SettingsPill;
class SettingsSectionHeader;
class SettingsSidebar;
class TovanSettingsModel;
class TovanSettingsUpdater;

// The two panes of settings: the sidebar of sections and the selected section under its header,
// with the close button in the corner. Choosing AI Usage loads the usage; leaving it cancels that.
class TovanSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> close;           // closes the dialog
        std::function<void()> signOut;         // the root's sign-out, run after close
        std::function<void()> showDiagnostics; // carried; no section runs it
    };

    // `updater` is the application's (none: no check is offered and the switch stays off).
    TovanSettingsView(TovanSettingsModel* model, TovanSettingsAccountSection::Account account, Actions actions,
                      std::shared_ptr<TovanSettingsUpdater> updater = nullptr, QWidget* parent = nullptr,
                      SettingsProductInfo product = SettingsProductInfo::current());
    ~TovanSettingsView() override;

    TovanSettingsModel* model() const { return m_model; }
    TovanSettingsSection selection() const { return m_selection; }
    void select(TovanSettingsSection section, bool animated = true);
    std::optional<TovanSettingsSection> hoveredSection() const;
    std::optional<TovanSettingsSection> focusedSection() const;
    // Cancels the selection task (the dialog does so when it starts to close).
    void cancelTasks();

    SettingsSidebar* sidebar() const { return m_sidebar; }
    SettingsSectionHeader* sectionHeader() const { return m_header; }
    SettingsPill* closeButton() const { return m_close; }
    QWidget* sectionContent() const { return m_section; }
    TovanSettingsAccountSection* accountSection() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    static constexpr int maximumColumnWidth = 640;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showSection();
    void runSelectionTask();

    TovanSettingsModel* m_model;
    TovanSettingsAccountSection::Account m_account;
    Actions m_actions;
    std::shared_ptr<TovanSettingsUpdater> m_updater;
    SettingsProductInfo m_product;
    TovanSettingsSection m_selection = TovanSettingsSection::account;
    SettingsSidebar* m_sidebar;
    SettingsSectionHeader* m_header;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    QHBoxLayout* m_row;
    QPointer<QWidget> m_section;
    SettingsPill* m_close;
    QWidget* m_outline;
    std::stop_source m_selectionTask{std::nostopstate};
};

} // namespace tovan
