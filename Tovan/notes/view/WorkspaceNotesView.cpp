/*
 * Shows the notes model as one page at a time: a progress page, a message page, or a scrolled
 * column with a toolbar, an orientation table and the document of notes. Model signals drive it: a
 * new state replaces the page, a new notebook selection replaces the content below the toolbar,
 * and changes of expansion or focus go to the existing document. Much of the work is put off to
 * later event loop turns, where rows are made near the viewport, rows above it catch up with an
 * expansion, and the view scrolls to the focused block.
 */
#include "notes/view/WorkspaceNotesView.h"

#include "notes/model/NoteDocumentNode.h"
#include "notes/model/NotesOrientationRow.h"
#include "notes/view/NotesDocumentView.h"
#include "notes/view/NotesOrientationTable.h"
#include "notes/view/NotesToolbarButton.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/NoteDisclosureHeader.h"
#include "ui-kit/NotebookFilterMenuButton.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace tovan {

namespace {
namespace notesview_detail {
const QString kNoOrganizedTitle = QStringLiteral("No organized notes yet");
const QString kNoOrganizedDescription = QStringLiteral(
    "Ask substantive questions in a notebook. Your organized notes will appear here after those answers are processed.");

// Compared as sets, so a new order or a changed title does not count as a different choice of
// notebooks.
QSet<QUuid> notebookIDs(const QList<WorkspaceNotebook>& notebooks)
{
    QSet<QUuid> ids;
    for (const WorkspaceNotebook& n : notebooks)
        ids.insert(n.id);
    return ids;
}
} // namespace notesview_detail
} // namespace

const QString WorkspaceNotesView::loadingLabel = QStringLiteral("Loading notes…");

WorkspaceNotesView::WorkspaceNotesView(QWidget* header, WorkspaceNotesModel& model, QList<WorkspaceNotebook> notebooks,
                                       OpenNoteQuestion openQuestion, QWidget* parent)
    : QWidget(parent), m_model(model), m_notebooks(std::move(notebooks)), m_openQuestion(std::move(openQuestion)),
      m_header(header), m_outer(new QVBoxLayout(this))
{
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    if (m_header)
        m_header->setParent(this);
    connect(&m_model, &WorkspaceNotesModel::stateChanged, this, &WorkspaceNotesView::rebuild);
    // The message pages have neither filter nor notes, and buildLoaded reads the selection afresh,
    // so a change made before the notes are loaded needs nothing here.
    connect(&m_model, &WorkspaceNotesModel::selectedCanvasIDChanged, this, [this] {
        if (m_content != Content::loaded)
            return;
        refreshFilter();
        buildNotesContent();
    });
    connect(&m_model, &WorkspaceNotesModel::expandedBlockIDsChanged, this, &WorkspaceNotesView::refreshExpansion);
    connect(&m_model, &WorkspaceNotesModel::focusedBlockIDChanged, this, [this] {
        if (m_document)
            m_document->setFocusedBlockID(m_model.focusedBlockID());
        scheduleFocusScroll();
    });
    // The model may already be past loading when this view is made, so the first page is built
    // from its present state and not from a signal.
    rebuild();
}

WorkspaceNotesView::~WorkspaceNotesView()
{
    // The header is the caller's; it goes with this view unless the caller took it back.
}

// The limits belong to the wider margin: a width of 1100 gets 36 and 1099 gets 32.
int WorkspaceNotesView::horizontalMargin(int width)
{
    if (width >= 1600)
        return 48;
    if (width >= 1100)
        return 36;
    return 32;
}

void WorkspaceNotesView::setNotebooks(QList<WorkspaceNotebook> notebooks)
{
    // Compared before the move below replaces the old list. A mere rename refreshes the filter
    // without a load, and a hidden view leaves the load to showEvent.
    const bool idsChanged = notesview_detail::notebookIDs(notebooks) != notesview_detail::notebookIDs(m_notebooks);
    m_notebooks = std::move(notebooks);
    refreshFilter();
    if (idsChanged && isVisible())
        m_model.load(m_notebooks, false);
}

void WorkspaceNotesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing again does not fetch again: the model skips an unchanged set of notebooks.
    m_model.load(m_notebooks, false);
}

void WorkspaceNotesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content != Content::loaded || !m_columnLayout)
        return;
    const int margin = horizontalMargin(width());
    m_columnLayout->setContentsMargins(margin, 17, margin, 36);
    // The table cannot change its arrangement, so the content is rebuilt, but only when the new
    // width flips the compact choice. Other widths just lay the same widgets out again.
    if (m_table && m_table->isCompact() != compactTable(width()))
        buildNotesContent();
    fillViewport();
}

// Loading, empty and failed are tested in turn, and what remains is the loaded state, whose
// records buildLoaded reads through the model.
void WorkspaceNotesView::rebuild()
{
    using namespace notesview_detail;
    const WorkspaceNotesModel::State& state = m_model.state();
    if (std::holds_alternative<WorkspaceNotesModel::Loading>(state)) {
        showStatePage(Content::loading, {}, {}, {});
    } else if (const auto* empty = std::get_if<WorkspaceNotesModel::Empty>(&state)) {
        if (empty->reason == WorkspaceNotesEmptyReason::noNotebooks)
            showStatePage(Content::noNotebooks, QStringLiteral("No notebooks yet"), QStringLiteral("note.text"),
                          QStringLiteral("Create a notebook and start asking questions to grow your learning record."));
        else
            showStatePage(Content::noOrganizedNotes, kNoOrganizedTitle, QStringLiteral("note.text"), kNoOrganizedDescription);
    } else if (const auto* failed = std::get_if<WorkspaceNotesModel::Failed>(&state)) {
        showStatePage(Content::failed, QStringLiteral("Couldn\u2019t load your notes"), QStringLiteral("wifi.exclamationmark"),
                      failed->message);
    } else {
        buildLoaded();
    }
}

void WorkspaceNotesView::showStatePage(Content content, const QString& title, const QString& symbol,
                                       const QString& description)
{
    // The header outlives every page: it is taken back before the old page goes.
    if (m_header)
        m_header->setParent(this);
    // The animation belongs to this view and outlives the page, so it is stopped before the scroll
    // bar it moves is deleted.
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    delete m_page;
    // These widgets go with the old page. Other methods test the pointers for null to learn
    // whether there is anything to refresh, so all are cleared before the new page is built.
    m_scroll = nullptr;
    m_column = nullptr;
    m_columnLayout = nullptr;
    m_notesContent = nullptr;
    m_filter = nullptr;
    m_expandAll = nullptr;
    m_table = nullptr;
    m_document = nullptr;
    m_stateView = nullptr;
    m_content = content;

    m_page = new QWidget(this);
    auto* layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_header) {
        m_header->setParent(m_page);
        layout->addWidget(m_header);
        m_header->show();
    }
    if (content == Content::loading) {
        layout->addWidget(makeProgressPage(loadingLabel, m_page), 1);
    } else {
        m_stateView = new ContentUnavailableView(title, symbol, description, m_page);
        if (content == Content::failed) {
            m_stateView->setAction(QStringLiteral("Retry"), [this] { retry(); });
            m_stateView->setToldWhenShown(true);
            // Return activates Retry wherever the focus is on this screen.
            if (m_stateView->actionButton())
                m_stateView->actionButton()->setFocus();
        }
        layout->addWidget(m_stateView, 1);
    }
    m_outer->addWidget(m_page);
    m_page->show();
    if (content == Content::failed && m_stateView && m_stateView->actionButton())
        m_stateView->actionButton()->setFocus();
}

