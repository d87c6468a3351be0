/*
 * Draws a heatmap of daily activity inside a dashboard card and explains one day at a time in a
 * floating tooltip. The grid lays its days out into cells and month markers once, at construction;
 * painting, hit testing and accessibility then take their geometry from the present width through
 * the same metrics. Pointer and keyboard meet in two optional day ids, hovered and focused, and a
 * change of either goes through updateTooltip(), which places or dismisses the bubble. A resize
 * repeats that placement and emits metricsChanged(), from which the card sizes the legend's
 * swatches. Screen readers reach the days through an accessibility factory that the first grid
 * installs.
 */
#include "home/view/ActivityCalendar.h"

#include "ui-kit/AccessibleFocusNews.h"
#include "ui-kit/AccessiblePaintedItems.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

namespace ac = activityCalendar;

namespace {
// Height kept above the cells for month names; with the gap below it the first cell row starts at
// y = 14 + 8 = 22.
constexpr double kMonthStrip = 14;
constexpr double kRowGap = 8;
// Indexed by cell row from the top. Mon names row 1, so the labels are right only while each
// column starts on a Sunday.
const char* const kWeekdays[7] = {"", "Mon", "", "Wed", "", "Fri", ""};

// Level 0 gets a faint neutral tint instead of green, so a day without activity still shows as a
// cell.
QColor levelColor(int level, ColorScheme scheme)
{
    if (level == 0)
        return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.10);
    return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::green, scheme), ac::levelOpacity(level));
}
} // namespace

ActivityTooltip::ActivityTooltip(QWidget* parent) : QWidget(parent), m_motion(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("activityTooltip"));
    // Lets pointer moves over the bubble reach the grid underneath, which would otherwise lose
    // track of the cell being hovered.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(TovanFonts::font(11, FontWeight::medium));
    m_motion->setDuration(milliseconds);
    m_motion->setEasingCurve(QEasingCurve::OutCubic);
    m_motion->setStartValue(0.0);
    m_motion->setEndValue(1.0);
    // The animation itself only runs from 0 to 1. Position and opacity are both interpolated from
    // the stored end points, so they stay in step: at t = 0.5 a fade from 0 to 1 stands at 0.5.
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        moveTo(m_fromPosition + (m_toPosition - m_fromPosition) * t, m_fromOpacity + (m_toOpacity - m_fromOpacity) * t);
    });
    // The widget may be hidden only once a fade-out has ended. After a fade-in, or a fade-out that
    // present() turned round, m_presented is true and it stays.
    connect(m_motion, &QVariantAnimation::finished, this, [this] {
        if (!m_presented)
            hide();
    });
}

void ActivityTooltip::setText(const QString& text, int maxWidth)
{
    m_text = text;
    const QFontMetrics fm(font());
    // maxWidth includes 8 px of padding on either side: 200 leaves 184 for text. A width below 16
    // gives 0 instead of a negative length.
    const int inner = std::max(maxWidth - 16, 0);
    m_shown = fm.elidedText(text, Qt::ElideRight, inner);
    // One spare pixel is added to the measured text, so 100 px of text makes a bubble 117 wide,
    // unless maxWidth is smaller. The 16 and 12 must match the insets of 8 and 6 in paintEvent().
    const QSize bubble(std::min(fm.horizontalAdvance(m_shown) + 16 + 1, maxWidth), fm.height() + 12);
    resize(bubble + QSize(2 * shadowMargin, 2 * shadowMargin));
    // Assistive technology gets the whole text even when the drawn one is elided.
    setAccessibleName(text);
    update();
}

