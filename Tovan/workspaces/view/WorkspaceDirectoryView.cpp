/*
 * Shows the workspaces as a scrolling page: title and search, then recent cards and a paged table,
 * or a placeholder message instead of these. Typing, paging and deleting go to the model, and its
 * changed signal leads back to rebuild, which throws away the cards and rows and makes them anew
 * from the filtered items. Resizing only sets insets, card columns and the overlay, without
 * touching the contents. Deletion passes through a confirmation sheet, whose callback notes the
 * keyboard focus, closes the sheet and starts a task the view does not wait for.
 */
#include "workspaces/view/WorkspaceDirectoryView.h"

#include "foundation/CountedNoun.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/RowFocusPlace.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "foundation/Async.h"
#include "workspaces/view/WorkspaceDeleteConfirmationView.h"
#include "workspaces/view/WorkspaceDirectoryCard.h"
#include "workspaces/view/WorkspaceDirectoryTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace workspacedirectoryview_detail {

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    QFont font = TovanFonts::font(11, FontWeight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TovanPalette::separator()); }
};

// A rounded box with a fill and a faint outline: the table's and the search field's.
class OutlinedBox : public QWidget {
public:
    OutlinedBox(double radius, double strokeOpacity, QWidget* parent)
        : QWidget(parent), m_radius(radius), m_strokeOpacity(strokeOpacity)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so that the 1 px outline falls on whole pixels and is not cut off at
        // the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A negative radius asks for fully round ends: the search field, 38 high, gets 37 / 2 =
        // 18.5.
        const double radius = m_radius < 0 ? box.height() / 2 : m_radius;
        p.fillPath(kit::continuousRoundedRect(box, radius), TovanPalette::controlBackground());
        p.strokePath(kit::continuousRoundedRect(box, radius),
                     QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), m_strokeOpacity), 1));
    }

private:
    double m_radius;
    double m_strokeOpacity;
};

class SymbolLabel : public QWidget {
public:
    SymbolLabel(QString symbol, QWidget* parent) : QWidget(parent), m_symbol(std::move(symbol)) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        TovanSymbols::paint(&p, QRectF(rect()), m_symbol, TovanPalette::secondaryLabel());
    }

private:
    QString m_symbol;
};

} // namespace workspacedirectoryview_detail
} // namespace

