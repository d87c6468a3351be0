/*
 * Shows a week of review counts as seven bars beside a total and up to three figures. The model's
 * effective review is read afresh on each measurement and paint, and its change signal triggers
 * both a new layout and a repaint. One width test picks between a single row and a column, and
 * heightForWidth and paintEvent both rely on it, so the height reserved suits the arrangement
 * drawn. The small height helpers feed both as well, which is why a gap changed in a paint method
 * must also change in its helper.
 */
#include "review/view/ReviewStatisticsPanel.h"

#include "foundation/CountedNoun.h"
#include "review/model/ReviewTabRules.h"
#include "review/model/WorkspaceReviewModel.h"
#include "review/view/ReviewPalette.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace reviewstatisticspanel {
constexpr double insetX = 22, insetY = 17;
constexpr double wideMinimumHeight = 68;
// wideAt adds these up to decide whether the row fits, and paintEvent places the parts with them.
constexpr double totalColumnWidth = 105, wideBarWidth = 42, barGap = 9, partGap = 28, spacerMinimum = 14;
constexpr double figureGap = 30, figureMinimumWidth = 68;
constexpr double narrowGap = 17;
// Index 0 is Monday, the same order in which paintBars walks the weekly counts and compares with
// todayIndex.
const QString dayLetters[7] = {QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("T"),
                               QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("S")};

// Made once: the panel measures and draws with them on every layout and paint.
const QFont& headlineFont()
{
    // A function-local static is built at the first call, when a panel is measured or drawn, not
    // while the program is loading.
    static const QFont font = TovanFonts::font(TextStyle::headline);
    return font;
}
const QFont& captionFont()
{
    static const QFont font = TovanFonts::font(TextStyle::caption);
    return font;
}
const QFont& caption2Font()
{
    static const QFont font = TovanFonts::font(TextStyle::caption2);
    return font;
}
const QFont& valueFont()
{
    static const QFont font = TovanFonts::font(TextStyle::title3, FontWeight::bold);
    return font;
}
double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }
double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }
} // namespace reviewstatisticspanel

using namespace reviewstatisticspanel;

ReviewStatisticsPanel::ReviewStatisticsPanel(WorkspaceReviewModel* model, QWidget* parent)
    : ReviewPanel(parent), m_model(model)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    // Without this flag in the size policy a parent layout would not ask heightForWidth and the
    // column could be given the wrong height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_model)
        connect(m_model, &WorkspaceReviewModel::effectiveChanged, this, [this] {
            // New numbers can widen the figures enough to tip the panel from row to column, which
            // changes its height, so a repaint alone would not do.
            updateGeometry();
            update();
        });
}

QList<ReviewStatisticsPanel::Figure> ReviewStatisticsPanel::figures() const
{
    // Without a model there are no figures; the callers cope with the empty list, and the total
    // reads 0.
    if (!m_model)
        return {};
    const EffectiveWorkspaceReview& effective = m_model->effective();
    return {{ReviewTabRules::retentionText(effective.stats.retentionPercent), QStringLiteral("retention")},
            {ReviewTabRules::streakText(effective.stats.streakDays), QStringLiteral("streak")},
            {QString::number(effective.cards.size()),
             pluralNoun(effective.cards.size(), QStringLiteral("card"), QStringLiteral("cards"))
                 + QStringLiteral(" total")}};
}

QString ReviewStatisticsPanel::totalText() const
{
    const qint64 total = m_model ? ReviewTabRules::weeklyTotal(m_model->effective().stats.weeklyReviews) : 0;
    return QStringLiteral("%1 reviewed").arg(total);
}

QStringList ReviewStatisticsPanel::figureTexts() const
{
    QStringList texts;
    for (const Figure& figure : figures())
        texts << figure.value << figure.label;
    return texts;
}

int ReviewStatisticsPanel::todayIndex() const
{
    // An injected date source takes precedence over the system date.
    return ReviewTabRules::todayIndex(m_today ? m_today() : QDate::currentDate());
}

double ReviewStatisticsPanel::barsRowHeight() const
{
    // The 7 is the space between bars and day letters; paintBars adds the same amount to find the
    // top of the letters.
    return ReviewTabRules::barTrack + 7 + lineHeight(caption2Font());
}

