#include "sources/view/SourceTextReader.h"

#include "platform/desktop/ExternalLinks.h"
#include "sources/view/SourceTextDocumentFill.h"
#include "sources/view/SourceTextDocumentLayout.h"
#include "sources/view/SourceTextLayoutPacer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <limits>

namespace tovan {

namespace sourcetextreader_detail {

// Characters past which a text is expected to overflow the reader.
constexpr int likelyScrollingLength = 20000;
// Texts longer than this are searched on a worker: a case-blind scan of a megabyte with tens of
// thousands of hits takes longer than a frame.
constexpr qsizetype workerSearchLength = 256 * 1024;
// Hits this far before and after the view are drawn too, so that a short scroll shows them at once;
// each costs the view a rectangle to repaint.
constexpr qsizetype hitWindowMargin = 1000;
// More than a screen of the largest window holds, at the smallest type.
constexpr qsizetype screenLengthLimit = 40000;

// A text up to this long is built whole before the view takes it; a longer one gets its first
// screen so, and the rest a piece a turn once the view has laid out what it holds.
constexpr qsizetype wholeBuildLength = 1200000;
constexpr qsizetype firstPieceLength = 64 * 1024;
constexpr qsizetype fillPieceLength = 40 * 1024;
// Paragraphs a piece holds at most, whatever their length: each is a block of the document, a few
// microseconds to make, so 40,000 short or empty lines held the window for a quarter of a second.
// Ordinary prose (about 600 lines in 40,000 units) stays under it.
constexpr qsizetype wholeBuildLines = 20000;
constexpr qsizetype firstPieceLines = 2048;
constexpr qsizetype fillPieceLines = 4096;

// Whether the sections' bodies hold fewer than `limit` line ends; read only until it is known.
bool fewerLines(const QList<SourceReaderSection>& sections, qsizetype limit)
{
    qsizetype lines = 0;
    for (const SourceReaderSection& section : sections) {
        lines += 3;
        for (const QChar c : section.text) {
            if ((c == u'\n' || c == u'\r') && ++lines >= limit)
                return false;
        }
        if (lines >= limit)
            return false;
    }
    return true;
}
// Characters of the section texts the document holds at most: its layout keeps lines for every
// paragraph, and a text of tens of megabytes would hold more memory than the rest of the program.
constexpr qsizetype shownTextLimit = 8 * 1024 * 1024;

QString cutNoticeText(qsizetype shown, qsizetype length)
{
    return QStringLiteral("Cut for the screen: the first %1 of the text’s %2 characters are shown.")
        .arg(QLocale().toString(shown), QLocale().toString(length));
}

// The reader's text view: when its width changes, the text at its top stays at its top (Qt keeps
// the scroll position in pixels, which in a long text lands somewhere else once it flows anew).
class SourceTextView : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollBar* bar = verticalScrollBar();
        if (event->oldSize().width() == event->size().width() || bar->value() == 0) {
            QTextBrowser::resizeEvent(event);
            return;
        }
        const QTextCursor top = cursorForPosition(QPoint(0, 0));
        const int before = cursorRect(top).top();
        QTextBrowser::resizeEvent(event);
        bar->setValue(bar->value() + cursorRect(top).top() - before);
    }
};

} // namespace
using namespace sourcetextreader_detail;

SourceTextReader::SourceTextReader(QWidget* parent, LinkOpener opener) : QWidget(parent), m_opener(std::move(opener))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new SourceTextView(this);
    // Links are ours to judge: the browser never follows or opens one itself.
    m_view->setOpenLinks(false);
    m_view->setOpenExternalLinks(false);
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                    Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setUndoRedoEnabled(false);
    m_cutNotice = new QLabel(this);
    m_cutNotice->setTextFormat(Qt::PlainText);
    m_cutNotice->setWordWrap(true);
    m_cutNotice->setContentsMargins(38, 8, 38, 8);
    m_cutNotice->setFont(TovanFonts::font(TextStyle::caption));
    m_cutNotice->setAutoFillBackground(true);
    m_cutNotice->hide();
    layout->addWidget(m_cutNotice);
    layout->addWidget(m_view);
    m_pacer = new SourceTextLayoutPacer(m_view);
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, &SourceTextReader::fillMore);
    m_selectionBar = new SourceSelectionToolbarHost(this, &m_inputs);
    applyLook();

    connect(m_view, &QTextBrowser::anchorClicked, this, &SourceTextReader::activateLink);
    // Wheel, keys, and the bar itself: the learner moves on from the passage.
    connect(m_view->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_keptInView.reset(); });
    connect(m_view->verticalScrollBar(), &QAbstractSlider::valueChanged, this, &SourceTextReader::showHitsNearView);
    connect(&m_hitsWatcher, &QFutureWatcherBase::finished, this, [this] {
        // Only the search last started counts; an older one's answer is dropped.
        if (m_hitsWatcher.property("generation").toInt() != m_hitsGeneration || !m_hitsWatcher.isFinished())
            return;
        m_hits = m_hitsWatcher.result();
        m_shownHits = {-1, -1};
        showHitsNearView();
    });
    connect(m_view, &QTextEdit::selectionChanged, this, [this] {
        if (!m_rendering)
            reportSelection();
    });
    render(true);
}

