// The canvas toolbar: the Back chip and the tool group at the top right of the canvas, their
// actions, and the keyboard shortcuts that go with them.

#include "canvas/view/NotebookCanvasView.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/hub/NotebookCanvasRootBrowserButton.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/toolbar/CanvasSearchPanel.h"
#include "canvas/view/toolbar/CanvasToolbar.h"
#include "canvas/view/toolbar/CanvasToolbarButton.h"
#include "canvas/view/toolbar/CanvasToolbarChrome.h"
#include "canvas/view/toolbar/CanvasToolbarRules.h"
#include "foundation/Async.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QInputMethodQueryEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

namespace notebookCanvasViewToolbarDetail {

// A widget that takes typed text: the keys without modifiers belong to it.
bool takesText(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget))
        return true;
    // The canvas enables input methods on itself for the items it might hold: only a focused item
    // that takes them counts.
    if (const auto* canvas = qobject_cast<const QGraphicsView*>(widget)) {
        const QGraphicsItem* item = canvas->scene() ? canvas->scene()->focusItem() : nullptr;
        return item && (item->flags() & QGraphicsItem::ItemAcceptsInputMethod);
    }
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(const_cast<QWidget*>(widget), &query);
    return query.value(Qt::ImEnabled).toBool();
}

} // namespace notebookCanvasViewToolbarDetail

void NotebookCanvasView::buildToolbar()
{
    // The search first: it hangs under the row and slides in from beneath it.
    buildSearchPanel();
    m_toolbar = new CanvasToolbar(m_canvasArea);
    QPointer<NotebookCanvasView> self(this);
    const auto act = [self](void (NotebookCanvasView::*member)()) {
        return [self, member] {
            if (self)
                (self.data()->*member)();
        };
    };
    const auto zoomBy = [self](double factor) {
        return [self, factor] {
            if (self)
                self->zoomCanvas(factor, self->canvasViewportSize());
        };
    };
    const auto overview = [self] {
        if (self)
            self->showNotebookOverview(true, self->canvasViewportSize());
    };

    m_toolbar->backButton()->setAction(act(&NotebookCanvasView::goBackOrHome));
    // Named for where it goes: "Back" alone stands beside the card's way back to its parent.
    m_toolbar->backButton()->setAccessibleName(m_canGoBack ? QStringLiteral("Back to the previous screen")
                                                           : QStringLiteral("Back to Home"));
    connect(m_toolbar->rootBrowser(), &QAbstractButton::clicked, this,
            [this] { browseNextRoot(canvasViewportSize()); });
    m_toolbar->returnButton()->setAction([self] {
        if (self)
            self->m_layer->deselectCanvas();
    });
    m_toolbar->autoArrangeButton()->setAction(act(&NotebookCanvasView::autoArrangeCanvas));
    m_toolbar->centerButton()->setAction(overview);
    m_toolbar->searchButton()->setAction(act(&NotebookCanvasView::toggleCanvasSearch));
    m_toolbar->zoomOutButton()->setAction(zoomBy(canvasToolbar::zoomOutFactor));
    m_toolbar->zoomInButton()->setAction(zoomBy(canvasToolbar::zoomInFactor));
    m_toolbar->appearanceButton()->setAction(act(&NotebookCanvasView::toggleAppearance));

    // Attached to the canvas area, so they act only while the canvas is shown.
    const auto shortcut = [this](const char* title, const QKeySequence& keys, std::function<void()> run) {
        auto* action = new QAction(QString::fromUtf8(title), m_canvasArea);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        m_canvasArea->addAction(action);
        m_canvasShortcuts.append(action);
        return action;
    };
    shortcut("Search canvas", QKeySequence(Qt::CTRL | Qt::Key_F), act(&NotebookCanvasView::openCanvasSearch));
    // The window's header, with its Ctrl+K, stands aside while the canvas shows: the canvas keeps it.
    shortcut("Search Tovan", QKeySequence(Qt::CTRL | Qt::Key_K), [self] {
        if (self && self->m_openGlobalSearch)
            self->m_openGlobalSearch();
    });
    m_plainKeyShortcuts = {
        shortcut("Center canvas", QKeySequence(Qt::Key_F), overview),
        shortcut("Reset canvas", QKeySequence(Qt::Key_0), overview),
        shortcut("Zoom in", QKeySequence(Qt::Key_Plus), zoomBy(canvasToolbar::zoomInFactor)),
        shortcut("Zoom out", QKeySequence(Qt::Key_Minus), zoomBy(canvasToolbar::zoomOutFactor)),
    };
    m_followFocus = connect(qApp, &QApplication::focusChanged, this, &NotebookCanvasView::refreshCanvasShortcuts);
    connect(m_model.get(), &NotebookCanvasModel::mindMapVisibleChanged, this, &NotebookCanvasView::refreshCanvasShortcuts);
    connect(this, &NotebookCanvasView::sourceUploadPresentedChanged, this, &NotebookCanvasView::refreshCanvasShortcuts);
    refreshCanvasShortcuts();

    NotebookCanvasModel* model = m_model.get();
    connect(model, &NotebookCanvasModel::expandedQuestionIDChanged, this, &NotebookCanvasView::refreshToolbar);
    connect(m_layerState.get(), &NotebookCanvasLayerState::canvasSearchVisibleChanged, this,
            &NotebookCanvasView::refreshToolbar);
    connect(m_layerState.get(), &NotebookCanvasLayerState::browsedRootIDChanged, this,
            &NotebookCanvasView::refreshRootBrowser);
    connect(m_layer, &NotebookCanvasLayer::arrangementChanged, this, &NotebookCanvasView::refreshRootBrowser);
    refreshToolbar();
    refreshRootBrowser();
}

