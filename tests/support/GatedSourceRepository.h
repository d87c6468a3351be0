#pragma once

#include "backend/repositories/SourceRepository.h"
#include "foundation/Async.h"
#include "foundation/UuidText.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

namespace tovan::test {

// A source repository whose replies the test releases one by one, in any order: every call is
// recorded ("process <id> force", "link <source> <notebook>", …) and waits at its own gate until
// released with a value or an error. With `autoRelease` on, calls answer at once with the value
// set for them (or the default one).
class GatedSourceRepository : public SourceRepository {
public:
    struct Gate {
        QString call;
        bool released = false;
        std::exception_ptr error;
        std::shared_ptr<void> value; // the reply, when one was given
        async::Wakeup wake;
    };

    bool autoRelease = false;
    mutable QStringList calls;
    mutable QList<std::shared_ptr<Gate>> gates;

    // Replies used when a gate is released without a value, and by autoRelease.
    SourceDetail detail;
    QList<SourcePrinciple> principles;
    SourceNotebookSummary notebook;
    // Calls that fail when they answer by themselves (autoRelease), by call text.
    QHash<QString, std::exception_ptr> failures;

    int pending() const
    {
        int n = 0;
        for (const auto& g : gates)
            n += g->released ? 0 : 1;
        return n;
    }
    // Releases the first waiting gate of `call`; false when there is none.
    bool release(const QString& call, std::exception_ptr error = nullptr, std::shared_ptr<void> value = nullptr)
    {
        for (const auto& g : gates) {
            if (!g->released && g->call == call) {
                g->released = true;
                g->error = error;
                g->value = std::move(value);
                Q_EMIT g->wake.fire();
                return true;
            }
        }
        return false;
    }
    // Ends every call still waiting at its gate with TaskCancelledError and lets the callers run, so
    // that none is left suspended (or resumes later, after its test) when the test ends.
    void cancelWaitingAndSettle()
    {
        for (const auto& g : gates) {
            if (!g->released) {
                g->released = true;
                g->error = std::make_exception_ptr(TaskCancelledError());
                Q_EMIT g->wake.fire();
            }
        }
        settle();
    }
    template <typename T> bool releaseWith(const QString& call, T value)
    {
        return release(call, nullptr, std::make_shared<T>(std::move(value)));
    }

    // A released gate resumes its call from the event loop: these release and let the callers run.
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    bool releaseAndSettle(const QString& call, std::exception_ptr error = nullptr)
    {
        const bool released = release(call, error);
        settle();
        return released;
    }
    template <typename T> bool releaseAndSettleWith(const QString& call, T value)
    {
        const bool released = releaseWith(call, std::move(value));
        settle();
        return released;
    }

    static QString id(const QUuid& uuid) { return uuid::lower(uuid); }

    QCoro::Task<SourceProcessingResponse> processSource(QUuid sourceID, bool force, std::stop_token stop) const override
    {
        co_await pass(QStringLiteral("process ") + id(sourceID) + (force ? QStringLiteral(" force") : QString()), stop);
        SourceProcessingResponse r;
        r.contractVersion = QStringLiteral("source-ingestion-v1");
        r.sourceId = sourceID;
        r.extractionReady = true;
        co_return r;
    }
    QCoro::Task<void> linkSourceToNotebook(QUuid sourceID, QUuid notebookID, std::stop_token stop) const override
    {
        co_await pass(QStringLiteral("link ") + id(sourceID) + QStringLiteral(" ") + id(notebookID), stop);
    }
    QCoro::Task<void> unlinkSourceFromNotebook(QUuid sourceID, QUuid notebookID, std::stop_token stop) const override
    {
        co_await pass(QStringLiteral("unlink ") + id(sourceID) + QStringLiteral(" ") + id(notebookID), stop);
    }
    QCoro::Task<SourceDetail> fetchSourceDetail(QUuid sourceID, std::stop_token stop) const override
    {
        auto value = co_await pass(QStringLiteral("detail ") + id(sourceID), stop);
        co_return value ? *std::static_pointer_cast<SourceDetail>(value) : detail;
    }
    QCoro::Task<QList<SourcePrinciple>> generateTopicPrinciples(QUuid sourceID, QUuid topicID,
                                                                std::stop_token stop) const override
    {
        auto value = co_await pass(QStringLiteral("principles ") + id(sourceID) + QStringLiteral(" ") + id(topicID), stop);
        co_return value ? *std::static_pointer_cast<QList<SourcePrinciple>>(value) : principles;
    }
    QCoro::Task<SourceNotebookSummary> createTopicNotebook(QUuid sourceID, QUuid topicID,
                                                           std::stop_token stop) const override
    {
        auto value = co_await pass(QStringLiteral("notebook ") + id(sourceID) + QStringLiteral(" ") + id(topicID), stop);
        co_return value ? *std::static_pointer_cast<SourceNotebookSummary>(value) : notebook;
    }

    // Not used by these screens.
    QCoro::Task<SourceDirectorySnapshot> fetchWorkspaceSources(QUuid, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<SourceDirectoryItem> uploadSourceFile(QByteArray, QString, QString, QUuid, QUuid,
                                                      std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<SourceDirectoryItem> importSourceURL(QString, QUuid, QUuid, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<QList<QUuid>> deleteSources(QList<QUuid>, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<SourceReaderContent> fetchSourceContent(QUuid, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<QUrl> fetchSignedSourceURL(QUuid, std::stop_token) const override { throw std::logic_error("not used"); }
    QCoro::Task<QList<SourceAnnotation>> fetchSourceAnnotations(QUuid, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<SourceAnnotation> createSourceAnnotation(QUuid, qint64, QString, SourceAnnotationColor,
                                                         std::optional<SourceAnnotationLocator>,
                                                         std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<SourceAnnotation> updateSourceAnnotation(QUuid, QUuid, std::optional<SourceAnnotationColor>,
                                                         std::optional<QString>, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<void> deleteSourceAnnotation(QUuid, QUuid, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<QList<SourceQuestionAnchor>> fetchSourceQuestions(QUuid, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<QList<SourceAnswerCitation>> fetchSourceCitations(QUuid, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }

private:
    // Records the call, then waits at its gate (or answers at once with autoRelease).
    QCoro::Task<std::shared_ptr<void>> pass(QString call, std::stop_token stop) const
    {
        calls.append(call);
        if (autoRelease) {
            if (failures.contains(call))
                std::rethrow_exception(failures.value(call));
            co_return std::shared_ptr<void>();
        }
        auto gate = std::make_shared<Gate>();
        gate->call = call;
        gates.append(gate);
        std::stop_callback onStop(stop, [gate] {
            QMetaObject::invokeMethod(&gate->wake, &async::Wakeup::fire, Qt::QueuedConnection);
        });
        while (!gate->released && !stop.stop_requested())
            co_await qCoro(&gate->wake, &async::Wakeup::fire);
        if (!gate->released)
            throw TaskCancelledError();
        if (gate->error)
            std::rethrow_exception(gate->error);
        co_return gate->value;
    }
};

} // namespace tovan::test
