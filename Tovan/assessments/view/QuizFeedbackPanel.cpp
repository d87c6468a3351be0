/*
 * Lays out the block that tells how an answer was graded: verdict, feedback, missing concepts, a
 * foldable group with the correct answer and its sources, and sometimes a button that hands the
 * gap to a callback. The constructor builds it all from one result, so a new result needs a new
 * panel; afterwards just the fold and the colours change. The verdict of the stored result decides
 * the tint, which colours both the symbol and the background. Pixmaps, icons and button inks hold
 * fixed colours, so they are made again when the palette changes, and the chevron also when the
 * group is folded or unfolded.
 */
#include "assessments/view/QuizFeedbackPanel.h"

#include "assessments/model/QuizSessionPresentation.h"
#include "assessments/view/QuizCitationView.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScreenParts.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tovan {

namespace {
namespace quizfeedbackpanel_detail {

// The switch has no default, so a compiler that checks enum switches can point out a tint added
// later. The return after it covers a value outside the list with the neutral secondary colour.
SemanticColor tintRole(quizSession::Verdict::Tint tint)
{
    switch (tint) {
    case quizSession::Verdict::Tint::green: return SemanticColor::green;
    case quizSession::Verdict::Tint::orange: return SemanticColor::orange;
    case quizSession::Verdict::Tint::red: return SemanticColor::red;
    case quizSession::Verdict::Tint::secondary: return SemanticColor::secondaryLabel;
    }
    return SemanticColor::secondaryLabel;
}

// Changes two roles in a copy of the widget's palette, so the other roles keep their values. The
// palette change event this causes goes to the button, not to its parent, so the panel can call
// this from its own changeEvent without looping.
void setInk(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

} // namespace quizfeedbackpanel_detail
} // namespace


FlowCitationRow::FlowCitationRow(const QList<QuizCitation>& citations, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new QuizLabel(QStringLiteral("SAVED SOURCES"),
                                    quizScreen::tracked(TovanFonts::font(TextStyle::caption2, FontWeight::bold), 0.8),
                                    SemanticColor::tertiaryLabel, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (const QuizCitation& citation : citations) {
        auto* chip = new QuizCitationView(citation, {}, this);
        row->addWidget(chip);
        m_chips.append(chip);
    }
    // The stretch takes the spare width, so the chips stay packed at the left instead of spreading
    // over the row.
    row->addStretch(1);
    column->addLayout(row);
}

QuizMissingConceptLabel::QuizMissingConceptLabel(const QString& missingConcept, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* dot = new QLabel(this);
    m_dot = dot;
    dot->setPixmap(TovanSymbols::pixmap(QStringLiteral("circle.fill"), quizLook::role(SemanticColor::orange, this), 5));
    // Lowers the 5-pixel dot so that it sits beside the first line of text rather than at its top
    // edge. Both widgets are aligned to the top, so the dot stays at the first line when the
    // concept wraps.
    dot->setContentsMargins(0, 7, 0, 0);
    dot->setAlignment(Qt::AlignTop);
    m_text = new QuizLabel(missingConcept, TovanFonts::font(TextStyle::subheadline), SemanticColor::secondaryLabel, this);
    m_text->setWordWrap(true);
    row->addWidget(dot, 0, Qt::AlignTop);
    row->addWidget(m_text, 1, Qt::AlignTop);
}

QString QuizMissingConceptLabel::text() const { return m_text->text(); }

// The dot is a pixmap whose orange was fixed when it was made, so a new palette needs a new
// pixmap. Setting it leaves this widget's palette alone and cannot bring the event back.
void QuizMissingConceptLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_dot->setPixmap(TovanSymbols::pixmap(QStringLiteral("circle.fill"), quizLook::role(SemanticColor::orange, this), 5));
}

// The result is kept in m_result because tint() and refreshLook() read it long after construction.
// The citations serve just for building the source row.
QuizFeedbackPanel::QuizFeedbackPanel(const QuizResponseResult& result, const QList<QuizCitation>& citations,
                                     std::function<void(const QuizGapAction&)> exploreGap, QWidget* parent)
    : QWidget(parent), m_result(result)
{
    setObjectName(QStringLiteral("quizFeedbackPanel"));
    const quizSession::Verdict verdict = quizSession::verdictOf(result.result);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(new QuizDivider(Qt::Horizontal, 0, this));

    auto* verdictRow = new QHBoxLayout;
    verdictRow->setSpacing(9);
    // The label stays empty here; the refreshLook() call at the end of the constructor gives it
    // its pixmap, as it gives the buttons their icons.
    auto* symbol = new QLabel(this);
    m_symbol = symbol;
    m_verdict = new QuizLabel(verdict.title, TovanFonts::font(TextStyle::headline), SemanticColor::label, this);
    verdictRow->addWidget(symbol);
    verdictRow->addWidget(m_verdict);
    verdictRow->addStretch(1);
    column->addLayout(verdictRow);

    m_feedback = new QuizLabel(result.feedback, TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel, this);
    m_feedback->setWordWrap(true);
    column->addWidget(m_feedback);

    if (!result.missingConcepts.isEmpty()) {
        auto* concepts = new QVBoxLayout;
        concepts->setSpacing(7);
        concepts->addWidget(new QuizLabel(QStringLiteral("Missing concepts"),
                                          TovanFonts::font(TextStyle::caption, FontWeight::bold),
                                          SemanticColor::tertiaryLabel, this));
        for (const QString& missing : result.missingConcepts) {
            auto* label = new QuizMissingConceptLabel(missing, this);
            concepts->addWidget(label);
            m_concepts.append(label);
        }
        column->addLayout(concepts);
    }

    // The group opens and closes here only; it starts closed each time the panel is built.
    auto* group = new QVBoxLayout;
    group->setSpacing(10);
    m_disclosure = new QPushButton(QStringLiteral("Answer and source trail"), this);
    m_disclosure->setFlat(true);
    m_disclosure->setAutoDefault(false);
    m_disclosure->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::bold));
    applyPointingHandCursor(m_disclosure);
    group->addWidget(m_disclosure, 0, Qt::AlignLeft);
    // One container holds the answer and the sources, so hiding it folds both away and the layout
    // closes the space.
    m_trail = new QWidget(this);
    auto* trail = new QVBoxLayout(m_trail);
    trail->setContentsMargins(0, 0, 0, 0);
    trail->setSpacing(12);
    auto* answer = new QVBoxLayout;
    answer->setSpacing(5);
    answer->addWidget(new QuizLabel(QStringLiteral("ANSWER"), quizScreen::tracked(TovanFonts::font(TextStyle::caption2, FontWeight::bold), 0.8),
                                    SemanticColor::tertiaryLabel, m_trail));
    m_answer = new QuizLabel(result.correctAnswer, TovanFonts::font(TextStyle::body), SemanticColor::label, m_trail);
    m_answer->setWordWrap(true);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    answer->addWidget(m_answer);
    trail->addLayout(answer);
    // Without citations no heading is left over an empty row, and citationRow() returns null.
    if (!citations.isEmpty()) {
        m_citations = new FlowCitationRow(citations, m_trail);
        trail->addWidget(m_citations);
    }
    m_trail->hide();
    group->addWidget(m_trail);
    column->addLayout(group);
    connect(m_disclosure, &QPushButton::clicked, this, [this] { setTrailOpen(!isTrailOpen()); });

    // The button needs both a gap worth offering and a callback to receive it; otherwise m_explore
    // stays null, which refreshLook() checks. Reading *result.gap below relies on offersGap()
    // being true just for a result that holds a gap.
    if (quizSession::offersGap(result) && exploreGap) {
        m_explore = new QPushButton(QStringLiteral("Explore this gap"), this);
        m_explore->setFlat(true);
        m_explore->setAutoDefault(false);
        m_explore->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::bold));
        // The arrow follows the text.
        m_explore->setLayoutDirection(Qt::RightToLeft);
        applyPointingHandCursor(m_explore);
        const QuizGapAction gap = *result.gap;
        // The callback and the gap are captured by value, so a click works after the constructor's
        // arguments are gone.
        connect(m_explore, &QPushButton::clicked, this, [exploreGap, gap] { exploreGap(gap); });
        // The layout resolves AlignLeft by the button's own direction, which was set to
        // right-to-left above. AlignAbsolute stops that mirroring; without it the button would
        // land on the right.
        column->addWidget(m_explore, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    }
    // Must come last: it uses the symbol, the disclosure button, the trail and, if made, the
    // explore button.
    refreshLook();
}

