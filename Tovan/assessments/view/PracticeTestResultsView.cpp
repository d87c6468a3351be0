/*
 * Shows a graded practice test from the session held by the model and passes the learner's choices
 * back to that model. The frame (header, placeholder, scroll area) is made once by build(), while
 * the contents of the scroll area are thrown away and made anew by rebuildResults() when the
 * session changes, so pointers to those parts last until the next rebuild. A change of the session
 * error leaves the page standing and touches just the placeholder text and the error line of the
 * retake card. A question card reports a click on its gap button by signal, and the view answers
 * with copies of the data behind the card.
 */
#include "assessments/view/PracticeTestResultsView.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizCard.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScoreHistoryView.h"
#include "assessments/view/QuizScreenParts.h"
#include "assessments/view/QuizSourceTrailView.h"
#include "foundation/Async.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/FocusHoldingButton.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace practicetestresultsview_detail {

// The left-to-right order of the outcome columns. buildSummary() lists its four values in this
// same order and outcomeCountLabel() turns an outcome into an index with it, so a change here must
// be made there too.
constexpr QuizResult kOutcomeOrder[4] = {QuizResult::correct, QuizResult::incomplete, QuizResult::incorrect,
                                         QuizResult::skipped};

// The outcome of one question in a tinted capsule, 26 high.
class OutcomeCapsule : public QWidget {
public:
    OutcomeCapsule(QuizResult result, QWidget* parent) : QWidget(parent), m_result(result)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(9, 0, 9, 0);
        m_label = new QuizLabel(PracticeTestResultsView::outcomeLabel(result), TovanFonts::font(TextStyle::caption, FontWeight::bold),
                                PracticeTestResultsView::outcomeColor(result), this);
        row->addWidget(m_label);
        // The height is fixed, so the row needs no vertical margins; the width follows from the
        // label plus 9 on both sides, and the fixed policy keeps the capsule from being stretched.
        setFixedHeight(26);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QuizLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tint is looked up at each paint instead of being stored, and comes from the same
        // outcomeColor() as the label, so text and capsule agree.
        painter.fillPath(kit::capsule(QRectF(rect())),
                         quizLook::role(PracticeTestResultsView::outcomeColor(m_result), this, 0.08));
    }

private:
    QuizResult m_result;
    QuizLabel* m_label = nullptr;
};

// "Your answer" or "Answer": an upper-case title over selectable text in a tinted rounded box.
class AnswerBox : public QWidget {
public:
    // `expected` changes nothing but the tint: green for the expected answer, a fainter grey role
    // for the learner's own.
    AnswerBox(const QString& title, const QString& text, bool expected, QWidget* parent)
        : QWidget(parent), m_expected(expected)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(13, 13, 13, 13);
        column->setSpacing(5);
        column->addWidget(new QuizLabel(title.toUpper(), quizScreen::tracked(TovanFonts::font(TextStyle::caption2, FontWeight::bold), 0.75),
                                        SemanticColor::tertiaryLabel, this));
        m_text = new QLabel(this);
        // Answers are shown literally. With QLabel's default format a text such as "<b>x</b>"
        // would be taken for rich text and lose its tags.
        m_text->setTextFormat(Qt::PlainText);
        m_text->setText(text);
        m_text->setWordWrap(true);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_text->setFont(TovanFonts::font(TextStyle::body));
        column->addWidget(m_text);
    }
    QLabel* text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1-wide border, which is centred on the path, inside the
        // widget; on the bare rectangle its outer half would be cut off.
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
        const SemanticColor tint = m_expected ? SemanticColor::green : SemanticColor::secondaryLabel;
        painter.fillPath(shape, quizLook::role(tint, this, m_expected ? 0.055 : 0.035));
        painter.strokePath(shape, QPen(quizLook::role(tint, this, m_expected ? 0.22 : 0.1), 1));
    }

private:
    bool m_expected;
    QLabel* m_text = nullptr;
};