WorkspaceDirectoryView::WorkspaceDirectoryView(WorkspaceDirectoryModel* model, Actions actions, QWidget* parent)
    : QWidget(parent), m_model(model), m_actions(std::move(actions))
{
    using namespace workspacedirectoryview_detail;
    // The view becomes the model's parent, so the model is destroyed with it at the latest; a
    // caller must not share one model between two views or keep it longer.
    model->setParent(this);
    setAutoFillBackground(false);

    m_scroll = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Workspaces"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The bar comes and goes as the list grows and shrinks, after the last resize: the header
    // beside it is told each time.
    m_scroll->verticalScrollBar()->installEventFilter(this);
    m_page = new QWidget;
    m_page->setAutoFillBackground(false);
    auto* page = new QVBoxLayout(m_page);
    m_pageLayout = page;
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(17);

    auto* body = new QWidget(m_page);
    m_body = new QVBoxLayout(body);
    m_body->setSpacing(26);
    page->addWidget(body);
    page->addStretch(1);

    // Title row.
    auto* titleRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Workspaces"), body);
    title->setFont(TovanFonts::font(25, FontWeight::bold));
    m_counts = new QLabel(body);
    m_counts->setFont(TovanFonts::font(13));
    m_counts->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(title);
    titles->addWidget(m_counts);
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    auto* searchBox = new OutlinedBox(-1, 0.16, body);
    searchBox->setFixedSize(300, 38);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(15, 0, 15, 0);
    searchRow->setSpacing(9);
    searchRow->addWidget(new SymbolLabel(QStringLiteral("magnifyingglass"), searchBox));
    m_search = new QLineEdit(searchBox);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search workspaces…"));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_search->setText(model->query());
    searchRow->addWidget(m_search, 1);
    titleRow->addWidget(searchBox, 0, Qt::AlignTop);
    m_body->addLayout(titleRow);
    // textEdited fires for typing, not for setText, so refreshTexts can copy the query back
    // without starting another round.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setQuery(text);
    });

    // Empty state.
    m_emptyBox = new QWidget(body);
    auto* emptyLayout = new QVBoxLayout(m_emptyBox);
    emptyLayout->setContentsMargins(0, 40, 0, 0);
    m_empty = new ContentUnavailableView(QStringLiteral("Create your first workspace"), QStringLiteral("folder.badge.plus"),
                                         QStringLiteral("Workspaces hold related notebooks, sources, and questions."),
                                         m_emptyBox);
    emptyLayout->addWidget(m_empty);
    m_newWorkspace = new BorderBeamButton(QStringLiteral("New workspace"), std::nullopt, std::nullopt, m_emptyBox);
    applyPointingHandCursor(m_newWorkspace);
    emptyLayout->addWidget(m_newWorkspace, 0, Qt::AlignHCenter);
    connect(m_newWorkspace, &QAbstractButton::clicked, this, [this] {
        if (m_actions.navigate)
            m_actions.navigate(HomeDestination::newWorkspace());
    });
    m_body->addWidget(m_emptyBox);

    // The two sections.
    m_sections = new QWidget(body);
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(26);
    auto* recent = new QVBoxLayout;
    // The cards begin with 6 of shadow room, so a spacing of 7 shows as 13, the same as above the
    // table.
    recent->setSpacing(13 - WorkspaceDirectoryCard::kShadowMargin);
    recent->addWidget(sectionTitle(QStringLiteral("Recently used"), m_sections));
    m_cardGrid = new QWidget(m_sections);
    auto* grid = new QGridLayout(m_cardGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    // The cards carry their shadow room; 12 points show between them.
    grid->setHorizontalSpacing(12 - 2 * WorkspaceDirectoryCard::kShadowMargin);
    grid->setVerticalSpacing(12 - 2 * WorkspaceDirectoryCard::kShadowMargin);
    recent->addWidget(m_cardGrid);
    sections->addLayout(recent);

    auto* all = new QVBoxLayout;
    all->setSpacing(13);
    all->addWidget(sectionTitle(QStringLiteral("All workspaces"), m_sections));
    m_table = new OutlinedBox(11, 0.14, m_sections);
    auto* table = new QVBoxLayout(m_table);
    table->setContentsMargins(0, 0, 0, 0);
    table->setSpacing(0);
    table->addWidget(new WorkspaceTableHeader(m_table));
    table->addWidget(new Divider(m_table));
    m_tableRows = new QVBoxLayout;
    m_tableRows->setSpacing(0);
    table->addLayout(m_tableRows);
    table->addWidget(new Divider(m_table));
    auto* footer = new QWidget(m_table);
    footer->setFixedHeight(42);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 0, 16, 0);
    const QFont footerFont = TovanFonts::font(12);
    m_range = new QLabel(footer);
    m_range->setFont(footerFont);
    m_range->setForegroundRole(QPalette::PlaceholderText);
    footerRow->addWidget(m_range);
    footerRow->addStretch(1);
    m_previous = new QPushButton(QStringLiteral("Previous"), footer);
    m_pageLabel = new QLabel(footer);
    m_pageLabel->setForegroundRole(QPalette::PlaceholderText);
    m_next = new QPushButton(QStringLiteral("Next"), footer);
    for (QWidget* w : {static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_pageLabel), static_cast<QWidget*>(m_next)}) {
        w->setFont(footerFont);
        footerRow->addWidget(w);
    }
    table->addWidget(footer);
    // Neither paging handler checks bounds; rebuild disables the buttons on the first and last
    // page, which keeps the number in range.
    connect(m_previous, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setPage(m_model->currentPage() - 1);
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setPage(m_model->currentPage() + 1);
    });
    all->addWidget(m_table);
    sections->addLayout(all);
    m_body->addWidget(m_sections);

    // Qt wants the page's layout in place before setWidget, which also makes the scroll area the
    // page's owner.
    m_scroll->setWidget(m_page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // A child of the view and in no layout, so it floats over the scrolling page and placeOverlay
    // has to size it.
    m_noMatch = new ContentUnavailableView(QStringLiteral("No matching workspaces"), QStringLiteral("magnifyingglass"),
                                           QStringLiteral("Try a different search term."), this);
    // Clicks go through to the search field beneath.
    m_noMatch->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(model, &WorkspaceDirectoryModel::changed, this, &WorkspaceDirectoryView::rebuild);
    relayoutForWidth();
    rebuild();
}

