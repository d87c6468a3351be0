#include "mindmap/view/FirstPrinciplesMindMapScreen.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "foundation/Async.h"
#include "foundation/UserDefaults.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/model/MindMapScreenContent.h"
#include "mindmap/view/MindMapArtifactHeader.h"
#include "mindmap/view/MindMapCanvas.h"
#include "mindmap/view/MindMapErrorBanner.h"
#include "mindmap/view/MindMapFloatingSurface.h"
#include "mindmap/view/MindMapFocusBanner.h"
#include "mindmap/view/MindMapHomeButton.h"
#include "mindmap/view/MindMapLearningLegend.h"
#include "mindmap/view/MindMapNodeView.h"
#include "mindmap/view/MindMapPointerMovementReader.h"
#include "mindmap/view/MindMapStateCard.h"
#include "ui-kit/TovanPalette.h"

#include <QAction>
#include <QPainter>
#include <QPushButton>

namespace tovan {

FirstPrinciplesMindMapScreen::FirstPrinciplesMindMapScreen(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)),
      m_clock(m_inputs.clock ? *m_inputs.clock : ContinuousClock::system()),
      m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    Q_ASSERT(m_inputs.notebookModel);
    setAccessibleName(accessibleTitle());
    setFocusPolicy(Qt::StrongFocus);
    UserDefaults& defaults = m_inputs.defaults ? *m_inputs.defaults : UserDefaults::standard();
    m_model = FirstPrinciplesMindMapViewModel::forNotebook(m_inputs.accountID, *m_inputs.notebookModel, defaults,
                                                           m_clock);
    m_conceptCount = m_model->topics().size();
    buildLayers();

    using VM = FirstPrinciplesMindMapViewModel;
    connect(m_model.get(), &VM::topicsChanged, this, &FirstPrinciplesMindMapScreen::topicsChanged);
    connect(m_model.get(), &VM::layoutChanged, this, &FirstPrinciplesMindMapScreen::layoutChanged);
    for (auto signal : {&VM::evidenceChanged, &VM::eventsChanged, &VM::evidenceProjectionsChanged, &VM::gapsChanged})
        connect(m_model.get(), signal, this, &FirstPrinciplesMindMapScreen::refreshHeader);
    for (auto signal : {&VM::isRefreshingChanged, &VM::isGeneratingChanged, &VM::serverGenerationInProgressChanged,
                        &VM::errorMessageChanged})
        connect(m_model.get(), signal, this, &FirstPrinciplesMindMapScreen::refreshStateLayers);
    connect(m_model.get(), &VM::presentationChanged, this, &FirstPrinciplesMindMapScreen::refreshFocusBanner);
    connect(m_inputs.notebookModel, &NotebookCanvasModel::questionsChanged, this, [this] {
        m_model->setQuestions(m_inputs.notebookModel->questions());
    });

    refreshHeader();
    refreshStateLayers();
    refreshFocusBanner();
}

FirstPrinciplesMindMapScreen::~FirstPrinciplesMindMapScreen()
{
    disappear();
    // The layers read the model: they go first.
    delete m_pointerReader;
    m_pointerReader = nullptr;
    delete m_canvas;
    m_canvas = nullptr;
}

