/*
 * Builds the opened question card as a widget tree from three inputs: the values handed in, the
 * callbacks, and the local state (lens, editing draft, waiting delete mode). User actions change
 * the local state and publish it to the observer, or call a callback whose result comes back later
 * through setValues(). New values refresh the tabs, answer, wait note and toolbar in place,
 * rebuild the reading column only when its own inputs changed, and rebuild the whole tree when the
 * scale or zoom changes. State pushed in through setLocalState() is applied without being
 * published back. Deletion goes through a confirmation object whose mode is mirrored in the local
 * state, with a flag that stops the two from echoing each other.
 */
#include "canvas/view/question/QuestionExpandedContent.h"

#include "ui-kit/WidgetColorScheme.h"

#include "canvas/view/card/CanvasNodeCardPresentation.h"
#include "canvas/view/question/ExpandedToolbarActionButton.h"
#include "canvas/view/question/ExpandedToolbarDeleteMenu.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionAnswerRules.h"
#include "canvas/view/question/QuestionAnswerTabs.h"
#include "canvas/view/question/QuestionCardActions.h"
#include "canvas/view/question/QuestionGapContextTag.h"
#include "canvas/view/question/QuestionInlineEditor.h"
#include "canvas/view/question/QuestionRelationshipBadgeView.h"
#include "canvas/view/question/QuestionSectionParts.h"
#include "canvas/view/question/QuestionSourceContextCard.h"
#include "canvas/view/question/QuestionSuggestionList.h"
#include "canvas/view/question/QuestionViewSupport.h"
#include "foundation/TextFolding.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace questionExpandedContentDetail {

// NaN, infinity, zero and negative zooms all become 1, so no length collapses or overflows: 0
// gives 1, while 0.5 stays 0.5.
double validZoom(double zoom) { return std::isfinite(zoom) && zoom > 0 ? zoom : 1; }

} // namespace questionExpandedContentDetail

// The parameters are moved from, so the scale and zoom read m_values instead. That relies on
// m_values being declared before m_scale and m_zoom in the class, since members are initialised in
// declaration order.
QuestionExpandedContent::QuestionExpandedContent(QuestionCardValues values, QuestionCardCallbacks callbacks,
                                                 CanvasCardState state, QWidget* parent, ContinuousClock& clock)
    : QWidget(parent), m_values(std::move(values)), m_callbacks(std::move(callbacks)), m_state(std::move(state)),
      m_clock(clock), m_scale(CanvasNodeCardPresentation::interfaceScale(true, m_values.displayScale)),
      m_zoom(questionExpandedContentDetail::validZoom(m_values.contentZoom))
{
    setObjectName(QStringLiteral("questionExpandedContent"));
    // The card's own roles, whatever its host: a text-background host would otherwise hand its base
    // role down and recolour every label.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setAccessibleName(QStringLiteral("Question: ") + m_values.question.questionText);
    m_confirmation = new QuestionDeleteConfirmation(this, [this](CanvasDeleteMode mode) {
        if (m_callbacks.deleteQuestion)
            m_callbacks.deleteQuestion(mode);
    });
    // The waiting delete mode is part of the card's state.
    connect(m_confirmation, &QuestionDeleteConfirmation::deleteModeChanged, this, [this] {
        // Skipped while the state itself is being pushed into the confirmation, and when both
        // already agree. Otherwise a sheet opened, cancelled or confirmed by the user is copied
        // into the state and published. On a confirm this happens before deleteQuestion is called.
        if (m_syncingDeleteMode || m_state.deleteMode == m_confirmation->deleteMode())
            return;
        m_state.deleteMode = m_confirmation->deleteMode();
        publishState();
    });
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    buildTree();
    // A card restored with a waiting delete mode opens its sheet again. The flag keeps this from
    // being published as a new change.
    if (m_state.deleteMode) {
        m_syncingDeleteMode = true;
        m_confirmation->setDeleteMode(m_state.deleteMode);
        m_syncingDeleteMode = false;
    }
}

QuestionExpandedContent::~QuestionExpandedContent() = default;

// Does not include the zoom; buildReading() multiplies it in.
double QuestionExpandedContent::continuationScale() const { return questionAnswer::continuationScale(m_scale); }

// Used both to copy the answer and to enable the copy button, so the two agree on whether there is
// an answer to copy.
std::optional<QString> QuestionExpandedContent::displayedAnswerText() const
{
    return CanvasNodeCardPresentation::displayedAnswerText(m_values.question, m_values.streamedAnswer, m_state.answerLens);
}

