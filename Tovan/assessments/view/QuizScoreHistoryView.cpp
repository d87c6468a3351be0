/*
 * Shows past quiz attempts twice over, as a line chart of their scores and as a scrolling strip of
 * chips beneath it. The view builds both from one list and marks the current attempt in each by
 * its ID; a click on a point or a chip ends in the same callback with that attempt's entry. Chart
 * geometry comes from the static scoreY and chartPoints, which placement of the buttons and
 * painting share. The chart paints grid, line and marks itself, while transparent buttons over the
 * marks take clicks and focus.
 */
#include "assessments/view/QuizScoreHistoryView.h"

#include "assessments/view/QuizCard.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "foundation/CountedNoun.h"
#include "foundation/LocaleDates.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace quizscorehistory_detail {
// The left margin holds the scale numbers, which are centred on x = 11. The other margins exceed
// half a point box (8), so a point at 0 or 100, or at the last attempt, keeps its whole button
// inside the chart.
constexpr double kLeft = 28;
constexpr double kRight = 12;
constexpr double kTop = 14;
constexpr double kBottom = 14;
constexpr int kPointBox = 16;
constexpr double kCurrentDiameter = 12;
constexpr double kOtherDiameter = 10;

// The mark of a point, drawn once per kind, scheme and pixel ratio: a red disc for the current
// entry, a red ring on the window colour for the others.
QPixmap pointMark(bool current, const QColor& red, const QColor& window, qreal dpr)
{
    // The key holds everything the pixels depend on, so a scheme change or a move to another
    // screen makes a new mark instead of reusing a wrong one. The cache has no lock: call this on
    // the GUI thread, as QPixmap expects.
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1 %2 %3 %4").arg(current).arg(red.rgba()).arg(window.rgba()).arg(dpr);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    // Sized in device pixels but drawn in logical ones: at ratio 2 the pixmap is 32 by 32 while
    // the painter still works in 16 by 16.
    QPixmap mark(QSize(kPointBox, kPointBox) * dpr);
    mark.setDevicePixelRatio(dpr);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    const double d = current ? kCurrentDiameter : kOtherDiameter;
    painter.setBrush(current ? red : window);
    painter.setPen(QPen(red, 2));
    // The pen straddles the edge, adding 1 on each side: the 12 wide disc covers 1 to 15 of the
    // box and the 10 wide ring 2 to 14. The ring's opaque middle hides the chart line running
    // under it.
    painter.drawEllipse(QRectF(kPointBox / 2.0 - d / 2, kPointBox / 2.0 - d / 2, d, d));
    painter.end();
    cache.insert(key, mark);
    return mark;
}

// A point of the chart: the button over its mark (the chart draws the marks, so that a chart of
// many points paints quickly); it draws only its focus ring.
class ScorePoint : public QAbstractButton {
public:
    ScorePoint(bool current, QWidget* parent) : QAbstractButton(parent), m_current(current)
    {
        // Focus comes by Tab and not by a click, so clicking a point does not leave a ring on it.
        setFocusPolicy(Qt::TabFocus);
        setProperty(KeyboardFocusRing::ownFocusProperty, true);
        applyPointingHandCursor(this);
        // No layout manages the points, and placePoints only moves them, so the size is set here
        // once.
        resize(kPointBox, kPointBox);
    }
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override { return {kPointBox, kPointBox}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(quizLook::role(SemanticColor::accent, this, 0.6), 1.5));
        // Inset by half the 1.5 pen, which keeps the stroke from being clipped at the widget's
        // edge.
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }

private:
    bool m_current;
};