void FirstPrinciplesMindMapScreen::buildLayers()
{
    QPointer<FirstPrinciplesMindMapScreen> self(this);
    m_canvas = new MindMapCanvas(*m_model, [self] {
        if (self)
            self->dismissHover();
    }, this);
    m_canvas->setNow([self] { return self ? self->m_now() : QDateTime::currentDateTimeUtc(); });
    m_shadows = new MindMapShadowLayer(this);
    m_header = new MindMapArtifactHeader(this);
    m_legend = new MindMapLearningLegend(this);
    m_stateCard = new MindMapStateCard(this);
    connect(m_stateCard, &MindMapStateCard::retryRequested, this, &FirstPrinciplesMindMapScreen::retry);
    m_homeButton = new MindMapHomeButton(this);
    connect(m_homeButton, &QAbstractButton::clicked, this, &FirstPrinciplesMindMapScreen::goHome);
    m_pointerReader = new MindMapPointerMovementReader(
        m_canvas->viewport(), this,
        [self](QPointF p) {
            if (self)
                self->pointerMoved(p);
        },
        [self] {
            if (self)
                self->scheduleHoverDismissal();
        });
    m_focusBanner = new MindMapFocusBanner(this);
    connect(m_focusBanner, &MindMapFocusBanner::showFullMapRequested, this, [this] {
        // The canvas eases the change of layout (none while motion is reduced).
        m_model->clearFocus();
    });
    m_errorBanner = new MindMapErrorBanner(this);
    connect(m_errorBanner, &MindMapErrorBanner::retryRequested, this, &FirstPrinciplesMindMapScreen::retry);
    connect(m_errorBanner, &MindMapErrorBanner::dismissRequested, this, [this] { m_model->clearError(); });

    m_shadows->add(m_stateCard, MindMapStateCard::cornerRadius, QColor::fromRgbF(0, 0, 0, 0.04), 24, QPointF(0, 8));
    m_shadows->add(m_legend, MindMapLearningLegend::cornerRadius,
                   QColor::fromRgbF(0, 0, 0, MindMapFloatingSurface::shadowOpacity),
                   MindMapFloatingSurface::shadowRadius, QPointF(0, MindMapFloatingSurface::shadowOffsetY));
    m_shadows->addSurface(m_focusBanner);
    m_shadows->add(m_homeButton, MindMapHomeButton::diameter / 2.0, QColor::fromRgbF(0, 0, 0, 0.16), 12,
                   QPointF(0, 5));

    // Keys without a menu: actions that are never drawn.
    m_escape = new QAction(QStringLiteral("Close inspector or mind map"), this);
    m_escape->setShortcut(QKeySequence(Qt::Key_Escape));
    m_escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_escape, &QAction::triggered, this, &FirstPrinciplesMindMapScreen::closeInspectorOrMap);
    addAction(m_escape);
    m_search = new QAction(QStringLiteral("Search mind map"), this);
    m_search->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_search->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_search, &QAction::triggered, this, &FirstPrinciplesMindMapScreen::showSearch);
    addAction(m_search);

    setFocusProxy(m_canvas);
    stackLayers();
}

void FirstPrinciplesMindMapScreen::stackLayers()
{
    // Back to front; the header, legend and card take no part in the toolbar's or hover card's input.
    const QList<QWidget*> order{m_canvas,      m_shadows,     m_toolbar.data(), m_focusBanner,    m_errorBanner,
                                m_stateCard,   m_header,      m_legend,         m_hoverCard.data(), m_homeButton};
    for (QWidget* w : order) {
        if (w)
            w->raise();
    }
}

void FirstPrinciplesMindMapScreen::installToolbar(QWidget* toolbar)
{
    m_toolbar = toolbar;
    if (toolbar)
        toolbar->setParent(this);
    stackLayers();
}

void FirstPrinciplesMindMapScreen::installHoverCard(QWidget* card)
{
    m_hoverCard = card;
    if (card)
        card->setParent(this);
    stackLayers();
}

bool FirstPrinciplesMindMapScreen::showsLegend(QSizeF size)
{
    return mindMapScreenGeometry::showsLegend(size);
}

bool FirstPrinciplesMindMapScreen::hasConcepts() const
{
    return !m_model->topics().isEmpty();
}

void FirstPrinciplesMindMapScreen::setNow(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    QPointer<FirstPrinciplesMindMapScreen> self(this);
    m_canvas->setNow([self] { return self ? self->m_now() : QDateTime::currentDateTimeUtc(); });
    refreshHeader();
}

// --- layers

void FirstPrinciplesMindMapScreen::refreshHeader()
{
    m_header->setValues(MindMapHeaderValues::of(*m_model, m_now()), mindMapScreenGeometry::isCompact(width()));
    placeLayers();
}

void FirstPrinciplesMindMapScreen::refreshStateLayers()
{
    const bool concepts = hasConcepts();
    m_header->setVisible(concepts);
    m_legend->setVisible(concepts && showsLegend(size()));
    m_stateCard->setVisible(!concepts);
    if (!concepts)
        m_stateCard->setContent(MindMapStateCardContent::of(*m_model));
    const bool banner = concepts && m_model->errorMessage().has_value();
    if (banner)
        m_errorBanner->setMessage(*m_model->errorMessage());
    m_errorBanner->setVisible(banner);
    placeLayers();
}

