#include "sources/view/reader/SourceReaderView.h"

#include "sources/view/reader/SourceReaderSidebar.h"

#include "foundation/Async.h"
#include "sources/model/SourceReaderScreenRules.h"
#include "sources/view/reader/SourceFileSwitcher.h"
#include "sources/view/reader/SourceReaderBar.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceReaderErrorBanner.h"
#include "sources/view/reader/SourceReaderHeader.h"
#include "sources/view/reader/SourceReaderSidebar.h"
#include "sources/view/reader/SourceStudyToolsSplit.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include <QApplication>
#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tovan {

namespace rules = sourcereaderscreen;

namespace sourceReaderViewDetail {
QWidget* makeDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    return line;
}

// The reader was refused while the learner works by keys (the source opened beside the canvas,
// focus handed to its header or the divider on the way): the keyboard goes to Try Again, unless
// the learner is typing somewhere or is in another window.
void keyboardToTryAgain(QWidget* reader, QWidget* tryAgain)
{
    QWidget* focus = QApplication::focusWidget();
    if (!KeyboardFocusRing::install().isKeyboardInUse() || !reader->isVisible() || !reader->isActiveWindow()
        || !tryAgain->isVisible())
        return;
    const bool typing = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus);
    if (focus && (focus->window() != reader->window() || typing))
        return;
    KeyboardFocusRing::giveKeyboardFocus(tryAgain);
}

} // namespace sourceReaderViewDetail

