/*
 * Keeps one stack of four pages (loading, failure, loaded, session) in step with a review model.
 * The model's change signals end in updateScreen, which picks the page, moves the shared header
 * widget into its slot where it has one, and creates or drops the session screen. Showing the
 * widget starts a load and a periodic recompute, and hiding it cancels both. Width changes go a
 * separate way: applyWidth asks ReviewTabRules for the insets and the column arrangement and
 * applies them to layouts that build() made once.
 */
#include "review/view/WorkspaceReviewView.h"

#include "foundation/ContinuousClock.h"
#include "review/view/ReviewPanelSurface.h"
#include "review/view/ReviewPreviewDeck.h"
#include "review/view/ReviewStatisticsPanel.h"
#include "review/view/ReviewStudyPanel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TovanTextBlock.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>

#include <chrono>
#include <cmath>

namespace tovan {

namespace workspacereviewview {
using namespace std::chrono_literals;
// The pause between two recomputes of refreshLoop; as the loop sleeps first, the first recompute
// comes one interval after the widget is shown.
constexpr auto refreshInterval = 30s;
constexpr int indicatorMargin = 18;

TextBlockStyle blockStyle(TextStyle style, SemanticColor role, FontWeight weight = FontWeight::regular, bool wraps = true)
{
    TextBlockStyle result;
    result.font = TovanFonts::font(style, weight);
    result.role = role;
    result.wraps = wraps;
    return result;
}

QColor orangeIn(ColorScheme scheme)
{
    return TovanPalette::color(SemanticColor::orange, scheme);
}

// The inline failure: the message in orange on an orange wash, with Retry in orange too.
class Banner : public QWidget {
public:
    using QWidget::QWidget;
    // The button is a child of the banner and so can only be made after it. Styling it here gives
    // it its orange at once, without waiting for a palette event.
    void setRetry(QPushButton* retry)
    {
        m_retry = retry;
        restyle();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // The orange depends on the color scheme, so the button needs a new palette when the
        // scheme changes. The wash needs no such step, because paintEvent looks the color up each
        // time.
        if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
            restyle();
    }
    void restyle()
    {
        // A palette event can arrive before setRetry has been called, or after the button is gone;
        // the QPointer is null in both cases.
        if (!m_retry)
            return;
        const QColor orange = orangeIn(colorSchemeOf(this));
        QPalette palette = m_retry->palette();
        // Leaves the button alone when it already has this orange, so that repeated palette events
        // don't set the same palette again.
        if (palette.color(QPalette::ButtonText) == orange)
            return;
        palette.setColor(QPalette::ButtonText, orange);
        m_retry->setPalette(palette);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), 10),
                         TovanPalette::withAlpha(orangeIn(colorSchemeOf(this)), 0.09));
    }

private:
    QPointer<QPushButton> m_retry;
};

// A fixed square with one symbol in orange. The color is looked up while painting, so no color is
// stored that a scheme change would make stale.
class SymbolMark : public QWidget {
public:
    SymbolMark(QString name, int size, QWidget* parent) : QWidget(parent), m_name(std::move(name))
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TovanSymbols::paint(&painter, QRectF(rect()), m_name, orangeIn(colorSchemeOf(this)));
    }

private:
    QString m_name;
};
} // namespace workspacereviewview

using namespace workspacereviewview;

