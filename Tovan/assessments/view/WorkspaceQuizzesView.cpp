/*
 * Shows the assessments tab as one of three screens (loading, failure or list), chosen from the
 * model's phase and whether it has a snapshot. The model's signals lead to refresh(), which
 * rebuilds the page only when the screen changes and otherwise updates the widgets in place. One
 * header widget outlives the pages and is moved from each to the next. The list screen stacks
 * heading, stale notice and working area in a scroll area, and the tab's width decides whether
 * builder and rows stand side by side. Scrolling to a deep-linked row is put off by one event loop
 * turn, and a newer request cancels one still waiting.
 */
#include "assessments/view/WorkspaceQuizzesView.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "assessments/view/QuizBuilderView.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "foundation/Async.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace tovan {

namespace {
namespace workspacequizzesview_detail {

const QString kTitle = QStringLiteral("Quizzes & tests");
const QString kSubtitle = QStringLiteral("Grounded practice from your notes, sources, and first-principles map.");
constexpr int kRowSpacing = 18;
constexpr int kColumnSpacing = 6;
constexpr int kBusyInset = 18;

QFont countsFont()
{
    QFont font = TovanFonts::font(TextStyle::subheadline);
    return font;
}

// The tab column grows to its content's height for the scroll area's width.
class TabContent : public QWidget {
public:
    using QWidget::QWidget;
};

} // namespace workspacequizzesview_detail
} // namespace


// ---- Heading ---------------------------------------------------------------------------------------