void WorkspaceNotesView::buildLoaded()
{
    if (m_header)
        m_header->setParent(this);
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    // Takes the toolbar, table and document with it. m_notesContent must be null before
    // buildNotesContent runs below, because that begins by deleting it.
    delete m_page;
    m_stateView = nullptr;
    m_table = nullptr;
    m_document = nullptr;
    m_notesContent = nullptr;
    m_content = Content::loaded;

    m_scroll = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Notes"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width and there is no sideways scroll bar, so long notes
    // wrap and grow downwards.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page = m_scroll;
    auto* inner = new QWidget(m_scroll);
    inner->setObjectName(QStringLiteral("notesScrollContent"));
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(0);
    if (m_header) {
        // Here the header sits inside the scrolled content and moves away with the notes, while on
        // the message pages it stays at the top.
        m_header->setParent(inner);
        innerLayout->addWidget(m_header);
        m_header->show();
    }
    m_column = new QWidget(inner);
    m_column->setObjectName(QStringLiteral("notesColumn"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setSpacing(18);
    const int margin = horizontalMargin(width());
    m_columnLayout->setContentsMargins(margin, 17, margin, 36);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    // Made with no options; refreshFilter fills them in below from the current notebooks.
    m_filter = new NotebookFilterMenuButton({}, m_model.selectedCanvasID(),
                                            [this](const std::optional<QUuid>& id) { selectNotebook(id); }, m_column);
    m_filter->setFixedSize(200, 36);
    m_filter->setAccessibleName(QStringLiteral("Filter notes by notebook"));
    m_filter->setToolTip(QStringLiteral("Filter notes by notebook"));
    toolbar->addWidget(m_filter);
    toolbar->addStretch(1);
    m_expandAll = new NotesToolbarButton(QStringLiteral("Expand all"), m_column);
    m_expandAll->setObjectName(QStringLiteral("notesExpandAll"));
    connect(m_expandAll, &QAbstractButton::clicked, this, &WorkspaceNotesView::toggleAll);
    toolbar->addWidget(m_expandAll);
    m_columnLayout->addLayout(toolbar);
    refreshFilter();

    innerLayout->addWidget(m_column);
    innerLayout->addStretch(1);
    m_scroll->setWidget(inner);
    // A budget of 0 limits the catching up to rows on screen, which keeps a scroll step short.
    // fillViewport then sees whether the new position needs more rows made.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Waiting rows that come on screen follow before it is drawn.
        followWaitingRows(0);
        fillViewport();
    });
    m_outer->addWidget(m_scroll);
    m_scroll->show();
    // Needs m_columnLayout and m_scroll in place: without the first it returns at once, and
    // without the second no rows would be scheduled.
    buildNotesContent();
    if (m_model.focusedBlockID())
        scheduleFocusScroll();
}

// With no notebook selected, the records of all notebooks are returned.
QList<WorkspaceLearningRecord> WorkspaceNotesView::visibleRecords() const
{
    QList<WorkspaceLearningRecord> records = m_model.records();
    if (const auto selected = m_model.selectedCanvasID())
        records.removeIf([&](const WorkspaceLearningRecord& r) { return r.canvasID != *selected; });
    return records;
}

