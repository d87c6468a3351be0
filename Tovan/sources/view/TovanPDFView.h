#pragma once

#include "sources/model/PDFMarks.h"
#include "sources/model/PDFPageColumn.h"
#include "sources/model/PDFReaderSession.h"
#include "sources/model/PDFRemoteDocument.h"
#include "sources/model/PDFPageLinks.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tovan {

// A text selection in the page view: one piece per page, in page order. Offsets are character
// indexes of the page's text (UTF-16 units), `end` exclusive; bounds are page points, one per line.
struct PDFTextSelection {
    struct Piece {
        int page = 0;
        int start = 0;
        int end = 0;
        QList<QRectF> lines;
        QString text;
        bool operator==(const Piece&) const = default;
    };
    QList<Piece> pieces;

    bool isEmpty() const { return pieces.isEmpty(); }
    QString text() const;
    QRectF boundsOn(int page) const;
    bool operator==(const PDFTextSelection&) const = default;
};

// One overlay drawn over a page, never written into the file: a mark's line or any other tint.
struct PDFOverlay {
    QRectF bounds; // page points
    QColor color;  // with its alpha
    QString userName;
};

class PDFSelectionReader;

// The page view on a document open in the PDF helper: every page in one vertical column on the
// control background, the parts of the pages in view drawn by the helper in tiles at the current
// scale as they arrive (never a whole page at full pixel size) and cached, a page the helper could
// not draw said so in its place, text selection by dragging, search matches,
// overlays for marks, and clicks on the application's marks reported instead of selecting.
class TovanPDFView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double minScaleFactor = 0.25;
    static constexpr double maxScaleFactor = 5.0;
    // Tiles kept besides those in view (each at most 1 MiB).
    static constexpr int renderCacheLimit = 96;

    explicit TovanPDFView(QWidget* parent = nullptr);
    ~TovanPDFView() override;

    // Called after every resize, once the column has been laid out again.
    std::function<void()> layoutChanged;
    // Called for a press on one of the application's marks; such a press goes no further.
    std::function<void(PDFReaderMarkKind, QUuid)> markSelected;
    // Called before a page's overlays are drawn or hit-tested, so overlays can be placed lazily.
    std::function<void(int page)> preparePage;
    // Opens an http or https link of the document (the default browser when empty); links to
    // places in the document are followed by the view itself, any other address is ignored.
    std::function<bool(const QUrl&)> linkOpener;

    void setDocument(std::shared_ptr<PDFRemoteDocument> document);
    PDFRemoteDocument* document() const { return m_document.get(); }
    const std::shared_ptr<PDFRemoteDocument>& sharedDocument() const { return m_document; }
    int pageCount() const;
    QSizeF pageSize(int page) const; // points; empty for a page that does not exist

    double scaleFactor() const { return m_scale; }
    // Bounded by minScaleFactor and maxScaleFactor; the place at the top of the view stays there.
    void setScaleFactor(double scale);
    // The width the pages are fitted to: the view less the vertical scroll bar, shown or not.
    double fitWidth() const;

    // 0-based; -1 without a document.
    int currentPage() const { return m_currentPage; }
    void goToPage(int page);
    // Brings a rectangle of a page (page points) into view, a third of the way down when it moves.
    void goToRect(int page, const QRectF& rect);
    void goToSelection(const PDFTextSelection& selection);
    void goToDestination(const PDFDestination& destination);
    // The page and point at the view's top-left corner.
    PDFDestination currentDestination() const;

    const std::optional<PDFTextSelection>& currentSelection() const { return m_selection; }
    // Emits selectionChanged when the selection really changes.
    void setCurrentSelection(std::optional<PDFTextSelection> selection);
    void setSelectionColor(const QColor& color);
    QColor selectionColor() const { return m_selectionColor; }
    // The selection of a character range on one page, when it has been read before (nullopt when
    // it must be asked of the helper); empty when the range has no text there.
    std::optional<PDFTextSelection> knownSelectionForRange(int page, int start, int length) const;
    // The same, asked of the helper without waiting on it (at once when known). Empty when the
    // range has no text there, or when the view or its document changed meanwhile.
    QCoro::Task<PDFTextSelection> selectionForRange(int page, int start, int length) const;
    // The text between two points, each on its own page, as a drag selects it; asked of the helper
    // without waiting on it. Empty when the view's document changed meanwhile.
    QCoro::Task<PDFTextSelection> selectionBetween(int fromPage, QPointF from, int toPage, QPointF to) const;

    void setHighlightedSelections(QList<PDFTextSelection> selections);
    const QList<PDFTextSelection>& highlightedSelections() const { return m_highlights; }

    // Overlays are kept per page in drawing order; later ones lie above.
    void addOverlay(int page, PDFOverlay overlay);
    // Removes every overlay whose user name begins with `prefix`; others stay.
    void removeOverlays(const QString& prefix);
    // A page's overlays, once any waiting to be placed are placed.
    QList<PDFOverlay> overlays(int page);

    const PDFPageColumn& column() const { return m_column; }
    // Page rectangle (page points) to viewport coordinates, and back.
    QRectF viewRect(int page, const QRectF& pageRect) const;
    struct PagePoint {
        int page = 0;
        QPointF point;
    };
    std::optional<PagePoint> pagePoint(QPointF viewportPoint, bool nearest) const;

    // How many tiles were drawn since the document was set (the cache's misses).
    int renderCount() const { return m_renderCount; }
    // Tiles asked of the helper and not in yet.
    int pendingTiles() const { return int(m_pendingTiles.size()); }
    // Whether the page's links have come (they are asked after its pictures, so a click before
    // they come follows none).
    bool hasLinks(int page) const { return m_links.contains(page); }
    // What a page the helper could not draw shows instead.
    static QString brokenPageText();

