/*
 * Drives a TovanPDFView from a Value its owner passes in: it loads the document, applies zoom and
 * page, draws marks, searches, and reports page and selection back. loadDocument leads to
 * adoptDocument, after which page texts arrive in batches through takePageTexts and end in
 * allPageTextsIn. Marks, the reveal of the focused mark and the search share those texts; whatever
 * needs an unread page is parked and resumed by a later batch. Reads are asynchronous, so serial
 * numbers and load tokens discard answers to outdated requests. Page numbers start at 1 in the
 * Value and the texts, at 0 in the view.
 */
#include "sources/view/PDFKitView.h"

#include "foundation/TextFolding.h"
#include "sources/model/PDFDocumentLoad.h"
#include "sources/model/SourceReaderText.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/TovanPalette.h"

#include <QRegularExpression>

namespace tovan {

namespace {
namespace pdfkitview_detail {

// Every run of white space to one blank, then the ends trimmed.
QString collapsedText(const QString& text)
{
    // The Unicode option makes \s cover blanks such as the em space as well. Compiled once and
    // shared by all calls.
    static const QRegularExpression runs(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text::trimmed(QString(text).replace(runs, QStringLiteral(" ")));
}

QColor tint(SemanticColor role, double alpha)
{
    QColor color = TovanPalette::color(role);
    color.setAlphaF(float(alpha));
    return color;
}

SemanticColor roleOf(SourceAnnotationColor color)
{
    switch (color) {
    case SourceAnnotationColor::pink: return SemanticColor::pink;
    case SourceAnnotationColor::orange: return SemanticColor::orange;
    case SourceAnnotationColor::yellow: return SemanticColor::yellow;
    case SourceAnnotationColor::blue: return SemanticColor::blue;
    case SourceAnnotationColor::purple: return SemanticColor::purple;
    case SourceAnnotationColor::green: return SemanticColor::green;
    }
    // Reached only by a value outside the named colours. The switch has no default case, so
    // compilers can warn when a colour is added without a role.
    return SemanticColor::yellow;
}

// None both when there is no locator and when the locator has no page, so callers have one case to
// handle before they fall back on another page source.
std::optional<qint64> pageOf(const std::optional<SourceAnnotationLocator>& locator)
{
    return locator ? locator->pageNumber : std::nullopt;
}

} // namespace pdfkitview_detail
} // namespace

PDFKitView::PDFKitView(Value value, TovanPDFView* view, QObject* parent)
    : QObject(parent), m_parent(std::move(value)), m_view(view)
{
    // Single shot and started again by each changed query, so the delay counts from the last
    // change: "ce", "cel", "cell" typed quickly lead to one search.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(searchDelayMs);
    connect(&m_searchTimer, &QTimer::timeout, this, &PDFKitView::runDocumentSearch);
    m_searchReportTimer.setSingleShot(true);
    m_searchReportTimer.setInterval(searchReportMs);
    connect(&m_searchReportTimer, &QTimer::timeout, this, &PDFKitView::reportSearch);

    m_view->markSelected = m_parent.markSelected;
    // The view stores the two callbacks below and can outlive this object, so they hold a guarded
    // pointer instead of `this`.
    const QPointer<PDFKitView> self(this);
    m_view->layoutChanged = [self] {
        if (self && self->m_view)
            self->applyZoom(false);
    };
    m_view->preparePage = [self](int page) {
        if (self)
            self->placePendingMarks(page);
    };
    connect(m_view, &TovanPDFView::pageChanged, this, &PDFKitView::pageChanged);
    connect(m_view, &TovanPDFView::selectionChanged, this, &PDFKitView::selectionChangedNotification);
    // Mark colours follow the appearance: a new scheme redraws them.
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] {
        // The signature is made from the marks and the focus, not the colour scheme. Left as it
        // is, it would match and refreshMarks would return before queuing the marks in their new
        // colours.
        m_lastHighlightSignature.clear();
        refreshMarks();
    });
    // The helper starts while the file downloads.
    if (!m_parent.session || !m_parent.session->document)
        PDFRemoteDocument::prestartHelper();
    // Last, because a document already in the session is adopted during this call, and the hooks
    // and connections above must be in place by then.
    loadDocument(m_parent.url);
}

PDFKitView::~PDFKitView()
{
    m_searchTimer.stop();
    m_searchReportTimer.stop();
    m_loading.cancel();
    // The view may live on. Its callbacks are emptied, including markSelected, which came from the
    // Value and belongs to the owner.
    if (m_view) {
        m_view->layoutChanged = {};
        m_view->markSelected = {};
        m_view->preparePage = {};
        disconnect(m_view, nullptr, this, nullptr);
    }
}

void PDFKitView::update(Value value)
{
    // Stored first, since the calls below read page, zoom, marks and query from it. showPage,
    // refreshMarks and scheduleDocumentSearch return early when their part is unchanged, so a
    // repeated update with the same Value does not scroll the view or restart the search.
    m_parent = std::move(value);
    if (!m_view)
        return;
    m_view->markSelected = m_parent.markSelected;
    if (!m_loadedURL || *m_loadedURL != m_parent.url)
        loadDocument(m_parent.url);
    applyZoom(false);
    showPage(m_parent.page);
    refreshMarks();
    scheduleDocumentSearch(m_parent.query, m_parent.focusedSearchResult);
}