void QuizFeedbackPanel::refreshLook()
{
    m_symbol->setPixmap(TovanSymbols::pixmap(quizSession::verdictOf(m_result.result).symbol, tint(), 18));
    const QColor secondary = quizLook::role(SemanticColor::secondaryLabel, this);
    m_disclosure->setIcon(TovanSymbols::icon(isTrailOpen() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                             secondary));
    quizfeedbackpanel_detail::setInk(m_disclosure, secondary);
    if (m_explore) {
        const QColor purple = quizLook::role(SemanticColor::purple, this);
        m_explore->setIcon(TovanSymbols::icon(QStringLiteral("arrow.right"), purple));
        quizfeedbackpanel_detail::setInk(m_explore, purple);
    }
}

void QuizFeedbackPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The scheme reached the panel; its children's inks are given by hand, so they follow here.
    if (event->type() == QEvent::PaletteChange)
        refreshLook();
}

QString QuizFeedbackPanel::verdictTitle() const { return m_verdict->text(); }
QString QuizFeedbackPanel::feedbackText() const { return m_feedback->text(); }
// Reads the trail's own hidden flag, not isVisible(), which would report a closed trail whenever
// the panel itself is off screen.
bool QuizFeedbackPanel::isTrailOpen() const { return !m_trail->isHidden(); }

void QuizFeedbackPanel::setTrailOpen(bool open)
{
    // The visibility goes first, because refreshLook() picks the chevron from isTrailOpen().
    m_trail->setVisible(open);
    refreshLook();
}

// Worked out at each call and not stored, so it is right for the scheme in force when the panel
// paints.
QColor QuizFeedbackPanel::tint() const { return quizLook::role(quizfeedbackpanel_detail::tintRole(quizSession::verdictOf(m_result.result).tint), this); }

// A parent paints before its children, so this faint wash of the verdict's tint, at 6 percent,
// lies under the texts.
void QuizFeedbackPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 13), TovanPalette::withAlpha(tint(), 0.06));
}

} // namespace tovan