// Replaces everything below the toolbar and leaves the filter and the button in place. The old
// document goes with its rows, and the new one gets its first rows from the fillViewport call at
// the end.
void WorkspaceNotesView::buildNotesContent()
{
    using namespace notesview_detail;
    if (!m_columnLayout)
        return;
    delete m_notesContent;
    m_table = nullptr;
    m_document = nullptr;
    m_stateView = nullptr;

    const QList<WorkspaceLearningRecord> visible = visibleRecords();
    const bool hasNotes = std::any_of(visible.cbegin(), visible.cend(),
                                      [](const WorkspaceLearningRecord& r) { return !r.blocks.isEmpty(); });
    // Gathered from the visible records only, so Expand all opens sections and questions of the
    // selected notebook and no others.
    m_expandableIDs.clear();
    for (const WorkspaceLearningRecord& record : visible)
        for (const NoteBlock& block : record.blocks)
            if (block.kind == NoteBlockKind::section || block.kind == NoteBlockKind::question)
                m_expandableIDs.insert(block.id);

    m_notesContent = new QWidget(m_column);
    auto* layout = new QVBoxLayout(m_notesContent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!hasNotes) {
        m_stateView = new ContentUnavailableView(kNoOrganizedTitle, QStringLiteral("note.text"), kNoOrganizedDescription,
                                                 m_notesContent);
        m_stateView->setMinimumHeight(320);
        layout->addWidget(m_stateView);
    } else {
        const QList<NotesOrientationRow> rows = NotesOrientationRow::rows(m_model.records(), m_model.selectedCanvasID());
        if (!rows.isEmpty()) {
            m_table = new NotesOrientationTable(rows, compactTable(width()), m_notesContent);
            layout->addWidget(m_table);
        }
        // The callbacks capture the model itself, so the document asks it directly. A click
        // changes the model, and the rows follow through expandedBlockIDsChanged.
        WorkspaceNotesModel* model = &m_model;
        m_document = new NotesDocumentView(
            visible, m_model.focusedBlockID(), [model](const QUuid& id) { return model->isExpanded(id); },
            [model](const QUuid& id) { model->toggleExpansion(id); }, m_openQuestion, m_notesContent);
        layout->addWidget(m_document);
    }
    m_columnLayout->addWidget(m_notesContent, 1);
    m_notesContent->show();
    refreshExpandAllButton();
    fillViewport();
}

void WorkspaceNotesView::refreshFilter()
{
    if (!m_filter)
        return;
    QList<NotebookFilterMenuOption> options;
    options.reserve(m_notebooks.size());
    for (const WorkspaceNotebook& notebook : m_notebooks)
        options.append({notebook.id, notebook.title});
    m_filter->setNotebooks(options, m_model.selectedCanvasID());
}

void WorkspaceNotesView::refreshExpandAllButton()
{
    if (!m_expandAll)
        return;
    const bool hasNotes = m_document != nullptr;
    // The button is hidden when there is no document or when nothing in the visible records can be
    // opened.
    m_expandAll->setVisible(hasNotes && !m_expandableIDs.isEmpty());
    const bool anyExpanded = !m_model.expandedBlockIDs().isEmpty();
    const QString verb = anyExpanded ? QStringLiteral("Collapse") : QStringLiteral("Expand");
    m_expandAll->setText(anyExpanded ? QStringLiteral("Collapse all") : QStringLiteral("Expand all"));
    m_expandAll->setToolTip(verb + QStringLiteral(" all note sections"));
    m_expandAll->updateGeometry();
}

void WorkspaceNotesView::refreshExpansion()
{
    // Rows go only while the viewport can tell which are near it: a hidden view has no height, and
    // nothing would make its rows again until it is scrolled or resized.
    if (m_document && m_scroll && m_scroll->isVisible() && m_scroll->viewport()->height() > 0) {
        // As far down as rows are made ahead (see fillViewport), in the document's coordinates.
        // Rows wholly above the viewport follow on later turns: opening them all now would take
        // the learner's frame, and what is on screen does not change with them.
        const int top = m_document->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
        // With the document starting at 200, the bar at 1000 and a viewport 600 high, fillBottom()
        // is 1900: rows starting below 1700 are let go, and those ending above 800 wait.
        m_document->refreshExpansion(fillBottom() - top, m_scroll->verticalScrollBar()->value() - top);
    } else if (m_document) {
        m_document->refreshExpansion();
    }
    refreshExpandAllButton();
    // After rows have closed or been let go the document may end too high, so the fill is asked
    // for again. The second call takes care of the rows that were left waiting.
    fillViewport();
    refreshRowsAbove();
}

void WorkspaceNotesView::toggleAll()
{
    // What the button showed decides: it read the set when it was drawn.
    const auto apply = [this] {
        if (!m_model.expandedBlockIDs().isEmpty())
            m_model.collapseAll();
        else
            m_model.expandAll(m_expandableIDs);
    };
    // Every block it opens or closes eases as one change, as a header's toggle does.
    if (m_document)
        m_document->performEased(apply);
    else
        apply();
}

