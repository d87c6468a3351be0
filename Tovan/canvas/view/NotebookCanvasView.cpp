/*
 * Turns the model's state into what the screen shows: the constructor builds a stack of three
 * pages, then connects the model's signals to refresh and place methods that read the model again
 * each time they run. A show that the application asked for starts three coroutines (load, refresh
 * loop, backfill loop); the matching hide stops the two loops, and each coroutine checks its
 * QPointer after a wait because the view may be gone by then. Saved presentation follows a fixed
 * order: load, restore, then save. The mind map is a separate widget laid over the stack, created
 * and removed as the model's flag changes.
 */
#include "canvas/view/NotebookCanvasView.h"

#include "canvas/model/NotebookCanvasComposerState.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/hub/NotebookCanvasHubGeometry.h"
#include "canvas/view/hub/NotebookCanvasHubItem.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/modes/CanvasMagneticSwitcherPanelHost.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "canvas/view/question/CanvasAnswerFailureNotices.h"
#include "foundation/Async.h"
#include "foundation/ContinuousClock.h"
#include "foundation/UserDefaults.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/FadingPicture.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/ModalFocusScope.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace tovan {

namespace notebookCanvasViewDetail {

using namespace std::chrono_literals;

// Counted from the end of one refresh to the start of the next, since the loop sleeps again only
// after the refresh has returned. Refreshes of one loop therefore do not overlap, however slow
// they are.
constexpr auto refreshInterval = 45s;
constexpr auto firstBackfillDelay = 3s;
constexpr auto waitingBackfillDelay = 10s;
constexpr auto idleBackfillDelay = 45s;

// Keeps the order of the questions, so comparing two of these lists notices a reordering as well
// as an added or removed question, but not an edit inside a question.
QList<QUuid> questionIDs(const QList<CanvasQuestion>& questions)
{
    QList<QUuid> ids;
    ids.reserve(questions.size());
    for (const CanvasQuestion& q : questions)
        ids.append(q.id);
    return ids;
}

// The failure state: the empty state with the model's message, and "Try Again" at the bottom
// centre, 40 points from every edge.
class FailurePage : public QWidget {
public:
    // Takes over two widgets that were created without a parent. The content fills the page
    // through the layout, while the button is left out of the layout and raised, so that it floats
    // above the content and is placed by hand in resizeEvent.
    FailurePage(ContentUnavailableView* content, QPushButton* button, QWidget* parent) : QWidget(parent), m_button(button)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        content->setParent(this);
        layout->addWidget(content);
        button->setParent(this);
        button->raise();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const QSize hint = m_button->sizeHint();
        // With a page of 800 by 600 and a button hint of 80 by 30, the button goes to x = 360, y =
        // 530, so its lower edge is at 560, 40 above the page's.
        m_button->setGeometry((width() - hint.width()) / 2, height() - 40 - hint.height(), hint.width(), hint.height());
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TovanPalette::windowBackground()); }

private:
    QPushButton* m_button;
};

// A page that fills itself with one of the palette's backgrounds and reports its resizes.
class FilledPage : public QWidget {
public:
    FilledPage(SemanticColor role, QWidget* parent) : QWidget(parent), m_role(role) { }
    // Runs after QWidget has handled the resize, so the page already reports its new size. It may
    // stay empty, as it does on the loading page.
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TovanPalette::color(m_role)); }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }

private:
    SemanticColor m_role;
};

} // namespace notebookCanvasViewDetail