// ---- Loading --------------------------------------------------------------------------------------

void PDFKitView::loadDocument(const QUrl& url)
{
    // Set when the load starts, not when it succeeds: update() compares against it and would
    // otherwise start the same load again on each call while one is running.
    m_loadedURL = url;
    m_lastHighlightSignature.clear();
    m_lastSearchSignature.clear();
    m_revealedFocus.reset();
    m_searchSelection.reset();
    // Raising the three serials makes range reads still under way for the previous document drop
    // their results, which would otherwise be drawn, revealed or selected in the new one.
    ++m_markSerial;
    ++m_revealSerial;
    ++m_searchSerial;
    setPageText({});
    m_loading.cancel();
    const async::TaskSlot::Ticket ticket = m_loading.begin();
    const auto failed = [this, token = ticket.token](std::exception_ptr error) {
        // A later load makes this token outdated; its failure must then neither end the newer load
        // nor be reported to the owner.
        if (!m_loading.isCurrent(token))
            return;
        m_loading.finish(token);
        // The view keeps whatever document it had; this address is not tried again.
        if (m_parent.loadFailed)
            m_parent.loadFailed(error);
    };
    // A session that already holds a document skips the download. It takes the same path through
    // adoptDocument, so zoom, texts and marks are set up alike.
    if (m_parent.session && m_parent.session->document) {
        adoptDocument(m_parent.session->document, ticket);
        return;
    }
    // The helper draws the page to show first as soon as the file is open, at the size this view
    // will ask for it (the page's width decides the scale, and only the helper knows it yet).
    pdfworker::FirstPage firstPage;
    // Without a width or a valid page the request keeps its defaults. The page is passed counting
    // from 0, so page 3 goes out as 2.
    if (m_view->fitWidth() > 0 && m_parent.page >= 1) {
        firstPage.page = int(m_parent.page - 1);
        firstPage.viewWidth = m_view->fitWidth();
        firstPage.zoomPercent = m_parent.zoomPercent;
        firstPage.minimumScale = TovanPDFView::minScaleFactor;
        firstPage.maximumScale = TovanPDFView::maxScaleFactor;
        firstPage.devicePixelRatio = m_view->devicePixelRatioF();
    }
    async::start(
        this, pdfdocument::load(url, ticket.stop, firstPage),
        [this, ticket](std::shared_ptr<PDFRemoteDocument> document) {
            if (m_loading.isCurrent(ticket.token) && m_view)
                adoptDocument(std::move(document), ticket);
        },
        failed);
}

void PDFKitView::adoptDocument(std::shared_ptr<PDFRemoteDocument> document, const async::TaskSlot::Ticket& ticket)
{
    // Kept in the session so that loadDocument can take the document from there the next time,
    // instead of loading it again.
    if (m_parent.session) {
        m_parent.session->document = document;
        m_parent.session->view = m_view.data();
    }
    // The view starts a new document on its first page; that is not the learner moving, so the
    // bound page is kept. Page and zoom apply at once so the first page shows as it should.
    m_adopting = true;
    m_view->setDocument(document);
    m_adopting = false;
    // Forced, because the zoom check compares percentage and viewport width. Both can be the same
    // as for the previous document while the page width, on which the scale depends, has changed.
    applyZoom(true);
    showPage(m_parent.page);
    // The page count, marks and search do not wait for the page texts: those take a while on a
    // long document, and come in batches that the marks and the search follow.
    QTimer::singleShot(0, this, [this, token = ticket.token, document] {
        // This runs in a later turn of the event loop. By then another load may have begun or the
        // view may show another document, so both are checked.
        if (m_loading.isCurrent(token) && m_view && m_view->sharedDocument() == document)
            finishDocumentLoad();
    });
    const QPointer<PDFKitView> self(this);
    // The batches fill m_pageText through takePageTexts, so the complete map delivered at the end
    // is ignored and only marks the reading as finished. Each step checks token and document
    // again, since either may change between two batches.
    async::start(
        this,
        pdfdocument::extractPageTexts(document, ticket.stop,
                                      [self, token = ticket.token, document](const pdfdocument::PageTextsRead& read) {
                                          if (self && self->m_loading.isCurrent(token) && self->m_view
                                              && self->m_view->sharedDocument() == document)
                                              self->takePageTexts(read);
                                      }),
        [this, token = ticket.token, document](QMap<qint64, QString>) {
            if (!m_loading.isCurrent(token) || !m_view || m_view->sharedDocument() != document)
                return;
            m_loading.finish(token);
            allPageTextsIn();
        },
        [this, token = ticket.token](std::exception_ptr) { m_loading.finish(token); });
}