// "Review", the subtitle and the counts on one line when they fit, else one under the other.
class WorkspaceReviewView::TitleRow : public QWidget {
public:
    explicit TitleRow(QWidget* parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag a layout would not ask heightForWidth, and the row could not grow when
        // its texts are stacked in a narrow window.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        m_title = new TovanTextBlock(QStringLiteral("Review"),
                                     blockStyle(TextStyle::largeTitle, SemanticColor::label, FontWeight::bold, false), this);
        m_subtitle = new TovanTextBlock(QStringLiteral("Flashcards from every notebook, ready for focused review"),
                                        subtitleStyle(true), this);
        m_counts = new TovanTextBlock({}, blockStyle(TextStyle::subheadline, SemanticColor::tertiaryLabel), this);
    }
    void setCounts(const QString& text)
    {
        // The same text keeps the cached height and spares a relayout. A new text can change both
        // the height and the one-line decision, so the cache is dropped (no real width is -1) and
        // the layout is told. place() is called directly because the row may keep its size and
        // then gets no resize event.
        if (m_counts->text() == text)
            return;
        m_counts->setText(text);
        m_cachedWidth = -1;
        updateGeometry();
        place();
    }
    QString counts() const { return m_counts->text(); }
    bool fitsOnOneLine(int width) const
    {
        // The subtitle is always measured in its one-line style, not in the style it has at the
        // moment. Otherwise the answer would depend on the arrangement now shown, and the same
        // width could give one result when stacked and another when on one line.
        return ReviewTabRules::titleRowFits(width, natural(m_title).width(),
                                            TovanTextBlock::naturalSize(m_subtitle->text(), subtitleStyle(true)).width(),
                                            natural(m_counts).width());
    }
    bool isSingleLine() const { return fitsOnOneLine(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Asked again at the same width on every relayout of the tab.
        if (width != m_cachedWidth) {
            m_cachedHeight = measuredHeight(width);
            m_cachedWidth = width;
        }
        return m_cachedHeight;
    }
    int measuredHeight(int width) const
    {
        // On one line the largest ascent is the shared baseline; each block starts at the baseline
        // minus its own ascent, and the lowest bottom is the height. For example, with ascents of
        // 30 and 12 and heights of 40 and 16, the second block runs from 18 to 34 and the row is
        // 40 high.
        if (fitsOnOneLine(width)) {
            // The subtitle's style is passed in because the block may still have its stacked
            // style: heights are asked for before place() switches it.
            const double baseline = std::max({ascent(m_title), ascent(m_subtitle, subtitleStyle(true)), ascent(m_counts)});
            double bottom = 0;
            for (auto [block, style] : {std::pair{m_title, m_title->style()}, std::pair{m_subtitle, subtitleStyle(true)},
                                        std::pair{m_counts, m_counts->style()}})
                bottom = std::max(bottom, baseline - ascent(block, style)
                                              + TovanTextBlock::heightAt(block->text(), style, width));
            return int(std::ceil(bottom));
        }
        // Must add up as place() stacks the blocks, with 6 points between them. Heights of 40, 20
        // and 16 give tops at 0, 46 and 72 and a total of 88.
        return int(std::ceil(natural(m_title).height() + 6
                             + TovanTextBlock::heightAt(m_subtitle->text(), subtitleStyle(false), width) + 6
                             + TovanTextBlock::heightAt(m_counts->text(), m_counts->style(), width)));
    }
    // The width of 800 is only a nominal one for the hint; the real height comes from
    // heightForWidth. Asking for the hint puts 800 in the cache, so the next question at another
    // width measures again.
    QSize sizeHint() const override { return QSize(800, heightForWidth(800)); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    static TextBlockStyle subtitleStyle(bool singleLine)
    {
        return singleLine ? blockStyle(TextStyle::subheadline, SemanticColor::secondaryLabel)
                          : blockStyle(TextStyle::body, SemanticColor::secondaryLabel);
    }
    static QSizeF natural(const TovanTextBlock* block)
    {
        return block->naturalSize();
    }
    static double ascent(const TovanTextBlock* block) { return ascent(block, block->style()); }
    // The block itself is not read: the overload exists so that a baseline can be computed for a
    // style the block does not have yet.
    static double ascent(const TovanTextBlock*, const TextBlockStyle& style) { return QFontMetricsF(style.font).ascent(); }

    void place()
    {
        const int w = width();
        if (fitsOnOneLine(w)) {
            // Has to come before the measuring below, since ascent(m_subtitle) and
            // natural(m_subtitle) read the style set on the block.
            m_subtitle->setStyle(subtitleStyle(true));
            // One line, aligned on the first baseline.
            const double baseline = std::max({ascent(m_title), ascent(m_subtitle), ascent(m_counts)});
            const QSizeF title = natural(m_title), subtitle = natural(m_subtitle), counts = natural(m_counts);
            m_title->setGeometry(QRectF(0, baseline - ascent(m_title), title.width(), title.height()).toAlignedRect());
            m_subtitle->setGeometry(QRectF(title.width() + 18, baseline - ascent(m_subtitle), subtitle.width(),
                                           subtitle.height())
                                        .toAlignedRect());
            // The counts sit against the right edge: in a row 800 wide, counts of 120 start at
            // 680. The subtitle follows the title at a gap of 18.
            m_counts->setGeometry(
                QRectF(w - counts.width(), baseline - ascent(m_counts), counts.width(), counts.height()).toAlignedRect());
            return;
        }
        m_subtitle->setStyle(subtitleStyle(false));
        double y = 0;
        for (TovanTextBlock* block : {m_title, m_subtitle, m_counts}) {
            // The title does not wrap, so its natural height holds at any width; the other two may
            // wrap and are measured at the full width.
            const double h = block == m_title ? natural(m_title).height() : block->heightForWidth(w);
            block->setGeometry(QRectF(0, y, w, h).toAlignedRect());
            y += h + 6;
        }
    }

    TovanTextBlock* m_title;
    TovanTextBlock* m_subtitle;
    TovanTextBlock* m_counts;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};

// The clock is not owned and must outlive the view; null means the system clock. build() has to
// run before the signals are connected and before updateScreen, as both lead to code that uses the
// pages. The closing updateScreen is needed because the model may already be past its first phase,
// with no signal to come.
WorkspaceReviewView::WorkspaceReviewView(QWidget* header, WorkspaceReviewModel* model, Workspace workspace,
                                         QList<WorkspaceNotebook> notebooks, QWidget* parent, ContinuousClock* clock)
    : QWidget(parent), m_header(header), m_model(model), m_workspace(std::move(workspace)),
      m_notebooks(std::move(notebooks)), m_clock(clock ? clock : &ContinuousClock::system())
{
    build();
    if (m_model) {
        connect(m_model, &WorkspaceReviewModel::phaseChanged, this, &WorkspaceReviewView::updateScreen);
        connect(m_model, &WorkspaceReviewModel::sessionChanged, this, &WorkspaceReviewView::updateScreen);
        connect(m_model, &WorkspaceReviewModel::effectiveChanged, this, &WorkspaceReviewView::updateScreen);
        connect(m_model, &WorkspaceReviewModel::unreadableRatingsChanged, this, &WorkspaceReviewView::updateScreen);
    }
    updateScreen();
}

WorkspaceReviewView::~WorkspaceReviewView() = default;

// The order of the tests is the rule. An open session wins, but only in a session phase; after
// that, cards win over the phase. So a failure with cards at hand gives the loaded page with its
// banner, while a failure without cards gives the failure page.
WorkspaceReviewView::Screen WorkspaceReviewView::screenFor(const WorkspaceReviewModel::Phase& phase, bool hasSession,
                                                           bool hasCards)
{
    using Case = WorkspaceReviewModel::Phase::Case;
    if (hasSession && (phase.kind == Case::studySession || phase.kind == Case::completedSession))
        return Screen::session;
    if (hasCards)
        return Screen::loaded;
    switch (phase.kind) {
    // Idle counts as loading, so the progress page is already up before the load begun by
    // showEvent has reported anything.
    case Case::idle:
    case Case::loading:
        return Screen::loading;
    case Case::failed:
        return Screen::failure;
    default:
        return Screen::loaded;
    }
}

// A plain loading phase is left out: without cards it has a page of its own, and with cards on
// screen it shows no spinner.
bool WorkspaceReviewView::showsIndicator(const WorkspaceReviewModel::Phase& phase)
{
    using Case = WorkspaceReviewModel::Phase::Case;
    return phase.kind == Case::refreshing || phase.kind == Case::syncing;
}

void WorkspaceReviewView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    m_loadingPage = new QWidget(m_pages);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(0);
    // The slots are empty layouts that mark where placeHeader puts the header. The session page
    // below gets none, so the header stays on the page it was last on and is hidden with it.
    m_loadingHeaderSlot = new QVBoxLayout;
    loading->addLayout(m_loadingHeaderSlot);
    loading->addWidget(makeProgressPage(QStringLiteral("Loading review\u2026"), m_loadingPage), 1);
    m_pages->addWidget(m_loadingPage);

    m_failurePage = new QWidget(m_pages);
    auto* failure = new QVBoxLayout(m_failurePage);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(0);
    m_failureHeaderSlot = new QVBoxLayout;
    failure->addLayout(m_failureHeaderSlot);
    m_failure = new ContentUnavailableView(QStringLiteral("Couldn\u2019t load Review"), QStringLiteral("wifi.exclamationmark"),
                                           {}, m_failurePage);
    m_failure->setAction(QStringLiteral("Retry"), [this] { retry(m_model); });
    m_failure->setToldWhenShown(true);
    failure->addWidget(m_failure, 1);
    m_pages->addWidget(m_failurePage);

    m_loadedPage = buildLoadedPage();
    m_pages->addWidget(m_loadedPage);

    m_sessionPage = new QWidget(m_pages);
    auto* session = new QVBoxLayout(m_sessionPage);
    session->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_sessionPage);
}

