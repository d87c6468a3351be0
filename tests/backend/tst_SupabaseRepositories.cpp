/*
 * Runs the workspace and notebook repositories against two fake servers, one for the backend and
 * one for the table service, and checks which server each operation talks to. Listing and creating
 * first make a capabilities handshake with the backend and then one table request; projections and
 * deletions use the backend alone and skip the handshake. Most tests start a Rigs, set up the
 * routes, run one call to its end and then count and inspect the recorded requests. The later ones
 * destroy the table client at different moments of a call, which must then end with an error
 * instead of staying suspended.
 */
#include "SupabaseTestSupport.h"
#include "CapabilitiesFixtures.h"
#include "ProjectionFixtures.h"
#include "RepoCallSupport.h"
#include "TestRegistry.h"

#include "backend/client/RailwayProjectionCalls.h"
#include "backend/repositories/SupabaseWorkspaceExperienceRepository.h"
#include "backend/repositories/SupabaseWorkspaceRepository.h"
#include "foundation/Async.h"
#include "foundation/SignalAwait.h"
#include "foundation/UuidText.h"
#include "platform/supabase/SupabaseError.h"

#include <QTest>
#include <QTimer>

#include <memory>

using namespace tovan;
using namespace tovan::test;

namespace {
const QUuid kSupabaseRepositoriesWorkspace = *uuid::parse(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"));
const QUuid kUser = *uuid::parse(QStringLiteral("11111111-2222-4333-8444-555555555555"));
// The id ends in letters so that its case shows: insert bodies carry it in capitals, the read-back
// filter in lower case, and replies in lower case still compare equal once parsed.
const QUuid kNew = *uuid::parse(QStringLiteral("CCCCCCCC-0000-4000-8000-0000000000AB"));

// The arguments are pasted in without escaping, so they must not contain quotes or backslashes.
// The gradient index is written as a number, which oneBadRowFailsTheList relies on when it
// replaces that exact text.
QByteArray workspaceRow(const char* id, const char* name, const char* updated)
{
    return QByteArray("{\"id\":\"") + id + "\",\"name\":\"" + name +
           "\",\"gradient_index\":0,\"created_at\":\"2025-01-01T00:00:00+00:00\",\"updated_at\":\"" + updated + "\"}";
}

// A secret service that hands back the stored session only when the test lets it.
struct SupabaseRepositoriesHeldStore : InMemorySessionStore {
    using InMemorySessionStore::InMemorySessionStore;
    // Set only after the held read has finished, so a test can tell a call that ended during the
    // read from one that ended after it.
    bool loaded = false;
    // The read ends only when the test fires this, however long the rest takes.
    std::shared_ptr<async::Wakeup> release = std::make_shared<async::Wakeup>();
    QCoro::Task<std::optional<QByteArray>> load() override
    {
        // The local copy keeps the wakeup alive while this coroutine is suspended on its signal,
        // whatever happens to the member meanwhile.
        const std::shared_ptr<async::Wakeup> held = release;
        co_await async::signalled(held.get(), &async::Wakeup::fire);
        std::optional<QByteArray> stored = co_await InMemorySessionStore::load();
        loaded = true;
        co_return stored;
    }
};

// The backend (capabilities, projection, deletions) and the table service, each on its own server.
struct Rigs {
    CallRig railway;
    TestSupabase tables;
    // Starts both servers and stores a session with an expiry an hour ahead. The default
    // capabilities reply is a good one; a test passes its own to make the handshake slow or make
    // it fail. Returns false if either server does not start, so callers wrap it in QVERIFY.
    bool start(const FakeReply& capabilities = FakeReply::json(200, capabilitiesJson()))
    {
        if (!railway.start() || !tables.start(sessionJson("table-token", "refresh", inAnHour())))
            return false;
        railway.server.route("GET", "/v1/capabilities", capabilities);
        return true;
    }
    // Each call makes a new repository over the table client's plain pointer, so the rig remains
    // the owner and a test can destroy the client during a call. Used inside the runTask
    // expression, the temporary repository lives until runTask returns.
    SupabaseWorkspaceRepository workspaces() const
    {
        return SupabaseWorkspaceRepository(tables.client.get(), railway.client());
    }
    SupabaseWorkspaceExperienceRepository experience() const
    {
        return SupabaseWorkspaceExperienceRepository(tables.client.get(), railway.client());
    }
    // Counted by path because projections and deletions reach the same server and must not be
    // taken for handshakes.
    int capabilityRequests() const
    {
        int n = 0;
        for (const auto& r : railway.server.requests())
            n += r.path == "/v1/capabilities" ? 1 : 0;
        return n;
    }
    // Counts only paths below /rest/v1/, so any other request to this server is left out.
    int tableRequests() const
    {
        int n = 0;
        for (const auto& r : tables.server.requests())
            n += r.path.startsWith("/rest/v1/") ? 1 : 0;
        return n;
    }
};
} // namespace

class SupabaseRepositoriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workspaceListIsOneSelectAfterTheHandshake()
    {
        Rigs rigs;
        QVERIFY(rigs.start());
        // Returned as the service orders them; the repository does not reorder.
        const QByteArray rows = "[" + workspaceRow("aaaaaaaa-0000-4000-8000-000000000002", "New", "2025-03-01T00:00:00.5+00:00") +
                                "," + workspaceRow("aaaaaaaa-0000-4000-8000-000000000001", "Old", "2025-02-01T00:00:00+00:00") + "]";
        rigs.tables.server.route("GET", "/rest/v1/workspaces", FakeReply::json(200, rows));
        const auto outcome = runTask(rigs.workspaces().fetchWorkspaces());
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(outcome.value->size(), 2);
        QCOMPARE(outcome.value->at(0).name, QStringLiteral("New"));
        QCOMPARE(outcome.value->at(1).name, QStringLiteral("Old"));
        // One list costs exactly one handshake and one select.
        QCOMPARE(rigs.capabilityRequests(), 1);
        QCOMPARE(rigs.tableRequests(), 1);
        const RecordedRequest r = rigs.tables.server.lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        // The column list is sent as one value with its commas escaped as %2C. Sorting is left to
        // the service: newest update first, rows without a date last.
        QCOMPARE(r.query, QByteArray("select=id%2Cname%2Cgradient_index%2Ccreated_at%2Cupdated_at&order=updated_at.desc.nullslast"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer table-token"));
        // The handshake carries no credentials, while the select above carries the token of the
        // stored session.
        QVERIFY(!rigs.railway.server.requests().first().hasHeader("Authorization"));
    }

    void noWorkspacesIsAnEmptyList()
    {
        Rigs rigs;
        QVERIFY(rigs.start());
        rigs.tables.server.route("GET", "/rest/v1/workspaces", FakeReply::json(200, "[]"));
        const auto outcome = runTask(rigs.workspaces().fetchWorkspaces());
        QVERIFY2(outcome.value && outcome.value->isEmpty(), qPrintable(outcome.describe()));
        QCOMPARE(rigs.capabilityRequests(), 1);
        QCOMPARE(rigs.tableRequests(), 1);
    }

    void oneBadRowFailsTheList()
    {
        Rigs rigs;
        QVERIFY(rigs.start());
        QByteArray bad = workspaceRow("aaaaaaaa-0000-4000-8000-000000000002", "Bad", "2025-03-01T00:00:00+00:00");
        // The number 0 becomes the text \"0\", which must not be converted. The good row comes
        // first, so a repository that merely skipped bad rows would return a list of one and fail
        // this test.
        bad.replace("\"gradient_index\":0", "\"gradient_index\":\"0\"");
        rigs.tables.server.route("GET", "/rest/v1/workspaces",
                                 FakeReply::json(200, "[" + workspaceRow("aaaaaaaa-0000-4000-8000-000000000001", "Ok",
                                                                         "2025-03-01T00:00:00+00:00") + "," + bad + "]"));
        const auto outcome = runTask(rigs.workspaces().fetchWorkspaces());
        QVERIFY2(outcome.errorAs<DecodingError>(), qPrintable(outcome.describe()));
    }

    void failedHandshakeTouchesNoTable_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<FakeReply>("capabilities");
        const FakeReply unsupported = FakeReply::json(200, edited(capabilitiesJson(), QStringLiteral("schemaVersion"), 2));
        const FakeReply upgrade = FakeReply::json(
            426, jq("{'schemaVersion':1,'contractVersion':'api-error-v1','error':{'code':'client_upgrade_required',"
                    "'message':'Update','retryable':false,'details':{'minimumSupportedClientVersion':'3.0.0',"
                    "'maximumSupportedClientVersion':'4.0.0'}}}"));
        // Three operations against three ways for the handshake to fail give nine rows: a document
        // with an unsupported schema, a 426 that asks for a newer client, and a connection dropped
        // without an answer.
        for (int op = 0; op < 3; ++op) {
            QTest::newRow(qPrintable(QStringLiteral("unsupported document, operation %1").arg(op))) << op << unsupported;
            QTest::newRow(qPrintable(QStringLiteral("upgrade required, operation %1").arg(op))) << op << upgrade;
            QTest::newRow(qPrintable(QStringLiteral("connection dropped, operation %1").arg(op))) << op << FakeReply::dropped();
        }
    }
    void failedHandshakeTouchesNoTable()
    {
        QFETCH(int, operation);
        QFETCH(FakeReply, capabilities);
        Rigs rigs;
        QVERIFY(rigs.start(capabilities));
        // The three calls return different result types, so only the parts they share are carried
        // out of the branches.
        std::exception_ptr error;
        bool done = false;
        if (operation == 0) {
            const auto o = runTask(rigs.workspaces().fetchWorkspaces());
            error = o.error;
            done = o.done;
        } else if (operation == 1) {
            const auto o = runTask(rigs.workspaces().createWorkspace(kNew, kUser, QStringLiteral("Biology")));
            error = o.error;
            done = o.done;
        } else {
            const auto o = runTask(rigs.experience().createNotebook(kNew, kSupabaseRepositoriesWorkspace, QStringLiteral("Cells")));
            error = o.error;
            done = o.done;
        }
        // Which error arrives is left open. What counts is that the call ended with one and that
        // no table request followed.
        QVERIFY(done && error);
        QCOMPARE(rigs.tableRequests(), 0);
    }