void FirstPrinciplesMindMapScreen::refreshFocusBanner()
{
    const std::optional<QUuid>& focus = m_model->presentation().focusedBranchID;
    const std::optional<CanvasPrinciple> topic = focus ? m_model->topic(*focus) : std::nullopt;
    if (topic)
        m_focusBanner->setConceptTitle(topic->title);
    m_focusBanner->setVisible(topic.has_value());
    placeLayers();
}

void FirstPrinciplesMindMapScreen::placeLayers()
{
    const int w = width();
    const int h = height();
    m_canvas->setGeometry(rect());
    m_shadows->setGeometry(rect());

    const bool compact = mindMapScreenGeometry::isCompact(w);
    const int headerWidth = std::max(0, std::min(int(MindMapArtifactHeader::maximumWidth(compact)),
                                                 w - int(MindMapArtifactHeader::leadingInset) - 16));
    m_header->setGeometry(int(MindMapArtifactHeader::leadingInset),
                          int(MindMapArtifactHeader::topInset - MindMapArtifactHeader::sourceLift), headerWidth,
                          m_header->sizeHint().height());

    const QSize legend = m_legend->sizeHint();
    m_legend->setGeometry(w - int(MindMapLearningLegend::trailingInset) - legend.width(),
                          h - int(MindMapLearningLegend::bottomInset) - legend.height(), legend.width(),
                          legend.height());

    const QSize card = m_stateCard->sizeFor(w - 2 * MindMapStateCard::outsidePadding);
    m_stateCard->setGeometry((w - card.width()) / 2, (h - card.height()) / 2, card.width(), card.height());

    m_homeButton->move(int(MindMapHomeButton::leadingInset),
                       h - int(MindMapHomeButton::bottomInset) - MindMapHomeButton::diameter);

    const QSize focus = m_focusBanner->sizeFor(w - 2 * MindMapFocusBanner::leadingInset);
    m_focusBanner->setGeometry(MindMapFocusBanner::leadingInset, MindMapFocusBanner::topInset, focus.width(),
                               focus.height());

    const QSize banner = m_errorBanner->sizeFor(int(mindMapScreenGeometry::errorBannerMaximumWidth(w)));
    m_errorBanner->setGeometry((w - banner.width()) / 2, h - MindMapErrorBanner::bottomInset - banner.height(),
                               banner.width(), banner.height());
}

void FirstPrinciplesMindMapScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshHeader();
    m_legend->setVisible(hasConcepts() && showsLegend(size()));
}

void FirstPrinciplesMindMapScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), TovanPalette::textBackground());
}

// --- change handlers

void FirstPrinciplesMindMapScreen::topicsChanged()
{
    const qsizetype before = m_conceptCount;
    m_conceptCount = m_model->topics().size();
    if (before == 0 && m_conceptCount > 0 && !m_model->presentation().viewport) {
        // A map that is still being laid out gets its fit once the layout places a concept.
        if (m_model->layout().points.isEmpty()) {
            m_fitWhenLaidOut = true;
        } else {
            m_model->fit(size());
            m_fittedInitialViewport = true;
        }
    }
    refreshHeader();
    refreshStateLayers();
    refreshFocusBanner();
}

void FirstPrinciplesMindMapScreen::layoutChanged()
{
    if (m_fitWhenLaidOut && !m_model->layout().points.isEmpty()) {
        m_fitWhenLaidOut = false;
        if (!m_model->presentation().viewport) {
            m_model->fit(size());
            m_fittedInitialViewport = true;
        }
    }
    dismissHover();
}

// --- viewport

void FirstPrinciplesMindMapScreen::fitInitialViewportIfNeeded(QSizeF size)
{
    if (m_fittedInitialViewport)
        return;
    if (const std::optional<MindMapStoredViewport>& stored = m_model->presentation().viewport) {
        CanvasViewport v;
        v.offset = {stored->offsetX, stored->offsetY};
        v.zoom = stored->zoom;
        m_model->setViewport(v);
        m_fittedInitialViewport = true;
        return;
    }
    if (m_model->layout().points.isEmpty())
        return;
    m_model->fit(size);
    m_fittedInitialViewport = true;
}

// --- the task while shown

