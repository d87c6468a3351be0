/*
 * Builds the collapsible trail of citation chips for a quiz item. The constructor either shrinks
 * to nothing for an empty citation list or stacks a painted, checkable header over a flow layout
 * of chips, one per citation. A click flips the header's checked state, whose toggled signal runs
 * setExpanded(); that stores the state, shows or hides the content and emits expandedChanged. A
 * direct call to setExpanded() sets the header's check in turn, so header, content and flag stay
 * in step.
 */
#include "assessments/view/QuizSourceTrailView.h"

#include "assessments/view/FlowLayout.h"
#include "assessments/view/QuizCitationView.h"
#include "assessments/view/QuizColors.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace quizsourcetrail_detail {

// The disclosure control: a chevron in the secondary colour, then the bold label.
class TrailHeader : public QAbstractButton {
public:
    static constexpr int kChevron = 11;
    static constexpr int kGap = 6;

    explicit TrailHeader(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Source trail"));
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        applyPointingHandCursor(this);
    }
    QFont labelFont() const { return TovanFonts::font(TextStyle::subheadline, FontWeight::bold); }
    QSize sizeHint() const override
    {
        const QFontMetricsF m(labelFont());
        // The width is rounded up so that a fractional label is not cut: a label 80.3 wide gives
        // ceil(11 + 6 + 80.3) + 2 = 100.
        return {int(std::ceil(kChevron + kGap + m.horizontalAdvance(text()))) + 2, int(std::ceil(std::max(m.height(), 18.0)))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = quizLook::role(SemanticColor::secondaryLabel, this);
        TovanSymbols::paint(&painter, QRectF(0, (height() - kChevron) / 2.0, kChevron, kChevron),
                            isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), tint);
        painter.setFont(labelFont());
        painter.setPen(quizLook::role(SemanticColor::label, this));
        painter.drawText(QRectF(kChevron + kGap, 0, width() - kChevron - kGap, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
        if (hasFocus())
            painter.fillRect(QRectF(kChevron + kGap, height() - 1.5, width() - kChevron - kGap, 1.5),
                             quizLook::role(SemanticColor::accent, this, 0.6));
    }
};

} // namespace quizsourcetrail_detail

QuizSourceTrailView::QuizSourceTrailView(QList<QuizCitation> citations, bool expanded, QWidget* parent)
    : QWidget(parent), m_citations(std::move(citations)), m_expanded(expanded)
{
    // The early return leaves the header and content null. setExpanded() tests the header first,
    // so on an empty trail it later does nothing.
    if (m_citations.isEmpty()) {
        // Nothing at all: no header, no room taken.
        setFixedSize(0, 0);
        hide();
        return;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new quizsourcetrail_detail::TrailHeader(this);
    header->setChecked(m_expanded);
    header->setAccessibleName(header->text());
    m_header = header;
    column->addWidget(header, 0, Qt::AlignLeft);

    m_content = new QWidget(this);
    auto* flow = new FlowLayout(kSpacing);
    flow->setContentsMargins(0, kContentTop, 0, 0);
    m_content->setLayout(flow);
    for (const QuizCitation& citation : m_citations) {
        auto* chip = new QuizCitationView(citation, {}, m_content);
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    m_content->setVisible(m_expanded);
    column->addWidget(m_content);

    connect(header, &QAbstractButton::toggled, this, &QuizSourceTrailView::setExpanded);
}

void QuizSourceTrailView::setExpanded(bool expanded)
{
    // The equality test also ends the loop through the header: setChecked() below emits toggled,
    // which calls this method again with the value already stored.
    if (!m_header || expanded == m_expanded)
        return;
    // Stored before the header is checked. In the other order the nested call would still see the
    // old value, run to its end and make expandedChanged go out twice.
    m_expanded = expanded;
    m_header->setChecked(expanded);
    m_content->setVisible(expanded);
    updateGeometry();
    emit expandedChanged(expanded);
}

} // namespace tovan
