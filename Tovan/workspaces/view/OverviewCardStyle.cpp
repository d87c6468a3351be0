#include "workspaces/view/OverviewCardStyle.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/NotebookArtwork.h"
#include "ui-kit/ReviewOrb.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>

#include <cmath>

namespace tovan {

namespace {
namespace overviewemblems_detail {

QCache<QString, QPixmap>& cache()
{
    // Costs in kilobytes; a few hundred emblems fit.
    static QCache<QString, QPixmap> instance(8 * 1024);
    return instance;
}

// Draws `draw` (given the emblem's square inside the picture) once into a picture with `margin`
// around the square, then blits the picture so that its square lands on `square`.
template <typename Draw>
void paintCached(QPainter& painter, const QString& look, const QRectF& square, double margin, Draw&& draw)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1:%2:%3:%4")
                            .arg(look, QString::number(square.width()), QString::number(int(TovanPalette::currentScheme())),
                                 QString::number(ratio));
    QPixmap* picture = cache().object(key);
    if (!picture) {
        const QSizeF logical(square.width() + 2 * margin, square.height() + 2 * margin);
        auto* made = new QPixmap((logical * ratio).toSize());
        made->setDevicePixelRatio(ratio);
        made->fill(Qt::transparent);
        {
            QPainter p(made);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p, QRectF(QPointF(margin, margin), square.size()));
        }
        const int cost = std::max(1, int(made->width() * made->height() * 4 / 1024));
        cache().insert(key, made, cost);
        picture = cache().object(key);
        if (!picture)
            return;
    }
    painter.drawPixmap(QPointF(square.left() - margin, square.top() - margin), *picture);
}

} // namespace overviewemblems_detail
} // namespace

void OverviewEmblems::paintNotebook(QPainter& painter, const QUuid& id, const QRectF& square)
{
    const double margin = std::ceil(square.width() * IdentityArtworkView::kOverflow) + 2;
    overviewemblems_detail::paintCached(painter, QStringLiteral("notebook-") + id.toString(QUuid::WithoutBraces), square,
                                        margin, [&](QPainter& p, const QRectF& frame) {
                                            const NotebookArtwork artwork(id, square.width());
                                            artwork.paintEmblem(p, frame);
                                        });
}

void OverviewEmblems::paintReviewOrb(QPainter& painter, const QRectF& square)
{
    const double size = square.width();
    const double margin = std::ceil(ReviewOrb::shadowRadius(size) * 3 + ReviewOrb::shadowOffset(size)) + 2;
    overviewemblems_detail::paintCached(painter, QStringLiteral("review-orb"), square, margin,
                                        [](QPainter& p, const QRectF& frame) { ReviewOrb::paint(p, frame); });
}

void OverviewCardStyle::paint(QPainter& painter, const QRectF& card)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    TovanShadow::paintRoundedRect(painter, card, kCornerRadius, TovanPalette::withAlpha(Qt::black, kShadowOpacity),
                                  kShadowRadius, {0, kShadowOffset});
    painter.fillPath(kit::continuousRoundedRect(card, kCornerRadius), TovanPalette::windowBackground());
    painter.strokePath(kit::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5),
                       QPen(TovanPalette::withAlphaScaled(TovanPalette::secondaryLabel(), kOutlineOpacity), 1));
    painter.restore();
}

QRectF OverviewCardStyle::cardRect(const QRectF& bounds)
{
    return bounds.adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

OverviewTextLine::OverviewTextLine(const QString& text, const QFont& font)
{
    set(text, font);
}

void OverviewTextLine::set(const QString& text, const QFont& font)
{
    if (text == m_text && font == m_font && (m_width > 0 || text.isEmpty()))
        return;
    m_text = text;
    m_font = font;
    m_static.setTextFormat(Qt::PlainText);
    m_static.setPerformanceHint(QStaticText::AggressiveCaching);
    m_static.setText(text);
    m_static.prepare(QTransform(), font);
    const QFontMetricsF metrics(font);
    m_width = metrics.horizontalAdvance(text);
    m_height = metrics.height();
}

void OverviewTextLine::draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment) const
{
    if (m_text.isEmpty())
        return;
    double x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - m_width;
    else if (alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - m_width) / 2;
    double y = box.top();
    if (alignment & Qt::AlignBottom)
        y = box.bottom() - m_height;
    else if (alignment & Qt::AlignVCenter)
        y = box.top() + (box.height() - m_height) / 2;
    painter.setFont(m_font);
    painter.drawStaticText(QPointF(x, y), m_static);
}

OverviewCard::OverviewCard(QWidget* parent) : QWidget(parent)
{
    setPadding(0);
}

void OverviewCard::setPadding(int padding)
{
    const int m = OverviewCardStyle::kShadowMargin + padding;
    setContentsMargins(m, m, m, m);
}

QRectF OverviewCard::cardRect() const
{
    return OverviewCardStyle::cardRect(QRectF(rect()));
}

void OverviewCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    OverviewCardStyle::paint(p, cardRect());
}

OverviewDivider::OverviewDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OverviewDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), TovanPalette::separator());
}

TextBlockStyle overviewTextStyle(QFont font, SemanticColor role, bool wraps, Qt::Alignment alignment)
{
    TextBlockStyle style;
    style.font = std::move(font);
    style.role = role;
    style.wraps = wraps;
    style.alignment = alignment;
    return style;
}

QString overviewPlainToolTip(const QString& text)
{
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace tovan
