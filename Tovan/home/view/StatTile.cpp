/*
 * Builds a dashboard card for one statistic: a tinted symbol and label, the total with its weekly
 * text, and a row of bars beneath. The tile's constructor reads the values once and hands them to
 * child widgets, so a tile keeps the figures it was built with. One tint is picked through
 * statTint and shared by symbol, label, weekly text and bars. The symbol and the bars hold it as a
 * semantic colour and resolve it against the colour scheme at each paint.
 */
#include "home/view/StatTile.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

SemanticColor statTint(homeDashboard::StatTileValues::Tint tint)
{
    using T = homeDashboard::StatTileValues::Tint;
    switch (tint) {
    case T::green: return SemanticColor::green;
    case T::blue: return SemanticColor::blue;
    case T::purple: return SemanticColor::purple;
    case T::red: return SemanticColor::red;
    case T::teal: return SemanticColor::teal;
    }
    // Reached only by a value outside the cases above. Leaving out a default lets the compiler
    // warn when a new tint is not handled.
    return SemanticColor::green;
}

SparkBars::SparkBars(QList<qint64> values, SemanticColor tint, QWidget* parent)
    : QWidget(parent), m_values(std::move(values)), m_tint(tint)
{
    // The bars stretch with the tile's width, while the height stays at the 25 points that
    // sizeHint also reports.
    setFixedHeight(25);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SparkBars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    // Both lists are derived from the same values, and the loop pairs them by index: the
    // rectangles give the geometry, the bars only the zero flag. Working them out at each paint
    // keeps them in step with the current size.
    const auto bars = homeDashboard::sparkBars(m_values, height());
    const auto rects = homeDashboard::sparkBarRects(m_values, QSizeF(size()));
    for (int i = 0; i < rects.size(); ++i) {
        // A zero value is drawn in faint grey instead of the tint, so an empty entry still holds
        // its place in the row.
        const QColor fill = bars[i].zero ? TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.12)
                                         : TovanPalette::color(m_tint, scheme);
        p.fillPath(kit::continuousRoundedRect(rects[i], 2), fill);
    }
}

namespace {

// The tile's symbol, drawn in its tint of the scheme it is shown in at every paint, so that a
// change of scheme reaches it.
class StatSymbol : public QWidget {
public:
    StatSymbol(QString name, SemanticColor tint, QWidget* parent) : QWidget(parent), m_name(std::move(name)), m_tint(tint)
    {
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        TovanSymbols::paint(&p, QRectF(rect()), m_name, TovanPalette::color(m_tint, colorSchemeOf(this)));
    }

private:
    QString m_name;
    SemanticColor m_tint;
};

} // namespace

StatTile::StatTile(const homeDashboard::StatTileValues& v, QWidget* parent) : DashboardCardSurface(parent)
{
    setObjectName(QStringLiteral("statTile"));
    const SemanticColor tint = statTint(v.tint);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(15, 15, 15, 15);
    inner->setSpacing(10);
    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(5);
    labelRow->addWidget(new StatSymbol(v.symbol, tint, this), 0, Qt::AlignVCenter);
    labelRow->addWidget(new ToneLabel(v.label, tint, TovanFonts::font(TextStyle::subheadline), this));
    labelRow->addStretch(1);
    inner->addLayout(labelRow);
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(7);
    auto* value = new ToneLabel(QLocale().toString(v.value), SemanticColor::label,
                                TovanFonts::font(29, FontWeight::bold, FontDesign::rounded), this);
    value->setObjectName(QStringLiteral("statValue"));
    m_weekly = new ToneLabel(homeDashboard::weeklyText(v.weekly), tint, TovanFonts::font(TextStyle::caption, FontWeight::bold),
                             this);
    m_weekly->setObjectName(QStringLiteral("statWeekly"));
    // Baseline alignment lets the 29-point total and the much smaller weekly caption stand on one
    // line of text.
    valueRow->addWidget(value, 0, Qt::AlignBaseline);
    valueRow->addWidget(m_weekly, 0, Qt::AlignBaseline);
    valueRow->addStretch(1);
    inner->addLayout(valueRow);
    inner->addWidget(new SparkBars(v.values, tint, this));
    // Equal stretches above and below keep the block vertically centred when the card is taller
    // than its contents.
    content()->addStretch(1);
    content()->addLayout(inner);
    content()->addStretch(1);
    setMinimumHeight(124 + kShadowMargin);
    setAccessibleName(homeDashboard::statTileAccessibleName(v));
}

QString StatTile::weeklyText() const
{
    return m_weekly->text();
}

} // namespace tovan
