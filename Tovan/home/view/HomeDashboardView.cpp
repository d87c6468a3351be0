/*
 * Shows the page that fits the model's state: loading, failure or the scrolled dashboard, below
 * the header and an optional notice. The stateChanged signal leads to applyState, which clears the
 * old notice and failure page and picks the new page; a loaded state goes on to buildLoaded, which
 * makes the whole content anew. Resizing takes a lighter path: the existing tiles and cards are
 * placed again by arrange, and only when the column count or card arrangement changes. buildLoaded
 * must set the holders, tiles and cards before arrange runs.
 */
#include "home/view/HomeDashboardView.h"

#include "foundation/CountedNoun.h"
#include "home/model/HomeDashboardLayout.h"
#include "home/model/HomeRecentWorkspaceRow.h"
#include "home/view/ActivityCalendar.h"
#include "home/view/EqualHeightColumns.h"
#include "home/view/HomeRecentWorkspaceRowView.h"
#include "home/view/StatTile.h"
#include "home/view/TovanRouteHeader.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TabOrder.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tovan {

namespace hd = homeDashboard;

namespace {

// The focus text over a yellow highlighter stroke, slightly tilted.
class HighlightedLabel : public ToneLabel {
public:
    HighlightedLabel(const QString& text, QWidget* parent)
        : ToneLabel(text, SemanticColor::label, TovanFonts::font(15, FontWeight::bold), parent)
    {
        // The 2 points below lift the text a little above the lower edge of the stroke.
        setContentsMargins(0, 0, 0, 2);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The stroke is the bottom 7 points across the full width: in a label 25 high it runs from
        // 18 to 25.
        const QRectF mark(0, height() - 7 - 2 + 2, width(), 7);
        // Moving the origin to the stroke's centre and back makes it turn about its middle. On a
        // 300-wide label each end then shifts by about 1.8; turned about the left corner, the
        // right end alone would rise by about 3.7.
        p.translate(mark.center());
        p.rotate(-0.7);
        p.translate(-mark.center());
        p.setPen(Qt::NoPen);
        p.setBrush(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::yellow, colorSchemeOf(this)), 0.45));
        p.drawRoundedRect(mark, 3.5, 3.5);
        // ToneLabel's painting needs a painter on the same widget, so this one has to be finished
        // before the text is drawn over the stroke.
        p.end();
        ToneLabel::paintEvent(event);
    }
};

} // namespace

HomeDashboardView::HomeDashboardView(HomeDashboardModel* model, const QString& accountName, Actions actions,
                                     QWidget* parent)
    : QWidget(parent), m_model(model), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("homeDashboardView"));
    // The view takes ownership: the model is destroyed with it, and a caller must not delete it or
    // share it with a view that lives longer.
    m_model->setParent(this);
    m_top = new QVBoxLayout(this);
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->setSpacing(0);
    m_bannerHolder = new QWidget(this);
    auto* bannerLayout = new QVBoxLayout(m_bannerHolder);
    bannerLayout->setContentsMargins(32, 8, 32, 0);
    m_bannerHolder->hide();
    m_top->addWidget(m_bannerHolder);

    m_header = new TovanRouteHeader(HomeNavigationTab::home, 0, this);
    // The refresh callback is handed to other objects that may hold it after the model is gone, so
    // it checks a weak pointer instead of keeping a raw one.
    QPointer<HomeDashboardModel> weak(m_model);
    const auto refresh = [weak] {
        if (weak)
            weak->refresh();
    };
    // A caller that supplies wireHeader sets up the header alone; navigate is then not passed to
    // it here, though the cards still use it.
    if (m_actions.wireHeader) {
        m_actions.wireHeader(m_header, refresh);
    } else {
        TovanRouteHeader::Actions header;
        header.header.refresh = refresh;
        header.navigate = m_actions.navigate;
        m_header->setActions(std::move(header));
    }
    m_header->setNames(accountName, std::nullopt);
    m_top->addWidget(m_header);

    auto* bodyHolder = new QWidget(this);
    m_body = new QStackedLayout(bodyHolder);
    m_top->addWidget(bodyHolder, 1);

    m_loading = new QWidget(bodyHolder);
    m_loading->setObjectName(QStringLiteral("homeLoading"));
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addStretch(1);
    auto* spinner = new TovanActivitySpinner(TovanActivitySpinner::Size::small, m_loading);
    loadingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* loadingLabel = new ToneLabel(QStringLiteral("Loading your home…"), SemanticColor::secondaryLabel,
                                       TovanFonts::font(TextStyle::body), m_loading);
    loadingLayout->addWidget(loadingLabel, 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    m_body->addWidget(m_loading);

    m_scroll = new QScrollArea(bodyHolder);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Home"));
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so there is no sideways scrolling and anything
    // wider would be cut off.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page is the window's own colour: neither the viewport nor the content fills it again.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body->addWidget(m_scroll);

    connect(m_model, &HomeDashboardModel::stateChanged, this, &HomeDashboardView::applyState);
    // The signal reports only later changes, so the state the model already has must be applied
    // once by hand.
    applyState();
}

