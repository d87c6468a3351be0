/*
 * Offers the ways to delete a question in a popup under a toolbar button. The trigger owns the
 * state, meaning whether the popup is open and which option is hovered; the options report pointer
 * and click events to it and read the hovered mode back when they paint. The popup can be closed
 * from here or by the platform, and both paths end in popoverHidden, which keeps the trigger's
 * flag true to the screen. Choosing an option closes the popup first and then calls the select
 * callback.
 */
#include "canvas/view/question/ExpandedToolbarDeleteMenu.h"

#include "canvas/view/question/QuestionCardActions.h"
#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TranslucentPopup.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace expandedToolbarDeleteMenuDetail {
constexpr double kIcon = 18.5;
constexpr double kIconFrame = 20;
constexpr int kRowHeight = 35;
constexpr int kRowPadding = 10;
constexpr int kPopoverPadding = 8;
constexpr int kPopoverSpacing = 3;
constexpr int kGapToTrigger = 6;
} // namespace expandedToolbarDeleteMenuDetail

// Options.

ExpandedToolbarDeleteOption::ExpandedToolbarDeleteOption(CanvasDeleteMode mode, ExpandedToolbarDeleteMenu* menu,
                                                         QWidget* parent)
    : QAbstractButton(parent), m_mode(mode), m_menu(menu)
{
    setText(questionCardActions::deleteTitle(mode));
    setAccessibleName(text());
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(expandedToolbarDeleteMenuDetail::kRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_menu)
            m_menu->choose(m_mode);
    });
}

QString ExpandedToolbarDeleteOption::symbol(CanvasDeleteMode mode)
{
    switch (mode) {
    case CanvasDeleteMode::subtree: return QStringLiteral("trash");
    case CanvasDeleteMode::promote: return QStringLiteral("arrow.up.forward");
    case CanvasDeleteMode::detach: return QStringLiteral("arrow.triangle.branch");
    }
    // Reached only by a value outside the three modes; the option then has an empty symbol name.
    return {};
}

QSize ExpandedToolbarDeleteOption::sizeHint() const
{
    using namespace expandedToolbarDeleteMenuDetail;
    return {ExpandedToolbarDeletePopover::kWidth - 2 * kPopoverPadding, kRowHeight};
}

void ExpandedToolbarDeleteOption::paintEvent(QPaintEvent*)
{
    using namespace expandedToolbarDeleteMenuDetail;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = questionView::role(SemanticColor::red, this);
    // The highlight follows the menu's hovered mode and not this widget's own state, so one option
    // at most is lit.
    if (m_menu && m_menu->hoveredDeleteMode() == m_mode)
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), 8), TovanPalette::withAlpha(red, 0.09));
    const QFont font = questionView::font(13, FontWeight::medium);
    const double icon = 13;
    double x = kRowPadding;
    TovanSymbols::paint(&painter, QRectF(x, (height() - icon) / 2, icon, icon), symbol(m_mode), red);
    x += icon + 7;
    painter.setFont(font);
    painter.setPen(red);
    painter.drawText(QRectF(x, 0, width() - x - kRowPadding, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void ExpandedToolbarDeleteOption::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (m_menu)
        m_menu->optionHoverChanged(m_mode, true);
}

void ExpandedToolbarDeleteOption::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (m_menu)
        m_menu->optionHoverChanged(m_mode, false);
}

// Popover.

ExpandedToolbarDeletePopover::ExpandedToolbarDeletePopover(ExpandedToolbarDeleteMenu* menu, QWidget* parent)
    // A popup: a click outside it or Escape closes it, as the platform's popover does. The click
    // that closes it is not replayed, so pressing the trigger again only closes it.
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_menu(menu)
{
    using namespace expandedToolbarDeleteMenuDetail;
    setObjectName(QStringLiteral("delete-options"));
    setAttribute(Qt::WA_NoMouseReplay);
    // The rounded corners show what lies behind (or, with no compositor, the window is cut to them).
    TranslucentPopup::prepare(this, TranslucentPopup::roundedCard(0, 8));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPopoverPadding, kPopoverPadding, kPopoverPadding, kPopoverPadding);
    column->setSpacing(kPopoverSpacing);
    for (CanvasDeleteMode mode : canvasDeleteMode::allCases()) {
        auto* option = new ExpandedToolbarDeleteOption(mode, menu, this);
        column->addWidget(option);
        m_options.append(option);
    }
    // Must match the column's margins, spacing and fixed row height: three options would give 2 *
    // 8 + 3 * 35 + 2 * 3 = 127.
    const int height = 2 * kPopoverPadding + int(m_options.size()) * kRowHeight
                       + (int(m_options.size()) - 1) * kPopoverSpacing;
    setFixedSize(kWidth, height);
}

void ExpandedToolbarDeletePopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
    painter.fillPath(shape, questionView::role(SemanticColor::windowBackground, this));
    painter.strokePath(shape, QPen(questionView::role(SemanticColor::separator, this), 1));
}

// Runs for every way of hiding. When the trigger itself closed the popup, its flag is already
// false and the report changes nothing.
void ExpandedToolbarDeletePopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_menu)
        m_menu->popoverHidden();
}

// Trigger.

ExpandedToolbarDeleteMenu::ExpandedToolbarDeleteMenu(double interfaceScale, std::function<void(CanvasDeleteMode)> select,
                                                     QWidget* parent)
    : ExpandedToolbarWideningButton(QStringLiteral("Delete"), expandedToolbarDeleteMenuDetail::kIconFrame, interfaceScale,
                                    parent),
      m_select(std::move(select))
{
    connect(this, &QAbstractButton::clicked, this, &ExpandedToolbarDeleteMenu::toggleOptions);
}

// The popup's parent is the window, so it would outlive the trigger. Its back pointer is cleared
// first, because deleting a visible popup hides it, and the hide event would call into this half
// destroyed menu.
ExpandedToolbarDeleteMenu::~ExpandedToolbarDeleteMenu()
{
    if (m_popover) {
        m_popover->m_menu = nullptr;
        delete m_popover.data();
    }
}

void ExpandedToolbarDeleteMenu::toggleOptions() { setShowingDeleteOptions(!m_showingOptions); }

void ExpandedToolbarDeleteMenu::setShowingDeleteOptions(bool showing)
{
    using namespace expandedToolbarDeleteMenuDetail;
    if (showing == m_showingOptions)
        return;
    // Set before the popup is hidden, so the hide event that follows finds the state already
    // settled.
    m_showingOptions = showing;
    if (!showing) {
        m_hoveredMode.reset();
        if (m_popover)
            m_popover->hide();
        return;
    }
    // Made at the first opening and reused afterwards.
    if (!m_popover)
        m_popover = new ExpandedToolbarDeletePopover(this, window());
    // Under the trigger, its arrow edge at the top, kept on screen.
    const QPoint below = mapToGlobal(QPoint(width() / 2 - m_popover->width() / 2, height() + kGapToTrigger));
    QPoint at = below;
    if (QScreen* s = screen()) {
        const QRect bounds = s->availableGeometry();
        // On a screen from 0 to 1199, a popup 200 wide wanted at 1100 moves to 999. The inner
        // maximum keeps the range valid when the popup is wider than the screen; its left edge
        // then wins.
        at.setX(qBound(bounds.left(), at.x(), qMax(bounds.left(), bounds.right() - m_popover->width())));
        // Without room below, it goes above the trigger with the same gap: a trigger at 760 and a
        // popup 127 high give 760 - 127 - 6 = 627.
        if (at.y() + m_popover->height() > bounds.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popover->height() - kGapToTrigger);
    }
    m_popover->move(at);
    m_popover->show();
}

void ExpandedToolbarDeleteMenu::popoverHidden()
{
    // The platform closed it (a click outside, Escape).
    m_showingOptions = false;
    m_hoveredMode.reset();
}

// Qt sends the leave of one option before the enter of the next, so moving between rows ends with
// the new mode set. All options repaint because the old one must lose its highlight too.
void ExpandedToolbarDeleteMenu::optionHoverChanged(CanvasDeleteMode mode, bool inside)
{
    m_hoveredMode = inside ? std::optional<CanvasDeleteMode>(mode) : std::nullopt;
    if (m_popover)
        for (auto* option : m_popover->options())
            option->update();
}

// The callback comes last, since deleting the question may take this toolbar with it; nothing here
// is used after the call.
void ExpandedToolbarDeleteMenu::choose(CanvasDeleteMode mode)
{
    setShowingDeleteOptions(false);
    if (m_select)
        m_select(mode);
}

void ExpandedToolbarDeleteMenu::paintEvent(QPaintEvent*)
{
    using namespace expandedToolbarDeleteMenuDetail;
    const double t = hoverProgress();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = questionView::role(SemanticColor::red, this);
    const QColor label = questionView::role(SemanticColor::label, this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(box, cornerRadius());
    // Fill and outline fade with the hover progress: at 0.5 their alphas are 0.06 and 0.26.
    if (t > 0) {
        painter.fillPath(shape, TovanPalette::withAlpha(red, 0.12 * t));
        painter.strokePath(shape, QPen(TovanPalette::withAlpha(red, 0.52 * t), 1));
    }
    // The icon's colour switches at once with the hover state, while the background fades.
    paintContent(painter, QStringLiteral("trash"), kIcon, isHovered() ? red : label);
}

} // namespace tovan
