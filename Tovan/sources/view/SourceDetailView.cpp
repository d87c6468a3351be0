/*
 * Shows one source as a loading, failed or loaded page, always drawn from the model's state. When
 * the model reports a change, refresh() moves the single header onto the page to show and, for a
 * loaded source, replaces the whole column of cards with a new one, carrying over scroll offset
 * and keyboard focus. Showing the view starts a load and hiding it requests a stop. Expanding a
 * topic is animated by a fraction kept in the view, so a column rebuilt midway picks up at the
 * same point.
 */
#include "sources/view/SourceDetailView.h"

#include "foundation/Async.h"
#include "foundation/CountedNoun.h"
#include "sources/model/SourceDetailModel.h"
#include "sources/view/SourceDetailWidgets.h"
#include "sources/view/SourceStatusBadgeForDetail.h"
#include "sources/view/WorkspaceSourcePreview.h"
#include "ui-kit/AccessibleExpansion.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/RowFocusPlace.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TovanTableRowButton.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tovan {

using namespace sourcedetail;

namespace {
namespace sourcedetailview_detail {

// Serves both as the column's side margins and in availableColumnWidth(). The two uses must agree,
// or the arrangement would be chosen for a width the cards do not have.
constexpr int columnInsetX = 36;

} // namespace sourcedetailview_detail
} // namespace

