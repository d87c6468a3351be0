/*
 * Drives the add-sources sheet: files and links become rows in one list, requests run as
 * coroutines, and each outcome is written back to the row found by its id. Files pass from
 * validation into a shared queue of upload slots, then through a read, an upload and a second
 * check of the file; links go straight to the repository. The files of one batch share a card that
 * is updated as they end and closed after the last. Rows and cards may change during any wait, so
 * they are looked up again afterwards rather than kept by pointer.
 */
#include "sources/model/SourceUploadModel.h"

#include "backend/repositories/SourceRepository.h"
#include "foundation/Async.h"
#include "foundation/ErrorDescription.h"
#include "foundation/LocalFile.h"
#include "foundation/UuidText.h"
#include "foundation/VisibleControls.h"
#include "sources/model/YouTubeHosts.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace tovan {

namespace sourceUploadModelDetail {

QString trimmed(const QString& text) { return text.trimmed(); }

BackgroundActivityProgress progressOf(qsizetype done, qsizetype total) { return {qint64(done), qint64(total)}; }

// A file's bytes (with the file they came from, still open), or why they could not be had;
// nothing is thrown across the worker thread.
struct FileRead {
    localFile::Contents contents;
    std::exception_ptr error;
};

QFuture<FileRead> readOffTheMainThread(const ValidatedSourceFile& file)
{
    // The job takes its own copy of the file description, so it does not depend on the caller's
    // reference while it runs.
    return QtConcurrent::run([file] {
        FileRead r;
        try {
            r.contents = file.readContents();
        } catch (...) {
            r.error = std::current_exception();
        }
        return r;
    });
}

// Why the file read no longer holds what was sent, if it does not.
QFuture<std::exception_ptr> checkOffTheMainThread(const ValidatedSourceFile& file, localFile::Contents contents)
{
    // The contents move into the job, so what was read stays alive until the comparison is done.
    return QtConcurrent::run([file, contents = std::move(contents)] {
        try {
            file.checkUnchanged(contents);
            // A null exception pointer tests false, which readAndSend takes as "unchanged".
            return std::exception_ptr();
        } catch (...) {
            return std::current_exception();
        }
    });
}

} // namespace sourceUploadModelDetail

// The candidates of one file batch and its card.
struct SourceUploadModel::Batch {
    // Filled once by uploadFiles and not changed after; uploadOne takes the card's total from its
    // size.
    QSet<QUuid> ids;
    std::optional<BackgroundActivityHandle> handle;
};

// The public operations begin with shared_from_this, which throws std::bad_weak_ptr unless a
// shared pointer already owns the model. Creating it through make_shared meets that condition.
std::shared_ptr<SourceUploadModel> SourceUploadModel::make(QUuid workspaceID,
                                                           std::shared_ptr<const SourceRepository> repository,
                                                           BackgroundActivityManager* backgroundActivities)
{
    return std::make_shared<SourceUploadModel>(Passkey{}, workspaceID, std::move(repository), backgroundActivities);
}

SourceUploadModel::SourceUploadModel(Passkey, QUuid workspaceID, std::shared_ptr<const SourceRepository> repository,
                                     BackgroundActivityManager* backgroundActivities)
    : m_workspaceID(workspaceID), m_repository(std::move(repository)), m_backgroundActivities(backgroundActivities)
{
    Q_ASSERT(m_repository);
}

SourceUploadModel::~SourceUploadModel() = default;

void SourceUploadModel::setUrlText(const QString& text)
{
    // Setting the same text again returns before the link message is cleared, so a refusal stays
    // up until the text really differs.
    if (text == m_urlText)
        return;
    m_urlText = text;
    Q_EMIT urlTextChanged();
    setLinkMessage(std::nullopt);
}