// The clock, defaults and reader cache are held by reference: a null pointer in the setup selects
// the process-wide instance, and a given one must outlive the view. m_store is built from
// m_defaults, so m_defaults has to stay declared before it.
NotebookCanvasView::NotebookCanvasView(Setup setup, QWidget* parent)
    : QWidget(parent), m_repository(std::move(setup.repository)), m_model(std::move(setup.model)),
      m_accountID(setup.accountID), m_accountName(std::move(setup.accountName)),
      m_sourceRepository(std::move(setup.sourceRepository)), m_backgroundActivities(setup.backgroundActivities),
      m_openWorkspaceSection(std::move(setup.openWorkspaceSection)),
      m_openGlobalSearch(std::move(setup.openGlobalSearch)), m_showDiagnostics(std::move(setup.showDiagnostics)),
      m_signOut(std::move(setup.signOut)), m_showHome(std::move(setup.showHome)), m_canGoBack(setup.canGoBack),
      m_canGoForward(setup.canGoForward), m_goBack(std::move(setup.goBack)), m_goForward(std::move(setup.goForward)),
      m_onReady(std::move(setup.onReady)), m_openNotebookQuestion(std::move(setup.openNotebookQuestion)),
      m_appearanceRawValue(std::move(setup.appearanceRawValue)), m_storeAppearance(std::move(setup.storeAppearance)),
      m_modeRailPlacementRaw(std::move(setup.modeRailPlacementRaw)),
      m_clock(setup.clock ? *setup.clock : ContinuousClock::system()),
      m_defaults(setup.defaults ? *setup.defaults : UserDefaults::standard()),
      m_store(MindMapPresentationStore::questionCanvas(m_defaults)),
      m_detachedSource(setup.detachedSource), m_sourceReaders(setup.sourceReaders),
      m_readerCache(setup.readerCache ? *setup.readerCache : SourceReaderSessionCache::shared())
{
    // The factories must be in place before buildPages, which calls m_makeHeader, and before the
    // closing refreshContent, which may already ask for the mind map.
    m_makeMindMapScreen = std::move(setup.makeMindMapScreen);
    m_makeSourceUploadSheet = std::move(setup.makeSourceUploadSheet);
    m_makeHeader = std::move(setup.makeHeader);
    Q_ASSERT(m_model);
    setWindowTitle(navigationTitle());
    m_composerState = std::make_unique<NotebookCanvasComposerState>(*m_model);
    m_layerState = std::make_unique<NotebookCanvasLayerState>();
    // Every change of the collapsed branches or the browsed root is stored, whoever made it.
    connect(m_layerState.get(), &NotebookCanvasLayerState::collapsedBranchIDsChanged, this, [this] {
        Q_EMIT collapsedBranchIDsChanged();
        persistCanvasPresentation();
    });
    connect(m_layerState.get(), &NotebookCanvasLayerState::browsedRootIDChanged, this, [this] {
        Q_EMIT browsedRootIDChanged();
        persistCanvasPresentation();
    });
    connect(m_layerState.get(), &NotebookCanvasLayerState::viewportChanged, this, &NotebookCanvasView::viewportChanged);
    connect(m_layerState.get(), &NotebookCanvasLayerState::viewportSizeChanged, this, [this] { placeComposer(); });
    // The baseline for followQuestionIDs, taken before the signal is connected, so that the first
    // signal is compared with the questions the model came with.
    m_questionIDs = notebookCanvasViewDetail::questionIDs(m_model->questions());
    buildPages();
    buildWorkspaceModes();
    followMutationsAndSources();

    connect(m_model.get(), &NotebookCanvasModel::stateChanged, this, &NotebookCanvasView::refreshContent);
    connect(m_model.get(), &NotebookCanvasModel::questionsChanged, this, &NotebookCanvasView::followQuestionIDs);
    connect(m_model.get(), &NotebookCanvasModel::mindMapVisibleChanged, this, &NotebookCanvasView::refreshOverlays);
    connect(m_model.get(), &NotebookCanvasModel::notebookChanged, this, &NotebookCanvasView::refreshHub);
    connect(m_model.get(), &NotebookCanvasModel::expandedQuestionIDChanged, this, [this] {
        refreshHub();
        placeComposer();
    });
    // The signals report only later changes, so the model's present state is shown by this first
    // call.
    refreshContent();
}