    void createWorkspaceInsertsOneRowAndReadsItBack()
    {
        Rigs rigs;
        QVERIFY(rigs.start());
        rigs.tables.server.route("POST", "/rest/v1/workspaces",
                                 FakeReply::json(201, workspaceRow("cccccccc-0000-4000-8000-0000000000ab", "Biology",
                                                                   "2025-03-01T00:00:00.123456+00:00")));
        const auto outcome = runTask(rigs.workspaces().createWorkspace(kNew, kUser, QStringLiteral("Biology")));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        // The reply spells the id in lower case and kNew was parsed from capitals. They are equal
        // because ids are compared as values, not as text.
        QCOMPARE(outcome.value->id, kNew);
        QCOMPARE(outcome.value->gradientIndex, qint64(0));
        QCOMPARE(rigs.capabilityRequests(), 1);
        const RecordedRequest r = rigs.tables.server.lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        // The body is compared byte for byte, so key order and the capitals in the ids count too.
        // The new workspace starts with gradient index 0, which the caller does not pass.
        QCOMPARE(r.body, QByteArray("{\"id\":\"CCCCCCCC-0000-4000-8000-0000000000AB\",\"name\":\"Biology\","
                                    "\"user_id\":\"11111111-2222-4333-8444-555555555555\",\"gradient_index\":0}"));
        QCOMPARE(r.query, QByteArray("select=id%2Cname%2Cgradient_index%2Ccreated_at%2Cupdated_at"));
        // This media type asks PostgREST for a single object instead of an array, which is why the
        // reply above is a bare row.
        QCOMPARE(r.header("Accept"), QByteArray("application/vnd.pgrst.object+json"));
        // With this preference the insert itself answers with the stored row, so no second request
        // is needed to read it back.
        QCOMPARE(r.header("Prefer"), QByteArray("return=representation"));
    }