void WorkspaceNotesView::selectNotebook(const std::optional<QUuid>& id)
{
    // Clearing the focus as well keeps the view from scrolling to a block chosen under the earlier
    // selection; the change also cancels a scroll already scheduled.
    m_model.setSelectedCanvasID(id);
    m_model.setFocusedBlockID(std::nullopt);
}

void WorkspaceNotesView::retry()
{
    // The loaded ids are forgotten first, since the model skips a set of notebooks it takes as
    // loaded and the retry asks for the same set.
    m_model.setLoadedCanvasIDs(std::nullopt);
    m_model.load(m_model.currentCanvases(), true);
}

// The pending flag folds many calls in one turn into a single timer. Each turn makes one batch of
// at most 8 rows and schedules the next, until the document reaches fillBottom() or buildMore
// reports that all rows are made. Input is handled between batches.
void WorkspaceNotesView::fillViewport()
{
    if (m_fillPending || !m_document || !m_scroll)
        return;
    m_fillPending = true;
    // Rows are made as they near the viewport: after layout, while the document's end is within
    // a viewport of the visible bottom.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, or the call at the end of this turn would be ignored and the
        // filling would stop after one batch.
        m_fillPending = false;
        if (!m_document || !m_scroll)
            return;
        // The document's height must include the rows of the previous batch before its end is
        // measured.
        settleLayouts();
        const int end = m_document->mapTo(m_scroll->widget(), QPoint(0, m_document->height())).y();
        if (end < fillBottom() && m_document->buildMore(NotesDocumentView::batchSize))
            fillViewport();
    });
}

// Schedules itself again after each turn and stops once no row is waiting. While the scroll bar is
// held it looks again every 50 ms.
void WorkspaceNotesView::refreshRowsAbove()
{
    if (m_rowsAbovePending || !m_document || m_document->waitingCount() == 0)
        return;
    m_rowsAbovePending = true;
    // While the learner holds the scroll bar, rows above wait: moving what is on screen back under
    // the pointer would fight the drag.
    const bool held = m_scroll && m_scroll->verticalScrollBar()->isSliderDown();
    QTimer::singleShot(held ? 50 : 0, this, [this] {
        m_rowsAbovePending = false;
        // The slider is tested again because a drag may have begun since the timer was set.
        if (!m_scroll || !m_scroll->verticalScrollBar()->isSliderDown()) {
            // A quarter of a frame a turn: laying the document out again after it takes most of
            // the rest, and scrolling and easing go on meanwhile.
            followWaitingRows(4);
        }
        refreshRowsAbove();
    });
}