// A null header is replaced by an empty widget, so there is one to place on the pages. The pages,
// their layouts and the stack are built before the closing refresh(), which puts the header on one
// of them and makes it current.
SourceDetailView::SourceDetailView(QWidget* header, std::shared_ptr<SourceDetailModel> model,
                                   std::function<void()> back, QWidget* parent)
    : QWidget(parent), m_header(header ? header : new QWidget), m_model(std::move(model)), m_back(std::move(back)),
      m_stack(new QStackedWidget(this))
{
    using namespace sourcedetailview_detail;
    m_header->setParent(this);
    m_header->setObjectName(m_header->objectName().isEmpty() ? QStringLiteral("detailHeader") : m_header->objectName());

    m_loadingPage = new QWidget(m_stack);
    m_loadingLayout = column(m_loadingPage, 0);
    auto* progress = makeProgressPage(QStringLiteral("Loading source\u2026"), m_loadingPage);
    m_loadingLayout->addWidget(progress, 1);

    m_failedPage = new QWidget(m_stack);
    m_failedLayout = column(m_failedPage, 0);
    m_failure = new ContentUnavailableView(QStringLiteral("Couldn\u2019t load source"),
                                           QStringLiteral("exclamationmark.triangle"), QString(), m_failedPage);
    // Captures the model's shared pointer and not the view, because the load can go on after the
    // click has returned.
    m_failure->setAction(QStringLiteral("Try Again"), [model = m_model] { async::detach(model->load()); });
    m_failure->setToldWhenShown(true);
    m_failure->setSecondaryAction(QStringLiteral("Back"), [this] {
        if (m_back)
            m_back();
    });
    m_failedLayout->addWidget(m_failure, 1);

    m_scroll = new QScrollArea(m_stack);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Source details"));
    m_scroll->setObjectName(QStringLiteral("detailScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so with the horizontal bar off, long texts have
    // to wrap instead of running out of sight.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setBackgroundRole(QPalette::Window);
    m_loadedContent = new QWidget;
    m_loadedContent->setObjectName(QStringLiteral("detailContent"));
    m_loadedContent->setBackgroundRole(QPalette::Window);
    m_loadedLayout = column(m_loadedContent, 0);
    m_scroll->setWidget(m_loadedContent);

    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_failedPage);
    m_stack->addWidget(m_scroll);
    auto* layout = column(this, 0);
    layout->addWidget(m_stack);

    // Slots run in the order they were connected: the column is rebuilt first, and a preview opens
    // over the finished result.
    connect(m_model.get(), &SourceDetailModel::changed, this, &SourceDetailView::refresh);
    connect(m_model.get(), &SourceDetailModel::changed, this, &SourceDetailView::presentPreviewIfAsked);
    refresh();
}

// The cast holds because presentPreviewIfAsked() stores a WorkspaceSourcePreview there.
WorkspaceSourcePreview* SourceDetailView::preview() const { return static_cast<WorkspaceSourcePreview*>(m_preview.data()); }

// Runs on each change of the model, so it must do nothing while a sheet exists; m_preview is that
// guard. Without a repository the sheet cannot be built, and the request stays set in the model
// for a later change.
void SourceDetailView::presentPreviewIfAsked()
{
    if (!m_model->previewPresented() || m_preview || !m_model->repository())
        return;
    auto* sheet = new WorkspaceSourcePreview(m_model->sourceID(), *m_model->repository(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_preview = sheet;
    // Takes back the request however the sheet was closed. If it stayed set, the next change after
    // the sheet is gone would open the preview again.
    connect(sheet, &QDialog::finished, this, [model = m_model] { model->setPreviewPresented(false); });
    // open() returns at once and does not run an event loop of its own, so the signal that led
    // here is not held up.
    sheet->open();
}

SourceDetailView::~SourceDetailView()
{
    // Tells a load begun by showEvent() to stop if the view goes while still shown.
    if (m_appearance)
        m_appearance->request_stop();
}

// Whatever is neither loaded nor failed counts as loading.
SourceDetailView::Face SourceDetailView::face() const
{
    const auto& state = m_model->state();
    if (std::holds_alternative<SourceDetailModel::Loaded>(state))
        return Face::loaded;
    if (std::holds_alternative<SourceDetailModel::Failed>(state))
        return Face::failed;
    return Face::loading;
}

// ---- Pure choices ------------------------------------------------------------------------------

SourceDetailView::Body SourceDetailView::body(const SourceDetail& detail)
{
    // The order of the tests decides. A failure wins over a pending extraction, and a pending one
    // wins over a result already there: a source that has chapters but is being extracted again
    // shows the processing card, not the old chapters.
    const SourceDirectoryItem& s = detail.source;
    if (s.ingestion.status == SourceIngestionStatus::failed || s.processing.stage == SourceProcessingStage::failed)
        return Body::failedCard;
    if (s.extractionStatus == SourceExtractionStatus::pending)
        return Body::processingCard;
    if (detail.extraction)
        return Body::extraction;
    return Body::nothing;
}

// The 20 is the gap that makeExtractionArea() sets between chapters and side column, so the two
// must change together. A width exactly equal to the sum still counts as wide.
bool SourceDetailView::fitsWideArrangement(int availableWidth)
{
    return availableWidth >= minimumChaptersWidth + 20 + sideColumnWidth;
}

// When upload and processing are both marked failed, the upload is named, as the earlier of the
// two steps.
QString SourceDetailView::failedCardTitle(const SourceDetail& detail)
{
    return detail.source.ingestion.status == SourceIngestionStatus::failed
               ? QStringLiteral("Source upload failed")
               : QStringLiteral("We couldn\u2019t finish processing this source");
}

QString SourceDetailView::failedCardMessage(const SourceDetail& detail)
{
    return detail.source.failureMessage().value_or(QStringLiteral("Tovan could not process this source."));
}

// Parsing can be tried again only for a file that arrived. A failed upload therefore shows its
// card without the button.
bool SourceDetailView::offersRetry(const SourceDetail& detail)
{
    return detail.source.ingestion.status == SourceIngestionStatus::uploaded;
}

QString SourceDetailView::topicCountText(qsizetype count)
{
    return countedNoun(count, QStringLiteral("topic"), QStringLiteral("topics"));
}

// A topic that depends on nothing is labelled as resting on the foundation.
QString SourceDetailView::prerequisiteText(const SourceTopic& topic)
{
    return QStringLiteral("Prerequisite \u00B7 ") + topic.dependsOn.value_or(QStringLiteral("Foundation"));
}

// ---- Frame -------------------------------------------------------------------------------------

void SourceDetailView::showEvent(QShowEvent* event)
{
    // Loads again on each showing. A stop source cannot be used again once stopped, so an earlier
    // one is stopped and a fresh one made, whose token goes with this load.
    QWidget::showEvent(event);
    if (m_appearance)
        m_appearance->request_stop();
    m_appearance.emplace();
    async::detach(m_model->load(m_appearance->get_token()));
}

void SourceDetailView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Stops the load of this showing and forgets its source, so the next showing starts with none.
    if (m_appearance) {
        m_appearance->request_stop();
        m_appearance.reset();
    }
}

int SourceDetailView::availableColumnWidth() const
{
    // With insets of 36 on both sides, a viewport 1000 wide leaves 928 for the cards.
    return m_scroll->viewport()->width() - 2 * sourcedetailview_detail::columnInsetX;
}

void SourceDetailView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The column is rebuilt only when the new width crosses the limit between the two
    // arrangements; other resizes are left to the layouts. On the other pages there is no column
    // to arrange, and m_wide is worked out when one is built.
    if (face() == Face::loaded && fitsWideArrangement(availableColumnWidth()) != m_wide)
        refresh();
}

void SourceDetailView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Colours are read when the widgets are built, so a new palette needs a new column. The
    // rebuild waits for the event loop, so widgets are not replaced while the palette change is
    // still being delivered to them.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        QTimer::singleShot(0, this, &SourceDetailView::refresh);
}