SourceTextReader::~SourceTextReader() = default;

void SourceTextReader::fillMore()
{
    // Hidden, the rest waits: what goes in is laid out at the view's width, which is none yet.
    if (!m_fill || !m_view->isVisible()) {
        m_fillTimer.stop();
        return;
    }
    if (m_fill->append(fillPieceLength, fillPieceLines)) {
        m_fill.reset();
        m_fillTimer.stop();
    }
    if (m_scrollWaitsForFill && m_keptInView)
        scrollRangeIntoView(*m_keptInView);
    showHitsNearView(); // hits that were past the end of the text so far
}

void SourceTextReader::applyLook()
{
    QPalette p = m_view->palette();
    p.setColor(QPalette::Base, TovanPalette::textBackground());
    p.setColor(QPalette::Text, TovanPalette::label());
    p.setColor(QPalette::Highlight, TovanPalette::withAlpha(TovanPalette::color(SemanticColor::yellow), 0.38));
    p.setColor(QPalette::HighlightedText, TovanPalette::label());
    p.setColor(QPalette::Link, TovanPalette::link());
    m_view->setPalette(p);
    QPalette notice = m_cutNotice->palette();
    notice.setColor(QPalette::Window, TovanPalette::textBackground());
    notice.setColor(QPalette::WindowText, TovanPalette::secondaryLabel());
    m_cutNotice->setPalette(notice);
}

QString SourceTextReader::cutNotice() const { return m_cutNotice->isHidden() ? QString() : m_cutNotice->text(); }

void SourceTextReader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        if (m_view == nullptr)
            return;
        // Colours are written into the document: rebuild it in the new scheme, staying in place.
        applyLook();
        const int at = m_view->verticalScrollBar()->value();
        m_renderSignature.clear();
        m_shownHits = {-1, -1}; // drawn in the old scheme's colour
        const qint64 last = m_lastPage;
        render(false);
        m_lastPage = last;
        m_view->verticalScrollBar()->setValue(at);
    }
}

void SourceTextReader::setInputs(const SourceTextReaderInputs& inputs)
{
    const bool newRequest = inputs.passageNavigationRequestID != m_inputs.passageNavigationRequestID;
    const auto resultID = [](const SourceTextReaderInputs& in) {
        return in.focusedSearchResult ? std::optional<QString>(in.focusedSearchResult->id) : std::nullopt;
    };
    // The query and the focused hit change no text: they recolour hits and scroll as a rebuild would.
    const bool newSearch = inputs.query != m_inputs.query || resultID(inputs) != resultID(m_inputs);
    m_inputs = inputs;
    const int rendered = m_renderCount;
    render(true);
    if (m_renderCount == rendered && inputs.query != m_hitsQuery)
        findHits();
    // A rebuild has scrolled already; a new request or search alone goes to the passage again.
    scrollToSelectedPage((newRequest || newSearch) && m_renderCount == rendered);
    m_selectionBar->refresh(); // a draft opened or closed changes the question button
}

