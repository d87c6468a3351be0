#include "home/view/ActivityCalendar.h"

#include "home/view/ActivityGridAccessible.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace ac = activityCalendar;

namespace {
constexpr double kMonthStrip = 14;
constexpr double kRowGap = 8;
const char* const kWeekdays[7] = {"", "Mon", "", "Wed", "", "Fri", ""};

QColor levelColor(int level, ColorScheme scheme)
{
    if (level == 0)
        return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.10);
    return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::green, scheme), ac::levelOpacity(level));
}
} // namespace

ActivityTooltip::ActivityTooltip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("activityTooltip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(TovanFonts::font(11, FontWeight::medium));
}

void ActivityTooltip::setText(const QString& text, int maxWidth)
{
    m_text = text;
    const QFontMetrics fm(font());
    const int inner = std::max(maxWidth - 16, 0);
    m_shown = fm.elidedText(text, Qt::ElideRight, inner);
    resize(std::min(fm.horizontalAdvance(m_shown) + 16 + 1, maxWidth), fm.height() + 12);
    setAccessibleName(text);
    update();
}

void ActivityTooltip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bubble = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(bubble, 7);
    p.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.88));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.10), 1));
    p.drawPath(shape);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect().adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignVCenter, m_shown);
}

HeatmapLegend::HeatmapLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("heatmapLegend"));
    setFont(TovanFonts::font(TextStyle::caption2));
}

void HeatmapLegend::setCellSize(double cellSize)
{
    m_cellSize = cellSize;
    updateGeometry();
    update();
}

double HeatmapLegend::swatchSize() const
{
    return std::min(m_cellSize, 11.0);
}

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
    const auto text = [&](const QString& t) {
        const double w = fm.horizontalAdvance(t);
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, t);
        x += w + 4;
    };
    text(QStringLiteral("Less"));
    const double s = swatchSize();
    for (int k = 0; k < 4; ++k) {
        const QColor fill = k == 0 ? TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.10)
                                   : TovanPalette::withAlpha(TovanPalette::color(SemanticColor::green, scheme), 0.22 * k + 0.18);
        p.fillPath(kit::continuousRoundedRect(QRectF(x, mid - s / 2, s, s), 2), fill);
        x += s + 4;
    }
    p.setPen(TovanPalette::color(SemanticColor::tertiaryLabel, scheme));
    text(QStringLiteral("More"));
}

ActivityGrid::ActivityGrid(QList<ActivityDay> days, QWidget* parent)
    : QWidget(parent), m_days(std::move(days)), m_cells(ac::cells(m_days)), m_markers(ac::monthMarkers(m_days)),
      m_tooltip(new ActivityTooltip(this))
{
    setObjectName(QStringLiteral("activityGrid"));
    setMouseTracking(true);
    setFocusPolicy(m_days.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFont(TovanFonts::font(TextStyle::caption2));
    // The focused day wears its own ring; one around the whole grid would say less.
    setProperty(KeyboardFocusRing::ownFocusProperty, true);
    m_tooltip->hide();
    activityGridAccessible::install(this);
}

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

int ActivityGrid::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(kMonthStrip + kRowGap + metricsFor(width).gridHeight));
}

QSize ActivityGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

std::optional<QPointF> ActivityGrid::cellCentre(int dayIndex) const
{
    const int cell = static_cast<int>(m_cells.indexOf(dayIndex));
    if (cell < 0)
        return std::nullopt;
    const auto m = metrics();
    return gridOrigin() + ac::cellOrigin(m, cell) + QPointF(m.cellSize / 2, m.cellSize / 2);
}