// Makes the one header the first item of the given page's layout. It can be in one layout at a
// time, so it is taken out of its present one before it is inserted; a header already at index 0
// is left where it is, and an absent one gives -1 and is moved.
void SourceDetailView::placeHeader(QVBoxLayout* layout)
{
    if (!m_header)
        return;
    if (layout->indexOf(m_header) != 0) {
        if (QWidget* owner = m_header->parentWidget(); owner && owner->layout())
            owner->layout()->removeWidget(m_header);
        m_header->setParent(layout->parentWidget());
        layout->insertWidget(0, m_header);
    }
    // Changing a widget's parent hides it in Qt, so it has to be shown again.
    m_header->show();
}

// Brings the screen in line with the model's state and may be called at any time, also when
// nothing changed. The loading and failed pages keep their widgets; the loaded one gets a new
// column.
void SourceDetailView::refresh()
{
    const auto& state = m_model->state();
    if (std::holds_alternative<SourceDetailModel::Loading>(state)) {
        placeHeader(m_loadingLayout);
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    if (const auto* failed = std::get_if<SourceDetailModel::Failed>(&state)) {
        placeHeader(m_failedLayout);
        m_failure->setDescription(failed->message);
        m_stack->setCurrentWidget(m_failedPage);
        return;
    }
    placeHeader(m_loadedLayout);
    m_stack->setCurrentWidget(m_scroll);
    // Must come before the rebuild, because makeTopicBlock() reads the entering and leaving topics
    // and the progress set here.
    noticeExpandedTopic();
    rebuildColumn(std::get<SourceDetailModel::Loaded>(state).detail);
}

void SourceDetailView::rebuildColumn(const SourceDetail& detail)
{
    using namespace sourcedetailview_detail;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Read before the old column goes, since the shorter content would pull the bar's value down.
    const int scrolled = bar->value();
    // Focus on a control of the old column goes to the same control of the new one, so a topic
    // toggled or a preview closed by keyboard leaves focus where it was.
    const RowFocusPlace focusPlace = m_column ? RowFocusPlace::find({m_column.data()}) : RowFocusPlace{};
    // Focus is given up before the old column is hidden; otherwise Qt would pass it from the
    // hidden control to some other widget, which might react to it.
    if (!focusPlace.isEmpty())
        if (QWidget* focused = window()->focusWidget())
            focused->clearFocus();
    if (m_column) {
        m_loadedLayout->removeWidget(m_column);
        m_column->hide();
        m_column->deleteLater(); // a button of the old column may be the one being clicked
    }
    // Settled before any card is made: makeExtractionArea() arranges by it, and resizeEvent()
    // later compares against it.
    m_wide = fitsWideArrangement(availableColumnWidth());
    auto* columnWidget = new QWidget(m_loadedContent);
    columnWidget->setObjectName(QStringLiteral("detailColumn"));
    auto* layout = column(columnWidget, 22, QMargins(columnInsetX, 17, columnInsetX, 28));
    // A failed refresh does not take away the loaded source; the notice stands above it.
    if (const auto& notice = m_model->refreshFailure())
        layout->addWidget(makeRefreshNotice(*notice, columnWidget));

    auto* sources = new QToolButton(columnWidget);
    sources->setObjectName(QStringLiteral("sourcesButton"));
    sources->setAutoRaise(true);
    sources->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sources->setIcon(TovanSymbols::icon(QStringLiteral("chevron.left"), role(SemanticColor::accent, this)));
    sources->setText(QStringLiteral("Sources"));
    sources->setFont(TovanFonts::font(TextStyle::body, FontWeight::medium));
    setTextColor(sources, role(SemanticColor::accent, this));
    sources->setCursor(Qt::PointingHandCursor);
    connect(sources, &QToolButton::clicked, this, [this] {
        if (m_back)
            m_back();
    });
    layout->addWidget(sources, 0, Qt::AlignLeft);
    layout->addWidget(makeHeaderRow(detail, columnWidget));
    // The cards follow the header row, and which one appears depends on body() alone. With nothing
    // to show, the header row stands by itself.
    switch (body(detail)) {
    case Body::failedCard: layout->addWidget(makeStatusCard(detail, true, columnWidget)); break;
    case Body::processingCard: layout->addWidget(makeStatusCard(detail, false, columnWidget)); break;
    case Body::extraction: layout->addWidget(makeExtractionArea(detail, columnWidget)); break;
    case Body::nothing: break;
    }
    layout->addStretch(1);
    m_loadedLayout->addWidget(columnWidget, 1);
    m_column = columnWidget;
    columnWidget->show();
    // The bar limits a value to its range, so the layout is worked out before the old offset is
    // put back. The range may still change once pending layout events are handled, hence the
    // second try from the event loop; with the bar as context, the call is dropped if the bar is
    // gone.
    m_loadedContent->layout()->activate();
    bar->setValue(scrolled);
    QTimer::singleShot(0, bar, [bar, scrolled] { bar->setValue(scrolled); });
    // A control that held focus before the rebuild comes first. The wish for focus on arrival
    // counts only when there was none to restore.
    if (!focusPlace.isEmpty()) {
        focusPlace.restoreNow({columnWidget});
    } else if (m_focusOnArrival) {
        // Opened by keyboard: focus starts on the way back, "Sources".
        m_focusOnArrival = false;
        KeyboardFocusRing::giveKeyboardFocus(sources);
    }
}

// May be called before or after the source has loaded. With a column on screen the focus moves
// now; otherwise the flag stays set and rebuildColumn() honours it when it builds a column.
void SourceDetailView::takeKeyboardFocusWhenLoaded()
{
    m_focusOnArrival = true;
    if (m_column && isVisible()) {
        m_focusOnArrival = false;
        if (auto* sources = m_column->findChild<QToolButton*>(QStringLiteral("sourcesButton")))
            KeyboardFocusRing::giveKeyboardFocus(sources);
    }
}

// A line with its own retry, for a load that failed while an earlier result is still on show. The
// button starts a plain load, without the token that ties a load to the view being shown.
QWidget* SourceDetailView::makeRefreshNotice(const QString& text, QWidget* parent)
{
    using namespace sourcedetailview_detail;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("refreshNotice"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), role(SemanticColor::orange, parent), 14, row));
    auto* message = textLabel(text, TovanFonts::font(TextStyle::callout), role(SemanticColor::secondaryLabel, parent), row, true);
    message->setObjectName(QStringLiteral("refreshNoticeText"));
    layout->addWidget(message, 1);
    auto* retry = new QPushButton(QStringLiteral("Try Again"), row);
    retry->setObjectName(QStringLiteral("refreshNoticeRetry"));
    connect(retry, &QPushButton::clicked, this, [model = m_model] { async::detach(model->load()); });
    layout->addWidget(retry);
    return row;
}

