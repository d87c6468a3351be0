/*
 * Paints the shared look of the overview's cards and supplies the pieces their contents are built
 * from. Shadowed looks go through cachedPicture::paint under a string key, with a margin that
 * makes room for the shadow outside the given rectangle. OverviewTextLine measures a text in set()
 * and places it in draw(), so callers set first and then draw as often as they repaint.
 * OverviewCard joins the two sides: its contents margins and its cardRect() both build on
 * kShadowMargin, which keeps children inside the painted card.
 */
#include "workspaces/view/OverviewCardStyle.h"

#include "ui-kit/CachedPicture.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/NotebookArtwork.h"
#include "ui-kit/ReviewOrb.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>

#include <cmath>

namespace tovan {

void OverviewEmblems::paintNotebookAvatar(QPainter& painter, const QUuid& id, QPointF topLeft)
{
    const QRectF square(topLeft, QSizeF(notebookAvatarSize, notebookAvatarSize));
    // The overflow is a fraction of the side; rounding up and adding 2 keeps the soft edge from
    // being cut.
    const double margin = std::ceil(square.width() * IdentityArtworkView::kOverflow) + 2;
    // The id is part of the key, so two notebooks do not share one picture.
    cachedPicture::paint(painter, QStringLiteral("notebook-") + id.toString(QUuid::WithoutBraces), square,
                                        margin, [&](QPainter& p, const QRectF& frame) {
                                            const NotebookArtwork artwork(id, square.width());
                                            artwork.paintEmblem(p, frame);
                                        });
}

void OverviewEmblems::paintReviewOrb(QPainter& painter, const QRectF& square)
{
    const double size = square.width();
    const double margin = std::ceil(ReviewOrb::shadowRadius(size) * 3 + ReviewOrb::shadowOffset(size)) + 2;
    cachedPicture::paint(painter, QStringLiteral("review-orb"), square, margin,
                                        [](QPainter& p, const QRectF& frame) { ReviewOrb::paint(p, frame); });
}

void OverviewCardStyle::paint(QPainter& painter, const QRectF& card)
{
    // The shadow is moved down by kShadowOffset, so its lower side reaches that much further than
    // its blur.
    const double margin = TovanShadow::reach(kShadowRadius) + kShadowOffset;
    cachedPicture::paint(painter, QStringLiteral("overview-card"), card, margin, [](QPainter& p, const QRectF& c) {
        TovanShadow::paintRoundedRect(p, c, kCornerRadius, TovanPalette::withAlpha(Qt::black, kShadowOpacity),
                                      kShadowRadius, {0, kShadowOffset});
        p.fillPath(kit::continuousRoundedRect(c, kCornerRadius), TovanPalette::windowBackground());
        // A pen of width 1 is centred on its path: moved in by half a point, it stays inside the
        // card, and a radius of 14.5 keeps the outline parallel to the edge of radius 15.
        p.strokePath(kit::continuousRoundedRect(c.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5),
                     QPen(TovanPalette::withAlphaScaled(TovanPalette::secondaryLabel(), kOutlineOpacity), 1));
    });
}

QRectF OverviewCardStyle::cardRect(const QRectF& bounds)
{
    // A widget of 300 by 100 gets a card of 284 by 84 at (8, 8).
    return bounds.adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

OverviewTextLine::OverviewTextLine(const QString& text, const QFont& font)
{
    set(text, font);
}

void OverviewTextLine::set(const QString& text, const QFont& font)
{
    // A text that is not empty but still has no width is laid out even when text and font match.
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
    // Left and top are the fallback. Nothing is clipped: a 50 wide text set right in a 40 wide box
    // starts 10 before the box.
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
    // A padding of 18 gives margins of 26, counted from the widget's edge.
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

void setOverviewToolTip(QWidget* widget, const QString& text)
{
    // The pre-wrap style keeps the text's own line breaks, which rich text would fold into spaces.
    widget->setToolTip(QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped()));
    widget->setAccessibleDescription(text);
}

} // namespace tovan