// Teardown is spelled out because the default order would be wrong here: members are destroyed
// before the base class deletes the child widgets, so children holding references to the model or
// the two state objects would outlive them.
NotebookCanvasView::~NotebookCanvasView()
{
    // Widgets going below move the focus; the shortcuts they would refresh go with them.
    disconnect(m_followFocus);
    // Disconnected before it is stopped, so that stopping cannot call back into a view that is
    // being taken apart.
    if (m_searchTransition) {
        m_searchTransition->disconnect(this);
        m_searchTransition->stop();
    }
    // When the base class later hides the widget, hideEvent no longer reaches this class, so the
    // loops are stopped here as well. After an earlier hide this does nothing.
    stopBackgroundWork();
    delete m_switcherHost;
    m_switcherHost = nullptr;
    if (m_watchedWindow && m_watchedWindow != this)
        m_watchedWindow->removeEventFilter(this);
    // The pages read the composer state and the model: they go first, then the state, then the model.
    delete m_stack;
    m_stack = nullptr;
    // The map is not a page of the stack, so deleting the stack does not remove it. The QPointer
    // is null if no map is open, and deleting null does nothing.
    delete m_mindMapScreen.data();
    dismissSourceUploadSheet();
    m_composerState.reset();
    m_layerState.reset();
    m_model.reset();
}

// The order of creation matters: the layer needs the canvas area and the layer state, the hub
// needs the layer's scene, and the failure notices need the composer's text field. The composer is
// created after the canvas area under the same parent, so it stacks above it.
void NotebookCanvasView::buildPages()
{
    using namespace notebookCanvasViewDetail;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header and the wait page keep the retry callback, so it holds a guarded pointer instead
    // of a plain this.
    QPointer<NotebookCanvasView> self(this);
    const auto retry = [self] {
        if (self)
            self->retryLoad();
    };
    // Until the notebook stands the window's header leads Home, to settings and back.
    if (m_makeHeader) {
        m_windowHeader = m_makeHeader(retry, this);
        layout->addWidget(m_windowHeader);
    }
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    m_loadingPage = new FilledPage(SemanticColor::windowBackground, m_stack);
    auto* loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->addWidget(new ServiceWaitPage(loadingText(), retry, m_clock, m_loadingPage));
    m_stack->addWidget(m_loadingPage);

    m_failureView = new ContentUnavailableView(failureTitle(), failureSymbol(), QString());
    m_failureView->setToldWhenShown(true);
    m_tryAgain = new QPushButton(tryAgainTitle());
    m_tryAgain->setAutoDefault(false);
    m_failurePage = new FailurePage(m_failureView, m_tryAgain, m_stack);
    connect(m_tryAgain, &QPushButton::clicked, this, &NotebookCanvasView::retryLoad);
    m_stack->addWidget(m_failurePage);

    // The loaded workspace: the canvas under the composer, on the text background.
    auto* loaded = new FilledPage(SemanticColor::textBackground, m_stack);
    loaded->onResize = [this] { placeOverlays(); };
    m_loadedPage = loaded;
    m_canvasArea = new QWidget(m_loadedPage);
    m_layer = new NotebookCanvasLayer(*m_model, *m_layerState, m_canvasArea);
    m_hub = new NotebookCanvasHubItem;
    m_hub->setZValue(canvasLayerZ::hub);
    m_layer->canvasScene()->addItem(m_hub);
    connect(m_layer, &NotebookCanvasLayer::arrangementChanged, this, [this] {
        refreshHub();
        placeComposer();
    });
    m_composer = new NotebookCanvasComposer(*m_composerState, m_clock, m_loadedPage);
    m_answerFailures = new CanvasAnswerFailureNotices(*m_model, this);
    m_answerFailures->setComposerField(m_composer->card()->textField());
    buildToolbar();
    buildWorkspace();
    // The docked switcher's fan may open over a split's left pane, never past the page.
    m_composer->setModeControlHost(m_loadedPage);
    m_stack->addWidget(m_loadedPage);
}