    void createNotebookInsertsIntoCanvases()
    {
        Rigs rigs;
        QVERIFY(rigs.start());
        rigs.tables.server.route("POST", "/rest/v1/canvases",
                                 FakeReply::json(201, jq("{'id':'cccccccc-0000-4000-8000-0000000000ab','workspace_id':"
                                                         "'aaaaaaaa-0000-4000-8000-000000000001','title':'Cells',"
                                                         "'created_at':'2025-03-01T00:00:00+00:00','updated_at':'2025-03-01T00:00:00+00:00'}")));
        const auto outcome = runTask(rigs.experience().createNotebook(kNew, kSupabaseRepositoriesWorkspace, QStringLiteral("Cells")));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(outcome.value->title, QStringLiteral("Cells"));
        QCOMPARE(outcome.value->workspaceID, kSupabaseRepositoriesWorkspace);
        // The row has no question or due count columns, so a new notebook has an empty question
        // list and no due count, rather than a count of zero.
        QVERIFY(outcome.value->questions.isEmpty() && !outcome.value->projectedDueCount);
        QCOMPARE(rigs.capabilityRequests(), 1);
        const RecordedRequest r = rigs.tables.server.lastRequest();
        QCOMPARE(r.body, QByteArray("{\"id\":\"CCCCCCCC-0000-4000-8000-0000000000AB\","
                                    "\"workspace_id\":\"AAAAAAAA-0000-4000-8000-000000000001\",\"title\":\"Cells\"}"));
        QCOMPARE(r.query, QByteArray("select=id%2Cworkspace_id%2Ctitle%2Ccreated_at%2Cupdated_at"));
        QCOMPARE(r.header("Accept"), QByteArray("application/vnd.pgrst.object+json"));
    }

