/*
 * Draws one workspace as a card that is a single button, and measures and paints the small tinted
 * chips on it. The age label is worked out once from the time given at construction, so a later
 * age needs a new card. Hover events drive a progress value, which cardRect turns into a small
 * upward shift. Painting starts from that rectangle and moves the artwork child first, so that the
 * drawn texts and the artwork stay in line.
 */
#include "workspaces/view/WorkspaceDirectoryCard.h"

#include "foundation/CountedNoun.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/WorkspaceOrbitArtwork.h"
#include "workspaces/model/WorkspaceDirectoryModel.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tovan {

namespace {
namespace workspacedirectorycard_detail {

constexpr double kPadding = 20;
constexpr double kArtwork = 38;

QFont nameFont() { return TovanFonts::font(14.5, FontWeight::bold); }
QFont smallFont(FontWeight weight = FontWeight::regular) { return TovanFonts::font(12, weight); }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace workspacedirectorycard_detail
} // namespace

QFont MetricChip::font()
{
    return TovanFonts::font(11, FontWeight::semibold);
}

QSizeF MetricChip::size() const
{
    // 6 of padding on the left and right, 3 above and below: a text 50 wide and 13 high gives a
    // chip of 62 by 19.
    const QFontMetricsF metrics(font());
    return {metrics.horizontalAdvance(text) + 12, metrics.height() + 6};
}

void MetricChip::paint(QPainter& painter, const QPointF& topLeft) const
{
    const QRectF box(topLeft, size());
    painter.fillPath(kit::continuousRoundedRect(box, 7), TovanPalette::withAlpha(color, 0.10));
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

WorkspaceDirectoryCard::WorkspaceDirectoryCard(WorkspaceDirectoryItem item, const QDateTime& now,
                                               std::function<void()> openAction, QWidget* parent)
    : QAbstractButton(parent), m_item(std::move(item)),
      m_age(WorkspaceDirectoryModel::relativeActivityLabel(m_item.lastActivityAt, now)),
      m_hover(new HoverProgress(this, 150, QEasingCurve::OutQuad)),
      m_artwork(new WorkspaceOrbitArtwork(m_item.id, workspacedirectorycard_detail::kArtwork, this))
{
    // The artwork is part of the card's one button.
    m_artwork->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(m_item.name);
    applyPointingHandCursor(this);
    // 158 for the card plus 6 of shadow room above and below, 170 in all.
    setMinimumHeight(kMinimumHeight + 2 * kShadowMargin);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(openAction)] {
        if (action)
            action();
    });
}

QList<MetricChip> WorkspaceDirectoryCard::chips() const
{
    return {{countedNoun(m_item.questionCount, QStringLiteral("question"), QStringLiteral("questions")),
             TovanPalette::color(SemanticColor::blue)},
            {countedNoun(m_item.sourceCount, QStringLiteral("source"), QStringLiteral("sources")),
             TovanPalette::color(SemanticColor::green)}};
}

bool WorkspaceDirectoryCard::isHovered() const
{
    return m_hover->isHovered();
}

double WorkspaceDirectoryCard::liftProgress() const
{
    return m_hover->progress();
}

QRectF WorkspaceDirectoryCard::cardRect() const
{
    // Leaves the shadow room free, then shifts up by the lift: in a widget of 300 by 170 the
    // card's top goes from 6 at rest to 5 when fully lifted, its size staying 288 by 158.
    return QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin)
        .translated(0, -liftProgress());
}

QSize WorkspaceDirectoryCard::sizeHint() const
{
    return {300, kMinimumHeight + 2 * kShadowMargin};
}

QSize WorkspaceDirectoryCard::minimumSizeHint() const
{
    // Lets a narrow grid squeeze the card to 22 wide; paintEvent clamps its text widths at zero
    // for that case.
    return {10 + 2 * kShadowMargin, kMinimumHeight + 2 * kShadowMargin};
}

void WorkspaceDirectoryCard::enterEvent(QEnterEvent* event)
{
    m_hover->setHovered(true);
    QAbstractButton::enterEvent(event);
}

