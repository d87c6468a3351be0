#pragma once

#include "backend/repositories/SourceRepository.h"
#include "contracts/canvas/CanvasCitation.h"
#include "contracts/sources/SourceKind.h"
#include "foundation/ContinuousClock.h"
#include "foundation/FileEndMarks.h"
#include "sources/model/PDFReaderSession.h"
#include "sources/model/SourceReaderSelection.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/model/SourceReaderText.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

class QNetworkAccessManager;

namespace tovan {

// Why a deck could not be copied for its slide preview.
class SourceReaderPreviewError : public TovanError {
public:
    explicit SourceReaderPreviewError(int statusCode);
    int statusCode() const { return m_statusCode; }

private:
    int m_statusCode;
};

// The reading state of one open source: content, signed file link, slide preview, highlights,
// questions and citations, search, page and zoom, and the passage in focus. Main thread only.
// Equal writes notify nobody, except `state`, which notifies on every write; the page, zoom and
// query rules run after every write.
class SourceReaderModel : public QObject {
    Q_OBJECT
public:
    struct Loading {};
    struct Loaded {
        SourceReaderContent content;
    };
    struct Failed {
        QString message;
    };
    using State = std::variant<Loading, Loaded, Failed>;
    using WallClock = std::function<QDateTime()>;

    static constexpr qint64 minimumZoom = 50;
    static constexpr qint64 maximumZoom = 250;
    static constexpr std::chrono::seconds signedURLLifetime{3300};
    static constexpr std::chrono::seconds signedURLCheckPeriod{60};
    static constexpr std::chrono::milliseconds searchDelay{250};
    // How long a passage withdrawn before its highlight existed is remembered.
    static constexpr std::chrono::seconds withdrawnSelectionLifetime{5};
    // A deck download ends after this long without data (the platform's default request time-out).
    static constexpr std::chrono::seconds defaultDownloadInactivityTimeout{60};
    static std::chrono::milliseconds downloadInactivityTimeout();
    static void setDownloadInactivityTimeout(std::chrono::milliseconds timeout); // test seam
    // A source file's download larger than this ends with TransportError dataLengthExceedsMaximum.
    // Files are uploaded at 32 MiB at most; twice that leaves room and still bounds the memory held.
    static constexpr qint64 maximumDownloadBytes = 64 * 1024 * 1024;
    static constexpr int commentLimit = 1000; // user-perceived characters

    SourceReaderModel(QUuid sourceID, const SourceRepository& repository, bool loadsLearningLayers,
                      SourceReaderSessionCache& cache, ContinuousClock& clock = ContinuousClock::system(),
                      WallClock wallClock = {}, QObject* parent = nullptr);
    ~SourceReaderModel() override;

    // ---- Observed state ---------------------------------------------------------------------
    const State& state() const { return m_state; }
    const SourceReaderContent* loadedContent() const;
    const std::optional<QUrl>& signedURL() const { return m_signedURL; }
    const std::optional<QDateTime>& signedURLFetchedAt() const { return m_signedURLFetchedAt; }
    const std::optional<QUrl>& powerPointPreviewURL() const { return m_powerPointPreviewURL; }
    const QList<SourceAnnotation>& annotations() const { return m_annotations; }
    const QList<SourceQuestionAnchor>& questions() const { return m_questions; }
    const QList<SourceAnswerCitation>& citations() const { return m_citations; }
    const SourceReaderSearchState& searchState() const { return m_searchState; }
    const QList<SourceReaderSearchResult>& searchResults() const { return m_searchResults; }
    std::optional<qsizetype> selectedSearchResultIndex() const { return m_selectedSearchResultIndex; }
    bool isRefreshing() const { return m_isRefreshing; }
    int signedURLRetryCount() const { return m_signedURLRetryCount; }
    qint64 selectedPage() const { return m_selectedPage; }
    qint64 zoomPercent() const { return m_zoomPercent; }
    const QString& searchQuery() const { return m_searchQuery; }
    PDFReaderSession& pdfSession() const { return *m_pdfSession; }
    std::optional<QUuid> lastCompanionNavigationID() const { return m_lastCompanionNavigationID; }
    // The last draft-context removal the canvas companion handed to this model: a companion built
    // again over the same model does not withdraw the passage a second time.
    std::optional<QUuid> lastCompanionDraftContextRemovalID() const { return m_lastCompanionRemovalID; }
    std::optional<SourceReaderSidebarMode> activeSidebar() const { return m_activeSidebar; }
    std::optional<QUuid> focusedAnnotationID() const { return m_focusedAnnotationID; }
    std::optional<QUuid> focusedQuestionID() const { return m_focusedQuestionID; }
    QUuid passageNavigationRequestID() const { return m_passageNavigationRequestID; }
    const std::optional<SourceAnswerCitation>& focusedCitation() const { return m_focusedCitation; }
    const std::optional<QString>& readerError() const { return m_readerError; }
    QUuid sourceID() const { return m_sourceID; }
    bool loadsLearningLayers() const { return m_loadsLearningLayers; }
    bool isSearchPending() const { return m_searchTimer.isPending(); }
    // How far the PDF view has read the page texts a PDF is searched in: pages 1 … first of
    // second; absent before it reports. A long document's search results grow until they are all read.
    const std::optional<std::pair<qint64, qint64>>& pdfPagesRead() const { return m_pdfPagesRead; }
    // Section texts longer than this are searched on a worker.
    static constexpr qsizetype workerSearchLength = 512 * 1024;
    const QSet<QUuid>& draftQuestionContextAnnotationIDs() const { return m_draftContextIDs; }
    const QSet<QUuid>& pendingDraftQuestionContextAnnotationIDs() const { return m_pendingContextIDs; }
    const QSet<QUuid>& cancelledPendingDraftQuestionContextAnnotationIDs() const { return m_cancelledPendingContextIDs; }
    bool hasWithdrawnSelection(const SourceReaderSelection& selection) const;