double ReviewStatisticsPanel::figuresHeight() const
{
    return lineHeight(valueFont()) + 3 + lineHeight(captionFont());
}

double ReviewStatisticsPanel::totalColumnHeight() const
{
    return lineHeight(headlineFont()) + 4 + lineHeight(captionFont());
}

namespace reviewstatisticspanel {
// Each column is as wide as its wider text but at least 68, so three short figures take 3 * 68 + 2
// * 30 = 264. The inner max keeps an empty list from yielding a negative gap.
double figuresWidth(const QList<std::pair<QString, QString>>& items)
{
    double width = 0;
    for (const auto& [value, label] : items)
        width += std::max({figureMinimumWidth, textWidth(valueFont(), value), textWidth(captionFont(), label)});
    return width + figureGap * std::max<qsizetype>(items.size() - 1, 0);
}
} // namespace reviewstatisticspanel

bool ReviewStatisticsPanel::isWide() const
{
    return wideAt(width());
}

// Takes the width as a parameter so that heightForWidth can ask about widths the panel does not
// have yet.
bool ReviewStatisticsPanel::wideAt(double width) const
{
    if (!ReviewTabRules::statisticsWide(width))
        return false;
    QList<std::pair<QString, QString>> items;
    for (const Figure& figure : figures())
        items.append({figure.value, figure.label});
    // The row must also hold what it draws: the fixed parts, the spacer's minimum and the figures.
    const double ideal = totalColumnWidth + partGap + 7 * wideBarWidth + 6 * barGap + partGap + spacerMinimum
        + partGap + figuresWidth(items);
    // With three figures at their minimum the row needs 105 + 28 + 294 + 54 + 28 + 14 + 28 + 264 =
    // 815, so the panel must be at least 859 wide; longer texts raise that.
    return ideal <= width - 2 * insetX;
}

int ReviewStatisticsPanel::heightForWidth(int width) const
{
    double content;
    if (wideAt(width))
        content = std::max({wideMinimumHeight, barsRowHeight(), figuresHeight(), totalColumnHeight()});
    else
        content = totalColumnHeight() + narrowGap + barsRowHeight() + narrowGap + 1 + narrowGap + figuresHeight();
    // Rounded up, because font heights can be fractional and rounding down would cut into the
    // bottom inset.
    return int(std::ceil(content + 2 * insetY));
}

QSize ReviewStatisticsPanel::sizeHint() const
{
    // 800 is only a nominal width. Three figures need at least 859 for the row, so with a model
    // this is the height of the column.
    return QSize(800, heightForWidth(800));
}

QSize ReviewStatisticsPanel::minimumSizeHint() const
{
    // The height follows the width (heightForWidth); a minimum taken at some other width would
    // only make the scroll area taller than its content.
    return QSize(0, 0);
}

void ReviewStatisticsPanel::paintTotal(QPainter& painter, const QPointF& topLeft, ColorScheme scheme)
{
    painter.setFont(headlineFont());
    painter.setPen(TovanPalette::color(SemanticColor::label, scheme));
    QFontMetricsF headline(headlineFont());
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + headline.ascent()), QStringLiteral("This week"));
    painter.setFont(captionFont());
    painter.setPen(TovanPalette::color(SemanticColor::secondaryLabel, scheme));
    // The 4 between the lines is also counted in totalColumnHeight.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + headline.height() + 4 + QFontMetricsF(captionFont()).ascent()),
                     totalText());
}

void ReviewStatisticsPanel::paintBars(QPainter& painter, const QRectF& row, double barWidth, ColorScheme scheme)
{
    const QList<qint64> weekly = m_model ? m_model->effective().stats.weeklyReviews : QList<qint64>{};
    // Read once before the loop, so midnight passing during a paint cannot highlight two days or
    // none.
    const int today = todayIndex();
    const QColor idle = TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.14);
    const QColor letter = TovanPalette::color(SemanticColor::tertiaryLabel, scheme);
    // Emptied first, so the list holds just the seven bars of the latest paint instead of growing
    // with each one.
    m_paintedBars.clear();
    painter.setFont(caption2Font());
    const QFontMetricsF metrics(caption2Font());
    for (int i = 0; i < 7; ++i) {
        const double x = row.left() + i * (barWidth + barGap);
        const double h = ReviewTabRules::barHeight(weekly, i);
        // The bars stand on a common base: a shorter one starts lower in the track, and its bottom
        // edge stays at row.top() + barTrack.
        const QRectF bar(x, row.top() + ReviewTabRules::barTrack - h, barWidth, h);
        m_paintedBars << bar;
        painter.fillPath(kit::continuousRoundedRect(bar, 4), i == today ? ReviewPalette::green() : idle);
        painter.setPen(letter);
        const double letterTop = row.top() + ReviewTabRules::barTrack + 7;
        painter.drawText(QRectF(x, letterTop, barWidth, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         dayLetters[i]);
    }
}