Q_SIGNALS:
    void pageChanged(int page);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void relayout(std::optional<PDFDestination> keep);
    void takePageSizes();
    void updateScrollBars();
    void scrollTo(QPointF contentTopLeft);
    void updateCurrentPage();
    void setCurrentPage(int page);
    QPointF contentOffset() const;
    void paintPageTiles(QPainter& painter, int page, const QRectF& rect);
    void dropPendingTilesOutOfView(const QSet<quint64>& wanted);

    std::shared_ptr<PDFRemoteDocument> m_document;
    QList<QSizeF> m_pageSizes;
    PDFPageColumn m_column;
    double m_scale = 1.0;
    int m_currentPage = -1;
    bool m_navigating = false;

    std::optional<PDFTextSelection> m_selection;
    QColor m_selectionColor;
    QList<PDFTextSelection> m_highlights;
    QHash<int, QList<PDFOverlay>> m_overlays;

    // A tile is one square of a page at one pixel scale; its key packs page and column and row.
    struct Tile {
        QImage image;
        double scale = 0;
        quint64 use = 0;
    };
    static quint64 tileKey(int page, int column, int row);
    QHash<quint64, Tile> m_cache;
    quint64 m_useClock = 0;
    struct PendingTile {
        quint32 ticket = 0;
        double scale = 0;
    };
    QHash<quint64, PendingTile> m_pendingTiles;
    quint64 m_generation = 0; // a new document or scale makes older answers stale
    // Tiles asked together arrive within a millisecond or so of each other: a paint after each
    // would hold the window while the others wait to be read. The view is painted once none is
    // left out, or a frame after the first that came, whichever is sooner.
    QTimer m_tilesPaint;
    void tileArrived();
    int m_renderCount = 0;
    QSet<int> m_linksAsked;
    QSet<quint64> m_paintedTiles; // during a paint: the tiles in view

    std::optional<PagePoint> m_dragAnchor;
    std::optional<PDFPageLink> m_pressedLink;
    mutable QHash<int, QList<PDFPageLink>> m_links;
    std::optional<PDFPageLink> linkAt(const PagePoint& point) const;
    void follow(const PDFPageLink& link);

    // A drag's selection is asked for one step at a time; the place the pointer reached meanwhile
    // is asked for next, and an answer for an earlier drag or document is dropped.
    void askDragSelection();
    std::shared_ptr<PDFSelectionReader> m_selectionReader;
    std::optional<std::pair<PagePoint, PagePoint>> m_dragTarget; // the drag's anchor, the place reached
    std::optional<PDFPageLink> m_linkAfterDrag; // a click on it, followed once the drag selected nothing
    bool m_dragAsking = false;
    quint64 m_dragSerial = 0;
    // QtPdf reads a page's text afresh for every range it is asked for; ranges asked once (marks
    // drawn again, a match shown again) are answered from here.
    static constexpr int rangeCacheLimit = 4096;
    using RangeKey = QPair<int, QPair<int, int>>;
    mutable QHash<RangeKey, PDFTextSelection> m_ranges;
    static QCoro::Task<PDFTextSelection> readRange(QPointer<TovanPDFView> view, std::weak_ptr<PDFRemoteDocument> document,
                                                   RangeKey key);
};

} // namespace tovan
