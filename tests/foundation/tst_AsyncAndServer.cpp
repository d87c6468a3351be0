/*
 * Drives coroutine waits on network replies, signals, a timer and stop tokens, and checks how each
 * one ends: with a result, with a typed error, or with nothing delivered. The network cases script
 * a local FakeHttpServer first, then start fetch() or waitOn() and turn the event loop until a
 * flag set by a callback or through an out pointer becomes true. The signal cases need no server:
 * they emit by hand and deliver posted events themselves, so that resumptions can be counted turn
 * by turn. A table of ready-made replies checks the mapping from Qt's error codes to
 * TransportError kinds without any transfer.
 */
#include "ErrorPrinting.h"
#include "FakeHttpServer.h"
#include "TestRegistry.h"

#include "foundation/Async.h"
#include "foundation/SignalAwait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using tovan::test::FakeHttpServer;
using tovan::test::FakeReply;

namespace {
// The arguments are taken by value because the frame outlives the calling expression: a reference
// to a temporary url would dangle after the first suspension. A stopped or failed transfer leaves
// through an exception at the co_await, so the body is read only after a wait that ended normally.
// A 500 answer counts as normal: its body is returned like any other.
QCoro::Task<QByteArray> fetch(QNetworkAccessManager* nam, QUrl url, std::stop_token stop, int timeoutMs = 0)
{
    QNetworkRequest request(url);
    // Zero leaves Qt's default, which is no transfer time-out at all.
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);
    // The frame owns the reply and deletes it on return and on exception alike. The reply is also
    // a child of the manager, so the manager has to outlive this frame; otherwise both would
    // delete it.
    std::unique_ptr<QNetworkReply> reply(nam->get(request));
    co_await async::finished(reply.get(), stop);
    co_return reply->readAll();
}

// The context object handed to async::start: once it is deleted, neither callback may run.
class Owner : public QObject {
};

// A reply that ended with `code`, with the status line of an answer before it or none.
class EndedReply : public QNetworkReply {
public:
    // The setters used here are protected in QNetworkReply, which is why a subclass is needed to
    // build a reply in a chosen end state.
    EndedReply(QNetworkReply::NetworkError code, std::optional<int> status)
    {
        setError(code, QStringLiteral("ended"));
        // Without a status the attribute stays unset, which is how a reply looks when no answer
        // began.
        if (status)
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, *status);
        setOpenMode(QIODevice::ReadOnly);
        // Only marks the state; no finished() signal is emitted, so the reply suits direct
        // inspection and not a wait.
        setFinished(true);
    }
    void abort() override {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

// Waits for a reply it does not own (its network manager does) and tells how the wait ended.
QCoro::Task<void> waitOn(QPointer<QNetworkReply> reply, std::optional<qint64> maximum, std::optional<TransportError::Kind>* kind,
                        bool* ended)
{
    // A normal end leaves `kind` empty. An exception of another type would skip `ended`, and the
    // test polling it would then fail by running out of time.
    try {
        // The pointer is read once, before suspending. Nothing after the wait touches the reply,
        // so it may be deleted meanwhile.
        co_await async::finished(reply.data(), {}, maximum);
    } catch (const TransportError& error) {
        *kind = error.kind();
    }
    *ended = true;
}
} // namespace

class AsyncAndServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverRecordsRequestsAndReusesConnections()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("GET", "/a", FakeReply::json(200, "{\"ok\":true}"));
        // Not tied to a path: "/other" has no route and so takes this queued answer, while "/a" is
        // served by its route.
        server.enqueue(FakeReply::text(500, "boom"));
        QNetworkAccessManager nam;
        QByteArray first, second;
        bool done = false;
        Owner owner;
        // The coroutine lambda captures nothing and receives all it needs as parameters, which are
        // copied into its frame. Captures would live in the temporary lambda, which is gone at the
        // end of this statement while the coroutine is still suspended.
        async::start(
            &owner,
            [](QNetworkAccessManager* n, QUrl a, QUrl b) -> QCoro::Task<std::pair<QByteArray, QByteArray>> {
                QByteArray x = co_await fetch(n, a, {});
                // Sent only once the first answer is complete, so the order of the recorded
                // requests is fixed.
                QByteArray y = co_await fetch(n, b, {});
                co_return std::pair{x, y};
            }(&nam, server.url(QStringLiteral("/a?x=%2B1")), server.url(QStringLiteral("/other"))),
            [&](std::pair<QByteArray, QByteArray> v) {
                first = v.first;
                second = v.second;
                done = true;
            },
            [&](std::exception_ptr) { done = true; });
        // Both callbacks set the flag, so a failed fetch shows as an empty body in the comparison
        // below instead of as a time-out here.
        QTRY_VERIFY(done);
        QCOMPARE(first, QByteArray("{\"ok\":true}"));
        QCOMPARE(second, QByteArray("boom"));
        QCOMPARE(server.requestCount(), 2);
        QCOMPARE(server.requests().at(0).path, QByteArray("/a"));
        // The query is recorded without its question mark and still percent-encoded: "%2B" has not
        // become "+".
        QCOMPARE(server.requests().at(0).query, QByteArray("x=%2B1"));
    }

    void resultIsDroppedWhenOwnerIsGone()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeReply slow = FakeReply::text(200, "late");
        slow.delayMs = 100;
        server.enqueue(slow);
        QNetworkAccessManager nam;
        bool delivered = false;
        auto* owner = new Owner;
        async::start(owner, fetch(&nam, server.url(QStringLiteral("/")), {}), [&](QByteArray) { delivered = true; },
                     [&](std::exception_ptr) { delivered = true; });
        // The loop has not turned since the start, so the answer cannot have been delivered yet.
        delete owner;
        // Three times the server's delay of 100 ms, long enough for a wrong delivery to show.
        QTest::qWait(300);
        QVERIFY(!delivered);
    }

    void stopAbortsAndServerSeesTheClose()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeReply stream = FakeReply::eventStream({{"event: a\ndata: {}\n\n", 0}});
        // The answer never completes, so the fetch can end only through its stop token.
        stream.holdOpen = true;
        server.enqueue(stream);
        QNetworkAccessManager nam;
        async::TaskSlot slot;
        // A ticket pairs a stop token, which goes to the work, with a token that tells whether
        // that work is still the slot's latest. The next begin() stops the former and outdates the
        // latter.
        auto ticket = slot.begin();
        bool cancelled = false;
        Owner owner;
        async::start(&owner, fetch(&nam, server.url(QStringLiteral("/stream")), ticket.stop), [](QByteArray) {},
                     [&](std::exception_ptr e) {
                         try {
                             std::rethrow_exception(e);
                         } catch (const TaskCancelledError&) {
                             // Only this type counts as a cancellation; with any other error the
                             // flag stays false and the poll below fails.
                             cancelled = true;
                         } catch (...) {
                         }
                     });
        // The request must have arrived before the stop, or the server would have no open exchange
        // to see closed.
        QVERIFY(server.waitForRequests(1));
        QTest::qWait(50);
        QVERIFY(slot.isCurrent(ticket.token));
        slot.begin(); // a new load supersedes the first
        QVERIFY(!slot.isCurrent(ticket.token));
        QTRY_VERIFY(cancelled);
        // The exception alone shows only that the wait ended; this shows that the connection was
        // given up too.
        QVERIFY(server.waitForClientClose());
    }

    // How a failed transfer is told apart: a transfer time-out is no cancellation, a refused
    // connection is no lost one.
    void transportFailures_data()
    {
        QTest::addColumn<bool>("slowServer"); // else nothing listens on the port
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<TransportError::Kind>("expected");
        QTest::newRow("transfer time-out") << true << 100 << TransportError::Kind::timedOut;
        QTest::newRow("refused connection") << false << 0 << TransportError::Kind::cannotConnectToHost;
    }
    void aBodyGrowingPastItsMaximumEndsTheWait()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        // Against the maximum of 2500 bytes, two pieces make 2000 and pass, and the third makes
        // 3000 and ends the wait. The pauses of 20 let the pieces arrive separately.
        FakeReply reply = FakeReply::eventStream({{QByteArray(1000, 'a'), 0}, {QByteArray(1000, 'b'), 20},
                                                 {QByteArray(1000, 'c'), 20}, {QByteArray(1000, 'd'), 20}});
        reply.chunkedEncoding = true; // no length announced: only the bytes tell
        reply.holdOpen = true;
        server.enqueue(reply);
        QNetworkAccessManager nam;
        std::optional<TransportError::Kind> kind;
        bool ended = false;
        QPointer<QNetworkReply> pending = nam.get(QNetworkRequest(server.url(QStringLiteral("/"))));
        // The returned task is dropped on purpose: a QCoro task starts at once and its frame runs
        // on without it. `kind` and `ended` must therefore stay alive until the wait has ended.
        waitOn(pending, 2500, &kind, &ended);
        QTRY_VERIFY(ended);
        QCOMPARE(kind, std::optional(TransportError::Kind::dataLengthExceedsMaximum));
        QVERIFY(server.waitForClientClose());
        // The manager still owns the reply; the QPointer makes this a harmless delete of null if
        // it has already gone.
        delete pending;
    }

    void aReplyDeletedWithItsManagerEndsTheWait()
    {
        // A network manager that goes away mid-request deletes its replies without "finished": the
        // waiting frame must still resume (and be freed) rather than stay suspended for ever.
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeReply reply = FakeReply::eventStream({{"partial", 0}});
        reply.holdOpen = true;
        server.enqueue(reply);
        auto* nam = new QNetworkAccessManager;
        std::optional<TransportError::Kind> kind;
        bool ended = false;
        waitOn(nam->get(QNetworkRequest(server.url(QStringLiteral("/")))), std::nullopt, &kind, &ended);
        QVERIFY(server.waitForRequests(1));
        delete nam;
        QTRY_VERIFY(ended);
        // The vanished manager is reported as a cancellation, not as a lost connection.
        QCOMPARE(kind, std::optional(TransportError::Kind::cancelled));
    }

    void anOwnedReplyOutlivedByNoManager()
    {
        // The manager deletes its replies when it goes: the owner must then hold none, not a
        // dangling pointer it would abort and delete again.
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeReply open = FakeReply::eventStream({{"partial", 0}});
        open.holdOpen = true;
        server.enqueue(open);
        auto* nam = new QNetworkAccessManager;
        async::OwnedReply reply(nam->get(QNetworkRequest(server.url(QStringLiteral("/")))));
        QVERIFY(server.waitForRequests(1));
        QVERIFY(reply);
        async::OwnedReply moved = std::move(reply);
        // Ownership must pass completely: if both held the reply, it would be aborted and deleted
        // twice.
        QVERIFY(!reply && moved);
        delete nam;
        // Nobody told `moved` about the deletion; it has to turn empty by itself.
        QVERIFY(!moved);
        QCOMPARE(moved.get(), nullptr);
        moved.reset(); // nothing left to abort or delete
    }

    void transportFailures()
    {
        QFETCH(bool, slowServer);
        QFETCH(int, timeoutMs);
        QFETCH(TransportError::Kind, expected);
        FakeHttpServer server;
        // Used as it stands only by the refused row; the slow row replaces it with the server's
        // address.
        QUrl url(QStringLiteral("http://127.0.0.1:1/"));
        if (slowServer) {
            QVERIFY(server.listen());
            FakeReply slow = FakeReply::text(200, "late");
            // Far beyond that row's time-out of 100 ms, so the client gives up first.
            slow.delayMs = 2000;
            server.enqueue(slow);
            url = server.url(QStringLiteral("/"));
        }
        QNetworkAccessManager nam;
        std::optional<TransportError::Kind> kind;
        Owner owner;
        async::start(&owner, fetch(&nam, url, {}, timeoutMs), [](QByteArray) {},
                     [&](std::exception_ptr e) {
                         try {
                             std::rethrow_exception(e);
                         } catch (const TransportError& t) {
                             kind = t.kind();
                         } catch (...) {
                         }
                     });
        QTRY_VERIFY(kind.has_value());
        QCOMPARE(*kind, expected);
    }

    // What a failed transfer was, from Qt's code and whether an answer had begun: a network that
    // cannot be reached is not a connection that dropped on the way.
    void whatAFailedTransferWas_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status"); // 0: no answer began
        QTest::addColumn<TransportError::Kind>("expected");
        using E = QNetworkReply::NetworkError;
        using K = TransportError::Kind;
        // The same Qt code gives two kinds here: with status 0 the network was never reached, with
        // 200 an answer was under way and the connection was lost. RemoteHostClosedError means a
        // lost connection either way.
        QTest::newRow("no route to the network") << int(E::UnknownNetworkError) << 0 << K::notConnectedToInternet;
        QTest::newRow("dropped after the answer began") << int(E::UnknownNetworkError) << 200 << K::networkConnectionLost;
        QTest::newRow("closed by the server before answering") << int(E::RemoteHostClosedError) << 0 << K::networkConnectionLost;
        QTest::newRow("closed inside the answer") << int(E::RemoteHostClosedError) << 200 << K::networkConnectionLost;
        QTest::newRow("refused") << int(E::ConnectionRefusedError) << 0 << K::cannotConnectToHost;
    }
    void whatAFailedTransferWas()
    {
        QFETCH(int, code);
        QFETCH(int, status);
        QFETCH(TransportError::Kind, expected);
        // Status 0 in the table becomes an absent attribute, not an attribute holding zero.
        const EndedReply reply(QNetworkReply::NetworkError(code), status ? std::optional<int>(status) : std::nullopt);
        const std::optional<TransportError> error = async::transportErrorFor(&reply, false);
        QVERIFY(error);
        QCOMPARE(error->kind(), expected);
    }

    void aSignalTwiceInOneTurnResumesTheWaitOnce()
    {
        // A reply that finishes and is then deleted before the loop turns fires its wake-up twice:
        // the frame resumes once, and the second emission's queued call neither resumes it again
        // nor ends the wait that follows (nor touches a frame that has ended since).
        async::Wakeup wake;
        int resumed = 0;
        const auto waitTwice = [](async::Wakeup* wakeup, int* count) -> QCoro::Task<void> {
            co_await async::signalled(wakeup, &async::Wakeup::fire);
            ++*count;
            co_await async::signalled(wakeup, &async::Wakeup::fire);
            ++*count;
        };
        // Runs up to the first co_await before returning, so the wait is already listening when
        // the signal is emitted.
        QCoro::Task<void> task = waitTwice(&wake, &resumed);
        Q_EMIT wake.fire();
        Q_EMIT wake.fire();
        // An emission only queues the wake-up; the frame must not resume inside the emit.
        QCOMPARE(resumed, 0);
        QCoreApplication::sendPostedEvents();
        // Two queued calls, one resumption: the count would be 2 had the leftover call ended the
        // second wait.
        QCOMPARE(resumed, 1);
        Q_EMIT wake.fire();
        Q_EMIT wake.fire();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(resumed, 2);
        QVERIFY(task.isReady());
    }

    // A wait told when its object goes resumes on a later turn, never inside the destructor, and
    // its frame ends (a plain `signalled` wait would stay suspended for good).
    void aWaitOnAnObjectThatGoesEnds()
    {
        auto* wake = new async::Wakeup;
        bool sawItGone = false;
        const auto wait = [](async::Wakeup* wakeup, bool* gone) -> QCoro::Task<void> {
            // The raw pointer may dangle after the wait, so whether the object still lives is
            // asked of a QPointer taken before it.
            QPointer<async::Wakeup> alive(wakeup);
            co_await async::signalledOrGone(wakeup, &async::Wakeup::fire);
            *gone = alive.isNull();
        };
        QCoro::Task<void> task = wait(wake, &sawItGone);
        delete wake;
        // The destructor has finished and the frame is still suspended: its resumption was only
        // posted.
        QVERIFY(!task.isReady());
        QCoreApplication::sendPostedEvents();
        QVERIFY(task.isReady());
        QVERIFY(sawItGone);
    }

    // Fired before it goes, it resumes once.
    void aWaitOnAnObjectThatGoesAfterFiringResumesOnce()
    {
        auto* wake = new async::Wakeup;
        int resumed = 0;
        const auto wait = [](async::Wakeup* wakeup, int* count) -> QCoro::Task<void> {
            co_await async::signalledOrGone(wakeup, &async::Wakeup::fire);
            ++*count;
        };
        QCoro::Task<void> task = wait(wake, &resumed);
        Q_EMIT wake->fire();
        delete wake;
        QCoreApplication::sendPostedEvents();
        // A second pass delivers whatever the first one posted, so a late extra resumption would
        // show in the count.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(resumed, 1);
        QVERIFY(task.isReady());
    }

    void sleepEndsEarlyOnStop()
    {
        std::stop_source source;
        bool cancelled = false;
        Owner owner;
        // Thirty seconds is longer than QTRY_VERIFY's default patience of five, so the test passes
        // only if the stop cuts the sleep short.
        async::start(&owner, async::sleep(std::chrono::seconds(30), source.get_token()), [] {},
                     [&](std::exception_ptr) { cancelled = true; });
        source.request_stop();
        QTRY_VERIFY(cancelled);
    }

    void debouncerRunsOnlyTheLastCall()
    {
        async::Debouncer debouncer(std::chrono::milliseconds(30));
        QStringList calls;
        debouncer.call([&] { calls << QStringLiteral("a"); });
        debouncer.call([&] { calls << QStringLiteral("b"); });
        // Both calls are made before the loop turns. Had the first one run as well, the list would
        // begin with "a" and never equal this one.
        QTRY_COMPARE(calls, QStringList{QStringLiteral("b")});
    }
};

// The class has Q_OBJECT inside a source file, so moc's output must be included after it, as done
// below.
TOVAN_TEST(AsyncAndServerTest)
#include "tst_AsyncAndServer.moc"