    void tableRefusalReachesTheCaller()
    {
        Rigs rigs;
        QVERIFY(rigs.start());
        // PostgREST answers this way when a single object was asked for and the result is not
        // exactly one row. The error must reach the caller as a PostgrestError.
        rigs.tables.server.route("POST", "/rest/v1/canvases",
                                 FakeReply::json(406, jq("{'code':'PGRST116','message':'JSON object requested, multiple (or no) rows returned'}")));
        const auto outcome = runTask(rigs.experience().createNotebook(kNew, kSupabaseRepositoriesWorkspace, QStringLiteral("Cells")));
        QVERIFY2(outcome.errorAs<PostgrestError>(), qPrintable(outcome.describe()));
    }

    // A retry after a reply that never came inserts the same id again: the refusal as a duplicate
    // reads the stored row, which in this workspace is the notebook the first attempt created.
    void aDuplicateKeyRefusalReadsTheStoredRow_data()
    {
        QTest::addColumn<QByteArray>("storedWorkspace");
        QTest::addColumn<bool>("created");
        QTest::newRow("in this workspace") << QByteArray("aaaaaaaa-0000-4000-8000-000000000001") << true;
        QTest::newRow("in another workspace") << QByteArray("aaaaaaaa-0000-4000-8000-000000000099") << false;
    }
    void aDuplicateKeyRefusalReadsTheStoredRow()
    {
        QFETCH(QByteArray, storedWorkspace);
        QFETCH(bool, created);
        Rigs rigs;
        QVERIFY(rigs.start());
        // 23505 is the PostgreSQL code for a unique violation. The insert is refused with it, and
        // the GET route on the same path then serves the stored row.
        rigs.tables.server.route("POST", "/rest/v1/canvases",
                                 FakeReply::json(409, jq("{'code':'23505','message':'duplicate key value violates unique constraint canvases_pkey'}")));
        rigs.tables.server.route("GET", "/rest/v1/canvases",
                                 FakeReply::json(200, jq(("{'id':'cccccccc-0000-4000-8000-0000000000ab','workspace_id':'" + storedWorkspace
                                                          + "','title':'Cells','created_at':'2025-03-01T00:00:00+00:00',"
                                                            "'updated_at':'2025-03-01T00:00:00+00:00'}").constData())));
        const auto outcome = runTask(rigs.experience().createNotebook(kNew, kSupabaseRepositoriesWorkspace, QStringLiteral("Cells")));
        // The last request is the read that follows the refused insert, and it looks the row up by
        // id alone. The workspace is compared afterwards, which is what separates the two rows of
        // this test.
        const RecordedRequest read = rigs.tables.server.lastRequest();
        QCOMPARE(read.method, QByteArray("GET"));
        QCOMPARE(read.query, QByteArray("select=id%2Cworkspace_id%2Ctitle%2Ccreated_at%2Cupdated_at&id=eq.cccccccc-0000-4000-8000-0000000000ab"));
        if (created) {
            QVERIFY2(outcome.value, qPrintable(outcome.describe()));
            QCOMPARE(outcome.value->id, kNew);
            QCOMPARE(outcome.value->workspaceID, kSupabaseRepositoriesWorkspace);
        } else {
            // A row with this id in another workspace is not the notebook that was asked for. The
            // caller gets the original refusal, although the read itself succeeded.
            const std::optional<PostgrestError> refusal = outcome.errorAs<PostgrestError>();
            QVERIFY2(refusal, qPrintable(outcome.describe()));
            QCOMPARE(refusal->status(), 409);
            QCOMPARE(refusal->code(), QStringLiteral("23505"));
        }
    }