SourceReaderView::SourceReaderView(std::shared_ptr<SourceReaderModel> model, Inputs inputs, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_inputs(std::move(inputs))
{
    using sourceReaderViewDetail::makeDivider;
    Q_ASSERT(m_model);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_header = new SourceReaderHeader(*this, this);
    m_layout->addWidget(m_header);
    m_headerDivider = makeDivider(this);
    m_layout->addWidget(m_headerDivider);
    QPointer<SourceReaderModel> guarded(m_model.get());
    m_banner = new SourceReaderErrorBanner(
        [guarded] {
            if (guarded)
                guarded->setReaderError(std::nullopt);
        },
        this);
    m_banner->hide();
    m_layout->addWidget(m_banner);

    m_faces = new QStackedWidget(this);
    m_layout->addWidget(m_faces, 1);

    m_loading = new QWidget(m_faces);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addStretch(1);
    loading->addWidget(new TovanActivitySpinner(TovanActivitySpinner::Size::small, m_loading), 0, Qt::AlignHCenter);
    auto* loadingLabel = new QLabel(QStringLiteral("Loading source…"), m_loading);
    loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    loadingLabel->setTextFormat(Qt::PlainText);
    loadingLabel->setFont(TovanFonts::font(TextStyle::callout));
    loading->addWidget(loadingLabel, 0, Qt::AlignHCenter);
    loading->addStretch(1);
    m_faces->addWidget(m_loading);

    m_failure = new ContentUnavailableView(QStringLiteral("Couldn’t open source"), QStringLiteral("doc.badge.ellipsis"),
                                           QString(), m_faces);
    m_failure->setAction(QStringLiteral("Try Again"), [this] { tryAgain(); });
    m_failure->setToldWhenShown(true);
    m_faces->addWidget(m_failure);

    m_loaded = new QWidget(m_faces);
    auto* loaded = new QVBoxLayout(m_loaded);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(0);
    m_bar = new SourceReaderBar(*this, m_loaded);
    loaded->addWidget(m_bar);
    m_barDivider = makeDivider(m_loaded);
    loaded->addWidget(m_barDivider);
    m_split = new SourceStudyToolsSplit(*this, m_loaded);
    loaded->addWidget(m_split, 1);
    m_split->setSidebar(new SourceReaderSidebar(*this, m_split));
    m_faces->addWidget(m_loaded);

    m_switcher = new SourceFileSwitcher(*this, this);
    m_switcher->hide();

    // The keys are claimed before any shortcut sees them, and only while the focus is inside the
    // screen: the canvas beside it keeps its own Ctrl+F.
    qApp->installEventFilter(this);

    SourceReaderModel* m = m_model.get();
    for (auto signal : {&SourceReaderModel::stateChanged, &SourceReaderModel::signedURLChanged,
                        &SourceReaderModel::powerPointPreviewURLChanged, &SourceReaderModel::annotationsChanged,
                        &SourceReaderModel::questionsChanged, &SourceReaderModel::citationsChanged,
                        &SourceReaderModel::searchChanged, &SourceReaderModel::selectedPageChanged,
                        &SourceReaderModel::zoomPercentChanged, &SourceReaderModel::sidebarChanged,
                        &SourceReaderModel::focusChanged, &SourceReaderModel::passageNavigationRequested,
                        &SourceReaderModel::readerErrorChanged})
        connect(m, signal, this, &SourceReaderView::refresh);
    QString lastQuery = m->searchQuery();
    connect(m, &SourceReaderModel::searchChanged, this, [this, lastQuery]() mutable {
        if (m_model->searchQuery() == lastQuery)
            return;
        lastQuery = m_model->searchQuery();
        updatePresentation([](SourceReaderPresentation& s) { s.visibleSearchResultCount = 5; });
    });
    if (auto* chrome = TovanWindowChromeMetrics::forWidget(this))
        connect(chrome, &TovanWindowChromeMetrics::changed, this, [this] { m_header->refresh(); });
    applyLook();
    refresh();
}

SourceReaderView::~SourceReaderView()
{
    m_loadStop.request_stop();
    m_refreshLoop.request_stop();
    // The search field tells this view where the focus is: it leaves while the view is still whole,
    // not when the closing window or the going widget moves it.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    if (isWindow() && isVisible())
        hide();
}

// Layouts are asked for 520 × 540; a container that gives less (the source pane of a small window)
// still gets every control, rather than a screen cut off at its edge.
QSize SourceReaderView::minimumSizeHint() const { return {rules::narrowestWidth, rules::minimumHeight}; }

QSize SourceReaderView::sizeHint() const
{
    return QWidget::sizeHint().expandedTo(QSize(rules::minimumWidth, rules::minimumHeight));
}

void SourceReaderView::setInputs(Inputs inputs)
{
    const QList<SourceQuestionAnchor> before = m_inputs.supplementalQuestions;
    m_inputs = std::move(inputs);
    if (m_visible && before != m_inputs.supplementalQuestions)
        m_model->mergeSupplementalQuestions(m_inputs.supplementalQuestions);
    if (m_presentation.sourceSwitcherPresented)
        m_switcher->refresh();
    refresh();
    Q_EMIT inputsChanged();
}

void SourceReaderView::updatePresentation(const std::function<void(SourceReaderPresentation&)>& edit)
{
    SourceReaderPresentation next = m_presentation;
    edit(next);
    if (!next.sourceSwitcherPresented)
        next.hoveredSourceSwitcherID.reset();
    if (next == m_presentation)
        return;
    const bool switcherWas = m_presentation.sourceSwitcherPresented;
    const bool contentChanged = next.powerPointView != m_presentation.powerPointView;
    m_presentation = std::move(next);
    if (switcherWas != m_presentation.sourceSwitcherPresented) {
        if (m_presentation.sourceSwitcherPresented) {
            m_switcher->setGeometry(rect());
            m_switcher->refresh();
            m_switcher->show();
            m_switcher->raise();
        } else {
            m_switcher->hide();
        }
    } else if (m_presentation.sourceSwitcherPresented) {
        m_switcher->update();
        for (SourceFileRow* row : m_switcher->panel()->rows())
            row->followHover();
    }
    // The reading area reads only the deck's view; hover, the split and the counts redraw the rest,
    // and a reader reporting into the presentation is not handed its own inputs again meanwhile.
    if (contentChanged) {
        refresh();
    } else {
        m_header->refresh();
        if (face() == Face::loaded) {
            m_bar->refresh();
            m_split->relayout();
        }
    }
    Q_EMIT presentationChanged();
}

void SourceReaderView::setSidebar(QWidget* sidebar) { m_split->setSidebar(sidebar); }
QWidget* SourceReaderView::sidebar() const { return m_split->sidebar(); }
SourceReaderContentArea* SourceReaderView::contentArea() const { return m_split->contentArea(); }

SourceReaderView::Face SourceReaderView::face() const
{
    if (m_model->loadedContent())
        return Face::loaded;
    return std::holds_alternative<SourceReaderModel::Failed>(m_model->state()) ? Face::failed : Face::loading;
}

QString SourceReaderView::loadingText() const
{
    return m_loading->findChild<QLabel*>(QStringLiteral("loadingLabel"))->text();
}

// ---- Showing --------------------------------------------------------------------------------------

void SourceReaderView::refresh()
{
    refreshFace();
    m_header->refresh();
    if (const auto& error = m_model->readerError()) {
        const bool news = m_banner->isHidden() || m_banner->message() != *error;
        m_banner->setMessage(*error);
        m_banner->show();
        if (news)
            TovanAnnouncer::shared().announce(m_banner, *error);
    } else {
        m_banner->hide();
    }
    if (face() == Face::loaded) {
        // The loaded face's rows get their sizes now, not on the next turn, so the readers made
        // below start at the size they are shown at.
        m_loaded->layout()->activate();
        m_bar->refresh();
        m_split->refresh();
    }
}

void SourceReaderView::refreshFace()
{
    switch (face()) {
    case Face::loading: m_faces->setCurrentWidget(m_loading); break;
    case Face::failed: {
        const bool fresh = m_faces->currentWidget() != m_failure;
        m_failure->setDescription(std::get<SourceReaderModel::Failed>(m_model->state()).message);
        m_faces->setCurrentWidget(m_failure);
        if (fresh)
            sourceReaderViewDetail::keyboardToTryAgain(this, m_failure->actionButton());
        break;
    }
    case Face::loaded: m_faces->setCurrentWidget(m_loaded); break;
    }
}

std::optional<SourceReaderView::KeyCommand> SourceReaderView::keyCommand(const QKeyEvent& key) const
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int k = key.key();
    if (mods == Qt::NoModifier) {
        if (k == Qt::Key_Escape)
            return KeyCommand::escape;
        // The arrows move the search selection only while the search sidebar is open; otherwise
        // they stay with the reader (scrolling) and the sidebar's lists.
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && m_model->activeSidebar() == SourceReaderSidebarMode::search)
            return k == Qt::Key_Up ? KeyCommand::up : KeyCommand::down;
        return std::nullopt;
    }
    if (mods != Qt::ControlModifier)
        return std::nullopt;
    switch (k) {
    case Qt::Key_F: return KeyCommand::search;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return KeyCommand::zoomIn;
    case Qt::Key_Minus: return KeyCommand::zoomOut;
    default: return std::nullopt;
    }
}