void ReviewStatisticsPanel::paintFigures(QPainter& painter, const QPointF& topLeft, double height, ColorScheme scheme)
{
    const QFontMetricsF value(valueFont()), label(captionFont());
    // Centres the figures in the height given. A row 68 high with figures 38 high starts them 15
    // down; the column passes figuresHeight itself, so the offset is 0.
    const double top = topLeft.y() + (height - figuresHeight()) / 2;
    double x = topLeft.x();
    for (const Figure& figure : figures()) {
        // Must stay the same rule as in figuresWidth, which the row uses to find the left edge;
        // otherwise the last figure would miss the right inset.
        const double w = std::max({figureMinimumWidth, value.horizontalAdvance(figure.value),
                                   label.horizontalAdvance(figure.label)});
        painter.setFont(valueFont());
        painter.setPen(TovanPalette::color(SemanticColor::label, scheme));
        painter.drawText(QRectF(x, top, w, value.height()), Qt::AlignHCenter | Qt::AlignTop, figure.value);
        painter.setFont(captionFont());
        painter.setPen(TovanPalette::color(SemanticColor::secondaryLabel, scheme));
        painter.drawText(QRectF(x, top + value.height() + 3, w, label.height()), Qt::AlignHCenter | Qt::AlignTop,
                         figure.label);
        x += w + figureGap;
    }
}

void ReviewStatisticsPanel::paintEvent(QPaintEvent* event)
{
    // The base class paints first so that its drawing lies underneath, and before the painter
    // below is opened, since a widget takes only one active painter at a time.
    ReviewPanel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    const QRectF content = QRectF(rect()).adjusted(insetX, insetY, -insetX, -insetY);
    if (isWide()) {
        const double rowHeight = content.height();
        const double midY = content.top() + rowHeight / 2;
        paintTotal(painter, QPointF(content.left(), midY - totalColumnHeight() / 2), scheme);
        const double barsLeft = content.left() + totalColumnWidth + partGap;
        // The total, bars and figures are each centred on the row's middle, so parts of different
        // height line up.
        paintBars(painter, QRectF(barsLeft, midY - barsRowHeight() / 2, 7 * wideBarWidth + 6 * barGap, barsRowHeight()),
                  wideBarWidth, scheme);
        QList<std::pair<QString, QString>> items;
        for (const Figure& figure : figures())
            items.append({figure.value, figure.label});
        // The figures are set from the right edge inwards, which leaves all spare width between
        // them and the bars.
        paintFigures(painter, QPointF(content.right() - figuresWidth(items), content.top()), rowHeight, scheme);
        return;
    }
    double y = content.top();
    paintTotal(painter, QPointF(content.left(), y), scheme);
    y += totalColumnHeight() + narrowGap;
    // In the column the bars stretch to fill the width: a content width of 404 gives (404 - 54) /
    // 7 = 50 each. Below 54 the result would be negative, so it stops at 0.
    const double barWidth = std::max(0.0, (content.width() - 6 * barGap) / 7);
    paintBars(painter, QRectF(content.left(), y, content.width(), barsRowHeight()), barWidth, scheme);
    y += barsRowHeight() + narrowGap;
    painter.fillRect(QRectF(content.left(), y, content.width(), 1), TovanPalette::color(SemanticColor::separator, scheme));
    // The steps of y mirror the column sum in heightForWidth; a gap added here alone would push
    // the figures out of the panel.
    y += 1 + narrowGap;
    paintFigures(painter, QPointF(content.left(), y), figuresHeight(), scheme);
}

} // namespace tovan