// Title, summary and, for a PDF, the readiness line on the left; on the right either figures or a
// status. The left part takes the spare width, so long titles wrap beside the right part and do
// not push it out.
QWidget* SourceDetailView::makeHeaderRow(const SourceDetail& detail, QWidget* parent)
{
    using namespace sourcedetailview_detail;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("headerRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    auto* left = new QWidget(row);
    auto* leftLayout = column(left, 7);
    auto* title = textLabel(detail.source.readableTitle(), TovanFonts::font(34, FontWeight::bold, FontDesign::rounded),
                            role(SemanticColor::label, parent), left, true);
    title->setObjectName(QStringLiteral("title"));
    leftLayout->addWidget(title);
    auto* summary = textLabel(summaryLine(detail), TovanFonts::font(TextStyle::body),
                              role(SemanticColor::secondaryLabel, parent), left, true);
    summary->setObjectName(QStringLiteral("summary"));
    leftLayout->addWidget(summary);
    if (detail.source.kind() == SourceKind::pdf)
        leftLayout->addWidget(makeReadinessLine(detail, left));
    layout->addWidget(left, 1, Qt::AlignTop);
    // The figures need an extraction to count from. Until there is one, the status badge takes
    // their place.
    if (detail.extraction)
        layout->addWidget(makeStatsStrip(*detail.extraction, row), 0, Qt::AlignTop);
    else
        layout->addWidget(new SourceStatusBadgeForDetail(detail.source.statusLabel(), row), 0, Qt::AlignTop);
    return row;
}

QWidget* SourceDetailView::makeReadinessLine(const SourceDetail& detail, QWidget* parent)
{
    using namespace sourcedetailview_detail;
    const SourceDirectoryItem& s = detail.source;
    // Readiness is derived from the states of both chunks and embeddings, not read from a field of
    // its own.
    const SourceCitationReadiness readiness =
        SourceCitationReadiness::derive(s.kind(), s.chunkStatus, s.chunkError, s.embeddingStatus, s.embeddingError);
    const bool ready = readiness.code == SourceCitationReadiness::Code::ready;
    // When ready, the line gives the number of embedded passages in green; in other cases it gives
    // the title of the derived state in the secondary colour. The tooltip carries the longer
    // message either way.
    auto* line = textLabel(ready ? countedNoun(s.embeddedChunkCount, QStringLiteral("passage"), QStringLiteral("passages"))
                                       + QStringLiteral(" searchable")
                                 : readiness.title,
                           TovanFonts::font(TextStyle::caption, FontWeight::semibold),
                           role(ready ? SemanticColor::green : SemanticColor::secondaryLabel, parent), parent);
    line->setObjectName(QStringLiteral("readiness"));
    line->setToolTip(readiness.message);
    return line;
}

QWidget* SourceDetailView::makeStatsStrip(const SourceExtraction& extraction, QWidget* parent)
{
    using namespace sourcedetailview_detail;
    // Counted over the chapters: two chapters with 5 and 7 topics give 12.
    qsizetype topics = 0;
    for (const auto& chapter : extraction.chapters)
        topics += chapter.topics.size();
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("statsStrip"));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Appends one figure over its caption at the end of the strip, so the order of the calls below
    // is the order on screen. The fixed width keeps the figures evenly spaced however many digits
    // they have. Capturing by reference is fine because the lambda is not kept beyond this method.
    const auto cell = [&](qsizetype number, const QString& label) {
        auto* box = new QWidget(strip);
        box->setObjectName(QStringLiteral("stat:") + label);
        box->setFixedWidth(88);
        auto* boxLayout = column(box, 0);
        auto* value = textLabel(QString::number(number), TovanFonts::font(TextStyle::title2, FontWeight::bold),
                                role(SemanticColor::label, parent), box);
        value->setObjectName(QStringLiteral("statNumber"));
        value->setAlignment(Qt::AlignHCenter);
        auto* name = textLabel(label, TovanFonts::font(TextStyle::caption), role(SemanticColor::secondaryLabel, parent), box);
        name->setAlignment(Qt::AlignHCenter);
        boxLayout->addWidget(value);
        boxLayout->addWidget(name);
        layout->addWidget(box, 0, Qt::AlignVCenter);
    };
    const auto rule = [&] {
        QWidget* line = divider(Qt::Vertical, strip);
        line->setFixedHeight(38);
        layout->addWidget(line, 0, Qt::AlignVCenter);
    };
    cell(topics, QStringLiteral("topics"));
    rule();
    cell(0, QStringLiteral("covered"));
    rule();
    cell(0, QStringLiteral("mastered"));
    return strip;
}

