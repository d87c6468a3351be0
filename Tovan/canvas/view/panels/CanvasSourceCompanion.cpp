/*
 * Wraps a source reader model in a pane with a header and, when a factory supplies one, a reading
 * body. Inputs and actions come from the owner; the body gets them as a bundle built by
 * readerActions, which is built anew whenever something in it changes. Navigation, the workspace
 * source list and draft removals are handled only while the pane is shown, and appear() catches up
 * on what arrived while it was hidden. The reader model remembers the last navigation and removal
 * it handled, so a new companion on the same model does not repeat them.
 */
#include "canvas/view/panels/CanvasSourceCompanion.h"

#include "canvas/view/panels/CanvasSourceCompanionAnchors.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovan {

namespace canvasSourceCompanionDetail {

// The button gets no icon here: the symbol name is kept as a property, and applyLook turns it into
// an icon in the current colours.
QToolButton* makeHeaderButton(const QString& symbol, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(29, 29);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setProperty("tovanSymbol", symbol);
    button->setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(button);
    return button;
}

// A title of nothing but spaces counts as untitled; any other title is returned as it is, with its
// outer spaces.
QString captionOf(const QString& title)
{
    return title.trimmed().isEmpty() ? QStringLiteral("Untitled source") : title;
}

} // namespace canvasSourceCompanionDetail

CanvasSourceCompanion::CanvasSourceCompanion(std::shared_ptr<SourceReaderModel> reader,
                                             const SourceRepository& repository,
                                             const CanvasSourceReaderFactory* readers, Inputs inputs, Actions actions,
                                             QWidget* parent)
    : QWidget(parent), m_reader(std::move(reader)), m_repository(repository), m_inputs(std::move(inputs)),
      m_actions(std::move(actions))
{
    Q_ASSERT(m_reader);
    setMinimumWidth(minimumReaderWidth);
    // The lists the reader already holds are the baseline, so that only later differences count as
    // changes.
    m_seenCitations = m_reader->citations();
    m_seenQuestions = m_reader->questions();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader();
    layout->addWidget(m_header);
    m_separator = new QWidget(this);
    m_separator->setFixedHeight(1);
    m_separator->setAutoFillBackground(true);
    layout->addWidget(m_separator);
    if (readers) {
        // The factory may be absent or return no reader. The companion then keeps its own header,
        // and a stretch below holds it at the top.
        m_body = readers->makeReader(m_reader, readerActions(), this);
        if (m_body)
            layout->addWidget(m_body, 1);
    }
    if (m_body && m_body->drawsHeader()) {
        // The header is hidden, not deleted, so refreshHeader and applyLook can go on using its
        // widgets.
        m_header->hide();
        m_separator->hide();
        // The reading screen fits its controls down to the source pane of a small window; a fixed
        // 390-point floor there would push its close button past the pane's edge.
        setMinimumWidth(0);
    }
    if (!m_body)
        layout->addStretch(1);

    // Queued: like the change handlers they stand for, they run after the change that fired them.
    connect(m_reader.get(), &SourceReaderModel::citationsChanged, this, &CanvasSourceCompanion::readerCitationsChanged,
            Qt::QueuedConnection);
    connect(m_reader.get(), &SourceReaderModel::questionsChanged, this, &CanvasSourceCompanion::readerQuestionsChanged,
            Qt::QueuedConnection);
    connect(m_reader.get(), &SourceReaderModel::stateChanged, this, &CanvasSourceCompanion::refreshHeader);
    refreshHeader();
    applyLook();
}

CanvasSourceCompanion::~CanvasSourceCompanion() = default;

QSize CanvasSourceCompanion::sizeHint() const
{
    return QSize(idealReaderWidth, QWidget::sizeHint().height());
}

// ---- Inputs and change handlers -------------------------------------------------------------------