WorkspaceDirectoryView::~WorkspaceDirectoryView()
{
    // Cuts the sheet's finished signal while the view's members still exist, so it cannot call
    // back into a half-destroyed view.
    closeConfirmation();
}

int WorkspaceDirectoryView::sideInset(int width)
{
    return width >= 1600 ? 48 : (width >= 1100 ? 36 : 32);
}

int WorkspaceDirectoryView::cardColumns(int width)
{
    const int available = width - 2 * sideInset(width);
    // The insets come off first: 1122 wide leaves 1050 after 36 on both sides and gives three
    // columns, 1121 gives two; 754 leaves 690 and is the narrowest with two.
    return available >= 1050 ? 3 : (available >= 690 ? 2 : 1);
}

QString WorkspaceDirectoryView::countsText(int all, int activeThisWeek)
{
    return countedNoun(all, QStringLiteral("workspace"), QStringLiteral("workspaces")) + QStringLiteral(" · ")
         + QString::number(activeThisWeek)
         + QStringLiteral(" active this week");
}

QString WorkspaceDirectoryView::rangeText(int currentPage, int matches, qint64 totalQuestions)
{
    const int pageSize = WorkspaceDirectoryModel::pageSize;
    // Were the page size 10, page 2 of 14 matches would read 11 to 14, the end cut to the match
    // count. With no matches both ends are 0.
    const int first = matches == 0 ? 0 : (currentPage - 1) * pageSize + 1;
    const int last = std::min(matches, currentPage * pageSize);
    return QStringLiteral("Showing ") + QString::number(first) + QStringLiteral("–") + QString::number(last)
         + QStringLiteral(" of ") + countedNoun(matches, QStringLiteral("workspace"), QStringLiteral("workspaces"))
         + QStringLiteral(" · ") + QString::number(totalQuestions) + u' '
         + pluralNoun(totalQuestions, QStringLiteral("total question"), QStringLiteral("total questions"));
}

QString WorkspaceDirectoryView::countsText() const
{
    return m_counts->text();
}

QString WorkspaceDirectoryView::rangeText() const
{
    return m_range->text();
}

QString WorkspaceDirectoryView::pageText() const
{
    return m_pageLabel->text();
}

bool WorkspaceDirectoryView::showsPaging() const
{
    // isHidden reads the flag rebuild sets on the button itself, so the answer holds even while
    // the window is not shown, where isVisible would be false.
    return !m_next->isHidden();
}

bool WorkspaceDirectoryView::showsSections() const
{
    return !m_sections->isHidden();
}

// Replaces the header: the former one is deleted, the new one becomes a child of the page, above
// the body, and scrolls with it. Null removes the header but still stores the hooks. The hooks are
// stored before the two calls at the end, which report width, inset and count to the new header at
// once.
void WorkspaceDirectoryView::setHeader(QWidget* header, HeaderHooks hooks)
{
    if (m_header)
        delete m_header;
    m_header = header;
    m_headerHooks = std::move(hooks);
    if (!header)
        return;
    header->setParent(m_page);
    m_pageLayout->insertWidget(0, header);
    relayoutForWidth();
    refreshTexts();
}

void WorkspaceDirectoryView::open(const WorkspaceDirectoryItem& item)
{
    if (m_actions.navigate)
        m_actions.navigate(HomeDestination::workspace(item.id, item.name));
}

void WorkspaceDirectoryView::requestDeletion(const WorkspaceDirectoryItem& item)
{
    m_deleting = item;
    showConfirmation();
}

