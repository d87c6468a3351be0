#include "canvas/view/question/ExpandedToolbarActionButton.h"

#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanSymbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace expandedToolbarActionButtonDetail {
constexpr double kSide = 40;
constexpr double kIcon = 17;
constexpr double kGap = 7;
constexpr double kPad = 11;
constexpr double kSlide = 8;
} // namespace expandedToolbarActionButtonDetail

ExpandedToolbarActionButton::ExpandedToolbarActionButton(QString title, QString symbol, bool disabled,
                                                         double interfaceScale, std::function<void()> action,
                                                         QWidget* parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_symbol(std::move(symbol)), m_disabled(disabled),
      m_scale(interfaceScale), m_action(std::move(action)), m_fade(new questionView::HoverFade(this, 0.14))
{
    setText(m_title);
    setToolTip(m_title);
    setAccessibleName(m_title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
    m_fade->setOnStep([this] { updateGeometry(); });
    // The button stays enabled for Qt so that hover and the tooltip keep working; an unavailable
    // action is simply not run.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_disabled && m_action)
            m_action();
    });
}

void ExpandedToolbarActionButton::setActionDisabled(bool disabled)
{
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    update();
}

QFont ExpandedToolbarActionButton::titleFont() const { return questionView::font(11, FontWeight::semibold, FontDesign::system, m_scale); }

double ExpandedToolbarActionButton::restingWidth() const { return expandedToolbarActionButtonDetail::kSide * m_scale; }

double ExpandedToolbarActionButton::hoveredWidth() const
{
    using namespace expandedToolbarActionButtonDetail;
    const double content = kIcon * m_scale + kGap * m_scale + QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    return std::max(restingWidth(), content + 2 * kPad * m_scale);
}

QSize ExpandedToolbarActionButton::sizeHint() const
{
    const double t = m_fade->value();
    const double w = restingWidth() + (hoveredWidth() - restingWidth()) * t;
    return {int(std::ceil(w)), int(std::ceil(expandedToolbarActionButtonDetail::kSide * m_scale))};
}

void ExpandedToolbarActionButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // A widened button draws over its neighbours.
    if (hovered)
        raise();
    m_fade->setOn(hovered);
    updateGeometry();
}

void ExpandedToolbarActionButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void ExpandedToolbarActionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void ExpandedToolbarActionButton::paintEvent(QPaintEvent*)
{
    using namespace expandedToolbarActionButtonDetail;
    const double s = m_scale;
    const double t = m_fade->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    if (t > 0) {
        const QColor fill = TovanPalette::withAlphaScaled(questionView::role(SemanticColor::secondaryLabel, this), 0.1 * t);
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), cornerRadius()), fill);
    }
    const QColor ink = questionView::role(SemanticColor::label, this);
    const double icon = kIcon * s;
    const double titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    const double content = icon + (kGap * s + titleWidth) * t;
    double x = (width() - content) / 2;
    TovanSymbols::paint(&painter, QRectF(x, (height() - icon) / 2, icon, icon), m_symbol, ink);
    if (t > 0) {
        x += icon + kGap * s + (1 - t) * kSlide * s;
        painter.setOpacity(drawnOpacity() * t);
        painter.setFont(titleFont());
        painter.setPen(ink);
        painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }
}

} // namespace tovan