// Loaded is tested first, so it wins over a failure text. Loading is what remains, which also
// covers a model that has not been asked to load yet.
NotebookCanvasView::Content NotebookCanvasView::content() const
{
    if (m_model->isLoaded())
        return Content::loaded;
    if (m_model->failureText())
        return Content::failed;
    return Content::loading;
}

void NotebookCanvasView::refreshContent()
{
    // The header or a page going away held the keyboard: it goes on from the page now shown.
    if (content() == Content::loaded && m_stack->currentWidget() != m_loadedPage) {
        QPointer<NotebookCanvasView> self(this);
        const auto loaded = [self]() -> QWidget* { return self ? self->m_loadedPage : nullptr; };
        passFocusOn(m_windowHeader, loaded, this);
        passFocusOn(m_stack->currentWidget(), loaded, this);
    }
    // Any outcome ends the retry: after a success or another failure, a later loading state shows
    // the loading page again.
    if (content() != Content::loading)
        m_retryingOnFailure = false;
    switch (content()) {
    case Content::loading:
        // After Try Again the sequence failed, loading, failed leaves the failure page standing
        // throughout, so the button keeps the keyboard focus. A load begun elsewhere switches to
        // the loading page.
        if (!m_retryingOnFailure)
            m_stack->setCurrentWidget(m_loadingPage);
        break;
    case Content::failed:
        // Refused again where the learner asked: told again, the page and its focus kept.
        if (m_stack->currentWidget() == m_failurePage)
            m_failureView->tellAgain();
        m_failureView->setDescription(m_model->failureText().value_or(QString()));
        // What no longer exists or is refused says so alone: asking again cannot bring it back.
        if (const NotebookCanvasModel::Failed* failed = m_model->failure()) {
            m_failureView->setSymbolName(failureKind::symbolName(failed->kind));
            m_tryAgain->setVisible(failed->retryable);
        }
        m_stack->setCurrentWidget(m_failurePage);
        break;
    case Content::loaded:
        m_stack->setCurrentWidget(m_loadedPage);
        break;
    }
    if (m_windowHeader)
        m_windowHeader->setVisible(content() != Content::loaded);
    placeOverlays();
    refreshOverlays();
    // Emitted last, so that listeners find the page chosen, the header shown or hidden and the
    // overlays placed.
    Q_EMIT contentChanged();
}

void NotebookCanvasView::refreshOverlays()
{
    refreshMindMapScreen();
}

void NotebookCanvasView::placeOverlays()
{
    // A resize can arrive before buildPages has made the loaded page, and then there is nothing to
    // place.
    if (!m_loadedPage)
        return;
    placeWorkspace();
    // The map covers the whole view, including the area of the window header, and not just the
    // page stack.
    if (m_mindMapScreen)
        m_mindMapScreen->setGeometry(rect());
}

void NotebookCanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void NotebookCanvasView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), TovanPalette::textBackground());
    // The header stands on the window's background, as the pages under it do.
    if (m_windowHeader && m_windowHeader->isVisible())
        painter.fillRect(m_windowHeader->geometry(), TovanPalette::windowBackground());
}

// The hub stands in the overview only: in focus the canvas shows the opened question alone.
void NotebookCanvasView::refreshHub()
{
    // The arrangement is handed over only in the overview. One left behind during focus is
    // replaced on the way back, because a change of the expanded question calls this method again.
    // The title is updated in both cases.
    const bool overview = !m_model->expandedQuestionID();
    m_hub->setVisible(overview);
    if (overview)
        m_hub->setArrangement(m_model->arrangement(std::nullopt));
    const auto& notebook = m_model->notebook();
    m_hub->setNotebookTitle(notebook ? std::optional(notebook->title) : std::nullopt);
}