// The header slot lies inside the scrolled content, so here the header scrolls along with the
// body. It is kept outside m_body because applyWidth sets the side insets on the body's layout,
// and these must not narrow the header.
QWidget* WorkspaceReviewView::buildLoadedPage()
{
    auto* page = new QWidget(m_pages);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(page);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Review"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. With the horizontal bar switched off,
    // whatever is wider would be out of reach, so the body has to adapt to the width instead.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pageLayout->addWidget(m_scroll);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_loadedHeaderSlot = new QVBoxLayout;
    column->addLayout(m_loadedHeaderSlot);

    m_body = new QWidget(content);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setSpacing(int(ReviewTabRules::sectionSpacing));
    column->addWidget(m_body);
    // Takes the spare height when the content is shorter than the viewport, which keeps the body
    // at the top instead of stretching it.
    column->addStretch(1);

    m_titleRow = new TitleRow(m_body);
    m_bodyLayout->addWidget(m_titleRow);

    m_banner = new Banner(m_body);
    m_banner->setMinimumHeight(38);
    auto* banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(13, 6, 13, 6);
    banner->setSpacing(9);
    banner->addWidget(new SymbolMark(QStringLiteral("wifi.slash"), 14, m_banner), 0, Qt::AlignVCenter);
    TextBlockStyle bannerStyle = blockStyle(TextStyle::caption, SemanticColor::orange);
    m_bannerText = new TovanTextBlock({}, bannerStyle, m_banner);
    banner->addWidget(m_bannerText, 1, Qt::AlignVCenter);
    m_bannerRetry = new QPushButton(QStringLiteral("Retry"), m_banner);
    m_bannerRetry->setFlat(true);
    m_bannerRetry->setAutoDefault(false);
    m_bannerRetry->setFont(TovanFonts::font(TextStyle::caption, FontWeight::semibold));
    m_bannerRetry->setCursor(Qt::PointingHandCursor);
    connect(m_bannerRetry, &QPushButton::clicked, this, [this] { retry(m_model); });
    // The cast holds because m_banner was created as a Banner above; creating another class there
    // would break it.
    static_cast<Banner*>(m_banner)->setRetry(m_bannerRetry);
    banner->addWidget(m_bannerRetry, 0, Qt::AlignVCenter);
    m_bodyLayout->addWidget(m_banner);

    m_emptyPanel = new ReviewPanel(m_body);
    m_emptyPanel->setMinimumHeight(360);
    auto* empty = new QVBoxLayout(m_emptyPanel);
    m_emptyState = new ContentUnavailableView(
        QStringLiteral("No flashcards yet"), QStringLiteral("rectangle.stack"),
        QStringLiteral("Answer questions on the canvas and their organized notes will appear here for review."),
        m_emptyPanel);
    empty->addWidget(m_emptyState);
    m_bodyLayout->addWidget(m_emptyPanel);

    m_columns = new QWidget(m_body);
    // The direction here is only a start value; applyWidth turns it when there is room for two
    // columns.
    m_columnsLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_columns);
    m_columnsLayout->setContentsMargins(0, 0, 0, 0);
    m_columnsLayout->setSpacing(int(ReviewTabRules::sectionSpacing));
    m_left = new QWidget(m_columns);
    auto* left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(14);
    m_study = new ReviewStudyPanel(m_model, m_notebooks, m_left);
    left->addWidget(m_study);
    m_noticeRow = new QWidget(m_left);
    auto* notice = new QHBoxLayout(m_noticeRow);
    notice->setContentsMargins(4, 0, 4, 0);
    m_notice = new TovanTextBlock({}, blockStyle(TextStyle::caption, SemanticColor::tertiaryLabel), m_noticeRow);
    notice->addWidget(m_notice);
    left->addWidget(m_noticeRow);
    // Beside a taller right column this stretch takes the extra height, so the study panel and the
    // notice stay together at the top.
    left->addStretch(1);
    m_right = new QWidget(m_columns);
    auto* right = new QVBoxLayout(m_right);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(int(ReviewTabRules::sectionSpacing));
    m_statistics = new ReviewStatisticsPanel(m_model, m_right);
    right->addWidget(m_statistics);
    m_deck = new ReviewPreviewDeck(m_model, m_right);
    right->addWidget(m_deck);
    right->addStretch(1);
    m_columnsLayout->addWidget(m_left);
    // The stretch gives the right column all the width that the left one, fixed when they are side
    // by side, leaves over.
    m_columnsLayout->addWidget(m_right, 1);
    m_bodyLayout->addWidget(m_columns);

    m_scroll->setWidget(content);

    // A child of the page, not of the scrolled content, so it stays in its corner while the
    // content scrolls. It is in no layout: applyWidth places it and updateLoaded raises it above
    // the scroll area.
    m_indicator = new TovanActivitySpinner(TovanActivitySpinner::Size::small, page);
    m_indicator->hide();
    return page;
}