// "Explore this gap →" in red, a plain button.
class ExploreButton : public QAbstractButton {
public:
    explicit ExploreButton(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Explore this gap"));
        // Reached with Tab, but a click does not move the keyboard focus here.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        applyPointingHandCursor(this);
    }
    // Used for both measuring and drawing. The widget's own font plays no part, so sizeHint() and
    // paintEvent() must keep sharing this one.
    QFont labelFont() const { return TovanFonts::font(TextStyle::subheadline, FontWeight::bold); }
    QSize sizeHint() const override
    {
        // Text advance, a gap of 8 and the 13-wide arrow, rounded up, plus 2 spare. An advance of
        // 100.4 gives 121.4, then 122, then a width of 124.
        return {int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text()) + 8 + 13)) + 2, 26};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = quizLook::role(SemanticColor::red, this);
        if (isDown())
            ink = TovanPalette::withAlphaScaled(ink, 0.6);
        const double textWidth = QFontMetricsF(labelFont()).horizontalAdvance(text());
        painter.setFont(labelFont());
        painter.setPen(ink);
        // One wider than the measured advance, as slack for rounding at the end of the text.
        painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        // The arrow starts 8 after the text, matching the gap counted in sizeHint(), and is
        // centred vertically: at a height of 26 its top lies at 6.5.
        TovanSymbols::paint(&painter, QRectF(textWidth + 8, (height() - 13) / 2.0, 13, 13), QStringLiteral("arrow.right"), ink);
        // QAbstractButton draws no focus mark of its own; this underlines the text, without the
        // arrow, to show keyboard focus.
        if (hasFocus())
            painter.fillRect(QRectF(0, height() - 3, textWidth, 1.5), quizLook::role(SemanticColor::accent, this, 0.6));
    }
};

// The retake card, with the model's error laid over its bottom-leading corner.
class RetakeCard : public QuizCard {
public:
    explicit RetakeCard(QWidget* parent) : QuizCard(parent) {}
    // The overlay must be a child of this card, because place() sets its geometry in the card's
    // coordinates. It stays outside the card's layout.
    void setOverlay(QWidget* overlay) { m_overlay = overlay; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QuizCard::resizeEvent(event);
        place();
    }
    bool event(QEvent* event) override
    {
        // The overlay is not in the layout, so a new text in it does not resize the card.
        // refreshError() posts a LayoutRequest to get here and have the line placed again.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            place();
        return QuizCard::event(event);
    }

private:
    // Lays the overlay along the bottom edge of the visible card, measured from cardRect() and not
    // from the widget's own rectangle. Without an overlay it does nothing.
    void place()
    {
        if (!m_overlay)
            return;
        const QRectF card = cardRect();
        // 19 on both sides, the same inset as the row margins in buildRetake(), so the error
        // starts level with the texts. A card 800 wide leaves 762; a very narrow one gives 0, not
        // a negative width.
        const int width = std::max(0, int(card.width()) - 2 * 19);
        // heightForWidth() is not positive for a widget whose height does not depend on its width;
        // the size hint then supplies the height.
        const int height = m_overlay->heightForWidth(width) > 0 ? m_overlay->heightForWidth(width) : m_overlay->sizeHint().height();
        // The overlay ends 7 above the card's bottom edge: with the bottom at 100 and a height of
        // 16 it runs from 77 to 93, within the lower margin of the row.
        m_overlay->setGeometry(int(card.left()) + 19, int(card.bottom()) - 7 - height, width, height);
        m_overlay->raise();
    }
    QWidget* m_overlay = nullptr;
};

// Returns the label it was given, so that wrapping can be switched on within the expression that
// creates the label.
QuizLabel* wrapping(QuizLabel* label)
{
    label->setWordWrap(true);
    return label;
}

} // namespace practicetestresultsview_detail


// ---- Question card ------------------------------------------------------------------------------------

