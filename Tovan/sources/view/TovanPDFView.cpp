/*
 * Shows a PDF as a scrolling column of pages whose pixels, links and text arrive asynchronously
 * from a PDFRemoteDocument. Painting drives the loading: a paint draws the tiles it finds cached,
 * asks for the missing ones and for the links of pages newly in view, and the answers fill caches
 * for later use. Mouse drags go through PDFSelectionReader, one read at a time, and what it finds
 * becomes the current selection. A generation counter, raised when the document or its page sizes
 * change, lets late tile and link answers be recognised and dropped. Scrolling, zooming and
 * resizing share one column layout, which is rebuilt around the place at the top of the view.
 */
#include "sources/view/TovanPDFView.h"

#include "foundation/Async.h"
#include "platform/desktop/ExternalLinks.h"
#include "sources/view/AccessiblePDFPages.h"
#include "ui-kit/AccessiblePaintedItems.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovan {

namespace {
namespace pdfview_detail {

PDFTextSelection::Piece pieceOf(int page, const pdfworker::FoundText& found)
{
    return {page, found.start, found.end, pdfmarks::lineRects(found.lines), found.text};
}

// Treats a failed read and a read that found no text alike. Code that must tell them apart, as
// readRange does before it caches, tests the optional itself.
bool hasText(const std::optional<pdfworker::FoundText>& found) { return found && !found->text.isEmpty(); }

// Paints in whatever composition mode the painter is in; paintEvent switches to Multiply around
// its calls.
void paintTint(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.fillRect(rect, color);
}

} // namespace pdfview_detail
} // namespace

// Reads the text between two points of a document in the helper without waiting on it; where each
// page's text starts and ends (for drags that begin or end off the text) is read once and kept.
class PDFSelectionReader {
public:
    // The document must not be null: setDocument makes a reader only when it has one.
    explicit PDFSelectionReader(std::shared_ptr<PDFRemoteDocument> document) : m_document(std::move(document)) {}
    // Holds the reader while it runs: the view may drop it (a new document) meanwhile.
    static QCoro::Task<PDFTextSelection> between(std::shared_ptr<PDFSelectionReader> self, int fromPage, QPointF from,
                                                 int toPage, QPointF to);

private:
    // Where a page's text lies on the page. A length of zero stands for a page without text and
    // also for a failed read, and in both cases the points mean nothing.
    struct TextExtent {
        QRectF hull;
        QPointF first;
        QPointF last;
        int length = 0;
    };
    QCoro::Task<TextExtent> extent(int page);
    static QPointF clamp(const TextExtent& extent, QPointF point);

    std::shared_ptr<PDFRemoteDocument> m_document;
    // Keyed by page index and kept as long as the reader lives; setDocument makes a new reader for
    // a new document, so entries never mix.
    QHash<int, TextExtent> m_extents;
};

// The entry is stored only after the helper answers, so two overlapping calls for one page both
// ask, and the second answer simply overwrites the first.
QCoro::Task<PDFSelectionReader::TextExtent> PDFSelectionReader::extent(int page)
{
    if (const auto it = m_extents.constFind(page); it != m_extents.cend())
        co_return *it;
    const std::optional<pdfworker::TextExtent> found = co_await m_document->textExtentLater(page);
    if (!found)
        co_return TextExtent{}; // asked again next time, unless the page's text was given up
    TextExtent extent;
    extent.hull = found->hull;
    extent.length = found->length;
    // Without text the two points stay at their defaults; clamp() and between() look at the length
    // before using them.
    if (extent.length > 0) {
        // The points sit a quarter point inside the first and last boxes, at mid height, so they
        // fall on the text and not on its edge: a first box starting at x 72 gives 72.25.
        extent.first = QPointF(found->first.left() + 0.25, found->first.center().y());
        extent.last = QPointF(found->last.right() - 0.25, found->last.center().y());
    }
    // A page found to have no text is kept as well, so it is not asked about again.
    m_extents.insert(page, extent);
    co_return extent;
}

// Brings the end of a drag onto the text. Above the hull it becomes the start of the text, below
// it the end, and beside it only x moves: with a hull from x 72 to 540, a point at (20, 300)
// becomes (72.25, 300).
QPointF PDFSelectionReader::clamp(const TextExtent& extent, QPointF point)
{
    if (extent.length == 0)
        return point;
    if (point.y() < extent.hull.top())
        return extent.first;
    if (point.y() > extent.hull.bottom())
        return extent.last;
    return QPointF(std::clamp(point.x(), extent.hull.left() + 0.25, extent.hull.right() - 0.25), point.y());
}