    void anotherRefusalIsNotReadBack()
    {
        Rigs rigs;
        QVERIFY(rigs.start());
        // 23503 is a foreign key violation. It has the same 409 status as a duplicate, so the
        // status alone must not trigger the read-back; the code decides.
        rigs.tables.server.route("POST", "/rest/v1/canvases",
                                 FakeReply::json(409, jq("{'code':'23503','message':'insert or update violates foreign key'}")));
        const auto outcome = runTask(rigs.experience().createNotebook(kNew, kSupabaseRepositoriesWorkspace, QStringLiteral("Cells")));
        QVERIFY(outcome.errorAs<PostgrestError>());
        // The insert is still the last request, so no read followed it.
        QCOMPARE(rigs.tables.server.lastRequest().method, QByteArray("POST"));
    }

    void aClientGoneMidRequestEndsTheCall_data()
    {
        QTest::addColumn<FakeReply>("rows");
        FakeReply slow = FakeReply::json(200, "[]");
        // A minute is far longer than the 50 ms after which the client is destroyed, so the reply
        // cannot arrive first.
        slow.delayMs = 60000;
        FakeReply partial = FakeReply::eventStream({{"[" + workspaceRow("aaaaaaaa-0000-4000-8000-000000000001", "Old",
                                                                        "2025-02-01T00:00:00+00:00"), 0}});
        // The declared length is far more than the one row sent, and the connection is held open,
        // so the body stays incomplete and the client keeps waiting for the rest.
        partial.header("Content-Type", "application/json").header("Content-Length", "100000");
        partial.holdOpen = true;
        QTest::newRow("waiting for the answer") << slow;
        QTest::newRow("while the rows arrive") << partial;
    }
    void aClientGoneMidRequestEndsTheCall()
    {
        // The table client and its network manager go (the application closes) while a select is
        // under way: the manager deletes the reply without finishing it, and the waiting call must
        // still resume and end rather than stay suspended.
        QFETCH(FakeReply, rows);
        Rigs rigs;
        QVERIFY(rigs.start());
        rigs.tables.server.route("GET", "/rest/v1/workspaces", rows);
        QObject::connect(&rigs.tables.server, &FakeHttpServer::requestReceived, &rigs.tables.server, [&rigs] {
            // The short delay lets the request get properly under way, and in the second row lets
            // part of the body arrive, before the client is destroyed. The count check ties the
            // timer to the first table request.
            if (rigs.tableRequests() == 1)
                QTimer::singleShot(50, &rigs.tables.server, [&rigs] { rigs.tables.client.reset(); });
        });
        const auto outcome = runTask(rigs.workspaces().fetchWorkspaces());
        QVERIFY2(outcome.done, "the call stayed suspended after its network manager went away");
        QCOMPARE(rigs.tableRequests(), 1);
        QVERIFY(!rigs.tables.client);
        const auto transport = outcome.errorAs<TransportError>();
        QVERIFY2(transport.has_value(), qPrintable(outcome.describe()));
        // The request was already on the network, so the call ends with a cancelled transport
        // error. The two tests below, where no table request was sent, expect TaskCancelledError
        // instead.
        QCOMPARE(transport->kind(), TransportError::Kind::cancelled);
    }