PracticeTestResultCard::PracticeTestResultCard(qint64 number, const PracticeTestResultItem& entry,
                                               const QuizSessionItem& item, QWidget* parent)
    : QWidget(parent)
{
    // The card is filled once from `entry` and `item` and has no way to refresh; new data means a
    // new card from buildBreakdown().
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QuizCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(QMargins(20, 20, 20, 20));
    column->setSpacing(15);

    auto* top = new QHBoxLayout;
    m_number = new QuizLabel(QStringLiteral("Question %1").arg(number), TovanFonts::font(TextStyle::caption, FontWeight::bold),
                             SemanticColor::tertiaryLabel, card);
    top->addWidget(m_number);
    top->addStretch(1);
    auto* capsule = new practicetestresultsview_detail::OutcomeCapsule(entry.result, card);
    m_outcome = capsule->label();
    top->addWidget(capsule);
    column->addLayout(top);

    m_question = new QLabel(card);
    // The question is literal text as well, so markup characters in it stay visible.
    m_question->setTextFormat(Qt::PlainText);
    m_question->setText(item.question);
    m_question->setWordWrap(true);
    m_question->setFont(TovanFonts::font(TextStyle::title3, FontWeight::bold));
    column->addWidget(m_question);

    auto* submitted = new practicetestresultsview_detail::AnswerBox(QStringLiteral("Your answer"), entry.submittedAnswerText(), false, card);
    m_submitted = submitted->text();
    column->addWidget(submitted);
    auto* correct = new practicetestresultsview_detail::AnswerBox(QStringLiteral("Answer"), entry.correctAnswer, true, card);
    m_correct = correct->text();
    column->addWidget(correct);

    m_feedback = practicetestresultsview_detail::wrapping(new QuizLabel(entry.feedback, TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel, card));
    column->addWidget(m_feedback);

    if (!entry.missingConcepts.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // Aligned to the top so that "Missing:" stays beside the first line when the list of
        // concepts wraps.
        row->addWidget(new QuizLabel(QStringLiteral("Missing:"), TovanFonts::font(TextStyle::caption, FontWeight::bold),
                                     SemanticColor::tertiaryLabel, card),
                       0, Qt::AlignTop);
        m_missing = practicetestresultsview_detail::wrapping(new QuizLabel(entry.missingConcepts.join(QStringLiteral(" · ")), TovanFonts::font(TextStyle::caption),
                                           SemanticColor::secondaryLabel, card));
        row->addWidget(m_missing, 1);
        column->addLayout(row);
    }

    // The sources belong to the session's item; the graded entry supplies the answers, the
    // feedback and the missing concepts.
    m_trail = new QuizSourceTrailView(item.citations, false, card);
    column->addWidget(m_trail);

    // The same test is made again in the click handler of buildBreakdown(), on copies of the same
    // data, so the button exists just where the handler finds a principle.
    if (PracticeTestResultsView::gapPrinciple(entry, item)) {
        m_explore = new practicetestresultsview_detail::ExploreButton(card);
        connect(m_explore, &QAbstractButton::clicked, this, &PracticeTestResultCard::exploreRequested);
        column->addWidget(m_explore);
    }
}

// ---- Results view -------------------------------------------------------------------------------------

QString PracticeTestResultsView::outcomeLabel(QuizResult result)
{
    // Without a default case a compiler can warn when an outcome is added. The empty string after
    // the switch covers a value outside the enumeration.
    switch (result) {
    case QuizResult::correct: return QStringLiteral("Supported");
    case QuizResult::incomplete: return QStringLiteral("Partly there");
    case QuizResult::incorrect: return QStringLiteral("Needs another pass");
    case QuizResult::skipped: return QStringLiteral("Skipped");
    }
    return {};
}

SemanticColor PracticeTestResultsView::outcomeColor(QuizResult result)
{
    switch (result) {
    case QuizResult::correct: return SemanticColor::green;
    case QuizResult::incomplete: return SemanticColor::orange;
    case QuizResult::incorrect: return SemanticColor::red;
    case QuizResult::skipped: return SemanticColor::secondaryLabel;
    }
    return SemanticColor::secondaryLabel;
}

std::optional<QuizPrincipleProvenance> PracticeTestResultsView::gapPrinciple(const PracticeTestResultItem& entry,
                                                                             const QuizSessionItem& item)
{
    if (entry.result == QuizResult::correct)
        return std::nullopt;
    // The principle named by the entry goes first. If its id is "b" and the item lists "a" and
    // "b", "b" is returned; an id that is not listed falls through to the item's target principle.
    for (const QuizPrincipleProvenance& principle : item.principles)
        if (principle.id == entry.targetPrincipleId)
            return principle;
    return item.targetPrinciple();
}