// In focus the composer takes the opened card's width and sits in the gap under it.
void NotebookCanvasView::placeComposer()
{
    // The layer state's size signal is connected before buildPages runs, so it can lead here while
    // there is no composer yet.
    if (!m_composer)
        return;
    // Beside a split's thread the composer fills the pane's width.
    if (m_workspaceChoice.layout != CanvasWorkspaceLayout::canvas) {
        m_composer->setPlacement(std::nullopt, true);
        return;
    }
    std::optional<CanvasFocusLayout> layout;
    if (m_model->expandedQuestionID())
        layout = CanvasFocusLayout::forViewportSize(m_layerState->viewportSize());
    // Three cases reach the composer: no layout with true beside a split, a focus layout with
    // false while a question is open, and no layout with false in the overview.
    m_composer->setPlacement(layout, false);
}

DetachedSourceWindow* NotebookCanvasView::detachedSource() const
{
    return m_detachedSource.data();
}

bool NotebookCanvasView::windowIsFullScreen() const
{
    return window() && window()->isFullScreen();
}

bool NotebookCanvasView::reduceMotion() const
{
    return TovanMotionPreference::shared().reduceMotion();
}

// --- lifecycle

void NotebookCanvasView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The composer is wider while the window is in full screen.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        // The view can be moved into another window between shows, so the filter moves with it and
        // only one window is watched at a time.
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    m_composer->setWindowIsFullScreen(windowIsFullScreen());
    // Spontaneous show and hide events come from the window system, for example when a window is
    // minimised and restored. Those leave the background work as it is.
    if (!event->spontaneous())
        startBackgroundWork();
}

bool NotebookCanvasView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange) {
        m_composer->setWindowIsFullScreen(windowIsFullScreen());
        refreshWorkspaceModes();
    }
    // The window's event is only observed: the base class returns false, so the window still
    // handles it.
    return QWidget::eventFilter(watched, event);
}

void NotebookCanvasView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        stopBackgroundWork();
}

// Runs again on each later show, so the notebook is loaded again then. m_running keeps a second
// call without a stop in between from starting a second set of loops.
void NotebookCanvasView::startBackgroundWork()
{
    if (m_running)
        return;
    m_running = true;
    bindDetachedSource();
    // A stop source cannot be reused once stop was requested, so each show gets a new one. Loops
    // left from an earlier show hold the old token and still end.
    m_loops = std::stop_source();
    QPointer<NotebookCanvasView> self(this);
    async::detach(runInitialLoad(self));
    async::detach(runRefreshLoop(self, m_clock, m_loops.get_token()));
    async::detach(runBackfillLoop(self, m_clock, m_loops.get_token()));
}

void NotebookCanvasView::stopBackgroundWork()
{
    if (!m_running)
        return;
    m_running = false;
    m_loops.request_stop();
    releaseDetachedSource();
}

QCoro::Task<void> NotebookCanvasView::runInitialLoad(QPointer<NotebookCanvasView> self)
{
    co_await self->m_model->load();
    // A notebook closed meanwhile is left alone.
    if (!self)
        co_return;
    // Returns without effect if the load failed. The stored record then stays unread until a later
    // load succeeds, through a retry or the next show.
    self->restoreCanvasPresentation();
    if (self->m_onReady)
        self->m_onReady();
}

void NotebookCanvasView::retryLoad()
{
    // Asked again from the failure: its page stands until the answer, the keyboard on Try Again.
    if (m_stack->currentWidget() == m_failurePage)
        m_retryingOnFailure = true;
    // The flag has to be set before this call: the coroutine runs at once up to its first
    // suspension, and a change to loading made in that stretch already reaches refreshContent.
    async::detach(runRetry(QPointer<NotebookCanvasView>(this)));
}

QCoro::Task<void> NotebookCanvasView::runRetry(QPointer<NotebookCanvasView> self)
{
    co_await self->m_model->load();
    if (!self)
        co_return;
    self->restoreCanvasPresentation();
}

