/*
 * Builds one usage tile from texts that are fixed at construction and paints its tinted backdrop.
 * The constructor stacks a badge and caption row, the value and the note in a column, and the
 * child widgets then draw themselves over what paintEvent fills. The hue ties the parts together:
 * its strong colour goes to the badge, caption and value, its soft one to the badge and the
 * backdrop.
 */
#include "settings/view/UsageMetric.h"

#include "settings/view/SettingsCard.h"
#include "settings/view/SettingsSectionHeader.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

UsageMetric::UsageMetric(SettingsHue hue, const QString& symbol, const QString& title, const QString& value,
                         const QString& note, QWidget* parent)
    : QWidget(parent), m_hue(hue), m_symbol(symbol)
{
    const SettingsColor strong = settingsHue::color(hue);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(7);

    auto* top = new QHBoxLayout;
    top->setSpacing(7);
    auto* badge = new SettingsSymbolTile(24, 7, 11, this);
    badge->setLook(symbol, strong, settingsHue::softColor(hue));
    top->addWidget(badge, 0, Qt::AlignVCenter);
    // The upper-cased text is what the label stores, so caption() returns that form, while the
    // accessible name below keeps the title as it was given.
    m_caption = new SettingsText(title.toUpper(), strong, 9.5, FontWeight::semibold, this);
    QFont captionFont = m_caption->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_caption->setFont(captionFont);
    m_caption->setWordWrap(false);
    // Ignoring the width hint keeps a long caption from forcing the tile wider than its share of
    // the row.
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_caption, 1, Qt::AlignVCenter);
    column->addLayout(top);

    m_value = new SettingsText(value, strong, 21, FontWeight::bold, this);
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_value);

    m_note = new SettingsText(note, SettingsPalette::mutedInk(), 11, FontWeight::regular, this);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_note->setFixedHeight(noteHeight);
    m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_note);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    setAccessibleDescription(value);
}

QString UsageMetric::caption() const { return m_caption->text(); }
QString UsageMetric::value() const { return m_value->text(); }
QString UsageMetric::note() const { return m_note->text(); }

void UsageMetric::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor soft = settingsHue::softColor(m_hue).resolve(this);
    // The half-pixel inset keeps the one-pixel outline, which is centred on its path, inside the
    // widget instead of clipped at the edge.
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13);
    QColor wash = soft;
    // Only the fill is thinned; the outline keeps the soft colour's own alpha and so stays visible
    // against it.
    wash.setAlphaF(0.4);
    p.fillPath(shape, wash);
    p.setPen(QPen(soft, 1));
    p.drawPath(shape);
}

} // namespace tovan