QString PracticeTestResultsView::proposedGapQuestion(const QuizPrincipleProvenance& principle,
                                                     const PracticeTestResultItem& entry, const QuizSessionItem& item)
{
    if (entry.missingConcepts.isEmpty())
        return QStringLiteral("What prerequisite idea am I missing in order to answer: ") + item.question;
    // Both arguments go in with one call to arg(), so a "%2" inside the title is not replaced. For
    // the title "Entropy" and the concepts a, b, c and d the result is "How does Entropy explain a
    // and b and c?"; a shorter list is used whole.
    return QStringLiteral("How does %1 explain %2?").arg(principle.title, entry.missingConcepts.mid(0, 3).join(QStringLiteral(" and ")));
}

QuizGapAction PracticeTestResultsView::gapAction(const QuizPrincipleProvenance& principle, const PracticeTestResultItem& entry,
                                                 const PracticeTestResult& result, const QuizSessionItem& item)
{
    QuizGapAction action;
    // If the attempt recorded a gap for this principle, the action carries its id, the first match
    // winning. Otherwise action.id keeps its default and the remaining fields still describe the
    // gap.
    for (const QuizAttemptGap& gap : result.gaps)
        if (gap.principleTopicIdSnapshot == principle.id) {
            action.id = gap.principleGapId;
            break;
        }
    action.principleId = principle.id;
    action.canvasId = principle.canvasId;
    action.rootQuestionId = principle.rootQuestionId;
    action.proposedQuestion = proposedGapQuestion(principle, entry, item);
    return action;
}

PracticeTestResultsView::PracticeTestResultsView(WorkspaceQuizzesModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    // Must come first: the refresh functions below use the header, placeholder and scroll area
    // without checking them for null.
    build();
    if (model) {
        connect(model, &WorkspaceQuizzesModel::sessionChanged, this, [this] {
            refreshHeader();
            rebuildResults();
        });
        // No rebuild here. A failed retake thus leaves the page, its scroll position and the
        // focused retake button in place.
        connect(model, &WorkspaceQuizzesModel::sessionErrorChanged, this, [this] {
            refreshPlaceholder();
            refreshError();
        });
    }
    // The signals report later changes, so the state the model already holds is shown by hand.
    // With a null model this gives the placeholder.
    refreshHeader();
    rebuildResults();
}

PracticeTestResultsView::~PracticeTestResultsView() = default;

// Defined here because the header merely forward-declares the button's class, and the conversion
// to QAbstractButton needs its full definition.
QAbstractButton* PracticeTestResultsView::backButton() const { return m_back; }

QuizLabel* PracticeTestResultsView::outcomeCountLabel(QuizResult result) const
{
    // The list is empty while no result is shown, so the second bound ends the loop at once and
    // null is returned. Otherwise the index in kOutcomeOrder is the column: incorrect is the
    // third, index 2.
    for (int i = 0; i < 4 && i < m_outcomeCounts.size(); ++i)
        if (practicetestresultsview_detail::kOutcomeOrder[i] == result)
            return m_outcomeCounts.at(i);
    return nullptr;
}

void PracticeTestResultsView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_back = new QuizPlainSymbolButton(QStringLiteral("Back to assessments"), QStringLiteral("arrow.left"));
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // The model is held by a QPointer and may be destroyed before this view; the other actions
        // make the same check.
        if (m_model)
            m_model->returnToList();
    });
    m_header = new QuizScreenHeader(m_back, this);
    m_header->captionLabel()->setText(QStringLiteral("Practice-test results"));
    m_headerCount = new QuizLabel(QString(), TovanFonts::font(TextStyle::headline), SemanticColor::label);
    m_header->addTrailing(m_headerCount);
    column->addWidget(m_header);
    column->addWidget(new QuizDivider(Qt::Horizontal, 0, this));
    m_placeholder = new ContentUnavailableView(QStringLiteral("Results are still being prepared"), QStringLiteral("clock"),
                                               QStringLiteral("Reopen this practice test in a moment."), this);
    // The placeholder and the scroll area have the same stretch and take turns: rebuildResults()
    // shows exactly one of them.
    column->addWidget(m_placeholder, 1);
    m_page = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_page->setAccessibleName(QStringLiteral("Practice test results"));
    m_page->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so long texts wrap. That is what lets the
    // horizontal scroll bar be switched off.
    m_page->setWidgetResizable(true);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page->viewport()->setAutoFillBackground(false);
    column->addWidget(m_page, 1);
}

