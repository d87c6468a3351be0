// A large drop through the upload model: FILES files of MEGABYTES MB each (100 of 10 by default)
// are validated, read and uploaded to the stand-in (tovan-standin in a process of its own, so its
// work and the sources it keeps cost this process nothing) through the real client and source
// repository. A 1 ms timer on the main
// thread measures the longest gap between its ticks (goal: none over 16 ms), and the resident set
// is sampled during the run (goal: it grows by at most 3 × the file size + 20 MB, since at most
// three files are held at once, and never past 50 MB at the default size). Prints figures only.
//
//   bench_source_upload [FILES] [MEGABYTES]
//   bench_source_upload rewritten [FILES] [MEGABYTES]   (10 of 10 by default)
//
// "rewritten" drops files that three other threads rewrite in place, one version and then another
// of the same size, for as long as they are uploaded, paired with a drop of the same files left
// still: each row that says "uploaded" is checked against what the stand-in received (downloaded
// through its signed link). Goal: no row uploaded with a mix of both versions; each either failed
// saying the file changed while it was read, or sent one version whole.

#include "BenchTiming.h"
#include "FileRewriter.h"
#include "TestAwait.h"
#include "foundation/FreedMemory.h"
#include "backend/RailwayAPIClient.h"
#include "backend/repositories/RailwaySourceRepository.h"
#include "foundation/Async.h"
#include "sources/model/SourceUploadModel.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tovan;

namespace {

// Resident set size in bytes, from /proc.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

// Nanoseconds this thread has waited on a run queue for a processor, from /proc.
qint64 runQueueWaitNs()
{
    QFile schedstat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!schedstat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = schedstat.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

struct Reply {
    QByteArray body;
    QByteArray location;
};

Reply send(QNetworkAccessManager& network, const QByteArray& method, const QString& url, const QByteArray& body = {})
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("apikey", "standin-publishable-key");
    if (!body.isEmpty())
        request.setRawHeader("Content-Type", "application/json");
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out{reply->readAll(), reply->rawHeader("Location")};
    reply->deleteLater();
    return out;
}

// The stand-in's sign-in as the app walks it: the authorize page, "Continue", the code exchange.
QString signIn(const QString& base)
{
    QNetworkAccessManager network;
    const QByteArray verifier = "bench-verifier-0123456789abcdefghijklmnopqrstuvwxyz";
    const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const Reply page = send(network, "GET", base + QStringLiteral("/auth/v1/authorize?provider=google&redirect_to=tovan%3A%2F%2Fauth-callback"
                                                                  "&code_challenge=") + challenge + QStringLiteral("&code_challenge_method=s256"));
    static const QRegularExpression attempt(QStringLiteral("name=\"attempt\" value=\"([^\"]+)\""));
    const QString id = attempt.match(QString::fromUtf8(page.body)).captured(1);
    const Reply redirect = send(network, "GET", base + QStringLiteral("/auth/v1/authorize/continue?attempt=") + id);
    const QString code = QUrlQuery(QUrl::fromEncoded(redirect.location)).queryItemValue(QStringLiteral("code"));
    const QJsonObject exchange{{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), QString::fromLatin1(verifier)}};
    const Reply token = send(network, "POST", base + QStringLiteral("/auth/v1/token?grant_type=pkce"), QJsonDocument(exchange).toJson());
    return QJsonDocument::fromJson(token.body).object().value(QStringLiteral("access_token")).toString();
}

QCoro::Task<QString> fixedToken(QString token) { co_return token; }

// How the rows of one drop ended.
struct Outcome {
    int whole = 0;    // uploaded, and the stand-in holds one version of the file whole
    int mixed = 0;    // uploaded, and what it holds is neither version
    int changed = 0;  // failed, saying the file changed while it was read
    int failed = 0;   // failed otherwise
    QString firstError;
    double ms = 0;
};

Outcome drop(const QList<QUrl>& urls, const std::shared_ptr<RailwaySourceRepository>& repository, const QUuid& workspace,
             const QList<QByteArray>& versions)
{
    BackgroundActivityManager manager;
    auto model = SourceUploadModel::make(workspace, repository, &manager);
    QElapsedTimer wall;
    wall.start();
    test::awaitTask(model->addFiles(urls), 120000);
    Outcome outcome;
    outcome.ms = wall.nsecsElapsed() / 1e6;
    QNetworkAccessManager network;
    for (const SourceUploadCandidate& c : model->candidates()) {
        if (c.state == SourceUploadState::uploaded && c.sourceID) {
            const QUrl link = test::awaitTask(repository->fetchSignedSourceURL(*c.sourceID));
            const QByteArray held = send(network, "GET", link.toString()).body;
            ++(versions.contains(held) ? outcome.whole : outcome.mixed);
        } else if (c.error && c.error->contains(QLatin1String("changed while it was read"))) {
            ++outcome.changed;
        } else {
            ++outcome.failed;
            if (outcome.firstError.isEmpty())
                outcome.firstError = c.error.value_or(QString());
        }
    }
    return outcome;
}

void print(const char* what, const Outcome& o, qsizetype files)
{
    std::printf("%s: %d of %lld uploaded whole, %d uploaded mixed (goal 0), %d failed saying the file changed while it "
                "was read, %d failed otherwise%s, in %.0f ms\n",
                what, o.whole, qlonglong(files), o.mixed, o.changed, o.failed,
                o.firstError.isEmpty() ? "" : qPrintable(QStringLiteral(" (\"%1\")").arg(o.firstError)), o.ms);
}

} // namespace

