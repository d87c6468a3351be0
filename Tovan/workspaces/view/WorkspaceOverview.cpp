/*
 * Shows a workspace projection as one scrolling page: an optional header, a title block, recent
 * notebook cards or an empty state, the notebook list, and a side column for recall and topics.
 * build() makes the lasting widgets once; rebuildContent() then fills them from m_value and makes
 * the cards and rows anew, at construction, when setValue() brings a different projection and when
 * the full list is asked for. Width takes a separate path: resizeEvent() hands it to applyWidth(),
 * which sets the page margins and turns the title and the lower part between row and column. What
 * the learner chooses leaves through the callbacks.
 */
#include "workspaces/view/WorkspaceOverview.h"

#include "review/model/WorkspaceReviewModel.h"

#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/SubtleHoverButton.h"
#include "ui-kit/RowFocusPlace.h"
#include "ui-kit/TabOrder.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanTextBlock.h"
#include "ui-kit/WorkspaceOrbitArtwork.h"
#include "workspaces/model/WorkspaceOverviewFacts.h"
#include "workspaces/view/OverviewCardStyle.h"
#include "workspaces/view/OverviewNotebookRow.h"
#include "workspaces/view/RecentNotebookCard.h"
#include "workspaces/view/WorkspaceReviewPreview.h"
#include "workspaces/view/WorkspaceTopics.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QDebug>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace tovan {

namespace {
namespace workspaceoverview_detail {

// Empty margin a card keeps around its visible edge. The gaps next to cards below are written as
// the visible distance less one margin for each card that borders them.
constexpr int kShadow = OverviewCardStyle::kShadowMargin;
constexpr double kGridSpacing = 12;

// The "Continue studying" grid: adaptive columns of at least 260 points, 12 apart, rows 12 apart.
// Its items are cards that keep a shadow margin, so the spacing is measured between visible cards.
class RecentGrid final : public QWidget {
public:
    // Height for width works through the override below; the layout asks that method, so the size
    // policy needs no flag of its own.
    explicit RecentGrid(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); }

    // Takes the cards in reading order, left to right and then down. They must be children of this
    // grid, as place() sets their geometry in its coordinates. Placing at once matters when three
    // cards replace three others: the grid keeps its size, so no resize event would place the new
    // ones.
    void setItems(QList<QWidget*> items)
    {
        m_items = std::move(items);
        place();
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (m_items.isEmpty())
            return 0;
        const int columns = workspaceOverview::adaptiveColumnCount(width - 2 * kShadow);
        // Rounds up to whole rows: 3 cards in 2 columns give (3 + 2 - 1) / 2 = 2 rows. The column
        // count must be at least one, here and in place().
        const int rows = int((m_items.size() + columns - 1) / columns);
        const int card = RecentNotebookCard::cardHeight();
        // The card height is that of the visible card, so the shadow margin is added once above
        // the first row and once below the last.
        return int(rows * card + (rows - 1) * kGridSpacing + 2 * kShadow);
    }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }
    QSize minimumSizeHint() const override { return {100, heightForWidth(100)}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        const double visibleWidth = width() - 2 * kShadow;
        const int columns = workspaceOverview::adaptiveColumnCount(visibleWidth);
        // What the gaps leave is shared equally: a visible width of 804 in 3 columns gives (804 -
        // 2 * 12) / 3 = 260, with the columns starting at 0, 272 and 544.
        const double columnWidth = (visibleWidth - (columns - 1) * kGridSpacing) / columns;
        const int card = RecentNotebookCard::cardHeight();
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            const int column = int(i % columns);
            const int row = int(i / columns);
            const double x = column * (columnWidth + kGridSpacing);
            const double y = row * (card + kGridSpacing);
            // An item is larger than its visible card by the margin on all sides, while the step
            // to the next is the card plus 12. Neighbours therefore share margin space, and the
            // visible gap stays 12.
            m_items.at(i)->setGeometry(QRect(QPoint(int(std::round(x)), int(std::round(y))),
                                             QSize(int(std::round(columnWidth)) + 2 * kShadow, card + 2 * kShadow)));
        }
    }

    // Not owned: the overview deletes the cards and must hand over a new list before the grid is
    // laid out again.
    QList<QWidget*> m_items;
};