// On one page, reads between the two clamped points. Over several pages, takes the first from its
// point to the end, those between in full, and the last from its start to its point. Pages that
// yield no text add no piece, so the result may skip page numbers.
QCoro::Task<PDFTextSelection> PDFSelectionReader::between(std::shared_ptr<PDFSelectionReader> self, int fromPage,
                                                          QPointF from, int toPage, QPointF to)
{
    PDFTextSelection selection;
    // The view has no reader while it shows no document; the answer is then an empty selection.
    if (!self)
        co_return selection;
    PDFRemoteDocument& document = *self->m_document;
    const int pages = document.pageCount();
    if (fromPage < 0 || toPage < 0 || fromPage >= pages || toPage >= pages)
        co_return selection;
    // A drag upwards across pages is turned round, points included, so the pieces come in page
    // order: from page 5 back to page 3 is read as 3 to 5.
    if (toPage < fromPage) {
        std::swap(fromPage, toPage);
        std::swap(from, to);
    }
    const auto add = [&](int page, const std::optional<pdfworker::FoundText>& found) {
        if (pdfview_detail::hasText(found))
            selection.pieces.append(pdfview_detail::pieceOf(page, *found));
    };
    if (fromPage == toPage) {
        const TextExtent extent = co_await self->extent(fromPage);
        add(fromPage, co_await document.selectionLater(fromPage, clamp(extent, from), clamp(extent, to)));
        co_return selection;
    }
    if (const TextExtent first = co_await self->extent(fromPage); first.length > 0) {
        // This read only finds the offset at which the selection begins; the next one reads by
        // offset, so the piece runs to the page's last character. On a page of 2000 characters
        // entered at offset 1500, it asks for 500 from 1500.
        const auto head = co_await document.selectionLater(fromPage, clamp(first, from), first.last);
        if (pdfview_detail::hasText(head))
            add(fromPage, co_await document.selectionAtLater(fromPage, head->start, first.length - head->start));
    }
    // The pages are read one after another, each awaited before the next, which keeps the pieces
    // in order.
    for (int page = fromPage + 1; page < toPage; ++page)
        if (const int length = (co_await self->extent(page)).length; length > 0)
            add(page, co_await document.selectionAtLater(page, 0, length));
    if (const TextExtent last = co_await self->extent(toPage); last.length > 0) {
        // Mirrors the first page: only the end offset of this read is used, and the page is then
        // read from 0. The end is exclusive, so an end of 120 gives the 120 characters at offsets
        // 0 to 119.
        const auto tail = co_await document.selectionLater(toPage, last.first, clamp(last, to));
        if (pdfview_detail::hasText(tail))
            add(toPage, co_await document.selectionAtLater(toPage, 0, tail->end));
    }
    co_return selection;
}

QString PDFTextSelection::text() const
{
    QStringList parts;
    for (const Piece& piece : pieces)
        parts.append(piece.text);
    return parts.join(u'\n');
}

// Unites the line rectangles on that page, in page coordinates; a page the selection does not
// touch gives a null rectangle.
QRectF PDFTextSelection::boundsOn(int page) const
{
    QRectF bounds;
    for (const Piece& piece : pieces)
        if (piece.page == page)
            for (const QRectF& line : piece.lines)
                bounds = bounds.isNull() ? line : bounds.united(line);
    return bounds;
}

TovanPDFView::TovanPDFView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills the whole viewport itself, so Qt need not clear it first.
    viewport()->setAutoFillBackground(false);
    QColor tint = TovanPalette::accent();
    tint.setAlphaF(0.3f);
    m_selectionColor = tint;
    // A screen reader reads the pages in view, also when it asked while the view was being built.
    AccessiblePDFPages::installFactory();
    renewAccessibleInterface(this);
    // Tiles that arrive close together share one repaint, at most 16 ms after the first of them;
    // tileArrived starts and stops this timer.
    m_tilesPaint.setSingleShot(true);
    m_tilesPaint.setInterval(16);
    connect(&m_tilesPaint, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
}

TovanPDFView::~TovanPDFView() = default;

int TovanPDFView::pageCount() const { return m_document ? m_document->pageCount() : 0; }

// In page points; an index outside the document gives an invalid size instead of failing.
QSizeF TovanPDFView::pageSize(int page) const
{
    return page >= 0 && page < m_pageSizes.size() ? m_pageSizes.at(page) : QSizeF();
}

QString TovanPDFView::brokenPageText() { return tr("This page couldn't be shown."); }

// The page takes the upper 32 bits, the column the next 16 and the row the lowest 16: page 2,
// column 1, row 3 gives 0x0000000200010003. Columns and rows must stay below 65536 for keys to be
// distinct. The scale is not part of the key, so cached and pending tiles carry it beside them.
quint64 TovanPDFView::tileKey(int page, int column, int row)
{
    return (quint64(quint32(page)) << 32) | (quint64(quint16(column)) << 16) | quint64(quint16(row));
}

