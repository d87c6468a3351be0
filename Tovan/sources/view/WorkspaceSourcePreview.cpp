/*
 * Shows one source for reading only, in a window-modal sheet made of a header, a notice bar, a
 * control bar for PDFs or transcripts, and a body. The shared model holds the state, page and
 * zoom: buttons, shortcuts and readers write to it, and its signals all lead to refresh(). That
 * method updates the bars, swaps the body widget when another kind of body is due, and passes
 * fresh inputs to the one shown. Showing the sheet starts the load and the link renewal, and
 * hiding it asks both to stop. Retries and link recoveries hold the model themselves and may
 * outlast the sheet.
 */
#include "sources/view/WorkspaceSourcePreview.h"

#include "foundation/Async.h"
#include "platform/desktop/ExternalLinks.h"
#include "sources/model/SourceReaderModel.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/PowerPointSourceReader.h"
#include "sources/view/SourceKindBadge.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/YouTubeSourceReader.h"
#include "sources/model/YouTubeTranscript.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovan {

namespace workspacesourcepreview_detail {

// A strip filled with a colour that follows the scheme, with an optional hairline along its bottom.
class PreviewStrip : public QWidget {
public:
    // The fill is a function, not a colour, because it is called at each paint: after a scheme
    // change a repaint is enough and nobody has to set the strip's colour again.
    PreviewStrip(std::function<QColor()> fill, bool bottomDivider, QWidget* parent)
        : QWidget(parent), m_fill(std::move(fill)), m_divider(bottomDivider)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_fill());
        if (m_divider)
            p.fillRect(QRect(0, height() - 1, width(), 1), TovanPalette::separator());
    }

private:
    std::function<QColor()> m_fill;
    bool m_divider;
};

QToolButton* plainSymbolButton(const QString& symbol, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setAccessibleName(name);
    button->setToolTip(name);
    // applyLook() finds the button by this property and draws its icon from it. The button has no
    // icon until that runs, and a new symbol button needs no colour code of its own.
    button->setProperty("symbol", symbol);
    // Reached by Tab; a click leaves focus on the page.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLabel* captionLabel(QWidget* parent, bool equalDigits)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TovanFonts::font(TextStyle::caption));
    if (equalDigits) // the label keeps its width as the digits change
        label->setAlignment(Qt::AlignCenter);
    return label;
}

// Sets both text roles because labels draw with WindowText and push buttons with ButtonText, so
// one helper serves the captions and the Dismiss button.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

// The model is taken by value so that the coroutine's frame owns a share of it. A reference could
// dangle after the first suspension, once the sheet has let go of its own share.
QCoro::Task<void> previewLoad(std::shared_ptr<SourceReaderModel> model, std::stop_token stop)
{
    co_await model->load(stop);
}

QCoro::Task<void> previewRenewal(std::shared_ptr<SourceReaderModel> model, std::stop_token stop)
{
    co_await model->runSignedURLRefreshLoop(stop);
}

// The exception is taken by value for the same reason as the model: the reader's callback that
// supplied it has returned long before the recovery ends.
QCoro::Task<void> previewRecovery(std::shared_ptr<SourceReaderModel> model, std::exception_ptr cause)
{
    co_await model->recoverFromSignedURLFailure(std::move(cause));
}

} // namespace workspacesourcepreview_detail

// The PDF reader's inputs from the sheet's model, with the reports wired back to the sheet.
struct WorkspaceSourcePreviewPDFBinding {
    static PDFSourceReader::Value value(WorkspaceSourcePreview* sheet);
};