QList<QWidget*> NotebookCanvasView::toolbarButtons() const
{
    return m_toolbar->groupItems();
}

void NotebookCanvasView::refreshToolbar()
{
    m_toolbar->returnButton()->setActive(!m_model->expandedQuestionID());
    m_toolbar->searchButton()->setActive(canvasSearchVisible());
    m_toolbar->appearanceButton()->setHelp(canvasToolbar::appearanceHelp(m_appearanceRawValue));
    m_toolbar->appearanceButton()->setSymbol(canvasToolbar::appearanceSymbol(m_appearanceRawValue));
}

void NotebookCanvasView::refreshRootBrowser()
{
    m_toolbar->rootBrowser()->setState(rootBrowserTitle(), rootBrowserEnabled());
    // "Root 10 of 12" is wider than "Browse roots": the group grows to the left.
    placeToolbar();
}

void NotebookCanvasView::placeToolbar()
{
    if (!m_toolbar)
        return;
    m_toolbar->place(m_canvasArea->width());
    m_toolbar->raise();
    placeSearchPanel();
}

void NotebookCanvasView::refreshCanvasShortcuts()
{
    // The mind map and the upload sheet cover the canvas: its keys rest. A focused text field (the
    // composer, the search field, an editor) types the plain ones.
    const bool covered = m_model->mindMapVisible() || m_sourceUploadPresented;
    const bool typing = notebookCanvasViewToolbarDetail::takesText(QApplication::focusWidget());
    for (QAction* action : std::as_const(m_canvasShortcuts))
        action->setEnabled(!covered && !(typing && m_plainKeyShortcuts.contains(action)));
}

// --- actions

void NotebookCanvasView::zoomCanvas(double factor, QSizeF viewportSize)
{
    moveViewport(canvasToolbar::zoomedAboutCenter(viewport(), factor, viewportSize), false);
}

void NotebookCanvasView::toggleCanvasSearch()
{
    const bool open = !canvasSearchVisible();
    m_searchTransitionAnimated = true;
    setCanvasSearchVisible(open);
    m_searchTransitionAnimated = false;
    if (!open)
        m_model->setSearchText(QString());
    else
        focusSearchField();
}

void NotebookCanvasView::openCanvasSearch()
{
    setCanvasSearchVisible(true);
    focusSearchField();
}

// --- the search panel

void NotebookCanvasView::buildSearchPanel()
{
    m_searchPanel = new CanvasSearchPanel(*m_model, m_canvasArea);
    m_searchPanel->hide();
    // A chosen result closes the search at once; the panel empties the text itself.
    connect(m_searchPanel, &CanvasSearchPanel::closeRequested, this, [this] { setCanvasSearchVisible(false); });
    connect(m_searchPanel, &CanvasSearchPanel::fieldFocusChanged, this, [this](bool focused) {
        // The keyboard going to another window is no reason to close the search: it comes back.
        if (!focused && !isActiveWindow())
            return;
        m_layerState->setSearchFocused(focused);
    });
    connect(m_searchPanel, &CanvasSearchPanel::contentChanged, this, &NotebookCanvasView::placeSearchPanel);
    connect(m_layerState.get(), &NotebookCanvasLayerState::canvasSearchVisibleChanged, this,
            &NotebookCanvasView::refreshSearchPanel);
    connect(m_layerState.get(), &NotebookCanvasLayerState::searchFocusedChanged, this, [this] {
        if (m_layerState->searchFocused() && canvasSearchVisible() && m_searchPanel->isVisible() &&
            !m_searchPanel->isFieldFocused())
            m_searchPanel->focusField();
    });
}

void NotebookCanvasView::focusSearchField()
{
    m_layerState->setSearchFocused(true);
    // Also when the state already said so: the field may have lost the keyboard to another window.
    if (m_searchPanel->isVisible())
        m_searchPanel->focusField();
}