void CanvasSourceCompanion::setInputs(Inputs inputs)
{
    // The old inputs are kept for comparison while the new ones are already in place, because the
    // handlers below read m_inputs.
    const Inputs old = std::exchange(m_inputs, std::move(inputs));
    refreshHeader();
    // The body holds a bundle with copied lists and flags, so new inputs reach it only when a new
    // bundle is handed over.
    if (m_body)
        m_body->setActions(readerActions());
    // While hidden, the inputs are only stored; appear() acts on them at the next show.
    if (!m_shown)
        return;
    if (old.navigationRequestID != m_inputs.navigationRequestID)
        applyNavigationRequest();
    // Only the identity counts: a citation handed over again with the same id does not move the
    // reader, even if its other fields differ. Going from a citation to none does count as a
    // change, but navigateToCitation then returns at once.
    const auto citationID = [](const Inputs& i) { return i.citation ? std::optional<QUuid>(i.citation->id) : std::nullopt; };
    if (citationID(old) != citationID(m_inputs))
        navigateToCitation();
    if (old.focusedQuestionID != m_inputs.focusedQuestionID) {
        // The merge comes first because focusNavigatedQuestion searches the reader's list, which
        // may lack the newly focused question until then.
        m_reader->mergeSupplementalQuestions(supplementalQuestions());
        focusNavigatedQuestion();
    }
    if (old.workspaceID != m_inputs.workspaceID)
        loadWorkspaceSources();
    const auto removalID = [](const Inputs& i) {
        return i.draftContextRemoval ? std::optional<QUuid>(i.draftContextRemoval->id) : std::nullopt;
    };
    if (removalID(old) != removalID(m_inputs))
        applyDraftContextRemoval();
}

void CanvasSourceCompanion::setActions(Actions actions)
{
    m_actions = std::move(actions);
    // Buttons whose action is missing are hidden, so their visibility is worked out again.
    refreshHeader();
    if (m_body)
        m_body->setActions(readerActions());
}

void CanvasSourceCompanion::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event also comes when a minimised window is restored; m_shown is still true then, and
    // nothing starts over.
    if (!m_shown)
        appear();
}

void CanvasSourceCompanion::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window still shows the companion; only leaving the view ends its tasks.
    if (m_shown && !event->spontaneous() && !isVisible())
        disappear();
}

void CanvasSourceCompanion::appear()
{
    m_shown = true;
    // What changed while away is the starting point, not a change.
    m_seenCitations = m_reader->citations();
    m_seenQuestions = m_reader->questions();
    // The reader model holds the id, not this widget, so a companion rebuilt around the same
    // reader does not jump back to a place the learner has since left.
    if (m_reader->lastCompanionNavigationID() != m_inputs.navigationRequestID)
        applyNavigationRequest();
    loadWorkspaceSources();
    applyDraftContextRemoval();
}

void CanvasSourceCompanion::disappear()
{
    m_shown = false;
    // The draft removal and the navigation need no undoing here; only the workspace fetch is tied
    // to being shown.
    cancelWorkspaceSources();
}

void CanvasSourceCompanion::readerCitationsChanged()
{
    // Several changes can queue several calls. After two quick changes the first call already sees
    // the final list and navigates, and the second finds it equal to the baseline and stops.
    if (m_reader->citations() == m_seenCitations)
        return;
    m_seenCitations = m_reader->citations();
    if (m_shown)
        navigateToCitation();
}

void CanvasSourceCompanion::readerQuestionsChanged()
{
    if (m_reader->questions() == m_seenQuestions)
        return;
    // The baseline moves on even while hidden; only the focusing is held back.
    m_seenQuestions = m_reader->questions();
    if (m_shown)
        focusNavigatedQuestion();
}

// ---- Navigation -----------------------------------------------------------------------------------

QList<SourceQuestionAnchor> CanvasSourceCompanion::supplementalQuestions() const
{
    return canvassourcecompanion::supplementalQuestions(m_inputs.questions, m_inputs.sourceID,
                                                        m_inputs.questionCitations);
}

void CanvasSourceCompanion::navigateToCitation()
{
    if (!m_inputs.citation)
        return;
    // Held by value, so the citation stays intact should focusing it lead back into setInputs.
    const CanvasCitation citation = *m_inputs.citation;
    for (const CanvasQuestion& q : m_inputs.questions) {
        // The reader needs the canvas of the citation's question, which only the question knows.
        // If the question is not among the inputs, the reader stays where it is.
        if (q.id == citation.questionId) {
            m_reader->prepareCompanionNavigation();
            m_reader->focusCanvasCitation(citation, q.canvasId);
            return;
        }
    }
}