void WorkspaceReviewView::placeHeader(QVBoxLayout* slot)
{
    // updateScreen calls this for every change, so a header that is already in the slot is left
    // where it is and no relayout follows. A null header is allowed and leaves the slot empty.
    if (!m_header || (m_header->parentWidget() == slot->parentWidget() && slot->indexOf(m_header) >= 0))
        return;
    // Adding the header to a layout of another page gives it a new parent, and Qt hides a widget
    // whose parent changes; hence the show() after it.
    slot->addWidget(m_header);
    m_header->show();
}

void WorkspaceReviewView::updateScreen()
{
    if (!m_model)
        return;
    const WorkspaceReviewModel::Phase& phase = m_model->phase();
    const bool hasCards = !m_model->effective().cards.isEmpty();
    m_screen = screenFor(phase, m_model->session() != nullptr, hasCards);
    switch (m_screen) {
    case Screen::loading:
        placeHeader(m_loadingHeaderSlot);
        m_pages->setCurrentWidget(m_loadingPage);
        break;
    case Screen::failure:
        placeHeader(m_failureHeaderSlot);
        m_failure->setDescription(phase.failure);
        m_pages->setCurrentWidget(m_failurePage);
        // This also runs from the constructor and for changes while the tab is hidden, when the
        // failure page should not ask for focus.
        if (isVisible())
            m_failure->setFocus(Qt::OtherFocusReason);
        break;
    case Screen::loaded:
        placeHeader(m_loadedHeaderSlot);
        // Filled before the page is made current, so it does not appear for a moment with old
        // counts or an old notice.
        updateLoaded();
        m_pages->setCurrentWidget(m_loadedPage);
        break;
    case Screen::session:
        // The same session keeps its view, and with it the focus and any flip in progress, however
        // many signals arrive. Only a different session object gets a new one.
        if (!m_sessionView || m_sessionView->model() != m_model->session()) {
            delete m_sessionView;
            QPointer<WorkspaceReviewModel> model = m_model;
            m_sessionView = new WorkspaceReviewSessionView(
                m_model->session(), m_workspace,
                [model](bool skipSync) -> QCoro::Task<void> {
                    if (model)
                        co_await model->endStudySession(skipSync);
                },
                m_sessionPage, m_clock);
            m_sessionPage->layout()->addWidget(m_sessionView);
        }
        m_pages->setCurrentWidget(m_sessionPage);
        break;
    }
    // The view that asks for the end of a session through its callback may be this very one, with
    // its own code still running. It is therefore hidden now and deleted later from the event
    // loop, and the pointer is cleared so that the next session builds a new view.
    if (m_screen != Screen::session && m_sessionView) {
        m_sessionView->hide();
        m_sessionView->deleteLater();
        m_sessionView = nullptr;
    }
}