// One layout for two cases: `failed` chooses the object name, the texts and whether a retry can
// appear, while the symbol and its colour stay the same.
QWidget* SourceDetailView::makeStatusCard(const SourceDetail& detail, bool failed, QWidget* parent)
{
    using namespace sourcedetailview_detail;
    auto* card = new DetailCard(parent);
    card->setObjectName(failed ? QStringLiteral("failedCard") : QStringLiteral("processingCard"));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(13);
    layout->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), role(SemanticColor::orange, parent), 20, card),
                      0, Qt::AlignTop);
    auto* texts = new QWidget(card);
    auto* textLayout = column(texts, 4);
    // The processing card takes its title from the source's status, so it names the present step.
    const QString title = failed ? failedCardTitle(detail) : detail.source.statusLabel();
    const QString message = failed ? failedCardMessage(detail)
                                   : QStringLiteral("Tovan is preparing this source. This state will remain accurate "
                                                    "if you close and reopen the app.");
    auto* titleLabel = textLabel(title, TovanFonts::font(TextStyle::headline), role(SemanticColor::label, parent), texts, true);
    titleLabel->setObjectName(QStringLiteral("statusTitle"));
    auto* messageLabel = textLabel(message, TovanFonts::font(TextStyle::body), role(SemanticColor::secondaryLabel, parent),
                                   texts, true);
    messageLabel->setObjectName(QStringLiteral("statusMessage"));
    textLayout->addWidget(titleLabel);
    textLayout->addWidget(messageLabel);
    layout->addWidget(texts, 1, Qt::AlignTop);
    if (failed && offersRetry(detail)) {
        // Read at build time. While a retry runs, the button stays visible but disabled, which
        // keeps a second click from starting another; it changes back when the column is rebuilt.
        const bool retrying = m_model->retrying();
        auto* retry = new QPushButton(retrying ? QStringLiteral("Retrying\u2026") : QStringLiteral("Retry parsing"), card);
        retry->setObjectName(QStringLiteral("retryParsingButton"));
        retry->setEnabled(!retrying);
        connect(retry, &QPushButton::clicked, this, [model = m_model] { async::detach(model->retryParsing()); });
        layout->addWidget(retry, 0, Qt::AlignTop);
    }
    return card;
}