WorkspaceSourcePreview::WorkspaceSourcePreview(QUuid sourceID, const SourceRepository& repository, QWidget* parent,
                                               Services services)
    : QDialog(parent), m_services(std::move(services))
{
    // A null cache or clock falls back to the common one. The model made from them is released
    // through deleteLater(), so the last share can be dropped while one of the model's own
    // functions or signals is still on the stack.
    SourceReaderSessionCache& cache = m_services.cache ? *m_services.cache : SourceReaderSessionCache::shared();
    ContinuousClock& clock = m_services.clock ? *m_services.clock : ContinuousClock::system();
    // Shared with the tasks it runs, so "Try Again" and a link recovery can finish after the sheet.
    m_model = std::shared_ptr<SourceReaderModel>(new SourceReaderModel(sourceID, repository, false, cache, clock),
                                                 [](SourceReaderModel* model) { model->deleteLater(); });

    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumSide, minimumSide);
    // Inside the window it belongs to, as far as its minimum allows: a 720-high sheet over a
    // 680-high window had its header above the window's top.
    const QSize room = parent ? parent->window()->size() - QSize(2 * sheetMargin, 2 * sheetMargin) : QSize(760, 720);
    // The order matters: the sheet is first cut to the room, then raised to its minimum, so the
    // minimum wins. Room of 900 by 640 gives 760 by 640, and a height under minimumSide would grow
    // back to it.
    resize(QSize(760, 720).boundedTo(room).expandedTo(minimumSize()));
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    m_divider = new workspacesourcepreview_detail::PreviewStrip([] { return TovanPalette::separator(); }, false, this);
    m_divider->setFixedHeight(1);
    column->addWidget(m_divider);
    buildNoticeBar(column);
    buildPDFBar(column);
    buildTranscriptBar(column);
    // The body has a layout of its own so that refresh() can exchange the widget without touching
    // the bars above. The stretch of 1 gives it all the height they leave.
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    column->addLayout(m_bodyLayout, 1);

    // Zoom keys act on a PDF only; nothing of them is visible.
    const auto bind = [this](const QKeySequence& keys, int step) {
        // The shortcut works wherever focus is within the sheet's window, including inside a
        // reader.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] { zoomShortcut(step); });
    };
    // Three sequences zoom in because plus often shares a key with equals: depending on layout and
    // keypad, the same press arrives as Ctrl with plus, Ctrl with Shift and plus, or Ctrl with
    // equals.
    bind(QKeySequence(Qt::CTRL | Qt::Key_Plus), 10);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus), 10);
    bind(QKeySequence(Qt::CTRL | Qt::Key_Equal), 10);
    bind(QKeySequence(Qt::CTRL | Qt::Key_Minus), -10);

    // The sheet is the context object of these connections, so they end with it even if a running
    // task keeps the model alive longer. A signal listed here must have the same signature as the
    // others, since the loop holds them as one pointer type.
    SourceReaderModel* model = m_model.get();
    for (auto signal : {&SourceReaderModel::stateChanged, &SourceReaderModel::readerErrorChanged,
                        &SourceReaderModel::signedURLChanged, &SourceReaderModel::powerPointPreviewURLChanged,
                        &SourceReaderModel::selectedPageChanged, &SourceReaderModel::zoomPercentChanged})
        connect(model, signal, this, &WorkspaceSourcePreview::refresh);
    // applyLook() writes to widgets the build methods create, so it has to follow them. refresh()
    // then draws the model's first state; loading waits for the sheet to be shown.
    applyLook();
    refresh();
}

// Once the base destructors run, a hide no longer reaches this class's hideEvent(), so the stop is
// requested here too. If the sheet was hidden before, this does nothing.
WorkspaceSourcePreview::~WorkspaceSourcePreview() { cancelAttachedTasks(); }

QString WorkspaceSourcePreview::kindLabel(SourceKind kind)
{
    // There is no default case, so a compiler can warn when a kind is added without a label. A
    // value outside the enumeration gets an empty string.
    switch (kind) {
    case SourceKind::pdf: return QStringLiteral("PDF");
    case SourceKind::powerpoint: return QStringLiteral("PowerPoint");
    case SourceKind::website: return QStringLiteral("Website");
    case SourceKind::youtube: return QStringLiteral("YouTube transcript");
    case SourceKind::markdown: return QStringLiteral("Markdown");
    case SourceKind::text: return QStringLiteral("Text file");
    }
    return {};
}

// ---- Building ------------------------------------------------------------------------------------

