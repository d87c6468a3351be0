#pragma once

#include "settings/model/SettingsProductInfo.h"
#include "settings/view/SettingsPalette.h"

#include <QPointer>
#include <QWidget>

namespace tovan {

class SettingsPill;
class SettingsText;
class TovanSettingsUpdater;

// The gradient behind a highlighted card: the hue's soft colour at the top-leading corner fading
// into the canvas colour at 78 % of the way to the bottom-trailing one.
class SettingsCardWash : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCardWash(SettingsHue hue, QWidget* parent = nullptr) : QWidget(parent), m_hue(hue) {}
    SettingsHue hue() const { return m_hue; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsHue m_hue;
};

// About: the identity card with "Check for updates" (enabled while the updater can check), and the
// version and build of this build.
class TovanSettingsAboutSection : public QWidget {
    Q_OBJECT
public:
    // Without an updater the check is never offered.
    TovanSettingsAboutSection(TovanSettingsUpdater* updater, const SettingsProductInfo& product, QWidget* parent = nullptr);
    SettingsPill* checkForUpdatesButton() const { return m_check; }
    // Why the check cannot run now; empty while it can.
    QString checkUnavailableText() const;
    static QString notConfiguredText() { return QStringLiteral("Updates aren\u2019t configured for this build."); }
    static QString checkRunningText() { return QStringLiteral("An update check is already running."); }
    QString versionText() const;
    QString buildText() const;
    SettingsCardWash* identityWash() const { return m_wash; }

private:
    void refresh();

    QPointer<TovanSettingsUpdater> m_updater;
    SettingsPill* m_check;
    SettingsText* m_checkReason;
    SettingsText* m_version;
    SettingsText* m_build;
    SettingsCardWash* m_wash;
};

} // namespace tovan