void SourceReaderView::run(KeyCommand command)
{
    switch (command) {
    case KeyCommand::escape: escape(); break;
    case KeyCommand::up: moveSelection(-1); break;
    case KeyCommand::down: moveSelection(+1); break;
    case KeyCommand::search: searchSource(); break;
    case KeyCommand::zoomIn: zoom(+1); break;
    case KeyCommand::zoomOut: zoom(-1); break;
    }
}

bool SourceReaderView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress && m_presentation.sourceSwitcherPresented) {
        // The backdrop takes the presses on this screen; one beside it (the canvas, the thread)
        // closes the switcher too and goes on to what it landed on.
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && target != this && !isAncestorOf(target))
            updatePresentation([](SourceReaderPresentation& s) { s.sourceSwitcherPresented = false; });
        return QWidget::eventFilter(watched, event);
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || (target != this && !isAncestorOf(target)) || !isVisible())
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress) {
        // The press after a claimed override: already done, the focused widget gets nothing.
        if (m_claimedKey && *m_claimedKey == key->keyCombination() && target == m_claimedTarget) {
            m_claimedKey.reset();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    const std::optional<KeyCommand> command = keyCommand(*key);
    // Escape with nothing to close is left to whoever is below.
    if (!command || (*command == KeyCommand::escape && !escapeCloses()))
        return QWidget::eventFilter(watched, event);
    key->accept();
    m_claimedKey = key->keyCombination();
    m_claimedTarget = target;
    run(*command);
    return true;
}

bool SourceReaderView::escapeCloses() const
{
    return m_presentation.sourceSwitcherPresented || m_presentation.annotationMenuPresentedID ||
           m_model->activeSidebar().has_value();
}

void SourceReaderView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_visible = true;
    startTasks();
}

void SourceReaderView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window still shows the screen; only leaving it stops the link renewal.
    if (!event->spontaneous() && !isVisible()) {
        m_visible = false;
        m_refreshLoop.request_stop();
    }
}