void WorkspaceSourcePreview::buildHeader(QVBoxLayout* column)
{
    using namespace workspacesourcepreview_detail;
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("previewHeader"));
    // The fixed height keeps the header from moving when the kind label appears or the title
    // changes after loading.
    header->setFixedHeight(62);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 0, 18, 0);
    row->setSpacing(12);
    m_badge = new SourceKindBadge(SourceKind::text, header);
    m_badge->setFixedSize(34, 34);
    row->addWidget(m_badge);

    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    names->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("previewTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TovanFonts::font(TextStyle::headline));
    // With its width ignored, a long title is clipped to the space left over. Otherwise its text
    // would set a minimum width for the row and so for the whole sheet.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_kind = captionLabel(header, false);
    m_kind->setObjectName(QStringLiteral("previewKind"));
    names->addStretch();
    names->addWidget(m_title);
    names->addWidget(m_kind);
    names->addStretch();
    row->addLayout(names, 1);
    row->addSpacing(12);

    m_openOriginal = new QPushButton(QStringLiteral("Open original"), header);
    m_openOriginal->setObjectName(QStringLiteral("openOriginalButton"));
    m_openOriginal->setIconSize(QSize(14, 14));
    m_openOriginal->setFont(TovanFonts::font(13));
    m_openOriginal->setFocusPolicy(Qt::TabFocus);
    connect(m_openOriginal, &QPushButton::clicked, this, [this] {
        // Read at the click rather than captured, because the content is null until the load
        // succeeds and can be replaced by a retry.
        const SourceReaderContent* content = m_model->loadedContent();
        if (content && content->originalURL)
            externalLinks::open(*content->originalURL, m_services.linkOpener);
    });
    row->addWidget(m_openOriginal);

    auto* close = plainSymbolButton(QStringLiteral("xmark"), QStringLiteral("Close preview"), header);
    close->setObjectName(QStringLiteral("closePreviewButton"));
    close->setFixedSize(28, 28);
    close->setIconSize(QSize(13, 13));
    applyPointingHandCursor(close);
    // The same way out as the Escape key, which QDialog also turns into reject().
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    m_close = close;
    row->addWidget(close);
    column->addWidget(header);
}

void WorkspaceSourcePreview::buildNoticeBar(QVBoxLayout* column)
{
    using namespace workspacesourcepreview_detail;
    m_notice = new PreviewStrip([] { return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::orange), 0.08); },
                                false, this);
    m_notice->setObjectName(QStringLiteral("previewNotice"));
    m_notice->setMinimumHeight(36);
    auto* row = new QHBoxLayout(m_notice);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    // Left empty here: applyLook() draws the triangle so that it follows the colour scheme.
    m_noticeSymbol = new QLabel(m_notice);
    m_noticeSymbol->setFixedSize(14, 14);
    row->addWidget(m_noticeSymbol);
    m_noticeText = captionLabel(m_notice, false);
    m_noticeText->setObjectName(QStringLiteral("previewNoticeText"));
    m_noticeText->setWordWrap(true);
    // Two lines at most; the rest is cut.
    m_noticeText->setMaximumHeight(2 * m_noticeText->fontMetrics().lineSpacing() + 1);
    m_noticeText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_noticeText, 1);
    auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), m_notice);
    dismiss->setObjectName(QStringLiteral("dismissNoticeButton"));
    dismiss->setFlat(true);
    dismiss->setCursor(Qt::PointingHandCursor);
    dismiss->setFont(TovanFonts::font(TextStyle::caption));
    dismiss->setFocusPolicy(Qt::TabFocus);
    // Dismissing clears the error in the model instead of hiding the bar. The bar goes when
    // refresh() finds no error, so the two can't disagree.
    connect(dismiss, &QPushButton::clicked, this, [this] { m_model->setReaderError(std::nullopt); });
    m_dismiss = dismiss;
    row->addWidget(dismiss);
    // Hidden until refresh() finds an error to tell.
    m_notice->hide();
    column->addWidget(m_notice);
}

