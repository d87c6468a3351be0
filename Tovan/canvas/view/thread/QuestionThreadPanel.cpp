/*
 * Stacks the parts of one question in a scrolling column: header, optional context, answer,
 * optional suggestions and optional child questions. Each build method makes a fresh section from
 * the stored values and swaps it in through replaceSection, finding its place from the sections
 * before it, so the builds must run in that order. setValues compares old and new values and
 * rebuilds the sections whose input changed, while the answer is updated in place where possible.
 * A scheme change rebuilds them all, since colours are fixed when the widgets are made. The chosen
 * lens and the hovered child are kept in the panel, outside the section widgets.
 */
#include "canvas/view/thread/QuestionThreadPanel.h"

#include "ui-kit/WidgetColorScheme.h"

#include "canvas/view/question/QuestionSectionParts.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionAnswerRules.h"
#include "canvas/view/question/QuestionAnswerTabs.h"
#include "canvas/view/question/QuestionGapContextTag.h"
#include "canvas/view/question/QuestionReanswerButton.h"
#include "canvas/view/question/QuestionRelationshipBadgeView.h"
#include "canvas/view/question/QuestionSourceContextCard.h"
#include "canvas/view/question/QuestionSuggestionList.h"
#include "canvas/view/question/QuestionViewSupport.h"
#include "canvas/view/thread/ThreadAnswerState.h"
#include "canvas/view/thread/ThreadSectionHeader.h"
#include "canvas/view/CanvasLineLimitedText.h"
#include "foundation/TextFolding.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanSymbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace questionThreadPanelDetail {

QColor followupBlue() { return questionView::rgb(0.12, 0.46, 0.92); }
QColor tangentBrick() { return questionView::rgb(0.67, 0.27, 0.20); }

// The gap above a section is part of its own box, as the outer column has no spacing, so an absent
// section leaves no gap behind. Callers cast the box's layout to QVBoxLayout and depend on it
// being one.
QWidget* section(QWidget* parent, int topPadding, int spacing)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, topPadding, 0, 0);
    column->setSpacing(spacing);
    return box;
}

} // namespace questionThreadPanelDetail

// Child rows.

ThreadChildRow::ThreadChildRow(const CanvasQuestion& child, QuestionThreadPanel* panel, QWidget* parent)
    : QAbstractButton(parent), m_id(child.id), m_edge(child.edgeType), m_panel(panel),
      m_fade(new questionView::HoverFade(this, 0.14))
{
    setAccessibleName(child.questionText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyPointingHandCursor(this);
    // Every child widget has to be added before the loop at the end of this layout code, which
    // makes the existing descendants ignore the mouse; one added later could take clicks and hover
    // from the row.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 9, 11, 9);
    row->setSpacing(9);
    const bool tangent = m_edge == CanvasEdgeType::tangent;
    auto* arrow = new QLabel(this);
    // The pixmap keeps the colour it gets here. The row doesn't recolour it on a scheme change;
    // the panel makes new rows instead.
    const QColor arrowInk = tangent ? questionThreadPanelDetail::tangentBrick() : questionThreadPanelDetail::followupBlue();
    arrow->setPixmap(TovanSymbols::pixmap(arrowSymbol(), TovanPalette::readableAccent(arrowInk, questionView::schemeOf(parent)),
                                          11));
    arrow->setContentsMargins(0, 2, 0, 0);
    row->addWidget(arrow, 0, Qt::AlignTop);
    auto* text = new CanvasLineLimitedText(child.questionText, questionView::font(12.5, FontWeight::medium),
                                           questionView::role(SemanticColor::label, parent), 2, this);
    text->setObjectName(QStringLiteral("childText"));
    row->addWidget(text, 1, Qt::AlignTop);
    row->addSpacing(6);
    row->addWidget(new ThreadAnswerState(child.answerStatus, true, this), 0, Qt::AlignTop);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(TovanSymbols::pixmap(QStringLiteral("chevron.right"),
                                            questionView::role(SemanticColor::tertiaryLabel, parent), 9));
    chevron->setContentsMargins(0, 2, 0, 0);
    row->addWidget(chevron, 0, Qt::AlignTop);
    // The whole rounded row is the hit area.
    for (QWidget* w : findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The panel pointer is guarded and the callback may be unset, so both are checked at the time
    // of the click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_panel && m_panel->m_callbacks.selectChild)
            m_panel->m_callbacks.selectChild(m_id);
    });
}