void WorkspaceReviewView::updateLoaded()
{
    const WorkspaceReviewModel::Phase& phase = m_model->phase();
    const EffectiveWorkspaceReview& effective = m_model->effective();
    const bool hasCards = !effective.cards.isEmpty();
    m_titleRow->setCounts(ReviewTabRules::countsLine(m_model->dueCards().size(), effective.cards.size()));
    // A failure gets here only when there are cards, since screenFor sends one without cards to
    // the failure page. The cards stay usable under the banner.
    const bool failed = phase.kind == WorkspaceReviewModel::Phase::Case::failed;
    m_banner->setVisible(failed);
    if (failed)
        m_bannerText->setText(phase.failure);
    m_emptyPanel->setVisible(!hasCards);
    m_columns->setVisible(hasCards);
    std::optional<QString> notice = ReviewTabRules::noticeLine(effective);
    // The text about unreadable ratings goes first and the other notice follows after a space.
    // With one of them there is no stray space, and with neither the optional stays empty and the
    // row is hidden.
    if (m_model->hasUnreadableRatings())
        notice = WorkspaceReviewModel::unreadableRatingsText + (notice ? QStringLiteral(" ") + *notice : QString());
    m_notice->setText(notice.value_or(QString()));
    m_noticeRow->setVisible(notice.has_value());
    m_indicator->setVisible(showsIndicator(phase));
    m_indicator->raise();
}