QRectF ActivityTooltip::bubble() const
{
    return QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

QPointF ActivityTooltip::bubbleTopLeft() const
{
    return m_position;
}

// m_position keeps the exact bubble corner for later interpolation, while the widget itself lands
// on whole pixels. The widget starts one shadow margin further up and left: a bubble at (50, 30)
// puts it at (40, 20).
void ActivityTooltip::moveTo(QPointF bubbleTopLeft, double opacity)
{
    m_position = bubbleTopLeft;
    m_opacity = opacity;
    move((bubbleTopLeft - QPointF(shadowMargin, shadowMargin)).toPoint());
    update();
}

// Starts from the position and opacity drawn at this moment, so a motion that is interrupted
// carries on without a jump. Callers set m_presented first, because it decides whether the widget
// is hidden at the end.
void ActivityTooltip::animateTo(QPointF bubbleTopLeft, double opacity)
{
    m_motion->stop();
    if (TovanMotionPreference::shared().reduceMotion()) {
        moveTo(bubbleTopLeft, opacity);
        // No animation runs on this path, so its finished handler cannot do the hiding.
        if (!m_presented)
            hide();
        return;
    }
    m_fromPosition = m_position;
    m_fromOpacity = m_opacity;
    m_toPosition = bubbleTopLeft;
    m_toOpacity = opacity;
    m_motion->start();
}

void ActivityTooltip::present(QPointF bubbleTopLeft)
{
    // A tooltip that was away rises into place from 4 pt below.
    if (m_presented && bubbleTopLeft == m_position && m_motion->state() != QAbstractAnimation::Running)
        return;
    // A bubble that is still fading out is visible and skips this, turning back from where it is.
    if (!m_presented && !isVisible())
        moveTo(bubbleTopLeft + QPointF(0, shift), 0);
    m_presented = true;
    show();
    raise();
    animateTo(bubbleTopLeft, 1);
}

// The early return matters because the target is relative to the present position: without it,
// each repeated call would send the bubble another 4 px down and restart the fade.
void ActivityTooltip::dismiss()
{
    if (!m_presented)
        return;
    m_presented = false;
    animateTo(m_position + QPointF(0, shift), 0);
}

void ActivityTooltip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    // The half-pixel inset centres the 1-px outline on pixel centres, keeping it sharp and within
    // the bubble.
    const QRectF bubble = this->bubble().adjusted(0.5, 0.5, -0.5, -0.5);
    TovanShadow::paintRoundedRect(p, bubble, 7, QColor::fromRgbF(0, 0, 0, 0.14), 4, QPointF(0, 2));
    const QPainterPath shape = kit::continuousRoundedRect(bubble, 7);
    p.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.88));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.10), 1));
    p.drawPath(shape);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(this->bubble().adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignVCenter, m_shown);
}

HeatmapLegend::HeatmapLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("heatmapLegend"));
    setFont(TovanFonts::font(TextStyle::caption2));
}

void HeatmapLegend::setCellSize(double cellSize)
{
    m_cellSize = cellSize;
    // sizeHint() depends on the swatch size, so the layout has to ask for it again.
    updateGeometry();
    update();
}

// Swatches shrink with small cells but stop growing at 11: a cell of 8 gives 8, a cell of 15 gives
// 11.
double HeatmapLegend::swatchSize() const
{
    return std::min(m_cellSize, 11.0);
}

// Six items, two words and four swatches, have five gaps of 4 between them. At a swatch size of 11
// that is 44 + 20 = 64 px plus the two words. The spacing must agree with paintEvent().
QSize HeatmapLegend::sizeHint() const
{
    const QFontMetricsF fm(font());
    const double w = fm.horizontalAdvance(QStringLiteral("Less")) + fm.horizontalAdvance(QStringLiteral("More"))
        + 4 * swatchSize() + 5 * 4;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(std::max(fm.height(), swatchSize())))};
}

void HeatmapLegend::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    const QFontMetricsF fm(font());
    p.setFont(font());
    p.setPen(TovanPalette::color(SemanticColor::tertiaryLabel, scheme));
    double x = 0;
    const double mid = height() / 2.0;
    // Draws a word at x and moves x past it and one gap. The extra pixel of width only gives the
    // text room and is not counted in x.
    const auto text = [&](const QString& t) {
        const double w = fm.horizontalAdvance(t);
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, t);
        x += w + 4;
    };
    text(QStringLiteral("Less"));
    const double s = swatchSize();
    for (int k = 0; k < 4; ++k) {
        // Green opacities for k = 1, 2, 3 come to 0.40, 0.62 and 0.84. They are computed here and
        // not through levelColor(), so a change to the grid's colours has to be compared with this
        // line.
        const QColor fill = k == 0 ? TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.10)
                                   : TovanPalette::withAlpha(TovanPalette::color(SemanticColor::green, scheme), 0.22 * k + 0.18);
        p.fillPath(kit::continuousRoundedRect(QRectF(x, mid - s / 2, s, s), 2), fill);
        x += s + 4;
    }
    p.setPen(TovanPalette::color(SemanticColor::tertiaryLabel, scheme));
    text(QStringLiteral("More"));
}

