#include "workspaces/view/OverviewCardStyle.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"

#include <QPainter>

namespace tovan {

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

QString overviewPlainToolTip(const QString& text)
{
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace tovan