TextBlockStyle oneLine(QFont font, SemanticColor role = SemanticColor::label)
{
    return overviewTextStyle(std::move(font), role, false);
}

// A layout whose items start at the visible card edge: the column is inset less by the shadow
// margin, so plain items get it back here.
QHBoxLayout* insetRow()
{
    // Made without a parent; the addLayout() call that places the row takes ownership.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(kShadow, 0, kShadow, 0);
    return row;
}

// `text` drawn 3 points lower than a centred row puts it: a holder 6 points taller above it.
QWidget* movedDown(QWidget* text, QWidget* parent)
{
    // In a centred row half of the extra 6 points falls above the middle, hence the 3. Adding the
    // text to the layout makes the holder its parent in place of the one it was built with.
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(text);
    return holder;
}

} // namespace workspaceoverview_detail
} // namespace

// The order counts: rebuildContent() writes into widgets that build() makes, and applyWidth()
// measures the title texts that rebuildContent() has set. A header, if given, moves into the
// scrolling page and from then on belongs to it.
WorkspaceOverview::WorkspaceOverview(QWidget* header, WorkspaceProjection value, WorkspaceReviewModel* review,
                                     Callbacks callbacks, QWidget* parent, Environment environment)
    : QWidget(parent), m_value(std::move(value)), m_review(review), m_callbacks(std::move(callbacks)),
      m_environment(std::move(environment)), m_header(header)
{
    build();
    rebuildContent();
    applyWidth(width());
}

// The environment can supply its own clock. The fallback is in UTC, and the zone goes separately
// to the functions that make the texts.
QDateTime WorkspaceOverview::now() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

QString WorkspaceOverview::shortActivity(const WorkspaceNotebook& notebook) const
{
    return workspaceOverview::shortActivityText(workspaceOverview::activityDate(notebook), now(), m_environment.zone,
                                                m_environment.locale);
}