namespace activitycalendar_detail {

// One day for assistive technology: named by the same text as its tooltip, focused with the grid's
// keyboard focus.
class AccessibleDayCell : public AccessiblePaintedItem {
public:
    AccessibleDayCell(ActivityGrid* grid, int day) : AccessiblePaintedItem(grid), m_grid(grid), m_day(day) {}
    // The guarded pointer turns null when the grid is destroyed, so an item held longer than its
    // widget reports itself invalid and the other methods stop before using the grid.
    bool isValid() const override { return m_grid && m_day < m_grid->days().size(); }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? m_grid->dayDescription(m_day) : QString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The cell has fractional edges in widget coordinates; the aligned rectangle encloses it
        // whole, and screen readers expect screen coordinates.
        const QRect r = m_grid->cellRect(m_day).toAlignedRect();
        return QRect(m_grid->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        // The focused id can be set while the grid lacks keyboard focus, so both are required.
        state.focused = isValid() && m_grid->hasFocus() && m_grid->focusedDayID() == m_grid->days()[m_day].date;
        return state;
    }

private:
    QPointer<ActivityGrid> m_grid;
    int m_day;
};

// The grid with its days as children, oldest first.
class AccessibleActivityGrid : public AccessiblePaintedItems {
public:
    explicit AccessibleActivityGrid(ActivityGrid* grid) : AccessiblePaintedItems(grid, QAccessible::List) {}
    ActivityGrid* grid() const { return static_cast<ActivityGrid*>(widget()); }
    // The grid stores the focused day by date, hence the search for its index. With no focused day
    // the loop does not run and the base class answers.
    QAccessibleInterface* focusChild() const override
    {
        const auto& focused = grid()->focusedDayID();
        for (int i = 0; focused && i < childCount(); ++i)
            if (grid()->days()[i].date == *focused)
                return child(i);
        return AccessiblePaintedItems::focusChild();
    }

protected:
    int itemCount() const override { return int(grid()->days().size()); }
    QAccessibleInterface* makeItem(int index) const override { return new AccessibleDayCell(grid(), index); }
};

// Returning null for other objects lets Qt go on to the remaining factories.
QAccessibleInterface* accessibleActivityGrid(const QString&, QObject* object)
{
    if (auto* grid = qobject_cast<ActivityGrid*>(object))
        return new AccessibleActivityGrid(grid);
    return nullptr;
}

} // namespace activitycalendar_detail

