/*
 * Shows one principle as a clickable row with its status and, when wanted, a detail card
 * underneath. Expansion and hover live in the shared panel state: clicks and pointer events write
 * to it, its signals call refresh(), and refresh() updates the chevron, highlight and reason and
 * creates or deletes the card. The card is filled from the model through the static lookup
 * helpers, which join principles to evidence, questions, citations and gaps by id. Leaving the row
 * clears the hover only after a delay, which re-entering cancels.
 */
#include "canvas/view/CanvasPrincipleRecordRow.h"

#include "canvas/model/CanvasInsightsPresentation.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/CanvasInsightsPanelState.h"
#include "canvas/view/CanvasInsightsWidgets.h"
#include "canvas/view/CanvasLineLimitedText.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovan {


namespace {
namespace canvasprinciplerecordrow_detail {

QLabel* sectionLabel(const QString& text, ColorScheme scheme, QWidget* parent)
{
    return canvasInsightsWidgets::label(text, TovanFonts::font(9, FontWeight::bold),
                                        TovanPalette::color(SemanticColor::tertiaryLabel, scheme), parent, 1.0);
}

// The quote's bar sits over its leading edge.
class QuoteWithBar : public QWidget {
public:
    // The text goes through the layout, whose left margin of 10 keeps it clear of the bar. The bar
    // is a plain child outside the layout, so resizeEvent() has to place it.
    QuoteWithBar(const QString& quote, const QColor& text, QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 0, 0, 0);
        m_text = new CanvasLineLimitedText(quote, TovanFonts::font(11.5), text, 3, this);
        m_text->setObjectName(QStringLiteral("sourceQuote"));
        layout->addWidget(m_text);
        auto* bar = new QWidget(this);
        // A plain QWidget does not paint its Window colour by itself; without this flag the
        // palette set below would not show.
        bar->setAutoFillBackground(true);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, TovanPalette::withAlphaScaled(canvasInsights::recordGreen(), 0.24));
        bar->setPalette(p);
        m_bar = bar;
    }

protected:
    // The bar is 2 wide and follows the full height, so it grows with a quote that wraps to two or
    // three lines.
    void resizeEvent(QResizeEvent*) override { m_bar->setGeometry(0, 0, 2, height()); }

private:
    CanvasLineLimitedText* m_text;
    QWidget* m_bar;
};

} // namespace canvasprinciplerecordrow_detail
} // namespace

