/*
 * Runs its action on a click unless that action is marked unavailable, and draws icon and title
 * over a background that fades in with the base class's hover progress. Availability is a flag of
 * its own, so changing it only repaints.
 */
#include "canvas/view/question/ExpandedToolbarActionButton.h"

#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/ContinuousRoundedRect.h"

#include <QPainter>

namespace tovan {

namespace expandedToolbarActionButtonDetail {
constexpr double kIcon = 17;
} // namespace expandedToolbarActionButtonDetail

// The base class is constructed before the members, so it receives the title before m_title moves
// it away.
ExpandedToolbarActionButton::ExpandedToolbarActionButton(QString title, QString symbol, bool disabled,
                                                         double interfaceScale, std::function<void()> action,
                                                         QWidget* parent)
    : ExpandedToolbarWideningButton(title, expandedToolbarActionButtonDetail::kIcon, interfaceScale, parent),
      m_title(std::move(title)), m_symbol(std::move(symbol)), m_disabled(disabled), m_action(std::move(action))
{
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

void ExpandedToolbarActionButton::paintEvent(QPaintEvent*)
{
    const double t = hoverProgress();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    if (t > 0) {
        // The fill follows the hover animation: halfway through, its alpha factor is 0.1 * 0.5 =
        // 0.05, and the painter's opacity of 0.45 dims it further when the action is unavailable.
        const QColor fill = TovanPalette::withAlphaScaled(questionView::role(SemanticColor::secondaryLabel, this), 0.1 * t);
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), cornerRadius()), fill);
    }
    paintContent(painter, m_symbol, expandedToolbarActionButtonDetail::kIcon,
                 questionView::role(SemanticColor::label, this), drawnOpacity());
}

} // namespace tovan
