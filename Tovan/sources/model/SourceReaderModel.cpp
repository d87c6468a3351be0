/*
 * Holds what a reader shows for one source (content, highlights, questions, citations, signed
 * link, slide preview, search) and keeps it in step with the backend and a session cache. Field
 * changes go through assign, which signals only real changes, while editEntry copies what should
 * outlast the model into the cache entry. load starts its requests together, then applies content,
 * learning layers, link and preview in that order, with the cached entry as a fallback. Highlight
 * changes show at once and are settled or rolled back when the reply comes. The model can be
 * destroyed during an await, so coroutines check a QPointer before touching members again.
 */
#include "sources/model/SourceReaderModel.h"

#include "backend/RailwayAPIClient.h"
#include "backend/TovanFailurePresentation.h"
#include "foundation/Async.h"
#include "foundation/FileEndMarks.h"
#include "foundation/PrivateFiles.h"
#include "foundation/TextFolding.h"
#include "foundation/UuidText.h"
#include "foundation/WholeDownload.h"

#include <QDir>
#include <QFutureWatcher>
#include <QFileInfo>
#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace tovan {

namespace {
namespace sourcereadermodel_detail {

// Whether `error` is of one of `Errors`.
template <typename... Errors> bool isOneOf(const std::exception_ptr& error)
{
    // std::rethrow_exception must not be given a null pointer, so a missing error is answered here
    // as no match.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // dynamic_cast also accepts classes derived from a listed error, and the fold stops at the
        // first match.
        return ((dynamic_cast<const Errors*>(&e) != nullptr) || ...);
    } catch (...) {
    }
    // Reached for a thrown value that does not derive from std::exception, which cannot be one of
    // the listed errors.
    return false;
}

// The outcome of one request: after attempt returns, either the value or the error is set. A
// default-constructed one has neither, which is what load holds for learning layers it did not
// request.
template <typename T> struct Attempt {
    std::optional<T> value;
    std::exception_ptr error;
};

// Awaits a request that was already started and keeps its value or its error.
template <typename T> QCoro::Task<Attempt<T>> attempt(QCoro::Task<T> task)
{
    Attempt<T> out;
    try {
        out.value = co_await std::move(task);
    } catch (...) {
        // Kept as a value instead of thrown, so that load can still await its other requests after
        // one has failed.
        out.error = std::current_exception();
    }
    co_return out;
}

// The citation's own id is left out on purpose of the key: two citations with different ids but
// the same question and chunk count as duplicates.
QString citationKey(const SourceAnswerCitation& c) { return uuid::lower(c.questionID) + u':' + uuid::lower(c.chunkID); }

// Keeps the first citation for each key in the order given. For (q1, c1), (q1, c2), (q1, c1) the
// result is the first two, so the caller's order decides which duplicate survives.
QList<SourceAnswerCitation> firstPerQuestionAndChunk(const QList<SourceAnswerCitation>& citations)
{
    QSet<QString> seen;
    QList<SourceAnswerCitation> out;
    for (const SourceAnswerCitation& c : citations) {
        const QString key = citationKey(c);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(c);
    }
    return out;
}

// Returns -1 when the id is absent. An index is good only until the list changes, so callers look
// it up again after an await.
qsizetype indexOfAnnotation(const QList<SourceAnnotation>& list, const QUuid& id)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).id == id)
            return i;
    return -1;
}

// Takes the list by value and edits that copy. The member list stays as it was until
// setAnnotations compares old and new, which is how a real change gets its signal.
QList<SourceAnnotation> withoutAnnotation(QList<SourceAnnotation> list, const QUuid& id)
{
    list.removeIf([&id](const SourceAnnotation& a) { return a.id == id; });
    return list;
}

// Downloads `url` with the shared download session and writes it atomically (0600) at
// `destination`, inside `folder` (created 0700), once it is proven whole; the write (synced) runs
// on a worker. Holds only values.
QCoro::Task<void> downloadDeck(QUrl url, QString destination, QString folder, std::stop_token stop)
{
    // The destination's suffix picks the check: a .pptx must prove its end as a zip, while a .ppt
    // has no end mark to test.
    QByteArray bytes =
        co_await SourceReaderModel::downloadFile(std::move(url), SourceReaderModel::deckEndMark(QFileInfo(destination).suffix()), stop);
    // The worker hands its exception back as a return value, so the waiting coroutine can rethrow
    // it with its original type.
    QFuture<std::exception_ptr> writing =
        QtConcurrent::run([bytes = std::move(bytes), destination, folder]() -> std::exception_ptr {
            try {
                if (!files::ensurePrivateFolder(folder))
                    throw TovanError(QStringLiteral("The preview folder could not be created."));
                // Whatever holds this name was turned down by isDeckCopy before the download
                // began, so it is cleared before the new file is written.
                if (QFileInfo::exists(destination))
                    QFile::remove(destination);
                files::writeAtomically(destination, bytes, files::privateFile);
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        });
    // An empty pointer means the file is in place. Otherwise the error goes on to load, which
    // reports it and leaves the outline showing.
    if (const std::exception_ptr failed = co_await writing)
        std::rethrow_exception(failed);
}

// A source file's body, taken into a download intake in memory; another status's body is read
// and dropped (only its status is used).
class SourceFileBody : public download::ReplyBodyTaker {
public:
    SourceFileBody() : intake(download::DownloadIntake::intoMemory(SourceReaderModel::maximumDownloadBytes)) {}
    bool canTake() const override { return intake->pendingBytes() < pendingLimit; }
    bool hasStopped() const override { return intake->failed(); }
    void take(QNetworkReply& reply) override
    {
        // The read comes before the status test, so the bytes of an error answer leave the reply
        // too instead of piling up in it.
        const QByteArray piece = reply.read(download::replyPieceBytes);
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A reply without a valid status is treated like one outside 200 to 299: nothing reaches
        // the intake, and downloadFile later finds no bytes.
        if (piece.isEmpty() || !status.isValid() || status.toInt() < 200 || status.toInt() > 299)
            return;
        // The intake is told the coding once, ahead of its first piece, because it needs it to
        // undo the bytes. The header is known by then, as a body follows its headers.
        if (!codingGiven) {
            codingGiven = true;
            intake->setCoding(reply.rawHeader("Content-Encoding"));
        }
        intake->take(piece);
    }

    // 8 << 20 is 8,388,608 bytes. With that many or more still pending, canTake says no until the
    // intake has caught up, which bounds how far the network can run ahead of the decoding.
    static constexpr qint64 pendingLimit = 8 << 20;
    // Public because downloadFile reads the failure, finishes the intake and takes the bytes out
    // of it once the reply has been drained.
    std::unique_ptr<download::DownloadIntake> intake;
    bool codingGiven = false;
};

} // namespace sourcereadermodel_detail
} // namespace

// The status goes into the text as well as the member: 503 reads "The PowerPoint download failed
// (HTTP 503)."
SourceReaderPreviewError::SourceReaderPreviewError(int statusCode)
    : TovanError(QStringLiteral("The PowerPoint download failed (HTTP %1).").arg(statusCode)), m_statusCode(statusCode)
{
}

// Only page and zoom are taken from the cache here. Cached content, layers and link wait for load,
// which turns to them when the matching request fails.
SourceReaderModel::SourceReaderModel(QUuid sourceID, const SourceRepository& repository, bool loadsLearningLayers,
                                     SourceReaderSessionCache& cache, ContinuousClock& clock, WallClock wallClock,
                                     QObject* parent)
    : QObject(parent), m_sourceID(sourceID), m_repository(repository), m_loadsLearningLayers(loadsLearningLayers),
      m_cache(cache), m_clock(clock), m_wallClock(std::move(wallClock)),
      m_pdfSession(std::make_shared<PDFReaderSession>()), m_passageNavigationRequestID(QUuid::createUuid())
{
    // Page and zoom come back from the entry directly: no rule runs and nothing is written here.
    const SourceReaderSessionCache::Entry entry = m_cache.entry(m_sourceID);
    m_selectedPage = entry.selectedPage;
    m_zoomPercent = entry.zoomPercent;
}