void WorkspaceOverview::build()
{
    using namespace workspaceoverview_detail;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Overview"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, which the height-for-width grid depends on. With the
    // horizontal bar off, content must be able to shrink to that width, as nobody could scroll to
    // the rest.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(m_scroll);

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    if (m_header) {
        m_header->setParent(page);
        pageLayout->addWidget(m_header);
    }
    auto* column = new QWidget(page);
    m_column = new QVBoxLayout(column);
    m_column->setSpacing(0);
    pageLayout->addWidget(column);
    // Takes up spare height, so a short page stays at the top of the viewport.
    pageLayout->addStretch(1);
    m_scroll->setWidget(page);

    // Title block: artwork, then name, counts, a spacer and the activity, the last two moved down 3.
    m_titleRow = insetRow();
    m_titleRow->setSpacing(16);
    m_title = new TovanTextBlock({}, oneLine(TovanFonts::font(29, FontWeight::bold, FontDesign::rounded)), column);
    m_metrics = new TovanTextBlock({}, oneLine(TovanFonts::font(12.5)), column);
    m_activity = new TovanTextBlock({}, oneLine(TovanFonts::font(TextStyle::subheadline)), column);
    // The counts and the activity sit beside the name, or under it when the row is too narrow for
    // all three whole.
    m_facts = new QWidget(column);
    auto* facts = new QHBoxLayout(m_facts);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(12);
    facts->addWidget(movedDown(m_metrics, m_facts), 0, Qt::AlignVCenter);
    facts->addStretch(1);
    facts->addWidget(movedDown(m_activity, m_facts), 0, Qt::AlignVCenter);
    m_titleTexts = new QBoxLayout(QBoxLayout::LeftToRight);
    m_titleTexts->setSpacing(12);
    m_titleTexts->addWidget(m_title, 0, Qt::AlignVCenter);
    m_titleTexts->addWidget(m_facts, 1);
    m_titleRow->addLayout(m_titleTexts, 1);
    m_column->addLayout(m_titleRow);
    m_column->addSpacing(22);

    auto* headingRow = insetRow();
    headingRow->addWidget(new TovanTextBlock(QStringLiteral("Continue studying"), oneLine(TovanFonts::font(18, FontWeight::bold)),
                                             column));
    m_column->addLayout(headingRow);
    // The grid's own top margin supplies the rest, so the heading stands 22 above the visible
    // cards. The 22 under the title row is written whole because no card borders it.
    m_column->addSpacing(22 - kShadow);

    m_grid = new RecentGrid(column);
    m_column->addWidget(m_grid);
    m_emptyCard = new OverviewCard(column);
    m_emptyCard->setMinimumHeight(150 + 2 * kShadow);
    auto* emptyLayout = new QVBoxLayout(m_emptyCard);
    m_emptyState = new ContentUnavailableView(QStringLiteral("No notebooks yet"), QStringLiteral("book.closed"),
                                              QStringLiteral("Create a notebook to start studying this workspace."),
                                              m_emptyCard);
    // The callback is tested when the button is pressed, so an owner may leave it empty; the
    // button then does nothing.
    m_emptyState->setAction(QStringLiteral("New notebook"), [this] {
        if (m_callbacks.create)
            m_callbacks.create();
    });
    emptyLayout->addWidget(m_emptyState);
    m_column->addWidget(m_emptyCard);
    // Two margins come off here: the bottom one of the grid or the empty card, and the top one of
    // the cards below.
    m_column->addSpacing(22 - 2 * kShadow);

    // The list card.
    m_listCard = new OverviewCard;
    auto* list = new QVBoxLayout(m_listCard);
    list->setSpacing(0);
    auto* listHeader = new QHBoxLayout;
    listHeader->setContentsMargins(16, 16, 16, 16);
    listHeader->setSpacing(8);
    listHeader->addWidget(new TovanTextBlock(QStringLiteral("Notebooks"), oneLine(TovanFonts::font(18, FontWeight::bold)),
                                             m_listCard),
                          0, Qt::AlignVCenter);
    m_listTotal = new TovanTextBlock({}, oneLine(TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel), m_listCard);
    listHeader->addWidget(m_listTotal, 0, Qt::AlignVCenter);
    listHeader->addStretch(1);
    list->addLayout(listHeader);
    list->addWidget(new OverviewDivider(m_listCard));
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    list->addLayout(m_rowsLayout);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 14, 14, 14);
    footer->setSpacing(8);
    m_listFooter = new TovanTextBlock({}, oneLine(TovanFonts::font(TextStyle::caption), SemanticColor::secondaryLabel), m_listCard);
    footer->addWidget(m_listFooter);
    footer->addStretch(1);
    // Past the first seven the list would be a dead end without a way to the rest.
    m_showAll = new SubtleHoverButton(QStringLiteral("Show all"), {}, m_listCard);
    m_showAll->setObjectName(QStringLiteral("showAllNotebooksButton"));
    m_showAll->setFont(TovanFonts::font(TextStyle::caption));
    m_showAll->setFocusPolicy(Qt::StrongFocus);
    m_showAll->setCursor(Qt::PointingHandCursor);
    m_showAll->setAccessibleName(QStringLiteral("Show all notebooks"));
    connect(m_showAll, &QAbstractButton::clicked, this, &WorkspaceOverview::showAllNotebooks);
    footer->addWidget(m_showAll);
    list->addLayout(footer);

    // The side column: the recall card over the topics card.
    m_sideColumn = new QWidget;
    auto* side = new QVBoxLayout(m_sideColumn);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(16 - 2 * kShadow);
    // Built once around the review model and left alone by a new projection, unlike the topics
    // card, which rebuildContent() updates.
    m_preview = new WorkspaceReviewPreview(m_review, [this] {
        if (m_callbacks.openReview)
            m_callbacks.openReview();
    }, m_sideColumn, m_environment.random);
    m_topics = new WorkspaceTopics(m_value, m_sideColumn);
    side->addWidget(m_preview);
    side->addWidget(m_topics);
    side->addStretch(1);

    m_lower = new QWidget(column);
    m_lowerLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_lower);
    m_lowerLayout->setContentsMargins(0, 0, 0, 0);
    // Serves both directions: the visible gap is 18 whether the two parts stand side by side or
    // one above the other.
    m_lowerLayout->setSpacing(18 - 2 * kShadow);
    m_lowerLayout->addWidget(m_listCard, 1, Qt::AlignTop);
    m_lowerLayout->addWidget(m_sideColumn, 0, Qt::AlignTop);
    m_column->addWidget(m_lower);
}