// Looks at the whole list, so a file still waiting for a slot counts as uploading, and so does a
// link. addURL relies on this to hold back a second link.
bool SourceUploadModel::isUploading() const
{
    for (const SourceUploadCandidate& c : m_candidates)
        if (c.state == SourceUploadState::uploading)
            return true;
    return false;
}

QList<SourceUploadCandidate> SourceUploadModel::readyCandidates() const
{
    QList<SourceUploadCandidate> ready;
    for (const SourceUploadCandidate& c : m_candidates)
        if (c.state == SourceUploadState::uploaded && c.sourceID)
            ready.append(c);
    return ready;
}

QList<SourceProcessingInput> SourceUploadModel::processingInputs() const
{
    QList<SourceProcessingInput> inputs;
    // readyCandidates lets through only rows that have a sourceID, so it can be dereferenced here
    // without a test.
    for (const SourceUploadCandidate& c : readyCandidates())
        inputs.append(SourceProcessingInput{*c.sourceID, c.title});
    return inputs;
}

// --- files

QCoro::Task<void> SourceUploadModel::addFiles(QList<QUrl> urls)
{
    const auto self = shared_from_this();
    QList<ValidatedSourceFile> valid;
    QStringList failures;
    bool unsupported = false;
    // A refused file does not stop the others: of three files with one refused, two go on to
    // uploadFiles.
    for (const QUrl& url : urls) {
        try {
            valid.append(ValidatedSourceFile::validate(url));
        } catch (const SourceFileValidationError& e) {
            // Or-ed in, so a later failure of another kind does not undo it.
            unsupported |= e.kind() == SourceFileValidationError::Kind::unsupported;
            failures.append(e.message());
        } catch (...) {
            // A file that is gone (or not on this computer) says so: its type was never the matter.
            failures.append(errorDescription(std::current_exception()));
        }
    }
    // One message stands for the whole pick. An unsupported type wins wherever it came in the
    // list, otherwise the first failure is shown. A pick without failures clears the message left
    // by an earlier one.
    if (unsupported)
        setValidationMessage(SourceFileValidationError::description(SourceFileValidationError::Kind::unsupported));
    else if (!failures.isEmpty())
        setValidationMessage(failures.first());
    else
        setValidationMessage(std::nullopt);
    co_await uploadFiles(std::move(valid));
}

QCoro::Task<void> SourceUploadModel::uploadFiles(QList<ValidatedSourceFile> files)
{
    // When every file was refused there is nothing to send, and neither a row nor a card appears.
    if (files.isEmpty())
        co_return;
    // uploadOne and readAndSend take no reference of their own. This one stays in the frame while
    // they are awaited below and keeps the model alive for them.
    const auto self = shared_from_this();
    auto batch = std::make_shared<Batch>();
    // Keeps the order of `files`, so ids.at(i) below belongs to files.at(i). The batch's set has
    // no order and serves for membership and the total.
    QList<QUuid> ids;
    for (const ValidatedSourceFile& file : files) {
        SourceUploadCandidate c;
        c.id = uuid::make();
        c.localURL = file.url;
        c.title = file.name;
        c.kind = file.kind;
        c.state = SourceUploadState::uploading;
        m_candidates.append(c);
        ids.append(c.id);
        batch->ids.insert(c.id);
    }
    Q_EMIT candidatesChanged();
    const qsizetype count = files.size();
    if (m_backgroundActivities) {
        const QString title = count == 1 ? QStringLiteral("Uploading source…")
                                         : QStringLiteral("Uploading %1 sources…").arg(count);
        batch->handle = m_backgroundActivities->begin(newActivityID(), title,
                                                      QStringLiteral("0 of %1 uploaded.").arg(count),
                                                      sourceUploadModelDetail::progressOf(0, count), presentationDelay);
    }
    // Every file starts at once; the upload slots let three through and keep the rest in order.
    std::vector<QCoro::Task<void>> children;
    children.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i)
        children.push_back(uploadOne(batch, ids.at(i), files.at(i)));
    // A QCoro task starts running when it is created, so by now all of them are under way and this
    // loop only collects them. Awaiting inside the loop above would send the files one after
    // another.
    for (QCoro::Task<void>& child : children)
        co_await std::move(child);
    if (batch->handle)
        finishUploadActivity(*batch->handle, batch->ids);
}

