/*
 * Draws a citation chip and decides when its passage popover is up. Pointer and click changes go
 * into m_hovered, keyboard focus is read from hasFocus(), and updatePopover() turns the two into
 * showing or hiding. The popover is made on first need and then reused. While it is up, the chip
 * filters the whole application's events to catch Escape and presses elsewhere; m_monitoring keeps
 * installing and removing that filter paired.
 */
#include "assessments/view/QuizCitationView.h"

#include "assessments/view/QuizCitationPopover.h"
#include "assessments/view/QuizColors.h"
#include "ui-kit/AnchoredPopup.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tovan {

QuizCitationView::QuizCitationView(QuizCitation citation, std::function<void()> openSource, QWidget* parent)
    : QAbstractButton(parent), m_citation(std::move(citation)), m_openSource(std::move(openSource))
{
    // Read from m_citation, as the parameter has been moved from by now.
    setText(m_citation.sourceLabel());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reached with Tab, as the desktop's buttons are; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Show the saved supporting passage"));
    setAccessibleName(QStringLiteral("Show supporting passage from ") + m_citation.sourceLabel());
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, &QuizCitationView::activate);
}

QuizCitationView::~QuizCitationView()
{
    if (m_monitoring)
        qApp->removeEventFilter(this);
    // The popover's parent is the popup host, so the chip deletes it itself. If the host went
    // first, the QPointer is null and the delete does nothing.
    delete m_popover.data();
}

QFont QuizCitationView::chipFont() const { return TovanFonts::font(TextStyle::caption, FontWeight::semibold); }

QuizCitationPopover* QuizCitationView::popover() const { return m_popover.data(); }

bool QuizCitationView::isPopoverShown() const { return m_popover && m_popover->isVisible(); }

QSize QuizCitationView::sizeHint() const
{
    // The label never changes, so neither does the chip's ideal size: measured once.
    if (!m_sizeHint.isValid()) {
        const QFont font = chipFont();
        const double icon = font.pixelSize() + 1;
        // With an 11 pixel font the icon is 12, so a label 90.4 wide gives 20 + 12 + 6 + 90.4 =
        // 128.4, rounded up to 129.
        const double w = 2 * kPadding + icon + kIconGap + QFontMetricsF(font).horizontalAdvance(text());
        m_sizeHint = QSize(int(std::ceil(w)), kHeight);
    }
    return m_sizeHint;
}

void QuizCitationView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor orange = quizLook::role(SemanticColor::orange, this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::capsule(box);
    painter.fillPath(shape, TovanPalette::withAlpha(orange, 0.055));
    painter.strokePath(shape, QPen(TovanPalette::withAlpha(orange, 0.58), 1));
    const QFont font = chipFont();
    const double icon = font.pixelSize() + 1;
    double x = kPadding;
    TovanSymbols::paint(&painter, QRectF(x, (height() - icon) / 2, icon, icon), QStringLiteral("book.closed"), orange);
    x += icon + kIconGap;
    painter.setFont(font);
    painter.setPen(orange);
    // Elides only when the chip is narrower than its hint. The extra 1 absorbs rounding, and the
    // lower bound of 0 covers a chip too narrow for any text.
    const QString label = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, std::max(0.0, width() - x - kPadding + 1));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label);
    if (hasFocus())
        painter.strokePath(kit::capsule(QRectF(rect()).adjusted(1, 1, -1, -1)),
                           QPen(quizLook::role(SemanticColor::accent, this, 0.55), 2));
}

void QuizCitationView::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void QuizCitationView::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void QuizCitationView::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    updatePopover();
    update();
}

// Qt has already moved the focus when this runs, so hasFocus() is false and only hovering can keep
// the popover up.
void QuizCitationView::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    updatePopover();
    update();
}

void QuizCitationView::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    // A chip taken off screen keeps no popover up.
    m_hovered = false;
    hidePopover();
}

void QuizCitationView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && isPopoverShown()) {
        dismissPopover();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Repeated values are dropped. After a dismissal with the pointer still inside, leaving therefore
// does nothing, and the popover returns on the next entry.
void QuizCitationView::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    updatePopover();
}

// A click with the pointer inside normally flips true to false and closes the popover; if the chip
// also has keyboard focus, it stays up.
void QuizCitationView::activate()
{
    if (m_openSource) {
        m_openSource();
        return;
    }
    m_hovered = !m_hovered;
    updatePopover();
}

void QuizCitationView::dismissPopover()
{
    // Cleared before the focus: clearFocus() runs focusOutEvent(), and so updatePopover(), at
    // once, which would place the popover again if the chip still counted as hovered. The last
    // call covers a chip without focus.
    m_hovered = false;
    if (hasFocus())
        clearFocus();
    updatePopover();
}

void QuizCitationView::updatePopover()
{
    if ((m_hovered || hasFocus()) && isVisible())
        showPopover();
    else
        hidePopover();
}

void QuizCitationView::showPopover()
{
    if (!m_popover) {
        m_popover = new QuizCitationPopover(m_citation, AnchoredPopup::host(this), AnchoredPopup::windowFlags());
        m_popover->hide();
    }
    // Placed before it is shown, so it does not appear first in a wrong spot; a popover already up
    // is placed again too.
    placePopover();
    if (!m_popover->isVisible())
        AnchoredPopup::show(m_popover);
    if (!m_monitoring) {
        qApp->installEventFilter(this);
        m_monitoring = true;
    }
}

void QuizCitationView::placePopover()
{
    const AnchoredPopup::Side side = AnchoredPopup::place(m_popover, this, AnchoredPopup::Side::below, kGapToPopover);
    const QPoint chipCentre = mapToGlobal(QPoint(width() / 2, 0));
    // Turns the chip's centre into the popover's coordinates, which needs its final position: a
    // centre at 560 and a popover starting at 380 give 180.
    m_popover->setArrow(side == AnchoredPopup::Side::below, chipCentre.x() - m_popover->mapToGlobal(QPoint(0, 0)).x());
}

void QuizCitationView::hidePopover()
{
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        m_monitoring = false;
    }
    if (m_popover)
        m_popover->hide();
}

bool QuizCitationView::eventFilter(QObject* watched, QEvent* event)
{
    // The popover counts as inside together with its labels, so selecting text in the passage does
    // not dismiss it.
    const auto inside = [this](QObject* object) {
        if (!object || !object->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(object);
        return w == this || (m_popover && (w == m_popover || m_popover->isAncestorOf(w)));
    };
    switch (event->type()) {
    // Qt also sends a press to the native window object. That is not a widget and is skipped, or a
    // press on the popover itself would close it.
    case QEvent::MouseButtonPress:
        // A press elsewhere dismisses the popover and still goes where it was aimed.
        if (!inside(watched) && watched->isWidgetType())
            dismissPopover();
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isPopoverShown()) {
            dismissPopover();
            // Consumes Escape, so a dialog around the chip does not close along with the popover.
            return true;
        }
        break;
    default:
        break;
    }
    return QAbstractButton::eventFilter(watched, event);
}

} // namespace tovan