void PDFKitView::takePageTexts(const pdfdocument::PageTextsRead& read)
{
    for (auto it = read.texts.cbegin(); it != read.texts.cend(); ++it)
        m_pageText.insert(m_pageText.cend(), it.key(), it.value()); // in page order: at the end
    // The larger number is kept, so the progress reported to the owner never falls.
    m_pagesRead = std::max<qint64>(m_pagesRead, read.pagesRead);
    if (m_parent.pageTextsRead)
        m_parent.pageTextsRead(m_pagesRead, m_view->pageCount());
    // Marks of pages drawn before their text was in.
    const QList<int> waiting(m_pagesAwaitingText.cbegin(), m_pagesAwaitingText.cend());
    // The loop runs over a copy because its body changes the set: it removes the page, and
    // placePendingMarks can insert into it. The set counts pages from 0, the texts from 1, hence
    // page + 1.
    for (const int page : waiting)
        if (hasTextOf(page + 1)) {
            m_pagesAwaitingText.remove(page);
            placePendingMarks(page);
        }
    if (m_revealAwaitsPage && hasTextOf(*m_revealAwaitsPage)) {
        // Unless the learner has moved on from the page it was brought to.
        const bool stillThere = m_view->currentPage() == int(*m_revealAwaitsPage - 1);
        // Cleared in both cases: a learner who has left the page is not pulled back to it by a
        // later batch.
        m_revealAwaitsPage.reset();
        if (stillThere)
            revealFocusedMark();
    }
    // Only the new batch is searched and its matches appended. As pages come in order, the results
    // stay in page order without sorting or searching earlier pages again.
    if (m_searchRunning && !read.texts.isEmpty()) {
        const QList<SourceReaderSearchResult> more = readertext::searchPages(read.texts, m_pendingQuery);
        if (!more.isEmpty()) {
            m_searchResults.append(more);
            // A running timer is not restarted. Batches arriving faster than its interval would
            // otherwise keep putting the report off.
            if (!m_searchReportTimer.isActive())
                m_searchReportTimer.start();
        }
        // Tried with each batch until the target has been shown once; later matches then join the
        // results without moving the view.
        if (!m_searchTargetShown)
            showSearchTarget();
    }
}

void PDFKitView::allPageTextsIn()
{
    // Set before the steps below because they depend on it: refreshMarks and revealFocusedMark
    // stop waiting for more texts once it is true and settle for what was found.
    m_textsComplete = true;
    m_pagesRead = m_view->pageCount();
    if (m_parent.pageTextsRead)
        m_parent.pageTextsRead(m_pagesRead, m_view->pageCount());
    // The set is emptied before the loop, since placePendingMarks inserts into it again for a page
    // that has no text.
    for (const int page : std::exchange(m_pagesAwaitingText, {}))
        placePendingMarks(page);
    if (std::exchange(m_marksAwaitAllTexts, false)) {
        // Marks placed by their quote alone: their pages are known now. Redrawn without scrolling.
        m_lastHighlightSignature.clear();
        // The wait is over for the reveal too, so its flag is taken down here and acted on after
        // the marks are queued again. With all texts in, revealFocusedMark cannot set it a second
        // time.
        const bool reveal = m_revealAwaitsAllTexts;
        m_revealAwaitsAllTexts = false;
        refreshMarks(false);
        if (reveal) // the focus waited for these texts: shown now, though it is not new
            revealFocusedMark();
    } else if (std::exchange(m_revealAwaitsAllTexts, false)) {
        revealFocusedMark();
    }
    if (m_searchRunning) {
        if (!m_searchTargetShown)
            showSearchTarget();
        reportSearch(); // the last report: every page searched
    }
}

void PDFKitView::setPageText(QMap<qint64, QString> texts)
{
    // Everything derived from the old texts or waiting for them goes with them. The folded texts
    // are kept by page number alone, so a leftover entry would answer for the same page of the
    // next document.
    m_pageText = std::move(texts);
    m_foldedPageText.clear();
    m_pagesRead = 0;
    m_textsComplete = false;
    m_pagesAwaitingText.clear();
    m_marksAwaitAllTexts = false;
    m_revealAwaitsPage.reset();
    m_revealAwaitsAllTexts = false;
    m_searchRunning = false;
    m_searchReportTimer.stop();
    m_searchResults.clear();
}

const readertext::FoldedMatchText& PDFKitView::foldedPageText(qint64 page) const
{
    // Folding is done on the first request for a page and kept, as one quote may be compared with
    // many pages. An unread page gets the shared empty value without an entry, because a kept
    // empty one would hide the text that comes later. The reference must not be held past
    // setPageText, which clears the cache.
    static const readertext::FoldedMatchText none;
    if (!hasTextOf(page))
        return none; // not read yet: nothing kept for it
    auto it = m_foldedPageText.find(page);
    if (it == m_foldedPageText.end())
        it = m_foldedPageText.insert(page, readertext::foldedMatchText(m_pageText.value(page)));
    return *it;
}

void PDFKitView::finishDocumentLoad()
{
    // The page count goes to the owner first, then the Value's page, marks and search are applied.
    // A destination stored in the session comes after them, so that it decides the final position.
    if (m_parent.pageCountChanged)
        m_parent.pageCountChanged(m_view->pageCount());
    applyZoom(true);
    showPage(m_parent.page);
    refreshMarks();
    scheduleDocumentSearch(m_parent.query, m_parent.focusedSearchResult);
    if (PDFReaderSession* session = m_parent.session) {
        if (session->destination) {
            m_view->goToDestination(*session->destination);
            // Offsets become start and length: 120 to 150 is asked for as 120 and 30. One range is
            // requested, so the answer holds one selection and first() is valid.
            if (const auto& range = session->selection) {
                // Unless the learner selects something first.
                readRanges({{range->page, range->start, range->end - range->start}},
                           [this, document = m_view->sharedDocument()](QList<PDFTextSelection> read) {
                               if (m_view && m_view->sharedDocument() == document && !m_view->currentSelection()
                                   && !read.first().isEmpty())
                                   m_view->setCurrentSelection(read.first());
                           });
            }
        }
        // Used once, so a later load does not jump back there. The range above was copied into the
        // request, so clearing it does not disturb the read under way.
        session->destination.reset();
        session->selection.reset();
    }
}