// Drops what was derived from the old document before laying out the new one; null leaves an empty
// view. Setting the document already shown does nothing, so the scroll position and selection
// survive.
void TovanPDFView::setDocument(std::shared_ptr<PDFRemoteDocument> document)
{
    if (document == m_document)
        return;
    if (m_document) {
        // Both steps need the old document, so they come before it is replaced: others may still
        // share it and its signals would go on reaching this view, and the tickets mean something
        // only to the document that issued them.
        disconnect(m_document.get(), nullptr, this, nullptr);
        for (const PendingTile& pending : std::as_const(m_pendingTiles))
            m_document->cancel(pending.ticket);
    }
    m_document = std::move(document);
    m_pageSizes.clear();
    for (int page = 0; page < pageCount(); ++page)
        m_pageSizes.append(m_document->pagePointSize(page));
    if (m_document) {
        connect(m_document.get(), &PDFRemoteDocument::pageBroken, viewport(), qOverload<>(&QWidget::update));
        connect(m_document.get(), &PDFRemoteDocument::pageSizesChanged, this, &TovanPDFView::takePageSizes);
    }
    m_cache.clear();
    m_pendingTiles.clear();
    // Requests already under way carry the old number, and their callbacks do nothing when they
    // see it has changed.
    ++m_generation;
    m_linksAsked.clear();
    m_selectionReader = m_document ? std::make_shared<PDFSelectionReader>(m_document) : nullptr;
    m_dragTarget.reset();
    m_linkAfterDrag.reset();
    // A drag read still running for the old document finds another serial when it ends, and its
    // selection is not taken.
    ++m_dragSerial;
    m_ranges.clear();
    m_links.clear();
    m_pressedLink.reset();
    m_overlays.clear();
    m_highlights.clear();
    m_dragAnchor.reset();
    m_renderCount = 0;
    const bool hadSelection = m_selection.has_value();
    m_selection.reset();
    relayout(std::nullopt);
    scrollTo(QPointF(0, 0));
    // Cleared first so that page 0 of the new document is announced even when the old one was also
    // on page 0. With no pages the value is already -1 and nothing is emitted here.
    m_currentPage = -1;
    setCurrentPage(pageCount() > 0 ? 0 : -1);
    // Emitted last, so a listener finds the new document and its layout in place.
    if (hadSelection)
        Q_EMIT selectionChanged();
    viewport()->update();
}

void TovanPDFView::takePageSizes()
{
    // A long document's later pages measured: the column is laid out again around the same place,
    // and tiles drawn at the sizes given first are drawn again.
    const std::optional<PDFDestination> keep = currentDestination();
    for (const PendingTile& pending : std::as_const(m_pendingTiles))
        m_document->cancel(pending.ticket);
    m_pendingTiles.clear();
    m_cache.clear();
    // A render that could not be cancelled in time comes back with the old number and is ignored.
    ++m_generation;
    m_pageSizes.clear();
    for (int page = 0; page < pageCount(); ++page)
        m_pageSizes.append(m_document->pagePointSize(page));
    relayout(keep);
    viewport()->update();
}

// The width pages can use when the vertical bar shows, whether or not it shows now, so a scale
// fitted to it does not shift as the bar comes and goes. A viewport of 800 with a hidden bar of 14
// gives 786; once the bar is visible the viewport is already narrower and nothing is taken off.
double TovanPDFView::fitWidth() const
{
    const int bar = verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return std::max(0, viewport()->width() - bar);
}

void TovanPDFView::setScaleFactor(double scale)
{
    // Held within the limits first, so zooming further in at the maximum counts as no change and
    // returns below.
    scale = std::clamp(scale, minScaleFactor, maxScaleFactor);
    if (std::abs(scale - m_scale) < 1e-9)
        return;
    // Must be read before the scale changes, because it is worked out from the column at the old
    // scale.
    const std::optional<PDFDestination> keep =
        pageCount() > 0 ? std::optional<PDFDestination>(currentDestination()) : std::nullopt;
    // The cached tiles stay: each remembers its pixel scale, and paintPageTiles asks again for
    // those that no longer match.
    m_scale = scale;
    relayout(keep);
    // The same place is kept at the top; at the new size another page may fill the view.
    updateCurrentPage();
    viewport()->update();
}