QString QuestionExpandedContent::sourceContextLocation() const
{
    const QString title = m_values.sourceTitle ? *m_values.sourceTitle : QStringLiteral("Saved context");
    return questionAnswer::sourceLocationLabel(title,
                                               resolveQuestionSourceContext(m_values.question, m_values.citations));
}

// Either a source title or a saved anchor is enough; with an anchor alone the card is labelled
// "Saved context".
bool QuestionExpandedContent::showsSourceContext() const
{
    return m_values.sourceTitle.has_value() || m_values.question.sourceAnchor.has_value();
}

// Card points before zoom: a tighter gap below the gap tag than directly below the question. The
// caller passes the result through zoomed().
int QuestionExpandedContent::sourceCardTopPadding() const { return m_values.gapContext ? 10 : 24; }

// Rounded once from the full product, to whole pixels: with scale 1 and zoom 1.5 it is 102.
int QuestionExpandedContent::headerHeight() const { return int(std::round(68 * m_scale * m_zoom)); }

// Applies the zoom but not the interface scale. The reading column's 460 points become 230 pixels
// at zoom 0.5.
int QuestionExpandedContent::zoomed(double points) const { return int(std::round(points * m_zoom)); }

// Compares colour schemes, not palettes, so a palette change within the same scheme keeps the
// tree. buildTree() records the new scheme, which stops later events of that scheme from
// rebuilding again.
void QuestionExpandedContent::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Labels take their colours when they are made: a palette of another scheme makes them again.
    if (event->type() == QEvent::PaletteChange && m_builtScheme && colorSchemeOf(this) != *m_builtScheme)
        rebuildTree();
}

void QuestionExpandedContent::buildTree()
{
    m_builtScheme = colorSchemeOf(this);
    // The listed buttons belong to the previous header, which is about to be deleted, so they must
    // not be found by toolbarButton() any more.
    m_toolbar.clear();
    buildHeader();
    m_outer->addWidget(new questionSection::Divider(Qt::Horizontal, this));
    m_body = new QWidget(this);
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_readingScroll = questionSection::quietScroll(m_body, true);
    m_readingScroll->setAccessibleName(QStringLiteral("Question")); // a stop of the keyboard: named
    m_readingScroll->setFixedWidth(zoomed(460));
    row->addWidget(m_readingScroll);
    row->addWidget(new questionSection::Divider(Qt::Vertical, m_body));
    m_outer->addWidget(m_body, 1);
    // Both builders need m_body and its row layout, and buildReading() also needs the scroll area,
    // so they come after those are made. The reading column and divider are already in the row,
    // which places the answer column to their right.
    buildReading();
    buildAnswerColumn();
    refreshToolbar();
}