void WorkspaceSourcePreview::buildPDFBar(QVBoxLayout* column)
{
    using namespace workspacesourcepreview_detail;
    m_pdfBar = new PreviewStrip([] { return TovanPalette::windowBackground(); }, true, this);
    m_pdfBar->setObjectName(QStringLiteral("pdfControlBar"));
    m_pdfBar->setFixedHeight(44);
    auto* row = new QHBoxLayout(m_pdfBar);
    // The bottom margin of 1 keeps the controls off the last pixel row, where the strip paints its
    // divider.
    row->setContentsMargins(16, 0, 16, 1);
    row->setSpacing(8);
    m_previousPage = plainSymbolButton(QStringLiteral("chevron.left"), QStringLiteral("Previous page"), m_pdfBar);
    m_pageLabel = captionLabel(m_pdfBar, true);
    m_pageLabel->setObjectName(QStringLiteral("pdfPageLabel"));
    // A minimum width keeps the next-page button in place while the text grows, as from page 9 to
    // page 10; very long counts can still widen the label.
    m_pageLabel->setMinimumWidth(88);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_nextPage = plainSymbolButton(QStringLiteral("chevron.right"), QStringLiteral("Next page"), m_pdfBar);
    m_zoomOut = plainSymbolButton(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom out"), m_pdfBar);
    m_zoomLabel = captionLabel(m_pdfBar, true);
    m_zoomLabel->setObjectName(QStringLiteral("pdfZoomLabel"));
    m_zoomLabel->setFixedWidth(44);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomIn = plainSymbolButton(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom in"), m_pdfBar);
    row->addWidget(m_previousPage);
    row->addWidget(m_pageLabel);
    row->addWidget(m_nextPage);
    row->addStretch(1);
    row->addWidget(m_zoomOut);
    row->addWidget(m_zoomLabel);
    row->addWidget(m_zoomIn);
    // refreshPDFBar() enables this button from page 2 on, so the step down gives at least 1.
    connect(m_previousPage, &QAbstractButton::clicked, this, [this] { m_model->setSelectedPage(m_model->selectedPage() - 1); });
    // Capped at the count the reader last reported: on page 12 of 12 the result stays 12.
    connect(m_nextPage, &QAbstractButton::clicked, this,
            [this] { m_model->setSelectedPage(std::min(m_model->selectedPage() + 1, m_pdfPageCount)); });
    // Steps are relative to the model's value, which the reader or a shortcut may have changed:
    // 100 becomes 90, and 125 becomes 115. The label follows through zoomPercentChanged.
    connect(m_zoomOut, &QAbstractButton::clicked, this, [this] { m_model->setZoomPercent(m_model->zoomPercent() - 10); });
    connect(m_zoomIn, &QAbstractButton::clicked, this, [this] { m_model->setZoomPercent(m_model->zoomPercent() + 10); });
    m_pdfBar->hide();
    column->addWidget(m_pdfBar);
}

void WorkspaceSourcePreview::buildTranscriptBar(QVBoxLayout* column)
{
    using namespace workspacesourcepreview_detail;
    // Built like the PDF bar, with the same height and margins. The two are never shown together,
    // since each needs a different content kind.
    m_transcriptBar = new PreviewStrip([] { return TovanPalette::windowBackground(); }, true, this);
    m_transcriptBar->setObjectName(QStringLiteral("transcriptControlBar"));
    m_transcriptBar->setFixedHeight(44);
    auto* row = new QHBoxLayout(m_transcriptBar);
    row->setContentsMargins(16, 0, 16, 1);
    row->setSpacing(8);
    m_transcriptTitle = new QLabel(QStringLiteral("TIMED TRANSCRIPT"), m_transcriptBar);
    m_transcriptTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = TovanFonts::font(10, FontWeight::semibold);
    // Absolute spacing adds 1.2 pixels between letters, whatever the font size.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_transcriptTitle->setFont(titleFont);
    m_previousSegment = plainSymbolButton(QStringLiteral("chevron.left"), QStringLiteral("Previous segment"), m_transcriptBar);
    m_segmentLabel = captionLabel(m_transcriptBar, true);
    m_segmentLabel->setObjectName(QStringLiteral("transcriptSegmentLabel"));
    m_segmentLabel->setMinimumWidth(96);
    m_nextSegment = plainSymbolButton(QStringLiteral("chevron.right"), QStringLiteral("Next segment"), m_transcriptBar);
    row->addWidget(m_transcriptTitle);
    row->addStretch(1);
    row->addWidget(m_previousSegment);
    row->addWidget(m_segmentLabel);
    row->addWidget(m_nextSegment);
    // A transcript segment is stored as the model's selected page, so both bars share one number.
    // It counts from 1, which is the floor here.
    connect(m_previousSegment, &QAbstractButton::clicked, this,
            [this] { m_model->setSelectedPage(std::max<qint64>(m_model->selectedPage() - 1, 1)); });
    // The count is worked out again at each click, so the cap matches the content loaded at that
    // moment.
    connect(m_nextSegment, &QAbstractButton::clicked, this,
            [this] { m_model->setSelectedPage(std::min(m_model->selectedPage() + 1, transcriptSegmentCount())); });
    m_transcriptBar->hide();
    column->addWidget(m_transcriptBar);
}

// Returns at least 1, even with nothing loaded or an empty transcript. Callers use it as an upper
// limit for a number that starts at 1, so 0 would push the selection out of range.
qint64 WorkspaceSourcePreview::transcriptSegmentCount() const
{
    const SourceReaderContent* content = m_model->loadedContent();
    if (!content)
        return 1;
    // Counted afresh from the content, as the video reader builds it.
    const qsizetype count = YouTubeTranscript::segmentCount(*content, YouTubeTranscript::standardWindow);
    return std::max<qint64>(count, 1);
}

void WorkspaceSourcePreview::refreshTranscriptBar()
{
    const qint64 count = transcriptSegmentCount();
    const qint64 page = m_model->selectedPage();
    // Only the label is capped; the model keeps its number. With page 7 stored and 5 segments, it
    // reads "Segment 5 of 5", and the next button is off because 5 is not above 7.
    m_segmentLabel->setText(QStringLiteral("Segment %1 of %2").arg(std::min(page, count)).arg(count));
    m_previousSegment->setEnabled(page >= 2);
    m_nextSegment->setEnabled(count > page);
}

// ---- Drawing -------------------------------------------------------------------------------------

void WorkspaceSourcePreview::refresh()
{
    // Everything is redrawn from the model whichever signal came, so handlers need not know what
    // changed. It also runs for each page turn and zoom step, which is why the costly part,
    // replacing the body, is guarded below.
    refreshHeader();
    const std::optional<QString>& notice = m_model->readerError();
    m_noticeText->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
    // The kind alone isn't enough, as the model may know it while still loading or after a
    // failure, when there are no pages to turn.
    m_pdfBar->setVisible(std::holds_alternative<SourceReaderModel::Loaded>(m_model->state())
                         && m_model->contentKind() == SourceKind::pdf);
    refreshPDFBar();
    const bool video = std::holds_alternative<SourceReaderModel::Loaded>(m_model->state())
                       && m_model->contentKind() == SourceKind::youtube;
    m_transcriptBar->setVisible(video);
    if (video)
        refreshTranscriptBar();
    const Body body = currentBody();
    // The body is kept while its kind stays the same, so turning a page or renewing a link doesn't
    // rebuild the reader and lose its state. The null test covers the first call, whatever value
    // m_body starts with.
    if (body != m_body || !m_bodyWidget) {
        if (m_bodyWidget) {
            m_bodyLayout->removeWidget(m_bodyWidget);
            m_bodyWidget->hide();
            // Deferred because the change may come from the body itself: the "Try Again" button
            // can start a load whose Loading state replaces the page that holds the button.
            m_bodyWidget->deleteLater();
        }
        // Both members must be set before updateBody(), since the typed accessors look at m_body
        // first and then cast m_bodyWidget.
        m_body = body;
        m_bodyWidget = makeBody(body);
        m_bodyLayout->addWidget(m_bodyWidget);
    }
    updateBody();
}

void WorkspaceSourcePreview::refreshHeader()
{
    const std::optional<SourceKind> kind = m_model->contentKind();
    // Until the kind is known the badge shows the text kind, while the label beside it is hidden
    // rather than naming a kind that may be wrong.
    m_badge->setKind(kind.value_or(SourceKind::text));
    const SourceReaderContent* content = m_model->loadedContent();
    const QString title = content ? content->title : QStringLiteral("Opening source…");
    m_title->setText(title);
    setWindowTitle(title);
    m_kind->setText(kind ? kindLabel(*kind) : QString());
    // Hidden rather than left blank, so that the title sits centred between the two stretches.
    m_kind->setVisible(kind.has_value());
    // Only a web address leaves the application.
    m_openOriginal->setVisible(content && content->originalURL && externalLinks::isOpenable(*content->originalURL));
}

void WorkspaceSourcePreview::refreshPDFBar()
{
    const qint64 page = m_model->selectedPage();
    // The total reads at least 1, so before the reader has reported a count of 0 shows as "Page 1
    // of 1" on the first page.
    m_pageLabel->setText(QStringLiteral("Page %1 of %2").arg(page).arg(std::max<qint64>(m_pdfPageCount, 1)));
    m_previousPage->setEnabled(page >= 2);
    m_nextPage->setEnabled(m_pdfPageCount > page);
    m_zoomLabel->setText(QString::number(m_model->zoomPercent()) + u'%');
}

// Derives the body from the model alone and changes nothing, so refresh() can compare the answer
// with the body shown. Loading and failure come before the kind, since there is nothing to read in
// either.
WorkspaceSourcePreview::Body WorkspaceSourcePreview::currentBody() const
{
    const SourceReaderModel::State& state = m_model->state();
    if (std::holds_alternative<SourceReaderModel::Loading>(state))
        return Body::loading;
    if (std::holds_alternative<SourceReaderModel::Failed>(state))
        return Body::failed;
    switch (m_model->contentKind().value_or(SourceKind::text)) {
    // A loaded PDF still needs its signed link. Until that exists the progress page stands in, and
    // signedURLChanged brings refresh() back to swap in the reader.
    case SourceKind::pdf: return m_model->signedURL() ? Body::pdf : Body::preparingPDF;
    // Without a preview link the slides' extracted text is shown. If a link arrives later, the
    // outline gives way to the slides in the same manner.
    case SourceKind::powerpoint: return m_model->powerPointPreviewURL() ? Body::slides : Body::outline;
    case SourceKind::website:
    case SourceKind::markdown:
    case SourceKind::text: return Body::text;
    case SourceKind::youtube: return Body::video;
    }
    return Body::text;
}

// Builds the widget for a body as a child of the sheet; refresh() puts it in the layout and
// removes it later. Most bodies start empty and get their content from updateBody(), which
// refresh() calls next.
QWidget* WorkspaceSourcePreview::makeBody(Body body)
{
    switch (body) {
    case Body::loading: return makeProgressPage(QStringLiteral("Opening source…"), this);
    case Body::preparingPDF: return makeProgressPage(QStringLiteral("Preparing PDF…"), this);
    case Body::failed: {
        // The description is empty here because updateBody() fills in the model's message, also
        // when a second failure has another text.
        auto* failed = new ContentUnavailableView(QStringLiteral("Couldn’t open source"), QStringLiteral("doc.badge.ellipsis"),
                                                  QString(), this);
        failed->setAction(QStringLiteral("Try Again"), [this] { tryAgain(); });
        failed->setToldWhenShown(true);
        return failed;
    }
    case Body::pdf: // wired from the start: a small file may report before the first update
        return new PDFSourceReader(WorkspaceSourcePreviewPDFBinding::value(this), this);
    // The link is read without a test, so this case relies on currentBody() choosing slides only
    // when the link exists. Asking for this body in any other state would read an empty optional.
    case Body::slides: return new PowerPointSourceReader(*m_model->powerPointPreviewURL(), this, m_services.converter);
    case Body::outline: {
        auto* outline = new QWidget(this);
        auto* stack = new QVBoxLayout(outline);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto* strip = new workspacesourcepreview_detail::PreviewStrip(
            [] { return TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.06); }, false, outline);
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(6);
        row->addStretch(1);
        auto* symbol = new QLabel(strip);
        symbol->setObjectName(QStringLiteral("outlineNoticeSymbol"));
        symbol->setFixedSize(13, 13);
        m_outlineSymbol = symbol;
        row->addWidget(symbol);
        m_outlineNotice = workspacesourcepreview_detail::captionLabel(strip, false);
        m_outlineNotice->setObjectName(QStringLiteral("outlineNotice"));
        m_outlineNotice->setText(QStringLiteral("The slide preview is unavailable. Showing the extracted outline."));
        row->addWidget(m_outlineNotice);
        row->addStretch(1);
        stack->addWidget(strip);
        // The reader has to stay a direct child of the outline widget: textReader() searches one
        // level down and no deeper.
        stack->addWidget(new SourceTextReader(outline, m_services.linkOpener), 1);
        // The notice and its symbol were made after the constructor's applyLook(), so they have no
        // colour or picture until it runs again.
        applyLook();
        return outline;
    }
    case Body::text: return new SourceTextReader(this, m_services.linkOpener);
    case Body::video: {
        // The video reader takes its own set of services, filled from the sheet's, so a player or
        // link opener given to the sheet reaches it.
        YouTubeSourceReader::Services services;
        services.linkOpener = m_services.linkOpener;
        services.playerFactory = m_services.playerFactory;
        services.playerSettings = m_services.playerSettings;
        return new YouTubeSourceReader(this, std::move(services));
    }
    }
    return new QWidget(this);
}

// Passes the model's current values to the body shown. Each accessor answers for its own body
// only, so at most one of these blocks acts; the loading pages need nothing.
void WorkspaceSourcePreview::updateBody()
{
    const SourceReaderContent* content = m_model->loadedContent();
    if (ContentUnavailableView* failed = failureView()) {
        if (const auto* state = std::get_if<SourceReaderModel::Failed>(&m_model->state()))
            failed->setDescription(state->message);
    }
    if (SourceTextReader* reader = textReader(); reader && content) {
        SourceTextReaderInputs in;
        in.content = *content;
        // For an outline the kind passed is still PowerPoint, though the widget is the text
        // reader.
        in.kind = m_model->contentKind().value_or(SourceKind::text);
        in.selectedPage = m_model->selectedPage();
        in.allowsHighlighting = false;
        reader->setInputs(in);
    }
    if (YouTubeSourceReader* video = videoReader(); video && content) {
        // No highlights, no questions: the preview only reads.
        YouTubeSourceReader::Inputs in;
        in.content = *content;
        in.selectedSegment = m_model->selectedPage();
        // The reader stores this callback, so it holds the model weakly. A strong share would tie
        // the model's life to the widget's and defeat the ownership the tasks rely on.
        const std::weak_ptr<SourceReaderModel> weak = m_model;
        in.setSelectedSegment = [weak](qint64 segment) {
            if (const auto shared = weak.lock())
                shared->setSelectedPage(segment);
        };
        video->setInputs(in);
    }
    // Sent at every refresh, so a changed preview link reaches the slides without a new widget.
    if (PowerPointSourceReader* slides = slidesReader(); slides && m_model->powerPointPreviewURL())
        slides->setURL(*m_model->powerPointPreviewURL());
    if (PDFSourceReader* pdf = pdfReader(); pdf && m_model->signedURL())
        pdf->setValue(WorkspaceSourcePreviewPDFBinding::value(this));
}

// Used both to construct the reader and to update it, so its callbacks are in place from the first
// moment and every later value carries the same ones.
PDFSourceReader::Value WorkspaceSourcePreviewPDFBinding::value(WorkspaceSourcePreview* sheet)
{
    const std::shared_ptr<SourceReaderModel>& model = sheet->m_model;
    PDFSourceReader::Value value;
    value.url = model->signedURL().value_or(QUrl());
    value.page = model->selectedPage();
    value.zoomPercent = model->zoomPercent();
    value.query = sheet->m_inertQuery;
    value.allowsHighlighting = false;
    // Two kinds of guard are needed: the page count belongs to the sheet, and this pointer turns
    // null when the sheet is destroyed, while page and recovery concern the model, which may live
    // on.
    const QPointer<WorkspaceSourcePreview> self(sheet);
    const std::weak_ptr<SourceReaderModel> weak = model;
    value.setPage = [weak](qint64 page) {
        if (const auto shared = weak.lock())
            shared->setSelectedPage(page);
    };
    value.pageCountChanged = [self](qint64 count) {
        if (!self)
            return;
        // The count is kept on the sheet, not in the model, so no model signal announces it and
        // the bar has to be refreshed directly. A reported 0 is stored as 1, which keeps the
        // next-page cap at a valid page.
        self->m_pdfPageCount = std::max<qint64>(count, 1);
        self->refreshPDFBar();
    };
    // The recovery holds the model, so it ends even when the sheet has closed meanwhile.
    value.signedURLLoadFailed = [weak](std::exception_ptr cause) {
        if (const auto shared = weak.lock())
            async::detach(workspacesourcepreview_detail::previewRecovery(shared, std::move(cause)));
    };
    return value;
}

// Colours everything that stores a colour or a drawn picture, and so would keep the old scheme's
// look. The strips are absent because they ask for their colour when painting. It can be called
// repeatedly, but only after the bars are built.
void WorkspaceSourcePreview::applyLook()
{
    using namespace workspacesourcepreview_detail;
    QPalette p = palette();
    p.setColor(QPalette::Window, TovanPalette::windowBackground());
    // This raises a PaletteChange on the sheet itself, which comes back through changeEvent(); the
    // flag there stops the circle.
    setPalette(p);
    workspacesourcepreview_detail::setTextColor(m_title, TovanPalette::label());
    workspacesourcepreview_detail::setTextColor(m_kind, TovanPalette::secondaryLabel());
    workspacesourcepreview_detail::setTextColor(m_noticeText, TovanPalette::label());
    workspacesourcepreview_detail::setTextColor(m_dismiss, TovanPalette::link());
    workspacesourcepreview_detail::setTextColor(m_transcriptTitle, TovanPalette::secondaryLabel());
    m_noticeSymbol->setPixmap(
        TovanSymbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), TovanPalette::color(SemanticColor::orange), 14));
    m_openOriginal->setIcon(TovanSymbols::icon(QStringLiteral("arrow.up.right.square"), TovanPalette::label()));
    // The search covers all descendants, including buttons inside a reader, so only those carrying
    // a symbol name are touched.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        const QString symbol = button->property("symbol").toString();
        if (!symbol.isEmpty())
            button->setIcon(TovanSymbols::icon(symbol, TovanPalette::label()));
    }
    // These two exist only once an outline has been built, hence the tests.
    if (m_outlineNotice)
        workspacesourcepreview_detail::setTextColor(m_outlineNotice, TovanPalette::secondaryLabel());
    if (m_outlineSymbol)
        m_outlineSymbol->setPixmap(
            TovanSymbols::pixmap(QStringLiteral("rectangle.on.rectangle.slash"), TovanPalette::secondaryLabel(), 13));
}