void WorkspaceReviewView::setNotebooks(QList<WorkspaceNotebook> notebooks)
{
    m_notebooks = std::move(notebooks);
    m_study->setNotebooks(m_notebooks);
    // A load is started only on screen and only if the key differs from that of the last one
    // started. Off screen the new list is just stored, and the next showEvent loads it.
    if (m_onScreen && loadingKey() != m_runningKey)
        startLoading();
}

void WorkspaceReviewView::retry(QPointer<WorkspaceReviewModel> model)
{
    // The model is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda at the first suspension. The task
    // is not held in m_loading, so hiding the tab does not cancel a retry through that slot.
    async::detach([](QPointer<WorkspaceReviewModel> model) -> QCoro::Task<void> {
        if (!model)
            co_return;
        // Comes before the load, so that the request starts without a remembered revision. The
        // load is also called with true here, where loadTask passes false.
        model->clearLoadedRevision();
        co_await model->load(model->notebooks(), true);
    }(std::move(model)));
}

QCoro::Task<void> WorkspaceReviewView::loadTask(QPointer<WorkspaceReviewModel> model, QList<WorkspaceNotebook> notebooks)
{
    if (model)
        co_await model->load(std::move(notebooks), false);
}

void WorkspaceReviewView::startLoading()
{
    // A new key supersedes the load before it: only its end still counts.
    const async::TaskSlot::Ticket ticket = m_loading.begin();
    // Stored when the load starts, not when it ends, so that setNotebooks does not start a second
    // load for the same key while the first still runs.
    m_runningKey = loadingKey();
    const QUuid token = ticket.token;
    // An exception only closes the slot, just as a normal end does. What the user sees of a
    // failure comes from the model's phase.
    async::start(this, loadTask(m_model, m_notebooks), [this, token] { m_loading.finish(token); },
                 [this, token](std::exception_ptr) { m_loading.finish(token); });
}

void WorkspaceReviewView::startRefreshLoop()
{
    const async::TaskSlot::Ticket ticket = m_refresh.begin();
    // The loop gets a guarded pointer to the view because it can wake after the view has been
    // destroyed.
    async::start(this, refreshLoop(QPointer<WorkspaceReviewView>(this), m_clock, ticket.stop), [] {},
                 [](std::exception_ptr) {});
}