void SourceReaderView::startTasks()
{
    if (!m_shownOnce) {
        m_shownOnce = true;
        QPointer<SourceReaderView> self(this);
        async::detach([](std::shared_ptr<SourceReaderModel> model, QPointer<SourceReaderView> view,
                         std::stop_token stop) -> QCoro::Task<void> {
            if (view)
                model->mergeSupplementalQuestions(view->inputs().supplementalQuestions);
            co_await model->load(stop);
            // The latest list, if the screen is still there to give it.
            if (view && !stop.stop_requested())
                model->mergeSupplementalQuestions(view->inputs().supplementalQuestions);
        }(m_model, self, m_loadStop.get_token()));
    }
    if (!m_refreshLoop.stop_possible() || m_refreshLoop.stop_requested()) {
        m_refreshLoop = std::stop_source();
        async::detach(m_model->runSignedURLRefreshLoop(m_refreshLoop.get_token()));
    }
}

void SourceReaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_switcher->isVisible())
        m_switcher->setGeometry(rect());
}

// ---- Commands -------------------------------------------------------------------------------------

void SourceReaderView::escape()
{
    if (m_presentation.sourceSwitcherPresented) {
        updatePresentation([](SourceReaderPresentation& s) { s.sourceSwitcherPresented = false; });
        return;
    }
    if (m_presentation.annotationMenuPresentedID) {
        updatePresentation([](SourceReaderPresentation& s) { s.annotationMenuPresentedID.reset(); });
        return;
    }
    const std::optional<SourceReaderSidebarMode> open = m_model->activeSidebar();
    if (open == SourceReaderSidebarMode::search && !m_model->searchQuery().isEmpty()) {
        m_model->clearSearch();
        return;
    }
    if (open)
        m_model->setActiveSidebar(std::nullopt);
}

void SourceReaderView::moveSelection(int step)
{
    if (m_model->activeSidebar() == SourceReaderSidebarMode::search)
        m_model->moveSearchSelection(step);
}

void SourceReaderView::searchSource()
{
    m_model->setActiveSidebar(SourceReaderSidebarMode::search);
    updatePresentation([](SourceReaderPresentation& s) { s.searchFocused = true; });
    Q_EMIT searchFocusRequested();
}

void SourceReaderView::zoom(int direction)
{
    if (m_model->contentKind() != SourceKind::pdf)
        return;
    m_model->setZoomPercent(m_model->zoomPercent() + direction * rules::zoomStep);
}

void SourceReaderView::tryAgain()
{
    // Not tied to the screen: the load runs to its end. A load that fails again leaves the failure
    // face as it was; it is told again all the same.
    async::start(this, [](std::shared_ptr<SourceReaderModel> model) -> QCoro::Task<void> { co_await model->load(); }(m_model),
                 [this] {
                     if (face() == Face::failed)
                         m_failure->tellAgain();
                 },
                 [](std::exception_ptr) {});
}

void SourceReaderView::close()
{
    // Called from copies: closing may give this view new inputs, or delete it, while they run.
    if (const std::function<void()> close = m_inputs.closeAction)
        close();
    else if (const std::function<void()> dismiss = m_inputs.dismiss)
        dismiss();
}

void SourceReaderView::toggleSourceSwitcher()
{
    if (!rules::switchButtonEnabled(m_inputs.sources, m_inputs.workspaceSources))
        return;
    updatePresentation([](SourceReaderPresentation& s) { s.sourceSwitcherPresented = !s.sourceSwitcherPresented; });
}

void SourceReaderView::toggleSidebarMode(SourceReaderSidebarMode mode)
{
    m_model->toggleSidebar(mode);
    if (mode != SourceReaderSidebarMode::search || m_model->activeSidebar() != SourceReaderSidebarMode::search)
        return;
    // Next turn, once the search field of the opened sidebar exists.
    QPointer<SourceReaderView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->updatePresentation([](SourceReaderPresentation& s) { s.searchFocused = true; });
        Q_EMIT self->searchFocusRequested();
    });
}

// ---- Look -----------------------------------------------------------------------------------------

void SourceReaderView::applyLook()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, TovanPalette::windowBackground());
    setPalette(p);
    for (QWidget* line : {m_headerDivider, m_barDivider}) {
        QPalette lp = line->palette();
        lp.setColor(QPalette::Window, TovanPalette::separator());
        line->setPalette(lp);
    }
    if (auto* label = m_loading->findChild<QLabel*>(QStringLiteral("loadingLabel"))) {
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, TovanPalette::secondaryLabel());
        label->setPalette(lp);
    }
}

void SourceReaderView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The screen sets its own window colour, so a scheme switch reaches it as a palette change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyLook();
}

} // namespace tovan