void CanvasSourceCompanion::focusNavigatedQuestion()
{
    // A citation is the more precise target and wins: with both set, the question is not focused,
    // so the two cannot pull the reader to different places.
    if (m_inputs.citation || !m_inputs.focusedQuestionID)
        return;
    for (const SourceQuestionAnchor& anchor : m_reader->questions()) {
        if (anchor.questionID == *m_inputs.focusedQuestionID) {
            // Copied out of the reader's list before the reader is told to move, so the anchor
            // does not depend on that list staying unchanged.
            const SourceQuestionAnchor found = anchor;
            m_reader->prepareCompanionNavigation();
            m_reader->focusQuestion(found);
            return;
        }
    }
}

void CanvasSourceCompanion::applyNavigationRequest()
{
    // The id is recorded before anything moves, so the same request is not applied again at the
    // next appear(). It is recorded even if neither a citation nor a question is found.
    m_reader->setLastCompanionNavigationID(m_inputs.navigationRequestID);
    navigateToCitation();
    m_reader->mergeSupplementalQuestions(supplementalQuestions());
    focusNavigatedQuestion();
}

// ---- Workspace sources ----------------------------------------------------------------------------

void CanvasSourceCompanion::setWorkspaceSources(QList<SourceDirectoryItem> sources)
{
    // An equal list stops here, so the body is not given a new bundle and no signal goes out for
    // nothing.
    if (m_workspaceSources == sources)
        return;
    m_workspaceSources = std::move(sources);
    refreshHeader();
    if (m_body)
        m_body->setActions(readerActions());
    Q_EMIT workspaceSourcesChanged();
}

void CanvasSourceCompanion::cancelWorkspaceSources()
{
    // A fetch cancelled by a new key or by leaving counts as failed: the list empties.
    if (m_fetch.isRunning()) {
        // Cancelled before the list is emptied, so that code reacting to workspaceSourcesChanged
        // finds no fetch running. Without a running fetch the present list stays.
        m_fetch.cancel();
        setWorkspaceSources({});
    }
}

void CanvasSourceCompanion::loadWorkspaceSources()
{
    // At most one fetch counts at a time; the earlier one is dropped before the workspace is
    // looked at, so it also ends when there is no workspace now.
    cancelWorkspaceSources();
    if (!m_inputs.workspaceID)
        return;
    // The ticket's stop goes to the repository to end the work, and its token tells the callbacks
    // whether they still belong to the current fetch.
    const async::TaskSlot::Ticket ticket = m_fetch.begin();
    async::start(
        this, m_repository.fetchWorkspaceSources(*m_inputs.workspaceID, ticket.stop),
        [this, token = ticket.token](SourceDirectorySnapshot snapshot) {
            // A result can still arrive after its fetch was replaced. If workspace A's answer
            // comes after B's fetch began, its token is no longer current, and A's sources do not
            // overwrite B's.
            if (!m_fetch.isCurrent(token))
                return;
            m_fetch.finish(token);
            setWorkspaceSources(std::move(snapshot.sources));
        },
        [this, token = ticket.token](std::exception_ptr) {
            if (!m_fetch.isCurrent(token))
                return;
            // A failure ends the fetch like a success but leaves an empty list, so the menu then
            // offers no workspace sources. A late failure of a replaced fetch is ignored in the
            // same way.
            m_fetch.finish(token);
            setWorkspaceSources({});
        });
}

// ---- Draft context removal ------------------------------------------------------------------------