QString HomeDashboardView::shownState() const
{
    // The answer comes from the model, not from the page on top of the stack.
    switch (m_model->state().kind) {
    case HomeDashboardModel::State::Kind::loading: return QStringLiteral("loading");
    case HomeDashboardModel::State::Kind::loaded: return QStringLiteral("loaded");
    case HomeDashboardModel::State::Kind::failed: return QStringLiteral("failed");
    case HomeDashboardModel::State::Kind::forbidden: return QStringLiteral("forbidden");
    }
    return {};
}

void HomeDashboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loading begins when the view is shown, not when it is built. This runs for each show event,
    // so start() can be called more than once on the same model.
    m_model->start();
}

void HomeDashboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double width = this->width();
    m_header->setEdgeToEdgeInset(hd::pageInset(width));
    m_header->setWindowWidth(width);
    const int inset = static_cast<int>(hd::pageInset(width));
    m_bannerHolder->layout()->setContentsMargins(inset, 8, inset, 0);
    const double content = hd::contentWidth(width);
    // m_content is null until the first loaded state. The placing is redone only when a breakpoint
    // is crossed; otherwise new margins are enough, which keeps a drag of the window edge cheap.
    if (m_content && (hd::statColumns(content) != m_builtColumns || hd::cardsSideBySide(content) != m_builtSideBySide))
        relayout();
    else if (m_content)
        m_content->layout()->setContentsMargins(inset, 0, inset, 12);
}

void HomeDashboardView::relayout()
{
    if (m_content)
        arrange();
}