void SourceTextReader::render(bool scrollAfter)
{
    const SourceTextReaderInputs& in = m_inputs;
    const sourcetext::FocusIDs focus{in.focusedAnnotationID, in.focusedQuestionID, in.focusedCitationID};
    // Hits are drawn over the document rather than into it: neither the query nor the focused hit
    // is part of what it is built from.
    const QString signature = sourcetext::renderSignature(in.content.sections, in.annotations, in.questions,
                                                          in.citations, QString(), focus, std::nullopt, &m_sectionHashes,
                                                          shownTextLimit);
    if (signature == m_renderSignature && m_renderCount > 0)
        return;
    m_renderSignature = signature;
    ++m_renderCount;
    m_rendering = true;

    // Kept as text positions: the new document may break its paragraphs elsewhere.
    const QTextCursor previous = m_view->textCursor();
    const qsizetype selectionAnchor = m_breaks.toText(previous.anchor());
    const qsizetype selectionPosition = m_breaks.toText(previous.position());

    // Built apart from the view, which takes it at the end: the view then lays out only what it
    // shows and the rest in the background, rather than the whole text on every edit. A long text
    // goes in with its first screen, and the rest follows a piece a turn.
    QTextDocument* doc = makeReaderDocument(m_view);
    // Lays out what is shown, not everything before it.
    doc->setDocumentLayout(new SourceTextDocumentLayout(doc));

    m_spans = sourcetext::sectionSpans(in.content.sections);
    const auto marks = sourcetext::drawnMarks(m_spans, in.content.sections, in.annotations, in.questions,
                                              in.citations, focus);
    m_markRanges.clear();
    for (const auto& mark : marks)
        m_markRanges.append(mark.range);
    qsizetype bodyLength = 0;
    for (const auto& section : in.content.sections)
        bodyLength += section.text.size();
    m_fill = std::make_unique<SourceTextDocumentFill>(doc, in.content.sections, m_spans, marks, in.kind, &m_breaks,
                                                      shownTextLimit);
    m_cutNotice->setText(cutNoticeText(shownTextLimit, bodyLength));
    m_cutNotice->setVisible(bodyLength > shownTextLimit);
    const qsizetype textLength =
        m_spans.isEmpty() ? 0 : m_spans.constLast().fullRange.location + m_spans.constLast().fullRange.length;
    if (textLength <= wholeBuildLength && fewerLines(in.content.sections, wholeBuildLines))
        m_fill->append(textLength);
    else
        m_fill->append(firstPieceLength, firstPieceLines);

    // The view sets the page width and lays the first screen out; a null page size keeps the
    // layout made on attaching from laying it out once before that at no width at all.
    doc->setPageSize(QSizeF(0, 0));
    // A text that will need the scroll bar gets it before the hand-over, so that its appearing
    // does not narrow the page and lay the first screen out once more; where the text turns out
    // to fit, the view takes it away again as it would have.
    const bool barFirst = !m_view->verticalScrollBar()->isVisible() && textLength > likelyScrollingLength;
    if (barFirst)
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QPointer<QTextDocument> replaced = m_view->document();
    // The hits drawn hold cursors into the document going away.
    m_view->setExtraSelections({});
    m_shownHits = {-1, -1};
    m_view->setDocument(doc);
    m_pacer->watchDocument();
    if (m_fill->isDone())
        m_fill.reset();
    else
        m_fillTimer.start();
    if (barFirst)
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (replaced && replaced != doc && replaced->parent() == m_view)
        delete replaced;

    const int length = doc->characterCount() - 1;
    const qsizetype anchorAt = m_breaks.toDocument(selectionAnchor);
    const qsizetype positionAt = m_breaks.toDocument(selectionPosition);
    if (std::max(anchorAt, positionAt) <= length && selectionAnchor != selectionPosition) {
        QTextCursor restored(doc);
        restored.setPosition(int(anchorAt));
        restored.setPosition(int(positionAt), QTextCursor::KeepAnchor);
        m_view->setTextCursor(restored);
    } else {
        m_view->setTextCursor(QTextCursor(doc));
    }
    m_rendering = false;
    findHits();
    reportSelection();
    if (scrollAfter)
        scrollToSelectedPage(true);
}

void SourceTextReader::findHits()
{
    ++m_hitsGeneration;
    m_hitsQuery = m_inputs.query;
    m_hits.clear();
    m_shownHits = {-1, -1};
    qsizetype length = 0;
    for (const auto& section : m_inputs.content.sections)
        length += section.text.size();
    if (length <= workerSearchLength || m_hitsQuery.trimmed().size() < 2) {
        m_hits = sourcetext::documentHits(m_spans, m_inputs.content.sections, m_markRanges, m_hitsQuery);
        showHitsNearView();
        return;
    }
    showHitsNearView(); // the old hits go at once
    // The worker gets copies; the texts share their storage with the inputs.
    m_hitsWatcher.setProperty("generation", m_hitsGeneration);
    m_hitsWatcher.setFuture(QtConcurrent::run(
        [spans = m_spans, sections = m_inputs.content.sections, marks = m_markRanges, query = m_hitsQuery] {
            return sourcetext::documentHits(spans, sections, marks, query);
        }));
}

