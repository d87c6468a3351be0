/*
 * Draws a short status text in a tinted capsule that is sized to fit it. The constructor and
 * setStatus store the same four values; size, tint and tooltip are derived from them on demand, so
 * a change must refresh the tooltip, the accessible name, the geometry and the painting together.
 */
#include "sources/view/list/SourceStatusBadge.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace {
namespace sourcestatusbadge_detail {

constexpr double badgeHorizontalPadding = 7;
constexpr double badgeVerticalPadding = 3;

// Measuring and painting share this font; if they differed, the capsule would no longer fit its
// text.
QFont badgeFont()
{
    return TovanFonts::font(TextStyle::caption2, FontWeight::bold);
}

} // namespace sourcestatusbadge_detail
} // namespace

SourceStatusBadge::SourceStatusBadge(QString label, std::optional<QString> help, bool ready, bool failed, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_help(std::move(help)), m_ready(ready), m_failed(failed)
{
    setObjectName(QStringLiteral("sourceStatusBadge"));
    // Fixed in both directions, so a layout keeps the capsule at its hint instead of stretching
    // it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Failure texts come from the backend; the tooltip reads rich text.
    setToolTip(helpText().toHtmlEscaped());
    setAccessibleName(m_label);
}

void SourceStatusBadge::setStatus(QString label, std::optional<QString> help, bool ready, bool failed)
{
    // Compared before the moves below; an unchanged status costs no relayout or repaint.
    if (label == m_label && help == m_help && ready == m_ready && failed == m_failed)
        return;
    m_label = std::move(label);
    m_help = std::move(help);
    m_ready = ready;
    m_failed = failed;
    setToolTip(helpText().toHtmlEscaped());
    setAccessibleName(m_label);
    // A new label usually has another width, so the layout must ask for the hint again.
    updateGeometry();
    update();
}

SemanticColor SourceStatusBadge::tintRole(bool ready, bool failed)
{
    if (failed)
        return SemanticColor::red;
    return ready ? SemanticColor::green : SemanticColor::orange;
}

QSize SourceStatusBadge::sizeHint() const
{
    using namespace sourcestatusbadge_detail;
    const QFontMetricsF metrics(badgeFont());
    // Rounded up so that a fraction is not cut off: a 40.2 wide text gives 40.2 + 14 = 54.2, hence
    // 55.
    const int width = int(std::ceil(metrics.horizontalAdvance(m_label) + 2 * badgeHorizontalPadding));
    const int height = int(std::ceil(metrics.height() + 2 * badgeVerticalPadding));
    return QSize(width, height);
}

void SourceStatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tintColor = TovanPalette::color(tint(), colorSchemeOf(this));
    painter.fillPath(kit::capsule(QRectF(rect())), TovanPalette::withAlpha(tintColor, 0.11));
    painter.setFont(sourcestatusbadge_detail::badgeFont());
    painter.setPen(tintColor);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

void SourceStatusBadge::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Colours are looked up while painting, so a repaint is enough to follow a new palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
}

} // namespace tovan