void CanvasSourceCompanion::applyDraftContextRemoval()
{
    // A removal meant for another source is left unrecorded, so it does not count as handled by
    // this reader.
    if (!m_inputs.draftContextRemoval || m_inputs.draftContextRemoval->sourceID != m_inputs.sourceID)
        return;
    const CanvasDraftContextRemoval removal = *m_inputs.draftContextRemoval;
    // The canvas keeps its latest removal and hands it over again whenever a companion appears;
    // withdrawing it twice would delete a newer draft highlight of the same passage or file the
    // passage as withdrawn for the next ask. Each removal reaches a reader model once.
    if (m_reader->lastCompanionDraftContextRemovalID() == removal.id)
        return;
    // Recorded before the removal starts, so that appearing again while it is still running does
    // not start it twice.
    m_reader->setLastCompanionDraftContextRemovalID(removal.id);
    async::detach(m_reader->removeDraftQuestionContext(removal.selection, removal.annotationID));
}

// ---- Reader actions -------------------------------------------------------------------------------

void CanvasSourceCompanion::saveHighlight(const SourceReaderSelection& selection, SourceAnnotationColor color)
{
    QPointer<CanvasSourceCompanion> self(this);
    async::start(
        this, m_reader->saveHighlight(selection, color),
        [self, selection](std::optional<SourceAnnotation> saved) {
            // An empty result means no annotation was saved, so there is no id to remember the
            // passage under.
            if (!self || !saved)
                return;
            // The callback is looked up when the save is done, so one set meanwhile is used. The
            // local copy keeps it alive even if the call replaces m_actions.
            if (const auto remember = self->m_actions.rememberHighlightContext)
                remember(selection, saved->id);
        },
        [](std::exception_ptr) {});
}

// Builds the body's bundle as a snapshot: lists, flags and owner callbacks are copied as they are
// now. Changes to m_inputs, m_actions or m_workspaceSources must therefore be followed by
// setActions on the body.
CanvasSourceReaderActions CanvasSourceCompanion::readerActions() const
{
    QPointer<const CanvasSourceCompanion> self(this);
    CanvasSourceReaderActions a;
    a.hasActiveQuestionDraft = m_inputs.hasActiveQuestionDraft;
    // The guarded pointer turns this into a no-op once the companion is gone, as the bundle may
    // outlive it. The const_cast is needed because this method is const and so captures a pointer
    // to const.
    a.saveHighlight = [self](const SourceReaderSelection& selection, SourceAnnotationColor color) {
        if (self)
            const_cast<CanvasSourceCompanion*>(self.data())->saveHighlight(selection, color);
    };
    if (m_actions.explainSelection)
        a.explainSelection = m_actions.explainSelection;
    // Asking and adding both attach the passage to the draft.
    a.askQuestion = m_actions.attachContext;
    a.addToQuestion = m_actions.attachContext;
    // The reader picks an anchor while the owner's callback wants the notebook and question ids,
    // so this one unpacks it. It is set even without an owner callback and then does nothing.
    a.questionPicked = [open = m_actions.openQuestion](const SourceQuestionAnchor& question) {
        if (open)
            open(question.notebookID, question.questionID);
    };
    a.openQuestion = m_actions.openQuestion;
    a.sources = m_inputs.sources;
    a.workspaceSources = m_workspaceSources;
    a.selectSource = m_actions.selectSource;
    a.linkSource = m_actions.linkSource;
    a.addSource = m_actions.addSource;
    a.close = m_actions.close;
    a.popOut = m_actions.popOut;
    a.showCanvas = m_actions.showCanvas;
    a.returnToSplit = m_actions.returnToSplit;
    a.highlightSaved = m_actions.rememberHighlightContext;
    a.supplementalQuestions = supplementalQuestions();
    return a;
}

// ---- Header ---------------------------------------------------------------------------------------

QString CanvasSourceCompanion::headerTitle() const
{
    // Until the reader has loaded content there is no title to show, so a placeholder stands in.
    if (const SourceReaderContent* content = m_reader->loadedContent())
        return canvasSourceCompanionDetail::captionOf(content->title);
    return QStringLiteral("Opening source…");
}