QuizzesHeading::QuizzesHeading(QWidget* parent) : QWidget(parent)
{
    // The three labels are in no layout: place() sets their geometry by hand, because a shared
    // baseline and a switch from row to column are needed.
    m_title = new QuizLabel(workspacequizzesview_detail::kTitle, TovanFonts::font(TextStyle::largeTitle, FontWeight::bold), SemanticColor::label, this);
    m_subtitle = new QuizLabel(workspacequizzesview_detail::kSubtitle, TovanFonts::font(TextStyle::subheadline), SemanticColor::secondaryLabel, this);
    m_counts = new QuizLabel(QString(), workspacequizzesview_detail::countsFont(), SemanticColor::tertiaryLabel, this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the enclosing layout ask heightForWidth(), since the heading is taller once it no
    // longer fits on one row.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A longer text can turn the row into a column, so the parent layout is told of a possible new
// height. The labels are also placed at once, because no resize event comes if the heading's size
// stays the same.
void QuizzesHeading::setCounts(const QString& counts)
{
    if (counts == m_counts->text())
        return;
    m_counts->setText(counts);
    updateGeometry();
    place(width());
}

QString QuizzesHeading::counts() const { return m_counts->text(); }

// Tells whether title, subtitle and counts fit side by side. With advances of 240, 430 and 100 the
// row needs 240 + 18 + 430 + 18 + 100 = 806, so 806 fits and 805 becomes a column.
bool QuizzesHeading::rowFits(int width) const
{
    // The row's font is asked for by style, not read from m_subtitle, which carries the larger
    // column style after a column layout. Reading it there would make the answer depend on the
    // previous layout.
    const QFont subheadline = TovanFonts::font(TextStyle::subheadline);
    const int needed = QFontMetrics(m_title->font()).horizontalAdvance(workspacequizzesview_detail::kTitle) + workspacequizzesview_detail::kRowSpacing
                     + QFontMetrics(subheadline).horizontalAdvance(workspacequizzesview_detail::kSubtitle) + workspacequizzesview_detail::kRowSpacing
                     + QFontMetrics(m_counts->font()).horizontalAdvance(m_counts->text());
    return needed <= width;
}

// Must follow the same arrangement as place(), or the labels would overflow the height granted or
// leave a gap. A row is as high as the title; a column adds up its parts, so heights of 32, 40 and
// 18 give 32 + 6 + 40 + 6 + 18 = 102.
int QuizzesHeading::heightForWidth(int width) const
{
    const int title = QFontMetrics(m_title->font()).height();
    if (rowFits(width))
        return title;
    const QFont body = TovanFonts::font(TextStyle::body);
    // Measures the wrapped subtitle in the body style that place() uses for the column. The width
    // is kept at 1 or more, and 10000 is just a height large enough not to limit the wrapping.
    const int subtitleHeight = QFontMetrics(body).boundingRect(QRect(0, 0, std::max(1, width), 10000),
                                                               Qt::TextWordWrap, workspacequizzesview_detail::kSubtitle).height();
    return title + workspacequizzesview_detail::kColumnSpacing + subtitleHeight + workspacequizzesview_detail::kColumnSpacing + QFontMetrics(m_counts->font()).height();
}

// The width is exactly what rowFits() asks for, so the preferred shape is the single row and the
// height is the title's.
QSize QuizzesHeading::sizeHint() const
{
    const int width = QFontMetrics(m_title->font()).horizontalAdvance(workspacequizzesview_detail::kTitle) + workspacequizzesview_detail::kRowSpacing
                    + QFontMetrics(TovanFonts::font(TextStyle::subheadline)).horizontalAdvance(workspacequizzesview_detail::kSubtitle) + workspacequizzesview_detail::kRowSpacing
                    + QFontMetrics(m_counts->font()).horizontalAdvance(m_counts->text());
    return {width, heightForWidth(width)};
}

QSize QuizzesHeading::minimumSizeHint() const { return {200, heightForWidth(200)}; }

void QuizzesHeading::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(width());
}

// Lays the labels out for the given width. The subtitle's font and wrapping are set again on both
// paths, because the previous call may have left those of the other arrangement.
void QuizzesHeading::place(int width)
{
    m_row = rowFits(width);
    const QFontMetrics titleMetrics(m_title->font());
    if (m_row) {
        m_subtitle->setFont(TovanFonts::font(TextStyle::subheadline));
        m_subtitle->setWordWrap(false);
        const QFontMetrics subMetrics(m_subtitle->font());
        const QFontMetrics countMetrics(m_counts->font());
        // On the title's first baseline.
        const int baseline = titleMetrics.ascent();
        const int titleWidth = titleMetrics.horizontalAdvance(workspacequizzesview_detail::kTitle);
        m_title->setGeometry(0, 0, titleWidth + 2, titleMetrics.height());
        const int subWidth = subMetrics.horizontalAdvance(workspacequizzesview_detail::kSubtitle);
        // The top is the baseline less the font's own ascent, so the smaller text sits on the
        // title's line: with ascents of 30 and 12 it starts at y = 18.
        m_subtitle->setGeometry(titleWidth + workspacequizzesview_detail::kRowSpacing, baseline - subMetrics.ascent(), subWidth + 2, subMetrics.height());
        const int countWidth = countMetrics.horizontalAdvance(m_counts->text());
        // Set against the right edge: x and width add up to the full width, and the space left
        // over falls between subtitle and counts.
        m_counts->setGeometry(width - countWidth - 1, baseline - countMetrics.ascent(), countWidth + 1, countMetrics.height());
        return;
    }
    // Font and wrapping come first, because the height used below is asked of the label itself.
    m_subtitle->setFont(TovanFonts::font(TextStyle::body));
    m_subtitle->setWordWrap(true);
    int y = 0;
    m_title->setGeometry(0, y, width, titleMetrics.height());
    y += titleMetrics.height() + workspacequizzesview_detail::kColumnSpacing;
    const int subHeight = m_subtitle->heightForWidth(width);
    m_subtitle->setGeometry(0, y, width, subHeight);
    y += subHeight + workspacequizzesview_detail::kColumnSpacing;
    m_counts->setGeometry(0, y, width, QFontMetrics(m_counts->font()).height());
}

// ---- Stale notice ----------------------------------------------------------------------------------

QuizzesStaleNotice::QuizzesStaleNotice(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quizzesStaleNotice"));
    setMinimumHeight(38);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(13, 0, 13, 0);
    layout->setSpacing(9);
    m_icon = new QLabel(this);
    m_message = new QLabel(this);
    // Plain text keeps a message that contains markup characters from being read as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(TovanFonts::font(TextStyle::caption));
    m_retry = new QPushButton(QStringLiteral("Retry"), this);
    m_retry->setFlat(true);
    m_retry->setFont(TovanFonts::font(TextStyle::caption, FontWeight::semibold));
    m_retry->setAutoDefault(false);
    applyPointingHandCursor(m_retry);
    // Signal to signal: the notice does no reloading itself, its owner decides what a retry does.
    connect(m_retry, &QPushButton::clicked, this, &QuizzesStaleNotice::retry);
    layout->addWidget(m_icon);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_retry);
    refreshLook();
}