void PracticeTestResultsView::refreshHeader()
{
    // Mixing the session with nullopt yields a temporary optional, which the const reference keeps
    // alive to the end of the function. The later functions use the same form.
    const auto& session = m_model ? m_model->session() : std::nullopt;
    m_header->setTitle(session ? session->quiz.title : QStringLiteral("Practice test"));
    const bool hasResult = session && session->result;
    m_headerCount->setVisible(hasResult);
    // Without a result the label is hidden and its old text does not matter.
    if (hasResult)
        m_headerCount->setText(QStringLiteral("%1 of %2 supported")
                                   .arg(QString::number(session->result->supportedCount), QString::number(session->result->itemCount)));
}

void PracticeTestResultsView::refreshPlaceholder()
{
    // A session error replaces the usual hint, so a failure with no result to show is still told
    // to the learner.
    const auto& error = m_model ? m_model->sessionError() : std::nullopt;
    m_placeholder->setDescription(error ? *error : QStringLiteral("Reopen this practice test in a moment."));
}

void PracticeTestResultsView::refreshError()
{
    // The error line exists just while a results page does; before that the placeholder carries
    // the error.
    if (!m_retakeError)
        return;
    const auto& error = m_model ? m_model->sessionError() : std::nullopt;
    m_retakeError->setVisible(error.has_value());
    m_retakeError->setText(error.value_or(QString()));
    // The text may have changed its height, and no layout looks after this label. The event makes
    // the retake card place it again; it is posted, so the event queue owns and deletes it.
    if (m_retakeError->parentWidget())
        QCoreApplication::postEvent(m_retakeError->parentWidget(), new QEvent(QEvent::LayoutRequest));
}

void PracticeTestResultsView::rebuildResults()
{
    const auto& session = m_model ? m_model->session() : std::nullopt;
    const bool hasResult = session && session->result;
    m_placeholder->setVisible(!hasResult);
    m_page->setVisible(hasResult);
    refreshPlaceholder();
    // The old page goes with its parts.
    m_score = nullptr;
    // The pointers are cleared before anything else can fail to find a page, so accessors and
    // refreshError() meet null or an empty list and not widgets about to be deleted.
    m_outcomeCounts.clear();
    m_retakeMissed = m_retakeFull = nullptr;
    m_retakeError = nullptr;
    m_history = nullptr;
    m_cards.clear();
    // takeWidget() hands the ownership back. Deletion waits for the event loop, because a rebuild
    // may be set off from a button on this very page, which must outlive its own click.
    if (QWidget* old = m_page->takeWidget())
        old->deleteLater();
    if (!hasResult)
        return;

    // Has no parent yet: setWidget() below takes ownership. It is called after the layout is in
    // place, as QScrollArea requires.
    auto* content = new QWidget;
    auto* centring = new QHBoxLayout(content);
    // Cards keep room for their shadow inside their own bounds, so that room is taken off the
    // margin and the visible edge lands at 26. A shadow margin of 6 would leave a layout margin of
    // 20.
    centring->setContentsMargins(26 - QuizCard::shadowMargins().left(), 26, 26 - QuizCard::shadowMargins().right(), 26);
    auto* stack = new QWidget(content);
    stack->setMaximumWidth(kColumnWidth);
    auto* stackColumn = new QVBoxLayout(stack);
    stackColumn->setContentsMargins(0, 0, 0, 0);
    stackColumn->setSpacing(20);
    stackColumn->addWidget(buildSummary(*session->result));
    stackColumn->addWidget(buildRetake(*session->result));
    // The history view keeps this callback, so it holds a guarded pointer and does nothing once
    // the results view is gone.
    const QPointer<PracticeTestResultsView> self(this);
    m_history = new QuizScoreHistoryView(session->history, session->result->attemptId,
                                         [self](const QuizAttemptHistoryEntry& entry) {
                                             if (self)
                                                 self->openHistoryEntry(entry);
                                         },
                                         stack);
    stackColumn->addWidget(m_history);
    stackColumn->addWidget(buildBreakdown(*session));
    stackColumn->addStretch(1);
    centring->addStretch(0);
    // The stack takes the available width up to its maximum of 900; what a wide window has left
    // over falls to the spacers on both sides.
    centring->addWidget(stack, 1);
    centring->addStretch(0);
    m_page->setWidget(content);
    // Has to follow the building: buildRetake() makes the error line empty and hidden, while the
    // model may already hold an error.
    refreshError();
}