// A chip of the strip: kind, counts and date over a rounded tint, red for the current entry.
class ScoreChip : public QAbstractButton {
public:
    ScoreChip(const QuizAttemptHistoryEntry& entry, bool current, QWidget* parent)
        : QAbstractButton(parent), m_current(current)
    {
        setFocusPolicy(Qt::TabFocus);
        applyPointingHandCursor(this);
        setFixedSize(QuizScoreHistoryView::kChipWidth, QuizScoreHistoryView::kChipHeight);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(11, 0, 11, 0);
        column->setSpacing(4);
        // This stretch and its twin after the labels centre the three lines in the fixed height.
        column->addStretch(1);
        m_kind = new QuizLabel(QuizScoreHistoryView::kindText(entry), TovanFonts::font(TextStyle::caption, FontWeight::bold),
                               SemanticColor::label, this);
        // Qt 6.4 cannot ask the font for tabular digits; Inter's own figures are used.
        const QFont digits = TovanFonts::font(TextStyle::headline);
        m_counts = new QuizLabel(QString::number(entry.supportedCount) + QLatin1Char('/') + QString::number(entry.itemCount),
                                 digits, SemanticColor::label, this);
        m_date = new QuizLabel(QuizScoreHistoryView::dateText(entry.completedAt), TovanFonts::font(TextStyle::caption2),
                               SemanticColor::secondaryLabel, this);
        for (QLabel* label : {m_kind, m_counts, m_date}) {
            // Presses over the text go to the chip itself, so its whole area acts as one button.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(label);
        }
        column->addStretch(1);
        // The button has no text of its own, so a screen reader gets the three labels joined,
        // beginning for example "Full test, 7/10, ".
        setAccessibleName(m_kind->text() + QStringLiteral(", ") + m_counts->text() + QStringLiteral(", ") + m_date->text());
    }
    bool isCurrent() const { return m_current; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor red = quizLook::role(SemanticColor::red, this);
        const QColor secondary = quizLook::role(SemanticColor::secondaryLabel, this);
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
        painter.fillPath(shape, TovanPalette::withAlpha(m_current ? red : secondary, m_current ? 0.09 : 0.035));
        painter.strokePath(shape, QPen(TovanPalette::withAlpha(m_current ? red : secondary, m_current ? 0.5 : 0.12), 1));
        // The ring lies 1 further in than the outline, and its radius is 1 smaller (9 against 10)
        // so that the corners stay parallel.
        if (hasFocus())
            painter.strokePath(kit::continuousRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 9),
                               QPen(quizLook::role(SemanticColor::accent, this, 0.6), 2));
    }

private:
    bool m_current;
    QuizLabel* m_kind;
    QuizLabel* m_counts;
    QuizLabel* m_date;
};

} // namespace quizscorehistory_detail

// Maps a score to a y inside the margins, with 100 at the top. At height 128 the plot is 100 high,
// so 75 gives 14 + 25 = 39. Scores outside 0 to 100 are drawn at the nearer end, and a height
// below 28 puts every score at y = 14.
double QuizScoreHistoryView::scoreY(double score, double height)
{
    using namespace quizscorehistory_detail;
    const double plotHeight = std::max(0.0, height - kTop - kBottom);
    const double s = std::clamp(score, 0.0, 100.0);
    return kTop + ((100 - s) / 100) * plotHeight;
}

// Spaces the attempts evenly in list order; the time between them plays no part. At width 240 the
// plot is 200 wide, so three attempts fall at x = 28, 128 and 228.
QList<QPointF> QuizScoreHistoryView::chartPoints(const QList<QuizAttemptHistoryEntry>& history, QSizeF size)
{
    using namespace quizscorehistory_detail;
    const qsizetype n = history.size();
    const double plotWidth = std::max(0.0, size.width() - kLeft - kRight);
    // Counting at least two entries keeps the divisor at 1 for a single attempt, which then sits
    // at the left edge of the plot.
    const double steps = double(std::max<qsizetype>(n, 2) - 1);
    QList<QPointF> points;
    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        points.append(QPointF(kLeft + (double(i) / steps) * plotWidth,
                              scoreY(double(history.at(i).scorePercent), size.height())));
    return points;
}

QString QuizScoreHistoryView::kindText(const QuizAttemptHistoryEntry& entry)
{
    // Every mode other than missed reads as a full test.
    return entry.retakeMode == QuizRetakeMode::missed ? QStringLiteral("Focused retake") : QStringLiteral("Full test");
}

QString QuizScoreHistoryView::pointToolTip(const QuizAttemptHistoryEntry& entry)
{
    return kindText(entry) + QStringLiteral(": ") + QString::number(entry.supportedCount) + QStringLiteral(" of ")
           + QString::number(entry.itemCount) + QStringLiteral(" supported");
}

QString QuizScoreHistoryView::countText(qsizetype count)
{
    return countedNoun(count, QStringLiteral("attempt"), QStringLiteral("attempts"));
}