void QuizzesStaleNotice::setMessage(const QString& message) { m_message->setText(message); }
QString QuizzesStaleNotice::message() const { return m_message->text(); }

// Colours are fixed into the icon's pixmap and the children's palettes, so all of them are made
// again here whenever the palette changes, and once from the constructor.
void QuizzesStaleNotice::refreshLook()
{
    const QColor orange = quizLook::role(SemanticColor::orange, this);
    m_icon->setPixmap(TovanSymbols::pixmap(QStringLiteral("wifi.slash"), orange, 13));
    // The label draws its text with WindowText and the button with ButtonText; setting both roles
    // on both lets one loop serve them.
    for (QWidget* w : {static_cast<QWidget*>(m_message), static_cast<QWidget*>(m_retry)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, orange);
        p.setColor(QPalette::ButtonText, orange);
        w->setPalette(p);
    }
}

void QuizzesStaleNotice::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        // Setting the children's palettes sends no change to this widget, so there is no loop.
        refreshLook();
    }
    QWidget::changeEvent(event);
}

void QuizzesStaleNotice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 10), quizLook::role(SemanticColor::orange, this, 0.09));
}

// ---- Tab -------------------------------------------------------------------------------------------

WorkspaceQuizzesView::WorkspaceQuizzesView(QWidget* header, WorkspaceQuizzesModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_header(header), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("workspaceQuizzesView"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // buildScreen() puts the header into each page without asking whether there is one, so an
    // empty widget takes the place of a null argument.
    if (!m_header)
        m_header = new QWidget(this);
    // A child of the tab itself and in no layout, so it floats over the page and survives a change
    // of screen.
    m_busy = new TovanActivitySpinner(TovanActivitySpinner::Size::small, this);
    m_busy->hide();
    // The screen depends on both phase and snapshot, so both signals lead to refresh(). Without a
    // model the tab stays on the loading screen.
    if (m_model) {
        connect(m_model, &WorkspaceQuizzesModel::phaseChanged, this, &WorkspaceQuizzesView::refresh);
        connect(m_model, &WorkspaceQuizzesModel::snapshotChanged, this, &WorkspaceQuizzesView::refresh);
        connect(m_model, &WorkspaceQuizzesModel::deepLinkedAssessmentIDChanged, this,
                &WorkspaceQuizzesView::scheduleDeepLinkScroll);
    }
    refresh();
}

WorkspaceQuizzesView::~WorkspaceQuizzesView() = default;

// Asks for the indicator's own hidden flag, not isVisible(), which would also be false while the
// tab itself is not on screen.
bool WorkspaceQuizzesView::isBusyIndicatorShown() const { return !m_busy->isHidden(); }

// Left and right padding are equal, so the left margin answers for both; 0 on screens without the
// list's column.
int WorkspaceQuizzesView::columnPadding() const
{
    return m_column ? m_column->contentsMargins().left() : 0;
}

// Brings the tab in line with the model. While the screen stays the same its page is kept, so a
// new snapshot does not throw away the scroll position or the builder's state.
void WorkspaceQuizzesView::refresh()
{
    const quizzesTab::Screen screen = m_model ? quizzesTab::screenFor(m_model->snapshot().has_value(), m_model->phase())
                                              : quizzesTab::Screen::loading;
    // m_built forces the first build even when the wanted screen equals the initial value of
    // m_screen.
    if (!m_built || screen != m_screen)
        buildScreen(screen);
    // A second failure keeps the same page, so its text has to be renewed here.
    if (m_screen == quizzesTab::Screen::failure && m_failure && m_model)
        m_failure->setDescription(m_model->phase().text);
    if (m_screen == quizzesTab::Screen::list)
        refreshList();
    m_busy->setVisible(m_screen == quizzesTab::Screen::list && m_model && quizzesTab::showsBusyIndicator(m_model->phase()));
    placeBusyIndicator();
}

// Takes the current page down and leaves the tab without one. The order matters: the header must
// leave the page before the page is deleted, or it would be destroyed as its child.
void WorkspaceQuizzesView::clearScreen()
{
    // The header is the workspace screen's: it moves from screen to screen, never deleted here.
    if (m_header) {
        m_header->hide();
        m_header->setParent(this);
    }
    if (m_page) {
        m_layout->removeWidget(m_page);
        // Hidden at once, since deletion waits for the event loop. Deleting later also matters
        // because the call may come from a button inside this very page, such as a retry that
        // changes the phase.
        m_page->hide();
        m_page->deleteLater();
    }
    // These all point into the page that is going away. Other methods test them for null to learn
    // whether their part of a screen exists, so a new page pointer must be reset here too.
    m_page = nullptr;
    m_loading = nullptr;
    m_failure = nullptr;
    m_scroll = nullptr;
    m_column = nullptr;
    m_heading = nullptr;
    m_stale = nullptr;
    m_working = nullptr;
    m_builder = nullptr;
    m_panel = nullptr;
}

// m_screen is set before the page is built because scheduleDeepLinkScroll() reads it and would
// give up if it still named the old screen.
void WorkspaceQuizzesView::buildScreen(quizzesTab::Screen screen)
{
    clearScreen();
    m_built = true;
    m_screen = screen;
    if (screen == quizzesTab::Screen::list) {
        m_page = buildListScreen();
        m_layout->addWidget(m_page);
        m_page->show();
        // setParent() leaves a widget hidden, so the header has to be shown again after each move.
        m_header->show();
        scheduleDeepLinkScroll();
        return;
    }
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header->setParent(page);
    column->addWidget(m_header);
    if (screen == quizzesTab::Screen::loading) {
        m_loading = makeProgressPage(QStringLiteral("Loading assessments\u2026"), page);
        column->addWidget(m_loading, 1);
    } else {
        m_failure = new ContentUnavailableView(QStringLiteral("Couldn\u2019t load assessments"),
                                               QStringLiteral("wifi.exclamationmark"),
                                               m_model ? m_model->phase().text : QString(), page);
        m_failure->setToldWhenShown(true);
        // The action can outlive the model, so it holds a guarded pointer and does nothing once
        // the model is gone.
        QPointer<WorkspaceQuizzesModel> model(m_model);
        m_failure->setAction(QStringLiteral("Try Again"), [model] {
            if (model)
                async::detach(model->load(true));
        });
        column->addWidget(m_failure, 1);
    }
    m_header->show();
    m_page = page;
    m_layout->addWidget(m_page);
    m_page->show();
    // Focus is taken only when the tab is on screen, so a failure in the background does not pull
    // the keyboard away from another view. m_failure is null on the loading screen.
    if (m_failure && isVisible())
        m_failure->setFocus();
}

QWidget* WorkspaceQuizzesView::makeBuilder(QWidget* parent)
{
    // Built afresh with the tab, so its own view state starts at its defaults.
    return new QuizBuilderView(m_model, parent);
}

// Builds scroll area, content, then header and column; the column holds heading, notice and
// working area. The members set here are what refreshList(), layoutWorkingArea() and
// scrollToDeepLink() work on later.
QWidget* WorkspaceQuizzesView::buildListScreen()
{
    m_scroll = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Quizzes"));
    m_scroll->setObjectName(QStringLiteral("quizzesScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so text wraps again on a resize and no horizontal
    // scrolling is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The tab sits on the window's colour, which the rows share.
    m_scroll->viewport()->setAutoFillBackground(false);

    // Created without a parent: setWidget() below hands it to the scroll area, which then owns it.
    auto* content = new workspacequizzesview_detail::TabContent;
    content->setObjectName(QStringLiteral("quizzesContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // Inside the content, so on this screen the header scrolls away with the list.
    m_header->setParent(content);
    contentLayout->addWidget(m_header);

    m_column = new QWidget(content);
    auto* column = new QVBoxLayout(m_column);
    column->setSpacing(22);
    m_heading = new QuizzesHeading(m_column);
    column->addWidget(m_heading);
    m_stale = new QuizzesStaleNotice(m_column);
    QPointer<WorkspaceQuizzesModel> model(m_model);
    connect(m_stale, &QuizzesStaleNotice::retry, this, [model] {
        if (model)
            async::detach(model->load(false));
    });
    column->addWidget(m_stale);

    m_working = new QWidget(m_column);
    // A plain QBoxLayout, because layoutWorkingArea() changes its direction while running and
    // casts to this type.
    auto* working = new QBoxLayout(QBoxLayout::TopToBottom, m_working);
    working->setContentsMargins(0, 0, 0, 0);
    m_builder = makeBuilder(m_working);
    m_panel = new SavedAssessmentsPanel(m_model, m_working);
    working->addWidget(m_builder);
    working->addWidget(m_panel, 1);
    column->addWidget(m_working);
    contentLayout->addWidget(m_column);
    // Takes up the spare height when the content is shorter than the viewport, keeping the column
    // at the top.
    contentLayout->addStretch(1);

    m_scroll->setWidget(content);
    // A change of screen does not resize the tab, so the width rules are applied here rather than
    // waiting for resizeEvent().
    layoutWorkingArea();
    return m_scroll;
}

void WorkspaceQuizzesView::refreshList()
{
    if (!m_heading || !m_model)
        return;
    m_heading->setCounts(quizzesTab::countsText(quizzesTab::savedCount(m_model->snapshot()),
                                                quizzesTab::completionTotal(m_model->snapshot())));
    const std::optional<QString> stale = quizzesTab::staleNotice(m_model->phase());
    // Compared before setMessage() stores the new text, otherwise the two would be equal. A notice
    // is spoken when it appears or its wording changes, not on each refresh that repeats it.
    if (stale && (m_stale->isHidden() || m_stale->message() != *stale))
        TovanAnnouncer::shared().announce(m_stale, *stale);
    if (stale)
        m_stale->setMessage(*stale);
    m_stale->setVisible(stale.has_value());
}

// Applies the tab's width to the list screen: padding, and builder above or beside the rows. Does
// nothing on the other screens, where these widgets are null.
void WorkspaceQuizzesView::layoutWorkingArea()
{
    if (!m_working || !m_column)
        return;
    const double w = width();
    const int padding = quizzesTab::horizontalPadding(w);
    m_column->setContentsMargins(padding, 17, padding, 38);
    m_compact = quizzesTab::isCompact(w);
    auto* working = static_cast<QBoxLayout*>(m_working->layout());
    if (m_compact) {
        working->setDirection(QBoxLayout::TopToBottom);
        working->setSpacing(22);
        // Undoes setFixedWidth() from the wide arrangement, which sets both limits; resetting only
        // one would leave the builder stuck at its old width or bounded by it.
        m_builder->setMinimumWidth(0);
        m_builder->setMaximumWidth(QWIDGETSIZE_MAX);
        working->setAlignment(m_builder, {});
        working->setAlignment(m_panel, {});
    } else {
        working->setDirection(QBoxLayout::LeftToRight);
        working->setSpacing(24);
        // Rounded to whole pixels rather than cut off: 379.6 becomes 380.
        m_builder->setFixedWidth(int(std::round(quizzesTab::builderWidth(w))));
        // Top alignment lets each side keep its own height instead of being stretched to that of
        // the taller one.
        working->setAlignment(m_builder, Qt::AlignTop);
        working->setAlignment(m_panel, Qt::AlignTop);
    }
}

// Puts the spinner 18 pixels from the top and right edges: in a tab 800 wide, one 16 wide starts
// at 800 - 18 - 16 = 766. It is raised each time because a page built later would lie above it.
void WorkspaceQuizzesView::placeBusyIndicator()
{
    const QSize size = m_busy->sizeHint();
    m_busy->setGeometry(width() - workspacequizzesview_detail::kBusyInset - size.width(), workspacequizzesview_detail::kBusyInset, size.width(), size.height());
    m_busy->raise();
}

void WorkspaceQuizzesView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), quizLook::role(SemanticColor::windowBackground, this));
}

void WorkspaceQuizzesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Starts the first load once in the widget's life; hiding and showing the tab again does not
    // repeat it.
    if (!m_loadStarted && m_model) {
        m_loadStarted = true;
        // A turn later, as work tied to appearing runs: the tab may appear inside the model's own
        // change of route (back from a quiz), before the model has put away what it restores.
        QTimer::singleShot(0, this, [this] {
            // Checked again, since the model may be gone by the time the timer fires.
            if (m_model)
                async::detach(m_model->loadIfNeeded());
        });
    }
    scheduleDeepLinkScroll();
}

void WorkspaceQuizzesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutWorkingArea();
    placeBusyIndicator();
}

