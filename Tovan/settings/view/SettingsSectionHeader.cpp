/*
 * Gives each settings section its colour family and shows the section at the top of the detail
 * pane. setSection looks up the hue, hands its strong and soft colours to the tile, then fills the
 * title and subtitle. The tile stores light and dark pairs and resolves them only while painting,
 * so a change of scheme needs a repaint but no new setLook call.
 */
#include "settings/view/SettingsSectionHeader.h"

#include "settings/view/SettingsCard.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

SettingsHue settingsSectionHue(TovanSettingsSection section)
{
    // There is no default case, so a compiler can warn when a new section lacks a hue; the return
    // after the switch is reached only by a value outside the enumerators.
    switch (section) {
    case TovanSettingsSection::account: return SettingsHue::green;
    case TovanSettingsSection::usage: return SettingsHue::violet;
    case TovanSettingsSection::data: return SettingsHue::indigo;
    case TovanSettingsSection::about: return SettingsHue::amber;
    }
    return SettingsHue::green;
}

SettingsSymbolTile::SettingsSymbolTile(double side, double cornerRadius, double glyphSize, QWidget* parent)
    : QWidget(parent), m_side(side), m_radius(cornerRadius), m_glyph(glyphSize)
{
    // The widget's size is cut to whole points while painting uses the side as given, so the two
    // agree for whole sides such as 30.
    setFixedSize(int(side), int(side));
    // Clicks on the tile go to the widget underneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsSymbolTile::setLook(const QString& symbol, SettingsColor glyph, SettingsColor fill)
{
    m_symbol = symbol;
    m_glyphColor = glyph;
    m_fill = fill;
    update();
}

void SettingsSymbolTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, m_side, m_side);
    p.fillPath(kit::continuousRoundedRect(square, m_radius), m_fill.resolve(this));
    const double g = m_glyph;
    // Centred by splitting the space left over: side 30 and glyph 16 leave a margin of 7 all
    // round.
    TovanSymbols::paint(&p, QRectF((m_side - g) / 2, (m_side - g) / 2, g, g), m_symbol, m_glyphColor.resolve(this));
}

SettingsSectionHeader::SettingsSectionHeader(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    // 20 above, 16 below, 22 leading and 57 trailing (clear of the close button).
    layout->setContentsMargins(22, 20, 57, 16);
    layout->setSpacing(12);
    m_tile = new SettingsSymbolTile(30, 11, 16, this);
    layout->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = TovanFonts::font(16, FontWeight::semibold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    m_title->setFont(titleFont);
    m_subtitle = new SettingsText(QString(), SettingsPalette::mutedInk(), 12, FontWeight::regular, this);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    layout->addLayout(texts, 1);
    // Has to come last, because it writes to the tile, the title and the subtitle created above.
    setSection(TovanSettingsSection::account);
}

void SettingsSectionHeader::setSection(TovanSettingsSection section)
{
    const SettingsHue hue = settingsSectionHue(section);
    m_tile->setLook(settingsSection::symbolName(section), settingsHue::color(hue), settingsHue::softColor(hue));
    m_title->setText(settingsSection::headerTitle(section));
    m_subtitle->setText(settingsSection::subtitle(section));
}

QString SettingsSectionHeader::title() const { return m_title->text(); }
QString SettingsSectionHeader::subtitle() const { return m_subtitle->text(); }

} // namespace tovan