// Opens the sheet for the workspace in m_deleting; when that is empty it only closes an earlier
// sheet. At most one sheet is open at a time.
void WorkspaceDirectoryView::showConfirmation()
{
    closeConfirmation();
    if (!m_deleting)
        return;
    // A copy, as both ways out of the sheet reset m_deleting while the callback still needs the
    // item.
    const WorkspaceDirectoryItem item = *m_deleting;
    QPointer<WorkspaceDirectoryView> self(this);
    m_confirmation = new WorkspaceDeleteConfirmationView(item, [self, item] {
        if (!self)
            return;
        // The sheet goes first; the deletion then runs on its own, whatever becomes of the screen.
        const RowFocusPlace place = RowFocusPlace::find(RowFocusPlace::widgets(self->m_rows));
        // The focus place was read while the row still exists; its ring flag and the id wait here
        // for the rebuild that follows the deletion.
        self->m_deletedFrom = DeletedFrom{item.id, place.ring};
        self->m_deleting.reset();
        self->closeConfirmation();
        if (!self->m_model)
            return;
        // The task goes in as a parameter, which is moved into the coroutine's frame; a capture
        // would die with the temporary lambda at the end of this statement, while the coroutine
        // may still be suspended. The bool result is dropped.
        async::detach([](QCoro::Task<bool> deletion) -> QCoro::Task<void> { co_await deletion; }(
            self->m_model->deleteWorkspace(item, self->m_actions.didDelete)));
    }, this);
    // Reached when the sheet is dismissed; on the confirmed path closeConfirmation has already cut
    // this connection.
    connect(m_confirmation, &QDialog::finished, this, [this] {
        m_deleting.reset();
        closeConfirmation();
    });
    m_confirmation->open();
}

void WorkspaceDirectoryView::closeConfirmation()
{
    if (!m_confirmation)
        return;
    WorkspaceDeleteConfirmationView* leaving = m_confirmation;
    // Cleared before the sheet is touched, so a nested call finds nothing to close.
    m_confirmation.clear();
    leaving->disconnect(this);
    leaving->hide();
    // Deleted later, not now: this can run from within the sheet's own callback or signal, and
    // deleting the sheet there would pull it away in mid-call.
    leaving->deleteLater();
}

void WorkspaceDirectoryView::refreshTexts()
{
    const int all = static_cast<int>(m_model->items().size());
    m_counts->setText(countsText(all, m_model->activeThisWeekCount()));
    if (m_headerHooks.workspaceCount)
        m_headerHooks.workspaceCount(all);
    // Written only when it differs, since setText moves the cursor to the end and would disturb
    // someone typing in the middle.
    if (m_search->text() != m_model->query())
        m_search->setText(m_model->query());
}