// The clock and stop token are parameters of their own, so the sleep needs nothing from the view,
// which may be destroyed while the loop is asleep. The sleep comes first because runInitialLoad
// already fetches the notebook on show.
QCoro::Task<void> NotebookCanvasView::runRefreshLoop(QPointer<NotebookCanvasView> self, ContinuousClock& clock,
                                                     std::stop_token stop)
{
    using namespace notebookCanvasViewDetail;
    while (!stop.stop_requested()) {
        try {
            co_await async::sleep(clock, refreshInterval, stop);
        } catch (const TaskCancelledError&) {
            // An interrupted sleep goes on to the check below.
        }
        if (stop.stop_requested() || !self)
            co_return;
        // A notebook that is loading or has failed is skipped until the next round, so this loop
        // does not retry a failed load.
        if (self->m_model->isLoaded()) {
            co_await self->m_model->refresh();
            if (!self)
                co_return;
        }
    }
}

QCoro::Task<void> NotebookCanvasView::runBackfillLoop(QPointer<NotebookCanvasView> self, ContinuousClock& clock,
                                                      std::stop_token stop)
{
    using namespace notebookCanvasViewDetail;
    // The first call comes after 3 s, and its result sets the next pause. If it returns 2 the next
    // call follows 10 s later; if that returns 0, the pause becomes 45 s. The pause starts when
    // the call has returned.
    std::chrono::nanoseconds delay = firstBackfillDelay;
    while (true) {
        try {
            co_await async::sleep(clock, delay, stop);
        } catch (const TaskCancelledError&) {
        }
        if (stop.stop_requested() || !self)
            co_return;
        const qint64 waiting = co_await self->m_model->backfillFollowups();
        if (!self)
            co_return;
        if (waiting >= 1)
            delay = waitingBackfillDelay;
        else
            delay = idleBackfillDelay;
    }
}

// --- presentation state

void NotebookCanvasView::setSourceUploadPresented(bool value)
{
    if (m_sourceUploadPresented == value)
        return;
    // Stored before the sheet is opened or closed, so that a nested call with the same value
    // returns at the check above instead of repeating the step.
    m_sourceUploadPresented = value;
    if (value)
        presentSourceUploadSheet();
    else
        dismissSourceUploadSheet();
    Q_EMIT sourceUploadPresentedChanged();
}

void NotebookCanvasView::followQuestionIDs()
{
    QList<QUuid> ids = notebookCanvasViewDetail::questionIDs(m_model->questions());
    if (ids == m_questionIDs)
        return;
    // Has to be replaced before reconciling, which reads m_questionIDs to decide which collapsed
    // branches still exist.
    m_questionIDs = std::move(ids);
    reconcileCanvasPresentation();
}

// Called after every load, but it takes effect only once. Later loads must not overwrite what the
// user has collapsed or browsed since.
void NotebookCanvasView::restoreCanvasPresentation()
{
    if (m_presentationRestored || !m_model->isLoaded())
        return;
    const MindMapPresentationState stored = m_store.load(m_accountID, m_model->notebookID());
    // Both setters emit change signals that lead to persistCanvasPresentation. The flag is still
    // false here, so nothing is written; otherwise the first setter would save the collapsed
    // branches with no browsed root and overwrite the stored one.
    setCollapsedBranchIDs(stored.collapsedNodeIDs);
    setBrowsedRootID(stored.focusedBranchID);
    m_presentationRestored = true;
    reconcileCanvasPresentation();
}