SourceReaderModel::~SourceReaderModel() = default;

// ---- Write rule -----------------------------------------------------------------------------------

template <typename T, typename Signal> bool SourceReaderModel::assign(T& field, T value, Signal signal)
{
    // An equal value emits nothing and returns false, so setters may be called again with the same
    // value without waking the views.
    if (field == value)
        return false;
    // The field is written before either signal, so a directly connected slot already reads the
    // new value. The specific signal goes out ahead of the general changed().
    field = std::move(value);
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
    return true;
}

template <typename F> void SourceReaderModel::editEntry(F&& edit)
{
    // Reads the whole entry, edits it and stores it back, so fields the callback leaves alone
    // survive. The callback must stay synchronous: an entry held across an await would overwrite
    // what others stored meanwhile.
    SourceReaderSessionCache::Entry entry = m_cache.entry(m_sourceID);
    edit(entry);
    m_cache.store(m_sourceID, std::move(entry));
}

// An empty wall clock function falls back to the system time in UTC. Link ages and the creation
// time of new highlights come from here.
QDateTime SourceReaderModel::now() const { return m_wallClock ? m_wallClock() : QDateTime::currentDateTimeUtc(); }

void SourceReaderModel::setState(State state)
{
    // There is no comparison as in assign: setting the same content again still signals and still
    // outdates a running search.
    m_state = std::move(state);
    ++m_searchGeneration; // a search still running on a worker was over other content
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

// The pointer leads into m_state and is dead after the next setState. Code that awaits must copy
// the content first, as load does by passing it by value to preparePowerPointPreview.
const SourceReaderContent* SourceReaderModel::loadedContent() const
{
    const auto* loaded = std::get_if<Loaded>(&m_state);
    return loaded ? &loaded->content : nullptr;
}

// Worked out anew on each call from the MIME type, storage path and title. Without loaded content
// the result is empty, so comparing it with any kind is false.
std::optional<SourceKind> SourceReaderModel::contentKind() const
{
    const SourceReaderContent* content = loadedContent();
    if (!content)
        return std::nullopt;
    return sourceKind::infer(content->mimeType, content->storagePath, content->title);
}

// Neither sorts nor stores. A caller that adds entries sorts first, and calls
// storeAnnotationsInCache afterwards when the cache should follow.
void SourceReaderModel::setAnnotations(QList<SourceAnnotation> list)
{
    assign(m_annotations, std::move(list), &SourceReaderModel::annotationsChanged);
}
void SourceReaderModel::setQuestions(QList<SourceQuestionAnchor> list)
{
    assign(m_questions, std::move(list), &SourceReaderModel::questionsChanged);
}
void SourceReaderModel::setCitations(QList<SourceAnswerCitation> list)
{
    assign(m_citations, std::move(list), &SourceReaderModel::citationsChanged);
}

// These are three writes with their own signals, so a slot run after the first sees new results
// beside the old index and state. The state goes last: a change to ready arrives when results and
// index are in place. The index must fit the results, or be empty with none.
void SourceReaderModel::setSearchResults(QList<SourceReaderSearchResult> results, std::optional<qsizetype> index,
                                         SourceReaderSearchState state)
{
    assign(m_searchResults, std::move(results), &SourceReaderModel::searchChanged);
    assign(m_selectedSearchResultIndex, index, &SourceReaderModel::searchChanged);
    assign(m_searchState, std::move(state), &SourceReaderModel::searchChanged);
}

// Both numbers travel as one pair, so a listener does not see a new read count beside an old
// total.
void SourceReaderModel::setPDFPagesRead(qint64 read, qint64 count)
{
    assign(m_pdfPagesRead, std::optional(std::pair(read, count)), &SourceReaderModel::searchChanged);
}

// The link and its time belong together: refreshSignedURL reuses a link only when both are present
// and the time is recent enough.
void SourceReaderModel::setSignedURL(std::optional<QUrl> url, std::optional<QDateTime> fetchedAt)
{
    assign(m_signedURL, std::move(url), &SourceReaderModel::signedURLChanged);
    assign(m_signedURLFetchedAt, std::move(fetchedAt), &SourceReaderModel::signedURLChanged);
}

// Page numbers start at 1 and have no upper bound here. For page 0 the field first becomes 0 and
// signals, then the nested call sets 1, signals again and writes the cache, so a value below 1 is
// not stored there.
void SourceReaderModel::setSelectedPage(qint64 page)
{
    assign(m_selectedPage, page, &SourceReaderModel::selectedPageChanged);
    // Tests the member, not the argument, because a slot run by assign may already have set
    // another page.
    if (m_selectedPage < 1) {
        setSelectedPage(1);
        return;
    }
    editEntry([this](auto& e) { e.selectedPage = m_selectedPage; });
}

// Keeps the zoom between minimumZoom and maximumZoom. A value outside is assigned and signalled
// first, then a nested call assigns the nearest limit; that call finds its value in range, so the
// nesting ends there and one bounded value reaches the cache.
void SourceReaderModel::setZoomPercent(qint64 percent)
{
    assign(m_zoomPercent, percent, &SourceReaderModel::zoomPercentChanged);
    const qint64 bounded = std::min(std::max(m_zoomPercent, minimumZoom), maximumZoom);
    if (bounded != m_zoomPercent) {
        setZoomPercent(bounded);
        return;
    }
    editEntry([this](auto& e) { e.zoomPercent = m_zoomPercent; });
}

void SourceReaderModel::setSearchQuery(const QString& query)
{
    // The search restarts even when the text is the same, so setting the query again repeats it
    // over the current content.
    assign(m_searchQuery, query, &SourceReaderModel::searchChanged);
    restartSearch();
}

void SourceReaderModel::setActiveSidebar(std::optional<SourceReaderSidebarMode> mode)
{
    assign(m_activeSidebar, mode, &SourceReaderModel::sidebarChanged);
}

void SourceReaderModel::setFocusedAnnotationID(std::optional<QUuid> id)
{
    assign(m_focusedAnnotationID, id, &SourceReaderModel::focusChanged);
}

void SourceReaderModel::setLastCompanionNavigationID(std::optional<QUuid> id)
{
    assign(m_lastCompanionNavigationID, id, &SourceReaderModel::changed);
}

void SourceReaderModel::setLastCompanionDraftContextRemovalID(std::optional<QUuid> id)
{
    assign(m_lastCompanionRemovalID, id, &SourceReaderModel::changed);
}

void SourceReaderModel::setReaderError(std::optional<QString> error)
{
    assign(m_readerError, std::move(error), &SourceReaderModel::readerErrorChanged);
}

// A new id on each request lets views tell two jumps to the same passage apart. Callers raise it
// before setting page and focus, so a slot that reads those at once still gets the old ones.
void SourceReaderModel::newNavigationRequest()
{
    m_passageNavigationRequestID = QUuid::createUuid();
    Q_EMIT passageNavigationRequested();
    Q_EMIT changed();
}

// Pass the one mark to focus and leave the others empty; with all three empty the focus is
// cleared. This does not navigate, so callers set the page themselves.
void SourceReaderModel::setFocus(std::optional<QUuid> annotation, std::optional<QUuid> question,
                                 std::optional<SourceAnswerCitation> citation)
{
    // A focus operation puts exactly one mark in focus; the order of writes follows the callers.
    if (citation) {
        // The new mark is written before the others are cleared. Listeners may briefly see two
        // marks, but a move from one to another does not pass through a moment with none.
        assign(m_focusedCitation, std::move(citation), &SourceReaderModel::focusChanged);
        assign(m_focusedAnnotationID, annotation, &SourceReaderModel::focusChanged);
        assign(m_focusedQuestionID, question, &SourceReaderModel::focusChanged);
        return;
    }
    if (question) {
        assign(m_focusedQuestionID, question, &SourceReaderModel::focusChanged);
        assign(m_focusedAnnotationID, annotation, &SourceReaderModel::focusChanged);
    } else {
        assign(m_focusedAnnotationID, annotation, &SourceReaderModel::focusChanged);
        assign(m_focusedQuestionID, question, &SourceReaderModel::focusChanged);
    }
    assign(m_focusedCitation, std::optional<SourceAnswerCitation>{}, &SourceReaderModel::focusChanged);
}

QString SourceReaderModel::failureLine(const std::exception_ptr& error)
{
    const TovanFailurePresentation presentation(error, QStringLiteral("this source"));
    return presentation.title + QStringLiteral(". ") + presentation.message;
}

// ---- Navigation and focus -------------------------------------------------------------------------

void SourceReaderModel::focusQuestion(const SourceQuestionAnchor& question)
{
    newNavigationRequest();
    // A question without a page number is placed by its section label, then by searching for its
    // quote, and on page 1 when neither helps.
    setSelectedPage(pageForPassage(question.locator.pageNumber, question.locator.sectionLabel, question.quoteText));
    setFocus(std::nullopt, question.questionID, std::nullopt);
}

// Clears what would compete with a jump about to follow: the pending PDF destination and
// selection, the sidebar, the zoom and the search. Page and focus are left for the jump itself to
// set.
void SourceReaderModel::prepareCompanionNavigation()
{
    m_pdfSession->destination.reset();
    m_pdfSession->selection.reset();
    setActiveSidebar(std::nullopt);
    setZoomPercent(100);
    clearSearch();
}

void SourceReaderModel::clearSearch()
{
    m_searchTimer.cancel();
    // The empty query passes through restartSearch, which raises the search generation. A worker
    // still busy with the old query therefore has its result dropped, which cancelling the timer
    // alone would not do.
    setSearchQuery(QString());
    setSearchResults({}, std::nullopt, SourceReaderSearchState::idle());
}

// Adds questions that arrive outside a load to the current ones, matched by question id. Incoming
// fields win except where the stored side knows more: its passage stays unless blank, and its
// annotation id and answer status fill gaps in the incoming one.
void SourceReaderModel::mergeSupplementalQuestions(const QList<SourceQuestionAnchor>& incoming)
{
    // QHash keeps no order, so the order of first appearance is held apart and the list is rebuilt
    // from it.
    QList<QUuid> order;
    QHash<QUuid, SourceQuestionAnchor> byID;
    for (const SourceQuestionAnchor& q : m_questions) {
        if (!byID.contains(q.questionID))
            order.append(q.questionID);
        // A repeated id keeps its first place in the order but takes the last value.
        byID.insert(q.questionID, q);
    }
    for (const SourceQuestionAnchor& q : incoming) {
        const auto it = byID.find(q.questionID);
        if (it == byID.end()) {
            order.append(q.questionID);
            byID.insert(q.questionID, q);
            continue;
        }
        const SourceQuestionAnchor stored = *it;
        SourceQuestionAnchor merged = q;
        // The passage travels as a pair: quote and locator from the same side.
        const bool keepStoredPassage = !text::trimmed(stored.quoteText).isEmpty();
        // Mixing the sides would point a quote at the wrong place. With a stored quote on page 3
        // and an incoming blank one on page 5, the stored quote and page 3 both stay.
        merged.quoteText = keepStoredPassage ? stored.quoteText : q.quoteText;
        merged.locator = keepStoredPassage ? stored.locator : q.locator;
        merged.annotationID = q.annotationID ? q.annotationID : stored.annotationID;
        merged.answerStatus = q.answerStatus ? q.answerStatus : stored.answerStatus;
        *it = merged;
    }
    QList<SourceQuestionAnchor> list;
    list.reserve(order.size());
    for (const QUuid& id : order)
        list.append(byID.value(id));
    readertext::sortQuestions(list);
    setQuestions(list);
    // This and the backfill read m_questions, so the merged list must be set before them. The
    // cache write at the end is needed because the backfill stores only when it has filled
    // something.
    releaseAnsweredQuestionContexts();
    backfillQuestionPassages();
    editEntry([this](auto& e) { e.questions = m_questions; });
}

// Turns a citation from the canvas into the reader's own kind, puts it in the list and focuses it.
// It can be used for a citation that no load has delivered.
void SourceReaderModel::focusCanvasCitation(const CanvasCitation& citation, QUuid notebookID)
{
    SourceAnswerCitation built;
    built.id = citation.id;
    built.questionID = citation.questionId;
    built.notebookID = notebookID;
    built.claimMarkdown = citation.claimMarkdown;
    built.chunkID = citation.chunkId;
    built.sourceID = citation.sourceId;
    built.sourceTitle = citation.sourceTitle;
    built.pageNumber = citation.pageNumber;
    built.sectionLabel = citation.sectionLabel;
    built.quoteText = citation.quoteText;
    built.locator = citation.locator;
    QList<SourceAnswerCitation> list = m_citations;
    // Matched by citation id, not by question and chunk as in load. The list is not written to the
    // cache, so a load that applies citations replaces what was added here.
    const auto it = std::find_if(list.begin(), list.end(), [&](const SourceAnswerCitation& c) { return c.id == built.id; });
    if (it == list.end())
        list.append(built);
    else if (!(*it == built))
        *it = built;
    setCitations(list);
    focusCitation(built);
}

// ---- Loading --------------------------------------------------------------------------------------

bool SourceReaderModel::isConnectivityError(const std::exception_ptr& error)
{
    // Separates failures to reach the backend from answers it gave. load shows the cached copy
    // only for the former; any other error, badServerResponse for instance, makes it drop the
    // cache entry.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& e) {
        using Kind = TransportError::Kind;
        switch (e.kind()) {
        case Kind::notConnectedToInternet:
        case Kind::networkConnectionLost:
        case Kind::cannotFindHost:
        case Kind::cannotConnectToHost:
        case Kind::timedOut:
        case Kind::internationalRoamingOff:
        case Kind::dataNotAllowed: return true;
        default: return false;
        }
    } catch (...) {
    }
    return false;
}