void WorkspaceSourcePreview::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        // applyLook() sets palettes and so causes further palette events. The flag lets the
        // outermost call do the work and ignores those raised during it, which would otherwise
        // call back in.
        if (!m_applyingLook) {
            m_applyingLook = true;
            applyLook();
            m_applyingLook = false;
        }
    }
}

// ---- The pieces ----------------------------------------------------------------------------------

ContentUnavailableView* WorkspaceSourcePreview::failureView() const
{
    // Null unless the failure page is the body shown. The cast also gives null for a missing
    // widget, so callers need one test; the other accessors follow the same pattern.
    return m_body == Body::failed ? qobject_cast<ContentUnavailableView*>(m_bodyWidget.data()) : nullptr;
}

SourceTextReader* WorkspaceSourcePreview::textReader() const
{
    // Two bodies hold a text reader. For plain text the body is the reader itself, and for an
    // outline it sits inside the wrapper under the notice strip, so the cast is tried first and
    // the child search second.
    if (!m_bodyWidget || (m_body != Body::text && m_body != Body::outline))
        return nullptr;
    if (auto* reader = qobject_cast<SourceTextReader*>(m_bodyWidget.data()))
        return reader;
    return m_bodyWidget->findChild<SourceTextReader*>(QString(), Qt::FindDirectChildrenOnly);
}

