/*
 * Answers source repository calls from scripts that a test sets up, with no server behind them. A
 * test gives a channel a standing answer or error, or queues a held reply, before the code under
 * test makes its call. An override notes its arguments where there is a log for them, takes the
 * next script from its channel and hands it to a coroutine that waits, throws or returns. Held
 * replies are finished through the pointer the test kept, or together by failHeld(). Uploads and
 * link imports pass through one more step, which tracks overlap and fills in a missing id or
 * title.
 */
#pragma once

#include "backend/repositories/SourceRepository.h"
#include "foundation/Async.h"

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace tovan::test {

// One scripted reply: a value or an error, optionally held back until the test releases it.
template <typename T> struct Scripted {
    // Either this or the error has to be set by the time the reply is played, since playing
    // dereferences the value unchecked.
    std::optional<T> value;
    std::exception_ptr error;
    bool held = false;
    async::Wakeup wakeup;

    void succeed(T v)
    {
        // Stored before the release, because firing the wakeup can resume the waiting call, which
        // reads it.
        value = std::move(v);
        release();
    }
    template <typename E> void fail(E e)
    {
        error = std::make_exception_ptr(std::move(e));
        release();
    }
    void release()
    {
        // Cleared before the signal goes out, so that a script released ahead of its call is
        // played without waiting for a signal that has already passed.
        held = false;
        Q_EMIT wakeup.fire();
    }
};

// The pointer is taken by value so that the coroutine frame keeps the script and its wakeup alive
// while it waits, even if the test drops its own pointer.
template <typename T> QCoro::Task<T> playScripted(std::shared_ptr<Scripted<T>> s)
{
    if (s->held)
        co_await qCoro(&s->wakeup, &async::Wakeup::fire);
    // An error wins over a value, so a standing error takes effect although next() copies the
    // standing answer as well.
    if (s->error)
        std::rethrow_exception(s->error);
    co_return *s->value;
}

// The replies of one operation: queued scripts first, then the standing answer.
template <typename T> struct Channel {
    T answer{};
    std::exception_ptr answerError;
    std::deque<std::shared_ptr<Scripted<T>>> queue;
    int calls = 0;

    // Queued scripts go out in the order they were held, one per call. With replies a and b held,
    // three calls get a, b and then a fresh copy of the standing answer, and the count is 3. A
    // later change of the answer does not reach copies already handed out.
    std::shared_ptr<Scripted<T>> next()
    {
        ++calls;
        if (!queue.empty()) {
            auto s = queue.front();
            queue.pop_front();
            return s;
        }
        auto s = std::make_shared<Scripted<T>>();
        s->value = answer;
        s->error = answerError;
        return s;
    }
    // A reply the test answers later.
    std::shared_ptr<Scripted<T>> hold()
    {
        auto s = std::make_shared<Scripted<T>>();
        s->held = true;
        queue.push_back(s);
        heldReplies.push_back(s);
        return s;
    }
    // Fails every reply still held, so that no call is left waiting when the test ends.
    void failHeld()
    {
        // The list is emptied before the loop, since failing a reply can resume code that holds
        // another and so appends to it. A held script that no call has taken stays in the queue
        // with its error, so the next call would get the cancellation.
        for (const std::weak_ptr<Scripted<T>>& weak : std::exchange(heldReplies, {}))
            if (const auto s = weak.lock(); s && s->held)
                s->fail(TaskCancelledError());
    }
    std::vector<std::weak_ptr<Scripted<T>>> heldReplies;
    template <typename E> void failWith(E e) { answerError = std::make_exception_ptr(std::move(e)); }
};

// Lets operations without a result use the same templates, as there is no std::optional<void>;
// discard() drops it again.
struct Done {};

struct CreateCall {
    QUuid sourceID;
    qint64 page = 0;
    QString text;
    SourceAnnotationColor color = SourceAnnotationColor::yellow;
    std::optional<SourceAnnotationLocator> locator;
};
// Filled by position in uploadSourceFile(), so field order matters: swapping the two strings or
// the two ids here would still compile.
struct UploadCall {
    QByteArray bytes;
    QString fileName;
    QString mimeType;
    QUuid workspaceID;
    QUuid operationID;
};
struct LinkCall {
    QString link;
    QUuid workspaceID;
    QUuid operationID;
};
struct UpdateCall {
    QUuid annotationID;
    std::optional<SourceAnnotationColor> color;
    std::optional<QString> comment;
};

// A source repository whose replies the test scripts; it records what was asked.
class FakeSourceRepository final : public SourceRepository {
public:
    // Mutable, like the logs below, because the overridden methods are const and yet a call
    // changes its channel.
    mutable Channel<SourceReaderContent> content;
    mutable Channel<QUrl> signedURL;
    mutable Channel<QList<SourceAnnotation>> annotations;
    mutable Channel<QList<SourceQuestionAnchor>> questions;
    mutable Channel<QList<SourceAnswerCitation>> citations;
    mutable Channel<SourceAnnotation> created;
    mutable Channel<SourceAnnotation> updated;
    mutable Channel<Done> deleted;
    mutable QList<CreateCall> createCalls;
    mutable QList<UpdateCall> updateCalls;
    mutable QList<QUuid> deleteCalls;
    // Source creation and deletion: a created source without an id takes the operation id, and one
    // without a title the file name (or the link).
    mutable Channel<SourceDirectoryItem> uploads;
    mutable Channel<SourceDirectoryItem> links;
    mutable Channel<QList<QUuid>> deletions;
    mutable QList<UploadCall> uploadCalls;
    mutable QList<LinkCall> linkCalls;
    mutable QList<QList<QUuid>> deletionCalls;
    // The workspace's source list and processing requests.
    mutable Channel<SourceDirectorySnapshot> directories;
    mutable QList<QUuid> directoryCalls;
    mutable Channel<SourceProcessingResponse> processings;
    mutable QList<std::pair<QUuid, bool>> processCalls;
    // Creation calls not answered yet, and the most there ever were at once.
    mutable int openCreations = 0;
    mutable int mostOpenCreations = 0;

    int readCalls() const
    {
        return content.calls + signedURL.calls + annotations.calls + questions.calls + citations.calls;
    }

    // The stop token is ignored here and in the other overrides, so a stop request does not end a
    // held reply; the test has to finish it.
    QCoro::Task<SourceReaderContent> fetchSourceContent(QUuid, std::stop_token) const override
    {
        return playScripted(content.next());
    }
    QCoro::Task<QUrl> fetchSignedSourceURL(QUuid, std::stop_token) const override { return playScripted(signedURL.next()); }
    QCoro::Task<QList<SourceAnnotation>> fetchSourceAnnotations(QUuid, std::stop_token) const override
    {
        return playScripted(annotations.next());
    }
    QCoro::Task<QList<SourceQuestionAnchor>> fetchSourceQuestions(QUuid, std::stop_token) const override
    {
        return playScripted(questions.next());
    }
    QCoro::Task<QList<SourceAnswerCitation>> fetchSourceCitations(QUuid, std::stop_token) const override
    {
        return playScripted(citations.next());
    }
    QCoro::Task<SourceAnnotation> createSourceAnnotation(QUuid sourceID, qint64 page, QString text,
                                                         SourceAnnotationColor color,
                                                         std::optional<SourceAnnotationLocator> locator,
                                                         std::stop_token) const override
    {
        // Noted in a plain function and not in the coroutine, so the entry is there as soon as the
        // call is made, even while its reply is held.
        createCalls.append({sourceID, page, text, color, locator});
        return playScripted(created.next());
    }
    QCoro::Task<SourceAnnotation> updateSourceAnnotation(QUuid, QUuid annotationID,
                                                         std::optional<SourceAnnotationColor> color,
                                                         std::optional<QString> comment, std::stop_token) const override
    {
        updateCalls.append({annotationID, color, comment});
        return playScripted(updated.next());
    }
    QCoro::Task<void> deleteSourceAnnotation(QUuid, QUuid annotationID, std::stop_token) const override
    {
        deleteCalls.append(annotationID);
        return discard(playScripted(deleted.next()));
    }

    QCoro::Task<SourceDirectorySnapshot> fetchWorkspaceSources(QUuid workspaceID, std::stop_token) const override
    {
        directoryCalls.append(workspaceID);
        return playScripted(directories.next());
    }
    QCoro::Task<SourceProcessingResponse> processSource(QUuid sourceID, bool force, std::stop_token) const override
    {
        processCalls.append({sourceID, force});
        return playScripted(processings.next());
    }

    // Not used by the reader.
    QCoro::Task<SourceDirectoryItem> uploadSourceFile(QByteArray bytes, QString fileName, QString mimeType,
                                                      QUuid workspaceID, QUuid operationID, std::stop_token) const override
    {
        uploadCalls.append({bytes, fileName, mimeType, workspaceID, operationID});
        return creation(uploads.next(), operationID, fileName);
    }
    QCoro::Task<SourceDirectoryItem> importSourceURL(QString link, QUuid workspaceID, QUuid operationID,
                                                     std::stop_token) const override
    {
        linkCalls.append({link, workspaceID, operationID});
        return creation(links.next(), operationID, link);
    }
    QCoro::Task<QList<QUuid>> deleteSources(QList<QUuid> ids, std::stop_token) const override
    {
        deletionCalls.append(ids);
        return playScripted(deletions.next());
    }
    QCoro::Task<SourceDetail> fetchSourceDetail(QUuid, std::stop_token) const override { return unused<SourceDetail>(); }
    QCoro::Task<void> linkSourceToNotebook(QUuid, QUuid, std::stop_token) const override { return discard(unused<Done>()); }
    QCoro::Task<void> unlinkSourceFromNotebook(QUuid, QUuid, std::stop_token) const override { return discard(unused<Done>()); }
    QCoro::Task<QList<SourcePrinciple>> generateTopicPrinciples(QUuid, QUuid, std::stop_token) const override { return unused<QList<SourcePrinciple>>(); }
    QCoro::Task<SourceNotebookSummary> createTopicNotebook(QUuid, QUuid, std::stop_token) const override { return unused<SourceNotebookSummary>(); }

private:
    QCoro::Task<SourceDirectoryItem> creation(std::shared_ptr<Scripted<SourceDirectoryItem>> script, QUuid operationID,
                                              QString title) const
    {
        // A QCoro task starts running when it is created, so overlap counts from the call and not
        // from the await. Two held uploads give 2 open and a peak of 2; answering one leaves 1
        // open and the peak at 2.
        ++openCreations;
        mostOpenCreations = std::max(mostOpenCreations, openCreations);
        // Counting down in a destructor covers a scripted error thrown out of the co_await as well
        // as a normal return. It refers to the repository's own counter, so the repository must
        // outlive the task.
        struct Closing {
            int& open;
            ~Closing() { --open; }
        } closing{openCreations};
        SourceDirectoryItem item = co_await playScripted(std::move(script));
        if (item.id.isNull())
            item.id = operationID;
        if (item.title.isEmpty())
            item.title = title;
        co_return item;
    }
    // The co_return is never reached but makes this a coroutine, so the error is kept in the task
    // and reaches whoever awaits it instead of being thrown at the call.
    template <typename T> static QCoro::Task<T> unused()
    {
        throw TovanError(QStringLiteral("not used by the reader"));
        co_return T{};
    }
    static QCoro::Task<void> discard(QCoro::Task<Done> task) { co_await std::move(task); }
};

} // namespace tovan::test