QCoro::Task<void> SourceReaderModel::load(std::stop_token stop)
{
    using namespace sourcereadermodel_detail;
    // A second call during a refresh returns at once without waiting for the first. The flag must
    // therefore be lowered on every way out while the model lives, the stopped one included.
    if (m_isRefreshing)
        co_return;
    assign(m_isRefreshing, true, &SourceReaderModel::refreshingChanged);
    const QPointer<SourceReaderModel> self(this);
    // Copied before anything is applied, because the steps below edit the entry or remove it and
    // the fallback has to be what was cached at the start.
    const SourceReaderSessionCache::Entry fallback = m_cache.entry(m_sourceID);

    // Every request starts before any is awaited; the results are applied together.
    auto contentTask = attempt(m_repository.fetchSourceContent(m_sourceID, stop));
    // Asked for alongside the content to save a round trip, although the link is used only if the
    // content itself arrives.
    auto linkTask = attempt(m_repository.fetchSignedSourceURL(m_sourceID, stop));
    std::optional<QCoro::Task<Attempt<QList<SourceAnnotation>>>> annotationsTask;
    std::optional<QCoro::Task<Attempt<QList<SourceQuestionAnchor>>>> questionsTask;
    std::optional<QCoro::Task<Attempt<QList<SourceAnswerCitation>>>> citationsTask;
    if (m_loadsLearningLayers) {
        annotationsTask.emplace(attempt(m_repository.fetchSourceAnnotations(m_sourceID, stop)));
        questionsTask.emplace(attempt(m_repository.fetchSourceQuestions(m_sourceID, stop)));
        citationsTask.emplace(attempt(m_repository.fetchSourceCitations(m_sourceID, stop)));
    }
    // From here to the check of self only local variables are used, since the model may be
    // destroyed during any of these awaits.
    const Attempt<SourceReaderContent> content = co_await std::move(contentTask);
    Attempt<QList<SourceAnnotation>> annotations;
    Attempt<QList<SourceQuestionAnchor>> questions;
    Attempt<QList<SourceAnswerCitation>> citations;
    if (annotationsTask) {
        annotations = co_await std::move(*annotationsTask);
        questions = co_await std::move(*questionsTask);
        citations = co_await std::move(*citationsTask);
    }
    const Attempt<QUrl> link = co_await std::move(linkTask);
    if (!self)
        co_return;
    if (stop.stop_requested()) {
        // A closed preview: nothing it asked for is applied.
        assign(m_isRefreshing, false, &SourceReaderModel::refreshingChanged);
        co_return;
    }

    bool contentAvailable = false;
    if (content.value) {
        // The content is shown before the layers are set, so listeners of the layers find the text
        // they refer to already in place.
        setState(Loaded{*content.value});
        editEntry([&](auto& e) { e.content = *content.value; });
        contentAvailable = true;
    } else if (isConnectivityError(content.error) && fallback.content) {
        setState(Loaded{*fallback.content});
        setReaderError(QStringLiteral("The source could not be refreshed. Tovan is showing the cached copy."));
        contentAvailable = true;
    } else {
        // The backend refused, or was out of reach with no cached copy to show. The whole entry
        // goes, so a source that is no longer served does not come back from the cache at the next
        // load.
        m_cache.remove(m_sourceID);
        setState(Failed{failureLine(content.error)});
    }

    if (m_loadsLearningLayers && contentAvailable) {
        // Each layer falls back on its own: the fresh answer, else the cached list, else an empty
        // one. A failed highlights request thus does not affect questions or citations.
        QList<SourceAnnotation> a = annotations.value ? *annotations.value : fallback.annotations.value_or(QList<SourceAnnotation>{});
        readertext::sortAnnotations(a);
        setAnnotations(a);
        // Only a fresh answer is stored. Writing a fallback back would turn a missing cached list
        // into an empty one that looks as if it had been fetched.
        if (annotations.value)
            editEntry([this](auto& e) { e.annotations = m_annotations; });

        QList<SourceQuestionAnchor> q = questions.value ? *questions.value : fallback.questions.value_or(QList<SourceQuestionAnchor>{});
        readertext::sortQuestions(q);
        setQuestions(q);
        // Only an answer from the backend shows which highlights now belong to a question; a
        // cached list says nothing new about drafts.
        if (questions.value) {
            releaseAnsweredQuestionContexts();
            editEntry([this](auto& e) { e.questions = m_questions; });
        }

        // Duplicates go before sorting, so the citation that survives is the first in the
        // backend's order rather than the first in reading order.
        QList<SourceAnswerCitation> c =
            firstPerQuestionAndChunk(citations.value ? *citations.value : fallback.citations.value_or(QList<SourceAnswerCitation>{}));
        readertext::sortCitations(c);
        setCitations(c);
        if (citations.value)
            editEntry([this](auto& e) { e.citations = m_citations; });
    }
    // Needs questions and citations both in place, as it fills the former from the latter.
    if (m_loadsLearningLayers)
        backfillQuestionPassages();

    if (content.value) {
        if (link.value) {
            const QDateTime at = now();
            setSignedURL(*link.value, at);
            // A fresh link gives recoverFromSignedURLFailure its single attempt back.
            if (m_signedURLRetryCount != 0)
                assign(m_signedURLRetryCount, 0, &SourceReaderModel::signedURLChanged);
            editEntry([&](auto& e) {
                e.signedURL = *link.value;
                e.signedURLFetchedAt = at;
            });
        } else if (fallback.signedURL && fallback.signedURLFetchedAt
                   && fallback.signedURLFetchedAt->msecsTo(now())
                          < std::chrono::milliseconds(signedURLLifetime).count()) {
            // The cached link keeps its original fetch time, so its age goes on counting and the
            // refresh loop replaces it when due.
            setSignedURL(fallback.signedURL, fallback.signedURLFetchedAt);
        }
    }

    // Runs after the link is applied, because the preview's download reuses that link while it is
    // young enough.
    if (const SourceReaderContent* loaded = loadedContent(); loaded && contentKind() == SourceKind::powerpoint) {
        std::exception_ptr previewFailure;
        try {
            co_await preparePowerPointPreview(*loaded, stop);
        } catch (...) {
            previewFailure = std::current_exception();
        }
        if (!self)
            co_return;
        // A stopped preview is not reported. Any other failure leaves the loaded outline usable
        // and adds the reason.
        if (previewFailure && !stop.stop_requested())
            setReaderError(QStringLiteral("Showing the outline because the slide preview could not be loaded: ")
                           + failureLine(previewFailure));
    }
    // setState outdated every search begun over the previous content, and a query typed before the
    // content arrived is still waiting, so the search runs again. The minimum of two characters is
    // the one restartSearch applies.
    if (readertext::trimmedCharacterCount(m_searchQuery) >= 2)
        restartSearch();
    assign(m_isRefreshing, false, &SourceReaderModel::refreshingChanged);
}