QString ThreadChildRow::arrowSymbol() const
{
    // A child without an edge type compares unequal to tangent and so gets the down arrow,
    // matching the blue chosen in the constructor.
    return m_edge == CanvasEdgeType::tangent ? QStringLiteral("arrow.turn.up.right") : QStringLiteral("arrow.turn.down.right");
}

// The rows are white on black lines in light; the dark scheme mirrors them, as the suggestion rows do.
QColor ThreadChildRow::fillColor(bool hovered) const
{
    if (questionView::schemeOf(this) == ColorScheme::dark)
        return hovered ? QColor::fromRgbF(1, 1, 1, 0.10f) : QColor(Qt::black);
    return hovered ? QColor::fromRgbF(0.92f, 0.92f, 0.92f) : QColor(Qt::white);
}

QColor ThreadChildRow::borderColor(bool hovered) const
{
    if (questionView::schemeOf(this) == ColorScheme::dark)
        return QColor::fromRgbF(1, 1, 1, hovered ? 0.58f : 0.34f);
    return QColor::fromRgbF(0, 0, 0, hovered ? 0.65f : 0.40f);
}

void ThreadChildRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = m_fade->value();
    // Inset by half the border's width so that the outer half of the stroke isn't clipped at the
    // widget's edge.
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9);
    painter.fillPath(shape, questionView::blend(fillColor(false), fillColor(true), t));
    painter.strokePath(shape, QPen(questionView::blend(borderColor(false), borderColor(true), t), 1));
}

// The row doesn't start its own fade; it reports its id, and the panel decides which row is lit.
void ThreadChildRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (m_panel)
        m_panel->childHoverChanged(m_id, true);
}

void ThreadChildRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (m_panel)
        m_panel->childHoverChanged(m_id, false);
}

// The panel.