    // The kind of the loaded content; none unless loaded.
    std::optional<SourceKind> contentKind() const;

    // ---- Written from outside ---------------------------------------------------------------
    void setSelectedPage(qint64 page);
    void setZoomPercent(qint64 percent);
    void setSearchQuery(const QString& query);
    void setActiveSidebar(std::optional<SourceReaderSidebarMode> mode);
    void setFocusedAnnotationID(std::optional<QUuid> id);
    void setLastCompanionNavigationID(std::optional<QUuid> id);
    void setLastCompanionDraftContextRemovalID(std::optional<QUuid> id);
    void setReaderError(std::optional<QString> error);
    void setPDFPagesRead(qint64 read, qint64 count);

    // ---- Navigation and focus ---------------------------------------------------------------
    void focusQuestion(const SourceQuestionAnchor& question);
    void prepareCompanionNavigation();
    void clearSearch();
    void mergeSupplementalQuestions(const QList<SourceQuestionAnchor>& incoming);
    void focusCanvasCitation(const CanvasCitation& citation, QUuid notebookID);

    // ---- Loading ----------------------------------------------------------------------------
    // Never throws. A stop request applies nothing and only clears `isRefreshing`.
    QCoro::Task<void> load(std::stop_token stop = {});
    static bool isConnectivityError(const std::exception_ptr& error);
    void backfillQuestionPassages();
    void releaseAnsweredQuestionContexts();

    // ---- Signed links -----------------------------------------------------------------------
    QCoro::Task<QUrl> refreshSignedURL(bool force, QDateTime now);
    QCoro::Task<void> runSignedURLRefreshLoop(std::stop_token stop);
    // `cause`: why the viewer could not open the file. A file its store does not hold, or whose
    // bytes are at fault (isFileFault), is reported at once as what it is, without a new link.
    QCoro::Task<bool> recoverFromSignedURLFailure(std::exception_ptr cause = {});
    static bool isFileUnavailable(const std::exception_ptr& error);
    // Whether the file's own bytes are at fault (damaged, undecodable, not a PDF the engine opens),
    // which no new link mends.
    static bool isFileFault(const std::exception_ptr& error);

    // ---- Slide preview ----------------------------------------------------------------------
    QCoro::Task<void> preparePowerPointPreview(SourceReaderContent content, std::stop_token stop = {});
    // "ppt" when the title's last dot-separated piece is ppt (any case), else "pptx".
    static QString previewExtension(const QString& title);
    // The one download manager for source files: no cookies, no cache, never an Authorization
    // header, redirects followed only to https.
    static QNetworkAccessManager& downloadSession();
    // The bytes of a source file of `format` fetched with that session, once whole as
    // download::checkWhole tells (undone, held and judged off the main thread). Throws a
    // TransportError (a stall past the inactivity time-out and a body above maximumDownloadBytes,
    // also once undone, included), DamagedFileError, UndecodableFileError, FileUnavailableError
    // for a file the store does not hold (404, 410) or an empty body, or, for another HTTP status
    // outside 2xx, SourceReaderPreviewError.
    static QCoro::Task<QByteArray> downloadFile(QUrl url, std::optional<FileEndMark> format, std::stop_token stop = {});
    // The end mark of a deck copy with this extension: a .pptx is a ZIP; a .ppt has none.
    static std::optional<FileEndMark> deckEndMark(const QString& extension);

    // ---- Highlights -------------------------------------------------------------------------
    std::optional<SourceAnnotation> matchingAnnotation(const SourceReaderSelection& selection) const;
    QCoro::Task<std::optional<SourceAnnotation>> saveHighlight(SourceReaderSelection selection, SourceAnnotationColor color);
    void focusAnnotation(const SourceAnnotation& annotation);
    QCoro::Task<std::optional<SourceAnnotation>> createAnnotation(SourceReaderSelection selection,
                                                                  SourceAnnotationColor color, bool asQuestionContext);
    QCoro::Task<void> updateAnnotation(SourceAnnotation annotation, std::optional<SourceAnnotationColor> color,
                                       std::optional<QString> comment);
    QCoro::Task<void> deleteAnnotation(SourceAnnotation annotation);
    void storeAnnotationsInCache();