void SourceTextReader::scheduleHitsNearView()
{
    if (m_hitsScheduled)
        return;
    m_hitsScheduled = true;
    QTimer::singleShot(0, this, &SourceTextReader::showHitsNearView);
}

void SourceTextReader::showHitsNearView()
{
    m_hitsScheduled = false;
    QTextDocument* doc = m_view->document();
    if (m_hits.isEmpty()) {
        // Nothing to place: the view is not asked where it stands, which would lay it out.
        if (m_shownHits != std::pair<qsizetype, qsizetype>{0, 0})
            m_view->setExtraSelections({});
        m_shownHits = {0, 0};
        return;
    }
    qsizetype top = 0;
    qsizetype bottom = 0;
    // Hidden, the view has no size of its own yet: the hits at the start stand in for it.
    if (m_view->isVisible()) {
        // Down the middle of the text column, top and bottom row; a point in a margin may hit the
        // end of a block beside it, so the lower of the two is the top, and no screen holds more
        // than a few thousand characters.
        const QRect shown = m_view->viewport()->rect();
        const qsizetype first = m_view->cursorForPosition(QPoint(shown.center().x(), shown.top())).position();
        const qsizetype last = m_view->cursorForPosition(QPoint(shown.center().x(), shown.bottom())).position();
        top = std::min(first, last);
        bottom = std::min(std::max(first, last), top + screenLengthLimit);
    }
    auto range = sourcetext::hitsBetween(m_hits, m_breaks.toText(top) - hitWindowMargin,
                                         m_breaks.toText(bottom) + hitWindowMargin);
    // Hits past the text so far are drawn once it is in, when their layout breaks are known.
    const qsizetype filled = m_fill ? m_fill->filledTextLength() : std::numeric_limits<qsizetype>::max();
    while (range.second > range.first &&
           m_hits.at(range.second - 1).location + m_hits.at(range.second - 1).length > filled)
        --range.second;
    if (range == m_shownHits)
        return;
    m_shownHits = range;
    QTextCharFormat hit;
    hit.setBackground(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::teal), 0.2));
    const int last = std::max(0, doc->characterCount() - 1);
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(range.second - range.first);
    for (qsizetype i = range.first; i < range.second; ++i) {
        const sourcetext::Utf16Range r = m_breaks.toDocument(m_hits.at(i));
        QTextCursor c(doc);
        c.setPosition(std::min(int(r.location), last));
        c.setPosition(std::min(int(r.location + r.length), last), QTextCursor::KeepAnchor);
        selections.append({c, hit});
    }
    m_view->setExtraSelections(selections);
}

void SourceTextReader::scrollToSelectedPage(bool force)
{
    if (!force && m_lastPage == m_inputs.selectedPage)
        return; // nothing moves, so the focused mark need not be placed
    const SourceTextReaderInputs& in = m_inputs;
    const sourcetext::FocusIDs focus{in.focusedAnnotationID, in.focusedQuestionID, in.focusedCitationID};
    const auto focused = sourcetext::focusedMarkRange(m_spans, in.content.sections, in.selectedPage, in.annotations,
                                                      in.questions, in.citations, focus);
    const auto decision = sourcetext::scrollDecision(m_spans, in.content.sections, in.selectedPage, m_lastPage, force,
                                                     focused, in.focusedSearchResult);
    m_lastPage = decision.lastPage;
    if (decision.range)
        scrollRangeIntoView(*decision.range);
}