void WorkspaceQuizzesView::scheduleDeepLinkScroll()
{
    // A newer value (or a new layout of the rows) replaces a run still waiting.
    const quint64 run = ++m_deepLinkRun;
    // Comes after the counter is raised, so a cleared id or a change of screen also cancels a run
    // still waiting.
    if (!m_model || !m_model->deepLinkedAssessmentID() || m_screen != quizzesTab::Screen::list)
        return;
    // If runs 4 and 5 are both queued, run 4 finds the counter at 5 and does nothing, so only the
    // latest one scrolls. The timer is bound to this view and does not fire after its destruction.
    QTimer::singleShot(0, this, [this, run] {
        if (run == m_deepLinkRun)
            scrollToDeepLink();
    });
}

// Centres the linked row in the viewport as far as the scroll range allows. The id is left set in
// the model, so a later show or rebuilt list scrolls to it again.
void WorkspaceQuizzesView::scrollToDeepLink()
{
    if (!m_model || !m_scroll || !m_panel)
        return;
    const std::optional<QUuid> id = m_model->deepLinkedAssessmentID();
    if (!id)
        return;
    const QRect row = m_panel->rowGeometry(*id);
    // No row is shown for the id, perhaps because the filter leaves it out; the scroll position
    // then stays as it is.
    if (row.isEmpty() || m_panel->list()->isHidden())
        return;
    // Applies any layout still pending, so that the mapping below and the bar's range use current
    // positions.
    if (QWidget* content = m_scroll->widget())
        if (content->layout())
            content->layout()->activate();
    const QPoint centre = m_panel->list()->mapTo(m_scroll->widget(), row.center());
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // With a viewport 600 high, a row centred at 900 scrolls to 600, while one centred at 100
    // gives -200 and is held at the minimum.
    bar->setValue(std::clamp(centre.y() - m_scroll->viewport()->height() / 2, bar->minimum(), bar->maximum()));
}

} // namespace tovan