QPointF TovanPDFView::contentOffset() const
{
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Rebuilds the column from the page sizes, the scale and the viewport width. With a place to keep,
// only the vertical position is restored; the horizontal bar keeps its value as far as the new
// range allows.
void TovanPDFView::relayout(std::optional<PDFDestination> keep)
{
    m_column = PDFPageColumn(m_pageSizes, m_scale, viewport()->width());
    // The ranges come before the scrolling: a scroll bar holds its value within its range, so a
    // jump made first could stop at the end of the old column.
    updateScrollBars();
    if (keep) {
        const QPointF content = m_column.toContent(keep->page, keep->point);
        scrollTo(QPointF(horizontalScrollBar()->value(), content.y()));
    }
}

void TovanPDFView::updateScrollBars()
{
    const QSizeF content = m_column.contentSize();
    const QSize view = viewport()->size();
    // Rounded up so the last fraction of a pixel can still be reached: content 1500.2 wide in a
    // view of 600 gives a range of 0 to 901.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(content.width())) - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content.height())) - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(40);
}

// Positions beyond the ends are held by the bars' ranges, so callers need not clamp.
void TovanPDFView::scrollTo(QPointF contentTopLeft)
{
    // Setting a bar calls scrollContentsBy at once, which would pick a current page from a
    // half-finished move. The flag holds that back, and the caller settles the page afterwards.
    m_navigating = true;
    horizontalScrollBar()->setValue(int(std::lround(contentTopLeft.x())));
    verticalScrollBar()->setValue(int(std::lround(contentTopLeft.y())));
    m_navigating = false;
    viewport()->update();
}

void TovanPDFView::goToPage(int page)
{
    if (page < 0 || page >= pageCount())
        return;
    scrollTo(QPointF(horizontalScrollBar()->value(), m_column.pageRect(page).top() - PDFPageColumn::margin));
    // Near the end the page may not reach the top: it stays the current one while it is wholly in
    // view (stepping on still shows where the learner is), else the page that fills the view is.
    const double top = verticalScrollBar()->value();
    // Compared with where the bar really stopped, not where it was sent. The half pixel of slack
    // covers the rounding to whole scroll positions.
    const QRectF shown = m_column.pageRect(page);
    if (shown.top() >= top - 0.5 && shown.bottom() <= top + viewport()->height() + 0.5)
        setCurrentPage(page);
    else if (const auto most = m_column.mostVisiblePage(top, top + viewport()->height()))
        setCurrentPage(*most);
    else
        setCurrentPage(page);
}

// Leaves the view alone when the rectangle is already wholly in sight. Otherwise its top is put a
// third of the way down: a target at 3000 in a view 900 high scrolls to 2700. The horizontal
// position changes only if the rectangle sticks out sideways, and then centres it.
void TovanPDFView::goToRect(int page, const QRectF& rect)
{
    if (page < 0 || page >= pageCount())
        return;
    const QRectF target = m_column.toContent(page, rect);
    const QRectF visible(contentOffset(), QSizeF(viewport()->size()));
    if (!visible.contains(target)) {
        double x = horizontalScrollBar()->value();
        if (target.left() < visible.left() || target.right() > visible.right())
            x = target.center().x() - visible.width() / 2.0;
        scrollTo(QPointF(x, target.top() - visible.height() / 3.0));
    }
    setCurrentPage(page);
}

// Goes to the page of the first piece, so a selection across pages is shown from its start.
void TovanPDFView::goToSelection(const PDFTextSelection& selection)
{
    if (selection.isEmpty())
        return;
    const int page = selection.pieces.first().page;
    goToRect(page, selection.boundsOn(page));
}

void TovanPDFView::goToDestination(const PDFDestination& destination)
{
    if (destination.page < 0 || destination.page >= pageCount())
        return;
    scrollTo(m_column.toContent(destination.page, destination.point));
    // A place is kept by its top edge, which may lie low on one page while the next fills the view.
    setCurrentPage(destination.page);
    // If another page fills more of the view, pageChanged goes out a second time, after the one
    // for the destination's page.
    updateCurrentPage();
}

PDFDestination TovanPDFView::currentDestination() const
{
    const QPointF topLeft = contentOffset();
    // Looked up at the column's horizontal middle, so scrolling sideways does not change the
    // answer; the nearest page is taken when the top edge falls between two.
    const std::optional<int> page = m_column.pageAt(QPointF(m_column.contentSize().width() / 2.0, topLeft.y()), true);
    if (!page)
        return {};
    return {*page, m_column.toPage(*page, topLeft)};
}

void TovanPDFView::setCurrentPage(int page)
{
    if (page == m_currentPage)
        return;
    // Stored before the signal, so a listener that reads the page sees the new one, and one that
    // sets the same page again ends at the test above.
    m_currentPage = page;
    Q_EMIT pageChanged(page);
}

void TovanPDFView::updateCurrentPage()
{
    if (m_navigating || pageCount() == 0)
        return;
    const double top = verticalScrollBar()->value();
    if (const auto page = m_column.mostVisiblePage(top, top + viewport()->height()))
        setCurrentPage(*page);
}

void TovanPDFView::setCurrentSelection(std::optional<PDFTextSelection> selection)
{
    // An empty selection counts as none, so testing m_selection alone tells the link handling
    // whether text is selected.
    if (selection && selection->isEmpty())
        selection.reset();
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    viewport()->update();
    Q_EMIT selectionChanged();
}

void TovanPDFView::setSelectionColor(const QColor& color)
{
    if (color == m_selectionColor)
        return;
    m_selectionColor = color;
    viewport()->update();
}

// Has three outcomes: an empty selection for a range that cannot exist, the kept answer for one
// already read, and nullopt when the helper has to be asked.
std::optional<PDFTextSelection> TovanPDFView::knownSelectionForRange(int page, int start, int length) const
{
    if (!m_document || page < 0 || page >= pageCount() || start < 0 || length < 1)
        return PDFTextSelection();
    if (const auto it = m_ranges.constFind(RangeKey(page, {start, length})); it != m_ranges.cend())
        return *it;
    return std::nullopt;
}

QCoro::Task<PDFTextSelection> TovanPDFView::selectionForRange(int page, int start, int length) const
{
    // The cast lets a const call fill the range cache. The view goes in as a QPointer because the
    // coroutine may outlive it.
    return readRange(QPointer<TovanPDFView>(const_cast<TovanPDFView*>(this)), m_document, RangeKey(page, {start, length}));
}

QCoro::Task<PDFTextSelection> TovanPDFView::readRange(QPointer<TovanPDFView> view, std::weak_ptr<PDFRemoteDocument> document,
                                                      RangeKey key)
{
    const int page = key.first;
    if (!view || document.expired())
        co_return PDFTextSelection();
    // Also settles impossible ranges, which come back as an empty selection without reaching the
    // helper.
    if (const std::optional<PDFTextSelection> known = view->knownSelectionForRange(page, key.second.first, key.second.second))
        co_return *known;
    // The read does not hold the document: a view that goes (a reader closed while its marks are
    // read) lets it go at once, and the read ends as a failure instead of keeping the helper at work.
    QCoro::Task<std::optional<pdfworker::FoundText>> asking =
        document.lock()->selectionAtLater(page, key.second.first, key.second.second);
    const std::optional<pdfworker::FoundText> found = co_await std::move(asking);
    // Answers for a document the view no longer shows are dropped.
    if (!view || !view->m_document || view->m_document != document.lock())
        co_return PDFTextSelection();
    PDFTextSelection selection;
    if (pdfview_detail::hasText(found))
        selection.pieces.append(pdfview_detail::pieceOf(page, *found));
    // An answer without text is kept, a failed read is not, so the failed one is tried again at
    // the next call.
    if (found) {
        // A full cache is emptied whole, with no record of age; ranges still needed are read
        // again.
        if (view->m_ranges.size() >= rangeCacheLimit)
            view->m_ranges.clear();
        view->m_ranges.insert(key, selection);
    }
    co_return selection;
}

// The coroutine gets its own share of the reader, so a document change during the read does not
// pull it away.
QCoro::Task<PDFTextSelection> TovanPDFView::selectionBetween(int fromPage, QPointF from, int toPage, QPointF to) const
{
    return PDFSelectionReader::between(m_selectionReader, fromPage, from, toPage, to);
}

void TovanPDFView::setHighlightedSelections(QList<PDFTextSelection> selections)
{
    if (selections == m_highlights)
        return;
    m_highlights = std::move(selections);
    viewport()->update();
}

void TovanPDFView::addOverlay(int page, PDFOverlay overlay)
{
    if (page < 0 || page >= pageCount())
        return;
    // Appended without looking for one of the same userName: adding a mark twice tints it twice,
    // so a caller replacing marks removes the old ones first.
    m_overlays[page].append(std::move(overlay));
    viewport()->update();
}

// Works across all pages by the start of userName; an empty prefix matches every overlay.
void TovanPDFView::removeOverlays(const QString& prefix)
{
    for (auto it = m_overlays.begin(); it != m_overlays.end(); ++it)
        it->removeIf([&prefix](const PDFOverlay& o) { return o.userName.startsWith(prefix); });
    viewport()->update();
}

// Lets the handler prepare the page first, so a press can hit marks on a page that no paint has
// prepared yet. This is why the method is not const.
QList<PDFOverlay> TovanPDFView::overlays(int page)
{
    if (preparePage)
        preparePage(page);
    return m_overlays.value(page);
}

// From page coordinates to viewport pixels: through the column, then less the scroll offset.
QRectF TovanPDFView::viewRect(int page, const QRectF& pageRect) const
{
    return m_column.toContent(page, pageRect).translated(-contentOffset());
}

// The reverse of viewRect, for a point. With nearest set, a point in a margin still lands on a
// page, which drags need; without it such a point gives nothing.
std::optional<TovanPDFView::PagePoint> TovanPDFView::pagePoint(QPointF viewportPoint, bool nearest) const
{
    const QPointF content = viewportPoint + contentOffset();
    const std::optional<int> page = m_column.pageAt(content, nearest);
    if (!page)
        return std::nullopt;
    return PagePoint{*page, m_column.toPage(*page, content)};
}

// Draws the cached tiles of the part in view and asks for the others, which stay blank on the
// white sheet until they arrive. Pages are split into a grid of squares in rendered pixels, so
// only what is near the view is drawn by the helper.
void TovanPDFView::paintPageTiles(QPainter& painter, int page, const QRectF& rect)
{
    // Device pixels per page point, held so that no side passes what the helper draws.
    const QSizeF points = pageSize(page);
    const double pixelScale = pdfworker::heldPixelScale(points, m_scale * devicePixelRatioF());
    const QSize scaled = pdfworker::scaledPageSize(points, pixelScale);
    // Rendered pixels per viewport pixel. Taken from the real sizes, not from the device ratio, so
    // the tiles fill the page exactly even where the scale was rounded or held down: 1200 rendered
    // pixels over a width of 600 give 2, and rendered column 500 lies 250 from the page's left
    // edge.
    const double fx = scaled.width() / rect.width();
    const double fy = scaled.height() / rect.height();
    const QRectF shown = rect.intersected(QRectF(viewport()->rect()));
    if (shown.isEmpty())
        return;
    constexpr int side = pdfworker::tileSide;
    const int lastColumn = (scaled.width() - 1) / side;
    const int lastRow = (scaled.height() - 1) / side;
    // The clamp matters at the far edge: on a page exactly two tiles wide the last column is 1,
    // but its right edge works out as 2.
    const int column0 = std::clamp(int(std::floor((shown.left() - rect.left()) * fx / side)), 0, lastColumn);
    const int column1 = std::clamp(int(std::floor((shown.right() - rect.left()) * fx / side)), 0, lastColumn);
    const int row0 = std::clamp(int(std::floor((shown.top() - rect.top()) * fy / side)), 0, lastRow);
    const int row1 = std::clamp(int(std::floor((shown.bottom() - rect.top()) * fy / side)), 0, lastRow);
    for (int row = row0; row <= row1; ++row)
        for (int column = column0; column <= column1; ++column) {
            // Tiles in the last column and row are cut to what is left of the page.
            const QRect clip(column * side, row * side, std::min(side, scaled.width() - column * side),
                             std::min(side, scaled.height() - row * side));
            const QRectF target(rect.left() + clip.left() / fx, rect.top() + clip.top() / fy, clip.width() / fx,
                                clip.height() / fy);
            const quint64 key = tileKey(page, column, row);
            // Noted whether or not the tile can be drawn yet: after the paint, this set decides
            // which requests and cached tiles must stay.
            m_paintedTiles.insert(key);
            auto cached = m_cache.find(key);
            // A tile from another zoom can lie under the same key. It is passed over here and
            // overwritten when the new one comes.
            if (cached != m_cache.end() && std::abs(cached->scale - pixelScale) < 1e-9) {
                cached->use = ++m_useClock;
                painter.drawImage(target, cached->image);
                continue;
            }
            auto pending = m_pendingTiles.find(key);
            if (pending != m_pendingTiles.end()) {
                // Already asked for at this scale, so repaints while waiting do not ask twice.
                if (std::abs(pending->scale - pixelScale) < 1e-9)
                    continue;
                // The request is forgotten even if it is too late to cancel; the scale test in the
                // callback then keeps its image out.
                m_document->cancel(pending->ticket);
                m_pendingTiles.erase(pending);
            }
            const QPointer<TovanPDFView> self(this);
            const quint64 generation = m_generation;
            const quint32 ticket = m_document->render(
                page, scaled, clip, [self, key, generation, pixelScale](std::optional<QImage> image) {
                    if (!self || self->m_generation != generation)
                        return;
                    auto it = self->m_pendingTiles.find(key);
                    if (it == self->m_pendingTiles.end() || std::abs(it->scale - pixelScale) >= 1e-9)
                        return;
                    self->m_pendingTiles.erase(it);
                    // A failed tile is taken off the pending list but not cached, so the next
                    // paint asks again unless the page is marked broken by then.
                    if (image) {
                        ++self->m_renderCount;
                        self->m_cache.insert(key, {*image, pixelScale, ++self->m_useClock});
                    }
                    self->tileArrived();
                });
            // Entered after render() returns, so the callback, which looks for this entry, must
            // not run inside that call.
            m_pendingTiles.insert(key, {ticket, pixelScale});
        }
}

// Repaints at once when the last awaited tile is in. Until then the running timer is left alone,
// not restarted, so a steady stream of tiles cannot keep putting the repaint off.
void TovanPDFView::tileArrived()
{
    if (m_pendingTiles.isEmpty()) {
        m_tilesPaint.stop();
        viewport()->update();
    } else if (!m_tilesPaint.isActive()) {
        m_tilesPaint.start();
    }
}

void TovanPDFView::dropPendingTilesOutOfView(const QSet<quint64>& wanted)
{
    // Tiles asked for and scrolled away before they were sent are not drawn at all.
    for (auto it = m_pendingTiles.begin(); it != m_pendingTiles.end();) {
        // A request the document can no longer take back stays pending, and its image is still
        // cached when it arrives.
        if (!wanted.contains(it.key()) && m_document->cancel(it->ticket))
            it = m_pendingTiles.erase(it);
        else
            ++it;
    }
    // The limit grows by the tiles in view: with 40 in view, the cache may hold 40 more than
    // renderCacheLimit, so a large window does not push out its own tiles.
    const qsizetype limit = renderCacheLimit + wanted.size();
    if (m_cache.size() <= limit)
        return;
    QList<QPair<quint64, quint64>> byUse; // use, key
    byUse.reserve(m_cache.size());
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
        if (!wanted.contains(it.key()))
            byUse.append({it->use, it.key()});
    // Pairs sort by their first member, so the tiles drawn longest ago come first and are removed
    // until the limit is met.
    std::sort(byUse.begin(), byUse.end());
    for (qsizetype i = 0; i < byUse.size() && m_cache.size() > limit; ++i)
        m_cache.remove(byUse.at(i).second);
}

// Lays down each page in turn as shadow, white sheet and then tiles or the broken-page text;
// overlays, highlights and the current selection go on top of the tiles.
void TovanPDFView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), TovanPalette::controlBackground());
    if (!m_document)
        return;
    const double top = verticalScrollBar()->value();
    const QList<int> visible = m_column.pagesIn(top, top + viewport()->height());
    const QColor shadow(0, 0, 0, TovanPalette::currentScheme() == ColorScheme::dark ? 110 : 50);
    QColor matchTint = TovanPalette::color(SemanticColor::yellow);
    matchTint.setAlphaF(0.3f);
    for (const int page : visible) {
        const QRectF rect = viewRect(page, QRectF(QPointF(0, 0), pageSize(page)));
        // Called before the overlays are read below, so those a handler adds now show in this same
        // paint.
        if (preparePage)
            preparePage(page);
        // A page far larger than the view casts the shadow of its part in view only (the cut edges
        // lie outside it): a blurred picture of the whole page would be as big as the page. Others
        // keep their whole shadow, which is made once for their size.
        const bool huge = rect.width() > 4096 || rect.height() > 4096;
        const QRectF shadowed = huge ? rect.intersected(QRectF(viewport()->rect()).adjusted(-16, -16, 16, 16)) : rect;
        TovanShadow::paintRoundedRect(painter, shadowed, 0, shadow, 3, QPointF(0, 1));
        // Stands in for tiles still on their way, and gives the multiplied tints a light ground to
        // darken.
        painter.fillRect(rect, Qt::white);
        // Marked when asked, not when answered, so paints in between do not repeat the request.
        // The answer needs no repaint: links are not drawn, only looked up by linkAt.
        if (!m_linksAsked.contains(page)) {
            // A page's links are read once it comes into view, so a click finds them.
            m_linksAsked.insert(page);
            const QPointer<TovanPDFView> self(this);
            const quint64 generation = m_generation;
            m_document->links(page, [self, page, generation](QList<PDFPageLink> links) {
                if (self && self->m_generation == generation)
                    self->m_links.insert(page, std::move(links));
            });
        }
        if (m_document->isPageBroken(page)) {
            painter.setPen(QColor(0, 0, 0, 140)); // on the white page in either scheme
            painter.drawText(rect.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, brokenPageText());
            // A broken page asks for no tiles and gets no tints.
            continue;
        }
        paintPageTiles(painter, page, rect);
        // Tints multiply with the page like ink, so text stays legible under them.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        for (const PDFOverlay& overlay : m_overlays.value(page))
            pdfview_detail::paintTint(painter, viewRect(page, overlay.bounds), overlay.color);
        for (const PDFTextSelection& match : m_highlights)
            for (const auto& piece : match.pieces)
                if (piece.page == page)
                    for (const QRectF& line : piece.lines)
                        pdfview_detail::paintTint(painter, viewRect(page, line), matchTint);
        if (m_selection)
            for (const auto& piece : m_selection->pieces)
                if (piece.page == page)
                    for (const QRectF& line : piece.lines)
                        pdfview_detail::paintTint(painter, viewRect(page, line), m_selectionColor);
        // The next page needs normal painting: multiplying by white changes nothing, so its sheet
        // would not show against the background.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Tiles that scrolled away are dropped first; those in view always stay.
    dropPendingTilesOutOfView(std::exchange(m_paintedTiles, {}));
}