// Lists the menu as plain entries, which fillSourceMenu turns into actions. With A and B linked
// and B and C in the workspace, the result is a heading, A, B, a second heading and C: B is left
// out of the second group because it is already linked.
QList<CanvasSourceCompanion::SourceMenuEntry> CanvasSourceCompanion::sourceMenuEntries() const
{
    using Kind = SourceMenuEntry::Kind;
    QList<SourceMenuEntry> entries;
    entries.append({Kind::section, QStringLiteral("IN THIS NOTEBOOK"), std::nullopt, false});
    QSet<QUuid> linked;
    for (const CanvasSourceSummary& s : m_inputs.sources) {
        linked.insert(s.id);
        entries.append({Kind::linked, canvasSourceCompanionDetail::captionOf(s.title), s.id, s.id == m_inputs.sourceID});
    }
    // The first heading is there even without linked files, so a disabled line explains the gap.
    if (m_inputs.sources.isEmpty())
        entries.append({Kind::empty, QStringLiteral("No files are linked to this notebook yet."), std::nullopt, false});
    // Collected apart so that the second heading appears only when something stands under it.
    QList<SourceMenuEntry> addable;
    for (const SourceDirectoryItem& item : m_workspaceSources)
        if (!linked.contains(item.id))
            addable.append({Kind::workspace, canvasSourceCompanionDetail::captionOf(item.readableTitle()), item.id, false});
    if (!addable.isEmpty()) {
        entries.append({Kind::section, QStringLiteral("ADD FROM WORKSPACE"), std::nullopt, false});
        entries.append(addable);
    }
    return entries;
}

// The caller's parent owns the menu. It is filled once, here, unlike the header's own menu, which
// is refilled each time it opens.
QMenu* CanvasSourceCompanion::buildSourceMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    fillSourceMenu(menu);
    return menu;
}

void CanvasSourceCompanion::fillSourceMenu(QMenu* menu) const
{
    using Kind = SourceMenuEntry::Kind;
    // Clearing also deletes the actions the menu owns, and their connections with them, so
    // refilling does not pile up handlers.
    menu->clear();
    // The menu can belong to another widget and outlive the companion, so the handlers check this
    // pointer before using it.
    QPointer<const CanvasSourceCompanion> self(this);
    for (const SourceMenuEntry& entry : sourceMenuEntries()) {
        switch (entry.kind) {
        case Kind::section: menu->addSection(entry.title); break;
        case Kind::empty: menu->addAction(entry.title)->setEnabled(false); break;
        case Kind::linked: {
            QAction* action = menu->addAction(entry.title);
            action->setCheckable(true);
            action->setChecked(entry.current);
            // Copied out because the entry belongs to a temporary list that is gone by the time an
            // action is triggered. Linked and workspace entries are made with an id, so the
            // optional is filled.
            const QUuid id = *entry.sourceID;
            // The action is read at the click, so a menu built before setActions still calls the
            // current one.
            QObject::connect(action, &QAction::triggered, menu, [self, id] {
                if (self && self->m_actions.selectSource)
                    self->m_actions.selectSource(id);
            });
            break;
        }
        case Kind::workspace: {
            QAction* action = menu->addAction(entry.title);
            const QUuid id = *entry.sourceID;
            QObject::connect(action, &QAction::triggered, menu, [self, id] {
                if (self && self->m_actions.linkSource)
                    self->m_actions.linkSource(id);
            });
            break;
        }
        }
    }
}