QCoro::Task<void> SourceUploadModel::uploadOne(std::shared_ptr<Batch> batch, QUuid candidateID, ValidatedSourceFile file)
{
    // Stays empty when the upload throws. That emptiness is what decides between setSucceeded and
    // setFailed below.
    std::optional<SourceDirectoryItem> source;
    QString failure;
    try {
        source = co_await readAndSend(file, candidateID);
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    // A row that has left the list has nowhere to put its result, and the card is left as it is.
    if (!candidate(candidateID))
        co_return;
    if (source)
        setSucceeded(candidateID, *source);
    else
        setFailed(candidateID, failure);
    // The manager is held through a QPointer, which turns null when the manager is destroyed. It
    // is tested again after the wait, although a handle exists.
    if (!batch->handle || !m_backgroundActivities)
        co_return;
    const std::optional<BackgroundActivity> activity = m_backgroundActivities->activity(*batch->handle);
    if (!activity || activity->state != BackgroundActivityState::inProgress)
        co_return;
    // Counts rows that have ended, failed ones included, and this file's own row was settled just
    // above. With one file uploaded, one failed and one still waiting, progress stands at 2 of 3.
    qsizetype done = 0;
    for (const SourceUploadCandidate& c : m_candidates)
        if (batch->ids.contains(c.id) && c.state != SourceUploadState::uploading)
            ++done;
    const qsizetype total = batch->ids.size();
    m_backgroundActivities->update(*batch->handle,
                                   {std::nullopt, QStringLiteral("%1 of %2 uploaded.").arg(done).arg(total),
                                    sourceUploadModelDetail::progressOf(done, total)});
}

// Reports failure by throwing; uploadOne and retry catch it and turn it into the row's error text.
QCoro::Task<SourceDirectoryItem> SourceUploadModel::readAndSend(ValidatedSourceFile file, QUuid operationID)
{
    // The slot must be held before the guard below exists, or an exception while waiting would
    // give back a slot that was never taken. Once taken, it covers the read, the upload, the
    // second check and any withdrawal.
    co_await acquireUploadSlot();
    // The slot is handed on however this ends.
    struct SlotRelease {
        SourceUploadModel* model;
        ~SlotRelease() { model->releaseUploadSlot(); }
    } release{this};
    sourceUploadModelDetail::FileRead read = co_await sourceUploadModelDetail::readOffTheMainThread(file);
    // The worker's exception comes out here, before anything has been sent.
    if (read.error)
        std::rethrow_exception(read.error);
    const SourceDirectoryItem source = co_await m_repository->uploadSourceFile(read.contents.bytes, file.name,
                                                                               file.mimeType, m_workspaceID, operationID);
    // The read was checked against the file, but a writer stopped across that check may have
    // gone on since: then what was sent was part one version, part the other, and the file read
    // again now holds something else. The source made of it is withdrawn and the upload fails as
    // one of a file that changed while it was read. Only a writer stopped across every check,
    // this last one too, goes unseen: what was sent is then what the file held at each of them.
    const std::exception_ptr changed =
        co_await sourceUploadModelDetail::checkOffTheMainThread(file, std::move(read.contents));
    // The deletion is awaited before the error is thrown on, so the row still reads as uploading
    // until the deletion has been answered.
    if (changed) {
        co_await withdraw(source.id);
        std::rethrow_exception(changed);
    }
    co_return source;
}

// A refused deletion leaves the source to the row's removal, which deletes under the same id.
QCoro::Task<void> SourceUploadModel::withdraw(QUuid sourceID)
{
    QList<QUuid> ids;
    ids.append(sourceID);
    // Nothing escapes from here, so the caller goes on to report the changed file and not the
    // failed deletion.
    try {
        co_await m_repository->deleteSources(std::move(ids));
    } catch (...) {
    }
}

QCoro::Task<void> SourceUploadModel::acquireUploadSlot()
{
    // m_inFlight counts slots taken. A file that has to wait does not add to it on waking, because
    // releaseUploadSlot hands over a slot that is already counted.
    if (m_inFlight < maximumUploadsInFlight) {
        ++m_inFlight;
        co_return;
    }
    // Both the queue and this frame hold the wakeup, so it outlives its removal from the queue and
    // is still there when the signal arrives.
    auto turn = std::make_shared<async::Wakeup>();
    m_waitingUploads.push_back(turn);
    co_await qCoro(turn.get(), &async::Wakeup::fire);
}

void SourceUploadModel::releaseUploadSlot()
{
    // The count falls only when nobody waits. With three files running and two waiting, the first
    // release wakes one and leaves the count at 3, so a newcomer cannot slip in ahead of the
    // queue.
    if (m_waitingUploads.empty()) {
        --m_inFlight;
        return;
    }
    // The slot passes straight to the next file in line.
    const std::shared_ptr<async::Wakeup> next = m_waitingUploads.front();
    m_waitingUploads.pop_front();
    // Queued, so the next upload resumes from the event loop and not inside the destructor of the
    // guard that is releasing the slot. The lambda's own copy keeps the wakeup alive until then.
    QMetaObject::invokeMethod(next.get(), [next] { Q_EMIT next->fire(); }, Qt::QueuedConnection);
}

void SourceUploadModel::finishUploadActivity(const BackgroundActivityHandle& handle, const QSet<QUuid>& batchIDs)
{
    if (!m_backgroundActivities)
        return;
    // A card that is gone or has already ended is left alone.
    const std::optional<BackgroundActivity> activity = m_backgroundActivities->activity(handle);
    if (!activity || activity->state != BackgroundActivityState::inProgress)
        return;
    QList<SourceUploadCandidate> batch;
    QList<SourceUploadCandidate> failed;
    qsizetype uploaded = 0;
    // The outcome is read from the rows as they stand now, so a row removed in the meantime is
    // left out of both the counts and the text.
    for (const SourceUploadCandidate& c : m_candidates) {
        if (!batchIDs.contains(c.id))
            continue;
        batch.append(c);
        if (c.state == SourceUploadState::uploaded)
            ++uploaded;
        else if (c.state == SourceUploadState::error)
            failed.append(c);
    }
    const qsizetype n = batch.size();
    // Full in all three outcomes, since it measures files that have ended, not files that
    // succeeded.
    const BackgroundActivityProgress progress = sourceUploadModelDetail::progressOf(n, n);
    // No failed row means success and no uploaded row means failure; a mix is a partial success.
    // Two uploaded and one failed gives "2 of 3 sources uploaded", with the failure named below
    // it.
    if (failed.isEmpty()) {
        m_backgroundActivities->finish(handle, BackgroundActivityState::success,
                                       n == 1 ? QStringLiteral("Source uploaded") : QStringLiteral("Sources uploaded"),
                                       n == 1 ? QStringLiteral("It’s ready to parse.") : QStringLiteral("They’re ready to parse."),
                                       progress);
    } else if (uploaded == 0) {
        m_backgroundActivities->finish(handle, BackgroundActivityState::failure,
                                       n == 1 ? QStringLiteral("Source upload failed") : QStringLiteral("Source uploads failed"),
                                       failureSummary(failed), progress);
    } else {
        m_backgroundActivities->finish(handle, BackgroundActivityState::partialSuccess,
                                       QStringLiteral("%1 of %2 sources uploaded").arg(uploaded).arg(n),
                                       failureSummary(failed), progress);
    }
}

QString SourceUploadModel::failureSummary(const QList<SourceUploadCandidate>& failed)
{
    // Calling first() on an empty list is not allowed, so that case gets a general sentence.
    if (failed.isEmpty())
        return QStringLiteral("A source could not be uploaded.");
    const SourceUploadCandidate& first = failed.first();
    // Names the first failure and only counts the others. Three failed files, the first titled
    // "a.pdf" with the error "Timed out", give "a.pdf: Timed out · 2 more failed."
    QString text = text::withControlsVisible(first.title) + QStringLiteral(": ") + first.error.value_or(QStringLiteral("Could not be uploaded."));
    if (failed.size() > 1)
        text += QStringLiteral(" · ") + QString::number(failed.size() - 1) + QStringLiteral(" more failed.");
    return text;
}

// --- links

SourceUploadModel::LinkClassification SourceUploadModel::classifyLink(const QString& text)
{
    static const QRegularExpression hasScheme(QStringLiteral("^https?://"));
    const QString address = hasScheme.match(text).hasMatch() ? text : QStringLiteral("https://") + text;
    const QUrl url(address);
    if (url.isValid() && !url.host().isEmpty()) {
        const QString host = url.host().toLower().remove(QStringLiteral("www."));
        for (const char* video : {youTubeHosts::shortLinkHost, youTubeHosts::mainHost, youTubeHosts::mobileHost,
                                  youTubeHosts::musicHost})
            if (host == QLatin1String(video))
                return {SourceKind::youtube, QStringLiteral("YouTube video")};
    }
    // Also the answer for text in which no host can be found; addURL runs linkRefusal before it
    // asks for a classification.
    return {SourceKind::website, QStringLiteral("Website")};
}

QString SourceUploadModel::unsupportedSchemeText()
{
    return QStringLiteral("Only web links can be added. Use an address that starts with http:// or https://.");
}

QString SourceUploadModel::missingHostText()
{
    return QStringLiteral("That link has no web address. Paste the whole address, such as example.com/page.");
}

std::optional<QString> SourceUploadModel::linkRefusal(const QString& text)
{
    // "name:" opens an explicit scheme when "//" follows, or when the name has no dot and what
    // follows is not a port: "file:/x", "javascript:…", "ftp://…". "example.com:8080" and
    // "localhost:3000" are bare addresses.
    static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):(.*)$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    // A port is digits up to the end or up to "/", "?" or "#": "3000/x" counts as one and "3000x"
    // does not.
    static const QRegularExpression port(QStringLiteral("^\\d+(?:[/?#].*)?$"), QRegularExpression::DotMatchesEverythingOption);
    // Assumes a bare address. It is replaced by the text itself when an explicit http or https
    // scheme is found, so the scheme is not doubled.
    QString address = QStringLiteral("https://") + text;
    const QRegularExpressionMatch match = schemePrefix.match(text);
    if (match.hasMatch()) {
        const QString scheme = match.captured(1).toLower();
        const QString rest = match.captured(2);
        const bool explicitScheme = rest.startsWith(QStringLiteral("//"))
                                    || (!scheme.contains(QLatin1Char('.')) && !port.match(rest).hasMatch());
        if (explicitScheme) {
            if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
                return unsupportedSchemeText();
            address = text;
        }
    }
    const QUrl url(address);
    // Reached with an allowed scheme as well: "http:page" passes the scheme test but has no host,
    // so it is refused here.
    if (!url.isValid() || url.host().isEmpty())
        return missingHostText();
    return std::nullopt;
}

