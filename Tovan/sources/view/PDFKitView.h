#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceReaderContent.h"
#include "foundation/Async.h"
#include "sources/model/PDFDocumentLoad.h"
#include "sources/model/PDFMarks.h"
#include "sources/model/PDFReaderSession.h"
#include "sources/model/SourceReaderSelection.h"
#include "sources/model/SourceReaderText.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tovan {

class TovanPDFView;
struct PDFTextSelection;

// What a PDF reader's host gives it and the reader passes on to its page view unchanged: the file,
// the shared session, the page (two-way: `setPage` writes back the page the learner moved to), zoom
// and query, the marks with the one in focus, and the two reports about the document.
struct PDFDocumentInputs {
    QUrl url;
    PDFReaderSession* session = nullptr; // the reader model's; outlives the view
    qint64 page = 1;
    std::function<void(qint64)> setPage;
    qint64 zoomPercent = 100;
    QString query;
    QList<SourceAnnotation> annotations;
    QList<SourceQuestionAnchor> questions;
    QList<SourceAnswerCitation> citations;
    QList<PDFTextHighlight> claimHighlights;
    QList<PDFTextHighlight> contextHighlights;
    std::optional<QUuid> focusedAnnotationID;
    std::optional<QUuid> focusedQuestionID;
    std::optional<QUuid> focusedCitationID;
    std::optional<QUuid> passageNavigationRequestID;
    std::optional<SourceReaderSearchResult> focusedSearchResult;
    std::function<void(qint64)> pageCountChanged;
    std::function<void(const QList<SourceReaderSearchResult>&, const QMap<qint64, QString>&)> searchResultsChanged;
    // How far the page texts are read: pages 1 … read of the document's count (a long document's
    // texts come in batches after its page count, and the search follows them).
    std::function<void(qint64 read, qint64 count)> pageTextsRead;
};

// The controller between a PDF reader and its page view: loads the document (or takes the
// session's), keeps page and zoom in step, draws the marks as overlays only when they change,
// reveals the focused passage once per navigation request, searches the page texts and reports
// the learner's selection. Main thread only.
class PDFKitView : public QObject {
    Q_OBJECT
public:
    // What the reader hands over on every change: the reader's own inputs, plus the three reports
    // it takes back.
    struct Value : PDFDocumentInputs {
        // No document came from the address; the error says why (a file its store does not hold,
        // a failed transfer, bytes that are not a PDF).
        std::function<void(std::exception_ptr)> loadFailed;
        std::function<void(const std::optional<SourceReaderSelection>&, QPointF)> selectionChanged;
        std::function<void(PDFReaderMarkKind, QUuid)> markSelected;
        // Slides: the pages always fill the view's width (less its margins), whatever the zoom.
        bool fitsWidth = false;
    };

    static constexpr int searchDelayMs = 250;
    // While a long document's texts come in, the search's growing results are reported at most
    // this often (each report hands the page texts over).
    static constexpr int searchReportMs = 200;
    static constexpr int selectionTextLimit = 2000;

    // Configures `view`, wires it and starts loading `value.url`.
    PDFKitView(Value value, TovanPDFView* view, QObject* parent = nullptr);
    ~PDFKitView() override;

    // One pass with the reader's latest value.
    void update(Value value);

    const Value& parent() const { return m_parent; }
    TovanPDFView* view() const { return m_view; }
    const std::optional<QUrl>& loadedURL() const { return m_loadedURL; }
    const QMap<qint64, QString>& pageText() const { return m_pageText; }
    const QString& lastHighlightSignature() const { return m_lastHighlightSignature; }
    const QString& lastSearchSignature() const { return m_lastSearchSignature; }
    // Until every page's text is in.
    bool isLoading() const { return m_loading.isRunning(); }
    // Pages 1 … pagesRead() have their texts in (or none to give).
    qint64 pagesRead() const { return m_pagesRead; }
    bool isSearchPending() const { return m_searchTimer.isActive(); }
    // Ranges of marks, matches or a restored selection asked of the helper and not in yet.
    bool isReadingRanges() const { return m_readingRanges > 0; }