CanvasPrincipleRecordRow::CanvasPrincipleRecordRow(const CanvasPrinciple& principle, int depth, const QString& status,
                                                   NotebookCanvasModel& model, CanvasInsightsPanelState& state,
                                                   ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), m_principle(principle), m_depth(depth), m_status(status), m_model(model), m_state(state),
      m_clock(clock), m_layout(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_Hover);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    const ColorScheme scheme = colorSchemeOf(parent ? parent : this);
    const auto look = canvasInsights::principleStatusLook(status);
    const QColor statusColor = look.color(scheme);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    const QColor green = canvasInsights::recordGreen();

    m_button = new CanvasPlainButton({Qt::transparent, TovanPalette::withAlphaScaled(secondary, 0.06), Qt::transparent, Qt::transparent, 8}, this);
    m_button->setObjectName(QStringLiteral("principleRow"));
    m_button->setAccessibleName(principle.title);
    auto* content = new QHBoxLayout(m_button);
    content->setContentsMargins(8, 7, 8, 7);
    content->setSpacing(12);

    auto* icon = new CanvasSymbolView(look.symbol, statusColor, 11, QSize(29, 29), m_button);
    icon->setObjectName(QStringLiteral("statusIcon"));
    icon->setBackground(TovanPalette::withAlphaScaled(statusColor, 0.09), 9);
    content->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto* title = new CanvasWrappingLabel(principle.title, TovanFonts::font(13.5, FontWeight::semibold),
                                          TovanPalette::color(SemanticColor::label, scheme), m_button);
    title->setObjectName(QStringLiteral("principleTitle"));
    titleLine->addWidget(title, 0, Qt::AlignVCenter);
    // Depth 0 marks the target concept; the detail card uses the same test for its heading.
    if (depth == 0) {
        QFont badgeFont = TovanFonts::font(8.5, FontWeight::bold);
        badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
        auto* target = new CanvasCapsuleBadge(QStringLiteral("TARGET"), badgeFont, green, TovanPalette::withAlphaScaled(green, 0.08),
                                              TovanPalette::withAlphaScaled(green, 0.25), m_button);
        target->setObjectName(QStringLiteral("targetBadge"));
        titleLine->addWidget(target, 0, Qt::AlignVCenter);
    }
    auto* statusBadge = new CanvasCapsuleBadge(status, TovanFonts::font(9.5, FontWeight::semibold), statusColor,
                                               TovanPalette::withAlphaScaled(statusColor, 0.09), QColor(), m_button);
    statusBadge->setObjectName(QStringLiteral("statusBadge"));
    titleLine->addWidget(statusBadge, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    // An empty reason gets no widget, so refresh() must check m_reason before it changes the line
    // limit.
    if (!principle.reason.isEmpty()) {
        m_reason = new CanvasLineLimitedText(principle.reason, TovanFonts::font(11.5), secondary, 2, m_button);
        m_reason->setObjectName(QStringLiteral("principleReason"));
        column->addWidget(m_reason);
    }
    content->addLayout(column, 1);
    content->addSpacing(8);
    m_chevron = new CanvasSymbolView(QStringLiteral("chevron.down"), TovanPalette::color(SemanticColor::tertiaryLabel, scheme),
                                     9, QSize(11, 16), m_button);
    auto* chevronColumn = new QVBoxLayout;
    chevronColumn->setContentsMargins(0, 5, 0, 0);
    chevronColumn->addWidget(m_chevron);
    // The stretch takes up the spare height and keeps the chevron beside the title when the reason
    // wraps or shows more lines.
    chevronColumn->addStretch(1);
    content->addLayout(chevronColumn);
    m_button->adoptChildren();

    auto* indented = new QHBoxLayout;
    indented->setContentsMargins(canvasInsights::principleRowIndent(depth), 0, 0, 0);
    indented->addWidget(m_button);
    m_layout->addLayout(indented);

    // Each click, whether it opens or closes the row, also points the composer at the principle's
    // root question. The toggle reaches this widget again through principleExpansionChanged.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        pointComposerAt(m_principle.rootQuestionId);
        m_state.togglePrinciple(m_principle.id);
    });
    connect(&m_state, &CanvasInsightsPanelState::principleExpansionChanged, this, [this](const QUuid& id) {
        if (id == m_principle.id)
            refresh();
    });
    // Only the rows losing or gaining the hover need work: when it moves from A to B, those two
    // refresh and the others ignore the signal.
    connect(&m_state, &CanvasInsightsPanelState::hoveredPrincipleChanged, this,
            [this](std::optional<QUuid> previous, std::optional<QUuid> current) {
                if (previous == m_principle.id || current == m_principle.id)
                    refresh();
            });
    // Has to come after the button, chevron and reason exist, since refresh() uses them. It also
    // opens the card at once if the state already calls for it.
    refresh();
}

bool CanvasPrincipleRecordRow::isPinned() const { return m_state.isPrincipleExpanded(m_principle.id); }
bool CanvasPrincipleRecordRow::isPreviewed() const { return m_state.hoveredPrincipleID() == m_principle.id; }

// Derives the row's look from the panel state, so it can be called after any change and any number
// of times.
void CanvasPrincipleRecordRow::refresh()
{
    const bool detail = showsDetail();
    m_button->setForcedHover(isPreviewed());
    m_chevron->setRotation(detail ? 180 : 0);
    // Pinning gives the reason up to 4 lines; a row that is merely previewed by hovering stays at
    // 2, so its header does not grow under the pointer.
    if (m_reason)
        m_reason->setMaximumLines(isPinned() ? 4 : 2);
    // The card reads the model only while it is being built. As long as it stays open it is kept
    // as it is, and closing and reopening it picks up newer data.
    if (detail && !m_detail) {
        m_detail = buildDetailCard();
        m_layout->addWidget(m_detail);
    } else if (!detail && m_detail) {
        delete m_detail;
        m_detail = nullptr;
    }
}

