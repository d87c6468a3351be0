/*
 * Lets a test decide when and how source fetches finish. Each workspace fetch adds a record to
 * `fetches` and suspends on that record's own signal; the test finds it by index and calls answer,
 * which stores the result and wakes it. The reader's content has a simpler gate, a flag and one
 * shared signal. The records are mutable because the repository's methods are const.
 */
#pragma once

#include "GatedSourceRepository.h"

#include "contracts/sources/SourceReaderContent.h"

#include <QDateTime>

namespace tovan::test {

// The workspace-sources fetch held until the test answers it; a fetch that `outlivesCancel`
// keeps waiting after its stop request, so a late answer can be tried. Saved highlights answer
// at once with a fresh id.
class CompanionRepository : public GatedSourceRepository {
public:
    // Shared by the list, the waiting coroutine and its stop callback, so it outlives whichever of
    // them ends first.
    struct Fetch {
        QUuid workspaceID;
        bool answered = false;
        bool cancelled = false;
        std::optional<SourceDirectorySnapshot> reply;
        std::exception_ptr error;
        async::Wakeup wake;
    };
    bool outlivesCancel = false;
    // What a reader model loads: the content (none: the load fails), the signed link, no layers.
    std::optional<SourceReaderContent> content;
    // Keeps the content fetch waiting until `releaseContent` (a source still opening).
    bool holdsContent = false;
    mutable async::Wakeup contentWake;
    // The flag is cleared before the signal: the waiting fetch checks it again on waking and would
    // go back to sleep if it were still set.
    void releaseContent()
    {
        holdsContent = false;
        Q_EMIT contentWake.fire();
    }
    QUrl signedURL{QStringLiteral("https://files.example/source.pdf?sig=1")};
    mutable QList<std::shared_ptr<Fetch>> fetches;
    mutable QList<SourceAnnotation> created;

    QCoro::Task<SourceDirectorySnapshot> fetchWorkspaceSources(QUuid workspaceID, std::stop_token stop) const override
    {
        auto fetch = std::make_shared<Fetch>();
        fetch->workspaceID = workspaceID;
        // `outlivesCancel` is read once, as the fetch starts, so set it before the call. The empty
        // token chosen for it never reports a stop.
        fetches.append(fetch);
        // One wake-up path per fetch: a late answer to a fetch that outlives its cancel wakes it alone.
        const std::stop_token watched = outlivesCancel ? std::stop_token() : stop;
        // The callback runs inside request_stop, so the wake-up is queued and the coroutine
        // resumes from the event loop instead of within the caller's cancel.
        std::stop_callback onStop(watched, [fetch] {
            QMetaObject::invokeMethod(&fetch->wake, &async::Wakeup::fire, Qt::QueuedConnection);
        });
        while (!fetch->answered && !watched.stop_requested())
            co_await qCoro(&fetch->wake, &async::Wakeup::fire);
        // An answer wins over a stop: if both came before the coroutine resumed, the reply or
        // error is still delivered.
        if (!fetch->answered) {
            fetch->cancelled = true;
            throw TaskCancelledError();
        }
        if (fetch->error)
            std::rethrow_exception(fetch->error);
        co_return *fetch->reply;
    }
    // `index` counts the fetches in the order they were made and must exist already. A given error
    // takes precedence over the items.
    void answer(int index, QList<SourceDirectoryItem> items, std::exception_ptr error = nullptr) const
    {
        auto& fetch = fetches[index];
        SourceDirectorySnapshot snapshot;
        snapshot.contractVersion = QStringLiteral("source-ingestion-v1");
        snapshot.workspaceID = fetch->workspaceID;
        snapshot.sources = std::move(items);
        fetch->reply = snapshot;
        fetch->error = error;
        // Set after the result and before the signal, since the coroutine may resume within fire
        // and reads all of it at once.
        fetch->answered = true;
        Q_EMIT fetch->wake.fire();
        settle();
    }
    QCoro::Task<SourceReaderContent> fetchSourceContent(QUuid, std::stop_token) const override;
    QCoro::Task<QUrl> fetchSignedSourceURL(QUuid, std::stop_token) const override;
    QCoro::Task<QList<SourceAnnotation>> fetchSourceAnnotations(QUuid, std::stop_token) const override;
    QCoro::Task<QList<SourceQuestionAnchor>> fetchSourceQuestions(QUuid, std::stop_token) const override;
    QCoro::Task<QList<SourceAnswerCitation>> fetchSourceCitations(QUuid, std::stop_token) const override;
    QCoro::Task<SourceAnnotation> createSourceAnnotation(QUuid sourceID, qint64 page, QString text,
                                                         SourceAnnotationColor color,
                                                         std::optional<SourceAnnotationLocator> locator,
                                                         std::stop_token) const override
    {
        SourceAnnotation a;
        a.id = QUuid::createUuid();
        a.sourceID = sourceID;
        a.pageNumber = page;
        a.selectedText = text;
        a.color = color;
        a.locator = locator;
        a.createdAt = QDateTime::currentDateTimeUtc();
        // The id is random, so a test reads it from this list.
        created.append(a);
        co_return a;
    }
};


inline QCoro::Task<SourceReaderContent> CompanionRepository::fetchSourceContent(QUuid, std::stop_token) const
{
    // A stop request does not end this wait, only releaseContent does. `content` is read
    // afterwards, so a test may set it while the fetch is held.
    while (holdsContent)
        co_await qCoro(&contentWake, &async::Wakeup::fire);
    if (!content)
        throw TovanError(QStringLiteral("The source could not be opened."));
    co_return *content;
}
inline QCoro::Task<QUrl> CompanionRepository::fetchSignedSourceURL(QUuid, std::stop_token) const
{
    co_return signedURL;
}
inline QCoro::Task<QList<SourceAnnotation>> CompanionRepository::fetchSourceAnnotations(QUuid, std::stop_token) const
{
    co_return QList<SourceAnnotation>();
}
inline QCoro::Task<QList<SourceQuestionAnchor>> CompanionRepository::fetchSourceQuestions(QUuid, std::stop_token) const
{
    co_return QList<SourceQuestionAnchor>();
}
inline QCoro::Task<QList<SourceAnswerCitation>> CompanionRepository::fetchSourceCitations(QUuid, std::stop_token) const
{
    co_return QList<SourceAnswerCitation>();
}

} // namespace tovan::test