// ---- Zoom and page --------------------------------------------------------------------------------

void PDFKitView::applyZoom(bool force)
{
    // Before the view has a width or a document nothing is recorded, so the next call tries again
    // in full.
    const double width = m_view->fitWidth();
    if (width <= 0 || m_view->pageCount() < 1)
        return;
    if (!pdfmarks::zoomNeedsApplying(force, m_lastZoomPercent, m_lastViewportWidth, m_parent.zoomPercent, width))
        return;
    // Recorded before the scale is set: if that makes the view call layoutChanged, the nested
    // applyZoom(false) already finds the new values to compare with.
    m_lastZoomPercent = m_parent.zoomPercent;
    m_lastViewportWidth = width;
    // The first page sets the scale for the whole document, also when later pages have another
    // width.
    const double pageWidth = m_view->pageSize(0).width();
    if (pageWidth <= 0)
        return;
    // Fitting to the width ignores the percentage; otherwise the percentage goes into the scale
    // together with the readable fit, and the view's smallest and largest factors are passed along
    // as limits.
    if (m_parent.fitsWidth) {
        m_view->setScaleFactor(pdfmarks::fitScale(width, pageWidth));
        return;
    }
    const double fit = pdfmarks::readableFitScale(width, pageWidth);
    m_view->setScaleFactor(pdfmarks::scaleFor(fit, m_parent.zoomPercent, TovanPDFView::minScaleFactor, TovanPDFView::maxScaleFactor));
}

void PDFKitView::showPage(qint64 page)
{
    // A page outside the document is ignored, not moved to the nearest one.
    if (m_view->pageCount() < 1 || page < 1 || page > m_view->pageCount())
        return;
    // Nothing happens when the page is already current, so an update for other reasons keeps the
    // learner's place within the page.
    if (m_view->currentPage() != int(page - 1))
        m_view->goToPage(int(page - 1));
}

void PDFKitView::pageChanged(int page)
{
    if (m_adopting || page < 0 || !m_view || m_view->pageCount() < 1)
        return;
    const qint64 n = page + 1;
    // The own copy is changed before the owner is told. If the owner answers with update() and the
    // same page, showPage finds the view already there and the exchange ends.
    if (m_parent.page != n) {
        m_parent.page = n;
        if (m_parent.setPage)
            m_parent.setPage(n);
    }
}

// ---- Marks ----------------------------------------------------------------------------------------