// Needs detail.extraction to hold a value, as it is dereferenced without a test. rebuildColumn()
// ensures that by calling this only for Body::extraction, which body() returns after checking it.
QWidget* SourceDetailView::makeExtractionArea(const SourceDetail& detail, QWidget* parent)
{
    using namespace sourcedetailview_detail;
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("extractionArea"));
    auto* layout = column(area, 22);

    auto* readCard = new DetailCard(area);
    readCard->setObjectName(QStringLiteral("readSourceCard"));
    auto* readLayout = new QHBoxLayout(readCard);
    readLayout->setContentsMargins(12, 12, 12, 12);
    auto* read = new ProminentButton(QStringLiteral("Read source"), role(SemanticColor::accent, parent), readCard);
    read->setIcon(TovanSymbols::icon(QStringLiteral("book"), Qt::white));
    read->setObjectName(QStringLiteral("readSourceButton"));
    read->setFont(TovanFonts::font(TextStyle::body, FontWeight::semibold));
    // Only sets the request in the model. The sheet itself is opened by presentPreviewIfAsked()
    // once the model reports the change.
    connect(read, &QPushButton::clicked, this, [model = m_model] { model->setPreviewPresented(true); });
    readLayout->addWidget(read, 0, Qt::AlignVCenter);
    readLayout->addStretch(1);
    layout->addWidget(readCard);

    auto* chapters = new QWidget(area);
    chapters->setObjectName(QStringLiteral("chaptersColumn"));
    auto* chaptersLayout = column(chapters, 14);
    const auto& list = detail.extraction->chapters;
    // The index goes along with the chapter because the card takes its number and colour from it.
    for (qsizetype i = 0; i < list.size(); ++i)
        chaptersLayout->addWidget(makeChapterCard(list.at(i), i, chapters));
    chaptersLayout->addStretch(1);
    // Built once for either arrangement. The layout it is added to below makes it a child of the
    // arrangement widget, so having `area` as parent is only for the moment.
    QWidget* side = sideColumn(m_model, *detail.extraction, detail, area);

    auto* arrangement = new QWidget(area);
    arrangement->setObjectName(m_wide ? QStringLiteral("wideArrangement") : QStringLiteral("narrowArrangement"));
    if (m_wide) {
        auto* row = new QHBoxLayout(arrangement);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        // Fixed only beside the chapters, which then take the remaining width. In the narrow
        // arrangement the side column stands below them and uses the full width.
        side->setFixedWidth(sideColumnWidth);
        row->addWidget(chapters, 1, Qt::AlignTop);
        row->addWidget(side, 0, Qt::AlignTop);
    } else {
        auto* stack = column(arrangement, 20);
        stack->addWidget(chapters);
        stack->addWidget(side);
    }
    layout->addWidget(arrangement);
    return area;
}

