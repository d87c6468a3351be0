/*
 * Shows one workspace by turning its model's state into a layout and keeping a single content page
 * for it in a host widget. Model signals lead to refreshContent, which leaves the standing page
 * alone, updates it in place or rebuilds it, and to refreshPresentations, which makes the popup
 * and the sheets match two flags and the model's ids awaiting deletion. One header block is built
 * once and moves from section page to section page. Showing the screen starts a model refresh and
 * a timed loop that delivers pending reviews, and hiding it stops that loop. Callbacks and
 * coroutines hold QPointers, because they can outlive the screen.
 */
#include "workspaces/view/WorkspaceExperienceView.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "foundation/Async.h"
#include "foundation/ContinuousClock.h"
#include "review/model/WorkspaceReviewModel.h"
#include "ui-kit/BlurredBackdrop.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/ModalFocusScope.h"
#include "ui-kit/OpenTovanSettingsAction.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/NewNotebookPopup.h"
#include "workspaces/view/NotebookDeleteConfirmationView.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace experienceview_detail {

// The notice under the bar when a refresh failed and older data are shown.
class StaleRow : public QWidget {
public:
    StaleRow(const QString& message, std::function<void()> retry, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("staleRow"));
        auto* outer = new QVBoxLayout(this);
        // The top margin lies outside m_box, and paintEvent tints only m_box, so the gap under the
        // bar stays clear.
        outer->setContentsMargins(0, 17, 0, 0);
        m_box = new QWidget(this);
        outer->addWidget(m_box);
        auto* row = new QHBoxLayout(m_box);
        row->setContentsMargins(10, 10, 10, 10);
        m_symbol = new QLabel(m_box);
        m_symbol->setFixedSize(14, 14);
        m_label = new QLabel(m_box);
        m_label->setObjectName(QStringLiteral("staleMessage"));
        // Plain text keeps a message that contains markup from being rendered as rich text.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        m_label->setText(message);
        m_label->setFont(TovanFonts::font(TextStyle::caption));
        m_retry = new QPushButton(QStringLiteral("Retry"), m_box);
        m_retry->setObjectName(QStringLiteral("staleRetry"));
        m_retry->setFont(TovanFonts::font(TextStyle::caption));
        // The callback is moved into the connection; with an empty one the button does nothing.
        connect(m_retry, &QPushButton::clicked, this, [retry = std::move(retry)] {
            if (retry)
                retry();
        });
        row->addWidget(m_symbol);
        row->addWidget(m_label, 1);
        row->addWidget(m_retry);
        // Needs m_symbol to exist, as it draws the pixmap in the colours of the current scheme.
        refreshLook();
    }
    QLabel* label() const { return m_label; }
    // Changes the text in place, so a repeated failure keeps the row and its Retry button instead
    // of building new ones.
    void setMessage(const QString& message) { m_label->setText(message); }

protected:
    // The symbol is a pixmap with its colour drawn in, so it does not follow the palette by itself
    // and is made again here.
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            refreshLook();
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor orange(255, 149, 0);
        orange.setAlphaF(0.12);
        p.fillRect(m_box->geometry(), orange);
    }

private:
    void refreshLook()
    {
        const ColorScheme scheme = colorSchemeOf(this);
        m_symbol->setPixmap(TovanSymbols::pixmap(QStringLiteral("wifi.slash"),
                                                 TovanPalette::color(SemanticColor::label, scheme), 14));
    }
    QWidget* m_box;
    QLabel* m_symbol;
    QLabel* m_label;
    QPushButton* m_retry;
};

// The area shown before anything has loaded: the window's background (the route capsule says it is
// loading), where after a silence of the service Tovan says it is still waiting.
class LoadingArea : public QWidget {
public:
    // The accessible name set here is also copied by withWindowHeader to the page that wraps this
    // area. The retry callback passes on to the wait page.
    LoadingArea(std::function<void()> retry, ContinuousClock& clock, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("workspaceLoading"));
        setAccessibleName(WorkspaceExperienceView::loadingLabel());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ServiceWaitPage(QString(), std::move(retry), clock, this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), TovanPalette::color(SemanticColor::windowBackground, colorSchemeOf(this)));
    }
};

// A section whose screen the owner does not supply: the header alone over the background.
QWidget* plainSection(QWidget* header, QWidget* parent)
{
    // Adding the header to the layout moves it into this page, and the stretch below keeps it at
    // the top.
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("plainSection"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addStretch(1);
    return page;
}

// The enumerator's value is the index into both Parts::sections and Parts::updateSections, so
// reordering the sections means reordering those tables too.
int sectionIndex(WorkspaceSection section)
{
    return static_cast<int>(section);
}

} // namespace experienceview_detail
} // namespace