    // The search signature: trimmed lower-case query, focused result and loaded address.
    static QString searchSignature(const QString& trimmedQuery, const std::optional<SourceReaderSearchResult>& focused,
                                   const std::optional<QUrl>& loadedURL);
    // The selection report of a page-view selection, and the toolbar's anchor point for it.
    static std::optional<SourceReaderSelection> selectionReport(const PDFTextSelection& selection);

private:
    void loadDocument(const QUrl& url);
    void adoptDocument(std::shared_ptr<PDFRemoteDocument> document, const async::TaskSlot::Ticket& ticket);
    void setPageText(QMap<qint64, QString> texts);
    void takePageTexts(const pdfdocument::PageTextsRead& read);
    void allPageTextsIn();
    bool hasTextOf(qint64 pageNumber) const { return m_textsComplete || pageNumber <= m_pagesRead; }
    const readertext::FoldedMatchText& foldedPageText(qint64 page) const;
    void placePendingMarks(int page);
    void finishDocumentLoad();
    void applyZoom(bool force);
    void showPage(qint64 page);
    void pageChanged(int page);
    // `reveal` off: a redraw that must not move the view (the learner may have moved on). On, the
    // focused mark is shown only when the focus or the navigation request is new: a mark added or
    // recoloured leaves the page where the learner is.
    void refreshMarks(bool reveal = true);
    // A character range of one page (0-based), found in the page texts; its selection is read
    // through the view, from the helper when the view has not read it yet.
    struct PageRange {
        int page = 0;
        int start = 0;
        int length = 0;
    };
    std::optional<PageRange> rangeOfPassage(const QString& text, const std::optional<SourceAnnotationLocator>& locator,
                                            qint64 pageNumber) const;
    std::optional<qint64> pageNumberContaining(const QString& text) const;
    void revealFocusedMark();
    // The focused ids, as the reveal compares them.
    QString focusKey() const;
    QList<PageRange> rangesOnPage(const QString& text, qint64 pageNumber) const;
    // Reads each range's selection and hands the non-empty ones, in order, to `done`, which runs
    // only while this bridge lives; at once when the view has read them all before.
    void readRanges(QList<PageRange> ranges, std::function<void(QList<PDFTextSelection>)> done);
    void scheduleDocumentSearch(const QString& query, const std::optional<SourceReaderSearchResult>& focused);
    void runDocumentSearch();
    void showSearchTarget();
    void reportSearch();
    void selectionChangedNotification();

    Value m_parent;
    QPointer<TovanPDFView> m_view;
    std::optional<QUrl> m_loadedURL;
    QString m_lastHighlightSignature;
    std::optional<QUuid> m_lastPassageNavigationRequestID;
    // The focus last shown (focusKey); cleared by a load, so a new document shows its focus.
    std::optional<QString> m_revealedFocus;
    // The match a search made the view's selection: shown as found, never the learner's passage.
    std::unique_ptr<PDFTextSelection> m_searchSelection;
    qint64 m_lastZoomPercent = 0;
    double m_lastViewportWidth = 0;
    QString m_lastSearchSignature;
    QTimer m_searchTimer;
    QString m_pendingQuery;
    std::optional<SourceReaderSearchResult> m_pendingFocus;
    QMap<qint64, QString> m_pageText;
    qint64 m_pagesRead = 0;
    bool m_textsComplete = false;
    // Marks whose page (or passage) waits for texts not read yet.
    QSet<int> m_pagesAwaitingText;   // drawn pages with marks to place once their text is in
    bool m_marksAwaitAllTexts = false; // a mark placed by its quote alone was not found yet
    std::optional<qint64> m_revealAwaitsPage; // the focused passage, shown once its page's text is in
    bool m_revealAwaitsAllTexts = false;
    // The search under way: its results so far grow as the texts come in.
    bool m_searchRunning = false;
    bool m_searchTargetShown = false;
    QList<SourceReaderSearchResult> m_searchResults;
    QTimer m_searchReportTimer;
    mutable QHash<qint64, readertext::FoldedMatchText> m_foldedPageText;
    async::TaskSlot m_loading;
    bool m_adopting = false;

    // Marks waiting for their page to be drawn, in drawing order.
    struct PendingMark {
        QUuid id;
        PDFReaderMarkKind kind;
        QString text;
        qint64 pageNumber;
        std::optional<SourceAnnotationLocator> locator;
        QColor color;
    };
    QHash<int, QList<PendingMark>> m_pendingMarks;
    void addMark(const PendingMark& mark, const QList<PDFTextSelection>& candidates);
    // Each bumped when what is waiting for ranges is superseded: a new set of marks (or document),
    // a new reveal, a new search.
    quint64 m_markSerial = 0;
    quint64 m_revealSerial = 0;
    quint64 m_searchSerial = 0;
    int m_readingRanges = 0;
};

} // namespace tovan
