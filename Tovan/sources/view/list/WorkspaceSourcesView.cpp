/*
 * Shows the Sources screen as one of a few faces, loading, failure or the loaded page, with a
 * detail presenter laid over them. The model holds the state: its change signal leads to
 * refresh(), which picks the face, builds it if needed and fills it, while clicks and typing go
 * back to the model and return as another refresh. Member pointers to controls belong to the face
 * on show and are reset together when it is replaced. The delete confirmation follows its own
 * signal and lives outside the faces. Callbacks that reach the model hold it through a guarded
 * pointer, since they may run after it is gone.
 */
#include "sources/view/list/WorkspaceSourcesView.h"

#include "foundation/Async.h"
#include "foundation/CountedNoun.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "sources/view/SourceDetailView.h"
#include "sources/view/WorkspaceSourceDetailPresenter.h"
#include "sources/view/list/SourceDeleteConfirmationView.h"
#include "sources/view/list/TonalDestructiveButton.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/RowFocusPlace.h"
#include "ui-kit/ScrollEdgeFades.h"
#include "ui-kit/TabOrder.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace {
namespace sourcesview_detail {

// The rounded frame of the search field.
class SearchBox : public QWidget {
public:
    explicit SearchBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sourcesSearchBox"));
        // The frame sets its own height, while the width is set in buildLoadedFace() from the
        // parts laid out inside it.
        setFixedHeight(35);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        // The half-pixel inset centres the 1-wide outline inside the widget: at a width of 200 the
        // path runs from 0.5 to 199.5, so the stroke covers 0 to 200 and no edge is clipped.
        const QPainterPath path = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9);
        painter.fillPath(path, TovanPalette::color(SemanticColor::controlBackground, scheme));
        painter.setPen(
            QPen(TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.16), 1));
        painter.drawPath(path);
    }
};

// A symbol drawn in the secondary colour of the scheme it sits in.
class SymbolMark : public QWidget {
public:
    SymbolMark(const QString& symbol, int size, QWidget* parent) : QWidget(parent), m_symbol(symbol)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is looked up at each paint, so the mark follows a change of scheme at its
        // next repaint without storing anything.
        TovanSymbols::paint(&painter, QRectF(rect()), m_symbol,
                            TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this)));
    }

private:
    QString m_symbol;
};

// Both parameters are taken by value because a coroutine keeps them in its own frame; the dialog
// that started the deletion may be destroyed while this one is suspended. The model is checked
// once, before the call, and if it is gone the task ends without doing anything.
QCoro::Task<void> deleteIfAlive(QPointer<WorkspaceSourcesModel> model, QList<QUuid> ids)
{
    if (model)
        co_await model->deleteSources(std::move(ids));
}

QCoro::Task<void> refreshProjection(QPointer<WorkspaceSourcesModel> model)
{
    if (!model)
        co_return;
    // The function is held in a local for the length of the await: a lambda coroutine reads its
    // captures from the function object, which therefore has to outlive every suspension, even if
    // the model is given another one meanwhile. An unset function means there is nothing to
    // refresh.
    const std::function<QCoro::Task<void>()> refresh = model->refreshWorkspaceProjection();
    if (refresh)
        co_await refresh();
}

// Gives back two widgets: the panel as the result, for showing and hiding, and the message view
// inside it through `view`.
SourcesPanelSurface* noMatchPanel(ContentUnavailableView** view, QWidget* parent)
{
    *view = new ContentUnavailableView(QStringLiteral("No matching sources"), QStringLiteral("magnifyingglass"),
                                       QStringLiteral("Try a different search term or source type."));
    (*view)->setObjectName(QStringLiteral("sourcesNoMatch"));
    (*view)->setMinimumHeight(320);
    return new SourcesPanelSurface(*view, parent);
}

} // namespace sourcesview_detail
} // namespace

// ---- Filter chip ---------------------------------------------------------------------------------