QWidget* PracticeTestResultsView::buildSummary(const PracticeTestResult& result)
{
    // Created without a parent; adding it to the column in rebuildResults() gives it one.
    auto* card = new QuizCard;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(QMargins(20, 20, 20, 20));
    row->setSpacing(0);
    auto* scoreBlock = new QWidget(card);
    auto* scoreColumn = new QVBoxLayout(scoreBlock);
    scoreColumn->setContentsMargins(0, 0, 0, 0);
    scoreColumn->setSpacing(3);
    m_score = new QLabel(scoreBlock);
    m_score->setTextFormat(Qt::PlainText);
    m_score->setText(QStringLiteral("%1/%2").arg(QString::number(result.supportedCount), QString::number(result.itemCount)));
    m_score->setFont(TovanFonts::font(34, FontWeight::bold, FontDesign::rounded));
    scoreColumn->addWidget(m_score);
    scoreColumn->addWidget(new QuizLabel(QStringLiteral("supported"), TovanFonts::font(TextStyle::subheadline),
                                         SemanticColor::secondaryLabel, scoreBlock));
    row->addWidget(scoreBlock, 1);
    row->addWidget(new QuizDivider(Qt::Vertical, 54, card));
    const PracticeTestOutcomeCounts counts = result.outcomeCounts();
    // Same order as kOutcomeOrder, since the loop pairs value i with colour and label i.
    const qint64 values[4] = {counts.correct, counts.incomplete, counts.incorrect, counts.skipped};
    for (int i = 0; i < 4; ++i) {
        auto* outcome = new QWidget(card);
        auto* outcomeColumn = new QVBoxLayout(outcome);
        outcomeColumn->setContentsMargins(0, 0, 0, 0);
        outcomeColumn->setSpacing(4);
        auto* count = new QuizLabel(QString::number(values[i]), TovanFonts::font(TextStyle::title2, FontWeight::bold),
                                    outcomeColor(practicetestresultsview_detail::kOutcomeOrder[i]), outcome);
        count->setAlignment(Qt::AlignHCenter);
        auto* label = new QuizLabel(outcomeLabel(practicetestresultsview_detail::kOutcomeOrder[i]), TovanFonts::font(TextStyle::caption), SemanticColor::secondaryLabel, outcome);
        label->setAlignment(Qt::AlignHCenter);
        // Lets a long name such as "Needs another pass" break over lines instead of widening its
        // column.
        label->setWordWrap(true);
        outcomeColumn->addWidget(count);
        outcomeColumn->addWidget(label);
        row->addWidget(outcome, 1);
        // Appended in column order, which is what outcomeCountLabel() relies on.
        m_outcomeCounts.append(count);
    }
    return card;
}

QWidget* PracticeTestResultsView::buildRetake(const PracticeTestResult& result)
{
    auto* card = new practicetestresultsview_detail::RetakeCard(nullptr);
    auto* row = new QHBoxLayout(card);
    // Room under the row for the error line laid over the corner.
    row->setContentsMargins(QMargins(19, 19, 19, 19));
    row->setSpacing(18);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new QuizLabel(QStringLiteral("Keep going"), TovanFonts::font(TextStyle::headline), SemanticColor::label, card));
    texts->addWidget(practicetestresultsview_detail::wrapping(new QuizLabel(QStringLiteral("Retake the full test or focus only on answers that still need work."),
                                            TovanFonts::font(TextStyle::subheadline), SemanticColor::secondaryLabel, card)));
    row->addLayout(texts, 1);
    // Both take the focus from the pointer too: a failed retake is asked again by the keys.
    if (result.supportedCount < result.itemCount) {
        // Offered while something is left to improve: 7 of 10 supported shows it, 10 of 10 leaves
        // m_retakeMissed null.
        m_retakeMissed = new FocusHoldingButton<QuizButton>(QuizSecondaryButtonStyle{}, QStringLiteral("Retake missed"), card);
        // The deep red reads on the light window only; lifted on the dark one.
        m_retakeMissed->setLabelColor(TovanPalette::readableAccent(quizAccentRed(), colorSchemeOf(this)));
        m_retakeMissed->setTrailingSymbol(QStringLiteral("arrow.counterclockwise"));
        applyPointingHandCursor(m_retakeMissed);
        connect(m_retakeMissed, &QAbstractButton::clicked, this, [this] { startRetake(QuizRetakeMode::missed); });
        row->addWidget(m_retakeMissed);
    }
    m_retakeFull = new FocusHoldingButton<QuizButton>(QuizPrimaryButtonStyle{quizAccentRed(), QColor(Qt::white)},
                                                      QStringLiteral("Retake full test"), card);
    m_retakeFull->setTrailingSymbol(QStringLiteral("arrow.counterclockwise"));
    applyPointingHandCursor(m_retakeFull);
    connect(m_retakeFull, &QAbstractButton::clicked, this, [this] { startRetake(QuizRetakeMode::full); });
    row->addWidget(m_retakeFull);
    // A child of the card but never added to its row, so showing the error does not push the texts
    // or buttons about.
    m_retakeError = new QuizLabel(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::red, card);
    // Kept to one line, because there is little more than the row's bottom margin of 19 to hold
    // it.
    m_retakeError->setWordWrap(false);
    m_retakeError->setVisible(false);
    card->setOverlay(m_retakeError);
    return card;
}

