// The source pane: the companion of one source (in the split or in the detached window), the reader
// model it shares with the detached window, and what each of its actions does to the canvas.

#include "canvas/view/NotebookCanvasView.h"

#include "canvas/model/NotebookCanvasComposerState.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "foundation/Async.h"
#include "foundation/ErrorDescription.h"
#include "foundation/TextFolding.h"
#include "sources/model/SourceReaderModel.h"
#include "sources/model/SourceReaderSessionCache.h"

namespace tovan {

namespace notebookCanvasSourcePaneDetail {

// The repository stays alive as long as `holder`: a reader model or a companion may outlive the
// screen that made it (a detached window handed over to the next notebook).
void keepRepositoryAlive(QObject* holder, std::shared_ptr<const SourceRepository> repository)
{
    // The captured pointer is itself the hold: Qt keeps the functor with the connection, which
    // ends with the holder. As `destroyed` comes from the QObject base destructor, the repository
    // is still there while the holder's derived parts are torn down.
    QObject::connect(holder, &QObject::destroyed, [repository] { Q_UNUSED(repository); });
}

} // namespace notebookCanvasSourcePaneDetail

// Finds or makes the reader of one source. With a window controller the readers are kept there,
// which is how split and window share one; otherwise m_localReaders keeps them. Null without a
// repository.
std::shared_ptr<SourceReaderModel> NotebookCanvasView::companionReaderModel(const QUuid& sourceID)
{
    if (!m_sourceRepository)
        return nullptr;
    const std::function<DetachedSourceWindow::ReaderModel()> make = [this, sourceID] {
        auto model = std::make_unique<SourceReaderModel>(sourceID, *m_sourceRepository, true, m_readerCache, m_clock);
        // The constructor is given `*m_sourceRepository`, not the shared pointer, so the ownership
        // is tied on here, before the model leaves this screen.
        notebookCanvasSourcePaneDetail::keepRepositoryAlive(model.get(), m_sourceRepository);
        return DetachedSourceWindow::makeReaderModel(std::move(model));
    };
    if (m_detachedSource)
        return m_detachedSource->readerFor(sourceID, make);
    // Looking up an unknown source inserts an empty slot, and the assignment through this
    // reference fills it. A second call for the same source finds the slot filled and returns the
    // same reader.
    std::shared_ptr<SourceReaderModel>& local = m_localReaders[sourceID];
    if (!local)
        local = make();
    return local;
}

CanvasSourceCompanion* NotebookCanvasView::sourceCompanion(const QUuid& sourceID, QWidget* parent)
{
    std::shared_ptr<SourceReaderModel> reader = companionReaderModel(sourceID);
    // A missing repository gives a null reader, so this return also covers the dereference of
    // m_sourceRepository below. Callers must expect null.
    if (!reader)
        return nullptr;
    auto* companion = new CanvasSourceCompanion(std::move(reader), *m_sourceRepository, m_sourceReaders,
                                                sourceCompanionInputs(sourceID), sourceCompanionActions(sourceID),
                                                parent);
    notebookCanvasSourcePaneDetail::keepRepositoryAlive(companion, m_sourceRepository);
    // Entries of deleted companions have turned null and are dropped at each addition, so the list
    // does not grow with every reopened source. The new entry is what lets later refreshes reach
    // this companion.
    m_companions.removeAll(nullptr);
    m_companions.append(companion);
    return companion;
}

// The companions follow everything they are given, once per turn of the event loop, so that a
// navigation request is read together with the citation set beside it.
void NotebookCanvasView::followForSourceCompanions()
{
    NotebookCanvasModel* model = m_model.get();
    const auto later = [this] { scheduleSourceCompanionRefresh(); };
    // A braced list needs member pointers of one type, so a signal with other parameters cannot
    // simply join it. `later` takes no arguments and therefore connects to either group.
    for (auto signal : {&NotebookCanvasModel::workspaceChanged, &NotebookCanvasModel::selectedCitationChanged,
                        &NotebookCanvasModel::selectedSourceQuestionIDChanged,
                        &NotebookCanvasModel::sourceNavigationRequestIDChanged, &NotebookCanvasModel::questionsChanged,
                        &NotebookCanvasModel::citationsByQuestionChanged, &NotebookCanvasModel::sourcesChanged,
                        &NotebookCanvasModel::linkedSourceIDsChanged, &NotebookCanvasModel::composerAnchorChanged,
                        &NotebookCanvasModel::composerTextChanged})
        connect(model, signal, this, later);
    for (auto signal : {&NotebookCanvasModel::questionChanged, &NotebookCanvasModel::citationsChanged})
        connect(model, signal, this, later);
    connect(m_composerState.get(), &NotebookCanvasComposerState::draftContextRemovalChanged, this, later);
}

// Folds a burst of changes into one pass. If the citation changes and the composer text then
// changes twice in one turn, the first call queues the refresh, the other two return at the flag,
// and each companion gets its inputs once.
void NotebookCanvasView::scheduleSourceCompanionRefresh()
{
    if (m_companionRefreshPending)
        return;
    m_companionRefreshPending = true;
    // With this screen as the context object, Qt discards the queued call if the screen is
    // destroyed first, so the captured `this` is not used after that.
    QMetaObject::invokeMethod(this, [this] {
        // Lowered before the work: a change signalled while the inputs are being set then queues
        // another pass instead of being lost.
        m_companionRefreshPending = false;
        m_companions.removeAll(nullptr);
        for (const QPointer<CanvasSourceCompanion>& companion : std::as_const(m_companions))
            if (companion)
                companion->setInputs(sourceCompanionInputs(companion->inputs().sourceID));
    }, Qt::QueuedConnection);
}

// Works at once and renews the actions too, unlike the queued refresh, which sets inputs only. The
// actions depend on whether the window is detached, so they have to be rebuilt when that changes.
void NotebookCanvasView::refreshSourceCompanions()
{
    m_companions.removeAll(nullptr);
    for (const QPointer<CanvasSourceCompanion>& companion : std::as_const(m_companions)) {
        const QUuid sourceID = companion->inputs().sourceID;
        companion->setInputs(sourceCompanionInputs(sourceID));
        companion->setActions(sourceCompanionActions(sourceID));
    }
}

CanvasSourceCompanion::Inputs NotebookCanvasView::sourceCompanionInputs(const QUuid& sourceID) const
{
    const NotebookCanvasModel& model = *m_model;
    CanvasSourceCompanion::Inputs in;
    in.sourceID = sourceID;
    // Until the workspace is known, workspaceID keeps its default value.
    if (model.workspace())
        in.workspaceID = model.workspace()->id;
    in.citation = model.selectedCitation();
    in.focusedQuestionID = model.selectedSourceQuestionID();
    in.navigationRequestID = model.sourceNavigationRequestID();
    in.questions = model.questions();
    // Flattens the citations of all questions into one list: two questions with 2 and 3 citations
    // give 5 entries, no longer grouped by question.
    for (const QList<CanvasCitation>& citations : model.citationsByQuestion())
        in.questionCitations.append(citations);
    in.sources = model.availableLinkedSources();
    // Either an anchor or real text counts as a draft. Text of spaces alone trims to empty and
    // does not count, but an anchor does even with no text.
    in.hasActiveQuestionDraft = model.composerAnchor() || !text::trimmed(model.composerText()).isEmpty();
    in.draftContextRemoval = m_composerState->draftContextRemoval();
    return in;
}

CanvasSourceCompanion::Actions NotebookCanvasView::sourceCompanionActions(const QUuid& sourceID)
{
    // A companion in the detached window may outlive this screen: every action checks it first.
    const QPointer<NotebookCanvasView> self(this);
    const QUuid s = sourceID;
    // Evaluated when an action is pressed, so it gives the window's state at that moment. The
    // choice between popOut and its counterparts further down is instead fixed when the actions
    // are built.
    const auto detached = [self] { return self && self->m_detachedSource && self->m_detachedSource->isDetached(); };
    CanvasSourceCompanion::Actions a;
    a.explainSelection = [self, s, detached](const SourceReaderSelection& selection) {
        if (!self)
            return;
        self->m_model->explainPassage(s, selection);
        if (detached())
            self->returnToCanvas(true);
    };
    a.attachContext = [self, s, detached](const SourceReaderSelection& selection) {
        if (!self)
            return;
        self->m_model->attachPassage(s, selection);
        if (detached())
            self->returnToCanvas(true);
    };
    a.rememberHighlightContext = [self, s](const SourceReaderSelection& selection, QUuid annotationID) {
        if (self)
            self->m_model->rememberHighlightContext(s, selection, annotationID);
    };
    a.openQuestion = [self](QUuid notebookID, QUuid questionID) {
        if (self)
            self->openCompanionQuestion(notebookID, questionID);
    };
    a.selectSource = [self](QUuid id) {
        if (!self)
            return;
        if (self->m_detachedSource)
            self->m_detachedSource->captureReaderPositions();
        // Citation and question are cleared before the source is set, so whatever runs on the
        // source change no longer finds those of the earlier choice.
        self->m_model->setSelectedCitation(std::nullopt);
        self->m_model->setSelectedSourceQuestionID(std::nullopt);
        self->m_model->setSelectedCompanionSourceID(id);
    };
    a.linkSource = [self](QUuid id) {
        // The task gets its own share of the repository and a copy of the notebook's id, so a link
        // already started does not depend on the screen staying open.
        if (self && self->m_sourceRepository)
            async::detach(runLinkSource(self, self->m_sourceRepository, id, self->m_model->notebookID()));
    };
    a.addSource = [self] {
        if (!self)
            return;
        // The press may come from the detached window, while the sheet belongs to the canvas: the
        // canvas's top-level window is brought forward before the sheet is presented.
        if (self->m_detachedSource) {
            if (QWidget* canvasWindow = self->m_detachedSource->canvasWindow()) {
                QWidget* top = canvasWindow->window();
                top->raise();
                top->activateWindow();
            }
        }
        self->setSourceUploadPresented(true);
    };
    a.close = [self] {
        // Resetting the window hands every companion new actions, this one among them: nothing of
        // this closure is read after the reset, only the copy taken here.
        const QPointer<NotebookCanvasView> view = self;
        if (!view)
            return;
        // The reset has to precede clearing the source: followCompanionSource leaves a window that
        // is still detached open when the source goes away.
        if (view->m_detachedSource)
            view->m_detachedSource->reset();
        if (!view)
            return;
        view->m_model->setSelectedCompanionSourceID(std::nullopt);
        view->m_model->setSelectedCitation(std::nullopt);
        view->m_model->setSelectedSourceQuestionID(std::nullopt);
    };
    // Without the window's controller there is nothing to detach into.
    if (!m_detachedSource)
        return a;
    // Only the actions fitting the present state are set: popOut in the split, showCanvas and
    // returnToSplit in the window. The others stay at their defaults.
    if (!m_detachedSource->isDetached()) {
        a.popOut = [self, s] {
            if (!self || !self->m_detachedSource)
                return;
            DetachedSourceWindow& controller = *self->m_detachedSource;
            // Close callback, source and reader positions are all in place before
            // setDetached(true), since refreshDetachedSourceHost runs on that change and fills the
            // window. Closing the window later clears the companion source.
            controller.setOnClose([self] {
                if (self)
                    self->m_model->setSelectedCompanionSourceID(std::nullopt);
            });
            controller.setSourceID(s);
            controller.captureReaderPositions();
            controller.setDetached(true);
        };
    } else {
        a.showCanvas = [self] {
            if (self)
                self->returnToCanvas(true);
        };
        a.returnToSplit = [self, s] {
            if (!self)
                return;
            self->m_model->setInsightsVisible(false);
            self->m_model->setMindMapVisible(false);
            // The companion may have been closed while its window stayed, leaving the model with
            // no source. Selecting it again before reattaching gives the split something to show.
            self->m_model->setSelectedCompanionSourceID(s);
            if (self->m_detachedSource)
                self->m_detachedSource->reattach();
        };
    }
    return a;
}

void NotebookCanvasView::openCompanionQuestion(const QUuid& notebookID, const QUuid& questionID)
{
    // Read before returnToCanvas, so that call cannot influence the later decision through a
    // changed window state.
    const bool detached = m_detachedSource && m_detachedSource->isDetached();
    returnToCanvas(!detached);
    if (notebookID == m_model->notebookID()) {
        async::detach(runRevealQuestion(QPointer<NotebookCanvasView>(this), notebookID, questionID));
        return;
    }
    if (!m_openNotebookQuestion)
        return;
    // Has to come before the opening: if that closes this screen, releaseDetachedSource reports
    // the closing to the controller, which must already know the window is to be kept for the
    // other notebook.
    if (m_detachedSource)
        m_detachedSource->preserveForNotebook(notebookID);
    // Opening another notebook may close this screen: nothing of it is touched afterwards.
    const auto open = m_openNotebookQuestion;
    // Called through the local copy, because the member it came from may be destroyed along with
    // the screen during the call.
    open(notebookID, questionID);
}

// The parameters are taken by value because they live on in the coroutine's frame across the
// await, where references to the caller's variables could dangle.
QCoro::Task<void> NotebookCanvasView::runRevealQuestion(QPointer<NotebookCanvasView> self, QUuid notebookID,
                                                        QUuid questionID)
{
    if (!self)
        co_return;
    bool revealed = false;
    try {
        revealed = co_await self->m_model->revealQuestion(notebookID, questionID);
    } catch (...) {
        revealed = false;
    }
    // The notebook may have closed while the question was looked for.
    if (!self)
        co_return;
    // An exception and a plain "not found" end in the same text. Setting it raises
    // mutationErrorChanged, from which reportMutationError makes the card.
    if (!revealed)
        self->m_model->setMutationError(questionUnavailableText());
}

// Links, asks for processing, reloads, then selects. A failed link stops here with its error
// shown; the screen is checked again after each await, and once it is gone the remaining steps are
// skipped.
QCoro::Task<void> NotebookCanvasView::runLinkSource(QPointer<NotebookCanvasView> self,
                                                    std::shared_ptr<const SourceRepository> repository, QUuid sourceID,
                                                    QUuid notebookID)
{
    std::exception_ptr failure;
    try {
        co_await repository->linkSourceToNotebook(sourceID, notebookID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        self->m_model->setMutationError(errorDescription(failure));
        co_return;
    }
    try {
        co_await repository->processSource(sourceID, false);
    } catch (...) {
        // Processing is asked for only; its outcome changes nothing here.
    }
    if (!self)
        co_return;
    // The reload comes before the selection so that the model can know the newly linked source by
    // the time the companion is opened on it.
    co_await self->m_model->refresh();
    if (!self)
        co_return;
    self->m_model->setSelectedCitation(std::nullopt);
    self->m_model->setSelectedSourceQuestionID(std::nullopt);
    self->m_model->setSelectedCompanionSourceID(sourceID);
}

} // namespace tovan