void NotebookCanvasView::reconcileCanvasPresentation()
{
    if (!m_presentationRestored)
        return;
    const QSet<QUuid> present(m_questionIDs.cbegin(), m_questionIDs.cend());
    // If A, B and C are collapsed and the notebook now holds A, C and D, then A and C stay
    // collapsed. D is not added, so a new question starts expanded.
    setCollapsedBranchIDs(collapsedBranchIDs() & present);
    // The test is for being a root, not just for existing: a question that is still there but now
    // hangs under another one also ends the browsing.
    if (browsedRootID() && !m_model->arrangement(std::nullopt).roots.contains(*browsedRootID()))
        setBrowsedRootID(std::nullopt);
    // Written even if nothing was dropped. The setters save only through their change signals, so
    // they cannot be relied on here.
    persistCanvasPresentation();
}

// The single guard for all callers: signals fired while the view is built or restored may come
// here freely. The record replaces the stored one as a whole, so a field left unset here would be
// lost.
void NotebookCanvasView::persistCanvasPresentation()
{
    if (!m_presentationRestored)
        return;
    MindMapPresentationState record;
    record.collapsedNodeIDs = collapsedBranchIDs();
    record.focusedBranchID = browsedRootID();
    m_store.save(record, m_accountID, m_model->notebookID());
}

// --- hub, root browsing and overview

QString NotebookCanvasView::rootBrowserTitle() const
{
    return canvashub::rootBrowserTitle(m_model->arrangement(std::nullopt).roots, browsedRootID());
}

bool NotebookCanvasView::rootBrowserEnabled() const
{
    return !m_model->arrangement(std::nullopt).roots.isEmpty();
}

void NotebookCanvasView::browseNextRoot(QSizeF viewportSize)
{
    // Asking for no expanded question gives the overview's positions even while a card is open.
    // The target therefore fits the layout that stands once the card is closed below.
    const CanvasLayoutAlgorithm::Arrangement arrangement = m_model->arrangement(std::nullopt);
    const std::optional<QUuid> next = canvashub::nextBrowsedRoot(arrangement, browsedRootID());
    if (!next)
        return;
    setBrowsedRootID(next);
    m_model->setExpandedQuestionID(std::nullopt);
    centerViewport(arrangement.nodes.value(*next), viewportSize, true);
}

void NotebookCanvasView::centerViewport(const CanvasNodeLayout& node, QSizeF viewportSize, bool animated)
{
    moveViewport(canvashub::centeredOnNode(node, viewportSize), animated);
}

void NotebookCanvasView::showNotebookOverview(bool animated, QSizeF viewportSize)
{
    m_model->setExpandedQuestionID(std::nullopt);
    setBrowsedRootID(std::nullopt);
    // The hub's size comes from the overview arrangement, as the overview zoom depends on both the
    // viewport and the hub.
    const QSizeF hub = m_model->arrangement(std::nullopt).notebookSize;
    centerOnNotebook(viewportSize, canvashub::overviewZoom(viewportSize, hub), animated);
}

void NotebookCanvasView::centerOnNotebook(QSizeF viewportSize, double zoom, bool animated)
{
    moveViewport(canvashub::centeredOnNotebook(viewportSize, zoom), animated);
}

// All the centring methods end here. A view that is not visible jumps to the target even if
// animation was asked for.
void NotebookCanvasView::moveViewport(const CanvasViewport& target, bool animated)
{
    // The layer eases its own moves and drops the easing while motion is reduced.
    m_layer->showViewport(target, animated && isVisible(), NotebookCanvasLayer::browseAnimationMilliseconds);
}

// --- mind map