// An equal projection changes nothing: cards, rows and keyboard focus stay, and the activity texts
// keep the wording of the last rebuild.
void WorkspaceOverview::setValue(WorkspaceProjection value)
{
    if (value == m_value)
        return;
    m_value = std::move(value);
    rebuildContent();
}

void WorkspaceOverview::rebuildContent()
{
    // Title block.
    const Workspace& workspace = m_value.workspace;
    // The artwork depends on the workspace's id, so it survives a refresh of the same workspace
    // and is replaced when another one arrives. Its size of 42 is counted again in
    // applyTitleWidth().
    if (!m_artwork || m_artwork->id() != workspace.id) {
        delete m_artwork;
        m_artwork = new WorkspaceOrbitArtwork(workspace.id, 42, m_title->parentWidget());
        m_titleRow->insertWidget(0, m_artwork, 0, Qt::AlignVCenter);
    }
    m_title->setText(workspace.name);
    m_metrics->setText(workspaceOverview::metricsLine(m_value.metrics));
    m_activity->setText(
        notebookActivityLabel(m_value.metrics.lastActivityAt, now(), m_environment.zone, m_environment.locale));
    // New texts can change whether the title fits on one line even though the width stayed the
    // same.
    applyTitleWidth();

    // "Continue studying": the first three, in the projection's order.
    qDeleteAll(m_cards);
    m_cards.clear();
    const QList<WorkspaceNotebook>& notebooks = m_value.notebooks;
    QList<QWidget*> items;
    for (qsizetype i = 0; i < std::min<qsizetype>(workspaceOverview::kRecentCardCount, notebooks.size()); ++i) {
        auto* card = new RecentNotebookCard(notebooks.at(i), shortActivity(notebooks.at(i)), m_callbacks.select, m_grid);
        // The grid places its children without a QLayout, so nothing else would show a card added
        // while the page is already visible. The rows below get this from their layout.
        card->show();
        m_cards << card;
        items << card;
    }
    static_cast<workspaceoverview_detail::RecentGrid*>(m_grid)->setItems(items);
    m_grid->setVisible(!notebooks.isEmpty());
    m_emptyCard->setVisible(notebooks.isEmpty());

    // The list: the first seven (all of them once asked), each followed by a divider. Keyboard focus
    // on a row goes on from the row in its place.
    const RowFocusPlace focus = RowFocusPlace::find(RowFocusPlace::widgets(m_rows));
    // Has to follow the search for the focus place, since a deleted row can no longer hold the
    // focus.
    qDeleteAll(m_rows);
    m_rows.clear();
    qDeleteAll(m_rowDividers);
    m_rowDividers.clear();
    // With ten notebooks the list starts at seven and "Show all" is visible, as 7 < 10. Once asked
    // for, all ten are shown and the button hides.
    const qsizetype shown = m_showsAll ? notebooks.size() : std::min<qsizetype>(workspaceOverview::kListRowCount, notebooks.size());
    for (qsizetype i = 0; i < shown; ++i) {
        const WorkspaceNotebook& notebook = notebooks.at(i);
        // Copied for the callback: `notebook` refers into m_value, which the next setValue()
        // replaces.
        const QUuid id = notebook.id;
        auto* row = new OverviewNotebookRow(notebook, shortActivity(notebook), m_callbacks.select, [this, id] {
            if (m_callbacks.requestDelete)
                m_callbacks.requestDelete({id});
        }, m_listCard);
        auto* divider = new OverviewDivider(m_listCard);
        m_rowsLayout->addWidget(row);
        m_rowsLayout->addWidget(divider);
        m_rows << row;
        m_rowDividers << divider;
    }
    // With none left, on to the empty state's "New notebook".
    focus.restore(RowFocusPlace::widgets(m_rows), m_emptyState->actionButton());
    m_listTotal->setText(workspaceOverview::listTotalText(notebooks.size()));
    m_listFooter->setText(workspaceOverview::listFooterText(shown, notebooks.size()));
    m_showAll->setVisible(shown < notebooks.size());
    m_topics->setValue(m_value);
    // Cards and rows are made again on each refresh: Tab reads the page as it is laid out, the
    // notebooks first, then the side column.
    QList<QWidget*> blocks{m_grid};
    for (OverviewNotebookRow* row : std::as_const(m_rows))
        blocks.append(row);
    blocks << m_showAll << m_sideColumn;
    tabOrder::arrange(blocks);
}