bool NotebookCanvasView::isSearchPanelTransitioning() const
{
    return m_searchTransition && m_searchTransition->state() == QAbstractAnimation::Running;
}

void NotebookCanvasView::refreshSearchPanel()
{
    const bool open = canvasSearchVisible();
    const double target = open ? 1.0 : 0.0;
    const bool animated =
        m_searchTransitionAnimated && !m_layerState->reduceMotion() && m_canvasArea->isVisible();
    if (m_searchTransition) {
        m_searchTransition->disconnect(this);
        m_searchTransition->stop();
        m_searchTransition->deleteLater();
    }
    if (!open) {
        // The canvas keeps the keyboard when the field goes, so its keys go on working.
        if (m_searchPanel->isAncestorOf(QApplication::focusWidget()))
            m_layer->setFocus(Qt::OtherFocusReason);
        m_layerState->setSearchFocused(false);
    }
    // A closing panel no longer takes clicks.
    m_searchPanel->setAttribute(Qt::WA_TransparentForMouseEvents, !open);

    const auto apply = [this](double progress) {
        m_searchTransitionProgress = progress;
        if (progress >= 1) {
            m_searchPanel->setGraphicsEffect(nullptr);
        } else {
            auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_searchPanel->graphicsEffect());
            if (!fade) {
                fade = new QGraphicsOpacityEffect(m_searchPanel);
                m_searchPanel->setGraphicsEffect(fade);
            }
            fade->setOpacity(progress);
        }
        placeSearchPanel();
    };
    if (!animated || m_searchTransitionProgress == target) {
        apply(target);
        m_searchPanel->setVisible(open);
        if (!open)
            m_searchPanel->setGraphicsEffect(nullptr);
        return;
    }
    // Fades in while it moves down from above its place; out the same way back.
    m_searchPanel->show();
    m_searchPanel->raise();
    m_toolbar->chrome()->raise();
    m_toolbar->raise();
    auto* transition = new QVariantAnimation(this);
    transition->setDuration(searchTransitionMilliseconds);
    transition->setStartValue(m_searchTransitionProgress);
    transition->setEndValue(target);
    transition->setEasingCurve(canvasToolbar::easeOut());
    connect(transition, &QVariantAnimation::valueChanged, this, [apply](const QVariant& value) { apply(value.toDouble()); });
    connect(transition, &QVariantAnimation::finished, this, [this, apply, open] {
        apply(open ? 1.0 : 0.0);
        if (!open) {
            m_searchPanel->hide();
            m_searchPanel->setGraphicsEffect(nullptr);
        }
    });
    m_searchTransition = transition;
    apply(m_searchTransitionProgress);
    transition->start(QAbstractAnimation::DeleteWhenStopped);
}

void NotebookCanvasView::placeSearchPanel()
{
    if (!m_searchPanel || !m_toolbar)
        return;
    const double height = m_searchPanel->height();
    const QRectF frame = m_toolbar->rowLayout().searchPanel(height);
    const double lift = (1 - m_searchTransitionProgress) * height;
    m_searchPanel->move(int(std::lround(frame.left())), int(std::lround(frame.top() - lift)));
}

void NotebookCanvasView::toggleAppearance()
{
    const QString next = canvasToolbar::toggledAppearance(m_appearanceRawValue);
    // The store tells the screen back through setAppearanceRawValue; without one the screen shows
    // the new value itself.
    const std::function<void(const QString&)> store = m_storeAppearance;
    QPointer<NotebookCanvasView> self(this);
    if (store)
        store(next);
    if (self)
        setAppearanceRawValue(next);
}

void NotebookCanvasView::setAppearanceRawValue(const QString& rawValue)
{
    if (rawValue == m_appearanceRawValue)
        return;
    m_appearanceRawValue = rawValue;
    refreshToolbar();
    Q_EMIT appearanceRawValueChanged();
}

void NotebookCanvasView::autoArrangeCanvas()
{
    // Each press starts its own task; none is kept or cancelled.
    async::detach(runAutoArrange(QPointer<NotebookCanvasView>(this)));
}

QCoro::Task<void> NotebookCanvasView::runAutoArrange(QPointer<NotebookCanvasView> self)
{
    const bool arranged = co_await self->m_model->autoArrange();
    // A screen closed meanwhile is left alone; a failure leaves the card open (the model keeps
    // the failure's text).
    if (!self || !arranged)
        co_return;
    self->m_model->setExpandedQuestionID(std::nullopt);
}

void NotebookCanvasView::goBackOrHome()
{
    const std::function<void()> action = m_canGoBack ? m_goBack : m_showHome;
    if (action)
        action();
}

} // namespace tovan