QCoro::Task<void> FirstPrinciplesMindMapScreen::runWhileShown(QPointer<FirstPrinciplesMindMapScreen> self,
                                                              std::stop_token stop)
{
    if (!self)
        co_return;
    self->fitInitialViewportIfNeeded(QSizeF(self->size()));
    co_await self->m_model->refresh(false);
    if (!self || stop.stop_requested())
        co_return;
    co_await self->m_model->pollWhileProcessing(stop);
    if (!self || stop.stop_requested())
        co_return;
    self->fitInitialViewportIfNeeded(QSizeF(self->size()));
}

void FirstPrinciplesMindMapScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    placeLayers();
    dismissHover();
    m_task = std::stop_source();
    async::start(this, runWhileShown(QPointer<FirstPrinciplesMindMapScreen>(this), m_task.get_token()), [] {},
                 [](std::exception_ptr) {});
}

void FirstPrinciplesMindMapScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    disappear();
}

void FirstPrinciplesMindMapScreen::disappear()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_task.request_stop();
    m_hoverDismissal.cancel();
    m_model->persistPresentationNow();
}

// --- view state

void FirstPrinciplesMindMapScreen::setSearchVisible(bool value)
{
    if (m_searchVisible == value)
        return;
    m_searchVisible = value;
    Q_EMIT searchVisibleChanged();
}

void FirstPrinciplesMindMapScreen::setSearchFocused(bool value)
{
    if (m_searchFocused == value)
        return;
    m_searchFocused = value;
    Q_EMIT searchFocusedChanged();
    if (!value && m_searchVisible) {
        setSearchVisible(false);
        m_model->setSearchText(QString());
    }
}

void FirstPrinciplesMindMapScreen::setHoveredNodeID(std::optional<QUuid> id)
{
    if (m_hoveredNodeID == id)
        return;
    m_hoveredNodeID = id;
    Q_EMIT hoveredNodeIDChanged();
}

// --- keys and actions

void FirstPrinciplesMindMapScreen::closeInspectorOrMap()
{
    if (m_searchVisible) {
        setSearchVisible(false);
        // Visible is already false, so losing the focus only records it.
        setSearchFocused(false);
        m_model->setSearchText(QString());
        return;
    }
    if (m_model->presentation().selectedNodeID) {
        m_model->select(std::nullopt);
        return;
    }
    closeMap();
}

void FirstPrinciplesMindMapScreen::showSearch()
{
    setSearchVisible(true);
    setSearchFocused(true);
}

void FirstPrinciplesMindMapScreen::retry()
{
    // Not kept by the screen: it only changes the model, which ends its work when it goes.
    FirstPrinciplesMindMapViewModel* model = m_model.get();
    QCoro::Task<void> task = model->topics().isEmpty() ? model->generateIfNeeded() : model->refresh(false);
    async::start(model, std::move(task), [] {}, [](std::exception_ptr) {});
}

void FirstPrinciplesMindMapScreen::closeMap()
{
    m_model->persistPresentationNow();
    // The host may take the screen down from here: nothing of it is touched afterwards.
    if (const auto close = m_inputs.close)
        close();
}

void FirstPrinciplesMindMapScreen::goHome()
{
    m_model->persistPresentationNow();
    if (const auto home = m_inputs.home)
        home();
}

void FirstPrinciplesMindMapScreen::openWorkspaceSection(WorkspaceSection section)
{
    if (const auto open = m_inputs.openWorkspaceSection)
        open(section);
}

// --- hover

void FirstPrinciplesMindMapScreen::pointerMoved(QPointF point)
{
    const QPointF inCanvas = m_canvas->mapFrom(this, point.toPoint());
    if (MindMapNodeView* card = m_canvas->cardAt(inCanvas)) {
        m_hoverDismissal.cancel();
        setHoveredNodeID(card->inputs().point.id);
    }
}

void FirstPrinciplesMindMapScreen::scheduleHoverDismissal()
{
    m_hoverDismissal.cancel();
    QPointer<FirstPrinciplesMindMapScreen> self(this);
    m_hoverDismissal = m_clock.schedule(hoverDismissDelay, [self] {
        if (self)
            self->setHoveredNodeID(std::nullopt);
    });
}

void FirstPrinciplesMindMapScreen::dismissHover()
{
    m_hoverDismissal.cancel();
    setHoveredNodeID(std::nullopt);
}

} // namespace tovan