PDFSourceReader* WorkspaceSourcePreview::pdfReader() const
{
    return m_body == Body::pdf ? qobject_cast<PDFSourceReader*>(m_bodyWidget.data()) : nullptr;
}

YouTubeSourceReader* WorkspaceSourcePreview::videoReader() const
{
    return m_body == Body::video ? qobject_cast<YouTubeSourceReader*>(m_bodyWidget.data()) : nullptr;
}

PowerPointSourceReader* WorkspaceSourcePreview::slidesReader() const
{
    return m_body == Body::slides ? qobject_cast<PowerPointSourceReader*>(m_bodyWidget.data()) : nullptr;
}

// ---- Work ----------------------------------------------------------------------------------------

void WorkspaceSourcePreview::zoomShortcut(int step)
{
    // An unknown kind compares unequal to PDF, so the keys do nothing before the model knows what
    // it holds. A step of 10 takes 100 to 110, the same change as the bar's button.
    if (m_model->contentKind() == SourceKind::pdf)
        m_model->setZoomPercent(m_model->zoomPercent() + step);
}

void WorkspaceSourcePreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Opened from the keyboard: focus starts on the way out, and shows it.
    if (!event->spontaneous() && KeyboardFocusRing::install().isKeyboardInUse())
        KeyboardFocusRing::giveKeyboardFocus(m_close);
    // Runs for each show event, also one sent by the window system, because hideEvent() stops the
    // tasks for either sort. Focus above moves only when the application itself shows the sheet,
    // so restoring a window doesn't take it from the page.
    startAttachedTasks();
}