QCoro::Task<void> WorkspaceReviewView::refreshLoop(QPointer<WorkspaceReviewView> self, ContinuousClock* clock,
                                                   std::stop_token stop)
{
    while (!stop.stop_requested()) {
        try {
            // A sleep that ends by throwing is not treated as an error here; the check after it
            // decides whether the loop was told to stop.
            co_await async::sleep(*clock, refreshInterval, stop);
        } catch (...) {
        }
        // Both can have changed during the sleep, so they are checked again before the view is
        // touched.
        if (stop.stop_requested() || !self)
            co_return;
        self->recompute();
    }
}

void WorkspaceReviewView::recompute()
{
    // While a session is open its ratings own the review; the next tick after it ends catches up.
    if (!m_model || m_model->session())
        return;
    // Works from the dashboard and the pending events the model already holds and changes only the
    // time and the calendar, so no load is needed for the review to follow the clock.
    m_model->setEffective(m_model->makeEffectiveReview(m_model->dashboard(), m_model->effective().pendingEvents,
                                                       m_model->currentTime(), m_model->currentCalendar()));
}

void WorkspaceReviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. hideEvent skips them too, so minimizing neither stops the loop nor causes a new
    // load. m_onScreen prevents a second start without a hide in between.
    if (event->spontaneous() || m_onScreen)
        return;
    m_onScreen = true;
    startLoading();
    startRefreshLoop();
    applyWidth();
}

void WorkspaceReviewView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    m_onScreen = false;
    m_loading.cancel();
    m_refresh.cancel();
    // No load is current any more; the next showEvent starts one whatever the key was.
    m_runningKey.clear();
}

void WorkspaceReviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void WorkspaceReviewView::applyWidth()
{
    m_layout = ReviewTabRules::bodyLayout(width());
    const int inset = int(m_layout.horizontalInset);
    m_bodyLayout->setContentsMargins(inset, int(ReviewTabRules::topInset), inset, int(ReviewTabRules::bottomInset));
    if (m_layout.sideBySide) {
        m_columnsLayout->setDirection(QBoxLayout::LeftToRight);
        // A fixed width sets both the minimum and the maximum. That is why the stacked case has to
        // reset both, or the column would keep its old width after the window narrows.
        m_left->setFixedWidth(int(std::round(m_layout.leftColumnWidth)));
    } else {
        m_columnsLayout->setDirection(QBoxLayout::TopToBottom);
        m_left->setMinimumWidth(0);
        m_left->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    const QSize hint = m_indicator->sizeHint();
    // The page fills the whole view, so the view's width can be used for the page's child. At a
    // width of 1000, a spinner 16 wide starts at 966 and ends 18 short of the edge.
    m_indicator->setGeometry(width() - indicatorMargin - hint.width(), indicatorMargin, hint.width(),
                             hint.height());
}

bool WorkspaceReviewView::isTitleRowSingleLine() const
{
    return m_titleRow->isSingleLine();
}

QString WorkspaceReviewView::countsText() const
{
    return m_titleRow->counts();
}

bool WorkspaceReviewView::isIndicatorShown() const
{
    // isHidden reads the widget's own flag, so the answer also holds when the window is not shown.
    // The flag outlasts a change of page, as only updateLoaded sets it; hence the test of the
    // screen.
    return m_screen == Screen::loaded && !m_indicator->isHidden();
}

bool WorkspaceReviewView::isBannerShown() const
{
    return m_screen == Screen::loaded && !m_banner->isHidden();
}

QString WorkspaceReviewView::bannerMessage() const
{
    // The text is replaced only by a new failure, so the last message is still returned once the
    // banner is hidden; isBannerShown tells whether it is current.
    return m_bannerText->text();
}

std::optional<QString> WorkspaceReviewView::noticeText() const
{
    // The notice row sits inside the columns, and its own flag does not tell that its parent is
    // hidden. With a notice but no cards the row counts as not hidden, so the columns have to be
    // tested as well.
    if (m_screen != Screen::loaded || m_columns->isHidden() || m_noticeRow->isHidden())
        return std::nullopt;
    return m_notice->text();
}

bool WorkspaceReviewView::isEmptyStateShown() const
{
    return m_screen == Screen::loaded && !m_emptyPanel->isHidden();
}

} // namespace tovan