void CanvasSourceCompanion::buildHeader()
{
    using canvasSourceCompanionDetail::makeHeaderButton;
    m_header = new QWidget(this);
    m_header->setFixedHeight(48);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);

    m_title = new QLabel(m_header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TovanFonts::font(14, FontWeight::semibold));
    m_title->setMinimumWidth(80);
    // The title's own text width is ignored, so a long title cannot widen the pane; it takes the
    // space the buttons leave, down to 80.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);

    // Each button is bound to a field of Actions, not to its present value. The field is read at
    // the click, so setActions needs no reconnecting, and the local copy survives an action that
    // replaces m_actions, such as one that changes the layout.
    const auto wire = [this](QToolButton* button, std::function<void()> Actions::*field) {
        connect(button, &QToolButton::clicked, this, [this, field] {
            if (const auto action = m_actions.*field)
                action();
        });
    };
    auto* popOut = makeHeaderButton(QStringLiteral("arrow.up.right.square"), QStringLiteral("Pop out source"), m_header);
    wire(popOut, &Actions::popOut);
    auto* showCanvas = makeHeaderButton(QStringLiteral("rectangle.3.group"), QStringLiteral("Show canvas"), m_header);
    wire(showCanvas, &Actions::showCanvas);
    auto* returnToSplit = makeHeaderButton(QStringLiteral("rectangle.lefthalf.inset.filled"),
                                           QStringLiteral("Return to split view"), m_header);
    wire(returnToSplit, &Actions::returnToSplit);

    m_menuButton = new QToolButton(m_header);
    m_menuButton->setText(QStringLiteral("Switch file"));
    m_menuButton->setToolTip(QStringLiteral("Switch notebook file"));
    m_menuButton->setAccessibleName(QStringLiteral("Switch notebook file"));
    m_menuButton->setProperty("tovanSymbol", QStringLiteral("arrow.up.arrow.down"));
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_menuButton->setIconSize(QSize(11, 11));
    m_menuButton->setFont(TovanFonts::font(12.5, FontWeight::semibold));
    m_menuButton->setFixedHeight(29);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    // The label says what it opens; no drop-down arrow beside it.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    applyPointingHandCursor(m_menuButton);
    auto* menu = new QMenu(m_menuButton);
    // Rebuilt on every opening, so it lists the sources as they are then.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillSourceMenu(menu); });
    m_menuButton->setMenu(menu);

    auto* close = makeHeaderButton(QStringLiteral("xmark"), QStringLiteral("Close source reader"), m_header);
    wire(close, &Actions::close);

    row->addWidget(popOut);
    row->addWidget(showCanvas);
    row->addWidget(returnToSplit);
    row->addWidget(m_menuButton);
    row->addWidget(close);
    m_popOutButton = popOut;
    m_showCanvasButton = showCanvas;
    m_returnButton = returnToSplit;
    m_closeButton = close;
}

void CanvasSourceCompanion::refreshHeader()
{
    if (!m_header)
        return;
    m_title->setText(headerTitle());
    // The tooltip carries the title as loaded, which helps when the label is too narrow for it;
    // before loading it is empty.
    const SourceReaderContent* content = m_reader->loadedContent();
    m_title->setToolTip(content ? content->title : QString());
    // These three actions are optional, and a button without its action is hidden. The close
    // button stays visible either way.
    m_popOutButton->setVisible(bool(m_actions.popOut));
    m_showCanvasButton->setVisible(bool(m_actions.showCanvas));
    m_returnButton->setVisible(bool(m_actions.returnToSplit));
    // Workspace sources alone are enough to enable the menu, so a first file can be linked from
    // it.
    m_menuButton->setEnabled(!m_inputs.sources.isEmpty() || !m_workspaceSources.isEmpty());
}

// Colours are fixed into icons and child palettes, so they have to be set again whenever the
// palette changes. The changes are made on child widgets, which get their own palette events, so
// this does not call itself through changeEvent.
void CanvasSourceCompanion::applyLook()
{
    const QColor label = TovanPalette::label();
    const QColor secondary = TovanPalette::secondaryLabel();
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, label);
    m_title->setPalette(titlePalette);
    for (QAbstractButton* button : {m_popOutButton, m_showCanvasButton, m_returnButton, m_closeButton,
                                    static_cast<QAbstractButton*>(m_menuButton)}) {
        const QString symbol = button->property("tovanSymbol").toString();
        // The menu button carries text, so its icon takes the label colour to match; the icon-only
        // buttons are drawn in the secondary one.
        button->setIcon(TovanSymbols::icon(symbol, button == m_menuButton ? label : secondary));
        QPalette p = button->palette();
        p.setColor(QPalette::ButtonText, label);
        button->setPalette(p);
    }
    QPalette sep = m_separator->palette();
    sep.setColor(QPalette::Window, TovanPalette::separator());
    m_separator->setPalette(sep);
}

void CanvasSourceCompanion::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_header)
        applyLook();
}

} // namespace tovan
