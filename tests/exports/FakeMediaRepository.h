#pragma once

#include "backend/client/RailwayExportCalls.h"
#include "backend/repositories/WorkspaceMediaRepository.h"
#include "exports/model/ExportDestinationChoosing.h"
#include "foundation/Async.h"
#include "foundation/SignalAwait.h"
#include "foundation/UuidText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>


#include <memory>

namespace tovan::test::exports {

// A media repository whose calls wait at their own gates until the test answers them. Every call
// is recorded ("options", "guide", "deck") with its request; a stop request ends a waiting call
// with TaskCancelledError, as the client does.
class FakeMediaRepository final : public WorkspaceMediaRepository {
public:
    struct Gate {
        QString call;
        std::optional<StudyGuideExportRequest> guide;
        std::optional<AnkiExportRequest> deck;
        bool released = false;
        bool stopped = false;
        std::exception_ptr error;
        std::optional<WorkspaceExportOptions> options;
        QByteArray fileBytes = "exported bytes";
        bool fileMissing = false; // the download's file is gone before the job copies it
        async::Wakeup wake;
    };
    mutable QList<std::shared_ptr<Gate>> gates;

    int waiting(const QString& call = {}) const
    {
        int n = 0;
        for (const auto& g : gates)
            n += (!g->released && (call.isEmpty() || g->call == call)) ? 1 : 0;
        return n;
    }
    std::shared_ptr<Gate> firstWaiting(const QString& call) const
    {
        for (const auto& g : gates)
            if (!g->released && g->call == call)
                return g;
        return nullptr;
    }
    bool answerOptions(WorkspaceExportOptions options)
    {
        const auto g = firstWaiting("options");
        if (!g)
            return false;
        g->options = std::move(options);
        open(*g);
        return true;
    }
    bool answerFile(const QString& call, QByteArray bytes = "exported bytes", bool fileMissing = false)
    {
        const auto g = firstWaiting(call);
        if (!g)
            return false;
        g->fileBytes = std::move(bytes);
        g->fileMissing = fileMissing;
        open(*g);
        return true;
    }
    bool fail(const QString& call, std::exception_ptr error)
    {
        const auto g = firstWaiting(call);
        if (!g)
            return false;
        g->error = std::move(error);
        open(*g);
        return true;
    }
    // Ends every waiting call, so no frame is left suspended after a test.
    void cancelWaiting()
    {
        for (const auto& g : gates)
            if (!g->released) {
                g->error = std::make_exception_ptr(TaskCancelledError());
                open(*g);
            }
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    QCoro::Task<WorkspaceExportOptions> fetchExportOptions(QUuid, std::stop_token stop) const override
    {
        auto gate = add("options");
        co_await pass(gate, stop);
        co_return *gate->options;
    }
    QCoro::Task<DownloadedExport> downloadStudyGuide(QUuid, StudyGuideExportRequest request, std::stop_token stop) const override
    {
        auto gate = add("guide");
        gate->guide = request;
        co_await pass(gate, stop);
        DownloadedExport d = park(gate->fileBytes, QStringLiteral("tovan-study-guide.pdf"));
        if (gate->fileMissing)
            QFile::remove(d.temporaryFileURL.toLocalFile());
        co_return d;
    }
    QCoro::Task<DownloadedExport> downloadAnkiDeck(QUuid, AnkiExportRequest request, std::stop_token stop) const override
    {
        auto gate = add("deck");
        gate->deck = request;
        co_await pass(gate, stop);
        co_return park(gate->fileBytes, QStringLiteral("tovan.apkg"));
    }

    // A downloaded file in a folder of its own under the parking folder, as the client leaves it.
    static DownloadedExport park(const QByteArray& bytes, const QString& name)
    {
        const QString folder = exportParkingFolder() + u'/' + uuid::upper(uuid::make());
        QDir().mkpath(folder);
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        DownloadedExport d;
        d.temporaryFileURL = QUrl::fromLocalFile(file.fileName());
        d.filename = name;
        d.mimeType = QStringLiteral("application/octet-stream");
        return d;
    }

private:
    static void open(Gate& g)
    {
        g.released = true;
        Q_EMIT g.wake.fire();
    }
    std::shared_ptr<Gate> add(const QString& call) const
    {
        auto gate = std::make_shared<Gate>();
        gate->call = call;
        gates.append(gate);
        return gate;
    }
    static QCoro::Task<void> pass(std::shared_ptr<Gate> gate, std::stop_token stop)
    {
        std::stop_callback onStop(stop, [gate] {
            if (gate->released)
                return;
            gate->released = true;
            gate->stopped = true;
            gate->error = std::make_exception_ptr(TaskCancelledError());
            // Queued: never resume the waiting frame from inside request_stop().
            QMetaObject::invokeMethod(&gate->wake, [gate] { Q_EMIT gate->wake.fire(); }, Qt::QueuedConnection);
        });
        if (!gate->released)
            co_await async::signalled(&gate->wake, &async::Wakeup::fire);
        if (gate->error)
            std::rethrow_exception(gate->error);
    }
};

// A chooser that answers at once with the next queued place (nothing when the queue is empty) and
// records what it was asked.
class FakeDestinationChooser final : public ExportDestinationChoosing {
public:
    QList<std::optional<QString>> answers;
    QList<QPair<QString, QString>> asked; // suggested name, extension

    QCoro::Task<std::optional<QString>> destination(QString suggestedName, QString extension) override
    {
        asked.append({suggestedName, extension});
        co_return answers.isEmpty() ? std::optional<QString>() : answers.takeFirst();
    }
};

} // namespace tovan::test::exports