void WorkspaceNotesView::followWaitingRows(int budgetMilliseconds)
{
    // Settling the layouts or setting the bar can change its value, and that signal leads back
    // here; the flag turns the nested call away.
    if (m_following || !m_document || !m_scroll || m_document->waitingCount() == 0)
        return;
    m_following = true;
    QElapsedTimer clock;
    clock.start();
    settleLayouts();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int documentTop = m_document->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
    const int viewTop = bar->value() - documentTop;
    // The first row on screen keeps its place while rows above it open (or close) and move it.
    const QList<NoteDisclosureRow*>& rows = m_document->topLevelRows();
    qsizetype first = 0; // rows stand in order: the first whose bottom reaches the view's top
    // For row bottoms 90, 190 and 290 and a view top of 150, the middle row reaches the view and
    // the first does not, so the search ends on the second. If every row ends above the view,
    // first equals the row count and there is no anchor.
    for (qsizetype count = rows.size(); count > 0;) {
        const qsizetype half = count / 2;
        if (m_document->rowGeometry(first + half).bottom() < viewTop) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    const QPointer<NoteDisclosureRow> anchor = first < rows.size() ? rows[first] : nullptr;
    // Negative when the row starts above the view's top: a row at 700 with the view at 720 gives
    // -20. If rows above it then grow by 300, the bar also moves 300 further.
    const int onScreen = anchor ? anchor->mapTo(m_document, QPoint(0, 0)).y() - viewTop : 0;
    const auto spent = [&] { return clock.nsecsElapsed() >= budgetMilliseconds * qint64(1000000); };
    m_document->refreshWaiting(viewTop, viewTop + m_scroll->viewport()->height(),
                               budgetMilliseconds > 0 ? std::function<bool()>(spent) : std::function<bool()>());
    // The scroll range has to grow with the rows before the bar is set, since setValue would cut
    // the new position to the old range.
    settleLayouts();
    if (anchor)
        bar->setValue(anchor->mapTo(m_scroll->widget(), QPoint(0, 0)).y() - onScreen);
    m_following = false;
}

// One and a half viewport heights below the scroll position, so half a viewport past the visible
// bottom. Callers make sure that m_scroll is set.
int WorkspaceNotesView::fillBottom() const
{
    return m_scroll->verticalScrollBar()->value() + m_scroll->viewport()->height() * 3 / 2;
}

// The null receiver means requests of all widgets are delivered, not just those in this view.
// Handling one request can post another further up, so it is repeated, with eight passes as the
// limit.
void WorkspaceNotesView::settleLayouts()
{
    // Rows made this turn have posted their layout requests; the scroll range follows them.
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void WorkspaceNotesView::scheduleFocusScroll()
{
    // Raised even when there is no focus to scroll to, so that clearing the focus also makes any
    // scroll scheduled earlier give up.
    const quint64 generation = ++m_focusGeneration;
    if (!m_model.focusedBlockID())
        return;
    // One turn later, so that newly opened blocks are laid out first.
    QTimer::singleShot(0, this, [this, generation] { scrollToFocus(generation, 0); });
}

// Runs up to three times, as passes 0 to 2, aiming again as heights settle. A pass with an
// outdated generation does nothing and schedules no further one.
void WorkspaceNotesView::scrollToFocus(quint64 generation, int pass)
{
    if (generation != m_focusGeneration || !m_document || !m_scroll || !m_model.focusedBlockID())
        return;
    // May make all the top-level rows up to the focused one, which is why the layouts are settled
    // before the position is measured.
    NoteDisclosureRow* row = m_document->rowFor(*m_model.focusedBlockID());
    if (!row)
        return;
    settleLayouts();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const QWidget* header = row->header();
    const int centre = header->mapTo(m_scroll->widget(), QPoint(0, header->height() / 2)).y();
    // Puts the middle of the row's header at the middle of the viewport: a centre at 1500 in a
    // viewport 600 high gives 1200. Near either end of the document the bar's range limits it.
    const int target = std::clamp(centre - m_scroll->viewport()->height() / 2, bar->minimum(), bar->maximum());
    // Rows made for the scroll settle their wrapped heights over the next turns: aim again then.
    if (pass < 2)
        QTimer::singleShot(0, this, [this, generation, pass] { scrollToFocus(generation, pass + 1); });
    if (TovanMotionPreference::shared().reduceMotion()) {
        bar->setValue(target);
        return;
    }
    if (!m_scrollAnimation) {
        m_scrollAnimation = new QVariantAnimation(this);
        m_scrollAnimation->setDuration(200);
        m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            // The animation is kept from one page to the next, so it looks up the current scroll
            // area at every step.
            if (m_scroll)
                m_scroll->verticalScrollBar()->setValue(v.toInt());
        });
    }
    // A later pass moves only the end of the running animation; starting it afresh would restart
    // the easing partway.
    if (pass > 0 && m_scrollAnimation->state() == QAbstractAnimation::Running) {
        m_scrollAnimation->setEndValue(target);
        return;
    }
    if (pass > 0 && bar->value() == target)
        return;
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

} // namespace tovan
