#pragma once

#include "settings/model/TovanSettingsSection.h"

#include <QAbstractButton>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace tovan {

class SettingsAccountAvatar;
class SettingsSidebarRow;
class SettingsSymbolTile;
class SettingsText;

// Which entry shows the hover background: the hovered one while any is hovered, else the focused
// one, and never the selected one.
std::optional<TovanSettingsSection> settingsSidebarHighlight(TovanSettingsSection selection,
                                                             std::optional<TovanSettingsSection> hovered,
                                                             std::optional<TovanSettingsSection> focused);

// The settings sidebar column: one entry per section, then the account card at the bottom. It keeps
// the hovered and focused entries; the selection belongs to the settings view, which it asks to
// change. Backgrounds slide between entries over 0.12 s, at once under reduce motion.
class SettingsSidebar : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSidebar(QWidget* parent = nullptr);

    TovanSettingsSection selection() const { return m_selection; }
    // Sets what is shown as selected; animated unless `animated` is false or motion is reduced.
    void setSelection(TovanSettingsSection section, bool animated);
    std::optional<TovanSettingsSection> hoveredSection() const { return m_hovered; }
    std::optional<TovanSettingsSection> focusedSection() const { return m_focused; }
    std::optional<TovanSettingsSection> highlightedSection() const
    {
        return settingsSidebarHighlight(m_selection, m_hovered, m_focused);
    }
    void setSavedName(const QString& savedName);

    SettingsSidebarRow* row(TovanSettingsSection section) const;
    QAbstractButton* accountCard() const { return m_accountCard; }
    // Where the two backgrounds stand now (in this widget), for tests and pictures.
    QRectF selectedBackground() const;
    std::optional<QRectF> highlightBackground() const;
    bool isAnimating() const;

    static constexpr int width = 200;

Q_SIGNALS:
    // An entry was clicked or activated; the account card asks without animation.
    void selectionRequested(TovanSettingsSection section, bool animated);
    void highlightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SettingsSidebarRow;
    void rowHovered(TovanSettingsSection section);
    void rowFocusChanged(TovanSettingsSection section, bool focused);
    void setHovered(std::optional<TovanSettingsSection> section);
    void refreshRows();
    QRectF backgroundFor(TovanSettingsSection section) const;
    void slide(QVariantAnimation& animation, const QRectF& to, bool animated);

    TovanSettingsSection m_selection = TovanSettingsSection::account;
    std::optional<TovanSettingsSection> m_hovered;
    std::optional<TovanSettingsSection> m_focused;
    QList<SettingsSidebarRow*> m_rows;
    QAbstractButton* m_accountCard;
    SettingsAccountAvatar* m_avatar;
    SettingsText* m_accountName;
    QVariantAnimation m_selectedSlide;
    QVariantAnimation m_highlightSlide;
    std::optional<TovanSettingsSection> m_shownHighlight; // what the highlight rect belongs to
};

// One sidebar entry: the section's tile and title on a 32-point row, a focusable plain button.
class SettingsSidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsSidebarRow(TovanSettingsSection section, SettingsSidebar* sidebar);
    TovanSettingsSection section() const { return m_section; }
    void setSelectedLook(bool selected);
    bool isSelectedLook() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TovanSettingsSection m_section;
    SettingsSidebar* m_sidebar;
    bool m_selected = false;
};

} // namespace tovan