void PDFKitView::refreshMarks(bool reveal)
{
    using namespace pdfkitview_detail;
    if (!m_view || m_view->pageCount() < 1)
        return;
    const Value& v = m_parent;
    const QString signature = pdfmarks::markSignature(v.annotations, v.questions, v.citations, v.claimHighlights,
                                                      v.contextHighlights, v.focusedAnnotationID, v.focusedQuestionID,
                                                      v.focusedCitationID);
    // The request number separates a repeated wish to see the same passage from a plain refresh:
    // with unchanged marks, a new number still reveals the focused mark and the same number does
    // nothing.
    const bool sameRequest = v.passageNavigationRequestID == m_lastPassageNavigationRequestID;
    m_lastPassageNavigationRequestID = v.passageNavigationRequestID;
    if (signature == m_lastHighlightSignature) {
        if (sameRequest)
            return;
        revealFocusedMark();
        return;
    }
    // Other marks changed (one made, recoloured, removed): the view stays unless the focus moved.
    reveal = reveal && (!sameRequest || m_revealedFocus != focusKey());
    m_lastHighlightSignature = signature;
    m_view->removeOverlays(QStringLiteral("Tovan|"));
    // Marks are only queued by page here; each page places its own when it is first drawn or hit.
    m_pendingMarks.clear();
    m_pagesAwaitingText.clear();
    m_marksAwaitAllTexts = false;
    // Passes of placePendingMarks that are still reading compare this number and give up, so marks
    // of the previous set do not appear among the new ones.
    ++m_markSerial;
    // A quote without a page is looked for in the texts read so far (pages come in order, so the
    // first page found is the first of all); one not found yet waits for the rest.
    const auto pageOfQuote = [this](const QString& quote) {
        const std::optional<qint64> found = pageNumberContaining(quote);
        // A quote shorter than two characters does not wait, as pageNumberContaining refuses it
        // however many pages are read.
        if (!found && !m_textsComplete && readertext::trimmedCharacterCount(quote) >= 2)
            m_marksAwaitAllTexts = true;
        return found;
    };
    const auto queue = [this](const QUuid& id, PDFReaderMarkKind kind, const QString& text, qint64 page,
                              const std::optional<SourceAnnotationLocator>& locator, const QColor& color) {
        // A mark whose page lies outside the document is dropped. The map is keyed by the view's
        // page index, while the mark itself keeps the number counted from 1.
        if (page >= 1 && page <= m_view->pageCount())
            m_pendingMarks[int(page - 1)].append({id, kind, text, page, locator, color});
    };
    for (const SourceAnnotation& a : v.annotations) {
        const bool focused = v.focusedAnnotationID == a.id;
        queue(a.id, PDFReaderMarkKind::annotation, a.selectedText, pageOf(a.locator).value_or(a.pageNumber), a.locator,
              tint(roleOf(a.color), focused ? 0.48 : 0.28));
    }
    for (const SourceQuestionAnchor& q : v.questions) {
        const bool focused = v.focusedQuestionID == q.questionID;
        // A question without a page is left out as long as its quote is not found and texts are
        // still coming; allPageTextsIn then queues all marks again. If the quote is still not
        // found, value_or(1) below puts the question on page 1.
        const bool waits = !q.locator.pageNumber && !m_textsComplete;
        const std::optional<qint64> found = q.locator.pageNumber ? q.locator.pageNumber : pageOfQuote(q.quoteText);
        if (!found && waits && readertext::trimmedCharacterCount(q.quoteText) >= 2)
            continue; // placed once every page is read
        const qint64 page = found.value_or(1);
        queue(q.questionID, PDFReaderMarkKind::question, q.quoteText, page, q.locator,
              tint(SemanticColor::green, focused ? 0.48 : 0.28));
    }
    for (const SourceAnswerCitation& c : v.citations) {
        const bool focused = v.focusedCitationID == c.id;
        // The locator's page comes first, then the citation's own page number, then the search for
        // the quote. Unlike a question, a citation with none of these is not put on page 1.
        std::optional<qint64> page = pageOf(c.locator);
        if (!page)
            page = c.pageNumber;
        if (!page)
            page = pageOfQuote(c.quoteText);
        if (!page)
            continue; // nowhere to put it
        queue(c.id, PDFReaderMarkKind::citation, c.quoteText, *page, c.locator,
              tint(SemanticColor::orange, focused ? 0.52 : 0.28));
    }
    // These highlights bring no identifier or locator, so each gets a fresh identifier for its
    // overlay name and is found by its text alone.
    for (const PDFTextHighlight& h : v.claimHighlights)
        queue(QUuid::createUuid(), PDFReaderMarkKind::citation, h.text, h.pageNumber, std::nullopt,
              tint(SemanticColor::orange, 0.32));
    for (const PDFTextHighlight& h : v.contextHighlights)
        queue(QUuid::createUuid(), PDFReaderMarkKind::question, h.text, h.pageNumber, std::nullopt,
              tint(SemanticColor::green, 0.30));
    // The repaint is what starts the placing: as pages are drawn, the view calls preparePage,
    // which leads to placePendingMarks.
    m_view->viewport()->update();
    if (reveal)
        revealFocusedMark();
}

void PDFKitView::placePendingMarks(int page)
{
    const auto it = m_pendingMarks.find(page);
    if (it == m_pendingMarks.end())
        return;
    if (!hasTextOf(page + 1)) {
        m_pagesAwaitingText.insert(page); // placed when its text comes in
        return;
    }
    // Taken out of the queue before the asynchronous reads begin, so that drawing the page again
    // in the meantime does not place the same marks twice.
    QList<PendingMark> marks = std::move(*it);
    m_pendingMarks.erase(it);
    // A mark's passage is read where its locator or the page text puts it; one not found there is
    // drawn wherever its first words are on the page. Marks keep their drawing order.
    marks.removeIf([this](const PendingMark& m) {
        // A passage of fewer than two characters is dropped; a single letter would match all over
        // the page.
        return m.pageNumber < 1 || m.pageNumber > m_view->pageCount()
               || text::graphemeCount(pdfkitview_detail::collapsedText(m.text)) < 2;
    });
    // Two lists in step: entry i of locatedMarks is the index of the mark that range i belongs to.
    // If the second of three marks is not located, there are two ranges and the indexes are 0 and
    // 2.
    QList<PageRange> located;
    QList<qsizetype> locatedMarks;
    for (qsizetype i = 0; i < marks.size(); ++i)
        if (const auto range = rangeOfPassage(pdfkitview_detail::collapsedText(marks.at(i).text), marks.at(i).locator,
                                              marks.at(i).pageNumber)) {
            located.append(*range);
            locatedMarks.append(i);
        }
    const quint64 serial = m_markSerial;
    readRanges(located, [this, serial, marks, locatedMarks](QList<PDFTextSelection> read) {
        if (serial != m_markSerial || !m_view)
            return;
        QList<QList<PDFTextSelection>> candidates(marks.size());
        for (qsizetype i = 0; i < locatedMarks.size(); ++i)
            if (!read.at(i).isEmpty())
                candidates[locatedMarks.at(i)].append(read.at(i));
        QList<PageRange> found;
        QList<qsizetype> foundMarks;
        // The second pass takes marks without a readable passage, whether none was located or its
        // range came back empty. Each occurrence of the text's first 2000 characters on the page
        // becomes a candidate.
        for (qsizetype i = 0; i < marks.size(); ++i)
            if (candidates.at(i).isEmpty())
                for (const PageRange& range :
                     rangesOnPage(text::graphemePrefix(pdfkitview_detail::collapsedText(marks.at(i).text), 2000),
                                  marks.at(i).pageNumber)) {
                    found.append(range);
                    foundMarks.append(i);
                }
        // Also called with an empty list, since the marks found in the first pass are added in its
        // callback too.
        readRanges(found, [this, serial, marks, foundMarks, candidates](QList<PDFTextSelection> read) mutable {
            if (serial != m_markSerial || !m_view)
                return;
            for (qsizetype i = 0; i < foundMarks.size(); ++i)
                if (!read.at(i).isEmpty())
                    candidates[foundMarks.at(i)].append(read.at(i));
            // Added only after both passes, and in the queued order. Drawing the first pass at
            // once would put marks found by the second one on top of marks queued after them.
            for (qsizetype i = 0; i < marks.size(); ++i)
                addMark(marks.at(i), candidates.at(i));
        });
    });
}