// `position` counts from 0: the chapter at 0 is shown as number 1. Its colour tints the badge at
// low opacity and is used at full strength for the number and the title.
QWidget* SourceDetailView::makeChapterCard(const SourceChapter& chapter, qsizetype position, QWidget* parent)
{
    using namespace sourcedetailview_detail;
    const QColor c = chapterColor(position);
    auto* card = new DetailCard(parent);
    card->setObjectName(QStringLiteral("chapterCard"));
    card->setProperty("chapterID", chapter.id);
    auto* layout = column(card, 0);

    auto* head = new QWidget(card);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(16, 16, 16, 16);
    headLayout->setSpacing(13);
    auto* badge = new ShapeLabel(QString::number(position + 1), withOpacity(c, 0.11), 0, 0, 9, head);
    badge->setObjectName(QStringLiteral("chapterNumber"));
    badge->setFixedSize(34, 34);
    badge->setFont(TovanFonts::font(TextStyle::headline));
    setTextColor(badge, c);
    headLayout->addWidget(badge, 0, Qt::AlignTop);
    auto* titles = new QWidget(head);
    auto* titlesLayout = column(titles, 4);
    auto* title = textLabel(chapter.title, TovanFonts::font(TextStyle::headline), c, titles, true);
    title->setObjectName(QStringLiteral("chapterTitle"));
    titlesLayout->addWidget(title);
    titlesLayout->addWidget(textLabel(chapter.description, TovanFonts::font(TextStyle::caption),
                                      role(SemanticColor::secondaryLabel, parent), titles, true));
    headLayout->addWidget(titles, 1);
    auto* count = textLabel(topicCountText(chapter.topics.size()), TovanFonts::font(TextStyle::caption),
                            role(SemanticColor::secondaryLabel, parent), head);
    count->setObjectName(QStringLiteral("topicCount"));
    headLayout->addWidget(count, 0, Qt::AlignTop);
    layout->addWidget(head);
    layout->addWidget(divider(Qt::Horizontal, card));
    // A chapter without topics keeps its head and divider and simply has no rows below.
    for (const auto& topic : chapter.topics)
        layout->addWidget(makeTopicBlock(topic, card));
    return card;
}

// Builds a topic's row and, under it, the panel if the topic is open or still closing. The model
// holds a single expanded id, so at most one topic is open, while a second one may still be
// closing during the animation.
QWidget* SourceDetailView::makeTopicBlock(const SourceTopic& topic, QWidget* parent)
{
    using namespace sourcedetailview_detail;
    const bool expanded = m_model->expandedTopicID() == topic.id;
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("topicBlock"));
    block->setProperty("topicID", topic.id);
    auto* layout = column(block, 0);

    auto* row = new TovanTableRowButton(TovanTableRowButtonStyle{0.04, 0.08, true}, block);
    row->setObjectName(QStringLiteral("topicRow"));
    row->setProperty("topicID", topic.id);
    row->setCursor(Qt::PointingHandCursor);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(14, 14, 14, 14);
    auto* titles = new QWidget(row);
    titles->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* titlesLayout = column(titles, 2);
    auto* title = textLabel(topic.title, TovanFonts::font(TextStyle::subheadline, FontWeight::medium),
                            role(SemanticColor::label, parent), titles, true);
    title->setObjectName(QStringLiteral("topicTitle"));
    auto* prerequisite = textLabel(prerequisiteText(topic), TovanFonts::font(TextStyle::caption),
                                   role(SemanticColor::secondaryLabel, parent), titles, true);
    prerequisite->setObjectName(QStringLiteral("prerequisite"));
    titlesLayout->addWidget(title);
    titlesLayout->addWidget(prerequisite);
    // Read as what it shows: the row's texts are labels inside the button.
    QStringList spoken{topic.title};
    // Parts are spoken in reading order and an empty one is left out, so no stray comma is heard.
    // A topic "Limits" with no prerequisite and no pages reads as "Limits, Prerequisite ·
    // Foundation, Not started".
    for (const QString& part : {prerequisiteText(topic), topic.pages})
        if (!part.isEmpty())
            spoken << part;
    spoken << QStringLiteral("Not started");
    row->setAccessibleName(spoken.join(QStringLiteral(", ")));
    accessibleExpansion::mark(row);
    accessibleExpansion::setExpanded(row, expanded);
    rowLayout->addWidget(titles, 1, Qt::AlignVCenter);
    auto* pages = textLabel(topic.pages, TovanFonts::font(TextStyle::caption), role(SemanticColor::secondaryLabel, parent), row);
    pages->setObjectName(QStringLiteral("pages"));
    rowLayout->addWidget(pages, 0, Qt::AlignVCenter);
    auto* pill = new ShapeLabel(QStringLiteral("Not started"), withOpacity(role(SemanticColor::secondaryLabel, parent), 0.08),
                                7, 3, -1, row);
    pill->setObjectName(QStringLiteral("progressPill"));
    pill->setFont(TovanFonts::font(TextStyle::caption));
    setTextColor(pill, role(SemanticColor::secondaryLabel, parent));
    rowLayout->addWidget(pill, 0, Qt::AlignVCenter);
    rowLayout->addWidget(symbolLabel(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                     role(SemanticColor::secondaryLabel, parent), 12, row),
                         0, Qt::AlignVCenter);
    // Done after the last label is added, because it reaches only those present. The labels let
    // the mouse through, so the whole row acts as one button.
    for (QLabel* label : row->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The topic is copied into the closure: toggling it can rebuild the column and replace the
    // detail that the reference points into.
    connect(row, &QAbstractButton::clicked, this, [model = m_model, topic] { model->toggleTopic(topic); });
    layout->addWidget(row);

    if (expanded) {
        QWidget* panel = makeTopicPanel(topic, block);
        // The clip starts at the current fraction and not at 0, so a rebuild in the middle of the
        // motion does not make the panel jump. At rest the panel goes in without a clip.
        if (m_enteringTopic == topic.id && m_topicProgress < 1)
            panel = new RevealClip(panel, m_topicProgress, block);
        layout->addWidget(panel);
    } else if (m_leavingTopic == topic.id && m_topicProgress < 1) {
        // A closing topic is no longer expanded in the model, yet its panel is built once more so
        // that there is something to slide shut. It gets another name, which leaves
        // "expandedPanel" to the open one.
        QWidget* closing = makeTopicPanel(topic, block);
        closing->setObjectName(QStringLiteral("closingPanel"));
        auto* leaving = new RevealClip(closing, 1 - m_topicProgress, block);
        // stepTopicMotion() knows the closing clip by this name and runs it backwards; a change
        // here has to be made there too.
        leaving->setObjectName(QStringLiteral("leavingPanel"));
        leaving->setAttribute(Qt::WA_TransparentForMouseEvents); // closing: its buttons no longer count
        layout->addWidget(leaving);
    }
    return block;
}

