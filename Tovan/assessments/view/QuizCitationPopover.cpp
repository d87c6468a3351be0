/*
 * Shows a citation's title and passage in a card whose height follows the wrapped text and whose
 * outline includes an arrow. outline() is the single source of the shape: painting uses it, and
 * the popup helper gets it as a callback. The owner positions the popover first and then calls
 * setArrow(), which moves the labels if the arrow changed edges and has the shape taken anew.
 */
#include "assessments/view/QuizCitationPopover.h"

#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "ui-kit/AnchoredPopup.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TranslucentPopup.h"

#include <QPainter>
#include <QPainterPath>

namespace tovan {

namespace quizcitationpopover_detail {
constexpr double kRadius = 10;
constexpr int kRowGap = 10;
} // namespace quizcitationpopover_detail

QString QuizCitationPopover::unavailableText() { return QStringLiteral("The saved supporting passage is unavailable."); }

QuizCitationPopover::QuizCitationPopover(const QuizCitation& citation, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("quiz-citation-popover"));
    AnchoredPopup::prepare(this);
    TranslucentPopup::prepare(this, [this](QSizeF) { return outline(); });

    m_title = new QuizLabel(citation.sourceLabel(), TovanFonts::font(TextStyle::subheadline, FontWeight::bold),
                            SemanticColor::label, this);
    m_title->setWordWrap(true);
    m_title->setFocusPolicy(Qt::NoFocus);

    // A quote of spaces only is shown as it is; only an empty one is replaced.
    m_passage = new QuizLabel(citation.quote.isEmpty() ? unavailableText() : citation.quote,
                              TovanFonts::font(TextStyle::subheadline), SemanticColor::secondaryLabel, this);
    m_passage->setWordWrap(true);
    // Comes before the focus policy is set, since QLabel changes its own focus policy when the
    // interaction flags change.
    m_passage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selecting never takes the focus from the chip.
    m_passage->setFocusPolicy(Qt::NoFocus);
    m_passage->setContextMenuPolicy(Qt::DefaultContextMenu);

    layoutContent();
}

QString QuizCitationPopover::titleText() const { return m_title->text(); }

QString QuizCitationPopover::passageText() const { return m_passage->text(); }

QLabel* QuizCitationPopover::passageLabel() const { return m_passage; }

// The arrow's x is held between 18 and 342, so its base, 8 to each side, keeps clear of the corner
// radius: x = 5 becomes 18 and the base runs from 10 to 26.
void QuizCitationPopover::setArrow(bool onTop, int x)
{
    const bool moved = onTop != m_arrowOnTop;
    m_arrowOnTop = onTop;
    m_arrowX = qBound(int(quizcitationpopover_detail::kRadius) + kArrowHeight, x,
                      kWidth - int(quizcitationpopover_detail::kRadius) - kArrowHeight);
    // Only a change of edge shifts the labels; the outline changes with x as well, so the reshape
    // below is not conditional.
    if (moved)
        layoutContent();
    TranslucentPopup::reshape(this);
    update();
}

// The body is always 8 shorter than the widget, with the arrow in the strip left over. The half
// unit inset keeps the 1 wide border inside the widget.
QPainterPath QuizCitationPopover::outline() const
{
    using namespace quizcitationpopover_detail;
    const QRectF body = QRectF(0, m_arrowOnTop ? kArrowHeight : 0, width(), height() - kArrowHeight)
                            .adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape = kit::continuousRoundedRect(body, kRadius);
    QPainterPath arrow;
    const double tipY = m_arrowOnTop ? 0.5 : height() - 0.5;
    // The base reaches 1 into the body so that the union is one shape, with no border line between
    // arrow and card.
    const double baseY = m_arrowOnTop ? body.top() + 1 : body.bottom() - 1;
    arrow.moveTo(m_arrowX - kArrowHeight, baseY);
    arrow.lineTo(m_arrowX, tipY);
    arrow.lineTo(m_arrowX + kArrowHeight, baseY);
    arrow.closeSubpath();
    return shape.united(arrow);
}

// Both labels wrap at 360 - 2 * 16 = 328. With the arrow on top, a title 18 high and a passage 54
// high, the title sits at 24, the passage at 52, and the height is 18 + 10 + 54 + 32 + 8 = 122.
// The arrow's strip is counted for either edge, so the size does not depend on the side.
void QuizCitationPopover::layoutContent()
{
    using namespace quizcitationpopover_detail;
    const int inner = kWidth - 2 * kPadding;
    const int top = (m_arrowOnTop ? kArrowHeight : 0) + kPadding;
    const int titleHeight = m_title->heightForWidth(inner);
    m_title->setGeometry(kPadding, top, inner, titleHeight);
    const int passageHeight = m_passage->heightForWidth(inner);
    m_passage->setGeometry(kPadding, top + titleHeight + kRowGap, inner, passageHeight);
    setFixedSize(kWidth, titleHeight + kRowGap + passageHeight + 2 * kPadding + kArrowHeight);
}

void QuizCitationPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline();
    painter.fillPath(shape, quizLook::role(SemanticColor::controlBackground, this));
    painter.strokePath(shape, QPen(quizLook::role(SemanticColor::separator, this), 1));
}

} // namespace tovan