// Gives a question without a quote the passage of its first citation that has one. Questions that
// already have a quote, or have no such citation, pass through unchanged.
void SourceReaderModel::backfillQuestionPassages()
{
    QList<SourceQuestionAnchor> list;
    list.reserve(m_questions.size());
    bool changedAny = false;
    for (const SourceQuestionAnchor& q : m_questions) {
        if (!text::trimmed(q.quoteText).isEmpty()) {
            list.append(q);
            continue;
        }
        const auto source = std::find_if(m_citations.begin(), m_citations.end(), [&](const SourceAnswerCitation& c) {
            return c.questionID == q.questionID && !text::trimmed(c.quoteText).isEmpty();
        });
        if (source == m_citations.end()) {
            list.append(q);
            continue;
        }
        SourceQuestionAnchor filled = q;
        filled.quoteText = source->quoteText;
        // Starts from an empty locator, so offsets or a timestamp from the old one do not end up
        // beside a quote they were not made for. Only page and section label are known from the
        // citation.
        filled.locator = SourceAnnotationLocator{};
        filled.locator.pageNumber = source->pageNumber;
        filled.locator.sectionLabel = source->sectionLabel;
        list.append(filled);
        changedAny = true;
    }
    setQuestions(list);
    if (changedAny) {
        // A filled page or label can change where a question belongs, so the list is sorted again.
        // Without a change neither the order nor the cache is touched.
        readertext::sortQuestions(list);
        setQuestions(list);
        editEntry([this](auto& e) { e.questions = m_questions; });
    }
}

// A highlight that a question now names has stopped being a draft. Taking its id out of the set
// makes removeDraftQuestionContext leave it alone from then on.
void SourceReaderModel::releaseAnsweredQuestionContexts()
{
    bool removed = false;
    for (const SourceQuestionAnchor& q : m_questions)
        if (q.annotationID)
            removed |= m_draftContextIDs.remove(*q.annotationID);
    if (removed)
        Q_EMIT changed();
}

// ---- Signed links ---------------------------------------------------------------------------------

QCoro::Task<QUrl> SourceReaderModel::refreshSignedURL(bool force, QDateTime at)
{
    // A link is reused while its age is below signedURLLifetime; at exactly that age, or with
    // force, a new one is fetched. A failed request throws to the caller and leaves the old link
    // as it was.
    if (!force && m_signedURL && m_signedURLFetchedAt
        && m_signedURLFetchedAt->msecsTo(at) < std::chrono::milliseconds(signedURLLifetime).count())
        co_return *m_signedURL;
    const QPointer<SourceReaderModel> self(this);
    const QUrl url = co_await m_repository.fetchSignedSourceURL(m_sourceID);
    // With the model gone there is nothing to update, but the caller still receives the link it
    // waited for.
    if (!self)
        co_return url;
    // The time is the one passed in before the request began. The recorded age is thus slightly
    // too high rather than too low, and the link is renewed a little early, not late.
    setSignedURL(url, at);
    editEntry([&](auto& e) {
        e.signedURL = url;
        e.signedURLFetchedAt = at;
    });
    co_return url;
}