// Works in one direction: the flag stays set, so later projections are listed in full too.
void WorkspaceOverview::showAllNotebooks()
{
    if (m_showsAll)
        return;
    m_showsAll = true;
    rebuildContent();
}

void WorkspaceOverview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

// Safe to repeat for the same width: margins and directions are touched again just when they
// differ from what the width asks for.
void WorkspaceOverview::applyWidth(double width)
{
    using namespace workspaceoverview_detail;
    const bool sideBySide = workspaceOverview::isSideBySide(width);
    const int padding = workspaceOverview::horizontalPadding(width);
    // Must be set before applyTitleWidth(), which reads it.
    m_laidOutWidth = width;
    applyTitleWidth();
    if (m_padding != padding || !m_column->contentsMargins().top()) {
        m_padding = padding;
        // Sides and bottom are reduced because the cards there bring their own margin; insetRow()
        // gives it back to the title and heading. The top stays whole, as the title row has no
        // shadow.
        m_column->setContentsMargins(padding - kShadow, 17, padding - kShadow, 30 - kShadow);
    }
    if (sideBySide == m_sideBySide && m_lowerLayout->direction() == (sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_sideBySide = sideBySide;
    if (sideBySide) {
        m_lowerLayout->setDirection(QBoxLayout::LeftToRight);
        m_sideColumn->setFixedWidth(workspaceOverview::kSideColumnWidth + 2 * kShadow);
        // Aligned to the top, the shorter part keeps its own height instead of stretching to that
        // of the taller one.
        m_lowerLayout->setAlignment(m_listCard, Qt::AlignTop);
        m_lowerLayout->setAlignment(m_sideColumn, Qt::AlignTop);
    } else {
        m_lowerLayout->setDirection(QBoxLayout::TopToBottom);
        // setFixedWidth() set both the minimum and the maximum, so both have to be undone or the
        // stacked column would stay narrow.
        m_sideColumn->setMinimumWidth(0);
        m_sideColumn->setMaximumWidth(QWIDGETSIZE_MAX);
        m_lowerLayout->setAlignment(m_listCard, {});
        m_lowerLayout->setAlignment(m_sideColumn, {});
    }
}

// Chooses between one line and two for the title. Called when the width changes and when the texts
// do; a negative width means that none has been applied yet, so there is nothing to measure
// against.
void WorkspaceOverview::applyTitleWidth()
{
    if (m_laidOutWidth < 0)
        return;
    // Less the page's scroll bar, which stands inside the overview's width.
    const double room = m_laidOutWidth - 2 * workspaceOverview::horizontalPadding(m_laidOutWidth) - 42 - 16 - 14;
    // The 12s repeat the spacings set in build() and must change with them. They are constants
    // because the real spacing drops to 2 when stacked, and the test has to come out the same in
    // both arrangements. Texts of 400, 220 and 150 need 794, which is over 780, so they stack.
    const double whole = m_title->sizeHint().width() + 12 + m_metrics->sizeHint().width() + 12
        + m_activity->sizeHint().width();
    const bool stacked = whole > room;
    if (stacked == m_titleStacked && m_titleTexts->direction() == (stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight))
        return;
    m_titleStacked = stacked;
    m_titleTexts->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_titleTexts->setSpacing(stacked ? 2 : 12);
    m_titleTexts->setAlignment(m_title, stacked ? Qt::AlignLeft : Qt::AlignVCenter);
}

bool WorkspaceOverview::showsEmptyState() const
{
    // Asks for the card's own flag: isVisible() would also be false while the overview itself is
    // off screen.
    return !m_emptyCard->isHidden();
}

QString WorkspaceOverview::titleText() const
{
    return m_title->text();
}

QString WorkspaceOverview::metricsText() const
{
    return m_metrics->text();
}

QString WorkspaceOverview::activityText() const
{
    return m_activity->text();
}

QString WorkspaceOverview::listTotalText() const
{
    return m_listTotal->text();
}

QString WorkspaceOverview::listFooterText() const
{
    return m_listFooter->text();
}

} // namespace tovan
