#pragma once

#include "settings/view/SettingsPalette.h"

#include <QWidget>

namespace tovan {

class SettingsText;

// One figure tile of the AI usage: a badge and the upper-case caption, the value, and a note kept
// to a two-line box so tiles with one and two lines stand equally high. Tinted by its hue.
class UsageMetric : public QWidget {
    Q_OBJECT
public:
    UsageMetric(SettingsHue hue, const QString& symbol, const QString& title, const QString& value, const QString& note,
                QWidget* parent = nullptr);
    SettingsHue hue() const { return m_hue; }
    QString symbol() const { return m_symbol; }
    QString caption() const;
    QString value() const;
    QString note() const;
    static constexpr int noteHeight = 28;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsHue m_hue;
    QString m_symbol;
    SettingsText* m_caption;
    SettingsText* m_value;
    SettingsText* m_note;
};

} // namespace tovan