void SourceTextReader::scrollRangeIntoView(const sourcetext::Utf16Range& range)
{
    m_lastScrolled = range;
    m_keptInView = range;
    // Hidden, the view has no size of its own yet: it scrolls once shown. A range whose start
    // (and a good many screens after it) is not in yet is placed once it is.
    m_scrollWaitsForFill =
        m_fill && m_fill->filledTextLength() < std::min(range.location + range.length, range.location + firstPieceLength);
    if (!m_view->isVisible() || m_scrollWaitsForFill)
        return;
    QTextDocument* doc = m_view->document();
    const int last = std::max(0, doc->characterCount() - 1);
    const sourcetext::Utf16Range shown = m_breaks.toDocument(range);
    const int start = std::clamp(int(shown.location), 0, last);
    const int end = std::clamp(int(shown.location + shown.length), 0, last);
    QTextCursor c(doc);
    c.setPosition(start);
    QScrollBar* bar = m_view->verticalScrollBar();
    const int height = m_view->viewport()->height();
    // What will show above the range stands where it stays once drawn, and the scroll bar reaches
    // as far as the paragraphs laid out for it take.
    auto* layout = qobject_cast<SourceTextDocumentLayout*>(doc->documentLayout());
    if (layout)
        layout->layOutAbove(c.blockNumber(), height);
    const QRect top = m_view->cursorRect(c);
    QTextCursor endCursor(doc);
    endCursor.setPosition(end);
    m_view->cursorRect(endCursor);
    if (layout)
        layout->reportSize();
    // As little movement as shows the range; its start when it is taller than the view.
    if (top.top() < 0) {
        bar->setValue(bar->value() + top.top());
        return;
    }
    if (top.top() == 0)
        return; // the start is at the top already: nothing moves, however far the range runs
    // A range whose end lies lower than the view's height below its start moves by the start's
    // distance from the top, wherever that end is: a block before the end's that already reaches
    // so far tells, without laying out the rest of a long range (a whole section).
    const int reach = height + top.top();
    const int endBlock = doc->findBlock(end).position();
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < endBlock; b = b.next()) {
        // Two pixels spare for the rounding of cursor rectangles.
        if (doc->documentLayout()->blockBoundingRect(b).bottom() - bar->value() >= reach + 2) {
            bar->setValue(bar->value() + top.top());
            return;
        }
    }
    c.setPosition(end);
    const QRect bottom = m_view->cursorRect(c);
    // The view's last row of pixels is height - 1: an end drawn on row `height` is out of sight.
    if (bottom.bottom() >= height)
        bar->setValue(bar->value() + std::min(bottom.bottom() - height + 1, top.top()));
}

void SourceTextReader::reportSelection()
{
    const QTextCursor cursor = m_view->textCursor();
    std::optional<SourceReaderSelection> reported;
    QPointF point;
    if (cursor.hasSelection()) {
        const sourcetext::Utf16Range selected =
            m_breaks.toText({cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
        reported = sourcetext::selectionReport(m_spans, m_inputs.content.sections, m_inputs.kind, selected);
        if (reported) {
            const auto clipped = m_breaks.toDocument(*sourcetext::reportedRange(m_spans, selected));
            QTextCursor at(m_view->document());
            at.setPosition(int(clipped.location));
            QRect first = m_view->cursorRect(at);
            // The first line of the passage: to its end or the line's, whichever comes first.
            const QTextBlock block = at.block();
            qsizetype lineEnd = clipped.location + clipped.length;
            if (const QTextLayout* layout = block.layout()) {
                const QTextLine line = layout->lineForTextPosition(int(clipped.location - block.position()));
                if (line.isValid())
                    lineEnd = std::min<qsizetype>(lineEnd, block.position() + line.textStart() + line.textLength());
            }
            at.setPosition(int(lineEnd));
            first = first.united(m_view->cursorRect(at));
            const QRectF mapped(QPointF(m_view->viewport()->mapTo(this, first.topLeft())), QSizeF(first.size()));
            point = sourcetext::selectionAnchor(mapped);
        }
    }
    m_selectionBar->report(reported, point, m_inputs.allowsHighlighting);
    emit selectionChanged(reported, point);
}

void SourceTextReader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scheduleHitsNearView(); // the view's text flows anew: other hits come into view
    if (m_keptInView)
        scrollRangeIntoView(*m_keptInView);
    m_selectionBar->place();
}

void SourceTextReader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_pacer->resume();
    if (m_fill)
        m_fillTimer.start();
    if (m_keptInView)
        scrollRangeIntoView(*m_keptInView);
}

void SourceTextReader::activateLink(const QUrl& href)
{
    const QString text = href.toString();
    if (text.startsWith(QStringLiteral("tovan-mark:"), Qt::CaseInsensitive)) {
        // A malformed mark link is nobody's to open.
        const auto mark = sourcetext::parseMarkLink(text);
        if (!mark)
            return;
        m_selectionBar->setSelection(std::nullopt);
        std::function<void(const QUuid&)> handler; // copied: the host may hand in new inputs
        switch (mark->kind) {
        case SourceTextMarkKind::annotation:
            handler = m_inputs.selectAnnotation;
            emit annotationSelected(mark->id);
            break;
        case SourceTextMarkKind::question:
            handler = m_inputs.selectQuestion;
            emit questionSelected(mark->id);
            break;
        case SourceTextMarkKind::citation:
            handler = m_inputs.selectCitation;
            emit citationSelected(mark->id);
            break;
        }
        if (handler)
            handler(mark->id);
        return;
    }
    externalLinks::open(href, m_opener);
}

} // namespace tovan