// Selection and composer parent are set to the same question, with the follow-up edge type, so
// that the two never point at different questions after a click here.
void CanvasPrincipleRecordRow::pointComposerAt(const QUuid& questionID)
{
    m_model.setSelectedQuestionID(questionID);
    m_model.setComposerParentID(questionID);
    m_model.setComposerEdgeType(CanvasEdgeType::followup);
}

// Keeps the order of the model's evidence. That order matters, because sourceQuestion() and
// sourceCitation() both take the first match.
QList<CanvasPrincipleEvidence> CanvasPrincipleRecordRow::linkedEvidence(const NotebookCanvasModel& model,
                                                                        const QUuid& principleID)
{
    QList<CanvasPrincipleEvidence> out;
    for (const CanvasPrincipleEvidence& entry : model.principleEvidence()) {
        if (entry.principleTopicId == principleID)
            out.append(entry);
    }
    return out;
}

// Evidence whose question cannot be found is dropped, so the result may be shorter than the
// evidence list. A question backed by two entries appears twice.
QList<CanvasQuestion> CanvasPrincipleRecordRow::linkedQuestions(const NotebookCanvasModel& model, const QUuid& principleID)
{
    QList<CanvasQuestion> out;
    for (const CanvasPrincipleEvidence& entry : linkedEvidence(model, principleID)) {
        if (auto question = model.question(entry.questionId))
            out.append(*question);
    }
    return out;
}

// Prefers the first linked question that still exists and falls back to the principle's root
// question. The result is empty when that lookup fails as well, and the card then omits the
// section.
std::optional<CanvasQuestion> CanvasPrincipleRecordRow::sourceQuestion(const NotebookCanvasModel& model,
                                                                       const CanvasPrinciple& principle)
{
    const auto linked = linkedQuestions(model, principle.id);
    if (!linked.isEmpty())
        return linked.first();
    return model.question(principle.rootQuestionId);
}

// Goes through the linked questions in evidence order and returns the first citation of the first
// question that has one. If the first question has none and the second has two, the second
// question's first citation is used. The root question is not consulted, unlike in
// sourceQuestion().
std::optional<CanvasCitation> CanvasPrincipleRecordRow::sourceCitation(const NotebookCanvasModel& model,
                                                                       const QUuid& principleID)
{
    for (const CanvasQuestion& question : linkedQuestions(model, principleID)) {
        const auto found = model.citationsByQuestion().constFind(question.id);
        if (found != model.citationsByQuestion().cend() && !found->isEmpty())
            return found->first();
    }
    return std::nullopt;
}

// Keeps the model's order of gaps; the detail card offers only the first one.
QList<CanvasLearningGap> CanvasPrincipleRecordRow::principleGaps(const NotebookCanvasModel& model, const QUuid& principleID)
{
    QList<CanvasLearningGap> out;
    for (const CanvasLearningGap& gap : model.gaps()) {
        if (gap.principle() == principleID)
            out.append(gap);
    }
    return out;
}