void PDFKitView::addMark(const PendingMark& mark, const QList<PDFTextSelection>& candidates)
{
    const int page = int(mark.pageNumber - 1);
    const QString name = pdfmarks::userName(mark.kind, mark.id);
    // A mark belongs to one page, so pieces on other pages are skipped. Each line becomes an
    // overlay of its own, all under the same name.
    for (const PDFTextSelection& candidate : candidates)
        for (const PDFTextSelection::Piece& piece : candidate.pieces)
            if (piece.page == page)
                for (const QRectF& line : piece.lines)
                    if (!line.isEmpty())
                        m_view->addOverlay(page, {line, mark.color, name});
}

std::optional<PDFKitView::PageRange> PDFKitView::rangeOfPassage(const QString& text,
                                                                const std::optional<SourceAnnotationLocator>& locator,
                                                                qint64 pageNumber) const
{
    const auto found = m_pageText.constFind(pageNumber);
    if (found == m_pageText.cend())
        return std::nullopt;
    const QString& pageText = *found;
    const int page = int(pageNumber - 1);
    // Offsets are used only if they fit the page text and the passage is really found between
    // them. With 120 to 150 on a page of 140 characters, or other words at that place, the whole
    // page is searched instead.
    if (locator && locator->startOffset && locator->endOffset) {
        const qint64 start = *locator->startOffset;
        const qint64 end = *locator->endOffset;
        if (start >= 0 && end > start && pageText.size() >= end
            && readertext::locatePassage(text, pageText.mid(start, end - start)))
            return PageRange{page, int(start), int(end - start)};
    }
    if (const auto range = readertext::locatePassage(text, foldedPageText(pageNumber)))
        return PageRange{page, int(range->location), int(range->length)};
    return std::nullopt;
}

void PDFKitView::readRanges(QList<PageRange> ranges, std::function<void(QList<PDFTextSelection>)> done)
{
    // Without a view, or when the read fails, `done` is not called. Otherwise it gets one
    // selection per range in the order asked, and the callers rely on this when they use first()
    // or the same index in both lists.
    if (!m_view)
        return;
    ++m_readingRanges;
    // All asked at once, so the helper answers them one after another.
    auto reading = [](QPointer<TovanPDFView> view, QList<PageRange> wanted) -> QCoro::Task<QList<PDFTextSelection>> {
        // The view and the ranges are parameters, not captures: a coroutine keeps its parameters
        // in its own frame, while captures would vanish with the lambda when readRanges returns,
        // before the answers are in.
        std::vector<QCoro::Task<PDFTextSelection>> asked;
        asked.reserve(size_t(wanted.size()));
        // If the view is gone, an empty selection takes the place of the answer, so the result
        // still has an entry for each range.
        for (const PageRange& range : wanted)
            asked.push_back(view ? view->selectionForRange(range.page, range.start, range.length)
                                 : []() -> QCoro::Task<PDFTextSelection> { co_return PDFTextSelection(); }());
        QList<PDFTextSelection> read;
        // The tasks began when they were made; awaiting them in the same order keeps the results
        // in line with the ranges.
        for (QCoro::Task<PDFTextSelection>& each : asked)
            read.append(co_await std::move(each));
        co_return read;
    };
    async::start(
        this, reading(m_view, std::move(ranges)),
        [this, done = std::move(done)](QList<PDFTextSelection> read) {
            --m_readingRanges;
            done(std::move(read));
        },
        [this](std::exception_ptr) { --m_readingRanges; });
}

std::optional<qint64> PDFKitView::pageNumberContaining(const QString& text) const
{
    if (readertext::trimmedCharacterCount(text) < 2)
        return std::nullopt;
    // The map is sorted by page number, so the lowest matching page among those read wins.
    for (auto it = m_pageText.cbegin(); it != m_pageText.cend(); ++it)
        if (readertext::locatePassage(text, foldedPageText(it.key())))
            return it.key();
    return std::nullopt;
}

QString PDFKitView::focusKey() const
{
    const auto id = [](const std::optional<QUuid>& x) { return x ? x->toString(QUuid::WithoutBraces) : QString(); };
    // The separators keep the three kinds apart: the same identifier focused as a question or as a
    // citation gives different keys.
    return id(m_parent.focusedAnnotationID) + u'|' + id(m_parent.focusedQuestionID) + u'|'
           + id(m_parent.focusedCitationID);
}