void TovanPDFView::resizeEvent(QResizeEvent* event)
{
    // Read while the column still has its old width, so the same place can be found again in the
    // new one.
    const std::optional<PDFDestination> keep =
        pageCount() > 0 ? std::optional<PDFDestination>(currentDestination()) : std::nullopt;
    QAbstractScrollArea::resizeEvent(event);
    relayout(keep);
    updateCurrentPage();
    // Called once the column and the current page are settled, so a handler can read final
    // positions.
    if (layoutChanged)
        layoutChanged();
}

// Runs for any move of the bars, by hand or from code, and repaints the whole viewport because
// paintEvent works out positions from the bars.
void TovanPDFView::scrollContentsBy(int, int)
{
    viewport()->update();
    updateCurrentPage();
}

void TovanPDFView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_document) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // The nearest page is accepted, so a drag may begin in the margin beside the text.
    const std::optional<PagePoint> hit = pagePoint(event->position(), true);
    if (!hit) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    QList<pdfmarks::DrawnMark> drawn;
    for (const PDFOverlay& overlay : overlays(hit->page))
        drawn.append({overlay.bounds, overlay.userName});
    if (const auto mark = pdfmarks::hitTest(drawn, hit->point)) {
        // A mark takes the press whole: no selection starts, with or without a handler.
        if (markSelected)
            markSelected(mark->kind, mark->id);
        event->accept();
        return;
    }
    // Only remembered here; mouseReleaseEvent decides whether the press was a click on the link or
    // the start of a drag.
    m_pressedLink = linkAt(*hit);
    m_dragAnchor = hit;
    m_dragTarget.reset();
    m_linkAfterDrag.reset();
    // A read still running for an earlier drag is thus disowned, and cannot bring back the
    // selection cleared on the next line.
    ++m_dragSerial;
    setCurrentSelection(std::nullopt);
    event->accept();
}