std::optional<int> ActivityGrid::cellAt(const QPointF& point) const
{
    const auto m = metrics();
    const QPointF local = point - gridOrigin();
    if (local.x() < 0 || local.y() < 0)
        return std::nullopt;
    const int column = static_cast<int>(local.x() / m.pitch());
    const int row = static_cast<int>(local.y() / m.pitch());
    if (row >= 7 || local.x() - column * m.pitch() > m.cellSize || local.y() - row * m.pitch() > m.cellSize)
        return std::nullopt;
    const int index = column * 7 + row;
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
    for (const auto& marker : m_markers)
        p.drawText(QRectF(origin.x() + m.pitch() * marker.week, 0, 60, kMonthStrip), Qt::AlignLeft | Qt::AlignVCenter,
                   marker.label);
    for (int r = 0; r < 7; ++r)
        p.drawText(QRectF(0, origin.y() + r * m.pitch(), m.labelWidth, m.cellSize), Qt::AlignCenter,
                   QString::fromLatin1(kWeekdays[r]));
    const double radius = std::max(m.cellSize * 0.16, 1.0);
    for (int i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i] < 0)
            continue;
        const ActivityDay& day = m_days[m_cells[i]];
        const QRectF cell(origin + ac::cellOrigin(m, i), QSizeF(m.cellSize, m.cellSize));
        const QPainterPath shape = kit::continuousRoundedRect(cell, radius);
        p.fillPath(shape, levelColor(ac::level(day.count), scheme));
        if (hasFocus() && m_focused && *m_focused == day.date) {
            p.setPen(QPen(TovanPalette::color(SemanticColor::label, scheme), 2));
            p.drawPath(shape);
        }
    }
}

void ActivityGrid::mouseMoveEvent(QMouseEvent* event)
{
    const auto day = cellAt(event->position());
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
    if (!m_focused && !m_days.isEmpty())
        applyFocusedDay(event->reason() == Qt::BacktabFocusReason ? m_days.last().date : m_days.first().date, false);
    update();
    QWidget::focusInEvent(event);
    // Told after the grid's own focus news, which Qt sends once this returns.
    QMetaObject::invokeMethod(this, [this] {
        if (hasFocus())
            announceFocusedDay();
    }, Qt::QueuedConnection);
}

void ActivityGrid::focusOutEvent(QFocusEvent* event)
{
    setFocusedDay(std::nullopt);
    QWidget::focusOutEvent(event);
}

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
    const int next = std::clamp(current + step, 0, static_cast<int>(m_days.size()) - 1);
    if (next >= 0 && next < m_days.size())
        setFocusedDay(m_days[next].date);
}

void ActivityGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateTooltip();
    Q_EMIT metricsChanged();
}

void ActivityGrid::setHovered(const std::optional<QString>& id)
{
    if (id == m_hovered)
        return;
    m_hovered = id;
    updateTooltip();
}

void ActivityGrid::setFocusedDay(const std::optional<QString>& id)
{
    applyFocusedDay(id, true);
}

void ActivityGrid::applyFocusedDay(const std::optional<QString>& id, bool announce)
{
    if (id == m_focused)
        return;
    m_focused = id;
    updateTooltip();
    update();
    if (announce && hasFocus())
        announceFocusedDay();
}

void ActivityGrid::announceFocusedDay()
{
    for (int i = 0; m_focused && i < m_days.size(); ++i) {
        if (m_days[i].date == *m_focused) {
            activityGridAccessible::announceFocusedDay(this, i);
            return;
        }
    }
}

void ActivityGrid::updateTooltip()
{
    const auto cell = ac::highlightedCell(m_days, m_cells, m_hovered, m_focused);
    if (!cell) {
        m_tooltip->hide();
        return;
    }
    const auto m = metrics();
    const auto place = ac::tooltipPlacement(m, *cell);
    m_tooltip->setText(ac::dayDescription(m_days[m_cells[*cell]]), static_cast<int>(place.width));
    m_tooltip->move((gridOrigin() + QPointF(place.x, place.y)).toPoint());
    m_tooltip->show();
    m_tooltip->raise();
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
    // The list of days is named by the headline above it.
    m_grid->setAccessibleName(m_headline->text());
    inner->addWidget(m_grid);
    inner->addWidget(new DashboardDivider(this));
    auto* insight = new ToneLabel(insightText, SemanticColor::secondaryLabel, TovanFonts::font(TextStyle::body), this);
    insight->setObjectName(QStringLiteral("activityInsight"));
    insight->setWordWrap(true);
    inner->addWidget(insight);
    content()->addLayout(inner);
    connect(m_grid, &ActivityGrid::metricsChanged, this, [this] { m_legend->setCellSize(m_grid->metrics().cellSize); });
}

QString ActivityCalendar::headline() const
{
    return m_headline->text();
}

} // namespace tovan