QuestionThreadPanel::QuestionThreadPanel(QuestionThreadValues values, QuestionThreadCallbacks callbacks, QWidget* parent,
                                         ContinuousClock& clock)
    : QScrollArea(parent), m_values(std::move(values)), m_callbacks(std::move(callbacks)), m_clock(clock)
{
    setObjectName(QStringLiteral("questionThread"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAccessibleName(QStringLiteral("Question thread"));
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it. Its layout is installed before that call, as QScrollArea needs.
    m_document = new QWidget;
    m_document->setAutoFillBackground(false);
    // Known before the palette below is set, so its change event has nothing to make again.
    m_builtScheme = colorSchemeOf(parent);
    QPalette p = palette();
    p.setColor(QPalette::Window, questionView::role(SemanticColor::windowBackground, parent));
    setPalette(p);
    viewport()->setAutoFillBackground(true);
    m_column = new QVBoxLayout(m_document);
    m_column->setContentsMargins(24, 25, 24, defaultBottomPadding);
    m_column->setSpacing(0);
    m_column->setAlignment(Qt::AlignTop);
    setWidget(m_document);
    buildHeader();
    buildContext();
    buildAnswer();
    buildSuggestions();
    buildChildren();
    // Sections are later inserted at indexes before this stretch, so it stays last and takes up
    // the spare height.
    m_column->addStretch(1);
}

void QuestionThreadPanel::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // Its background and labels take their colours when they are made: a palette of another scheme
    // makes them again. The panel's own background is set here, so the host's palette decides.
    if (event->type() != QEvent::PaletteChange || !m_column)
        return;
    const ColorScheme scheme = colorSchemeOf(parentWidget());
    if (!m_builtScheme || scheme == *m_builtScheme)
        return;
    // Stored before setPalette, whose own palette change comes back into this handler; by then the
    // schemes match and it returns instead of rebuilding again.
    m_builtScheme = scheme;
    QPalette p = palette();
    p.setColor(QPalette::Window, TovanPalette::color(SemanticColor::windowBackground, scheme));
    setPalette(p);
    // Header to children, in column order, because each later build looks up the position of an
    // earlier section. The answer is rebuilt with the current lens, so the reader's choice
    // survives the change of scheme.
    buildHeader();
    buildContext();
    buildAnswer();
    buildSuggestions();
    buildChildren();
}

void QuestionThreadPanel::setBottomPadding(int padding)
{
    // Changes the bottom margin alone; going from 196 to 24 leaves the left, top and right margins
    // at 24, 25 and 24.
    QMargins margins = m_column->contentsMargins();
    margins.setBottom(padding);
    m_column->setContentsMargins(margins);
}

bool QuestionThreadPanel::hasContext(const QuestionThreadValues& values)
{
    // Any one of the three is enough. buildContext, answerTopPadding and setValues all use this
    // test, so the section, the spacing below it and the decision to rebuild the answer agree.
    return values.gapContext || values.question.sourceId || values.question.sourceAnchor;
}

QString QuestionThreadPanel::sourceLocationLabel(const QuestionThreadValues& values)
{
    const QString title = values.source ? values.source->title : QStringLiteral("Saved context");
    return questionAnswer::sourceLocationLabel(title, resolveQuestionSourceContext(values.question, values.citations));
}

bool QuestionThreadPanel::showsReanswer(const CanvasQuestion& question)
{
    // An answer of nothing but white space counts as none.
    return question.answerText && !text::trimmed(*question.answerText).isEmpty();
}

int QuestionThreadPanel::answerTopPadding() const { return hasContext(m_values) ? 8 : 14; }

// `slot` refers to the member itself, so it is updated here, and a null `next` leaves it null to
// mark the section as absent. The index has to be valid once the old section is out; the callers'
// indexes are, since the old section never sits before them.
void QuestionThreadPanel::replaceSection(QWidget*& slot, QWidget* next, int index)
{
    if (slot) {
        m_column->removeWidget(slot);
        // Deletion waits for the event loop, because a rebuild can start from a callback of a
        // widget inside the old section. Hiding it makes it disappear at once all the same.
        slot->deleteLater();
        slot->hide();
    }
    slot = next;
    if (next)
        m_column->insertWidget(index, next);
}

void QuestionThreadPanel::buildHeader()
{
    using namespace questionThreadPanelDetail;
    auto* header = section(m_document, 0, 6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new QuestionRelationshipBadgeView(m_values.question.edgeType, 1, header), 0, Qt::AlignVCenter);
    row->addStretch(1);
    // m_state is pointed at the new header's widget here, before the old header is scheduled for
    // deletion.
    m_state = new ThreadAnswerState(m_values.question.answerStatus, false, header);
    m_state->setFixedHeight(21);
    m_state->setContentsMargins(0, 0, 0, 1);
    row->addWidget(m_state, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout*>(header->layout())->addLayout(row);
    auto* question = questionSection::plainLabel(m_values.question.questionText, questionView::font(20, FontWeight::medium, FontDesign::serif),
                                 questionView::role(SemanticColor::label, this), header);
    question->setObjectName(QStringLiteral("questionText"));
    question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->layout()->addWidget(question);
    replaceSection(m_header, header, 0);
}

void QuestionThreadPanel::buildContext()
{
    using namespace questionThreadPanelDetail;
    // Clearing the slot matters beyond this section: buildAnswer reads m_context to find its own
    // position.
    if (!hasContext(m_values)) {
        replaceSection(m_context, nullptr, 1);
        return;
    }
    auto* box = section(m_document, 14, 10);
    box->setObjectName(QStringLiteral("context"));
    if (m_values.gapContext) {
        auto* tag = new QuestionGapContextTag(*m_values.gapContext, 1, questionSection::gapGreen(), questionSection::gapMatte(), box);
        box->layout()->addWidget(tag);
        static_cast<QVBoxLayout*>(box->layout())->setAlignment(tag, Qt::AlignLeft);
    }
    const CanvasQuestion& q = m_values.question;
    if (q.sourceId || q.sourceAnchor) {
        const QuestionSourceContext context = resolveQuestionSourceContext(q, m_values.citations);
        // Without a source summary the card is marked unavailable, though it can still show a
        // quote resolved from the question and its citations.
        auto* card = new QuestionSourceContextCard(
            sourceLocationLabel(m_values), context.quote, m_values.source && m_values.source->available, 1,
            [this] {
                if (m_callbacks.openContext)
                    m_callbacks.openContext();
            },
            questionSection::sourceGreen(), box);
        box->layout()->addWidget(card);
    }
    // Attachments come from the anchor alone; a question with just a source id shows the card
    // without a strip.
    if (q.sourceAnchor && q.sourceAnchor->attachments && !q.sourceAnchor->attachments->isEmpty()) {
        box->layout()->addWidget(questionSection::attachmentStrip(*q.sourceAnchor->attachments, 7, box));
    }
    replaceSection(m_context, box, 1);
}

void QuestionThreadPanel::buildAnswer()
{
    using namespace questionThreadPanelDetail;
    auto* box = section(m_document, answerTopPadding(), 12);
    box->setObjectName(QStringLiteral("answer"));
    // The first callback merely stores the picked lens; the second goes through selectLens, which
    // refreshes the content and may ask for a simpler text.
    m_tabs = new QuestionAnswerTabs(
        m_lens, [this](QuestionAnswerLens lens) { m_lens = lens; }, m_values.citations.size(), 1, 0, 54, std::nullopt,
        [this](QuestionAnswerLens lens) { selectLens(lens); }, questionSection::citationAmber(), box);
    box->layout()->addWidget(m_tabs);
    m_content = new QuestionAnswerContent(
        m_values.question, m_values.citations, m_values.streamedAnswer, m_values.error, m_lens, 1, 15, 70,
        [this](const CanvasCitation& c) {
            if (m_callbacks.openCitation)
                m_callbacks.openCitation(c);
        },
        [this] {
            if (m_callbacks.reanswer)
                m_callbacks.reanswer();
        },
        box, m_clock);
    box->layout()->addWidget(m_content);
    m_actionRow = new QWidget(box);
    auto* row = new QHBoxLayout(m_actionRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_reanswer = new QuestionReanswerButton(
        [this] {
            if (m_callbacks.reanswer)
                m_callbacks.reanswer();
        },
        m_actionRow);
    row->addWidget(m_reanswer);
    row->addStretch(1);
    box->layout()->addWidget(m_actionRow);
    // The header is at 0, so the answer goes to 2 after a context section and to 1 without one.
    // buildContext must therefore have run for the same values.
    const int index = m_context ? 2 : 1;
    replaceSection(m_answer, box, index);
    refreshActionRow();
}

// Run after each build and each in-place update. The height is set again every time, since an
// earlier call without an answer may have fixed it at 0. While an answer is streaming the button
// can be visible but is disabled.
void QuestionThreadPanel::refreshActionRow()
{
    const bool shown = showsReanswer(m_values.question);
    m_actionRow->setVisible(shown);
    m_actionRow->setFixedHeight(shown ? m_reanswer->sizeHint().height() : 0);
    m_reanswer->setEnabled(m_values.question.answerStatus != CanvasAnswerStatus::streaming);
}

void QuestionThreadPanel::buildSuggestions()
{
    using namespace questionThreadPanelDetail;
    // Looked up from the answer because the context may be absent: the result is 3 with a context
    // section and 2 without. An old suggestions section sits at this index or later, so removing
    // it doesn't shift the place.
    const int index = m_column->indexOf(m_answer) + 1;
    if (m_values.followups.isEmpty()) {
        replaceSection(m_suggestions, nullptr, index);
        return;
    }
    auto* box = section(m_document, 12, 10);
    box->setObjectName(QStringLiteral("suggestions"));
    box->layout()->addWidget(questionSection::plainLabel(QStringLiteral("CONTINUE THE THREAD"),
                                         questionView::tracked(questionView::font(9, FontWeight::bold, FontDesign::monospaced), 1.2),
                                         questionView::role(SemanticColor::red, this), box));
    box->layout()->addWidget(questionSection::plainLabel(
        QStringLiteral("Choose a direction to place it in the composer. You can edit it before submitting."),
        TovanFonts::font(TextStyle::caption), questionView::role(SemanticColor::secondaryLabel, this), box));
    box->layout()->addWidget(new QuestionSuggestionList(
        m_values.followups, 1, std::nullopt,
        [this](const QString& prompt) {
            if (m_callbacks.useSuggestion)
                m_callbacks.useSuggestion(prompt);
        },
        box));
    replaceSection(m_suggestions, box, index);
}

void QuestionThreadPanel::buildChildren()
{
    // Follows the suggestions when there are any, otherwise the answer, so buildSuggestions has to
    // be up to date first.
    const int index = m_column->indexOf(m_suggestions ? m_suggestions : m_answer) + 1;
    // New rows start unlit, so an id kept from the old rows would disagree with what is drawn.
    m_hoveredChild.reset();
    if (m_values.children.isEmpty()) {
        replaceSection(m_childrenBox, nullptr, index);
        return;
    }
    auto* box = questionThreadPanelDetail::section(m_document, 25, 9);
    box->setObjectName(QStringLiteral("children"));
    box->layout()->addWidget(new ThreadSectionHeader(QStringLiteral("Child questions"), box));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(7);
    for (const CanvasQuestion& child : std::as_const(m_values.children)) {
        // The panel is passed separately because the row's parent is the section box, not the
        // panel.
        auto* row = new ThreadChildRow(child, this, box);
        row->setObjectName(child.id.toString(QUuid::WithoutBraces));
        rows->addWidget(row);
    }
    static_cast<QVBoxLayout*>(box->layout())->addLayout(rows);
    replaceSection(m_childrenBox, box, index);
}

QList<ThreadChildRow*> QuestionThreadPanel::childRows() const
{
    // Searches the present box instead of keeping a list, so replaced rows that still await
    // deletion are left out.
    return m_childrenBox ? m_childrenBox->findChildren<ThreadChildRow*>() : QList<ThreadChildRow*>{};
}

void QuestionThreadPanel::setValues(QuestionThreadValues values)
{
    // The old values are set aside for comparison and the new ones stored before anything is
    // built, since the build methods read m_values.
    const QuestionThreadValues before = std::move(m_values);
    m_values = std::move(values);
    const bool otherQuestion = before.question.id != m_values.question.id;
    // Reset before the answer is rebuilt or updated below, as both paths pass m_lens on. New
    // values for the same question keep the reader's lens.
    if (otherQuestion)
        m_lens = QuestionAnswerLens::answer;
    const CanvasQuestion& a = before.question;
    const CanvasQuestion& b = m_values.question;
    if (otherQuestion || a.edgeType != b.edgeType || a.answerStatus != b.answerStatus || a.questionText != b.questionText)
        buildHeader();
    // Citations count as context too, because the card's quote and location label are resolved
    // from them.
    const bool contextChanged = otherQuestion || before.gapContext != m_values.gapContext || a.sourceId != b.sourceId
                                || a.sourceAnchor != b.sourceAnchor || before.source != m_values.source
                                || before.citations != m_values.citations;
    if (contextChanged)
        buildContext();
    // The answer's top padding, 8 with context and 14 without, is fixed when it is built, so a
    // context that appears or goes away forces a rebuild. Otherwise the same widgets take the new
    // values, and streamed text doesn't replace the tabs and content each time it grows.
    if (otherQuestion || hasContext(before) != hasContext(m_values)) {
        buildAnswer();
    } else {
        m_tabs->setLens(m_lens);
        m_tabs->setCitationCount(m_values.citations.size());
        m_content->setValues(m_values.question, m_values.citations, m_values.streamedAnswer, m_values.error, m_lens);
        refreshActionRow();
    }
    if (otherQuestion || before.followups != m_values.followups)
        buildSuggestions();
    if (otherQuestion || before.children != m_values.children)
        buildChildren();
}

// The lens is stored here as well, for callers other than the tabs. The simplify callback comes
// last, so if it feeds new values back through setValues straight away, the lens and content have
// already switched.
void QuestionThreadPanel::selectLens(QuestionAnswerLens lens)
{
    m_lens = lens;
    m_content->setValues(m_values.question, m_values.citations, m_values.streamedAnswer, m_values.error, m_lens);
    // An empty simpler text counts as present.
    if (lens == QuestionAnswerLens::simpler && !m_values.question.simplerAnswerText && m_callbacks.simplify)
        m_callbacks.simplify();
}

// A leave counts only if its row still holds the hover: after entering B, a late leave from A
// changes nothing. With no hovered child the comparison fails for each row, and they all fade out.
void QuestionThreadPanel::childHoverChanged(const QUuid& id, bool inside)
{
    if (inside)
        m_hoveredChild = id;
    else if (m_hoveredChild == id)
        m_hoveredChild.reset();
    for (ThreadChildRow* row : childRows())
        row->m_fade->setOn(m_hoveredChild == row->childID());
}

} // namespace tovan