SourceFilterChip::SourceFilterChip(const QString& title, int count, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_count(count), m_selected(selected)
{
    setObjectName(QStringLiteral("sourceFilterChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    // Tab reaches a chip, but a click does not move the focus to it, so choosing a kind with the
    // mouse leaves the cursor in the search field.
    setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(this);
    // One kind among the chips: the chosen one is read out as checked.
    accessibleSelection::mark(this, QAccessible::RadioButton);
    // The selected state is fixed for the life of a chip. A change of filter makes new chips in
    // rebuildFilterBar() instead of updating this one.
    accessibleSelection::setChosen(this, selected);
}

// Shared by sizeHint() and paintEvent(): semibold text is usually wider than regular, so measuring
// with one weight and drawing with the other would shift or cut the count.
QFont SourceFilterChip::titleFont() const
{
    return TovanFonts::font(TextStyle::caption, m_selected ? FontWeight::semibold : FontWeight::regular);
}

QSize SourceFilterChip::sizeHint() const
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF count(TovanFonts::font(TextStyle::caption2, FontWeight::bold));
    // The 24 is 12 points of padding at either end and the 6 is the gap between title and count,
    // the same numbers paintEvent() draws with. A title of 30.4 and a count of 7.2 give 30.4 + 6 +
    // 7.2 + 24 = 68, with any fraction rounded up so that the text is not cut.
    const double width = title.horizontalAdvance(m_title) + 6 + count.horizontalAdvance(QString::number(m_count)) + 24;
    return {int(std::ceil(width)), int(std::ceil(std::max(title.height(), count.height()) + 14))};
}

void SourceFilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor primary = TovanPalette::color(SemanticColor::label, scheme);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    // A selected chip inverts the scheme: it is filled with the label colour and written in the
    // window background colour. The others get a 7 % tint and secondary text.
    const QColor fill = m_selected ? primary : TovanPalette::withAlphaScaled(secondary, 0.07);
    const QColor ink = m_selected ? TovanPalette::color(SemanticColor::windowBackground, scheme) : secondary;
    painter.fillPath(kit::capsule(QRectF(rect())), fill);
    const QFont title = titleFont();
    const QFont countFont = TovanFonts::font(TextStyle::caption2, FontWeight::bold);
    const QFontMetricsF titleMetrics(title);
    const double titleWidth = titleMetrics.horizontalAdvance(m_title);
    painter.setFont(title);
    painter.setPen(ink);
    // One point more than the measured width keeps rounding from clipping the last letter.
    painter.drawText(QRectF(12, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter.setFont(countFont);
    painter.setPen(TovanPalette::withAlphaScaled(ink, 0.72));
    // The count starts 18 points after the title's width (12 padding and 6 gap), and the rectangle
    // runs on to the right edge of the chip: 18 + titleWidth + (width - titleWidth - 18) = width.
    // The right padding is thus spare room for the digits.
    painter.drawText(QRectF(12 + titleWidth + 6, 0, width() - titleWidth - 18, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::number(m_count));
}

// ---- Screen --------------------------------------------------------------------------------------

WorkspaceSourcesView::WorkspaceSourcesView(std::function<QWidget*()> makeHeader, WorkspaceSourcesModel* model,
                                           std::function<void()> presentUpload, QWidget* parent)
    : QWidget(parent), m_model(model), m_makeHeader(std::move(makeHeader)), m_presentUpload(std::move(presentUpload))
{
    using namespace sourcesview_detail;
    setObjectName(QStringLiteral("workspaceSourcesView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The faces share one host, which is handed to the presenter below as the content behind a
    // detail. showFace() swaps faces inside it without the presenter having to know.
    m_faces = new QWidget;
    m_facesLayout = new QVBoxLayout(m_faces);
    m_facesLayout->setContentsMargins(0, 0, 0, 0);
    m_facesLayout->setSpacing(0);

    QPointer<WorkspaceSourcesModel> guard(model);
    WorkspaceSourceDetailPresenter::Services services;
    services.repository = model->repository().get();
    // The model's refresh is read when it is needed: the workspace screen may set it later.
    services.refreshWorkspaceProjection = [guard] { return refreshProjection(guard); };
    // Unlike the refresh above, these two are read from the model once, here, so they have to be
    // set on it before this screen is made.
    services.backgroundActivities = model->backgroundActivities();
    services.navigateToSources = model->navigateToSources();
    // The header factory is passed on and also kept, because each face built later calls it again
    // for a header of its own.
    m_presenter = new WorkspaceSourceDetailPresenter(std::move(services), m_makeHeader, m_faces, this);
    layout->addWidget(m_presenter);
    // The detail's back action comes back through the presenter; the model holds the truth.
    connect(m_presenter, &WorkspaceSourceDetailPresenter::presentedSourceIDChanged, this, [this] {
        // The comparison ends the round trip. refresh() copies the model's id to the presenter,
        // whose signal then arrives here with equal ids and goes no further; only a change that
        // began in the presenter is written to the model.
        if (m_model->presentedSourceID() != m_presenter->presentedSourceID())
            m_model->setPresentedSourceID(m_presenter->presentedSourceID());
    });
    connect(model, &WorkspaceSourcesModel::changed, this, &WorkspaceSourcesView::refresh);
    connect(model, &WorkspaceSourcesModel::deletingIDsChanged, this, &WorkspaceSourcesView::refreshConfirmation);
    // Builds the first face, so it has to come after the presenter and the faces' layout exist;
    // refresh() uses both.
    refresh();
}

WorkspaceSourcesView::~WorkspaceSourcesView()
{
    // The dialog was given window() rather than this view, so it is let go of here explicitly.
    // deleteLater() leaves the deletion to the event loop, in case the dialog is still handling an
    // event.
    if (m_confirmation)
        m_confirmation->deleteLater();
}

QString WorkspaceSourcesView::countLine(int count, const QString& workspaceName)
{
    // Both values go into a single arg() call, which replaces the markers in one pass. With two
    // chained calls, a workspace named "%2" or similar could have its own text taken for a marker.
    return QStringLiteral("%1 in %2")
        .arg(countedNoun(count, QStringLiteral("source"), QStringLiteral("sources")), workspaceName);
}

// Only 1 takes the singular. A count of 0 gives "Delete 0 Sources", which refreshLoaded() sets on
// a button it has hidden.
QString WorkspaceSourcesView::deleteButtonTitle(int selected)
{
    if (selected == 1)
        return QStringLiteral("Delete 1 Source");
    return QStringLiteral("Delete %1 Sources").arg(QString::number(selected));
}

QString WorkspaceSourcesView::retryButtonTitle(int failed)
{
    return QStringLiteral("Retry failed (%1)").arg(QString::number(failed));
}

void WorkspaceSourcesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and do not start a load. A show from within the program does, as long as no
    // snapshot is loaded.
    if (event->spontaneous())
        return;
    if (!m_model->loadedSnapshot())
        async::detach(WorkspaceSourcesModel::loadIfAlive(QPointer<WorkspaceSourcesModel>(m_model)));
}

void WorkspaceSourcesView::refresh()
{
    // The presenter is brought in line before the faces are looked at; the two are independent, so
    // the list goes on being refreshed while a detail covers it.
    const std::optional<QUuid> presented = m_model->presentedSourceID();
    if (m_presenter->presentedSourceID() != presented)
        m_presenter->setPresentedSourceID(presented);

    // Loading is what remains when the model has neither failed nor holds a snapshot. Failure is
    // tested first and so wins over any snapshot.
    Face face = Face::loading;
    if (std::holds_alternative<WorkspaceSourcesModel::Failed>(m_model->state()))
        face = Face::failure;
    else if (const SourceDirectorySnapshot* snapshot = m_model->loadedSnapshot())
        face = snapshot->sources.isEmpty() ? Face::loadedEmpty : Face::loadedList;
    // The list behind a presented detail keeps its own face, ready for the way back.
    const bool loadedBefore = m_face == Face::loadedEmpty || m_face == Face::loadedList;
    const bool loadedNow = face == Face::loadedEmpty || face == Face::loadedList;
    if (!m_faceBuilt || face != m_face) {
        // The empty and the filled list are the same widgets with different parts visible, so a
        // move between them builds nothing. When the last source is deleted, m_face goes from
        // loadedList to loadedEmpty, showFace() is skipped and refreshLoaded() switches the parts,
        // keeping the search field and the scroll area alive.
        if (!m_faceBuilt || !(loadedBefore && loadedNow))
            showFace(face);
        m_face = face;
        m_faceBuilt = true;
    }
    // Set on every refresh and not only when the face is built, so that a new failure message
    // replaces the old one while the failure face stays up.
    if (face == Face::failure && m_failure)
        m_failure->setDescription(std::get<WorkspaceSourcesModel::Failed>(m_model->state()).message);
    if (loadedNow)
        refreshLoaded();
}

WorkspaceSourcesView::Face WorkspaceSourcesView::face() const
{
    // A detail is reported only here, from the model's presented id. refresh() does not store it
    // in m_face, which keeps describing the face behind the detail.
    return m_model->presentedSourceID() ? Face::detail : m_face;
}

void WorkspaceSourcesView::showFace(Face face)
{
    // The old face is hidden at once but deleted later: the refresh that replaces it can come from
    // a click on one of its own buttons, such as "Try Again", whose handler has yet to return.
    if (m_current) {
        m_facesLayout->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    // These all point into the face that is going away. They are cleared before the next one is
    // built because each build function sets only its own, and refresh() and refreshLoaded() test
    // m_failure and m_scroll to learn whether their controls exist.
    m_failure = nullptr;
    m_scroll = nullptr;
    m_count = nullptr;
    m_search = nullptr;
    m_listBlock = nullptr;
    m_filterBar = nullptr;
    m_chipsScroll = nullptr;
    m_chipFades = nullptr;
    m_chipsHost = nullptr;
    m_chips.clear();
    // Without this, an unchanged set of chips would look up to date although the new face starts
    // with an empty strip.
    m_chipSignature.clear();
    m_retry = nullptr;
    m_delete = nullptr;
    m_table = nullptr;
    m_tablePanel = nullptr;
    m_noMatch = nullptr;
    m_noMatchPanel = nullptr;
    m_empty = nullptr;
    switch (face) {
    case Face::loading: m_current = buildLoadingFace(); break;
    case Face::failure: m_current = buildFailureFace(); break;
    // Both loaded faces come here; refreshLoaded() then decides which of their parts show.
    default: m_current = buildLoadedFace(); break;
    }
    m_facesLayout->addWidget(m_current);
    m_current->show();
}

QWidget* WorkspaceSourcesView::buildLoadingFace()
{
    auto* page = new QWidget(m_faces);
    page->setObjectName(QStringLiteral("sourcesLoadingFace"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A fresh header is made for each face, since the previous one is deleted with its page. The
    // factory may be unset or return null, and the page then simply has no header.
    if (QWidget* header = m_makeHeader ? m_makeHeader() : nullptr)
        column->addWidget(header);
    column->addWidget(makeProgressPage(QStringLiteral("Loading sources\u2026"), page), 1);
    return page;
}

QWidget* WorkspaceSourcesView::buildFailureFace()
{
    auto* page = new QWidget(m_faces);
    page->setObjectName(QStringLiteral("sourcesFailureFace"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (QWidget* header = m_makeHeader ? m_makeHeader() : nullptr)
        column->addWidget(header);
    // The state may be something other than Failed here without harm: the description is then
    // empty, and refresh() sets the message whenever the failure face is on show.
    const auto* failed = std::get_if<WorkspaceSourcesModel::Failed>(&m_model->state());
    m_failure = new ContentUnavailableView(QStringLiteral("Couldn\u2019t load sources"),
                                           QStringLiteral("wifi.exclamationmark"), failed ? failed->message : QString(),
                                           page);
    m_failure->setObjectName(QStringLiteral("sourcesFailure"));
    m_failure->setToldWhenShown(true);
    QPointer<WorkspaceSourcesModel> guard(m_model);
    m_failure->setAction(QStringLiteral("Try Again"),
                         [guard] { async::detach(WorkspaceSourcesModel::loadIfAlive(guard)); });
    column->addWidget(m_failure, 1);
    return page;
}

QWidget* WorkspaceSourcesView::buildLoadedFace()
{
    using namespace sourcesview_detail;
    m_scroll = new QScrollArea(m_faces);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Sources"));
    m_scroll->setObjectName(QStringLiteral("sourcesLoadedFace"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Made without a parent because the scroll area takes ownership in setWidget(). That call
    // comes last, once the layout is filled, since Qt wants the layout in place before the widget
    // is handed over.
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("sourcesLoadedContent"));
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (QWidget* header = m_makeHeader ? m_makeHeader() : nullptr)
        stack->addWidget(header);

    auto* content = new QWidget(inner);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(36, 17, 36, 28);
    column->setSpacing(22);

    // Title row: title and count line, then the search box.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(18);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(5);
    auto* title = new QLabel(QStringLiteral("Sources"), content);
    title->setTextFormat(Qt::PlainText);
    title->setFont(TovanFonts::font(34, FontWeight::bold, FontDesign::rounded));
    titleBlock->addWidget(title);
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("sourcesCountLine"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(TovanFonts::font(TextStyle::body));
    schemeInk::follow(m_count, QPalette::WindowText, SemanticColor::secondaryLabel);
    titleBlock->addWidget(m_count);
    titleRow->addLayout(titleBlock);
    titleRow->addStretch(1);

    auto* searchBox = new SearchBox(content);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(11, 0, 11, 0);
    searchRow->setSpacing(7);
    searchRow->addWidget(new SymbolMark(QStringLiteral("magnifyingglass"), 14, searchBox), 0, Qt::AlignVCenter);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("sourcesSearchField"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search sources\u2026"));
    m_search->setFixedWidth(searchFieldWidth);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The field's own background would otherwise cover the one SearchBox paints.
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // A face built anew, after a reload for instance, starts with the search the model still
    // holds.
    m_search->setText(m_model->query());
    QPointer<WorkspaceSourcesModel> guard(m_model);
    // textEdited is sent for the user's typing and not for setText(), so the text refreshLoaded()
    // writes into the field does not come back as a new query.
    connect(m_search, &QLineEdit::textEdited, this, [guard](const QString& text) {
        if (guard)
            guard->setQuery(text);
    });
    searchRow->addWidget(m_search, 0, Qt::AlignVCenter);
    // Adds up the row above: left margin 11, symbol 14, spacing 7, the field, right margin 11,
    // which is 43 more than the field. A change to any of those needs the same change here, or the
    // contents no longer fit the frame.
    searchBox->setFixedWidth(11 + 14 + 7 + searchFieldWidth + 11);
    titleRow->addWidget(searchBox, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    m_empty = WorkspaceSourcesTable::makeEmptyState(
        [this] {
            if (m_presentUpload)
                m_presentUpload();
        },
        content);
    column->addWidget(m_empty);

    m_listBlock = new QWidget(content);
    auto* list = new QVBoxLayout(m_listBlock);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    m_filterBar = new QWidget(m_listBlock);
    m_filterBar->setObjectName(QStringLiteral("sourcesFilterBar"));
    auto* bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    // The chips give way on a narrow window (they scroll sideways) so that the buttons stay in view.
    m_chipsScroll = new QScrollArea(m_filterBar);
    m_chipsScroll->setObjectName(QStringLiteral("sourcesChips"));
    m_chipsScroll->setFocusPolicy(Qt::NoFocus); // the chips take focus, not their strip
    m_chipsScroll->setFrameShape(QFrame::NoFrame);
    m_chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip's content is stretched to the width of the viewport when the chips are narrower,
    // and the stretch in its row takes up the rest, which keeps them at the left. When they are
    // wider it scrolls.
    m_chipsScroll->setWidgetResizable(true);
    m_chipsScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_chipsScroll->viewport()->setAutoFillBackground(false);
    m_chipsHost = new QWidget;
    m_chipsHost->setAutoFillBackground(false);
    auto* chipsRow = new QHBoxLayout(m_chipsHost);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    chipsRow->setSpacing(8);
    chipsRow->addStretch(1);
    m_chipsScroll->setWidget(m_chipsHost);
    // Chips past an edge fade out there into the page (the scroll area's text background), so the
    // row says that more follow instead of running under the buttons.
    m_chipFades = new kit::ScrollEdgeFades(m_chipsScroll, [this] {
        return TovanPalette::color(SemanticColor::textBackground, colorSchemeOf(this));
    });
    // The chips take all the free width of the bar, which pushes the buttons to the right edge.
    bar->addWidget(m_chipsScroll, 1);
    bar->addSpacing(12);
    // Drawn as the delete button beside it is, in a neutral tone.
    m_retry = new TonalDestructiveButton(QString(), QStringLiteral("arrow.clockwise"), m_filterBar,
                                         TonalDestructiveButton::Tone::neutral);
    m_retry->setObjectName(QStringLiteral("sourcesRetryFailed"));
    m_retry->setAutoDefault(false);
    // The failed sources are read at the click, so the retry covers those that are failed at that
    // moment and not those counted when the title was last set.
    connect(m_retry, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->startProcessing(guard->failedSources(), true);
    });
    bar->addWidget(m_retry);
    m_delete = new TonalDestructiveButton(QString(), QStringLiteral("trash"), m_filterBar);
    m_delete->setObjectName(QStringLiteral("sourcesDeleteSelected"));
    connect(m_delete, &QPushButton::clicked, this, [guard] {
        if (!guard)
            return;
        const QSet<QUuid>& selected = guard->selectedIDs();
        // The ids are copied into a list of their own because `selected` refers to the model's
        // set, which may change during the request. The order of a set is arbitrary, so the list's
        // order means nothing.
        guard->requestDeletion(QList<QUuid>(selected.cbegin(), selected.cend()));
    });
    bar->addWidget(m_delete);
    list->addWidget(m_filterBar);

    // The no-match panel and the table are both built now and take turns: refreshLoaded() shows
    // exactly one of them while there are sources.
    m_noMatchPanel = noMatchPanel(&m_noMatch, m_listBlock);
    list->addWidget(m_noMatchPanel);
    m_table = new WorkspaceSourcesTable(m_model);
    m_tablePanel = new SourcesPanelSurface(m_table, m_listBlock);
    list->addWidget(m_tablePanel);
    column->addWidget(m_listBlock);
    column->addStretch(1);

    stack->addWidget(content);
    m_scroll->setWidget(inner);
    return m_scroll;
}

void WorkspaceSourcesView::rebuildFilterBar()
{
    const SourceDirectorySnapshot* snapshot = m_model->loadedSnapshot();
    const std::optional<SourceKind> filter = m_model->kindFilter();
    struct Chip {
        QString title;
        int count;
        bool selected;
        std::optional<SourceKind> kind;
    };
    // "All" counts every source in the snapshot, whatever the filter or the search, and is
    // selected when no kind is set. An unset filter equals no kind, so the other chips are then
    // unselected.
    QList<Chip> wanted{{QStringLiteral("All"), snapshot ? int(snapshot->sources.size()) : 0, !filter, std::nullopt}};
    for (const WorkspaceSourcesModel::KindOption& option : m_model->kindOptions())
        wanted.append({sourceKind::displayName(option.kind), option.count, filter == option.kind, option.kind});
    // The chips change with the kinds and the filter, not with every keystroke.
    QStringList signature;
    // Each chip gives one entry of title, count and selection, such as "All:5:1" for five sources
    // without a filter. If every entry matches the last build, the chips stay as they are and keep
    // their focus. Anything new that a chip displays has to be part of this text, or it will not
    // be updated.
    for (const Chip& chip : wanted)
        signature << QStringLiteral("%1:%2:%3").arg(chip.title, QString::number(chip.count),
                                                    chip.selected ? QStringLiteral("1") : QStringLiteral("0"));
    if (signature == m_chipSignature && !m_chips.isEmpty())
        return;
    m_chipSignature = signature;

    // The cast relies on buildLoadedFace() giving this host a horizontal box layout;
    // insertWidget() below needs that type.
    auto* bar = static_cast<QHBoxLayout*>(m_chipsHost->layout());
    // Hidden straight away so that old and new chips are not seen together, and deleted later
    // because this can run inside the click of one of these chips, by way of setKindFilter().
    for (SourceFilterChip* chip : std::as_const(m_chips)) {
        bar->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    QPointer<WorkspaceSourcesModel> guard(m_model);
    for (const Chip& wantedChip : wanted) {
        auto* chip = new SourceFilterChip(wantedChip.title, wantedChip.count, wantedChip.selected, m_chipsHost);
        // Copied for the handler, as `wanted` is gone by the time of a click. An empty value is
        // what the "All" chip passes to clear the filter.
        const std::optional<SourceKind> kind = wantedChip.kind;
        connect(chip, &QAbstractButton::clicked, this, [guard, kind] {
            if (guard)
                guard->setKindFilter(kind);
        });
        m_chips.append(chip);
    }
    int height = 0;
    for (int i = 0; i < m_chips.size(); ++i) {
        // Inserting at i puts the chips in order ahead of the stretch, which was added with the
        // strip and has to remain last.
        bar->insertWidget(i, m_chips[i]);
        m_chips[i]->show();
        height = std::max(height, m_chips[i]->sizeHint().height());
    }
    // The strip has a fixed vertical policy and no scroll bars, so its height is set to that of
    // the tallest chip. There is at least the "All" chip, so it does not end up as 0.
    m_chipsScroll->setFixedHeight(height);
}

void WorkspaceSourcesView::refreshLoaded()
{
    const SourceDirectorySnapshot* snapshot = m_model->loadedSnapshot();
    if (!snapshot || !m_scroll)
        return;
    m_count->setText(countLine(int(snapshot->sources.size()), snapshot->workspaceName));
    // Written only when different: setText() moves the cursor to the end, which would disturb
    // someone typing in the middle of the text on every refresh.
    if (m_search->text() != m_model->query())
        m_search->setText(m_model->query());
    const bool empty = snapshot->sources.isEmpty();
    // Focus on the list as its last source goes would stay on a hidden control: it goes on to the
    // empty state's "Add sources" instead.
    const RowFocusPlace focus = empty && m_listBlock->isVisible() ? RowFocusPlace::find({m_listBlock}) : RowFocusPlace{};
    // The focus is looked up before this point because hiding a focused control makes Qt move the
    // focus elsewhere, and its place could no longer be found.
    m_empty->setVisible(empty);
    m_listBlock->setVisible(!empty);
    // The filter bar and the table keep their last contents while hidden; they are brought up to
    // date by the first refresh that finds a source again.
    if (empty) {
        if (auto* state = m_empty->findChild<ContentUnavailableView*>())
            focus.restore({}, state->actionButton());
        return;
    }

    rebuildFilterBar();
    const int failed = int(m_model->failedSources().size());
    m_retry->setVisible(failed > 0);
    m_retry->setText(retryButtonTitle(failed));
    m_retry->updateGeometry();
    const int selected = int(m_model->selectedIDs().size());
    m_delete->setVisible(selected > 0);
    m_delete->setText(deleteButtonTitle(selected));
    m_delete->updateGeometry();

    // The list holds positions in this very snapshot, so both are read in the same refresh and
    // passed on together. Positions used with a later snapshot could point at other sources or
    // past its end.
    const QList<qsizetype> filtered = m_model->filteredIndices();
    m_noMatchPanel->setVisible(filtered.isEmpty());
    m_tablePanel->setVisible(!filtered.isEmpty());
    if (!filtered.isEmpty())
        m_table->refresh(*snapshot, filtered);
    // Chips made again after the table: Tab still goes search, chips, buttons, then the table.
    tabOrder::arrange({m_search, m_chipsHost, m_retry, m_delete, m_table});
}

void WorkspaceSourcesView::refreshConfirmation()
{
    const QList<QUuid>& pending = m_model->deletingIDs();
    if (pending.isEmpty()) {
        if (m_confirmation) {
            // The pointer is cleared before close(), because closing sends finished, whose handler
            // empties the waiting ids and can lead back here. That inner call then finds no dialog
            // and does not close it a second time.
            SourceDeleteConfirmationView* leaving = m_confirmation;
            m_confirmation.clear();
            leaving->close();
        }
        return;
    }
    // A dialog already open stays as it is: ids that change while it is up do not alter the
    // sources it lists.
    if (m_confirmation)
        return;
    const QList<SourceDirectoryItem> sources = m_model->sourcesPendingDeletion();
    QList<QUuid> ids;
    // The ids are taken from the sources handed to the dialog and not from the waiting ids, so
    // confirming deletes just what the dialog was given to list.
    for (const SourceDirectoryItem& item : sources)
        ids.append(item.id);
    QPointer<WorkspaceSourcesModel> guard(m_model);
    m_confirmation = new SourceDeleteConfirmationView(
        sources, [guard, ids] { async::detach(sourcesview_detail::deleteIfAlive(guard, ids)); }, window());
    // The dialog frees itself on closing, so this view drops its pointer when finished arrives and
    // does not delete it there.
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // Every way out empties the waiting ids; the confirm action holds its own list.
    connect(m_confirmation, &QDialog::finished, this, [this, guard] {
        // Cleared first, since emptying the ids can call refreshConfirmation() again at once, and
        // it should find no dialog left to close.
        m_confirmation.clear();
        if (guard)
            guard->setDeletingIDs({});
    });
    // show() returns at once, so the outcome arrives only through the confirm action and the
    // finished signal.
    m_confirmation->show();
}

} // namespace tovan