void QuestionExpandedContent::rebuildTree()
{
    // Every size follows the scale and the zoom: make the whole tree again. The widgets go later, as
    // the tap that led here may come from one of them.
    while (QLayoutItem* item = m_outer->takeAt(0)) {
        // Taking an item out of the layout leaves its widget a child of this one, so the widget is
        // hidden at once to keep the old tree from showing beside the new one. Deleting the item
        // frees only the layout's record, not the widget.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old scroll area lives until its deferred deletion. These pointers are cleared so that
    // nothing reaches into the old tree while the new one is made. An edit in progress survives,
    // since the new editor starts from the draft in m_state.
    m_readingScroll = nullptr;
    m_reading = nullptr;
    m_continuation = nullptr;
    buildTree();
}

// Turning hosting off withdraws a sheet that is open here but keeps m_state.deleteMode: the flag
// blocks the copy back, so the host can still read the waiting mode and show its own sheet.
void QuestionExpandedContent::setHostsDeleteSheet(bool hosts)
{
    m_hostsDeleteSheet = hosts;
    if (!hosts) {
        m_syncingDeleteMode = true;
        m_confirmation->setDeleteMode(std::nullopt);
        m_syncingDeleteMode = false;
    }
}

void QuestionExpandedContent::buildHeader()
{
    // Scale and zoom combined, for parts that take one factor. With s = 1.5 the row's left margin
    // is 45 and its right margin 30.
    const double s = m_scale * m_zoom;
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setFixedHeight(headerHeight());
    auto* row = new QHBoxLayout(m_header);
    // The toolbar sits 10 × scale further right than its place in the row.
    row->setContentsMargins(int(std::round(30 * s)), 0, int(std::round(30 * s - 10 * s)), 0);
    row->setSpacing(int(std::round(13 * s)));
    row->addWidget(new QuestionRelationshipBadgeView(m_values.question.edgeType, s, m_header), 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(int(std::round(8 * s)));
    struct Item {
        QString title;
        QString symbol;
        std::function<void()> action;
    };
    const QList<Item> items{
        {QStringLiteral("Collapse"), QStringLiteral("arrow.down.right.and.arrow.up.left"),
         [this] {
             if (m_callbacks.collapse)
                 m_callbacks.collapse();
         }},
        {QStringLiteral("Re-answer"), QStringLiteral("arrow.clockwise"),
         [this] {
             if (m_callbacks.reanswer)
                 m_callbacks.reanswer();
         }},
        {QStringLiteral("Copy answer"), QStringLiteral("square.on.square"), [this] { copyAnswer(); }},
        {QStringLiteral("Tangent"), QStringLiteral("arrow.turn.up.right"),
         [this] {
             if (m_callbacks.branch)
                 m_callbacks.branch(CanvasEdgeType::tangent);
         }},
    };
    // The titles double as lookup keys for toolbarButton(). Renaming "Re-answer" or "Copy answer"
    // here without changing refreshToolbar() would silently stop their enabling and disabling.
    for (const Item& item : items) {
        auto* button = new ExpandedToolbarActionButton(item.title, item.symbol, false, s, item.action, m_header);
        toolbar->addWidget(button, 0, Qt::AlignVCenter);
        m_toolbar.append(button);
    }
    m_deleteMenu = new ExpandedToolbarDeleteMenu(s, [this](CanvasDeleteMode mode) { chooseDelete(mode); }, m_header);
    toolbar->addWidget(m_deleteMenu, 0, Qt::AlignVCenter);
    row->addLayout(toolbar);
    m_outer->addWidget(m_header);
}

// Has to run after anything that changes the answer status, the answer text or the lens: Re-answer
// is off while an answer streams, and Copy answer is off when the current lens has no text.
void QuestionExpandedContent::refreshToolbar()
{
    if (auto* reanswer = toolbarButton(QStringLiteral("Re-answer")))
        reanswer->setActionDisabled(m_values.question.answerStatus == CanvasAnswerStatus::streaming);
    if (auto* copy = toolbarButton(QStringLiteral("Copy answer")))
        copy->setActionDisabled(!displayedAnswerText().has_value());
}

ExpandedToolbarActionButton* QuestionExpandedContent::toolbarButton(const QString& title) const
{
    for (ExpandedToolbarActionButton* button : m_toolbar)
        if (button->title() == title)
            return button;
    return nullptr;
}

// Makes the whole reading column anew from m_values and m_state and swaps it into the existing
// scroll area. Callers must therefore update the state first. It is also how the editor opens and
// closes, since m_state.editing decides between the editor and the title.
void QuestionExpandedContent::buildReading()
{
    const double s = m_scale * m_zoom;
    const double c = continuationScale() * m_zoom;
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("reading"));
    column->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(zoomed(28), zoomed(30), zoomed(28), zoomed(25));
    stack->setSpacing(0);

    const CanvasQuestion& q = m_values.question;
    if (m_state.editing) {
        m_editor = new QuestionInlineEditor(
            m_state.editText,
            [this](const QString& text) {
                // Each change of the draft is stored and published without a rebuild, which would
                // replace the editor while the user types.
                m_state.editText = text;
                publishState();
            },
            [this] {
                m_state.editing = false;
                publishState();
                buildReading();
            },
            [this](const QString& text) {
                // The edit goes out while `editing` is still true, so values that come back during
                // the call do not rebuild the column under the running editor. The rebuild below
                // then shows whatever question text m_values holds by that time.
                if (m_callbacks.edit)
                    m_callbacks.edit(text);
                m_state.editing = false;
                publishState();
                buildReading();
            },
            column, m_zoom);
        stack->addWidget(m_editor);
    } else {
        auto* title = questionSection::plainLabel(q.questionText, questionView::font(22, FontWeight::medium, FontDesign::serif, m_zoom),
                                questionView::role(SemanticColor::label, this), column);
        title->setObjectName(QStringLiteral("questionText"));
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
        stack->addWidget(title);
    }
    if (m_values.gapContext) {
        stack->addSpacing(zoomed(18));
        auto* tag = new QuestionGapContextTag(*m_values.gapContext, s, questionSection::gapGreen(), questionSection::gapMatte(), column);
        stack->addWidget(tag, 0, Qt::AlignLeft);
    }
    if (showsSourceContext()) {
        stack->addSpacing(zoomed(sourceCardTopPadding()));
        const QuestionSourceContext context = resolveQuestionSourceContext(q, m_values.citations);
        auto* card = new QuestionSourceContextCard(
            sourceContextLocation(), context.quote, m_values.sourceAvailable, s,
            [this] {
                if (m_callbacks.openContext)
                    m_callbacks.openContext();
            },
            questionSection::sourceGreen(), column);
        stack->addWidget(card);
    }
    if (q.sourceAnchor && q.sourceAnchor->attachments && !q.sourceAnchor->attachments->isEmpty()) {
        stack->addSpacing(zoomed(10));
        stack->addWidget(questionSection::attachmentStrip(*q.sourceAnchor->attachments, zoomed(6), column));
    }
    stack->addSpacing(zoomed(20));
    // The stretch pushes the continuation section to the bottom of a tall card; the fixed spacing
    // before it keeps a minimum gap when the content fills the height.
    stack->addStretch(1);
    // Cleared first, so that without follow-ups the accessors do not return the section of the
    // column being replaced.
    m_continuation = nullptr;
    if (!m_values.followups.isEmpty()) {
        m_continuation = new QWidget(column);
        m_continuation->setObjectName(QStringLiteral("continuation"));
        auto* section = new QVBoxLayout(m_continuation);
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(0);
        section->addWidget(new questionSection::Divider(Qt::Horizontal, m_continuation));
        section->addSpacing(int(std::round(18 * c)));
        auto* label = questionSection::plainLabel(QStringLiteral("CONTINUE THE THREAD"),
                                questionView::tracked(questionView::font(8.5, FontWeight::bold, FontDesign::monospaced, c),
                                                      1.45 * c),
                                questionView::role(SemanticColor::red, this), m_continuation);
        label->setObjectName(QStringLiteral("continueLabel"));
        section->addWidget(label);
        section->addSpacing(int(std::round(10 * c)));
        section->addWidget(new QuestionSuggestionList(
            m_values.followups, c, 3,
            [this](const QString& prompt) {
                if (m_callbacks.useSuggestion)
                    m_callbacks.useSuggestion(prompt);
            },
            m_continuation));
        section->addSpacing(int(std::round(16 * c)));
        section->addWidget(questionSection::plainLabel(QStringLiteral("Fills the composer. Nothing is created until you send it."),
                                     questionView::font(10.5, FontWeight::regular, FontDesign::system, c),
                                     questionView::role(SemanticColor::tertiaryLabel, this), m_continuation));
        stack->addWidget(m_continuation);
    }
    // Taken out before the new one goes in, because setWidget() deletes the widget it replaces
    // immediately. The call may come from the editor inside the old column, so that column has to
    // live until control returns to the event loop.
    QWidget* old = m_readingScroll->takeWidget();
    m_readingScroll->setWidget(column);
    column->setAutoFillBackground(false); // setWidget turns it on: the card's own fill shows
    m_reading = column;
    if (old)
        old->deleteLater();
}

void QuestionExpandedContent::buildAnswerColumn()
{
    const double s = m_scale * m_zoom;
    auto* column = new QWidget(m_body);
    column->setObjectName(QStringLiteral("answerColumn"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The first callback stores and publishes the lens, and selectLens() refreshes the answer for
    // it. selectLens() reads m_state.answerLens, so the lens must be stored before it runs.
    m_tabs = new QuestionAnswerTabs(
        m_state.answerLens,
        [this](QuestionAnswerLens lens) {
            m_state.answerLens = lens;
            publishState();
        },
        m_values.citations.size(), s, 30, 46, 30.0 * m_zoom, [this](QuestionAnswerLens lens) { selectLens(lens); },
        questionSection::citationAmber(), column);
    stack->addWidget(m_tabs);
    auto* scroll = questionSection::quietScroll(column, true);
    scroll->setAccessibleName(QStringLiteral("Answer")); // a stop of the keyboard: named
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(zoomed(30), zoomed(22), zoomed(30), zoomed(30));
    inner->setSpacing(zoomed(22));
    m_content = new QuestionAnswerContent(
        m_values.question, m_values.citations, m_values.streamedAnswer, m_values.error, m_state.answerLens, s, 19 * m_zoom, 300 * s,
        [this](const CanvasCitation& citation) {
            if (m_callbacks.openCitation)
                m_callbacks.openCitation(citation);
        },
        [this] {
            if (m_callbacks.reanswer)
                m_callbacks.reanswer();
        },
        holder, m_clock);
    inner->addWidget(m_content);
    inner->addWidget(makeWaitNote(holder));
    inner->addStretch(1);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false);
    stack->addWidget(scroll, 1);
    // The cast holds because buildTree() gives m_body a QHBoxLayout; QLayout's own addWidget()
    // takes no stretch. With stretch 1 the answer takes the width left over by the fixed reading
    // column.
    static_cast<QHBoxLayout*>(m_body->layout())->addWidget(column, 1);
}

QWidget* QuestionExpandedContent::makeWaitNote(QWidget* parent)
{
    auto* note = new QWidget(parent);
    note->setObjectName(QStringLiteral("stillWaiting"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(zoomed(10));
    auto* label = questionSection::plainLabel(ServiceWaitPage::stillWaitingText(),
                                              TovanFonts::font(15 * m_zoom, FontWeight::regular),
                                              questionView::role(SemanticColor::secondaryLabel, this), note);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    auto* tryAgain = new QPushButton(QStringLiteral("Try again"), note);
    tryAgain->setAccessibleName(QStringLiteral("Try again"));
    // Sized with the card's text, as the canvas zooms it.
    tryAgain->setFont(TovanFonts::font(15 * m_zoom, FontWeight::medium));
    connect(tryAgain, &QPushButton::clicked, this, [this] {
        if (m_callbacks.reanswer)
            m_callbacks.reanswer();
    });
    row->addWidget(tryAgain, 0, Qt::AlignVCenter);
    m_waitNote = note;
    m_waitTryAgain = tryAgain;
    // An explicit hide keeps the note hidden when its parent is shown. It also gives
    // refreshWaitNote() a known start, so a card built during a silent wait shows the note
    // straight away.
    note->hide();
    refreshWaitNote();
    return note;
}

void QuestionExpandedContent::refreshWaitNote()
{
    if (!m_waitNote)
        return;
    // Silence counts only while the answer is streaming, so a silent flag left set after the
    // answer ends does not keep the note up.
    const bool waiting = m_values.answerSilent && m_values.question.answerStatus == CanvasAnswerStatus::streaming;
    // Tests isHidden() and not isVisible(), because a note that is switched on inside a card not
    // yet on screen is not visible. This way each wait is announced once and not again on every
    // new set of values.
    if (waiting == !m_waitNote->isHidden())
        return;
    m_waitNote->setVisible(waiting);
    if (waiting)
        TovanAnnouncer::shared().announce(m_waitNote, ServiceWaitPage::stillWaitingText());
}

void QuestionExpandedContent::selectLens(QuestionAnswerLens lens)
{
    // The binding already switched the lens.
    m_content->setValues(m_values.question, m_values.citations, m_values.streamedAnswer, m_values.error, m_state.answerLens);
    refreshToolbar();
    // The simpler answer is requested only when none is saved. It arrives through setValues(),
    // which then switches to that lens.
    if (lens == QuestionAnswerLens::simpler && !m_values.question.simplerAnswerText && m_callbacks.simplify)
        m_callbacks.simplify();
}

void QuestionExpandedContent::copyAnswer()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is emptied even when there is no answer, so a later paste cannot bring back
    // older content as if it were the answer.
    clipboard->clear();
    if (const std::optional<QString> text = displayedAnswerText())
        clipboard->setText(*text);
}

// Starts from the current question text and drops any earlier draft. The state is set before
// buildReading(), which reads it to create the editor, and the focus can only be given after that.
void QuestionExpandedContent::beginEditing()
{
    m_state.editText = m_values.question.questionText;
    m_state.editing = true;
    publishState();
    buildReading();
    if (m_editor)
        m_editor->field()->setFocus();
}

void QuestionExpandedContent::chooseDelete(CanvasDeleteMode mode)
{
    if (m_hostsDeleteSheet) {
        // The state is not set here: the confirmation's change signal copies the mode into m_state
        // and publishes it. Choosing the mode that is already waiting does nothing.
        m_confirmation->setDeleteMode(mode);
        return;
    }
    // The host shows the sheet from the card's state.
    m_state.deleteMode = mode;
    publishState();
}

// Looked up in the current section each time, so no pointer to a list from a replaced column is
// kept.
QuestionSuggestionList* QuestionExpandedContent::suggestions() const
{
    return m_continuation ? m_continuation->findChild<QuestionSuggestionList*>() : nullptr;
}

void QuestionExpandedContent::setLocalState(const CanvasCardState& state)
{
    // An observer that hands a published state straight back ends here, so typing in the editor
    // does not rebuild it and lose the caret.
    if (state == m_state)
        return;
    // Worked out before m_state is overwritten. A different draft matters only while the editor is
    // open; a change of lens or delete mode leaves the reading column alone.
    const bool rebuildReading = state.editing != m_state.editing || (state.editing && state.editText != m_state.editText);
    m_state = state;
    // Brings the sheet in line with the new state, opening, replacing or withdrawing it. When the
    // host shows the sheet, the mode is only kept in the state.
    if (m_hostsDeleteSheet && m_confirmation->deleteMode() != m_state.deleteMode) {
        m_syncingDeleteMode = true;
        m_confirmation->setDeleteMode(m_state.deleteMode);
        m_syncingDeleteMode = false;
    }
    if (rebuildReading)
        buildReading();
    m_tabs->setLens(m_state.answerLens);
    m_content->setValues(m_values.question, m_values.citations, m_values.streamedAnswer, m_values.error, m_state.answerLens);
    refreshToolbar();
}

// Replaces the previous observer and does not call the new one with the current state; it hears
// only of later changes.
void QuestionExpandedContent::setLocalStateObserver(std::function<void(const CanvasCardState&)> observer)
{
    m_observer = std::move(observer);
}

void QuestionExpandedContent::publishState()
{
    if (m_observer)
        m_observer(m_state);
}

// Lists what buildReading() draws from the values. Streamed text, answer status and errors are
// left out on purpose, so a growing answer does not rebuild this column. Anything new shown there
// must be added here, or it will go stale.
bool QuestionExpandedContent::readingInputsDiffer(const QuestionCardValues& before) const
{
    const CanvasQuestion& a = before.question;
    const CanvasQuestion& b = m_values.question;
    return a.questionText != b.questionText || a.sourceAnchor != b.sourceAnchor || a.sourceId != b.sourceId
           || before.sourceTitle != m_values.sourceTitle || before.sourceAvailable != m_values.sourceAvailable
           || before.gapContext != m_values.gapContext || before.citations != m_values.citations
           || before.followups != m_values.followups;
}

void QuestionExpandedContent::setValues(QuestionCardValues values)
{
    // The old values are kept for the comparisons below, which need both sides.
    const QuestionCardValues before = std::move(m_values);
    m_values = std::move(values);
    const double scale = CanvasNodeCardPresentation::interfaceScale(true, m_values.displayScale);
    const double zoom = questionExpandedContentDetail::validZoom(m_values.contentZoom);
    // A simpler answer that arrives (or is replaced) is shown at once.
    if (m_values.question.simplerAnswerText && m_values.question.simplerAnswerText != before.question.simplerAnswerText) {
        m_state.answerLens = QuestionAnswerLens::simpler;
        publishState();
    }
    setAccessibleName(QStringLiteral("Question: ") + m_values.question.questionText);
    // Every size depends on these two, so the tree is rebuilt: going from zoom 1 to 1.25 widens
    // the reading column from 460 to 575. The new tree reads the new values and lens itself, so
    // the in-place updates below are not needed.
    if (scale != m_scale || zoom != m_zoom) {
        m_scale = scale;
        m_zoom = zoom;
        rebuildTree();
        return;
    }
    // While the editor is open the column stays as it is, which protects the draft and the caret.
    // The newer values appear when editing ends, because finishing or cancelling the edit rebuilds
    // the column.
    if (readingInputsDiffer(before) && !m_state.editing)
        buildReading();
    m_tabs->setLens(m_state.answerLens);
    m_tabs->setCitationCount(m_values.citations.size());
    m_content->setValues(m_values.question, m_values.citations, m_values.streamedAnswer, m_values.error, m_state.answerLens);
    refreshWaitNote();
    refreshToolbar();
}

} // namespace tovan