// The cells and markers are computed from m_days, not from the moved-from parameter, so m_days has
// to stay declared before them in the class.
ActivityGrid::ActivityGrid(QList<ActivityDay> days, QWidget* parent)
    : QWidget(parent), m_days(std::move(days)), m_cells(ac::cells(m_days)), m_markers(ac::monthMarkers(m_days)),
      m_tooltip(new ActivityTooltip(this))
{
    // The static initialiser registers the factory once for the process, however many grids are
    // made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(activitycalendar_detail::accessibleActivityGrid);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("activityGrid"));
    setAccessibleName(QStringLiteral("Activity calendar"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    // A grid without days has nothing to focus, so Tab and clicks pass it by.
    setFocusPolicy(m_days.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFont(TovanFonts::font(TextStyle::caption2));
    m_tooltip->hide();
}

// Takes the width as a parameter so that heightForWidth() can ask about widths the widget does not
// have yet.
ac::GridMetrics ActivityGrid::metricsFor(double width) const
{
    return ac::gridMetrics(ac::leadingBlanks(m_days), static_cast<int>(m_days.size()), width);
}

ac::GridMetrics ActivityGrid::metrics() const
{
    return metricsFor(width());
}

QPointF ActivityGrid::gridOrigin() const
{
    const auto m = metrics();
    return {m.labelWidth + m.labelGap, kMonthStrip + kRowGap};
}

// Rounded up so that the last row is not cut by a fraction of a pixel.
int ActivityGrid::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(kMonthStrip + kRowGap + metricsFor(width).gridHeight));
}

QSize ActivityGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

// m_cells is ordered by cell and holds day indexes, with negative entries for blanks. Searching it
// turns a day index into the cell position that the layout functions need.
std::optional<QPointF> ActivityGrid::cellCentre(int dayIndex) const
{
    const int cell = static_cast<int>(m_cells.indexOf(dayIndex));
    if (cell < 0)
        return std::nullopt;
    const auto m = metrics();
    return gridOrigin() + ac::cellOrigin(m, cell) + QPointF(m.cellSize / 2, m.cellSize / 2);
}

QRectF ActivityGrid::cellRect(int dayIndex) const
{
    const int cell = static_cast<int>(m_cells.indexOf(dayIndex));
    if (cell < 0)
        return {};
    const auto m = metrics();
    return QRectF(gridOrigin() + ac::cellOrigin(m, cell), QSizeF(m.cellSize, m.cellSize));
}

QString ActivityGrid::dayDescription(int dayIndex) const
{
    return dayIndex >= 0 && dayIndex < m_days.size() ? ac::dayDescription(m_days[dayIndex]) : QString();
}

// Widths are measured in the order of m_markers and with the font paintEvent() uses, so the
// placement fits what is drawn.
QList<ac::PlacedMonthMarker> ActivityGrid::shownMonthMarkers() const
{
    const QFontMetricsF fm(font());
    QList<double> widths;
    for (const auto& marker : m_markers)
        widths.append(fm.horizontalAdvance(marker.label));
    return ac::placedMonthMarkers(m_markers, widths, metrics().pitch());
}

// Reverses the layout that paintEvent() draws. With a pitch of 14 and cells of 11, the local point
// (30, 16) falls in column 2, row 1, 2 px into the cell both ways, which is entry 2 * 7 + 1 = 15.
// At x = 26 it lies 12 px into column 1, in the gap, and there is no day.
std::optional<int> ActivityGrid::cellAt(const QPointF& point) const
{
    const auto m = metrics();
    const QPointF local = point - gridOrigin();
    // This has to come before the casts: they truncate towards zero, so a point slightly left of
    // or above the grid would count as column or row 0.
    if (local.x() < 0 || local.y() < 0)
        return std::nullopt;
    const int column = static_cast<int>(local.x() / m.pitch());
    const int row = static_cast<int>(local.y() / m.pitch());
    if (row >= 7 || local.x() - column * m.pitch() > m.cellSize || local.y() - row * m.pitch() > m.cellSize)
        return std::nullopt;
    const int index = column * 7 + row;
    // The last column may end early and entries may be blank; neither has a day to report.
    if (index >= m_cells.size() || m_cells[index] < 0)
        return std::nullopt;
    return m_cells[index];
}

void ActivityGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    const auto m = metrics();
    const QPointF origin = gridOrigin();
    p.setFont(font());
    p.setPen(TovanPalette::color(SemanticColor::tertiaryLabel, scheme));
    for (const auto& marker : shownMonthMarkers())
        p.drawText(QRectF(origin.x() + marker.x, 0, 60, kMonthStrip), Qt::AlignLeft | Qt::AlignVCenter, marker.label);
    for (int r = 0; r < 7; ++r)
        p.drawText(QRectF(0, origin.y() + r * m.pitch(), m.labelWidth, m.cellSize), Qt::AlignCenter,
                   QString::fromLatin1(kWeekdays[r]));
    // Corners scale with the cell but stay at least 1 px: a cell of 11 gives 1.76, a cell of 5
    // gives 1 instead of 0.8.
    const double radius = std::max(m.cellSize * 0.16, 1.0);
    for (int i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i] < 0)
            continue;
        const ActivityDay& day = m_days[m_cells[i]];
        const QRectF cell(origin + ac::cellOrigin(m, i), QSizeF(m.cellSize, m.cellSize));
        const QPainterPath shape = kit::continuousRoundedRect(cell, radius);
        p.fillPath(shape, levelColor(ac::level(day.count), scheme));
        // The ring needs real keyboard focus as well as a focused id. fillPath() ignores the pen,
        // so the ring's pen can stay set for the cells that follow.
        if (hasFocus() && m_focused && *m_focused == day.date) {
            p.setPen(QPen(TovanPalette::color(SemanticColor::label, scheme), 2));
            p.drawPath(shape);
        }
    }
}

void ActivityGrid::mouseMoveEvent(QMouseEvent* event)
{
    const auto day = cellAt(event->position());
    // Over a gap or a blank the hover is cleared, and the tooltip goes back to the focused day if
    // there is one.
    if (day)
        setHovered(m_days[*day].date);
    else if (m_hovered)
        setHovered(std::nullopt);
    QWidget::mouseMoveEvent(event);
}

void ActivityGrid::leaveEvent(QEvent* event)
{
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void ActivityGrid::focusInEvent(QFocusEvent* event)
{
    // Shift+Tab enters at the newest end, other ways in at the first day. A day that was already
    // focused through setFocusedDay() is kept.
    if (!m_focused && !m_days.isEmpty())
        setFocusedDay(event->reason() == Qt::BacktabFocusReason ? m_days.last().date : m_days.first().date);
    // Needed even when the focused day did not change, because the ring also depends on
    // hasFocus().
    update();
    QWidget::focusInEvent(event);
}

// Forgetting the day takes its tooltip away, and the next entry starts from one end of the list
// again.
void ActivityGrid::focusOutEvent(QFocusEvent* event)
{
    setFocusedDay(std::nullopt);
    QWidget::focusOutEvent(event);
}

// A column holds seven consecutive days, so Left and Right move by a week and Up and Down by a
// day. Other keys go to the base class.
void ActivityGrid::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left: step = -7; break;
    case Qt::Key_Right: step = 7; break;
    case Qt::Key_Up: step = -1; break;
    case Qt::Key_Down: step = 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    int current = 0;
    for (int i = 0; i < m_days.size(); ++i)
        if (m_focused && m_days[i].date == *m_focused)
            current = i;
    // Steps beyond either end stop at that end: with ten days, Right from index 5 asks for 12 and
    // lands on 9, and Left from 3 asks for -4 and lands on 0.
    const int next = std::clamp(current + step, 0, static_cast<int>(m_days.size()) - 1);
    if (next >= 0 && next < m_days.size())
        setFocusedDay(m_days[next].date);
}

void ActivityGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Cell positions depend on the width, so a tooltip on show has to be placed again.
    updateTooltip();
    Q_EMIT metricsChanged();
}

// No repaint is requested, since hovering changes only the tooltip and not the cells.
void ActivityGrid::setHovered(const std::optional<QString>& id)
{
    if (id == m_hovered)
        return;
    m_hovered = id;
    updateTooltip();
}

// The id is stored first because the tooltip, the repaint and the announcement all read it. The
// early return keeps a screen reader from hearing the same day twice, for instance when an arrow
// key is pressed at the end.
void ActivityGrid::setFocusedDay(const std::optional<QString>& id)
{
    if (id == m_focused)
        return;
    m_focused = id;
    updateTooltip();
    update();
    announceFocusedDay();
}

// A screen reader follows the keyboard from day to day.
void ActivityGrid::announceFocusedDay()
{
    if (!m_focused || !hasFocus())
        return;
    for (int i = 0; i < m_days.size(); ++i)
        if (m_days[i].date == *m_focused) {
            if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this))
                AccessibleFocusNews::shared().tell(list->child(i));
            return;
        }
}

void ActivityGrid::updateTooltip()
{
    // The result is a position in m_cells, not a day index, so the day is looked up through
    // m_cells below.
    const auto cell = ac::highlightedCell(m_days, m_cells, m_hovered, m_focused);
    if (!cell) {
        m_tooltip->dismiss();
        return;
    }
    const auto m = metrics();
    const auto place = ac::tooltipPlacement(m, *cell);
    // The text goes first because it sets the bubble's size; the placement is relative to the
    // cells and needs the grid origin added.
    m_tooltip->setText(ac::dayDescription(m_days[m_cells[*cell]]), static_cast<int>(place.width));
    m_tooltip->present(gridOrigin() + QPointF(place.x, place.y));
}

ActivityCalendar::ActivityCalendar(QList<ActivityDay> days, qint64 total, qint64 weekly, const QString& insightText,
                                   QWidget* parent)
    : DashboardCardSurface(parent)
{
    setObjectName(QStringLiteral("activityCalendar"));
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(18, 18, 18, 18);
    inner->setSpacing(12);
    auto* headline = new QHBoxLayout;
    headline->setSpacing(8);
    // The headline reads the days here, before they are moved into the grid further down.
    m_headline = new ToneLabel(ac::headlineText(total, days),
                               SemanticColor::label, TovanFonts::font(TextStyle::title2, FontWeight::bold), this);
    m_headline->setObjectName(QStringLiteral("activityHeadline"));
    headline->addWidget(m_headline, 0, Qt::AlignBaseline);
    headline->addWidget(new ToneLabel(QString::number(weekly) + QStringLiteral(" this week"), SemanticColor::secondaryLabel,
                                      TovanFonts::font(TextStyle::body), this),
                        0, Qt::AlignBaseline);
    headline->addStretch(1);
    m_legend = new HeatmapLegend(this);
    headline->addWidget(m_legend, 0, Qt::AlignVCenter);
    inner->addLayout(headline);
    m_grid = new ActivityGrid(std::move(days), this);
    inner->addWidget(m_grid);
    inner->addWidget(new DashboardDivider(this));
    auto* insight = new ToneLabel(insightText, SemanticColor::secondaryLabel, TovanFonts::font(TextStyle::body), this);
    insight->setObjectName(QStringLiteral("activityInsight"));
    insight->setWordWrap(true);
    inner->addWidget(insight);
    content()->addLayout(inner);
    // The legend keeps its default cell size until the grid's first resize reports the real one.
    connect(m_grid, &ActivityGrid::metricsChanged, this, [this] { m_legend->setCellSize(m_grid->metrics().cellSize); });
}

QString ActivityCalendar::headline() const
{
    return m_headline->text();
}

} // namespace tovan