QWidget* PracticeTestResultsView::buildBreakdown(const QuizAttemptSessionResponse& session)
{
    auto* breakdown = new QWidget;
    auto* column = new QVBoxLayout(breakdown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);
    auto* title = new QuizLabel(QStringLiteral("Question breakdown"), TovanFonts::font(TextStyle::title2, FontWeight::bold),
                                SemanticColor::label, breakdown);
    // Indented by the cards' shadow margin so that the title lines up with their visible left
    // edge.
    title->setContentsMargins(QuizCard::shadowMargins().left(), 0, 0, 0);
    column->addWidget(title);
    // The caller must make sure there is a result; rebuildResults() returns before this point when
    // there is none.
    const PracticeTestResult& result = *session.result;
    for (qsizetype i = 0; i < result.items.size(); ++i) {
        const PracticeTestResultItem& entry = result.items.at(i);
        const QuizSessionItem* item = nullptr;
        // Entries and items are matched by id and not by position, so the two lists may differ in
        // order or length.
        for (const QuizSessionItem& candidate : session.items)
            if (candidate.id == entry.itemId) {
                item = &candidate;
                break;
            }
        if (!item) {
            // Its number stays taken.
            m_cards.append(nullptr);
            continue;
        }
        // Numbers follow the position in the result. If the second of three entries has no item,
        // the cards read "Question 1" and "Question 3" and m_cards holds card, null, card.
        auto* card = new PracticeTestResultCard(i + 1, entry, *item, breakdown);
        // Copies for the click handler, which runs long after the session passed in here has gone
        // out of scope; captured references would dangle.
        const QuizSessionItem itemCopy = *item;
        const PracticeTestResultItem entryCopy = entry;
        const PracticeTestResult resultCopy = result;
        connect(card, &PracticeTestResultCard::exploreRequested, this, [this, itemCopy, entryCopy, resultCopy] {
            if (const auto principle = gapPrinciple(entryCopy, itemCopy))
                openGapExploration(*principle, entryCopy, resultCopy, itemCopy);
        });
        column->addWidget(card);
        m_cards.append(card);
    }
    return breakdown;
}

void PracticeTestResultsView::startRetake(QuizRetakeMode mode)
{
    // The call is started and not waited for. The view learns what came of it through the model's
    // sessionChanged and sessionErrorChanged signals.
    if (m_model)
        async::detach(m_model->retake(mode));
}

void PracticeTestResultsView::openHistoryEntry(const QuizAttemptHistoryEntry& entry)
{
    // Started in the same way; when the model's session changes to the chosen attempt, the page is
    // rebuilt from it.
    if (m_model)
        async::detach(m_model->openResult(entry.attemptId));
}

void PracticeTestResultsView::openGapExploration(const QuizPrincipleProvenance& principle, const PracticeTestResultItem& entry,
                                                 const PracticeTestResult& result, const QuizSessionItem& item)
{
    // The model may have no handler for exploring gaps, so it is tested before the call; without
    // one, or without a model, the click has no effect.
    if (m_model && m_model->exploreGap())
        m_model->exploreGap()(gapAction(principle, entry, result, item));
}

} // namespace tovan