    // ---- Question context -------------------------------------------------------------------
    QCoro::Task<std::optional<SourceAnnotation>> ensureQuestionContextHighlight(SourceReaderSelection selection);
    QCoro::Task<void> removeDraftQuestionContext(SourceReaderSelection selection, std::optional<QUuid> annotationID);

    // ---- Search -----------------------------------------------------------------------------
    void toggleSidebar(SourceReaderSidebarMode mode);
    void selectSearchResult(qsizetype index);
    void moveSearchSelection(int step);
    void runSearch(const QString& trimmedQuery);
    void applySearchResults(const QList<SourceReaderSearchResult>& results, const QMap<qint64, QString>& pageTexts);
    void focusCitation(const SourceAnswerCitation& citation);
    qint64 pageForPassage(std::optional<qint64> page, const std::optional<QString>& sectionLabel,
                          const QString& quote) const;
    // Restarts the debounced search from the current query.
    void restartSearch();

    // The failure line of the reader: the presentation's title, ". " and its message.
    static QString failureLine(const std::exception_ptr& error);

Q_SIGNALS:
    void changed();
    void stateChanged();
    void signedURLChanged();
    void powerPointPreviewURLChanged();
    void annotationsChanged();
    void questionsChanged();
    void citationsChanged();
    void searchChanged();
    void refreshingChanged();
    void selectedPageChanged();
    void zoomPercentChanged();
    void sidebarChanged();
    void focusChanged();
    void passageNavigationRequested();
    void readerErrorChanged();

private:
    template <typename T, typename Signal> bool assign(T& field, T value, Signal signal);
    void setState(State state);
    void setAnnotations(QList<SourceAnnotation> list);
    void setQuestions(QList<SourceQuestionAnchor> list);
    void setCitations(QList<SourceAnswerCitation> list);
    void setSearchResults(QList<SourceReaderSearchResult> results, std::optional<qsizetype> index,
                          SourceReaderSearchState state);
    void newNavigationRequest();
    void setFocus(std::optional<QUuid> annotation, std::optional<QUuid> question,
                  std::optional<SourceAnswerCitation> citation);
    void setSignedURL(std::optional<QUrl> url, std::optional<QDateTime> fetchedAt);
    QDateTime now() const;
    template <typename F> void editEntry(F&& edit);
    void pruneWithdrawnSelections();
    QCoro::Task<void> deleteWithdrawnHighlight(QUuid annotationID);

    QUuid m_sourceID;
    const SourceRepository& m_repository;
    bool m_loadsLearningLayers;
    SourceReaderSessionCache& m_cache;
    ContinuousClock& m_clock;
    WallClock m_wallClock;

    State m_state = Loading{};
    std::optional<QUrl> m_signedURL;
    std::optional<QDateTime> m_signedURLFetchedAt;
    std::optional<QUrl> m_powerPointPreviewURL;
    QList<SourceAnnotation> m_annotations;
    QList<SourceQuestionAnchor> m_questions;
    QList<SourceAnswerCitation> m_citations;
    SourceReaderSearchState m_searchState;
    std::optional<std::pair<qint64, qint64>> m_pdfPagesRead;
    QList<SourceReaderSearchResult> m_searchResults;
    std::optional<qsizetype> m_selectedSearchResultIndex;
    bool m_isRefreshing = false;
    int m_signedURLRetryCount = 0;
    qint64 m_selectedPage = 1;
    qint64 m_zoomPercent = 100;
    QString m_searchQuery;
    std::shared_ptr<PDFReaderSession> m_pdfSession;
    std::optional<QUuid> m_lastCompanionNavigationID;
    std::optional<QUuid> m_lastCompanionRemovalID;
    std::optional<SourceReaderSidebarMode> m_activeSidebar;
    std::optional<QUuid> m_focusedAnnotationID;
    std::optional<QUuid> m_focusedQuestionID;
    QUuid m_passageNavigationRequestID;
    std::optional<SourceAnswerCitation> m_focusedCitation;
    std::optional<QString> m_readerError;
    ClockTimer m_searchTimer; // the running debounced search
    int m_searchGeneration = 0; // of the search last started; a worker's older answer is dropped

    QSet<QUuid> m_draftContextIDs;
    QSet<QUuid> m_pendingContextIDs;
    QSet<QUuid> m_cancelledPendingContextIDs;
    // Withdrawn passages with the continuous-clock time of their withdrawal.
    QHash<readertext::QuestionContextSelectionKey, ContinuousClock::Duration> m_withdrawnSelections;
    // Per highlight, the latest update or delete; an older reply or rollback is dropped.
    QHash<QUuid, QUuid> m_latestHighlightChange;
};

} // namespace tovan