// Places the built tiles and cards for the current width. Only layouts are made again: a window
// resize moves the same widgets instead of shaping every text anew.
void HomeDashboardView::arrange()
{
    // The view's own width is used because new content is not in the scroll area yet when
    // buildLoaded calls this, and has no useful width.
    const double width = this->width();
    const int inset = static_cast<int>(hd::pageInset(width));
    const double contentWidth = hd::contentWidth(width);
    // These two values are what resizeEvent compares with, so they must be stored on each pass or
    // it would go on placing again.
    m_builtColumns = hd::statColumns(contentWidth);
    m_builtSideBySide = hd::cardsSideBySide(contentWidth);
    m_content->layout()->setContentsMargins(inset, 0, inset, 12);

    // Deleting a layout leaves its widgets where they are, children of the holder.
    delete m_statsHolder->layout();
    // A widget holds one layout at a time, so the old one must be gone before this line. New
    // content has none yet, and deleting null does nothing.
    auto* stats = new QGridLayout(m_statsHolder);
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setHorizontalSpacing(static_cast<int>(hd::kStatSpacing));
    stats->setVerticalSpacing(static_cast<int>(hd::kStatSpacing));
    // Tiles fill row by row: with four columns tile 5 lands in row 1, column 1, and with two
    // columns in row 2, column 1.
    for (int i = 0; i < m_tiles.size(); ++i)
        stats->addWidget(m_tiles[i], i / m_builtColumns, i % m_builtColumns);
    // Equal stretch keeps the columns level in width whatever the tiles' own hints are.
    for (int c = 0; c < m_builtColumns; ++c)
        stats->setColumnStretch(c, 1);

    delete m_cardsHolder->layout();
    // Side by side, the two cards share one height, and the stretch at the end of each takes up
    // the difference. Stacked, each can keep the height it needs.
    if (m_builtSideBySide) {
        auto* pair = new EqualHeightColumns(hd::kSectionSpacing, m_cardsHolder);
        pair->addWidget(m_recentCard);
        pair->addWidget(m_questionsCard);
    } else {
        auto* stack = new QVBoxLayout(m_cardsHolder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(static_cast<int>(hd::kSectionSpacing));
        stack->addWidget(m_recentCard);
        stack->addWidget(m_questionsCard);
    }
}

void HomeDashboardView::applyState()
{
    using K = HomeDashboardModel::State::Kind;
    const auto& state = m_model->state();
    if (m_banner) {
        // This can run inside the notice's own Retry click, if the refresh changes the state at
        // once. Deferred deletion keeps the button alive until its handler has returned.
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    // A hidden holder takes no room in the column; left visible, its top margin would show as a
    // gap above the header.
    m_bannerHolder->hide();
    if (m_failure) {
        // The page leaves the stack at once, while its deletion waits for the event loop for the
        // same reason as the notice's.
        m_body->removeWidget(m_failure);
        m_failure->deleteLater();
        m_failure = nullptr;
    }
    QPointer<HomeDashboardModel> weak(m_model);
    const auto reload = [weak] {
        if (weak)
            weak->refresh();
    };
    switch (state.kind) {
    // Loading and failure return early: the content last built stays in the scroll area, and
    // m_toldMessage keeps its value.
    case K::loading: m_body->setCurrentWidget(m_loading); return;
    case K::failed:
    case K::forbidden: {
        const bool forbidden = state.kind == K::forbidden;
        // Only a plain failure shows the model's own text; the forbidden page has fixed wording.
        m_failure = homeFailureView(forbidden ? QStringLiteral("Home unavailable") : QStringLiteral("Couldn’t load Tovan"),
                                    forbidden ? QStringLiteral("Your account no longer has access to this content.")
                                              : state.failure,
                                    forbidden, reload, this);
        m_body->addWidget(m_failure);
        m_body->setCurrentWidget(m_failure);
        // Focus goes to the retry button once its page is on top, so the keyboard can use it
        // straight away. The forbidden page is given no action to focus.
        if (!forbidden && m_failure->actionButton())
            m_failure->actionButton()->setFocus();
        return;
    }
    case K::loaded: break;
    }
    if (state.message) {
        m_banner = new HomeNoticeBanner(*state.message, reload, m_bannerHolder);
        m_bannerHolder->layout()->addWidget(m_banner);
        m_bannerHolder->show();
        // Made again with every state: told only when its text is new.
        if (state.message != m_toldMessage)
            TovanAnnouncer::shared().announce(m_banner, *state.message);
    }
    // A loaded state without a message clears this, so the same text is announced again if it
    // comes back later. Two loaded states in a row with the same text announce it once.
    m_toldMessage = state.message;
    // From here on a loaded state is taken to carry a dashboard; the model must not report loaded
    // without one.
    m_header->setWorkspaceCount(static_cast<int>(state.dashboard->workspaces.size()));
    buildLoaded(*state.dashboard, state.refreshing);
    m_body->setCurrentWidget(m_scroll);
    // The notice is drawn over the header: its Retry comes first for Tab too, then the header and
    // the page (made after it).
    tabOrder::arrange({m_bannerHolder, m_header, m_scroll});
}

void HomeDashboardView::buildLoaded(const HomeDashboard& dashboard, bool refreshing)
{
    // Read before the swap, because new content starts at the top and a refresh would otherwise
    // throw the reader back there.
    const int scrollY = m_scroll->verticalScrollBar()->value();

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(static_cast<int>(hd::kSectionSpacing));

    column->addWidget(greetingBlock(dashboard, refreshing, content));

    m_statsHolder = new QWidget(content);
    // This only drops the pointers. The old tiles belong to the old content and are deleted with
    // it further down.
    m_tiles.clear();
    for (const auto& tile : hd::statTiles(dashboard.stats))
        m_tiles << new StatTile(tile, m_statsHolder);
    column->addWidget(m_statsHolder);

    m_cardsHolder = new QWidget(content);
    // Both cards are children of the holder but in no layout yet; arrange decides whether they
    // stand side by side or stacked.
    m_recentCard = recentWorkspacesCard(dashboard, m_cardsHolder);
    m_questionsCard = new RecentQuestionsCard(dashboard.questions, m_actions.navigate, m_cardsHolder);
    column->addWidget(m_cardsHolder);

    column->addWidget(new SavedForLaterCard(dashboard.savedLater, m_actions.navigate, content));
    column->addSpacing(10);
    column->addWidget(new ActivityCalendar(dashboard.activity, dashboard.stats.questions, dashboard.stats.questionsThisWeek,
                                           dashboard.activityInsight, content));
    column->addStretch(1);

    // Taking the old content out first hands its ownership back. setWidget would delete it on the
    // spot, perhaps while one of its buttons is still handling the click that led here.
    QWidget* old = m_scroll->takeWidget();
    m_content = content;
    // This works on m_content, so it follows that assignment. It comes before setWidget so that
    // the scroll area receives content whose layouts are complete.
    arrange();
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // set by setWidget
    if (old)
        old->deleteLater();
    // The scroll bar keeps the value within its range, so shorter content ends up at its last
    // position.
    m_scroll->verticalScrollBar()->setValue(scrollY);
}

QWidget* HomeDashboardView::greetingBlock(const HomeDashboard& dashboard, bool refreshing, QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("greetingBlock"));
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 12, 0, 0);
    lines->setSpacing(9);

    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(8);
    auto* today = new ToneLabel(dashboard.today, SemanticColor::tertiaryLabel, TovanFonts::font(TextStyle::headline), block);
    today->setObjectName(QStringLiteral("todayLine"));
    dateRow->addWidget(today);
    // A refresh leaves the loaded page in place, and this small spinner beside the date is its
    // only sign within the content.
    if (refreshing) {
        auto* spinner = new TovanActivitySpinner(TovanActivitySpinner::Size::mini, block);
        spinner->setObjectName(QStringLiteral("refreshingIndicator"));
        spinner->setAccessibleName(QStringLiteral("Refreshing home"));
        dateRow->addWidget(spinner, 0, Qt::AlignVCenter);
    }
    dateRow->addStretch(1);
    lines->addLayout(dateRow);

    auto* greeting = new ToneLabel(dashboard.greeting + QStringLiteral(", ") + dashboard.userName, SemanticColor::label,
                                   TovanFonts::font(28, FontWeight::bold, FontDesign::rounded), block);
    greeting->setObjectName(QStringLiteral("greeting"));
    lines->addWidget(greeting);

    auto* focusRow = new QHBoxLayout;
    focusRow->setSpacing(0);
    // A dashboard without a focus gets the placeholder instead, with no count of open questions.
    if (const auto focus = hd::todaysFocus(dashboard)) {
        auto* lead = new ToneLabel(QStringLiteral("Today’s focus: "), SemanticColor::secondaryLabel, TovanFonts::font(15), block);
        // first() needs a workspace in the list, so this line relies on todaysFocus giving a value
        // only when there is one.
        auto* mark = new HighlightedLabel(*focus + QStringLiteral(" in ") + dashboard.workspaces.first().name, block);
        mark->setObjectName(QStringLiteral("focusText"));
        auto* dot = new ToneLabel(QStringLiteral(" · "), SemanticColor::secondaryLabel, TovanFonts::font(15), block);
        const qint64 open = hd::openQuestionCount(dashboard);
        // The number is a label of its own so that it alone is red; the noun after it is chosen
        // from the same count.
        auto* count = new ToneLabel(QString::number(open), SemanticColor::red, TovanFonts::font(15), block);
        count->setObjectName(QStringLiteral("openCount"));
        auto* tail = new ToneLabel(QStringLiteral(" open ") + pluralNoun(open, QStringLiteral("question"), QStringLiteral("questions")),
                                   SemanticColor::secondaryLabel, TovanFonts::font(15), block);
        // The labels differ in weight and margins, so they are lined up by baseline to read as one
        // sentence.
        for (QWidget* w : std::initializer_list<QWidget*>{lead, mark, dot, count, tail})
            focusRow->addWidget(w, 0, Qt::AlignBaseline);
    } else {
        auto* placeholder = new ToneLabel(QStringLiteral("Today’s focus: start your first question"),
                                          SemanticColor::secondaryLabel, TovanFonts::font(TextStyle::title3), block);
        placeholder->setObjectName(QStringLiteral("focusPlaceholder"));
        focusRow->addWidget(placeholder);
    }
    focusRow->addStretch(1);
    lines->addLayout(focusRow);
    return block;
}