// A screen of its own over everything else, made anew each time the flag turns on and taken down
// with deleteLater, so that a way out followed by another call from the same click never meets a
// freed screen. It leaves by fading a picture of itself out over 0.18 s (at once with reduced motion).
void NotebookCanvasView::refreshMindMapScreen()
{
    const bool wanted = m_model->mindMapVisible() && m_makeMindMapScreen;
    if (wanted && !m_mindMapScreen) {
        QPointer<NotebookCanvasView> self(this);
        MindMapScreenRequest request;
        request.accountID = m_accountID;
        request.model = m_model.get();
        request.defaults = &m_defaults;
        request.clock = &m_clock;
        request.openWorkspaceSection = [self](WorkspaceSection section) {
            if (!self || !self->m_openWorkspaceSection)
                return;
            const auto& workspace = self->m_model->workspace();
            self->m_openWorkspaceSection(workspace ? workspace->name : QStringLiteral("Workspace"), section);
        };
        request.home = [self] {
            if (self)
                self->mindMapHome();
        };
        request.close = [self] {
            if (self)
                self->mindMapClose();
        };
        request.parent = this;
        // The map fades in over the canvas: a picture of the canvas taken before the map shows
        // fades out above it.
        const bool fades = isVisible() && !reduceMotion() && !size().isEmpty() && !m_modeChangeFading;
        // Taken before the map exists, since the map would otherwise be in the picture. An empty
        // pixmap stands in when there is no fade: while hidden, without a size, under reduced
        // motion, or while a mode change already runs its own fade.
        QPixmap canvas = fades ? grab() : QPixmap();
        // Read before the map takes the focus, or the map itself would be remembered as its
        // opener.
        m_mindMapOpener = QApplication::focusWidget();
        // If the builder returns null, m_mindMapScreen stays empty and the next refresh with the
        // flag still on tries again.
        m_mindMapScreen = m_makeMindMapScreen(request);
        if (m_mindMapScreen) {
            m_mindMapScreen->setGeometry(rect());
            m_mindMapScreen->show();
            m_mindMapScreen->raise();
            m_mindMapScreen->setFocus(Qt::OtherFocusReason);
            if (fades) {
                auto* picture = new FadingPicture(std::move(canvas), mindMapFadeMilliseconds, this);
                picture->setGeometry(rect());
                picture->show();
                picture->raise();
            }
        }
    } else if (!wanted && m_mindMapScreen) {
        QWidget* screen = m_mindMapScreen.data();
        // Cleared before the rest of the teardown, so that a nested refresh finds no map and does
        // not take this one down twice.
        m_mindMapScreen = nullptr;
        QWidget* focus = QApplication::focusWidget();
        // Has to be worked out before hide(), which moves the focus away from the map. Focus that
        // was elsewhere is left where it is.
        const bool focusLeaves = focus && (screen == focus || screen->isAncestorOf(focus));
        if (isVisible() && !reduceMotion() && !screen->size().isEmpty() && !m_modeChangeFading) {
            auto* picture = new FadingPicture(screen->grab(), mindMapFadeMilliseconds, this);
            picture->setGeometry(screen->geometry());
            picture->show();
            picture->raise();
        }
        screen->hide();
        screen->deleteLater();
        if (focusLeaves)
            giveFocusBackFromMindMap();
    }
}

void NotebookCanvasView::giveFocusBackFromMindMap()
{
    // Back where the map was opened from (the mode it was chosen in, a card); else the cards.
    QWidget* opener = std::exchange(m_mindMapOpener, nullptr);
    // The QPointer is null if the opener was deleted meanwhile. An opener that is hidden, disabled
    // or now in another window is passed over too, and the canvas layer takes the focus.
    QWidget* target = opener && opener->isVisible() && opener->isEnabled() && opener->window() == window()
                          ? opener
                          : static_cast<QWidget*>(canvasLayer());
    KeyboardFocusRing::giveFocusAsLastPressed(target);
}

// Only model state changes here. The map itself goes through mindMapVisibleChanged, which leads to
// refreshMindMapScreen.
void NotebookCanvasView::mindMapHome()
{
    m_model->setMindMapVisible(false);
    m_model->setInsightsVisible(false);
    m_model->setSelectedCompanionSourceID(std::nullopt);
    m_model->setSelectedCitation(std::nullopt);
}

void NotebookCanvasView::mindMapClose()
{
    m_model->setMindMapVisible(false);
}

} // namespace tovan