int main(int argc, char** argv)
{
    memory::handBackLargeBlocks(); // as the application's main() does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool rewritten = argc > 1 && QByteArray(argv[1]) == "rewritten";
    const int first = rewritten ? 2 : 1;
    const int files = argc > first ? std::max(1, atoi(argv[first])) : rewritten ? 10 : 100;
    const qint64 megabytes = argc > first + 1 ? std::max(1, atoi(argv[first + 1])) : 10;

    QTemporaryDir dir;
    const QString readyFile = dir.filePath(QStringLiteral("standin-url"));
    QProcess standin;
    standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    standin.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/standin/tovan-standin"),
                  {QStringLiteral("--ready-file"), readyFile});
    QElapsedTimer waiting;
    waiting.start();
    while (!QFile::exists(readyFile) && waiting.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QFile readyText(readyFile);
    if (!readyText.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    const QString base = QString::fromUtf8(readyText.readAll()).trimmed();
    const QString access = signIn(base);
    if (access.isEmpty()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }

    QList<QUrl> urls;
    QList<QByteArray> paths;
    for (int i = 0; i < files; ++i) {
        QFile f(dir.filePath(QStringLiteral("lecture-%1.pdf").arg(i, 3, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
        // Real bytes, not a sparse file: reading them is part of the work.
        const QByteArray chunk(1024 * 1024, 'x');
        for (qint64 m = 0; m < megabytes; ++m)
            f.write(chunk);
        urls.append(QUrl::fromLocalFile(f.fileName()));
        paths.append(QFile::encodeName(f.fileName()));
    }

    RailwayAPIClient client(QUrl(base), RailwayAPIClient::makeSession(),
                            RailwayClientIdentity{QStringLiteral("macos"), QStringLiteral("0.1.0"), QStringLiteral("1")},
                            [access] { return fixedToken(access); }, [access] { return fixedToken(access); });
    auto repository = std::make_shared<RailwaySourceRepository>(client, true);
    // The seeded workspace "Cell Biology" (tools/standin/seed/README.md).
    const QUuid workspace = QUuid::fromString(QStringLiteral("5eed0002-0000-4000-8000-000000000001"));

    if (rewritten) {
        const QByteArray still(qsizetype(megabytes) << 20, 'x');
        const QByteArray other(qsizetype(megabytes) << 20, 'y');
        print("files left still", drop(urls, repository, workspace, {still}), files);
        Outcome changing;
        {
            // Three writers, as many as the files read at once, each over a third of the files.
            std::vector<std::unique_ptr<test::FileRewriter>> writers;
            for (int w = 0; w < 3; ++w) {
                QList<QByteArray> share;
                for (qsizetype i = w; i < paths.size(); i += 3)
                    share.append(paths.at(i));
                if (!share.isEmpty())
                    writers.push_back(std::make_unique<test::FileRewriter>(share, still, other));
            }
            changing = drop(urls, repository, workspace, {still, other});
        }
        print("files rewritten while read", changing, files);
        standin.terminate();
        standin.waitForFinished(5000);
        return 0;
    }

    BackgroundActivityManager manager;
    auto model = SourceUploadModel::make(workspace, repository, &manager);

    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    qint64 longestGapAtMs = 0;
    int gapsOver16 = 0;
    // The main thread's processor time between two ticks: what it did itself, however long the
    // machine kept it waiting.
    double tickCpu = 0;
    double longestGapCpuMs = 0;
    qint64 tickQueued = 0;
    double longestGapQueuedMs = 0;
    double longestBusyMs = 0;
    qint64 longestBusyAtMs = 0;
    qint64 peakResident = 0;
    QElapsedTimer wall;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.nsecsElapsed();
        const double cpu = benchtiming::threadCpuMs();
        const double busy = cpu - tickCpu;
        tickCpu = cpu;
        const qint64 queued = runQueueWaitNs();
        const double queuedMs = (queued - tickQueued) / 1e6;
        tickQueued = queued;
        if (gap > 16'000'000)
            ++gapsOver16;
        if (gap > longestGapNs) {
            longestGapNs = gap;
            longestGapAtMs = wall.elapsed();
            longestGapCpuMs = busy;
            longestGapQueuedMs = queuedMs;
        }
        if (busy > longestBusyMs) {
            longestBusyMs = busy;
            longestBusyAtMs = wall.elapsed();
        }
        sinceTick.restart();
        peakResident = std::max(peakResident, residentBytes());
    });

    const qint64 residentBefore = residentBytes();
    wall.start();
    sinceTick.start();
    tickCpu = benchtiming::threadCpuMs();
    tickQueued = runQueueWaitNs();
    ticker.start();
    bool done = false;
    QObject owner;
    async::start(&owner, model->addFiles(urls), [&] { done = true; }, [&](std::exception_ptr) { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();

    int uploaded = 0;
    for (const SourceUploadCandidate& c : model->candidates())
        uploaded += c.state == SourceUploadState::uploaded ? 1 : 0;
    const double growthMB = double(peakResident - residentBefore) / (1024.0 * 1024.0);
    const double allowedMB = 3.0 * megabytes + 20.0;
    std::printf("%d of %d files of %lld MB uploaded in %.0f ms\n", uploaded, files, megabytes, wall.nsecsElapsed() / 1e6);
    std::printf("longest main-thread gap: %.1f ms at %lld ms (goal: at most 16 ms), of it %.1f ms the main thread's "
                "processor time and %.1f ms waiting for a processor; %d gaps over 16 ms\n",
                longestGapNs / 1e6, longestGapAtMs, longestGapCpuMs, longestGapQueuedMs, gapsOver16);
    std::printf("longest main-thread work between two ticks: %.1f ms of processor time at %lld ms\n", longestBusyMs,
                longestBusyAtMs);
    std::printf("peak resident growth: %.1f MB (goal: at most %.0f MB)\n", growthMB, allowedMB);

    model.reset();
    standin.terminate();
    standin.waitForFinished(5000);
    return 0;
}