// Used for the open and the closing panel alike, so both have the same content and height while
// they move. The tint is a faint share of the text colour and so follows light and dark looks.
QWidget* SourceDetailView::makeTopicPanel(const SourceTopic& topic, QWidget* parent)
{
    using namespace sourcedetailview_detail;
    auto* panel = new FilledPanel(withOpacity(role(SemanticColor::label, parent), 0.045), parent);
    panel->setObjectName(QStringLiteral("expandedPanel"));
    auto* panelLayout = column(panel, 12, QMargins(16, 16, 16, 16));
    panelLayout->addWidget(topicDetail(m_model, topic, panel));
    return panel;
}

// Compares the model's expanded topic with the one last shown and sets up the motion between them.
// Going from topic A to B makes B the entering and A the leaving one, with progress 0; closing A
// without opening another leaves the entering one empty. An unchanged topic returns early, so
// other refreshes do not disturb a running motion.
void SourceDetailView::noticeExpandedTopic()
{
    const std::optional<QUuid> expanded = m_model->expandedTopicID();
    // Remembered before the early return, so the first loaded refresh counts as the first showing
    // even when no topic is open. A topic already open at that time appears without motion.
    const bool firstShown = !m_shownAnyTopics;
    m_shownAnyTopics = true;
    if (expanded == m_shownTopic)
        return;
    const std::optional<QUuid> before = m_shownTopic;
    m_shownTopic = expanded;
    // An animation stopped early does not send finished, so the old motion's closing refresh is
    // not run on top of the new one.
    if (m_topicMotion)
        m_topicMotion->stop(); // deletes it
    m_enteringTopic.reset();
    m_leavingTopic.reset();
    // Progress 1 with no entering or leaving topic is the state of rest, in which no clips are
    // built. It is what remains when the motion is skipped below.
    m_topicProgress = 1;
    if (firstShown || !m_column || TovanMotionPreference::shared().reduceMotion())
        return;
    m_enteringTopic = expanded;
    m_leavingTopic = before;
    // The column is rebuilt right after this method returns, so its clips begin with the new panel
    // shut and the old one fully open.
    m_topicProgress = 0;
    auto* motion = new QVariantAnimation(this);
    m_topicMotion = motion;
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    motion->setDuration(350);
    motion->setEasingCurve(QEasingCurve::InOutQuad);
    connect(motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { stepTopicMotion(v.toDouble()); });
    // Back to rest first, then the rebuild, which reads these values.
    connect(motion, &QVariantAnimation::finished, this, [this] {
        m_enteringTopic.reset();
        m_leavingTopic.reset();
        m_topicProgress = 1;
        refresh(); // the closed panel goes; the open one stands without its clip
    });
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void SourceDetailView::stepTopicMotion(double progress)
{
    m_topicProgress = progress;
    if (!m_column)
        return;
    for (auto* clip : m_column->findChildren<RevealClip*>())
        clip->setFraction(clip->objectName() == QLatin1String("leavingPanel") ? 1 - progress : progress);
}

} // namespace tovan