QCoro::Task<void> SourceReaderModel::runSignedURLRefreshLoop(std::stop_token stop)
{
    const QPointer<SourceReaderModel> self(this);
    ContinuousClock& clock = m_clock;
    while (!stop.stop_requested()) {
        try {
            // An exception from the sleep is dropped because the next line looks at the stop token
            // and the model in any case.
            co_await async::sleep(clock, signedURLCheckPeriod, stop);
        } catch (...) {
        }
        if (stop.stop_requested() || !self)
            co_return;
        const auto kind = contentKind();
        // Only these two kinds are read as files through the link; the others are shown from the
        // loaded sections and need no renewal.
        if (kind == SourceKind::pdf || kind == SourceKind::powerpoint) {
            try {
                // Without force this sends a request only once the link has reached its lifetime.
                // A failure is ignored and the next period tries again.
                co_await refreshSignedURL(false, now());
            } catch (...) {
            }
            if (!self)
                co_return;
        }
    }
}

QCoro::Task<bool> SourceReaderModel::recoverFromSignedURLFailure(std::exception_ptr cause)
{
    // A file that is not stored, or whose bytes came whole and are not a file the reader can open,
    // is not mended by a new link: say why, once, and send nothing.
    if (isFileUnavailable(cause) || isFileFault(cause)) {
        setReaderError(failureLine(cause));
        co_return false;
    }
    // One new link per fresh load: the first failure finds 0 and fetches, a second finds 1 and
    // stops with a message. Without this limit a file that keeps failing would be requested
    // endlessly.
    if (m_signedURLRetryCount != 0) {
        setReaderError(QStringLiteral("The source link expired and could not be refreshed. Try reopening the file."));
        co_return false;
    }
    // Raised before the await, so another failure reported while the request runs does not start a
    // second one.
    assign(m_signedURLRetryCount, m_signedURLRetryCount + 1, &SourceReaderModel::signedURLChanged);
    const QPointer<SourceReaderModel> self(this);
    std::exception_ptr failure;
    try {
        // Forced, because the link has just failed however young it is by its fetch time.
        co_await refreshSignedURL(true, now());
    } catch (...) {
        failure = std::current_exception();
    }
    // True tells the caller that a new link was fetched and the file can be tried again; false
    // means the reason has been handled here.
    if (!failure)
        co_return true;
    if (self)
        setReaderError(failureLine(failure));
    co_return false;
}

// ---- Slide preview --------------------------------------------------------------------------------

QString SourceReaderModel::previewExtension(const QString& title)
{
    // Empty pieces are skipped, so "Deck.PPT" and "Deck.ppt." both give "ppt". "Deck.pptx", "Deck"
    // and an empty title all give "pptx".
    const QStringList pieces = title.split(u'.', Qt::SkipEmptyParts);
    return !pieces.isEmpty() && pieces.last().toLower() == u"ppt" ? QStringLiteral("ppt") : QStringLiteral("pptx");
}

namespace {
// One value for the whole process, created on first use and handed out by reference so that the
// getter and the setter share it.
std::chrono::milliseconds& downloadInactivityTimeoutValue()
{
    static std::chrono::milliseconds value = SourceReaderModel::defaultDownloadInactivityTimeout;
    return value;
}
} // namespace

std::chrono::milliseconds SourceReaderModel::downloadInactivityTimeout() { return downloadInactivityTimeoutValue(); }

// The value is read when a request is built, so downloads already running keep the old one.
void SourceReaderModel::setDownloadInactivityTimeout(std::chrono::milliseconds timeout)
{
    downloadInactivityTimeoutValue() = timeout;
}

// A single session shared by all downloads, created by the first one and kept until the process
// ends.
QNetworkAccessManager& SourceReaderModel::downloadSession()
{
    // No cookies and no cache; redirects are checked one by one by the download itself.
    static const std::shared_ptr<QNetworkAccessManager> session = RailwayAPIClient::makeSession();
    return *session;
}

// Fetches a file into memory and returns it only when it came whole. The checks run in a fixed
// order, from redirect and transport through status and decoding to the file's own format, so that
// the error thrown names the nearest cause.
QCoro::Task<QByteArray> SourceReaderModel::downloadFile(QUrl url, std::optional<FileEndMark> format, std::stop_token stop)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // A stalled transfer ends after this long without data instead of holding the load forever.
    request.setTransferTimeout(int(downloadInactivityTimeout().count()));
    async::askForUnencodedBody(request);
    async::OwnedReply reply(downloadSession().get(request));
    // Shared between the slot and this coroutine, since an aborted reply looks like any other
    // transport failure and the reason has to be kept apart.
    auto refusedRedirect = std::make_shared<bool>(false);
    QNetworkReply* raw = reply.get();
    // Under the user-verified policy Qt holds each redirect until redirectAllowed is emitted. Only
    // https targets with a host get it; any other ends the download.
    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, refusedRedirect](const QUrl& to) {
        if (to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !to.host().isEmpty()) {
            Q_EMIT raw->redirectAllowed();
        } else {
            *refusedRedirect = true;
            // The flag is set before this call because abort can finish the reply at once, and the
            // code that then runs reads the flag.
            raw->abort();
        }
    });
    // Undone, held and judged off the main thread as it arrives.
    const auto body = std::make_shared<sourcereadermodel_detail::SourceFileBody>();
    download::ReplyDrain drain(raw, body);
    try {
        // Ends when the reply does. A refused redirect, an intake that gave up and a real network
        // fault all surface as TransportError, and the handler below tells them apart.
        co_await async::finished(raw, stop, maximumDownloadBytes);
    } catch (const TransportError&) {
        if (*refusedRedirect)
            throw TransportError(TransportError::Kind::badServerResponse, QStringLiteral("redirect refused"));
        // Our own abort of a body that cannot be kept (past the maximum once undone, or not of its
        // coding): that is the cause.
        if (body->intake->failed())
            std::rethrow_exception(body->intake->failure());
        throw;
    }
    // A finished reply can still hold unread bytes, because the drain pauses while too much is
    // pending. Judging before they are taken would make a whole file look cut.
    co_await drain.drainRest(stop);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Storage answers a link to a file it does not hold with 404 (410 once purged): no new link
    // reaches it either.
    if (status.isValid() && (status.toInt() == 404 || status.toInt() == 410))
        throw FileUnavailableError();
    // Tested before the body is judged: the bytes of such an answer were dropped on arrival, so it
    // would otherwise pass for an empty file.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw SourceReaderPreviewError(status.toInt());
    // Only here, with all bytes taken in, can it be told whether the body is complete and ends as
    // its format demands.
    QFuture<std::exception_ptr> judging = body->intake->finish(async::bodyLengthIsHeld(raw), format);
    const std::exception_ptr refused = co_await judging;
    if (const std::exception_ptr failed = body->intake->failure())
        std::rethrow_exception(failed);
    QByteArray bytes = body->intake->takeBytes();
    // Every uploaded file has bytes: an empty answer is no file.
    if (bytes.isEmpty())
        throw FileUnavailableError();
    // Comes after the empty test on purpose, so that an answer without bytes is reported as an
    // unavailable file and not as a damaged one.
    if (refused)
        std::rethrow_exception(refused);
    co_return bytes;
}

std::optional<FileEndMark> SourceReaderModel::deckEndMark(const QString& extension)
{
    // A .pptx is a zip archive, whose end can be recognised. Other extensions get no mark, so for
    // a .ppt the format adds no test of completeness.
    if (extension.compare(QLatin1String("pptx"), Qt::CaseInsensitive) == 0)
        return FileEndMark::zip;
    return std::nullopt;
}

bool SourceReaderModel::isFileUnavailable(const std::exception_ptr& error)
{
    return sourcereadermodel_detail::isOneOf<FileUnavailableError>(error);
}

// These errors lie in the bytes themselves and not in the link, which is why
// recoverFromSignedURLFailure does not spend its retry on them.
bool SourceReaderModel::isFileFault(const std::exception_ptr& error)
{
    return sourcereadermodel_detail::isOneOf<DamagedFileError, UndecodableFileError, UnreadablePDFError>(error);
}

