#pragma once

#include "settings/view/SettingsPalette.h"
#include "ui-kit/TovanFonts.h"

#include <QLabel>
#include <QWidget>

class QPainterPath;
class QVBoxLayout;

namespace tovan {

// A settings card: its rows stacked without spacing on the surface colour, inside a rounded
// rectangle of radius 14 with a one-point border of the caller's colour. The card adds no inset.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCard(SettingsColor borderColor, QWidget* parent = nullptr);
    void addRow(QWidget* row);
    QVBoxLayout* rows() const { return m_rows; }
    const SettingsColor& borderColor() const { return m_border; }
    static constexpr double cornerRadius = 14;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    SettingsColor m_border;
    QVBoxLayout* m_rows;
    QWidget* m_outline;
};

// The rounded shape of the card that holds `widget`, in the widget's coordinates (its own rectangle
// when no card holds it): a row that fills its own background fills this, and keeps the card's corners.
QPainterPath enclosingCardShape(const QWidget* widget);

// A plain area filled with one of the kit's colours, inside the corners of its card.
class SettingsFill : public QWidget {
    Q_OBJECT
public:
    explicit SettingsFill(SettingsColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(color) {}
    const SettingsColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsColor m_color;
};

// A card's title strip (12.5 bold, inset 18 × 13, on the canvas colour) with the divider below it.
class SettingsCardHeader : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCardHeader(const QString& title, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title;
};

// A horizontal rule, inset by `inset` on both sides.
class SettingsDivider : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDivider(int inset, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_inset;
};

// A plain text in one of the kit's colours, resolved when painted, so a scheme change only
// repaints. A pixel size of 0 keeps the inherited font.
class SettingsText : public QLabel {
    Q_OBJECT
public:
    SettingsText(const QString& text, SettingsColor color, double pixelSize = 0, FontWeight weight = FontWeight::regular,
                 QWidget* parent = nullptr);
    void setColor(SettingsColor color);
    const SettingsColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    SettingsColor m_color;
};

// The two columns of one label/value row: the label 108 wide in the secondary text colour, the value
// filling the rest, 20 apart, padded 18 across and 14 down. The value keeps its own font.
QWidget* infoRow(const QString& label, QWidget* value, QWidget* parent = nullptr);

} // namespace tovan