// Makes the content anew from the model. One of three states shows: the empty state with no
// workspaces at all, the no-match notice when the search leaves none, or the two sections. Focus
// is read before the old rows go and given back once the new ones stand; that order must stay.
void WorkspaceDirectoryView::rebuild()
{
    if (!m_model)
        return;
    refreshTexts();
    const bool empty = m_model->items().isEmpty();
    const QList<WorkspaceDirectoryItem> matches = m_model->filteredItems();
    const bool noMatch = !empty && matches.isEmpty();
    m_emptyBox->setVisible(empty);
    m_sections->setVisible(!empty && !noMatch);
    m_noMatch->setVisible(noMatch);
    if (noMatch)
        m_noMatch->raise();

    // One time for all cards and rows, so that their ages agree.
    const QDateTime now = m_model->now();
    // Deleted widgets leave the grid by themselves; its count then differs from that of the new
    // cards, which is what makes relayoutForWidth place them.
    qDeleteAll(m_cards);
    m_cards.clear();
    const QList<WorkspaceDirectoryItem> recent = WorkspaceDirectoryModel::recent(matches);
    for (int i = 0; i < recent.size(); ++i) {
        const WorkspaceDirectoryItem item = recent[i];
        auto* card = new WorkspaceDirectoryCard(item, now, [this, item] { open(item); }, m_cardGrid);
        m_cards.append(card);
    }
    relayoutForWidth();

    // Rows and the dividers between them; keyboard focus on a row goes on from the row in its place.
    const RowFocusPlace focus = RowFocusPlace::find(RowFocusPlace::widgets(m_rows));
    // takeAt gives up the layout item but not its widget, so both are deleted, dividers included.
    // m_rows points at dead rows until it is cleared just after.
    while (QLayoutItem* child = m_tableRows->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    m_rows.clear();
    const int pages = WorkspaceDirectoryModel::pageCountOf(static_cast<int>(matches.size()));
    // The stored page may lie beyond the end after a deletion or a narrower search: page 3 with
    // two pages left shows page 2.
    const int current = std::min(m_model->page(), pages);
    const QList<WorkspaceDirectoryItem> visible = WorkspaceDirectoryModel::pageSlice(matches, current);
    for (int i = 0; i < visible.size(); ++i) {
        const WorkspaceDirectoryItem item = visible[i];
        auto* row = new WorkspaceDirectoryRow(item, now, [this, item] { open(item); },
                                              [this, item] { requestDeletion(item); }, m_table);
        m_tableRows->addWidget(row);
        m_rows.append(row);
        // None after the last row, as the divider above the footer follows it.
        if (i + 1 < visible.size())
            m_tableRows->addWidget(new workspacedirectoryview_detail::Divider(m_table));
    }
    // With none left, on to the empty state's "New workspace".
    focus.restore(RowFocusPlace::widgets(m_rows), empty ? m_newWorkspace : nullptr);
    // m_deletedFrom is set only by a confirmed deletion, so a list that is empty from the start
    // does not pull the focus to the button here.
    if (empty && m_deletedFrom && focus.isEmpty()) {
        // The last one went while the window had its focus somewhere it put it itself as the sheet
        // closed and the row went: the learner still goes on from the empty state's button.
        QTimer::singleShot(0, m_newWorkspace, [button = QPointer<QAbstractButton>(m_newWorkspace), ring = m_deletedFrom->ring] {
            // Runs on a later turn of the event loop; by then a rebuild may have hidden the button
            // again, or the view may be gone.
            if (!button || !button->isVisible() || !button->isEnabled())
                return;
            if (ring)
                KeyboardFocusRing::giveKeyboardFocus(button);
            else
                button->setFocus(Qt::OtherFocusReason);
        });
    }
    // Kept while the workspace is still listed, because a rebuild can come between confirming and
    // the end of the deletion. Searching it out of the matches drops the mark as well.
    if (m_deletedFrom && std::none_of(matches.cbegin(), matches.cend(),
                                      [this](const WorkspaceDirectoryItem& i) { return i.id == m_deletedFrom->id; }))
        m_deletedFrom.reset();
    m_range->setText(rangeText(current, static_cast<int>(matches.size()), m_model->totalQuestionCount()));
    const bool paging = pages >= 2;
    m_previous->setVisible(paging);
    m_next->setVisible(paging);
    m_pageLabel->setVisible(paging);
    m_pageLabel->setText(QStringLiteral("Page ") + QString::number(current) + QStringLiteral(" of ") + QString::number(pages));
    m_previous->setEnabled(current > 1);
    m_next->setEnabled(current < pages);
    placeOverlay();
}

// Runs on every resize, when the vertical bar comes or goes, for a new header and in each rebuild,
// so it leaves the grid alone unless something changed.
void WorkspaceDirectoryView::relayoutForWidth()
{
    const int w = width();
    const int inset = sideInset(w);
    m_body->setContentsMargins(inset, 0, inset, 12);
    if (m_headerHooks.placed) {
        // The header lies in the scrolling page: it must end where the scroll bar begins.
        const QScrollBar* bar = m_scroll->verticalScrollBar();
        // With a view 1200 wide and a visible bar of 15 the header is told 1185, with the inset of
        // 36 that belongs to the full width.
        m_headerHooks.placed(bar->isVisible() ? w - bar->width() : w, inset);
    }
    const int columns = cardColumns(w);
    auto* grid = static_cast<QGridLayout*>(m_cardGrid->layout());
    // The count differs after a rebuild has made new cards, even if the number of columns is the
    // same.
    if (columns != m_columns || grid->count() != m_cards.size()) {
        m_columns = columns;
        for (WorkspaceDirectoryCard* card : std::as_const(m_cards))
            grid->removeWidget(card);
        // All three are set every time, so a column given up when going from three to two keeps no
        // share of the width.
        for (int c = 0; c < 3; ++c)
            grid->setColumnStretch(c, c < columns ? 1 : 0);
        // Fills row by row: with two columns the third card, index 2, goes to row 1, column 0.
        for (int i = 0; i < m_cards.size(); ++i)
            grid->addWidget(m_cards[i], i / columns, i % columns);
    }
}

void WorkspaceDirectoryView::placeOverlay()
{
    m_noMatch->setGeometry(rect());
}

void WorkspaceDirectoryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayoutForWidth();
    placeOverlay();
}

bool WorkspaceDirectoryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        relayoutForWidth();
    return QWidget::eventFilter(watched, event);
}

void WorkspaceDirectoryView::paintEvent(QPaintEvent*)
{
    // Auto-fill is off for this widget, so it fills its own background.
    QPainter(this).fillRect(rect(), TovanPalette::windowBackground());
}

} // namespace tovan