// Builds a new card, owned by this row until refresh() deletes it. The learning status is present
// in each card, while the question, source and next-step sections are added only when their lookup
// finds something.
QWidget* CanvasPrincipleRecordRow::buildDetailCard()
{
    using namespace canvasprinciplerecordrow_detail;
    const ColorScheme scheme = colorSchemeOf(this);
    const auto look = canvasInsights::principleStatusLook(m_status);
    const QColor statusColor = look.color(scheme);
    const QColor label = TovanPalette::color(SemanticColor::label, scheme);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    const QColor separator = TovanPalette::color(SemanticColor::separator, scheme);
    const QColor green = canvasInsights::recordGreen();

    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("principleDetail"));
    auto* padding = new QVBoxLayout(holder);
    padding->setContentsMargins(canvasInsights::principleDetailIndent(m_depth), 9, 0, 12);
    auto* card = new CanvasRoundedBox(TovanPalette::color(SemanticColor::controlBackground, scheme), TovanPalette::withAlphaScaled(label, 0.1), 10, holder);
    padding->addWidget(card);
    auto* sections = new QVBoxLayout(card);
    sections->setContentsMargins(14, 14, 14, 14);
    sections->setSpacing(14);

    // Learning status.
    auto* statusSection = new QVBoxLayout;
    statusSection->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionLabel(QStringLiteral("LEARNING STATUS"), scheme, card), 0, Qt::AlignBaseline);
    header->addStretch(1);
    header->addWidget(canvasInsightsWidgets::label(m_status, TovanFonts::font(10.5, FontWeight::semibold), statusColor, card), 0,
                      Qt::AlignBaseline);
    statusSection->addLayout(header);
    // The target itself gets a fixed heading; deeper principles show their reason here in full,
    // wrapped, whereas the row above cuts it after a few lines.
    auto* heading = canvasInsightsWidgets::label(m_depth == 0 ? QStringLiteral("Target concept") : m_principle.reason,
                                                 TovanFonts::font(12, FontWeight::semibold), label, card);
    heading->setObjectName(QStringLiteral("detailHeading"));
    heading->setWordWrap(true);
    // Reserves one line of text, so an empty reason does not collapse the heading.
    heading->setMinimumHeight(QFontMetrics(heading->font()).height());
    statusSection->addWidget(heading);
    auto* explanationBox = new CanvasRoundedBox(TovanPalette::withAlphaScaled(secondary, 0.035), QColor(), 8, card);
    auto* explanationLayout = new QVBoxLayout(explanationBox);
    explanationLayout->setContentsMargins(12, 10, 12, 10);
    auto* explanation = canvasInsightsWidgets::label(look.explanation, TovanFonts::font(11.5), secondary, explanationBox);
    explanation->setObjectName(QStringLiteral("statusExplanation"));
    explanation->setWordWrap(true);
    explanationLayout->addWidget(explanation);
    statusSection->addWidget(explanationBox);
    sections->addLayout(statusSection);
    sections->addWidget(canvasInsightsWidgets::divider(Qt::Horizontal, separator, card));

    // Why this state.
    if (const auto question = sourceQuestion(m_model, m_principle)) {
        auto* why = new QVBoxLayout;
        why->setSpacing(7);
        why->addWidget(sectionLabel(QStringLiteral("WHY THIS STATE"), scheme, card));
        auto* button = new CanvasPlainButton({Qt::transparent, Qt::transparent, Qt::transparent, Qt::transparent, 6}, card);
        button->setObjectName(QStringLiteral("whyThisState"));
        button->setAccessibleName(question->questionText);
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(9);
        row->addWidget(new CanvasSymbolView(QStringLiteral("message"), green, 11, QSize(13, 16), button), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* questionText = new CanvasLineLimitedText(question->questionText, TovanFonts::font(11.5, FontWeight::semibold), green, 2, button);
        questionText->setObjectName(QStringLiteral("whyQuestion"));
        texts->addWidget(questionText);
        auto* authored = canvasInsightsWidgets::label(canvasInsights::questionAuthoredLine(question->createdAt),
                                                      TovanFonts::font(10.5), secondary, button);
        authored->setObjectName(QStringLiteral("questionAuthored"));
        texts->addWidget(authored);
        row->addLayout(texts, 1);
        button->adoptChildren();
        // A copy for the click handler, because question ends with this block while the button
        // lives as long as the card.
        const QUuid questionID = question->id;
        // Unlike a click on the row, this moves only the selection and composer; it does not
        // toggle the principle.
        connect(button, &QAbstractButton::clicked, this, [this, questionID] { pointComposerAt(questionID); });
        why->addWidget(button);
        sections->addLayout(why);
    }

    // From the source.
    if (const auto citation = sourceCitation(m_model, m_principle.id)) {
        auto* source = new QVBoxLayout;
        source->setSpacing(7);
        auto* header = new QHBoxLayout;
        header->addWidget(sectionLabel(QStringLiteral("FROM THE SOURCE"), scheme, card), 0, Qt::AlignVCenter);
        header->addStretch(1);
        auto* location = canvasInsightsWidgets::label(canvasInsights::citationLocation(*citation), TovanFonts::font(9.5),
                                                      TovanPalette::color(SemanticColor::tertiaryLabel, scheme), card);
        location->setObjectName(QStringLiteral("sourceLocation"));
        header->addWidget(location, 0, Qt::AlignVCenter);
        source->addLayout(header);
        // The quotation marks are part of the limited text. A quote longer than three lines
        // therefore ends in an ellipsis, and its closing mark is cut off with the rest.
        source->addWidget(new QuoteWithBar(QStringLiteral("\u201C") + citation->quoteText + QStringLiteral("\u201D"), label, card));
        sections->addLayout(source);
    }

    // Suggested next step, for the first gap.
    const auto gaps = principleGaps(m_model, m_principle.id);
    if (!gaps.isEmpty()) {
        // Copied because the handler below keeps it after the local list is gone, so the button
        // acts on the gap that was shown when the card was built.
        const CanvasLearningGap gap = gaps.first();
        sections->addWidget(canvasInsightsWidgets::divider(Qt::Horizontal, separator, card));
        auto* next = new QVBoxLayout;
        next->setSpacing(9);
        next->addWidget(sectionLabel(QStringLiteral("SUGGESTED NEXT STEP"), scheme, card));
        auto* reason = canvasInsightsWidgets::label(gap.reason, TovanFonts::font(11.5), label, card);
        reason->setObjectName(QStringLiteral("gapReason"));
        reason->setWordWrap(true);
        next->addWidget(reason);

        auto* explore = new CanvasPlainButton({TovanPalette::withAlphaScaled(green, 0.05), green, TovanPalette::withAlphaScaled(green, 0.23), TovanPalette::withAlphaScaled(green, 0.52), 8}, card);
        explore->setObjectName(QStringLiteral("exploreGap"));
        explore->setAccessibleName(QStringLiteral("Explore this gap"));
        explore->setFixedHeight(34);
        explore->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(explore);
        row->setContentsMargins(13, 0, 13, 0);
        row->setSpacing(7);
        auto* leaf = new CanvasSymbolView(QStringLiteral("leaf.fill"), green, 9, QSize(11, 11), explore);
        auto* text = canvasInsightsWidgets::label(QStringLiteral("Explore this gap"), TovanFonts::font(11.5, FontWeight::semibold),
                                                  green, explore);
        row->addWidget(leaf, 0, Qt::AlignVCenter);
        row->addWidget(text, 0, Qt::AlignVCenter);
        explore->adoptChildren();
        // Solid green is among the button's fills, and green content would vanish on it, so symbol
        // and label turn white under the pointer and green again afterwards. With the label as
        // context, the connection ends when the label is destroyed along with the card.
        connect(explore, &CanvasPlainButton::hoverChanged, text, [leaf, text, green](bool hovered) {
            const QColor color = hovered ? QColor(Qt::white) : green;
            leaf->setColor(color);
            QPalette p = text->palette();
            p.setColor(QPalette::WindowText, color);
            text->setPalette(p);
        });
        connect(explore, &QAbstractButton::clicked, this, [this, gap] { m_model.exploreGap(gap, true); });
        next->addWidget(explore, 0, Qt::AlignLeft);
        sections->addLayout(next);
    }
    return holder;
}

// Cancelling comes first: a dismissal left over from a brief exit would otherwise still fire and
// clear the hover while the pointer is back on the row.
void CanvasPrincipleRecordRow::pointerEntered()
{
    m_hoverDismiss.cancel();
    m_state.setHoveredPrincipleID(m_principle.id);
}

// Drops an earlier pending dismissal before scheduling, so repeated exits restart the delay. The
// preview stays up meanwhile, which lets the pointer slip out and back without the card
// flickering.
void CanvasPrincipleRecordRow::pointerLeft()
{
    m_hoverDismiss.cancel();
    m_hoverDismiss = m_clock.schedule(kHoverDismissDelay, [this] {
        // Checked when the delay ends, not when the pointer leaves. If the pointer has moved from
        // row A to row B by then, the state holds B, and A's callback must not clear it.
        if (m_state.hoveredPrincipleID() == m_principle.id)
            m_state.setHoveredPrincipleID(std::nullopt);
    });
}

void CanvasPrincipleRecordRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    pointerEntered();
}

// The detail card is a child of this row, so moving the pointer from the header onto the card is
// not a leave and the preview stays open.
void CanvasPrincipleRecordRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    pointerLeft();
}

} // namespace tovan