namespace {
namespace sourcereadermodel_detail {
// A copy that can be shown, read on a worker: a regular file (never through a link, never a pipe
// that would hold the read), not empty, and whole where its format says where it ends. A cut
// copy, as an earlier version could leave one, is removed when it is `ours`, the name this model
// writes; one the session names elsewhere is only passed over.
QFuture<bool> isDeckCopy(QString path, bool ours)
{
    return QtConcurrent::run([path = std::move(path), ours] {
        const QFileInfo file(path);
        if (file.isSymLink() || !file.isFile() || file.size() == 0)
            return false;
        const std::optional<FileEndMark> mark = SourceReaderModel::deckEndMark(file.suffix());
        // Without a mark, as for .ppt, a non-empty regular file is accepted as it stands.
        if (!mark || fileAtPathIsWhole(*mark, path))
            return true;
        if (ours)
            QFile::remove(path);
        return false;
    });
}
} // namespace sourcereadermodel_detail
} // namespace

QCoro::Task<void> SourceReaderModel::preparePowerPointPreview(SourceReaderContent content, std::stop_token stop)
{
    // Tries the cheapest source first: the copy the session last showed under another name, then
    // the copy under this model's own name, then a download. The first two send no request. Errors
    // from the last go to load.
    const SourceReaderSessionCache::Entry entry = m_cache.entry(m_sourceID);
    const QString folder = m_cache.previewDirectory();
    // The name is built from the source id and one of two extensions, so nothing else of the title
    // reaches the path. A title changed from .ppt to .pptx gives another name, which the check
    // below allows for.
    const QString destination = QDir(folder).filePath(uuid::lower(m_sourceID) + u'.' + previewExtension(content.title));
    const QUrl destinationURL = QUrl::fromLocalFile(destination);
    const QPointer<SourceReaderModel> self(this);
    // The copy this session last showed, when it has another name (a title renamed since).
    if (entry.powerPointPreviewURL && *entry.powerPointPreviewURL != destinationURL) {
        // Made outside the co_await: GCC 12 destroys a temporary awaited inside a condition too early.
        QFuture<bool> checking = sourcereadermodel_detail::isDeckCopy(entry.powerPointPreviewURL->toLocalFile(), false);
        const bool reusable = co_await checking;
        if (!self || stop.stop_requested())
            co_return;
        if (reusable) {
            // The cache entry already names this file, so only the model's field needs setting.
            assign(m_powerPointPreviewURL, entry.powerPointPreviewURL, &SourceReaderModel::powerPointPreviewURLChanged);
            co_return;
        }
    }
    // Captures this, so it may be called only after self has been checked following an await.
    const auto publish = [this, destinationURL] {
        assign(m_powerPointPreviewURL, std::optional<QUrl>(destinationURL), &SourceReaderModel::powerPointPreviewURLChanged);
        editEntry([&](auto& e) { e.powerPointPreviewURL = destinationURL; });
    };
    QFuture<bool> checking = sourcereadermodel_detail::isDeckCopy(destination, true);
    const bool reusable = co_await checking;
    if (!self || stop.stop_requested())
        co_return;
    if (reusable) {
        publish();
        co_return;
    }
    // Without force the link that load has just applied is reused while it is young enough.
    const QUrl link = co_await refreshSignedURL(false, now());
    if (!self)
        co_return;
    co_await sourcereadermodel_detail::downloadDeck(link, destination, folder, stop);
    // The finished file stays on disk even when the model is gone, and a later preview finds it
    // through isDeckCopy.
    if (!self)
        co_return;
    publish();
}

// ---- Highlights -----------------------------------------------------------------------------------

std::optional<SourceAnnotation> SourceReaderModel::matchingAnnotation(const SourceReaderSelection& selection) const
{
    // Green marks highlights made as question context, which do not count as the learner's own.
    // Highlighting the same words in another colour therefore creates a second annotation.
    for (const SourceAnnotation& a : m_annotations)
        if (a.color != SourceAnnotationColor::green && readertext::annotationMatchesSelection(a, selection))
            return a;
    return std::nullopt;
}

QCoro::Task<std::optional<SourceAnnotation>> SourceReaderModel::saveHighlight(SourceReaderSelection selection,
                                                                              SourceAnnotationColor color)
{
    if (const auto existing = matchingAnnotation(selection)) {
        // An existing highlight is shown, never recoloured.
        focusAnnotation(*existing);
        co_return existing;
    }
    co_return co_await createAnnotation(std::move(selection), color, false);
}

void SourceReaderModel::focusAnnotation(const SourceAnnotation& annotation)
{
    newNavigationRequest();
    setSelectedPage(readertext::annotationPage(annotation));
    setFocus(annotation.id, std::nullopt, std::nullopt);
}

void SourceReaderModel::storeAnnotationsInCache()
{
    // Stores the list as it stands, including a provisional highlight whose request is still
    // running.
    editEntry([this](auto& e) { e.annotations = m_annotations; });
}

QCoro::Task<std::optional<SourceAnnotation>> SourceReaderModel::createAnnotation(SourceReaderSelection selection,
                                                                                 SourceAnnotationColor color,
                                                                                 bool asQuestionContext)
{
    using namespace sourcereadermodel_detail;
    // Shows the highlight under an id made here before the backend has answered, then swaps in the
    // stored one, removes it on failure, or discards it when it was withdrawn meanwhile. The
    // result is empty in the latter two cases.
    SourceAnnotation provisional;
    provisional.id = QUuid::createUuid();
    provisional.sourceID = m_sourceID;
    provisional.pageNumber = selection.pageNumber;
    provisional.selectedText = selection.text;
    provisional.color = color;
    provisional.createdAt = now();
    SourceAnnotationLocator locator;
    locator.pageNumber = selection.pageNumber;
    locator.sectionLabel = selection.sectionLabel;
    locator.timestamp = selection.timestamp;
    locator.startOffset = selection.startOffset;
    locator.endOffset = selection.endOffset;
    provisional.locator = locator;
    const QUuid pid = provisional.id;

    // One stretch of main-thread work: a withdrawal never sees the entry without its set entries.
    QList<SourceAnnotation> list = m_annotations;
    list.append(provisional);
    if (asQuestionContext) {
        // The draft set holds highlights that may still be withdrawn; the pending set holds those
        // whose real id is not known yet. A new context starts in both.
        m_draftContextIDs.insert(pid);
        m_pendingContextIDs.insert(pid);
    }
    readertext::sortAnnotations(list);
    setAnnotations(list);
    // Sets this one field instead of calling setFocus, so a focused question or citation stays,
    // and no navigation is requested: the learner is already at the selection.
    setFocusedAnnotationID(pid);
    storeAnnotationsInCache();

    const QPointer<SourceReaderModel> self(this);
    std::optional<SourceAnnotation> stored;
    std::exception_ptr failure;
    try {
        stored = co_await m_repository.createSourceAnnotation(m_sourceID, selection.pageNumber, selection.text, color,
                                                              locator);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        // Takes the provisional entry out of the current list rather than restoring the earlier
        // one, which would undo whatever changed during the request.
        setAnnotations(withoutAnnotation(m_annotations, pid));
        m_pendingContextIDs.remove(pid);
        m_draftContextIDs.remove(pid);
        // If the highlight was withdrawn meanwhile, the failed request has left nothing to delete,
        // so the mark is dropped as well.
        m_cancelledPendingContextIDs.remove(pid);
        setReaderError(failureLine(failure));
        storeAnnotationsInCache();
        co_return std::nullopt;
    }
    const SourceAnnotation created = *stored;
    if (asQuestionContext && m_cancelledPendingContextIDs.contains(pid)) {
        // Withdrawn while the request ran: never shown, and deleted again on the backend.
        m_cancelledPendingContextIDs.remove(pid);
        m_pendingContextIDs.remove(pid);
        m_draftContextIDs.remove(pid);
        setAnnotations(withoutAnnotation(m_annotations, pid));
        storeAnnotationsInCache();
        // Detached because the caller need not wait for the clean-up. The backend's id is used, as
        // the provisional one means nothing there.
        async::detach(deleteWithdrawnHighlight(created.id));
        co_return std::nullopt;
    }
    // Read again after the await, since the list may have gained, lost or moved entries. The
    // provisional id finds the entry to replace.
    list = m_annotations;
    if (const qsizetype i = indexOfAnnotation(list, pid); i >= 0)
        list[i] = created;
    if (asQuestionContext) {
        m_pendingContextIDs.remove(pid);
        m_draftContextIDs.remove(pid);
        // The draft moves from the provisional id to the stored one, so a later withdrawal finds
        // it. This happens before the list is set, so that slots see both in agreement.
        m_draftContextIDs.insert(created.id);
    }
    readertext::sortAnnotations(list);
    setAnnotations(list);
    setFocusedAnnotationID(created.id);
    // A highlight that was stored clears whatever earlier error was still showing.
    if (m_readerError)
        setReaderError(std::nullopt);
    storeAnnotationsInCache();
    co_return created;
}

