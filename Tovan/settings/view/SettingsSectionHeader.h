#pragma once

#include "settings/model/TovanSettingsSection.h"
#include "settings/view/SettingsPalette.h"

#include <QWidget>

class QLabel;

namespace tovan {

class SettingsText;
class SettingsSymbolTile;

// The section's colour family in the sidebar and the header.
SettingsHue settingsSectionHue(TovanSettingsSection section);

// A symbol centred on a rounded tile: used by the sidebar rows and the header.
class SettingsSymbolTile : public QWidget {
    Q_OBJECT
public:
    SettingsSymbolTile(double side, double cornerRadius, double glyphSize, QWidget* parent = nullptr);
    void setLook(const QString& symbol, SettingsColor glyph, SettingsColor fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_side, m_radius, m_glyph;
    QString m_symbol;
    SettingsColor m_glyphColor, m_fill;
};

// The top of the detail pane: the section's tile, its title and its subtitle.
class SettingsSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSectionHeader(QWidget* parent = nullptr);
    void setSection(TovanSettingsSection section);
    QString title() const;
    QString subtitle() const;

private:
    SettingsSymbolTile* m_tile;
    QLabel* m_title;
    SettingsText* m_subtitle;
};

} // namespace tovan