// Where links overlap, the first in the document's list wins.
std::optional<PDFPageLink> TovanPDFView::linkAt(const PagePoint& point) const
{
    const auto it = m_links.constFind(point.page);
    if (it == m_links.cend())
        return std::nullopt; // not read yet: it was asked for when the page came into view
    for (const PDFPageLink& link : *it)
        if (link.bounds.contains(point.point))
            return link;
    return std::nullopt;
}

// A link with both an address and a page goes by its address; one with neither does nothing.
void TovanPDFView::follow(const PDFPageLink& link)
{
    if (!link.url.isEmpty()) {
        externalLinks::open(link.url, linkOpener); // only http and https with a host leave the view
        return;
    }
    if (link.page >= 0)
        goToDestination({link.page, link.location});
}

void TovanPDFView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragAnchor || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    if (const std::optional<PagePoint> here = pagePoint(event->position(), true)) {
        // Only the latest position is kept. If ten moves come in during one read, a single further
        // read follows, for the tenth.
        m_dragTarget = {*m_dragAnchor, *here};
        if (!m_dragAsking)
            askDragSelection();
    }
    event->accept();
}

// Keeps one read running at a time. When it ends, the handler below either starts the next for a
// newer position or settles the gesture.
void TovanPDFView::askDragSelection()
{
    if (!m_dragTarget || !m_selectionReader)
        return;
    // Taking the target out leaves the slot empty, so a target found there after the read is known
    // to be newer.
    const auto [anchor, target] = *std::exchange(m_dragTarget, std::nullopt);
    const quint64 serial = m_dragSerial;
    m_dragAsking = true;
    const auto next = [this, serial](std::optional<PDFTextSelection> selection) {
        m_dragAsking = false;
        // The read belongs to an earlier press or document: its result is dropped, and a waiting
        // target, if there is one, gets its turn.
        if (serial != m_dragSerial)
            return askDragSelection();
        // A failed read comes as nullopt and leaves the selection as it was; one that found no
        // text clears it.
        if (selection)
            setCurrentSelection(selection->isEmpty() ? std::nullopt : std::move(selection));
        // The newest position is read before any waiting link is considered, since it may yet
        // select text.
        if (m_dragTarget)
            return askDragSelection();
        if (const std::optional<PDFPageLink> link = std::exchange(m_linkAfterDrag, std::nullopt); link && !m_selection)
            follow(*link);
    };
    async::start(this, selectionBetween(anchor.page, anchor.point, target.page, target.point),
                 [next](PDFTextSelection selection) { next(std::move(selection)); },
                 [next](std::exception_ptr) { next(std::nullopt); });
}