QCoro::Task<void> SourceReaderModel::deleteWithdrawnHighlight(QUuid annotationID)
{
    // Best effort: a failure here is not the learner's concern.
    co_await m_repository.deleteSourceAnnotation(m_sourceID, annotationID);
}

QCoro::Task<void> SourceReaderModel::updateAnnotation(SourceAnnotation annotation, std::optional<SourceAnnotationColor> color,
                                                      std::optional<QString> comment)
{
    using namespace sourcereadermodel_detail;
    // Only the id of the passed annotation is used; the edit starts from the model's current
    // version. An empty color or comment leaves that part unchanged, and an unknown id does
    // nothing.
    const qsizetype index = indexOfAnnotation(m_annotations, annotation.id);
    if (index < 0)
        co_return;
    const SourceAnnotation previous = m_annotations.at(index);
    // Trimmed before it is cut, so surrounding blanks do not use up commentLimit, and cut by
    // graphemes, so no visible character is split. A blank comment is sent as empty text, unlike
    // an absent one, which is no change.
    std::optional<QString> prepared;
    if (comment)
        prepared = text::graphemePrefix(text::trimmed(*comment), commentLimit);
    SourceAnnotation updated = previous;
    if (color)
        updated.color = *color;
    if (prepared)
        updated.comment = prepared;
    QList<SourceAnnotation> list = m_annotations;
    list[index] = updated;
    setAnnotations(list);
    storeAnnotationsInCache();

    const QUuid id = annotation.id;
    const QUuid change = QUuid::createUuid();
    // With change A and then B on one highlight, A's reply finds B's token here and leaves the
    // list alone, whichever reply comes first. deleteAnnotation uses the same map, so a deletion
    // also overrides a running update.
    m_latestHighlightChange.insert(id, change);
    const QPointer<SourceReaderModel> self(this);
    std::optional<SourceAnnotation> reply;
    std::exception_ptr failure;
    try {
        reply = co_await m_repository.updateSourceAnnotation(m_sourceID, id, color, prepared);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Only the latest change of this highlight may apply its reply or its rollback.
    if (m_latestHighlightChange.value(id) != change)
        co_return;
    // Only running changes stay in the map. For an id that is absent, value() gives a null id,
    // which cannot equal a created one.
    m_latestHighlightChange.remove(id);
    list = m_annotations;
    // Looked up again because entries may have moved. A highlight that has left the list meanwhile
    // is not brought back.
    const qsizetype at = indexOfAnnotation(list, id);
    if (at >= 0)
        list[at] = failure ? previous : *reply;
    setAnnotations(list);
    if (failure)
        setReaderError(failureLine(failure));
    storeAnnotationsInCache();
}

QCoro::Task<void> SourceReaderModel::deleteAnnotation(SourceAnnotation annotation)
{
    using namespace sourcereadermodel_detail;
    // The index is remembered as the place to restore the highlight to if the backend refuses.
    const qsizetype index = indexOfAnnotation(m_annotations, annotation.id);
    if (index < 0)
        co_return;
    QList<SourceAnnotation> list = m_annotations;
    list.removeAt(index);
    setAnnotations(list);
    storeAnnotationsInCache();

    const QUuid id = annotation.id;
    const QUuid change = QUuid::createUuid();
    // Takes over from any update still running on this highlight, whose late reply then finds
    // another token and ends without effect.
    m_latestHighlightChange.insert(id, change);
    const QPointer<SourceReaderModel> self(this);
    std::exception_ptr failure;
    try {
        co_await m_repository.deleteSourceAnnotation(m_sourceID, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (m_latestHighlightChange.value(id) != change)
        co_return;
    m_latestHighlightChange.remove(id);
    // The highlight left the list and the cache before the request, so success needs nothing more.
    if (!failure)
        co_return;
    list = m_annotations;
    // The list may have shrunk meanwhile: with index 4 and two entries left, the highlight goes
    // back in at position 2, the end.
    list.insert(std::min<qsizetype>(index, list.size()), annotation);
    setAnnotations(list);
    setReaderError(failureLine(failure));
    storeAnnotationsInCache();
}

// ---- Question context -----------------------------------------------------------------------------

void SourceReaderModel::pruneWithdrawnSelections()
{
    // An entry exactly as old as the lifetime is dropped, which matches the strict comparison in
    // hasWithdrawnSelection.
    const auto cutoff = m_clock.now() - std::chrono::duration_cast<ContinuousClock::Duration>(withdrawnSelectionLifetime);
    m_withdrawnSelections.removeIf([cutoff](const auto& it) { return it.value() <= cutoff; });
}

bool SourceReaderModel::hasWithdrawnSelection(const SourceReaderSelection& selection) const
{
    // Only looks: it neither uses up the withdrawal nor prunes, so it checks the age itself and an
    // expired entry still in the map counts as absent.
    const auto it = m_withdrawnSelections.constFind(readertext::QuestionContextSelectionKey::of(selection));
    return it != m_withdrawnSelections.constEnd()
           && m_clock.now() - it.value() < std::chrono::duration_cast<ContinuousClock::Duration>(withdrawnSelectionLifetime);
}

QCoro::Task<std::optional<SourceAnnotation>> SourceReaderModel::ensureQuestionContextHighlight(SourceReaderSelection selection)
{
    // Pruning comes first, so that a withdrawal from long ago does not block a new question on the
    // same passage.
    pruneWithdrawnSelections();
    // Handles a withdrawal that arrived before the highlight was asked for. Removing it uses it
    // up: this call creates nothing, the next one for the same selection goes ahead.
    if (m_withdrawnSelections.remove(readertext::QuestionContextSelectionKey::of(selection)))
        co_return std::nullopt;
    for (const SourceAnnotation& a : m_annotations) {
        if (a.color == SourceAnnotationColor::green && readertext::annotationMatchesSelection(a, selection)) {
            // Copied because focusAnnotation signals, and a slot that changes the list would leave
            // the loop's reference dangling.
            const SourceAnnotation reused = a;
            focusAnnotation(reused);
            co_return reused;
        }
    }
    co_return co_await createAnnotation(std::move(selection), SourceAnnotationColor::green, true);
}

QCoro::Task<void> SourceReaderModel::removeDraftQuestionContext(SourceReaderSelection selection,
                                                                std::optional<QUuid> annotationID)
{
    // The id is tried first, then the selection. The second way matters when the caller still
    // holds a provisional id that has since been replaced by the stored one.
    std::optional<SourceAnnotation> target;
    if (annotationID)
        for (const SourceAnnotation& a : m_annotations)
            if (a.id == *annotationID) {
                target = a;
                break;
            }
    if (!target)
        for (const SourceAnnotation& a : m_annotations)
            if (a.color == SourceAnnotationColor::green && m_draftContextIDs.contains(a.id)
                && readertext::annotationMatchesSelection(a, selection)) {
                target = a;
                break;
            }
    if (!target) {
        // Withdrawn before any highlight existed; remembered for a short while only.
        pruneWithdrawnSelections();
        // ensureQuestionContextHighlight looks for this key, so a request for the highlight that
        // comes late creates nothing.
        m_withdrawnSelections.insert(readertext::QuestionContextSelectionKey::of(selection), m_clock.now());
        co_return;
    }
    // The highlight is no draft, or already belongs to a question, so removing the context must
    // not delete it.
    if (!m_draftContextIDs.contains(target->id))
        co_return;
    if (m_pendingContextIDs.contains(target->id)) {
        // The backend's id is not known yet, so nothing can be deleted there. The mark tells
        // createAnnotation to do so when its reply comes; until then the id stays in the draft and
        // pending sets.
        m_cancelledPendingContextIDs.insert(target->id);
        setAnnotations(sourcereadermodel_detail::withoutAnnotation(m_annotations, target->id));
        if (m_focusedAnnotationID == target->id)
            setFocusedAnnotationID(std::nullopt);
        storeAnnotationsInCache();
        co_return;
    }
    // Done before the await, after which the model may be gone. If the deletion fails, the
    // highlight returns to the list but no longer counts as a draft.
    m_draftContextIDs.remove(target->id);
    co_await deleteAnnotation(*target);
}

// ---- Search ---------------------------------------------------------------------------------------

void SourceReaderModel::restartSearch()
{
    // Stops a search that has not begun, and the new generation disowns one already running on a
    // worker.
    m_searchTimer.cancel();
    ++m_searchGeneration;
    const QString trimmed = text::trimmed(m_searchQuery);
    // Counted in graphemes after trimming: " a " is one and goes idle, while "ab" is searched. A
    // character made of several code units still counts as one.
    if (text::graphemeCount(trimmed) < 2) {
        setSearchResults({}, std::nullopt, SourceReaderSearchState::idle());
        return;
    }
    // Earlier results stay in place while the new search waits, and are replaced when it reports.
    assign(m_searchState, SourceReaderSearchState::searching(), &SourceReaderModel::searchChanged);
    const QPointer<SourceReaderModel> self(this);
    // Each change of the query cancels this timer and sets a new one, so fast typing leads to one
    // search after searchDelay and not one per key.
    m_searchTimer = m_clock.schedule(std::chrono::duration_cast<ContinuousClock::Duration>(searchDelay), [self, trimmed] {
        if (self)
            self->runSearch(trimmed);
    });
}

void SourceReaderModel::toggleSidebar(SourceReaderSidebarMode mode)
{
    // The open mode closes and any other takes its place. Opening search also repeats the query,
    // over whatever content is there now.
    setActiveSidebar(m_activeSidebar == mode ? std::nullopt : std::optional(mode));
    if (mode == SourceReaderSidebarMode::search && m_activeSidebar)
        restartSearch();
}

void SourceReaderModel::selectSearchResult(qsizetype index)
{
    // An index from a list that has since become shorter is ignored.
    if (index < 0 || index >= m_searchResults.size())
        return;
    assign(m_selectedSearchResultIndex, std::optional(index), &SourceReaderModel::searchChanged);
    setSelectedPage(m_searchResults.at(index).pageNumber);
}

void SourceReaderModel::moveSearchSelection(int step)
{
    const qsizetype count = m_searchResults.size();
    if (count == 0)
        return;
    // With nothing selected, the start is placed so that the first step lands on an end. For 5
    // results, +1 goes from -1 to 0, and -1 goes from 0 to -1, which wraps to 4.
    const qsizetype current = m_selectedSearchResultIndex ? *m_selectedSearchResultIndex : (step < 1 ? 0 : -1);
    // In C++ a negative number keeps its sign under %, hence the added count: -1 % 5 is -1, plus 5
    // is 4. From index 4 a step of +1 gives 5, which wraps to 0.
    selectSearchResult((((current + step) % count) + count) % count);
}

void SourceReaderModel::runSearch(const QString& trimmedQuery)
{
    const SourceReaderContent* content = loadedContent();
    if (!content)
        return; // stays searching until a load restarts it
    if (contentKind() != SourceKind::pdf) {
        const auto apply = [this](const QList<SourceReaderSearchResult>& results) {
            setSearchResults(results, results.isEmpty() ? std::nullopt : std::optional<qsizetype>(0),
                             SourceReaderSearchState::ready());
        };
        // The sum is in UTF-16 units, which is cheap to get and exact enough to choose between
        // searching here and on a worker.
        qsizetype length = 0;
        for (const SourceReaderSection& section : content->sections)
            length += section.text.size();
        if (length <= workerSearchLength) {
            apply(readertext::searchSections(content->sections, trimmedQuery));
            return;
        }
        // A long text with a common word takes seconds to search: on a worker, which gets copies
        // (the texts share their storage with the content). Only the search last started counts.
        auto* watcher = new QFutureWatcher<QList<SourceReaderSearchResult>>(this);
        // The generation is captured by value when the search starts. A new query or new content
        // raises the member, and the late result is then dropped.
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, apply, generation = m_searchGeneration] {
            watcher->deleteLater();
            if (generation == m_searchGeneration && watcher->isFinished())
                apply(watcher->result());
        });
        // Set after the connection is made, because a future that finishes at once could otherwise
        // signal before anyone listens.
        watcher->setFuture(QtConcurrent::run([sections = content->sections, query = trimmedQuery] {
            return readertext::searchSections(sections, query);
        }));
        return;
    }
    // Page texts stored by an earlier applySearchResults let later searches run without the PDF
    // view.
    const QMap<qint64, QString> pages = m_cache.entry(m_sourceID).pdfPageText;
    if (pages.isEmpty())
        return; // the PDF view's own report ends this search
    applySearchResults(readertext::searchPages(pages, trimmedQuery), pages);
}

void SourceReaderModel::applySearchResults(const QList<SourceReaderSearchResult>& results,
                                           const QMap<qint64, QString>& pageTexts)
{
    if (contentKind() != SourceKind::pdf)
        return;
    // Kept for the next search and for pageForPassage, which looks for quotes in these texts.
    editEntry([&](auto& e) { e.pdfPageText = pageTexts; });
    std::optional<qsizetype> index;
    // Keeps the selected position as far as the new results allow: with 3 results, a former index
    // of 7 becomes 2, and no selection becomes 0. A search over sections starts at 0 instead.
    if (!results.isEmpty())
        index = std::min<qsizetype>(results.size() - 1, m_selectedSearchResultIndex.value_or(0));
    setSearchResults(results, index, SourceReaderSearchState::ready());
}

void SourceReaderModel::focusCitation(const SourceAnswerCitation& citation)
{
    newNavigationRequest();
    // Page and label are chosen separately: a locator with a page but no label supplies the page,
    // and the label then comes from the citation itself.
    const bool locatorPage = citation.locator && citation.locator->pageNumber;
    const bool locatorLabel = citation.locator && citation.locator->sectionLabel;
    setSelectedPage(pageForPassage(locatorPage ? citation.locator->pageNumber : citation.pageNumber,
                                   locatorLabel ? citation.locator->sectionLabel : citation.sectionLabel,
                                   citation.quoteText));
    setFocus(std::nullopt, std::nullopt, citation);
}

qint64 SourceReaderModel::pageForPassage(std::optional<qint64> page, const std::optional<QString>& sectionLabel,
                                         const QString& quote) const
{
    // Goes from the surest hint to the weakest: a positive page number, the section label, the
    // quote in the PDF text, the quote in the sections, and finally page 1. The result is at least
    // 1 as long as the stored page keys are.
    if (page && *page > 0)
        return *page;
    const SourceReaderContent* content = loadedContent();
    // Sections count as pages from 1, so the section at index 0 is page 1. With equal labels the
    // first section wins.
    if (sectionLabel && content)
        for (qsizetype i = 0; i < content->sections.size(); ++i)
            if (content->sections.at(i).label == *sectionLabel)
                return i + 1;
    // A blank quote identifies no place, so the text searches below are skipped.
    if (readertext::normalizedSelectionText(quote).isEmpty())
        return 1;
    const QMap<qint64, QString> pages = m_cache.entry(m_sourceID).pdfPageText;
    // QMap runs through its keys in ascending order, so a quote that occurs several times leads to
    // its lowest page.
    for (auto it = pages.constBegin(); it != pages.constEnd(); ++it)
        if (readertext::locatePassage(quote, it.value()))
            return it.key();
    if (content)
        for (qsizetype i = 0; i < content->sections.size(); ++i)
            if (readertext::locatePassage(quote, content->sections.at(i).text))
                return i + 1;
    return 1;
}

} // namespace tovan