void PDFKitView::revealFocusedMark()
{
    const Value& v = m_parent;
    QString text;
    std::optional<qint64> page;
    std::optional<SourceAnnotationLocator> locator;
    bool found = false;
    // A focused question goes before a citation, and a citation before an annotation. An
    // identifier that is not in its list leaves `found` false, so the next kind gets its turn.
    if (v.focusedQuestionID) {
        for (const SourceQuestionAnchor& q : v.questions)
            if (q.questionID == *v.focusedQuestionID) {
                text = q.quoteText, page = q.locator.pageNumber, locator = q.locator, found = true;
                break;
            }
    }
    if (!found && v.focusedCitationID) {
        for (const SourceAnswerCitation& c : v.citations)
            if (c.id == *v.focusedCitationID) {
                text = c.quoteText, locator = c.locator, found = true;
                page = pdfkitview_detail::pageOf(c.locator);
                if (!page)
                    page = c.pageNumber;
                break;
            }
    }
    if (!found && v.focusedAnnotationID) {
        for (const SourceAnnotation& a : v.annotations)
            if (a.id == *v.focusedAnnotationID) {
                text = a.selectedText, locator = a.locator, found = true;
                page = pdfkitview_detail::pageOf(a.locator).value_or(a.pageNumber);
                break;
            }
    }
    if (!found)
        return;
    // Recorded even if the reveal has to wait, so that refreshMarks does not take the same focus
    // for a new one and scroll again when other marks change.
    m_revealedFocus = focusKey();
    m_revealAwaitsPage.reset();
    m_revealAwaitsAllTexts = false;
    std::optional<qint64> known = page ? page : pageNumberContaining(text);
    if (!known && !m_textsComplete && readertext::trimmedCharacterCount(text) >= 2) {
        m_revealAwaitsAllTexts = true; // its page is known once every page is read
        return;
    }
    // Page 1 stands in when the text is too short to look for, or is on no page after all have
    // been read.
    const qint64 target = known.value_or(1);
    if (target < 1 || target > m_view->pageCount())
        return;
    const quint64 serial = ++m_revealSerial;
    if (!hasTextOf(target)) {
        // The page now, the passage on it once its text is in.
        m_revealAwaitsPage = target;
        m_view->goToPage(int(target - 1));
        return;
    }
    const std::optional<PageRange> range = rangeOfPassage(text, locator, target);
    // The page is known but the passage is not on it as text, so the page alone is shown.
    if (!range) {
        m_view->goToPage(int(target - 1));
        return;
    }
    readRanges({*range}, [this, serial, target](QList<PDFTextSelection> read) {
        // A newer reveal, or a change of document, has raised the serial; moving the view now
        // would undo it.
        if (serial != m_revealSerial || !m_view)
            return;
        if (!read.first().isEmpty())
            m_view->goToSelection(read.first());
        else
            m_view->goToPage(int(target - 1));
    });
}

QList<PDFKitView::PageRange> PDFKitView::rangesOnPage(const QString& text, qint64 pageNumber) const
{
    QList<PageRange> ranges;
    const QString pageText = m_pageText.value(pageNumber);
    // An empty text has to end here: the loop advances by its length, so with length 0 it would
    // find the same place forever.
    if (text.isEmpty() || pageText.isEmpty())
        return ranges;
    // Case is ignored and matches do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1.
    for (qsizetype at = pageText.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
         at = pageText.indexOf(text, at + text.size(), Qt::CaseInsensitive))
        ranges.append({int(pageNumber - 1), int(at), int(text.size())});
    return ranges;
}

// ---- Search ---------------------------------------------------------------------------------------

QString PDFKitView::searchSignature(const QString& trimmedQuery, const std::optional<SourceReaderSearchResult>& focused,
                                    const std::optional<QUrl>& loadedURL)
{
    // Lower case, so changing only the case of the query starts no new search. The focused result
    // and the address are included, so stepping to another result or loading another document
    // does.
    return trimmedQuery.toLower() + u'|' + (focused ? focused->id.text() : QString()) + u'|'
           + (loadedURL ? loadedURL->toString(QUrl::FullyEncoded) : QString());
}

void PDFKitView::scheduleDocumentSearch(const QString& query, const std::optional<SourceReaderSearchResult>& focused)
{
    const QString trimmed = text::trimmed(query);
    const QString signature = searchSignature(trimmed, focused, m_loadedURL);
    if (signature == m_lastSearchSignature)
        return;
    m_lastSearchSignature = signature;
    m_searchTimer.stop();
    ++m_searchSerial; // matches still being read are for the query before
    m_searchRunning = false; // texts read from now on are not searched for the query before
    m_searchReportTimer.stop();
    // Shorter queries are not searched; they clear what the last search left in the view and
    // report empty results, so that the owner's list goes too.
    if (text::graphemeCount(trimmed) >= 2) {
        m_pendingQuery = trimmed;
        m_pendingFocus = focused;
        m_searchTimer.start();
        return;
    }
    if (m_view) {
        m_view->setHighlightedSelections({});
        // The match shown goes with its search; a passage the learner selected stays.
        if (m_searchSelection && m_view->currentSelection() == *m_searchSelection)
            m_view->setCurrentSelection(std::nullopt);
    }
    // Cleared only after the comparison above, which needs it to tell the found match from the
    // learner's own selection.
    m_searchSelection.reset();
    if (m_parent.searchResultsChanged)
        m_parent.searchResultsChanged({}, m_pageText);
}

