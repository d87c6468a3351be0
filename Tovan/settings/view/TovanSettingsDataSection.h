#pragma once

#include "settings/model/SettingsProductInfo.h"
#include "settings/view/SettingsPalette.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tovan {

class SettingsPill;
class SettingsText;
class TovanSettingsUpdater;

// A disclosure row's colour and badge, looked up by its exact title: green and no badge otherwise.
SettingsHue privacyRowHue(const QString& title);
std::optional<QString> privacyRowBadge(const QString& title);

// An on/off switch that shows a value it is given and asks for a change instead of making it.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

Q_SIGNALS:
    void changeRequested(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
};

// One titled disclosure row: the icon tile, the title with its badge, the wrapping text.
class SettingsPrivacyRow : public QWidget {
    Q_OBJECT
public:
    SettingsPrivacyRow(const QString& title, const QString& symbol, const QString& text, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    SettingsHue hue() const { return m_hue; }
    std::optional<QString> badge() const { return m_badge; }
    QString text() const;

private:
    QString m_title;
    SettingsHue m_hue;
    std::optional<QString> m_badge;
    SettingsText* m_text;
};

// Data & Privacy: the policy link, how data is processed, what stays on this computer with the
// automatic update checks switch, and whom to ask.
class TovanSettingsDataSection : public QWidget {
    Q_OBJECT
public:
    using OpenURL = std::function<bool(const QUrl&)>;
    // `openURL` opens the policy page; the default browser when empty.
    TovanSettingsDataSection(TovanSettingsUpdater* updater, const SettingsProductInfo& product, OpenURL openURL = {},
                             QWidget* parent = nullptr);

    SettingsPill* readPolicyButton() const { return m_readPolicy; }
    QString policyCaption() const;
    SettingsSwitch* automaticChecksSwitch() const { return m_switch; }
    QList<SettingsPrivacyRow*> processingRows() const { return m_processingRows; }
    QList<SettingsPrivacyRow*> localRows() const { return m_localRows; }
    QString localCardTitle() const;
    QString contactText() const;
    QString automaticChecksCaption() const;

    static QString usageAndUpdatesText(const QString& updateHost);

private:
    void refresh();

    QPointer<TovanSettingsUpdater> m_updater;
    OpenURL m_openURL;
    SettingsProductInfo m_product;
    SettingsPill* m_readPolicy;
    SettingsText* m_policyCaption;
    SettingsSwitch* m_switch;
    SettingsText* m_switchCaption;
    QList<SettingsPrivacyRow*> m_processingRows;
    QList<SettingsPrivacyRow*> m_localRows;
    QString m_localTitle;
    SettingsText* m_contact;
};

} // namespace tovan