QCoro::Task<void> SourceUploadModel::addURL()
{
    const auto self = shared_from_this();
    const QString text = sourceUploadModelDetail::trimmed(m_urlText);
    // While any row is uploading the request is dropped without a message, and the typed text
    // stays in the field.
    if (text.isEmpty() || isUploading())
        co_return;
    // A refusal leaves the text in place to be corrected and adds no row. Submitting the same text
    // again sets the same message, which setLinkMessage signals as a repeat.
    if (const std::optional<QString> refusal = linkRefusal(text)) {
        setLinkMessage(refusal);
        co_return;
    }
    const LinkClassification classification = classifyLink(text);
    SourceUploadCandidate c;
    c.id = uuid::make();
    c.sourceURL = text;
    c.title = classification.title;
    c.kind = classification.kind;
    c.state = SourceUploadState::uploading;
    const QUuid id = c.id;
    m_candidates.append(c);
    Q_EMIT candidatesChanged();
    // Emptied once the row exists and before the first wait. The request uses the local copy in
    // `text`, and the change also clears an earlier link message.
    setUrlText(QString());

    std::optional<BackgroundActivityHandle> handle;
    if (m_backgroundActivities)
        handle = m_backgroundActivities->begin(newActivityID(),
                                               classification.kind == SourceKind::youtube
                                                   ? QStringLiteral("Adding YouTube source…")
                                                   : QStringLiteral("Adding website source…"),
                                               QStringLiteral("Uploading to your workspace."), sourceUploadModelDetail::progressOf(0, 1),
                                               presentationDelay);
    // A link takes no upload slot, so it does not show in uploadsInFlight.
    std::optional<SourceDirectoryItem> source;
    QString failure;
    try {
        source = co_await m_repository->importSourceURL(text, m_workspaceID, id);
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    if (source)
        setSucceeded(id, *source);
    else
        setFailed(id, failure);
    if (!handle || !m_backgroundActivities)
        co_return;
    const std::optional<BackgroundActivity> activity = m_backgroundActivities->activity(*handle);
    if (!activity || activity->state != BackgroundActivityState::inProgress)
        co_return;
    // The card follows the request's own outcome and not the row, so it ends correctly even if the
    // row has gone.
    if (source)
        m_backgroundActivities->finish(*handle, BackgroundActivityState::success, QStringLiteral("Source uploaded"),
                                       QStringLiteral("It’s ready to parse."), sourceUploadModelDetail::progressOf(1, 1));
    else
        m_backgroundActivities->finish(*handle, BackgroundActivityState::failure, QStringLiteral("Source upload failed"),
                                       failure, sourceUploadModelDetail::progressOf(1, 1));
}

// --- retry and removal

QCoro::Task<void> SourceUploadModel::retry(SourceUploadCandidate given)
{
    const auto self = shared_from_this();
    if (given.state != SourceUploadState::error)
        co_return;
    // The caller's copy serves to name the row and to show that it had failed; what is sent comes
    // from the row itself.
    SourceUploadCandidate* row = candidate(given.id);
    if (!row)
        co_return;
    row->state = SourceUploadState::uploading;
    row->error.reset();
    // Copied because the row pointer may dangle once the signal's receivers or another operation
    // change the list. Nothing below uses `row`.
    const SourceUploadCandidate current = *row;
    Q_EMIT candidatesChanged();

    std::optional<SourceDirectoryItem> source;
    QString failure;
    try {
        if (current.localURL) {
            // The row keeps only the address of the file, so it is validated afresh; a file that
            // has since gone or become unsuitable fails here before anything is sent.
            const ValidatedSourceFile file = ValidatedSourceFile::validate(*current.localURL);
            // Goes out under the row's own id, as the failed attempt did, and waits for a slot
            // like any other file. A retry begins no card, so its result shows in the row alone.
            source = co_await readAndSend(file, current.id);
        } else if (current.sourceURL) {
            source = co_await m_repository->importSourceURL(*current.sourceURL, m_workspaceID, current.id);
        } else {
            // Thrown so that a row with neither file nor link ends in the catch below like any
            // other failure.
            throw SourceFileValidationError(SourceFileValidationError::Kind::unsupported);
        }
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    if (source)
        setSucceeded(current.id, *source);
    else
        setFailed(current.id, failure);
}

QCoro::Task<void> SourceUploadModel::remove(SourceUploadCandidate given)
{
    const auto self = shared_from_this();
    if (given.state == SourceUploadState::uploading)
        co_return;
    // The backend's id comes first. A failed row without one falls back to its own id, the
    // operation id its request was sent under.
    std::optional<QUuid> doomed = given.sourceID;
    if (!doomed && given.state == SourceUploadState::error)
        doomed = given.id;
    // With no id to delete there is nothing to ask of the backend, so the row simply goes.
    if (!doomed) {
        dropRow(given.id);
        co_return;
    }
    // The row is dropped only after the backend has deleted the source. Dropping it first would
    // lose the id needed for another try.
    try {
        QList<QUuid> ids;
        ids.append(*doomed);
        co_await m_repository->deleteSources(std::move(ids));
    } catch (...) {
        const QString text = errorDescription(std::current_exception());
        if (SourceUploadCandidate* row = candidate(given.id)) {
            // Even a row that had uploaded turns to error here, which takes it out of
            // readyCandidates. Its sourceID is untouched, so removing it again aims at the same
            // source.
            row->state = SourceUploadState::error;
            row->error = text;
            Q_EMIT candidatesChanged();
        }
        co_return;
    }
    dropRow(given.id);
}

// --- helpers

void SourceUploadModel::dropRow(const QUuid& id)
{
    // The signal is sent only when a row really went, so dropping an id that is no longer listed
    // is silent.
    if (m_candidates.removeIf([&](const SourceUploadCandidate& c) { return c.id == id; }) > 0)
        Q_EMIT candidatesChanged();
}

// The result points into m_candidates' own storage and holds only until the list is next changed.
// Use it before any wait, and look the row up again afterwards.
SourceUploadCandidate* SourceUploadModel::candidate(const QUuid& id)
{
    for (SourceUploadCandidate& c : m_candidates)
        if (c.id == id)
            return &c;
    return nullptr;
}

void SourceUploadModel::setSucceeded(const QUuid& id, const SourceDirectoryItem& source)
{
    SourceUploadCandidate* row = candidate(id);
    if (!row)
        return;
    // The backend's title replaces the provisional one, such as "Website" for a link or the file's
    // name.
    row->title = source.title;
    row->sourceID = source.id;
    row->state = SourceUploadState::uploaded;
    row->error.reset();
    Q_EMIT candidatesChanged();
}

void SourceUploadModel::setFailed(const QUuid& id, const QString& text)
{
    SourceUploadCandidate* row = candidate(id);
    if (!row)
        return;
    row->state = SourceUploadState::error;
    // Gives remove an id to delete. The row still stays out of readyCandidates, because that asks
    // for the uploaded state as well.
    row->sourceID = row->id;
    row->error = text;
    Q_EMIT candidatesChanged();
}

void SourceUploadModel::setValidationMessage(std::optional<QString> message)
{
    // An equal message counts as a repeat and sends its own signal, while clearing what is already
    // clear sends none.
    if (message == m_validationMessage) {
        if (message)
            Q_EMIT validationMessageRepeated();
        return;
    }
    m_validationMessage = std::move(message);
    Q_EMIT validationMessageChanged();
}

void SourceUploadModel::setLinkMessage(std::optional<QString> message)
{
    // Same rule as for the validation message. setUrlText calls this with no message on each real
    // change of text, which is silent when no refusal was showing.
    if (message == m_linkMessage) {
        if (message)
            Q_EMIT linkMessageRepeated();
        return;
    }
    m_linkMessage = std::move(message);
    Q_EMIT linkMessageChanged();
}

// Drawn separately from the row ids, because one card can stand for many rows.
QString SourceUploadModel::newActivityID() { return QStringLiteral("source-import.") + uuid::upper(uuid::make()); }

} // namespace tovan