// The backdrop is built from m_host, and C++ initialises members in the order the class declares
// them, so m_host must stay declared before m_backdrop.
WorkspaceExperienceView::WorkspaceExperienceView(WorkspaceExperienceModel* model, Setup setup, Parts parts,
                                                 QWidget* parent)
    : QWidget(parent), m_model(model), m_setup(std::move(setup)), m_parts(std::move(parts)),
      m_root(new QVBoxLayout(this)), m_host(new QWidget(this)), m_backdrop(new BlurredBackdrop(m_host, blurRadius, this)),
      m_hostLayout(new QVBoxLayout(m_host))
{
    setObjectName(QStringLiteral("workspaceExperienceView"));
    setWindowTitle(navigationTitle());
    // As a child, the model is deleted with this view. Tasks that may run on afterwards therefore
    // hold it by QPointer.
    m_model->setParent(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->addWidget(m_host);
    m_hostLayout->setContentsMargins(0, 0, 0, 0);
    m_settingsShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    m_settingsShortcut->setContext(Qt::WindowShortcut);
    connect(m_settingsShortcut, &QShortcut::activated, this, [this] { openTovanSettings::perform(this); });

    // Default delivery for an owner that supplies none. The review model is held weakly, as a
    // delivery may start after the screen has gone; it then ends without work.
    if (!m_setup.syncPendingReviews)
        m_setup.syncPendingReviews = [review = QPointer<WorkspaceReviewModel>(m_model->review())]() -> QCoro::Task<void> {
            if (review)
                co_await review->syncPendingReviews();
        };
    // Default count: the pending events in the review model's effective data, or 0 once that model
    // is gone.
    if (!m_setup.pendingReviewCount)
        m_setup.pendingReviewCount = [review = QPointer<WorkspaceReviewModel>(m_model->review())] {
            return review ? int(review->effective().pendingEvents.size()) : 0;
        };

    // Both are refreshed, since the projection feeds the content and also the popup's workspace
    // name and the list of notebooks to delete.
    connect(m_model, &WorkspaceExperienceModel::stateChanged, this, [this] {
        refreshContent();
        refreshPresentations();
    });
    connect(m_model, &WorkspaceExperienceModel::sectionChanged, this, &WorkspaceExperienceView::refreshContent);
    connect(m_model, &WorkspaceExperienceModel::deletingNotebookIDsChanged, this,
            &WorkspaceExperienceView::refreshPresentations);
    // The review and quizzes models may be null, so their signals are connected only when they
    // exist.
    if (WorkspaceReviewModel* review = m_model->review()) {
        connect(review, &WorkspaceReviewModel::phaseChanged, this, &WorkspaceExperienceView::refreshContent);
        connect(review, &WorkspaceReviewModel::sessionChanged, this, &WorkspaceExperienceView::refreshContent);
        connect(review, &WorkspaceReviewModel::effectiveChanged, this, &WorkspaceExperienceView::reviewQueueChanged);
    }
    if (WorkspaceQuizzesModel* quizzes = m_model->quizzes())
        connect(quizzes, &WorkspaceQuizzesModel::routeChanged, this, &WorkspaceExperienceView::refreshContent);
    // Baseline for reviewQueueChanged, which reacts only when the count differs from this one. The
    // loop itself waits for showEvent.
    m_syncCount = pendingReviewCount();
    refreshContent();
}

// The stop request wakes a sleeping sync loop so that it ends. The sheets are parented to window()
// and not to this view, so Qt would not delete them along with it.
WorkspaceExperienceView::~WorkspaceExperienceView()
{
    m_appearance.request_stop();
    if (m_syncLoop)
        m_syncLoop->request_stop();
    // Sheets are windows of their own: they go with the screen.
    if (m_deletion)
        delete m_deletion.data();
    if (m_upload)
        delete m_upload.data();
}

// ---- Derived values ------------------------------------------------------------------------------

int WorkspaceExperienceView::contentInset(double width)
{
    // Each limit belongs to the wider step: 1600 gives 48, 1599 and 1100 give 36, and 1099 gives
    // 32.
    if (width >= 1600)
        return 48;
    if (width >= 1100)
        return 36;
    return 32;
}

QString WorkspaceExperienceView::failureSymbol(TovanFailureKind kind) { return failureKind::symbolName(kind); }

QString WorkspaceExperienceView::popupWorkspaceName() const
{
    const WorkspaceProjection* projection = m_model->projection();
    return projection ? projection->workspace.name : QStringLiteral("this workspace");
}

// The result follows the projection's order and drops ids it does not hold: with ids A and X and
// notebooks B, A, only A is returned. Without a projection the list is empty.
QList<WorkspaceNotebook> WorkspaceExperienceView::notebooksAwaitingDeletion() const
{
    QList<WorkspaceNotebook> notebooks;
    const WorkspaceProjection* projection = m_model->projection();
    if (!projection)
        return notebooks;
    const QList<QUuid>& ids = m_model->deletingNotebookIDs();
    for (const WorkspaceNotebook& notebook : projection->notebooks)
        if (ids.contains(notebook.id))
            notebooks.append(notebook);
    return notebooks;
}

int WorkspaceExperienceView::pendingReviewCount() const
{
    return m_setup.pendingReviewCount ? m_setup.pendingReviewCount() : 0;
}

// Gives null unless the failure layout stands. The lookup depends on the object name that
// rebuildContent sets, so the two must change together.
ContentUnavailableView* WorkspaceExperienceView::failureView() const
{
    if (m_layout != Layout::failed || !m_content)
        return nullptr;
    // Under the window's header when the owner gives one, else alone.
    if (auto* alone = qobject_cast<ContentUnavailableView*>(m_content.data()))
        return alone;
    return m_content->findChild<ContentUnavailableView*>(QStringLiteral("workspaceFailure"));
}

bool WorkspaceExperienceView::isContentBlurred() const
{
    return m_backdrop->isShown();
}

// ---- Content -------------------------------------------------------------------------------------

WorkspaceExperienceView::Layout WorkspaceExperienceView::wantedLayout() const
{
    // Loading and failure are tested before the section, so a quiz or study session takes the
    // screen only when the state is neither of them.
    if (std::holds_alternative<WorkspaceExperienceModel::Loading>(m_model->state()))
        return Layout::loading;
    if (std::holds_alternative<WorkspaceExperienceModel::Failed>(m_model->state()))
        return Layout::failed;
    const WorkspaceSection section = m_model->section();
    if (section == WorkspaceSection::review) {
        const WorkspaceReviewModel* review = m_model->review();
        if (review && review->session()) {
            // A session alone is not enough: in any phase but these two, the review section keeps
            // its normal page under the header.
            const auto kind = review->phase().kind;
            if (kind == WorkspaceReviewModel::Phase::Case::studySession ||
                kind == WorkspaceReviewModel::Phase::Case::completedSession)
                return Layout::studySession;
        }
    }
    if (section == WorkspaceSection::quizzes) {
        const WorkspaceQuizzesModel* quizzes = m_model->quizzes();
        // The list route is the quizzes section's own page; the other routes take the whole host,
        // without the header block.
        if (quizzes && quizzes->route() != WorkspaceQuizRoute::list)
            return Layout::quizRoute;
    }
    return Layout::section;
}

// Runs on many signals, often with nothing to do, so it compares what is wanted with what was
// recorded at the last build and does the least that brings them together.
void WorkspaceExperienceView::refreshContent()
{
    const Layout wanted = wantedLayout();
    const WorkspaceProjection* projection = m_model->projection();
    bool rebuild = wanted != m_layout || !m_content;
    if (wanted == Layout::section) {
        // A section screen is built over the data it was given: another section, a new screen; new
        // data, the section's update when it has one, else a new screen.
        rebuild = rebuild || m_shownSection != m_model->section() || !m_shownProjection || !projection;
        // Projections are compared by value. A state change that touches only the refreshing flag
        // or the stale message finds them equal and leaves the section's page as it is.
        if (!rebuild && !(*m_shownProjection == *projection)) {
            // Media has no entry of its own and uses the overview's, here and in rebuildContent
            // alike. The section recorded is still the real one, so going from overview to media
            // builds a new page.
            const SectionUpdater& update = m_parts.updateSections[experienceview_detail::sectionIndex(
                m_model->section() == WorkspaceSection::media ? WorkspaceSection::overview : m_model->section())];
            // An updater returns false when it cannot take the new data, and the page is then
            // rebuilt. The shown projection moves on only after a successful update; otherwise
            // rebuildContent records it.
            rebuild = !update || !update(m_content, *projection);
            if (!rebuild)
                m_shownProjection = *projection;
        }
    }
    // A failure that comes again (Try Again failed) is shown on the page that stands, so the
    // keyboard stays on its Try Again; only another page is built anew.
    if (wanted == Layout::failed && !rebuild)
        rebuild = !refreshFailure();
    // The projection is not compared for these layouts, so new workspace data never tears down a
    // quiz or study session in progress.
    if (wanted == Layout::quizRoute || wanted == Layout::studySession)
        rebuild = rebuild || m_shownSection != m_model->section();
    // The quizzes model cannot be null here, as wantedLayout gives quizRoute only when there is
    // one.
    if (wanted == Layout::quizRoute)
        rebuild = rebuild || m_shownRoute != m_model->quizzes()->route();
    // Must come before the header test below, which reads the m_layout that the rebuild sets.
    if (rebuild)
        rebuildContent(wanted);
    // While a header shows, its gear owns the shortcut; two live ones would cancel each other.
    const bool headed = m_layout == Layout::section
                        || ((m_layout == Layout::loading || m_layout == Layout::failed) && m_parts.makeHeader);
    m_settingsShortcut->setEnabled(!headed);
    // Needed even without a rebuild, because the spinner and the stale notice change while the
    // page stands.
    refreshHeaderBlock();
}

// The order matters: the header block is taken out of the old page, focus is noted, the old page
// is let go, the record is renewed, and only then is the new page built and shown.
void WorkspaceExperienceView::rebuildContent(Layout layout)
{
    using namespace experienceview_detail;
    // The header block outlives the section around it, so the bar keeps its hover and menu state.
    if (m_headerBlock)
        m_headerBlock->setParent(this);
    // The block now hangs on the view outside any layout. It stays hidden until the section case
    // shows it, so it does not lie over a quiz or study page.
    if (m_headerBlock)
        m_headerBlock->hide();
    // The loading or failure page the keyboard was on: it goes on from the new content.
    const bool fromWaitingPage = m_layout == Layout::loading || m_layout == Layout::failed;
    if (fromWaitingPage) {
        QPointer<WorkspaceExperienceView> self(this);
        // The function reads m_content when it is called and not now, so it yields the page
        // standing at that moment.
        passFocusOn(m_content, [self]() -> QWidget* { return self ? self->m_content.data() : nullptr; }, this);
    }
    // Noted before the quiz page goes, while the session can still be asked for its quiz.
    if (m_layout == Layout::quizRoute && m_model->quizzes() && m_model->quizzes()->session())
        m_leftAssessmentID = m_model->quizzes()->session()->quiz.id;
    // Focus on any other page going away (a study session left with Escape) lands on the one coming.
    QWidget* focus = QApplication::focusWidget();
    // Must be found before the old page is hidden, because Qt moves the focus off a widget that
    // gets hidden.
    const bool focusLeaves = !fromWaitingPage && m_content && focus && m_content->isAncestorOf(focus);
    // The old screen may be inside its own event (a tab of its own changed the section): it goes
    // once that has returned.
    if (m_content) {
        m_hostLayout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    // deleteLater leaves the old page alive for now, so the QPointers would still point to it and
    // to its spinner; they are cleared by hand.
    m_content.clear();
    m_spinner.clear();
    // These four fields record what the page is built from, and refreshContent compares against
    // them next time.
    m_layout = layout;
    m_shownSection = m_model->section();
    m_shownRoute = m_model->quizzes() ? std::optional(m_model->quizzes()->route()) : std::nullopt;
    const WorkspaceProjection* projection = m_model->projection();
    m_shownProjection = projection ? std::optional<WorkspaceProjection>(*projection) : std::nullopt;

    QWidget* content = nullptr;
    QPointer<WorkspaceExperienceView> self(this);
    const auto retryHere = [self] {
        if (self)
            self->retry();
    };
    switch (layout) {
    case Layout::loading:
        // Without a clock from the owner, the system clock times the wait.
        content = withWindowHeader(
            new LoadingArea(retryHere, m_setup.clock ? *m_setup.clock : ContinuousClock::system(), m_host));
        break;
    case Layout::failed: {
        const auto& failed = std::get<WorkspaceExperienceModel::Failed>(m_model->state());
        auto* view = new ContentUnavailableView(failed.presentation.title, failureSymbol(failed.presentation.kind),
                                                failed.presentation.message, m_host);
        view->setObjectName(QStringLiteral("workspaceFailure"));
        view->setToldWhenShown(true);
        // Only a retryable failure gets a button; refreshFailure adds or removes it when the next
        // failure differs.
        if (failed.presentation.retryable)
            view->setAction(QStringLiteral("Try Again"), retryHere);
        content = withWindowHeader(view);
        break;
    }
    case Layout::studySession:
        // An owner that supplies no builder gets an empty page, so m_content is never null after a
        // rebuild.
        content = m_parts.makeStudySession ? m_parts.makeStudySession(m_host) : new QWidget(m_host);
        break;
    case Layout::quizRoute:
        content = m_parts.makeQuizRoute && m_model->quizzes() ? m_parts.makeQuizRoute(m_model->quizzes()->route(), m_host)
                                                              : new QWidget(m_host);
        break;
    case Layout::section: {
        // The block is made at the first section shown and reused by the later ones. It was hidden
        // when the last page went, hence the show().
        ensureHeaderBlock();
        m_headerBlock->show();
        const WorkspaceSection section =
            m_model->section() == WorkspaceSection::media ? WorkspaceSection::overview : m_model->section();
        const SectionBuilder& build = m_parts.sections[sectionIndex(section)];
        content = build ? build(m_headerBlock, m_host) : nullptr;
        // A section with nothing to show yet keeps the header over an empty page.
        if (!content)
            content = plainSection(m_headerBlock, m_host);
        // The spinner is a child of the page but in none of its layouts: placeOverlays positions
        // it, and refreshHeaderBlock shows it during a refresh.
        auto* spinner = new TovanActivitySpinner(TovanActivitySpinner::Size::small, content);
        spinner->setObjectName(QStringLiteral("refreshIndicator"));
        spinner->hide();
        m_spinner = spinner;
        break;
    }
    }
    // A builder may have used another parent. Qt hides a widget whose parent changes, so show()
    // has to follow.
    content->setParent(m_host);
    m_content = content;
    m_hostLayout->addWidget(content);
    content->show();
    m_backdrop->sourceChanged();
    placeOverlays();
    if (focusLeaves) {
        // Once the page has put focus where it keeps it, if it does (a study session on its card).
        QTimer::singleShot(0, this, [this, page = QPointer<QWidget>(content)] {
            // Another rebuild may have come before this ran; focus is then left for the newer page
            // to settle.
            if (page && page == m_content)
                landFocus(page);
        });
    }
}

// Rewrites the standing failure page with the new failure. False means no such page was found, and
// the caller rebuilds.
bool WorkspaceExperienceView::refreshFailure()
{
    auto* view = m_content ? m_content->findChild<ContentUnavailableView*>(QStringLiteral("workspaceFailure")) : nullptr;
    // findChild searches descendants only. Without a window header the failure view is itself the
    // content, so that case is tested apart.
    if (!view && m_content && m_content->objectName() == QLatin1String("workspaceFailure"))
        view = qobject_cast<ContentUnavailableView*>(m_content.data());
    if (!view)
        return false;
    const auto& failed = std::get<WorkspaceExperienceModel::Failed>(m_model->state());
    view->setTitle(failed.presentation.title);
    view->setSymbolName(failureSymbol(failed.presentation.kind));
    view->setDescription(failed.presentation.message);
    // The action is set again only if the button is hidden. A Try Again already showing is left
    // untouched, along with any focus on it.
    if (!failed.presentation.retryable) {
        view->setAction(QString(), {});
    } else if (view->actionButton()->isHidden()) {
        QPointer<WorkspaceExperienceView> self(this);
        view->setAction(QStringLiteral("Try Again"), [self] {
            if (self)
                self->retry();
        });
    }
    // Asked again and refused again: told again, as the learner pressed for it.
    view->tellAgain();
    return true;
}

// Decides in steps: focus in another window or already on a named stop in the page is left alone,
// then the owner's landing widget is tried, then the first fitting tab stop in the page.
void WorkspaceExperienceView::landFocus(QWidget* content)
{
    // A stop a screen reader has no name for (a page's scrolled area that Qt handed the focus to)
    // is nowhere the learner can tell.
    const auto named = [](QWidget* w) {
        // Qt may have no accessible interface for a widget, and a name made only of spaces counts
        // as none.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        return face && !face->text(QAccessible::Name).trimmed().isEmpty();
    };
    QWidget* focus = QApplication::focusWidget();
    // A visible focus in another window, such as an open sheet, must not be pulled back to this
    // page.
    if (focus && focus->isVisible() && focus->window() != window())
        return;
    if (focus && focus->isVisible() && content->isAncestorOf(focus) && named(focus))
        return;
    QWidget* target = m_parts.landing ? m_parts.landing(content) : nullptr;
    if (!target || !target->isVisible() || !target->isEnabled()) {
        // Drops an owner's choice that is hidden or disabled, so it is not used if the search
        // finds nothing.
        target = nullptr;
        // Else the page's first stop after the header that stays over every section.
        for (QWidget* w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain()) {
            const bool header = m_headerBlock && m_headerBlock->isAncestorOf(w);
            // The focus chain is a ring through the whole window, so stops outside the page are
            // skipped and the loop ends on coming back to it. Widgets with a focus proxy are
            // passed over, as they would hand the focus to another widget.
            if (content->isAncestorOf(w) && !header && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
                && !w->focusProxy() && named(w)) {
                target = w;
                break;
            }
        }
    }
    KeyboardFocusRing::giveFocusAsLastPressed(target);
}

// Returns the body itself when the owner supplies no header, which is why failureView and
// refreshFailure look both at the content and inside it.
QWidget* WorkspaceExperienceView::withWindowHeader(QWidget* body)
{
    // Before a workspace stands, or when it cannot load, the window's header still leads Home, to
    // settings and back; its Refresh asks again.
    if (!m_parts.makeHeader)
        return body;
    auto* page = new QWidget(m_host);
    // The suffix keeps the names apart: a body named workspaceFailure gets a page named
    // workspaceFailurePage, so a lookup by name finds the body and not its wrapper.
    page->setObjectName(body->objectName() + QStringLiteral("Page"));
    page->setAccessibleName(body->accessibleName());
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPointer<WorkspaceExperienceView> self(this);
    layout->addWidget(m_parts.makeHeader(
        [self] {
            if (self)
                self->retry();
        },
        page));
    body->setParent(page);
    layout->addWidget(body, 1);
    return page;
}

// Builds the block on the first call and does nothing later. The optional window header goes on
// top, the context bar below it, and refreshHeaderBlock adds the stale notice at the end.
void WorkspaceExperienceView::ensureHeaderBlock()
{
    if (m_headerBlock)
        return;
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("workspaceHeaderBlock"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPointer<WorkspaceExperienceView> self(this);
    if (m_parts.makeHeader) {
        // Refresh here also shows a loading token, unlike the header on the loading and failure
        // pages, which calls retry().
        m_globalHeader = m_parts.makeHeader(
            [self] {
                if (self)
                    self->refreshWithIndication();
            },
            block);
        layout->addWidget(m_globalHeader);
    }
    const WorkspaceProjection* projection = m_model->projection();
    // The two callbacks go by position, new notebook first and source upload second. The
    // projection is only a starting value, as refreshHeaderBlock sets the current one.
    m_bar = new WorkspaceContextBar(m_model, projection ? *projection : WorkspaceProjection{},
                                    {[self] {
                                         if (self)
                                             self->setNewNotebookPresented(true);
                                     },
                                     [self] {
                                         if (self)
                                             self->setSourceUploadPresented(true);
                                     }},
                                    block);
    m_bar->setExports(m_parts.exports);
    auto* barRow = new QHBoxLayout;
    barRow->setObjectName(QStringLiteral("contextBarRow"));
    barRow->addWidget(m_bar);
    layout->addLayout(barRow);
    // Set before the filter and the layout call, since eventFilter and resizeEvent both work
    // through m_headerBlock.
    m_headerBlock = block;
    // The section's page decides the block's width (less a scroll bar when it shows one).
    block->installEventFilter(this);
    resizeEvent(nullptr);
}

// Brings the bar, spinner and stale notice in line with the loaded state. It does nothing before
// the first section is built or while the state is not loaded.
void WorkspaceExperienceView::refreshHeaderBlock()
{
    const WorkspaceExperienceModel::Loaded* loaded = m_model->loaded();
    if (!m_headerBlock || !loaded)
        return;
    m_bar->setValue(loaded->projection);
    if (m_spinner) {
        m_spinner->setVisible(loaded->refreshing);
        placeOverlays();
    }
    if (loaded->staleMessage) {
        if (!m_staleRow) {
            QPointer<WorkspaceExperienceView> self(this);
            auto* row = new experienceview_detail::StaleRow(*loaded->staleMessage, [self] {
                if (self)
                    self->retry();
            }, m_headerBlock);
            m_staleRow = row;
            m_staleLabel = row->label();
            // The cast relies on ensureHeaderBlock having given the block a QVBoxLayout.
            static_cast<QVBoxLayout*>(m_headerBlock->layout())->addWidget(row);
            TovanAnnouncer::shared().announce(row, *loaded->staleMessage);
        } else {
            // This runs on many signals, so an unchanged message is not announced again; only a
            // new text is spoken.
            const bool news = !m_staleLabel || m_staleLabel->text() != *loaded->staleMessage;
            static_cast<experienceview_detail::StaleRow*>(m_staleRow.data())->setMessage(*loaded->staleMessage);
            if (news)
                TovanAnnouncer::shared().announce(m_staleRow, *loaded->staleMessage);
        }
    } else if (m_staleRow) {
        delete m_staleRow.data();
        m_staleRow.clear();
        m_staleLabel.clear();
    }
    resizeEvent(nullptr);
}

// Also serves as the layout step for changes other than the view's own size; those callers pass
// null, and the base class is then not called.
void WorkspaceExperienceView::resizeEvent(QResizeEvent* event)
{
    if (event)
        QWidget::resizeEvent(event);
    // The inset follows the view's width while the bar's width follows the viewport: in a view of
    // 1600 with a viewport of 1585, the inset is still 48 and the bar gets 1585.
    const int inset = contentInset(width());
    // The header rows span the block, which the section's page lays out beside its scroll bar, so
    // the bar's last tab and the header's settings stay clear of it.
    // A section that scrolls its header with the page gives it its viewport's width.
    QWidget* viewport = nullptr;
    // Looks from the block upwards for the nearest scroll area and stops at this view. Finding
    // none means the header does not scroll with the page.
    for (QWidget* up = m_headerBlock ? m_headerBlock->parentWidget() : nullptr; up && up != this; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(up)) {
            viewport = scroll->viewport();
            break;
        }
    // The watch moves with the header from page to page. A scroll bar that appears narrows the
    // viewport without resizing this view, and only the filter reports that.
    if (viewport != m_headerViewport) {
        if (m_headerViewport)
            m_headerViewport->removeEventFilter(this);
        m_headerViewport = viewport;
        if (viewport)
            viewport->installEventFilter(this);
    }
    // A viewport not yet laid out may have no width, or one greater than the view's; the view's
    // own width then holds.
    const double w = viewport && viewport->width() > 0 ? std::min(viewport->width(), width()) : width();
    if (m_bar) {
        m_bar->setEdgeToEdgeInset(inset);
        m_bar->setWindowWidth(w);
    }
    if (m_globalHeader && m_parts.resizeHeader)
        m_parts.resizeHeader(m_globalHeader, w);
    placeOverlays();
}

void WorkspaceExperienceView::placeOverlays()
{
    if (m_spinner && m_content) {
        const QSize s = m_spinner->sizeHint();
        // Sits 12 pixels in from the top right corner: in a page 1000 wide, a spinner 20 wide
        // starts at 968.
        m_spinner->setGeometry(m_content->width() - s.width() - 12, 12, s.width(), s.height());
        m_spinner->raise();
    }
    if (m_popup)
        m_popup->setGeometry(rect());
}

// ---- Presentations -------------------------------------------------------------------------------

void WorkspaceExperienceView::setNewNotebookPresented(bool presented)
{
    // The early return ends a circle: the popup reports its closing through this method, which in
    // turn dismisses the popup.
    if (m_newNotebookPresented == presented)
        return;
    m_newNotebookPresented = presented;
    refreshPresentations();
}

void WorkspaceExperienceView::setSourceUploadPresented(bool presented)
{
    // Closing the sheet destroys it, and its destroyed signal calls this again with false; the
    // unchanged flag then stops here.
    if (m_sourceUploadPresented == presented)
        return;
    m_sourceUploadPresented = presented;
    refreshPresentations();
}

// Can run at any time, since it compares what should be open with what is open and acts only on a
// difference. Each presentation has one branch to open it and one to close it.
void WorkspaceExperienceView::refreshPresentations()
{
    QPointer<WorkspaceExperienceView> self(this);
    if (m_newNotebookPresented && !m_popup) {
        // The new notebook opens once the popup has closed: it would otherwise be found only by search.
        m_popup = new NewNotebookPopup(m_model, popupWorkspaceName(), [self](bool presented) {
            if (self)
                self->setNewNotebookPresented(presented);
        }, this, [self](const WorkspaceNotebook& notebook) {
            QTimer::singleShot(0, self, [self, notebook] {
                if (self)
                    self->openNotebook(notebook);
            });
        });
        m_popup->setGeometry(rect());
        m_popup->show();
        m_popup->raise();
    } else if (!m_newNotebookPresented && m_popup) {
        NewNotebookPopup* leaving = m_popup;
        // Cleared before the dismissal, so asking for the popup again while the old one is leaving
        // makes a new one.
        m_popup.clear();
        leaving->dismiss();
        // The popup stays alive for 400 ms after its dismissal. It is also the timer's context, so
        // nothing runs if it is destroyed sooner.
        QTimer::singleShot(400, leaving, &QObject::deleteLater);
    }
    // Follows the flag and not the popup, so the blur is told to go as the dismissal starts, not
    // when the popup is deleted.
    m_backdrop->setShown(m_newNotebookPresented);

    const QList<WorkspaceNotebook> awaiting = notebooksAwaitingDeletion();
    if (!m_model->deletingNotebookIDs().isEmpty() && !m_deletion) {
        // The ids are copied when the sheet opens. The deletion covers exactly the notebooks
        // listed there, and still has them after the finished handler has emptied the model's
        // list.
        QList<QUuid> ids;
        for (const WorkspaceNotebook& notebook : awaiting)
            ids.append(notebook.id);
        QPointer<WorkspaceExperienceModel> model(m_model);
        auto* sheet = new NotebookDeleteConfirmationView(awaiting, [model, ids] {
            // The coroutine takes its values as parameters, which are kept in its own frame.
            // Captures would be lost with the lambda object while the deletion still runs.
            if (model)
                async::detach([](QPointer<WorkspaceExperienceModel> m, QList<QUuid> ids) -> QCoro::Task<void> {
                    if (m)
                        co_await m->deleteNotebooks(ids);
                }(model, ids));
        }, window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // Runs whether the sheet was confirmed or cancelled, and empties the ids so that the sheet
        // is not opened again.
        connect(sheet, &QDialog::finished, this, [self] {
            if (self && self->m_model)
                self->m_model->setDeletingNotebookIDs({});
        });
        m_deletion = sheet;
        sheet->open();
    } else if (m_model->deletingNotebookIDs().isEmpty() && m_deletion) {
        NotebookDeleteConfirmationView* leaving = m_deletion;
        // Cleared before close(), so a call arriving through the finished signal no longer finds a
        // sheet to close.
        m_deletion.clear();
        leaving->close();
    }

    if (m_sourceUploadPresented && !m_upload) {
        QWidget* sheet = nullptr;
        if (m_model->loaded() && m_parts.makeUploadSheet) {
            // The sheet belongs to the window and calls back later, so it reaches the model
            // through a weak pointer.
            QPointer<WorkspaceExperienceModel> model(m_model);
            sheet = m_parts.makeUploadSheet([model](QList<SourceProcessingInput> inputs) {
                if (model)
                    model->processSources(std::move(inputs));
            }, window());
        }
        if (!sheet) {
            // Not loaded: the sheet has no content.
            auto* empty = new QDialog(window());
            empty->setObjectName(QStringLiteral("emptyUploadSheet"));
            sheet = empty;
        }
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // The sheet may be a plain widget without a finished signal. Closing deletes it, so
        // destroyed reports the end for either kind.
        connect(sheet, &QObject::destroyed, this, [self] {
            if (self)
                self->setSourceUploadPresented(false);
        });
        m_upload = sheet;
        if (auto* dialog = qobject_cast<QDialog*>(sheet))
            dialog->open();
        else
            sheet->show();
    } else if (!m_sourceUploadPresented && m_upload) {
        QWidget* leaving = m_upload;
        m_upload.clear();
        leaving->close();
    }
}

// ---- Start-up, refreshes and review delivery -----------------------------------------------------

void WorkspaceExperienceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window returns; they
    // must not start the work a second time.
    if (event->spontaneous())
        return;
    if (m_setup.startConnectivity)
        m_setup.startConnectivity();
    // The filter sits on the top-level window, which changes if the view is moved to another one,
    // so it is taken off the old window first.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    // Each showing gets a stop source of its own, and the previous showing's token is stopped
    // first.
    m_appearance.request_stop();
    m_appearance = std::stop_source();
    runStartUp(QPointer<WorkspaceExperienceView>(this), m_appearance.get_token());
    // startSyncLoop tests this stored number and not the live count, so it is read anew first.
    m_syncCount = pendingReviewCount();
    startSyncLoop();
}

// Undoes what showEvent started, except the model refresh, which runs on.
void WorkspaceExperienceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    m_appearance.request_stop();
    stopSyncLoop();
    if (m_setup.stopConnectivity)
        m_setup.stopConnectivity();
}

QCoro::Task<void> WorkspaceExperienceView::runStartUp(QPointer<WorkspaceExperienceView> self, std::stop_token)
{
    if (!self)
        co_return;
    // All that is needed after the wait is copied first, as the view may be gone when the refresh
    // returns.
    QPointer<WorkspaceExperienceModel> model(self->m_model);
    QPointer<RouteLoadingCoordinator> coordinator(self->m_setup.loadingCoordinator);
    const std::optional<LoadingToken> token = self->m_setup.loadingToken;
    const std::function<void()> finish = self->m_setup.finishRouteLoading;
    // The refresh runs to its end even when the screen goes meanwhile; the token is ended either way.
    if (model)
        co_await model->refresh();
    // The owner's own finish function takes the place of the token: when it is set, the token is
    // not ended here.
    if (finish)
        finish();
    else if (token && coordinator)
        coordinator->finish(*token);
}

// The loading token is taken before the refresh starts and ended after it, even if the screen has
// gone in between.
void WorkspaceExperienceView::refreshWithIndication()
{
    QPointer<RouteLoadingCoordinator> coordinator(m_setup.loadingCoordinator);
    std::optional<LoadingToken> token;
    if (coordinator)
        token = coordinator->begin(refreshingLabel());
    async::detach([](QPointer<WorkspaceExperienceModel> model, QPointer<RouteLoadingCoordinator> coordinator,
                     std::optional<LoadingToken> token) -> QCoro::Task<void> {
        if (model)
            co_await model->refresh();
        if (coordinator && token)
            coordinator->finish(*token);
    }(QPointer<WorkspaceExperienceModel>(m_model), coordinator, token));
}

// Asks the model again without a loading token. The loading and failure pages, their header and
// the stale notice use it.
void WorkspaceExperienceView::retry()
{
    async::detach([](QPointer<WorkspaceExperienceModel> model) -> QCoro::Task<void> {
        if (model)
            co_await model->refresh();
    }(QPointer<WorkspaceExperienceModel>(m_model)));
}

void WorkspaceExperienceView::openNotebook(const WorkspaceNotebook& notebook)
{
    if (m_setup.navigate)
        m_setup.navigate(HomeDestination{HomeDestination::NotebookCanvas{notebook.workspaceID, notebook.id}});
}

// Takes the workspace id from the projection and does nothing without one, whereas openNotebook
// finds the id in the notebook itself.
void WorkspaceExperienceView::openQuestion(const QUuid& notebookID, const QUuid& questionID)
{
    const WorkspaceProjection* projection = m_model->projection();
    if (m_setup.navigate && projection)
        m_setup.navigate(HomeDestination{HomeDestination::Question{projection->workspace.id, notebookID, questionID}});
}

// The function is handed over as a parameter, so its copy lives in the coroutine's frame. A lambda
// that is a coroutine reads its captures from that copy while it runs.
void WorkspaceExperienceView::syncNow()
{
    // Not tied to the screen: the delivery runs to its end.
    if (auto sync = m_setup.syncPendingReviews)
        async::detach([](std::function<QCoro::Task<void>()> run) -> QCoro::Task<void> { co_await run(); }(sync));
}

// Only the step from offline to online delivers: false, true, true starts one delivery.
void WorkspaceExperienceView::setConnected(bool connected)
{
    const bool cameBack = !m_connected && connected;
    m_connected = connected;
    if (cameBack)
        syncNow();
}

// The window becoming active is the scene becoming active.
bool WorkspaceExperienceView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate && isVisible())
        syncNow();
    // A new parent, a show or a resize of the block can mean another viewport or width, so the
    // header is laid out again. The event itself still goes on to its receiver.
    if ((watched == m_headerBlock && (event->type() == QEvent::Resize || event->type() == QEvent::Show
                                      || event->type() == QEvent::ParentChange))
        || (watched == m_headerViewport && event->type() == QEvent::Resize))
        resizeEvent(nullptr);
    return QWidget::eventFilter(watched, event);
}