    void aClientGoneBeforeTheTableCallSendsNothing()
    {
        // Gone while the handshake with the backend runs: the table is never asked.
        Rigs rigs;
        FakeReply slowHandshake = FakeReply::json(200, capabilitiesJson());
        // The delay keeps the handshake reply back, so the reset made when its request arrives
        // happens while the call is still waiting for it.
        slowHandshake.delayMs = 300;
        QVERIFY(rigs.start(slowHandshake));
        QObject::connect(&rigs.railway.server, &FakeHttpServer::requestReceived, &rigs.railway.server,
                         [&rigs] { rigs.tables.client.reset(); });
        const auto outcome = runTask(rigs.workspaces().fetchWorkspaces());
        QVERIFY2(outcome.done, "the call stayed suspended after its client went away");
        QVERIFY2(outcome.errorAs<TaskCancelledError>(), qPrintable(outcome.describe()));
        QCOMPARE(rigs.tableRequests(), 0);
    }

    void aClientGoneBeforeItsSessionIsReadEndsTheCall()
    {
        // The table call waits for the stored session, which the secret service is still reading,
        // when the client goes: the wait ends with the client rather than never.
        Rigs rigs;
        QVERIFY(rigs.start());
        // The test keeps its own reference to the store, so it can still read loaded and fire the
        // release after the client is gone.
        auto store = std::make_shared<SupabaseRepositoriesHeldStore>(sessionJson("table-token", "refresh", inAnHour()));
        SupabaseClient::Options options;
        options.sessionStore = store;
        options.allowLoopbackHttpForTesting = true;
        // Replaces the client that start() made with one on the same server whose session comes
        // from the held store. This has to happen before workspaces() is called, because the
        // repository takes the pointer at that moment.
        rigs.tables.client = std::make_unique<SupabaseClient>(rigs.tables.server.baseUrl(),
                                                              QStringLiteral("sb_publishable_test"), options);
        // Gone after the handshake, while the read is held: a reset that comes before the table call
        // waits (a slow handshake) ends the call the same way.
        QObject::connect(&rigs.railway.server, &FakeHttpServer::requestReceived, &rigs.railway.server, [&rigs] {
            // The handshake is answered without delay, so 300 ms normally leaves the call waiting
            // on the held session read when the client goes.
            QTimer::singleShot(300, &rigs.tables.server, [&rigs] { rigs.tables.client.reset(); });
        });
        const auto outcome = runTask(rigs.workspaces().fetchWorkspaces(), 5000);
        QVERIFY2(outcome.done, "the call stayed suspended after its client went away");
        // Checked before the release is fired: the call ended while the read was still held, so it
        // did not wait for it.
        QVERIFY(!store->loaded);
        QVERIFY2(outcome.errorAs<TaskCancelledError>(), qPrintable(outcome.describe()));
        // The handshake went through and the table was not asked, which places the end of the call
        // between the two.
        QCOMPARE(rigs.capabilityRequests(), 1);
        QCOMPARE(rigs.tableRequests(), 0);
        Q_EMIT store->release->fire();
        QTRY_VERIFY(store->loaded); // the read goes on to its end, and nothing waits for it
    }