QString QuizScoreHistoryView::dateText(const QDateTime& completedAt, const QLocale& locale)
{
    return formatDateSkeleton(completedAt, QStringLiteral("yMMMd"), locale);
}

QuizScoreHistoryView::QuizScoreHistoryView(QList<QuizAttemptHistoryEntry> history, QUuid currentAttemptID,
                                           Select select, QWidget* parent)
    : QWidget(parent), m_history(std::move(history)), m_currentAttemptID(currentAttemptID), m_select(std::move(select))
{
    using namespace quizscorehistory_detail;
    // With no attempts the view takes no room and returns before making the card, chart or strip.
    // The explicit hide also keeps it hidden when its parent is shown.
    if (m_history.isEmpty()) {
        setFixedSize(0, 0);
        hide();
        return;
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QuizCard(this);
    card->setContentInset(19);
    outer->addWidget(card);

    auto* column = new QVBoxLayout(card);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* title = new QuizLabel(QStringLiteral("Past scores"), TovanFonts::font(TextStyle::headline), SemanticColor::label, card);
    auto* subtitle = new QuizLabel(QStringLiteral("Each point is a completed test or focused retake."),
                                   TovanFonts::font(TextStyle::caption), SemanticColor::secondaryLabel, card);
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    // The titles take the spare width, where the subtitle can wrap, and the count keeps its own.
    header->addLayout(titles, 1);
    m_count = new QuizLabel(countText(m_history.size()), TovanFonts::font(TextStyle::caption), SemanticColor::secondaryLabel, card);
    // On the first baseline: the count sits level with the title.
    m_count->setContentsMargins(0, qMax(0, title->fontMetrics().ascent() - m_count->fontMetrics().ascent()), 0, 0);
    // Top alignment is what lets the margin above set the baseline; centring would shift the count
    // by the height of the subtitle.
    header->addWidget(m_count, 0, Qt::AlignTop);
    column->addLayout(header);

    // Shared by the chart and the chips. It reads m_select at the click, and an empty callback
    // makes the click do nothing. Capturing this holds because the chart and chips are the view's
    // descendants and go with it.
    const Select forward = [this](const QuizAttemptHistoryEntry& entry) {
        if (m_select)
            m_select(entry);
    };
    m_chart = new QuizScoreHistoryChart(m_history, m_currentAttemptID, forward, card);
    m_chart->setFixedHeight(kChartHeight);
    column->addWidget(m_chart);

    m_strip = new QScrollArea(card);
    m_strip->setFocusPolicy(Qt::NoFocus); // its attempts take focus, not the strip
    m_strip->setFrameShape(QFrame::NoFrame);
    // Hidden bars take no height, which matters because the strip is exactly one chip high. It can
    // still be scrolled.
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its full width instead of being fitted to the viewport; that surplus is what
    // scrolls.
    m_strip->setWidgetResizable(false);
    m_strip->viewport()->setAutoFillBackground(false);
    m_strip->setAutoFillBackground(false);
    m_strip->setFixedHeight(kChipHeight);
    // Made without a parent, since setWidget below takes ownership of it.
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    for (const QuizAttemptHistoryEntry& entry : m_history) {
        // If no entry has the current ID, no chip is drawn as current.
        auto* chip = new ScoreChip(entry, entry.attemptId == m_currentAttemptID, row);
        // The entry is captured by value, because the loop's reference does not serve a later
        // click.
        connect(chip, &QAbstractButton::clicked, this, [forward, entry] { forward(entry); });
        rowLayout->addWidget(chip, 0, Qt::AlignVCenter);
        m_chips.append(chip);
    }
    // Sized after the last chip is in and before the strip takes it, as the strip will not resize
    // the row to follow its contents.
    row->adjustSize();
    m_strip->setWidget(row);
    column->addWidget(m_strip);
}

QuizScoreHistoryChart::QuizScoreHistoryChart(QList<QuizAttemptHistoryEntry> history, QUuid currentAttemptID,
                                             QuizScoreHistoryView::Select select, QWidget* parent)
    : QWidget(parent), m_history(std::move(history))
{
    using namespace quizscorehistory_detail;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One button per entry, in the same order: placePoints and paintEvent pair m_points with the
    // computed points by index, so the two lists must keep the same length and order.
    for (const QuizAttemptHistoryEntry& entry : m_history) {
        auto* point = new ScorePoint(entry.attemptId == currentAttemptID, this);
        point->setToolTip(QuizScoreHistoryView::pointToolTip(entry));
        point->setAccessibleName(point->toolTip());
        connect(point, &QAbstractButton::clicked, this, [select, entry] {
            if (select)
                select(entry);
        });
        m_points.append(point);
    }
    // Places the buttons for the starting size; resizeEvent repeats it once the layout gives the
    // real width.
    placePoints();
}

// Both the buttons and the marks take their positions from here, so a mark stays under its button
// at whatever size the chart has.
QList<QPointF> QuizScoreHistoryChart::currentPoints() const
{
    return QuizScoreHistoryView::chartPoints(m_history, QSizeF(size()));
}

void QuizScoreHistoryChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePoints();
}