void WorkspaceSourcePreview::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A hidden sheet has no use for a load or for fresh links; showing it again starts both anew.
    cancelAttachedTasks();
}

// A filled m_attached means the tasks were started for this showing. A second show event without a
// hide between them returns here, so no second load or renewal loop is begun.
void WorkspaceSourcePreview::startAttachedTasks()
{
    if (m_attached)
        return;
    // A stop source can't be rearmed once stop was requested, so each showing gets a new one. Both
    // tasks take tokens from it, and a single request reaches the two.
    m_attached.emplace();
    const std::stop_token stop = m_attached->get_token();
    async::detach(workspacesourcepreview_detail::previewLoad(m_model, stop));
    async::detach(workspacesourcepreview_detail::previewRenewal(m_model, stop));
}

void WorkspaceSourcePreview::cancelAttachedTasks()
{
    if (!m_attached)
        return;
    // The request must come before the reset: destroying a stop source doesn't ask its tokens to
    // stop, so the renewal loop would never hear of the hide.
    m_attached->request_stop();
    m_attached.reset();
}

// The empty token can never be stopped, which is what lets the retry go on after the sheet is
// hidden. An exception leaving the load is dropped here; the failure page is driven by the model's
// state instead.
void WorkspaceSourcePreview::tryAgain()
{
    // Not tied to the sheet: it runs to its end (a load already running makes it return at once).
    // A load that fails again leaves the failure as it was; it is told again all the same.
    async::start(this, workspacesourcepreview_detail::previewLoad(m_model, {}), [this] {
        // Looked up when the load ends, not captured at the start, because the retry may have
        // replaced the failure page with the progress page and then a new one. After a success it
        // is null and nothing is told.
        if (ContentUnavailableView* failed = failureView())
            failed->tellAgain();
    }, [](std::exception_ptr) {});
}

} // namespace tovan