    void projection_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<Ending>("expected");
        const Ending unsupported = Ending::clientError(RailwayClientError::Case::unsupportedProjectionContract);
        QTest::newRow("accepted") << "schemaVersion" << QJsonValue(1) << Ending::withValue();
        QTest::newRow("schema 2") << "schemaVersion" << QJsonValue(2) << unsupported;
        QTest::newRow("other contract") << "contractVersion" << QJsonValue("workspace-projection-v2") << unsupported;
        // The envelope is valid in itself but describes a different workspace from the one
        // requested, so it is refused as an invalid response and not as an unsupported contract.
        QTest::newRow("another workspace") << "projection.workspace.id" << QJsonValue("aaaaaaaa-0000-4000-8000-000000000009")
                                           << Ending::clientError(RailwayClientError::Case::invalidResponse);
    }
    void projection()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(Ending, expected);
        Rigs rigs;
        QVERIFY(rigs.start());
        // The path holds the workspace id in lower case, although the constant was parsed from
        // capitals. The route is registered for this spelling.
        rigs.railway.server.route("GET", "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/projection",
                                  FakeReply::json(200, edited(projectionEnvelopeJson(), path, value)));
        const auto outcome = runTask(rigs.experience().fetchProjection(kSupabaseRepositoriesWorkspace));
        QCOMPARE(ending(outcome), expected);
        // Only the accepted row gets here with a value; for the others the Ending compared above
        // is the whole result.
        if (outcome.value) {
            QCOMPARE(outcome.value->notebooks.size(), 1);
            QCOMPARE(outcome.value->workspace.id, kSupabaseRepositoriesWorkspace);
        }
        const RecordedRequest r = rigs.railway.server.lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        QVERIFY(r.body.isEmpty());
        // A projection goes straight to the backend, with neither a capabilities handshake nor a
        // table request.
        QCOMPARE(rigs.capabilityRequests(), 0);
        QCOMPARE(rigs.tableRequests(), 0);
        // The timeout cannot be seen from the server, so it is read from a separately built
        // request: 70 seconds, against 5 or 10 for a search.
        QCOMPARE(railwayRequests::workspaceProjection(kSupabaseRepositoriesWorkspace).timeout, std::chrono::milliseconds(70000));
    }

    void deletionsGoToTheBackendOnly()
    {
        Rigs rigs;
        QVERIFY(rigs.start());
        rigs.railway.server.route("DELETE", "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001",
                                  FakeReply::json(200, jq("{'schemaVersion':1,'contractVersion':'workspace-deletion-v1','deletion':"
                                                          "{'workspaceId':'AAAAAAAA-0000-4000-8000-000000000001','status':'deleted',"
                                                          "'sourceObjectCount':2}}")));
        // Notebooks are deleted through one shared path with no id in it, and the reply lists a
        // result for each resource. A workspace has its own id in the path above.
        rigs.railway.server.route("DELETE", "/v1/notebooks",
                                  FakeReply::json(200, jq("{'schemaVersion':1,'contractVersion':'resource-deletion-v1','resourceType':"
                                                          "'notebook','deletions':[{'resourceId':'CCCCCCCC-0000-4000-8000-0000000000AB',"
                                                          "'status':'deleted'}]}")));
        const auto workspace = runTask(rigs.workspaces().deleteWorkspace(kSupabaseRepositoriesWorkspace));
        QVERIFY2(workspace.value, qPrintable(workspace.describe()));
        QCOMPARE(workspace.value->deletion.sourceObjectCount, qint64(2));
        const auto notebooks = runTask(rigs.experience().deleteNotebooks({kNew}, kSupabaseRepositoriesWorkspace));
        QVERIFY2(notebooks.value, qPrintable(notebooks.describe()));
        // The caller gets the ids of the deleted notebooks, taken out of the reply's envelope,
        // while deleteWorkspace above hands back the decoded deletion with its object count.
        QCOMPARE(*notebooks.value, QList<QUuid>{kNew});
        // Checked after both calls, so neither deletion may touch a table or ask for capabilities.
        QCOMPARE(rigs.tableRequests(), 0);
        QCOMPARE(rigs.capabilityRequests(), 0);
    }
};

TOVAN_TEST(SupabaseRepositoriesTest)
#include "tst_SupabaseRepositories.moc"