void PDFKitView::runDocumentSearch()
{
    if (!m_view)
        return;
    // The pages read so far now; the rest as their texts come in, reported as they are found.
    m_searchResults = readertext::searchPages(m_pageText, m_pendingQuery);
    m_searchRunning = true;
    m_searchTargetShown = false;
    // Reported at once, even with no match, so that results of the previous query do not stay in
    // the owner's list until the next batch.
    reportSearch();
    if (!m_pendingFocus && m_searchResults.isEmpty()) {
        // Matches of an earlier query would point at text this one does not have.
        m_view->setHighlightedSelections({});
        return; // the first match shown when one is read
    }
    showSearchTarget();
}

void PDFKitView::reportSearch()
{
    // A direct call replaces the report the timer would have made, so the same results are not
    // sent twice.
    m_searchReportTimer.stop();
    if (m_parent.searchResultsChanged)
        m_parent.searchResultsChanged(m_searchResults, m_pageText);
}

void PDFKitView::showSearchTarget()
{
    // A result the owner has focused goes before the first match found.
    const std::optional<SourceReaderSearchResult> target =
        m_pendingFocus ? m_pendingFocus
                       : (m_searchResults.isEmpty() ? std::nullopt : std::optional(m_searchResults.first()));
    if (!target)
        return;
    // Returns with m_searchTargetShown still false, which is how takePageTexts knows to try again.
    if (!hasTextOf(target->pageNumber))
        return; // shown once its page's text is in
    // Set before the range check, so a target outside the document is given up and not tried again
    // with each batch.
    m_searchTargetShown = true;
    if (m_view->pageCount() < 1 || target->pageNumber < 1 || target->pageNumber > m_view->pageCount())
        return;
    // The same serial is raised by a changed query and by a new document, so either one cancels
    // the matches being read here.
    const quint64 serial = ++m_searchSerial;
    const qint64 page = target->pageNumber;
    readRanges(rangesOnPage(m_pendingQuery, page), [this, serial, page](QList<PDFTextSelection> read) {
        if (serial != m_searchSerial || !m_view)
            return;
        read.removeIf([](const PDFTextSelection& match) { return match.isEmpty(); });
        m_view->setHighlightedSelections(read);
        if (read.isEmpty()) {
            m_view->goToPage(int(page - 1));
            return;
        }
        // Shown as the view's selection, the found text stands out from the other matches; it is
        // no passage the learner chose, so no toolbar comes over it.
        m_searchSelection = std::make_unique<PDFTextSelection>(read.first());
        // m_searchSelection is filled before this call because selectionChangedNotification
        // compares the two, and would otherwise report the match as the learner's own choice.
        m_view->setCurrentSelection(read.first());
        m_view->goToSelection(read.first());
    });
}

// ---- Selection report -----------------------------------------------------------------------------

std::optional<SourceReaderSelection> PDFKitView::selectionReport(const PDFTextSelection& selection)
{
    if (selection.isEmpty())
        return std::nullopt;
    const QString text = pdfkitview_detail::collapsedText(selection.text());
    if (text::graphemeCount(text) < 2)
        return std::nullopt;
    // Page and offsets describe the first piece alone, while the text comes from the whole
    // selection up to the limit. A selection from page 3 into page 4 is reported on page 3, with
    // its offsets there.
    const PDFTextSelection::Piece& first = selection.pieces.first();
    SourceReaderSelection report;
    report.pageNumber = std::max<qint64>(first.page + 1, 1);
    report.text = text::graphemePrefix(text, selectionTextLimit);
    // An empty span leaves the offsets unset, so it is not taken for a range at the start of the
    // page.
    if (first.end > first.start) {
        report.startOffset = first.start;
        report.endOffset = first.end;
    }
    return report;
}

void PDFKitView::selectionChangedNotification()
{
    if (!m_view)
        return;
    const auto& current = m_view->currentSelection();
    // The view also signals the selection that showSearchTarget makes. While it equals the
    // remembered match it counts as found text; the first different selection ends that.
    if (m_searchSelection && current != *m_searchSelection)
        m_searchSelection.reset(); // the learner selected something else, or nothing
    const bool found = m_searchSelection != nullptr;
    const std::optional<SourceReaderSelection> report = current ? selectionReport(*current) : std::nullopt;
    if (report) {
        QColor yellow = TovanPalette::color(SemanticColor::yellow);
        yellow.setAlphaF(0.38f);
        m_view->setSelectionColor(yellow);
    }
    // No report goes out for a cleared or too short selection, nor for a search match. The owner
    // is still called, with none, so that it can drop the selection it was told of before.
    if (!report || found) {
        if (m_parent.selectionChanged)
            m_parent.selectionChanged(std::nullopt, QPointF(0, 0));
        return;
    }
    // A report exists only for a selection with pieces, so `current` and its first piece can be
    // used here. The anchor is computed from the part on the first page, in viewport coordinates.
    const int firstPage = current->pieces.first().page;
    const QPointF anchor = pdfmarks::selectionAnchor(m_view->viewRect(firstPage, current->boundsOn(firstPage)));
    // The view's viewport starts at its top-left corner, which is the reader's.
    if (m_parent.selectionChanged)
        m_parent.selectionChanged(report, anchor);
}

} // namespace tovan