// Only a changed count matters: going from 3 to 2 restarts the wait, and going to 0 stops the
// loop. While hidden, just the number is kept, and showEvent starts the loop.
void WorkspaceExperienceView::reviewQueueChanged()
{
    const int count = pendingReviewCount();
    if (count == m_syncCount)
        return;
    m_syncCount = count;
    if (isVisible())
        startSyncLoop();
}

// Stops the running loop first, so at most one loop stays active. With nothing pending it leaves
// none.
void WorkspaceExperienceView::startSyncLoop()
{
    stopSyncLoop();
    if (m_syncCount <= 0)
        return;
    m_syncLoop.emplace();
    runSyncLoop(QPointer<WorkspaceExperienceView>(this), m_setup.clock, m_syncLoop->get_token());
}

// Dropping a stop source does not signal its tokens, so the stop must be requested before the
// reset.
void WorkspaceExperienceView::stopSyncLoop()
{
    if (m_syncLoop) {
        m_syncLoop->request_stop();
        m_syncLoop.reset();
    }
}

QCoro::Task<void> WorkspaceExperienceView::runSyncLoop(QPointer<WorkspaceExperienceView> self, ContinuousClock* clock,
                                                       std::stop_token stop)
{
    // The wait comes first, so a loop's first delivery happens one interval after it starts. The
    // count is asked anew each round, and the loop ends once it reaches 0.
    while (self && !stop.stop_requested() && self->pendingReviewCount() > 0) {
        try {
            if (clock)
                co_await async::sleep(*clock, syncInterval, stop);
            else
                co_await async::sleep(std::chrono::duration_cast<std::chrono::milliseconds>(syncInterval), stop);
        } catch (const TaskCancelledError&) {
        }
        // A stop wakes the sleep with an exception that is swallowed above; this check turns it
        // into a plain return. The view is tested again because it may have gone during the wait.
        if (!self || stop.stop_requested())
            co_return;
        // A local copy keeps the function alive through the await, even if the view and its
        // m_setup go meanwhile. A delivery that changes the count makes reviewQueueChanged start a
        // new loop, and this one then finds itself stopped.
        auto sync = self->m_setup.syncPendingReviews;
        if (sync)
            co_await sync();
    }
    // Only a loop that ended by itself clears the source. After a stop, m_syncLoop may already
    // belong to the next loop, and resetting it would leave that one without a way to be stopped.
    if (self && !stop.stop_requested())
        self->m_syncLoop.reset();
}

} // namespace tovan