QWidget* HomeDashboardView::recentWorkspacesCard(const HomeDashboard& dashboard, QWidget* parent)
{
    auto* card = new DashboardCardSurface(parent);
    card->setObjectName(QStringLiteral("recentWorkspacesCard"));
    // A local copy lets the lambda work without capturing the view.
    HomeNavigate navigate = m_actions.navigate;
    QWidget* header = dashboardSectionHeader(QStringLiteral("Recent workspaces"), QStringLiteral("View all"), [navigate] {
        if (navigate)
            navigate(HomeDestination::workspaces());
    }, card);
    header->setContentsMargins(18, 18, 18, 18);
    card->content()->addWidget(header);
    card->content()->addWidget(new DashboardDivider(card));
    // The list is capped at kRecentWorkspaceRows; the others are reached through "View all".
    const auto rows = HomeRecentWorkspaceRow::rows(dashboard.workspaces, hd::kRecentWorkspaceRows);
    for (int i = 0; i < rows.size(); ++i) {
        auto* row = new HomeRecentWorkspaceRowView(rows[i], navigate, card);
        row->setProperty("rowID", rows[i].id());
        card->content()->addWidget(row);
        if (i + 1 < rows.size())
            card->content()->addWidget(new DashboardDivider(card));
    }
    // Keeps the rows at the top when the questions card beside this one is taller.
    card->content()->addStretch(1);
    return card;
}

} // namespace tovan