void WorkspaceDirectoryCard::leaveEvent(QEvent* event)
{
    m_hover->setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void WorkspaceDirectoryCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeArtwork();
}

void WorkspaceDirectoryCard::placeArtwork()
{
    using namespace workspacedirectorycard_detail;
    const QRectF card = cardRect();
    // The sum of what paintEvent stacks: artwork, gap, focus line, gap, chip; the two must change
    // together. A chip's height comes from its font alone, so a dummy text without a colour will
    // do.
    const double contentHeight = kArtwork + 15 + QFontMetricsF(smallFont()).height() + 15 + MetricChip{QStringLiteral("0"), {}}.size().height();
    const double top = card.top() + std::max(kPadding, (card.height() - contentHeight) / 2);
    m_artwork->move(QPointF(card.left() + kPadding, top).toPoint());
}

void WorkspaceDirectoryCard::paintEvent(QPaintEvent*)
{
    using namespace workspacedirectorycard_detail;
    // The lift changes without a resize, so the artwork is put in place again on each paint.
    placeArtwork();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = liftProgress();
    const QRectF card = cardRect();
    const QPainterPath shape = kit::continuousRoundedRect(card, 16);
    const QColor shadow = TovanPalette::withAlpha(Qt::black, lerp(0.025, 0.07, t));
    TovanShadow::paintLayer(p, card, shadow, lerp(3, 10, t), {0, lerp(2, 5, t)},
                            [&](QPainter& layer) { layer.fillPath(shape, TovanPalette::controlBackground()); });
    // Inset by half the pen's width, so that the outline lies within the card's edge.
    p.strokePath(kit::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 16),
                 QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.14), 1));

    const double left = card.left() + kPadding;
    const double right = card.right() - kPadding;
    const double width = std::max(0.0, right - left);
    // Taken from the artwork's rounded position, not from the card, so the texts move in the same
    // whole-pixel steps as the artwork.
    const double top = m_artwork->y();

    // Identity row.
    const QFont name = nameFont();
    const double nameX = left + kArtwork + 12;
    p.setFont(name);
    p.setPen(TovanPalette::label());
    p.drawText(QRectF(nameX, top, std::max(0.0, right - nameX), kArtwork), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(name).elidedText(m_item.name, Qt::ElideRight, std::max(0.0, right - nameX)));

    // Focus line.
    const QFont small = smallFont();
    const double lineHeight = QFontMetricsF(small).height();
    const double focusTop = top + kArtwork + 15;
    p.setFont(small);
    p.setPen(TovanPalette::secondaryLabel());
    p.drawText(QRectF(left, focusTop, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(small).elidedText(m_item.focus, Qt::ElideRight, width));

    // Metrics row.
    const double metricsTop = focusTop + lineHeight + 15;
    double x = left;
    double chipHeight = 0;
    for (const MetricChip& chip : chips()) {
        chip.paint(p, {x, metricsTop});
        x += chip.size().width() + 6;
        // The chips share one font and so one height; it also serves for the texts beside them.
        chipHeight = chip.size().height();
    }
    const QFont open = smallFont(FontWeight::semibold);
    const double openWidth = QFontMetricsF(open).horizontalAdvance(QStringLiteral("Open"));
    p.setFont(open);
    p.setPen(TovanPalette::label());
    p.drawText(QRectF(right - openWidth, metricsTop, openWidth, chipHeight), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Open"));
    const double ageWidth = QFontMetricsF(small).horizontalAdvance(m_age);
    const double ageRight = right - openWidth - 6;
    // x already includes the 6 after the last chip, so 2 more make 8. With x at 170, an age 60
    // wide and ageRight at 232, the age starts at 172 and is drawn; one point less and it is left
    // out.
    if (ageRight - ageWidth >= x + 2) { // the spacer keeps at least 8 points
        p.setFont(small);
        p.setPen(TovanPalette::secondaryLabel());
        p.drawText(QRectF(ageRight - ageWidth, metricsTop, ageWidth, chipHeight), Qt::AlignRight | Qt::AlignVCenter, m_age);
    }
}

} // namespace tovan
