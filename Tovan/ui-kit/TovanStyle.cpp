/*
 * Replaces Fusion's scroll bars with a single thumb and leaves other complex controls to the base
 * style. scrollThumb() holds the geometry; subControlRect() derives the thumb and the page areas
 * on either side from it, and both hit testing and drawing go through subControlRect(), so what is
 * drawn and what reacts to the mouse stay in step. Apart from that, the icons of the tool bar
 * extension buttons are wrapped in an engine that fetches them on first use.
 */
#include "ui-kit/TovanStyle.h"

#include "ui-kit/TovanPalette.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace tovan {

namespace {
// A standard icon of the base style, asked of it only when first drawn or measured.
class DeferredStandardIcon final : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which) : m_style(style), m_which(which) { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Answers without loading: until the icon has been fetched it claims to exist, because a mere
    // null check would otherwise trigger the very load being put off.
    bool isNull() override { return m_loaded ? m_icon.isNull() : false; }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    // The copy takes over the loaded flag and the icon, so an icon already fetched is not fetched
    // again.
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }

private:
    const QIcon& icon()
    {
        if (!m_loaded) {
            // Set before the style is asked, so there is one attempt only. If the style is gone by
            // then, the icon stays null and isNull() reports it from here on.
            m_loaded = true;
            if (m_style)
                m_icon = m_style->standardIcon(m_which);
        }
        return m_icon;
    }

    // Becomes null when the style is destroyed, as an icon can outlive the style it came from.
    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    bool m_loaded = false;
    QIcon m_icon;
};
} // namespace

TovanStyle::TovanStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { }

QRect TovanStyle::scrollThumb(const QRect& rect, Qt::Orientation orientation, int minimum, int maximum, int pageStep,
                              int position, bool upsideDown, int minimumLength)
{
    const bool vertical = orientation == Qt::Vertical;
    const int length = vertical ? rect.height() : rect.width();
    // Widened before subtracting, since a range from a large negative minimum to a large maximum
    // does not fit an int.
    const qint64 range = qint64(maximum) - minimum;
    // With nothing to scroll the thumb fills the bar, which leaves both page areas empty.
    if (length <= 0 || range <= 0)
        return rect;
    // The thumb takes the share of the bar that one page takes of the whole content: 200 pixels, a
    // range of 0 to 300 and a page step of 100 give 200 · 100 / 400 = 50. The lower bound is
    // itself capped at the bar's length, because std::clamp needs its bounds in order.
    const int thumb = std::clamp(int(qint64(length) * pageStep / (range + pageStep)), std::min(minimumLength, length), length);
    // Only the length left over is travelled, so the thumb ends flush with the bar at the maximum.
    // In the example above, position 150 of 300 puts it at 75 of 150.
    const int start = sliderPositionFromValue(minimum, maximum, position, length - thumb, upsideDown);
    return vertical ? QRect(rect.left(), rect.top() + start, rect.width(), thumb)
                    : QRect(rect.left() + start, rect.top(), thumb, rect.height());
}

QRect TovanStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                 const QWidget* widget) const
{
    const auto* bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
    if (!bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect thumb = scrollThumb(bar->rect, bar->orientation, bar->minimum, bar->maximum, bar->pageStep,
                                    bar->sliderPosition, bar->upsideDown,
                                    pixelMetric(PM_ScrollBarSliderMin, bar, widget));
    const bool vertical = bar->orientation == Qt::Vertical;
    switch (subControl) {
    // scrollThumb() works left to right; visualRect() mirrors the result for right-to-left
    // layouts. The page areas are built from the unmirrored thumb and mirrored the same way, so
    // mirror each rectangle once, at the end.
    case SC_ScrollBarSlider: return visualRect(bar->direction, bar->rect, thumb);
    case SC_ScrollBarGroove: return bar->rect;
    case SC_ScrollBarSubPage:
        // QRect's corner points are inclusive, hence the one pixel steps: a thumb covering 75 to
        // 124 leaves 0 to 74 here and 125 to 199 for the area after it.
        return visualRect(bar->direction, bar->rect,
                          vertical ? QRect(bar->rect.topLeft(), QPoint(bar->rect.right(), thumb.top() - 1))
                                   : QRect(bar->rect.topLeft(), QPoint(thumb.left() - 1, bar->rect.bottom())));
    case SC_ScrollBarAddPage:
        return visualRect(bar->direction, bar->rect,
                          vertical ? QRect(QPoint(bar->rect.left(), thumb.bottom() + 1), bar->rect.bottomRight())
                                   : QRect(QPoint(thumb.right() + 1, bar->rect.top()), bar->rect.bottomRight()));
    default: return {}; // no arrow buttons, no ends
    }
}

QStyle::SubControl TovanStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                     const QPoint& point, const QWidget* widget) const
{
    if (control != CC_ScrollBar)
        return QProxyStyle::hitTestComplexControl(control, option, point, widget);
    // The groove is left out because it spans the whole bar and would overlap the other three
    // parts.
    for (SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
        if (subControlRect(control, option, part, widget).contains(point))
            return part;
    }
    return SC_None;
}

QIcon TovanStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    // The engine asks the base style directly; asking this one would only return another deferred
    // icon.
    if (standardIcon == SP_ToolBarHorizontalExtensionButton || standardIcon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new DeferredStandardIcon(baseStyle(), standardIcon));
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

void TovanStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
    if (!bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The track stays clear; only a thumb that can move is drawn, darker while pressed or hovered.
    if (bar->maximum <= bar->minimum)
        return;
    const bool vertical = bar->orientation == Qt::Vertical;
    const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
    const int inset = 3;
    const QRectF shape = QRectF(thumb).adjusted(vertical ? inset : 2, vertical ? 2 : inset, vertical ? -inset : -2,
                                                vertical ? -2 : -inset);
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_Sunken | State_MouseOver));
    // Half the thickness gives fully round ends: a bar 16 wide leaves a thumb 10 wide with radius
    // 5.
    const qreal radius = (vertical ? shape.width() : shape.height()) / 2;
    // The painter belongs to the caller, so its hint, pen and brush are put back afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(TovanPalette::withAlphaScaled(bar->palette.color(QPalette::WindowText), active ? 0.55 : 0.32));
    painter->drawRoundedRect(shape, radius, radius);
    painter->restore();
}

} // namespace tovan