void TovanPDFView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Ends the drag but leaves m_dragTarget alone, so the last position moved to is still
        // read.
        m_dragAnchor.reset();
        // A click (no text selected on the way) on a link follows it.
        const std::optional<PDFPageLink> pressed = std::exchange(m_pressedLink, std::nullopt);
        // Unlike the press, the release must lie on a page itself: the nearest one does not count.
        const std::optional<PagePoint> here = pagePoint(event->position(), false);
        const std::optional<PDFPageLink> released = here ? linkAt(*here) : std::nullopt;
        // Links are held as copies, so they are compared by content. Pressing on one link and
        // releasing on another follows neither.
        if (pressed && released && released->bounds == pressed->bounds && released->url == pressed->url
            && released->page == pressed->page) {
            if (m_dragAsking || m_dragTarget)
                m_linkAfterDrag = pressed; // decided once the drag's selection is in
            else if (!m_selection)
                follow(*pressed);
        }
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

bool TovanPDFView::viewportEvent(QEvent* event)
{
    // A scroll bar coming or going resizes the viewport alone: centre the column again.
    if (event->type() == QEvent::Resize && pageCount() > 0)
        relayout(currentDestination());
    return QAbstractScrollArea::viewportEvent(event);
}

void TovanPDFView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // The background, shadow and highlight colours are looked up on each paint, so a repaint is
    // enough to take on the new scheme.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        viewport()->update();
}

} // namespace tovan