void QuizScoreHistoryChart::placePoints()
{
    using namespace quizscorehistory_detail;
    const QList<QPointF> points = currentPoints();
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        const QPointF& p = points.at(i);
        // Widgets sit on whole pixels while marks are painted at fractions, so the two can differ
        // by up to half a pixel: a centre at x = 128.4 puts the button at 120 and the mark at
        // 120.4.
        m_points.at(i)->move(int(std::round(p.x() - kPointBox / 2.0)), int(std::round(p.y() - kPointBox / 2.0)));
    }
}

void QuizScoreHistoryChart::paintEvent(QPaintEvent*)
{
    using namespace quizscorehistory_detail;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();

    const QFont labelFont = TovanFonts::font(TextStyle::caption2);
    painter.setFont(labelFont);
    const QFontMetricsF metrics(labelFont);
    QPen grid(quizLook::role(SemanticColor::secondaryLabel, this, 0.12), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const QColor labelInk = quizLook::role(SemanticColor::tertiaryLabel, this);
    // The lines go through scoreY like the points, so they agree with them: at height 128 they lie
    // at y = 114, 64 and 14.
    for (int value : {0, 50, 100}) {
        const double y = QuizScoreHistoryView::scoreY(value, h);
        painter.setPen(grid);
        // In a chart narrower than 40 the line shrinks to no length instead of running back over
        // the numbers.
        painter.drawLine(QPointF(kLeft, y), QPointF(std::max(w - kRight, kLeft), y));
        const QString text = QString::number(value);
        const double tw = metrics.horizontalAdvance(text);
        painter.setPen(labelInk);
        // Centred on x = 11 with 1 spare on each side: a text 20 wide gets the span 0 to 22, clear
        // of the plot at 28.
        painter.drawText(QRectF(11 - tw / 2 - 1, y - metrics.height() / 2, tw + 2, metrics.height()), Qt::AlignCenter, text);
    }

    const QList<QPointF> points = currentPoints();
    const QColor red = quizLook::role(SemanticColor::red, this);
    // A single attempt has nothing to join and shows as a mark alone.
    if (points.size() >= 2) {
        // Separate flat-ended segments: a marker covers every joint, and one polyline of many
        // crossing segments is many times slower to fill.
        painter.setPen(QPen(red, 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        for (qsizetype i = 1; i < points.size(); ++i)
            painter.drawLine(points.at(i - 1), points.at(i));
    }
    const qreal dpr = painter.device()->devicePixelRatioF();
    const QColor window = quizLook::role(SemanticColor::windowBackground, this);
    // One paint draws only two marks; look them up once, not once per point.
    const QPixmap currentMark = quizscorehistory_detail::pointMark(true, red, window, dpr);
    const QPixmap otherMark = quizscorehistory_detail::pointMark(false, red, window, dpr);
    // Marks are painted after the line so that they cover its joints.
    for (qsizetype i = 0; i < points.size(); ++i) {
        // The cast holds because the constructor puts only ScorePoint objects in m_points; the
        // class has no Q_OBJECT, which qobject_cast would need.
        const auto* point = static_cast<const quizscorehistory_detail::ScorePoint*>(m_points.at(i));
        painter.drawPixmap(points.at(i) - QPointF(kPointBox / 2.0, kPointBox / 2.0),
                           point->isCurrent() ? currentMark : otherMark);
    }
}

} // namespace tovan
