/*
 * Draws a wrapping title beside a chevron that turns, and keeps the accessible name and expanded
 * state in step with it. A click does not toggle the header by itself: its owner calls
 * setExpanded(), which changes the state at once and lets the animation drive just m_angle, which
 * paintEvent() reads. Layout and painting both take the title's place from titleRect(), so the
 * height reported is the height drawn in.
 */
#include "ui-kit/NoteDisclosureHeader.h"

#include "foundation/ShownText.h"
#include "ui-kit/AccessibleExpansion.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace tovan {

// The title is cut once, here; measuring, drawing and the accessible name all use the cut text,
// while title() still returns the whole.
NoteDisclosureHeader::NoteDisclosureHeader(const QString& title, Metrics metrics, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_shownTitle(shownText(title, shownTitleLength).text),
      m_metrics(std::move(metrics))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyPointingHandCursor(this);
    accessibleExpansion::mark(this);
    accessibleExpansion::setExpanded(this, false);
    refreshAccessibleName();
}

void NoteDisclosureHeader::refreshAccessibleName()
{
    if (m_metrics.actionInAccessibleName)
        setAccessibleName((m_expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + m_shownTitle);
    else
        setAccessibleName(m_shownTitle);
}

void NoteDisclosureHeader::setExpanded(bool expanded, bool animated)
{
    const qreal target = expanded ? 90 : 0;
    // Repeating the current state while the chevron is already turning towards it returns here, so
    // an unanimated repeat does not cut the turn short.
    if (m_expanded == expanded && (m_turn ? m_turn->endValue().toReal() == target : m_angle == target))
        return;
    m_expanded = expanded;
    accessibleExpansion::setExpanded(this, expanded);
    refreshAccessibleName();
    // A turn still running would go on overwriting m_angle, so it is stopped before either path
    // sets a new course.
    if (m_turn)
        m_turn->stop();
    if (!animated) {
        m_angle = target;
        update();
        return;
    }
    if (!m_turn) {
        m_turn = new QVariantAnimation(this);
        m_turn->setDuration(160);
        m_turn->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toReal();
            update();
        });
    }
    // Starts from the angle on screen, so a reversal does not jump: closing at 60 degrees runs
    // from 60 to 0, again over the full 160 ms.
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(target);
    m_turn->start();
}

void NoteDisclosureHeader::setMarkedFocused(bool focused)
{
    if (m_markedFocused == focused)
        return;
    m_markedFocused = focused;
    update();
}

QRect NoteDisclosureHeader::titleRect(int width) const
{
    // With the default metrics the title starts at 7 + 14 + 8 = 29, and a header 200 wide leaves
    // it 200 - 29 - 7 = 164. The floor of 1 keeps the width positive in a very narrow header.
    const int left = m_metrics.horizontalPadding + m_metrics.chevronSize + m_metrics.spacing;
    const int available = std::max(1, width - left - m_metrics.horizontalPadding);
    // Layouts of nested rows ask for the same few widths many times over; the title never changes.
    auto cached = m_titleHeights.constFind(available);
    // The width alone can be the key because the font and the shown title are fixed at
    // construction. The cache is emptied at eight entries, before the insert, so `cached` points
    // at a live entry afterwards.
    if (cached == m_titleHeights.cend()) {
        const QFontMetrics fm(m_metrics.titleFont);
        const QRect bound = fm.boundingRect(QRect(0, 0, available, 100000), Qt::TextWordWrap | Qt::AlignLeft, m_shownTitle);
        if (m_titleHeights.size() >= 8)
            m_titleHeights.clear();
        // An empty title still gets the height of one line.
        cached = m_titleHeights.insert(available, std::max(bound.height(), fm.height()));
    }
    return QRect(left, m_metrics.verticalPadding, available, *cached);
}

int NoteDisclosureHeader::heightForWidth(int width) const
{
    return titleRect(width).height() + 2 * m_metrics.verticalPadding;
}

QSize NoteDisclosureHeader::sizeHint() const
{
    // The hint follows the current width, but measures no narrower than 200, so a header not yet
    // laid out does not ask for a very tall column.
    const int width = std::max(200, this->width());
    return QSize(width, heightForWidth(width));
}

QSize NoteDisclosureHeader::minimumSizeHint() const
{
    // By default 7 * 2 + 14 + 8 + 40 = 76 wide, 40 of it for the title. The height is the one for
    // a width of 200; heightForWidth() answers for the real width.
    return QSize(m_metrics.horizontalPadding * 2 + m_metrics.chevronSize + m_metrics.spacing + 40, heightForWidth(200));
}

void NoteDisclosureHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    // Inset by half the 1.5 outline, so the stroke stays within the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QPainterPath shape = kit::continuousRoundedRect(box, cornerRadius);
    if (m_hovering)
        p.fillPath(shape, TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme),
                                                        m_metrics.hoverOpacity));
    if (isHighlighted()) {
        QColor green = TovanPalette::color(SemanticColor::green, scheme);
        green.setAlphaF(0.75);
        p.setPen(QPen(green, 1.5));
        p.drawPath(shape);
    }
    const QRect title = titleRect(width());
    const QFontMetrics fm(m_metrics.titleFont);
    // The chevron sits on the first line of the title.
    const qreal size = m_metrics.chevronSize;
    const QRectF chevron(m_metrics.horizontalPadding, title.top() + (fm.height() - size) / 2.0, size, size);
    p.save();
    // Moves the origin to the chevron's centre and back, so it turns in place; restore() keeps the
    // title upright.
    p.translate(chevron.center());
    p.rotate(m_angle);
    p.translate(-chevron.center());
    TovanSymbols::paint(&p, chevron, QStringLiteral("chevron.right"), TovanPalette::color(SemanticColor::tertiaryLabel, scheme));
    p.restore();
    p.setFont(m_metrics.titleFont);
    p.setPen(TovanPalette::color(SemanticColor::label, scheme));
    // Flags, font and text must match those measured in titleRect(), or the wrapped lines may not
    // fit the height reserved.
    p.drawText(title, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_shownTitle);
}

void NoteDisclosureHeader::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NoteDisclosureHeader::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NoteDisclosureHeader::focusInEvent(QFocusEvent* event)
{
    // isHighlighted() depends on hasFocus(), so gaining or losing focus needs a repaint.
    QAbstractButton::focusInEvent(event);
    update();
}

void NoteDisclosureHeader::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace tovan
