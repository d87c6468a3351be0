/*
 * Runs a seeded HTTP server inside the test process and questions it in two ways: raw requests
 * through Wire, which show exact statuses and bodies, and calls of RailwayAPIClient, which show
 * whether the app's decoders accept the replies. A test signs in first, passes the tokens to Wire
 * headers or to clientFor, and then compares the answers with the seed. Ids are computed from seed
 * names and not looked up. The server is replaced before each test and data row, so deletions,
 * faults and account switches do not reach the next one. Some tests also touch the server's store
 * directly.
 */
#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinServer.h"

#include "backend/APIErrorEnvelope.h"
#include "backend/RailwayEventStream.h"
#include "backend/client/RailwayCanvasCalls.h"
#include "backend/client/RailwayCapabilitiesCall.h"
#include "backend/client/RailwayDeletionCalls.h"
#include "backend/client/RailwayProjectionCalls.h"
#include "backend/client/RailwaySourceCalls.h"
#include "backend/repositories/RailwayWorkspaceNotesRepository.h"
#include "backend/repositories/SupabaseWorkspaceExperienceRepository.h"
#include "contracts/canvas/CanvasQuestionCreateRequest.h"
#include "contracts/sources/SourceKind.h"
#include "contracts/workspaces/Workspace.h"
#include "foundation/FileEndMarks.h"
#include "foundation/Json.h"
#include "notes/model/NoteDocumentNode.h"
#include "sources/model/SourceReaderModel.h"

#include <QBuffer>
#include <QJsonArray>
#include <QPdfDocument>
#include <QTest>

using namespace tovan;
using namespace standintest;
using tovan::test::awaitTask;

namespace {
// Fifty characters fit the 43 to 128 that PKCE asks of a verifier. The value is fixed because the
// S256 challenge written out in the tests below belongs to exactly this string.
const QString kGoodVerifier = QString(50, QLatin1Char('v'));

// The id is computed from the name alone, so a test can name a seeded row without asking the
// server. The name must match the seed's spelling exactly, prefix included, or the id points at
// nothing.
QUuid seeded(const QString& name) { return standin::StandinStore::seedId(name); }

// Reads a whole answer stream; the error that ended it, if any, is kept.
struct StreamResult {
    // Events that arrived before a failure stay here, so a test can check how far a broken stream
    // got.
    QList<CanvasStreamEvent> events;
    std::exception_ptr error;
};

// Pulls events one by one until next() gives an empty optional, which is the normal end. An
// exception ends the loop too but is handed back as a value, so the caller can look at the partial
// answer and the error together.
StreamResult readAll(RailwayEventStream stream)
{
    StreamResult result;
    try {
        while (auto event = awaitTask(stream.next()))
            result.events.append(*event);
    } catch (...) {
        // Kept as an exception_ptr because a stream may fail with different types and the callers
        // ask just whether it failed.
        result.error = std::current_exception();
    }
    return result;
}
} // namespace

// The stand-in against the app's own client: what it answers must pass the same checks as the
// real services' answers, and what it refuses must be refused as they refuse it.
class StandinTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;

    // Signs in as whichever account the server has lined up next, so calling it again after
    // setNextAccount gives a second person's tokens while the first set stays with its holder.
    std::shared_ptr<Tokens> signedIn()
    {
        const Reply session = Wire(m_server->baseURL()).signIn(kGoodVerifier);
        // Shared between the test and the client built from it: a refresh made inside the client
        // is counted in this same object, which is how faultsOnRequest can read it afterwards.
        auto tokens = std::make_shared<Tokens>();
        tokens->access = session.json().value(QStringLiteral("access_token")).toString();
        tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
        tokens->base = m_server->baseURL();
        return tokens;
    }

    // The three ids used throughout. The part before the colon belongs to the hashed name, so a
    // source and a notebook of the same title still get different ids.
    QUuid primer() const { return seeded(QStringLiteral("source:primer")); }
    QUuid energyNotebook() const { return seeded(QStringLiteral("notebook:Energy in the Cell")); }
    QUuid workspace() const { return seeded(QStringLiteral("workspace:Cell Biology")); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row. Tests can
    // therefore delete the seeded workspace or cut streams without putting anything back.
    void init()
    {
        m_server = seededStandin();
        // A failed check in init() makes Qt Test skip the test body, so no test goes on to use a
        // null server.
        QVERIFY(m_server);
    }

    // The challenge is the same in all rows and only the verifier sent at the exchange changes, so
    // a difference in the answer can come from nothing else.
    void pkceExchange_data()
    {
        QTest::addColumn<QString>("sentVerifier");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorCode");
        QTest::newRow("the verifier of the challenge") << kGoodVerifier << 200 << QString();
        QTest::newRow("another verifier") << QString(50, QLatin1Char('w')) << 400 << QStringLiteral("bad_code_verifier");
        // This is the hash itself, 43 characters of base64url for 32 bytes. A server that compared
        // the verifier with the stored challenge without hashing it first would wrongly accept
        // this row.
        QTest::newRow("the challenge itself") << QStringLiteral("CrlVwe1WSHWuTQYh3iczmx3aS-faRx6C92k9_hNxl4A") << 400
                                              << QStringLiteral("bad_code_verifier");
    }

    void pkceExchange()
    {
        QFETCH(QString, sentVerifier);
        QFETCH(int, status);
        QFETCH(QString, errorCode);
        // The first argument makes the challenge for the authorize step, the second is what the
        // token exchange sends. Passing them separately is what lets a row send the wrong one.
        const Reply reply = Wire(m_server->baseURL()).signIn(kGoodVerifier, sentVerifier);
        QCOMPARE(reply.status, status);
        if (status == 200) {
            const QJsonObject user = reply.json().value(QStringLiteral("user")).toObject();
            // The name sits under user_metadata and not at the top of the user object, so the path
            // is checked along with the value.
            QCOMPARE(user.value(QStringLiteral("user_metadata")).toObject().value(QStringLiteral("full_name")).toString(),
                     QStringLiteral("Ada Learner"));
            QVERIFY(!reply.json().value(QStringLiteral("refresh_token")).toString().isEmpty());
        } else {
            QCOMPARE(reply.json().value(QStringLiteral("error_code")).toString(), errorCode);
        }
    }

    // Covers the steps around the exchange: the consent page with a challenge, the refusal without
    // one, and the refusal of a code that no authorize step gave out.
    void codeIsGoodForOneExchangeOnly()
    {
        Wire wire(m_server->baseURL());
        const QString challenge = QStringLiteral("CrlVwe1WSHWuTQYh3iczmx3aS-faRx6C92k9_hNxl4A"); // S256 of 50 "v"
        Reply page = wire.send("GET", QStringLiteral("/auth/v1/authorize?provider=google&redirect_to=tovan%3A%2F%2Fauth-callback"
                                                     "&code_challenge=") + challenge + QStringLiteral("&code_challenge_method=s256"));
        QCOMPARE(page.status, 200);
        // The exact markup matters to whoever presses the button by looking for it in the page, so
        // a changed label or type fails here.
        QVERIFY(page.body.contains("<button type=\"submit\">Continue</button>"));
        // Without a challenge there is no page at all.
        page = wire.send("GET", QStringLiteral("/auth/v1/authorize?provider=google&redirect_to=tovan%3A%2F%2Fauth-callback"));
        QCOMPARE(page.status, 400);
        // The verifier is well formed and the API key is present, so the 400 has to come from the
        // unknown code.
        QCOMPARE(wire.send("POST", QStringLiteral("/auth/v1/token?grant_type=pkce"),
                           "{\"auth_code\":\"made-up\",\"code_verifier\":\"" + kGoodVerifier.toLatin1() + "\"}", Wire::apikey())
                     .status,
                 400);
    }

    // Follows one session through two generations of refresh tokens: renew with the first, replay
    // the first, then use the second.
    void refreshTokensRotate()
    {
        Wire wire(m_server->baseURL());
        const Reply first = wire.signIn(kGoodVerifier);
        const QString oldRefresh = first.json().value(QStringLiteral("refresh_token")).toString();
        const Reply renewed = wire.refresh(oldRefresh);
        QCOMPARE(renewed.status, 200);
        const QString newRefresh = renewed.json().value(QStringLiteral("refresh_token")).toString();
        QVERIFY(newRefresh != oldRefresh);
        // Both access tokens can be issued within the same second, so they need something besides
        // the user and a time in whole seconds to tell them apart.
        QVERIFY(renewed.json().value(QStringLiteral("access_token")).toString() != first.json().value(QStringLiteral("access_token")).toString());
        // The old one is spent: within the reuse interval it answers with the session's current
        // token, never a new one (past it, it is refused: tst_StandinRoutes); the new one works.
        const Reply reused = wire.refresh(oldRefresh);
        QCOMPARE(reused.status, 200);
        // Getting the current token back matters to a client that lost the reply to its first
        // refresh: it can repeat the request and end up with a token that still works.
        QCOMPARE(reused.json().value(QStringLiteral("refresh_token")).toString(), newRefresh);
        // The replay above must not have spent the current token, so this renewal comes after it.
        QCOMPARE(wire.refresh(newRefresh).status, 200);
        // A token the server never issued gets 400, not 401: the fault lies in the grant that was
        // sent, not in a missing sign-in.
        QCOMPARE(wire.refresh(QStringLiteral("never-issued")).status, 400);
    }

    // Uses one access token for the whole life of a session: change the name, read it back, sign
    // out, then find both the access and the refresh token refused.
    void userMetadataUpdatesAndSignOutEndsTheSession()
    {
        Wire wire(m_server->baseURL());
        const QJsonObject session = wire.signIn(kGoodVerifier).json();
        const QString access = session.value(QStringLiteral("access_token")).toString();
        const Reply updated = wire.send("PUT", QStringLiteral("/auth/v1/user"), "{\"data\":{\"full_name\":\"Ada L.\"}}",
                                        Wire::apikey(access));
        QCOMPARE(updated.status, 200);
        // Read back with a separate request, since the reply to the PUT could echo the new name
        // without having stored it.
        QCOMPARE(wire.send("GET", QStringLiteral("/auth/v1/user"), {}, Wire::apikey(access))
                     .json().value(QStringLiteral("user_metadata")).toObject().value(QStringLiteral("full_name")).toString(),
                 QStringLiteral("Ada L."));
        QCOMPARE(wire.send("POST", QStringLiteral("/auth/v1/logout?scope=local"), {}, Wire::apikey(access)).status, 204);
        // The token has not expired at this point, so the 401 shows that the auth service looks at
        // the session as well as at the token's own dates. A session dropped through
        // forgetSessions gives 403 instead, see reachabilityAndForgottenSessions.
        QCOMPARE(wire.send("GET", QStringLiteral("/auth/v1/user"), {}, Wire::apikey(access)).status, 401);
        QCOMPARE(wire.refresh(session.value(QStringLiteral("refresh_token")).toString()).status, 400);
    }

    void expiredTokensAreRefused()
    {
        standin::StandinServer::Options options;
        // With a lifetime of zero the token has expired by the time it is first used, so the test
        // needs no waiting.
        options.tokenLifetimeSeconds = 0;
        // A server of its own, because the lifetime is given at construction and the shared one
        // from init() is already running. It has to listen before Wire is given its address.
        standin::StandinServer shortLived(options);
        QVERIFY(shortLived.listen());
        Wire wire(shortLived.baseURL());
        const QString access = wire.signIn(kGoodVerifier).json().value(QStringLiteral("access_token")).toString();
        // The backend and the tables are asked separately, since each group of routes has to
        // refuse a lapsed token for itself.
        QCOMPARE(wire.send("GET", QStringLiteral("/v1/projections/home"), {}, Wire::backend(access)).status, 401);
        QCOMPARE(wire.send("GET", QStringLiteral("/rest/v1/workspaces?select=id"), {}, Wire::apikey(access)).status, 401);
    }

    // The paths carry placeholders in braces, which the test body replaces with real ids. Rows
    // without one pass through the replacement unchanged.
    void unknownRoutesAndMethodsAreErrors_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown backend route") << QByteArray("GET") << QStringLiteral("/v1/nothing-here") << 404;
        QTest::newRow("unknown route outside the services") << QByteArray("GET") << QStringLiteral("/index.html") << 404;
        // The notebook exists and is the caller's own, so the method is the one thing wrong and
        // 405 is the right answer, not 404.
        QTest::newRow("snapshot with PUT") << QByteArray("PUT") << QStringLiteral("/v1/canvases/{notebook}/snapshot") << 405;
        QTest::newRow("home projection with POST") << QByteArray("POST") << QStringLiteral("/v1/projections/home") << 405;
        QTest::newRow("capabilities with DELETE") << QByteArray("DELETE") << QStringLiteral("/v1/capabilities") << 405;
        // The id filled in for {other} is a fresh random one that no row has. The expected answer
        // is 404, which does not tell the caller whether such a notebook exists for somebody else.
        QTest::newRow("another's notebook") << QByteArray("GET") << QStringLiteral("/v1/canvases/{other}/snapshot") << 404;
    }

    void unknownRoutesAndMethodsAreErrors()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // Signed in with a valid token, so that a 401 cannot hide the 404 or 405 a row is about.
        const auto tokens = signedIn();
        // Braces are left off because the routes take the plain form of an id, while
        // QUuid::toString() adds them by default.
        path.replace(QStringLiteral("{notebook}"), energyNotebook().toString(QUuid::WithoutBraces));
        path.replace(QStringLiteral("{other}"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        const Reply reply = Wire(m_server->baseURL()).send(method, path, {}, Wire::backend(tokens->access));
        QCOMPARE(reply.status, status);
        // An envelope the app reads: mapped by its code.
        QCOMPARE(reply.header("X-Tovan-API-Contract-Version"), QByteArray("tovan-api-v1"));
        const auto envelope = APIErrorEnvelope::decode(JsonValueRef::parse(reply.body));
        QCOMPARE(envelope.contractVersion, std::optional<QString>(QStringLiteral("api-error-v1")));
        // The rows hold no error code because the status settles it: 404 goes with not_found and
        // 405 with method_not_allowed. A row with a third status would need a column of its own.
        QCOMPARE(envelope.error.code, status == 404 ? QStringLiteral("not_found") : QStringLiteral("method_not_allowed"));
    }

    // The codes are those PostgREST and PostgreSQL give for the same mistakes, so code that
    // branches on them behaves alike against either server.
    void unknownTablesAndMethodsAreErrors_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("a table that is not there") << QByteArray("GET") << QStringLiteral("/rest/v1/secrets?select=id") << 404 << QStringLiteral("PGRST205");
        // The filter's value is not a UUID either, yet the answer is about the method: an
        // unsupported method is refused before its filter matters.
        QTest::newRow("update") << QByteArray("PATCH") << QStringLiteral("/rest/v1/workspaces?id=eq.x") << 405 << QStringLiteral("PGRST117");
        // One unknown column fails the whole select, although id beside it exists. Leaving the
        // column out silently would hide a misspelt name from the client.
        QTest::newRow("unknown column") << QByteArray("GET") << QStringLiteral("/rest/v1/workspaces?select=id,secret") << 400 << QStringLiteral("42703");
        QTest::newRow("unknown operator") << QByteArray("GET") << QStringLiteral("/rest/v1/workspaces?name=regex.x") << 400 << QStringLiteral("PGRST100");
        // Without a filter the request would mean all rows of the table, so it is refused rather
        // than carried out.
        QTest::newRow("delete without a filter") << QByteArray("DELETE") << QStringLiteral("/rest/v1/canvases") << 400 << QStringLiteral("21000");
    }

    void unknownTablesAndMethodsAreErrors()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, code);
        const auto tokens = signedIn();
        // The table routes take the API key headers together with the user's token, unlike the
        // backend routes, which are called with Wire::backend.
        const Reply reply = Wire(m_server->baseURL()).send(method, path, {}, Wire::apikey(tokens->access));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.json().value(QStringLiteral("code")).toString(), code);
    }

    void authRoutesRefuseWhatTheyDoNotKnow()
    {
        Wire wire(m_server->baseURL());
        // The path is right and POST works on it, so the answer is 405; the next line has a path
        // that does not exist and gets 404.
        QCOMPARE(wire.send("GET", QStringLiteral("/auth/v1/token"), {}, Wire::apikey()).status, 405);
        QCOMPARE(wire.send("GET", QStringLiteral("/auth/v1/settings-of-nothing"), {}, Wire::apikey()).status, 404);
        // The missing key is reported before the empty body is looked at: the answer is 401, while
        // a request with a key and bad content gets 400.
        QCOMPARE(wire.send("POST", QStringLiteral("/auth/v1/token?grant_type=pkce"), "{}").status, 401); // no key
        // The key is there this time, so the 400 is about the grant type. The tests here obtain
        // tokens through pkce and refresh grants.
        QCOMPARE(wire.send("POST", QStringLiteral("/auth/v1/token?grant_type=password"), "{}", Wire::apikey()).status, 400);
    }

    // Plays two accounts against one server: the first one's rows must stay invisible and closed
    // to the second, which can still create and delete rows of its own.
    void tablesKeepEachAccountsRows()
    {
        const auto tokens = signedIn();
        Wire wire(m_server->baseURL());
        const QString select = QStringLiteral("/rest/v1/workspaces?select=id,name,gradient_index,created_at,updated_at"
                                              "&order=updated_at.desc.nullslast");
        const Reply mine = wire.send("GET", select, {}, Wire::apikey(tokens->access));
        QCOMPARE(mine.status, 200);
        // Decoded with the app's own Workspace type, so a missing column or a date in the wrong
        // form fails here before the count does.
        const QList<Workspace> rows = JsonValueRef::parse(mine.body).arrayOf<Workspace>();
        QCOMPARE(rows.size(), 6); // the core workspace and the home seed's five
        // The order is newest update first, so this row depends on the seed giving Cell Biology
        // the latest updated_at.
        QCOMPARE(rows.first().name, QStringLiteral("Cell Biology"));

        // A second account sees nothing of the first, and cannot write into it.
        m_server->setNextAccount(QStringLiteral("other@tovan.test"), QStringLiteral("Other Learner"));
        const auto other = signedIn();
        // Rows of others are left out of the list rather than reported as forbidden, so the body
        // is an empty array and not an error object.
        QCOMPARE(wire.send("GET", select, {}, Wire::apikey(other->access)).body, QByteArray("[]"));
        // The workspace id is a real one of the first account. Were it made up, a refusal could
        // just mean that the workspace is unknown and would prove nothing about ownership.
        const QByteArray intruding = "{\"id\":\"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1()
                                     + "\",\"workspace_id\":\"" + workspace().toString(QUuid::WithoutBraces).toLatin1()
                                     + "\",\"title\":\"Mine now\"}";
        auto headers = Wire::apikey(other->access);
        // Asks for the inserted row in the reply. The same header list is used again for the
        // allowed insert further down.
        headers.append(qMakePair(QByteArray("Prefer"), QByteArray("return=representation")));
        QCOMPARE(wire.send("POST", QStringLiteral("/rest/v1/canvases?select=id"), intruding, headers).status, 403);

        // Its own insert comes back as the one row asked for.
        const QUuid id = QUuid::createUuid();
        // An account's user id follows from its address in the same way as the other seed ids, so
        // the row can name its owner without reading it from the session.
        const QUuid otherUser = standin::StandinStore::seedId(QStringLiteral("user:other@tovan.test"));
        // Changes the form of the reply from an array with one row to the bare object, which is
        // what Workspace::decode is given below.
        headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")));
        // Both ids are sent in upper case on purpose. The owner check and the later delete, which
        // uses lower case, must still match them, so ids have to be compared by value and not as
        // text.
        const QByteArray row = "{\"id\":\"" + id.toString(QUuid::WithoutBraces).toUpper().toLatin1() + "\",\"name\":\"Physics\",\"user_id\":\""
                               + otherUser.toString(QUuid::WithoutBraces).toUpper().toLatin1() + "\",\"gradient_index\":0}";
        const Reply inserted = wire.send("POST", QStringLiteral("/rest/v1/workspaces?select=id,name,gradient_index,created_at,updated_at"),
                                         row, headers);
        QCOMPARE(inserted.status, 201);
        QCOMPARE(Workspace::decode(JsonValueRef::parse(inserted.body)).id, id);
        QCOMPARE(wire.send("DELETE", QStringLiteral("/rest/v1/workspaces?id=eq.") + id.toString(QUuid::WithoutBraces), {},
                           Wire::apikey(other->access)).status,
                 204);
        // Back to an empty list: the 204 above stood for a row really removed, and nothing else
        // was left behind.
        QCOMPARE(wire.send("GET", select, {}, Wire::apikey(other->access)).body, QByteArray("[]"));
    }

    // Walks through the client's calls in one go. A reply the client rejects throws out of
    // awaitTask, so even the calls whose result is dropped are checks. Reading comes first and
    // deleting last, because the final calls remove the very notebook and workspace the others
    // need.
    void repliesPassTheClientsChecks()
    {
        const auto tokens = signedIn();
        const RailwayAPIClient client = clientFor(tokens);
        awaitTask(fetchCapabilities(client));
        QVERIFY(awaitTask(fetchHomeProjection(client)).isSupportedContract());
        // The projection goes through the repository's acceptance check together with the id that
        // was asked for, the same way the app takes it in.
        const WorkspaceProjection projection = SupabaseWorkspaceExperienceRepository::acceptedProjection(
            awaitTask(fetchWorkspaceProjection(client, workspace())), workspace());
        QCOMPARE(projection.notebooks.size(), 9); // the two core notebooks and the workspace seed's seven
        const NotebookCanvasSnapshot snapshot = awaitTask(fetchCanvasSnapshot(client, energyNotebook()));
        QCOMPARE(snapshot.questions.size(), 2);
        QVERIFY(!snapshot.citations.isEmpty());
        // Asked for with both values of the flag, since either reply has to decode.
        awaitTask(generateCanvasPrinciples(client, energyNotebook(), false));
        awaitTask(generateCanvasPrinciples(client, energyNotebook(), true));
        QVERIFY(awaitTask(requestSimplerAnswer(client, snapshot.questions.first().id)).text.has_value());
        awaitTask(generateFollowups(client, energyNotebook()));
        // Holds just the field to change; the question is named by its id in the call and its
        // other fields are not sent.
        JSONObject fields;
        fields.insert(QStringLiteral("savedAsFlashcard"), JSONValue::boolean(true));
        QVERIFY(awaitTask(updateQuestion(client, snapshot.questions.first().id, fields)).question->savedAsFlashcard);
        // The video seed and the sources table's sixty included.
        QCOMPARE(awaitTask(fetchWorkspaceSources(client, workspace())).sources.size(), 64);
        // The expected titles and counts come from the seed, so a change to the seeded primer has
        // to be carried over to these lines.
        QCOMPARE(awaitTask(fetchSourceDetail(client, primer())).source.title, QStringLiteral("Cell Biology Primer"));
        QCOMPARE(awaitTask(fetchSourceContent(client, primer())).sections.size(), 3);
        // The reader's seed: thirty highlights on the primer, some with a comment, and two questions on page 2.
        const QList<SourceAnnotation> highlights = awaitTask(fetchSourceAnnotations(client, primer()));
        QCOMPARE(highlights.size(), 30);
        QCOMPARE(highlights.at(1).comment, std::optional<QString>(QStringLiteral("Compare with how a battery stores charge.")));
        // Pages are counted from 1 here, as they are in the question anchors below and in the
        // citations.
        QCOMPARE(highlights.at(1).pageNumber, 2);
        const QList<SourceQuestionAnchor> anchored = awaitTask(fetchSourceQuestions(client, primer()));
        QCOMPARE(anchored.size(), 2);
        QCOMPARE(anchored.first().locator.pageNumber, std::optional<qint64>(2));
        QVERIFY(!awaitTask(fetchSourceCitations(client, primer())).isEmpty());
        // removed is optional, and a reply without it counts as a failure here. The last question
        // is deleted so that the first, used above, is not disturbed.
        QVERIFY(awaitTask(deleteQuestion(client, snapshot.questions.last().id, CanvasDeleteMode::subtree)).removed.value_or(false));
        // The reply lists the ids that were deleted, which lets a caller tell a partial result
        // from a full one.
        QCOMPARE(awaitTask(deleteNotebooks(client, {energyNotebook()}, workspace())), QList<QUuid>{energyNotebook()});
        // The same 64 as in the source list above: deleting a notebook leaves its sources in the
        // workspace, and deleting the workspace takes them all.
        QCOMPARE(awaitTask(tovan::deleteWorkspace(client, workspace())).deletion.sourceObjectCount, 64);
    }

    // The seeded learning records pass the notes repository's checks; a link to a question that is
    // gone is left out rather than sent dangling.
    void learningRecordsPassTheClientsChecks()
    {
        const auto tokens = signedIn();
        const RailwayAPIClient client = clientFor(tokens);
        const RailwayWorkspaceNotesRepository repository(client);
        // Names one notebook, yet the fetch gives a record for each notebook of the workspace. The
        // named one is expected first, which the lines using records.first() rely on.
        const QList<WorkspaceNotesCanvas> canvases{{energyNotebook(), workspace(), QStringLiteral("Energy in the Cell")}};
        QList<WorkspaceLearningRecord> records = awaitTask(repository.fetchLearningRecords(workspace(), canvases));
        QCOMPARE(records.size(), 9); // one per notebook of the workspace: the core two and the seeded seven
        QCOMPARE(records.first().canvasID, energyNotebook());
        QCOMPARE(records.first().blocks.size(), 8);
        // This block's id is fixed in the seed itself, unlike the question's id on the next line,
        // which is computed from the notebook title and the question text.
        const QUuid atpBlock(QStringLiteral("5eed000f-0000-4000-8000-000000000006"));
        const QUuid followUp = seeded(QStringLiteral("question:Energy in the Cell:How does the cell make ATP from glucose?"));
        // Resolves the block's links to questions in the record. The block links to one seeded
        // question, and that question is deleted next to see what becomes of the link.
        const QList<NoteEvidenceQuestion> cited = evidenceQuestions(atpBlock, records.first());
        QCOMPARE(cited.size(), 1);
        QCOMPARE(cited.first().id, followUp);
        QVERIFY(awaitTask(deleteQuestion(client, followUp, CanvasDeleteMode::subtree)).removed.value_or(false));
        // Fetched anew, because the earlier records are copies from before the deletion and still
        // hold the link.
        records = awaitTask(repository.fetchLearningRecords(workspace(), canvases));
        QVERIFY(evidenceQuestions(atpBlock, records.first()).isEmpty());
        // The block count is unchanged: losing a question takes away the link, not the note that
        // held it.
        QCOMPARE(records.first().blocks.size(), 8);
        const QUuid unknown(QStringLiteral("5eed0002-0000-4000-8000-0000000000ff"));
        // The canvas is listed under the unknown workspace too, so the request agrees with itself
        // and the refusal has to come from the server not finding the workspace.
        QVERIFY_THROWS_EXCEPTION(RailwayClientError,
                                 awaitTask(repository.fetchLearningRecords(unknown, {{energyNotebook(), unknown, {}}})));
    }

    // Fetches the PDF, extracts its text with Qt's PDF reader and cuts out the cited ranges. This
    // ties the offsets in the citations to the file a reader really opens, and not just to the
    // text the server holds.
    void citationsQuoteTheSignedPdfExactly()
    {
        const auto tokens = signedIn();
        const RailwayAPIClient client = clientFor(tokens);
        const NotebookCanvasSnapshot snapshot = awaitTask(fetchCanvasSnapshot(client, energyNotebook()));
        const QUrl link = awaitTask(fetchSignedSourceURL(client, primer(), true));
        // Just the path is sent, without sign-in headers: having the link is enough to get the
        // file.
        const Reply file = Wire(m_server->baseURL()).send("GET", link.path());
        QCOMPARE(file.status, 200);
        QVERIFY(file.body.startsWith("%PDF"));
        // QBuffer wants a pointer it could write through, but it is opened for reading, so the
        // reply's bytes stay as they are. The buffer refers to file.body, so both must outlive the
        // document; pdf is declared last and is destroyed first.
        QBuffer buffer(const_cast<QByteArray*>(&file.body));
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(&buffer);
        // Also stands for a successful load, since a document that failed to load has no pages.
        QCOMPARE(pdf.pageCount(), 3);
        // Counts the citations compared, because a snapshot that cites nothing from the primer
        // would otherwise pass without one check.
        int checked = 0;
        for (const CanvasCitation& c : snapshot.citations) {
            // One file is loaded, the primer's. Offsets into other sources mean nothing in its
            // text.
            if (c.sourceId != primer())
                continue;
            QVERIFY(c.pageNumber.has_value());
            // The offsets are those of the page's text as a PDF reader gets it from the file.
            const QString pageText = pdf.getAllText(int(*c.pageNumber) - 1).text();
            // Offsets and locator are optional, so they are tested before the lines below read
            // through them. An offset of 0 passes, as the test is for presence and not for value.
            QVERIFY(c.locator && c.locator->startOffset && c.locator->endOffset);
            QCOMPARE(c.locator->pageNumber, c.pageNumber);
            // The end offset points behind the last character, so the length is end minus start:
            // 10 and 25 would give the 15 characters from 10 to 24. The comparison is exact,
            // spaces included.
            QCOMPARE(pageText.mid(*c.locator->startOffset, *c.locator->endOffset - *c.locator->startOffset), c.quoteText);
            ++checked;
        }
        QVERIFY(checked > 0);
        // A link that was never handed out gives nothing.
        QCOMPARE(Wire(m_server->baseURL()).send("GET", QStringLiteral("/files/forged/primer.pdf")).status, 400);
    }

    // Storage sends a source file with its length, which is what lets the reader take a file whose
    // format has no end of its own; the stand-in's PDFs and decks end as their formats end too, so
    // a deck's kept copy is shown again on later opens.
    void signedFilesComeWithTheirLength_data()
    {
        QTest::addColumn<QString>("source"); // the seeded deck's id, or the primer
        // The mark travels as an int through the data table and is cast back to FileEndMark in the
        // test.
        QTest::addColumn<int>("mark");
        QTest::newRow("PDF") << "primer" << int(FileEndMark::pdf);
        // A .pptx deck is a ZIP container, so its end is judged by the ZIP mark.
        QTest::newRow("deck") << "5eed0023-0000-4000-8000-000000000008" << int(FileEndMark::zip);
    }
    void signedFilesComeWithTheirLength()
    {
        QFETCH(QString, source);
        QFETCH(int, mark);
        const RailwayAPIClient client = clientFor(signedIn());
        const QUrl link =
            awaitTask(fetchSignedSourceURL(client, source == QLatin1String("primer") ? primer() : QUuid(source), true));
        // Taken as a file without an end of its own: only its length can prove it whole.
        const QByteArray bytes = awaitTask(SourceReaderModel::downloadFile(link, std::nullopt));
        // The size handed over is that of the download itself, so a mismatch in length cannot be
        // what fails here; what counts is whether the bytes end the way the format does.
        QVERIFY(fileEndsWhole(FileEndMark(mark), bytes, bytes.size()));
    }

    // Asks a question through the raw event stream and checks the order of events: Created first,
    // text deltas between, Followups next to last and Completed at the end.
    void questionStreamsCreatedDeltasFollowupsCompleted()
    {
        const auto tokens = signedIn();
        const RailwayAPIClient client = clientFor(tokens);
        CanvasQuestionCreateRequest request;
        request.canvasId = energyNotebook();
        request.questionText = QStringLiteral("Why does fermentation make less ATP?");
        // The client chooses this key, and the server uses it as the id of the new question. That
        // is how a repeated request can be recognised.
        request.idempotencyKey = QUuid::createUuid();
        const StreamResult result = readAll(client.startEventStream(QStringLiteral("/v1/questions"), request.encode().toJson()));
        QVERIFY(!result.error);
        // Four is the least a full answer can have: created, one delta, follow-ups, completed. It
        // also keeps the index size() - 2 further down within the list.
        QVERIFY(result.events.size() >= 4);
        // std::get throws when the event is of another kind, so a wrong order fails the test at
        // this line.
        const auto& created = std::get<CanvasStreamEvent::Created>(result.events.first().value);
        QCOMPARE(created.question.id, request.idempotencyKey);
        QString streamed;
        for (const CanvasStreamEvent& e : result.events)
            if (const auto* d = std::get_if<CanvasStreamEvent::Delta>(&e.value))
                streamed += d->text;
        QVERIFY(std::holds_alternative<CanvasStreamEvent::Followups>(result.events[result.events.size() - 2].value));
        const auto& completed = std::get<CanvasStreamEvent::Completed>(result.events.last().value);
        // The deltas joined together must equal the stored answer to the letter, or the text on
        // screen would change when the answer completes.
        QCOMPARE(completed.question.answerText, std::optional<QString>(streamed));
        QVERIFY(!completed.citations.isEmpty());
        // A claim is found in the answer by its text, so it has to occur there word for word,
        // markdown included.
        for (const CanvasCitation& c : completed.citations)
            QVERIFY(streamed.contains(c.claimMarkdown));

        // The same key again: the question it made, not a second one.
        const StreamResult again = readAll(client.startEventStream(QStringLiteral("/v1/questions"), request.encode().toJson()));
        // The repeat is marked as cached in its first event, so the client can know from the start
        // that no new question was made.
        QVERIFY(std::get<CanvasStreamEvent::Created>(again.events.first().value).cached);
        // Two questions from the seed and one from this test. A fourth would mean that the
        // repeated key had made another.
        QCOMPARE(awaitTask(fetchCanvasSnapshot(client, energyNotebook())).questions.size(), 3);
    }

    // Sets one fault after the other on the same server. The later calls succeed again without a
    // reset, which shows that a fault is used up by the request it hits.
    void faultsOnRequest()
    {
        const auto tokens = signedIn();
        const RailwayAPIClient client = clientFor(tokens);
        CanvasQuestionCreateRequest request;
        request.canvasId = energyNotebook();
        request.questionText = QStringLiteral("What does the mitochondrion need?");
        request.idempotencyKey = QUuid::createUuid();

        m_server->faults().cutStreamAfterEvents = 2;
        const StreamResult cut = readAll(client.startEventStream(QStringLiteral("/v1/questions"), request.encode().toJson()));
        // Both events sent before the cut arrive, so the client passes on what it has and does not
        // drop it because of the later error.
        QCOMPARE(cut.events.size(), 2);
        QVERIFY(cut.error); // the connection dropped mid-answer

        // A 401 is met with one refresh and one resend.
        m_server->faults().unauthorizedNext = true;
        awaitTask(fetchHomeProjection(client));
        // The counter is in the token object shared with the client. One refresh means that the
        // resent request went through; a fault that lasted would have failed the fetch above.
        QCOMPARE(tokens->refreshes, 1);

        m_server->faults().serverErrorNext = 503;
        try {
            awaitTask(fetchHomeProjection(client));
            // QFAIL records the failure and returns from the test without throwing, so the catch
            // block below is not entered by it.
            QFAIL("expected a server error");
        } catch (const RailwayClientError& error) {
            // The whole error is compared, code, message and flag, so the envelope of a deliberate
            // failure has to survive decoding in full.
            QCOMPARE(error, RailwayClientError::server(QStringLiteral("internal_error"),
                                                       QStringLiteral("The stand-in failed this request on purpose."), true));
        }
        m_server->faults().delayNextMs = 50;
        // The delay slows the reply but does not change it. This call also shows that the 503
        // before it is over.
        QVERIFY(awaitTask(fetchHomeProjection(client)).isSupportedContract());
    }

    // Adds a text file and a link, then asks about the file's content. It covers the way from
    // uploaded bytes to a citation with exact offsets.
    void uploadedTextIsCitedInLaterAnswers()
    {
        const auto tokens = signedIn();
        const RailwayAPIClient client = clientFor(tokens);
        // The id of the operation becomes the id of the source, so sending an upload again after a
        // lost reply is harmless.
        const QUuid operation = QUuid::createUuid();
        const QByteArray notes("Photosynthesis in the chloroplast turns light into sugar.\n");
        const SourceDirectoryItem uploaded =
            awaitTask(uploadSourceFile(client, notes, QStringLiteral("plants.txt"), QStringLiteral("text/plain"), workspace(), operation));
        QCOMPARE(uploaded.id, operation);
        // The same operation again gives the same source, not a second one.
        QCOMPARE(awaitTask(uploadSourceFile(client, notes, QStringLiteral("plants.txt"), QStringLiteral("text/plain"), workspace(), operation)).id,
                 operation);
        const QUuid link = QUuid::createUuid();
        QCOMPARE(awaitTask(importSourceURL(client, QStringLiteral("https://example.org/plants"), workspace(), link)).id, link);
        // The 64 seeded sources plus one file and one link; the repeated upload added nothing.
        QCOMPARE(awaitTask(fetchWorkspaceSources(client, workspace())).sources.size(), 66);

        // Notebooks without linked sources draw on the whole workspace.
        const QUuid notebook = QUuid::createUuid();
        // Put straight into the store, with no request in between. The last, empty field is the
        // list of linked sources, which makes the answer draw on the whole workspace.
        m_server->store().notebooks.append({notebook, workspace(), QStringLiteral("Plants"), {}, {}, {}});
        CanvasQuestionCreateRequest request;
        request.canvasId = notebook;
        request.questionText = QStringLiteral("What happens in the chloroplast during photosynthesis?");
        request.idempotencyKey = QUuid::createUuid();
        const StreamResult result = readAll(client.startEventStream(QStringLiteral("/v1/questions"), request.encode().toJson()));
        QVERIFY(!result.error);
        const auto& completed = std::get<CanvasStreamEvent::Completed>(result.events.last().value);
        // Other sources of the workspace may be cited as well, so one matching citation is enough.
        QVERIFY(std::any_of(completed.citations.begin(), completed.citations.end(), [&](const CanvasCitation& c) {
            // The sentence has 57 characters, counted from 0 with the end not included. The file
            // has 58, but its closing line break is not part of the quote.
            return c.sourceId == operation && c.quoteText == QStringLiteral("Photosynthesis in the chloroplast turns light into sugar.")
                && c.locator && c.locator->startOffset == 0 && c.locator->endOffset == 57;
        }));
    }

    // A web page and a video link keep their kind; once sent for processing (whose answer says the
    // extraction is ready) every new source reads as ready, in the list as in its detail.
    void linksKeepTheirKindAndProcessingFinishes()
    {
        const auto tokens = signedIn();
        const RailwayAPIClient client = clientFor(tokens);
        const QUuid page = QUuid::createUuid();
        const QUuid video = QUuid::createUuid();
        const QUuid file = QUuid::createUuid();
        // The address has no scheme, and it is still taken as a website rather than refused.
        QCOMPARE(awaitTask(importSourceURL(client, QStringLiteral("example.com/cell-respiration"), workspace(), page)).kind(),
                 SourceKind::website);
        const SourceDirectoryItem lecture =
            awaitTask(importSourceURL(client, QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"), workspace(), video));
        QCOMPARE(lecture.kind(), SourceKind::youtube);
        // The video's id has to survive in the storage path, and the title is made from it as
        // well, since no page is fetched to learn a better one.
        QVERIFY(lecture.storagePath.contains(QStringLiteral("dQw4w9WgXcQ")));
        QCOMPARE(lecture.title, QStringLiteral("YouTube video dQw4w9WgXcQ"));
        QCOMPARE(awaitTask(uploadSourceFile(client, "Notes.\n", QStringLiteral("notes.txt"), QStringLiteral("text/plain"),
                                            workspace(), file))
                     .kind(),
                 SourceKind::text);
        // Reads the list anew at each call, so it sees the stage as it is now. A source missing
        // from the list comes back as failed, a stage that no check below expects, so its absence
        // is noticed.
        const auto stageOf = [&](const QUuid& id) {
            for (const SourceDirectoryItem& item : awaitTask(fetchWorkspaceSources(client, workspace())).sources)
                if (item.id == id)
                    return item.processing.stage;
            return SourceProcessingStage::failed;
        };
        // Checked before processing starts, so that the ready stage seen later is known to be a
        // change.
        QCOMPARE(stageOf(page), SourceProcessingStage::queued);
        // All three are sent off before any stage is read, so finishing one must not depend on the
        // next having been asked for.
        for (const QUuid& id : {page, video, file})
            QVERIFY(awaitTask(processSource(client, id, false)).extractionReady);
        for (const QUuid& id : {page, video, file}) {
            QCOMPARE(stageOf(id), SourceProcessingStage::ready);
            // The list and the detail are separate replies, and both must show the same stage.
            QCOMPARE(awaitTask(fetchSourceDetail(client, id)).source.processing.stage, SourceProcessingStage::ready);
        }
        // The seeded source held at "embedding" finishes the same way.
        const QUuid held(QStringLiteral("5eed0023-0000-4000-8000-000000000008")); // "Week 2 Lecture Slides.pptx"
        awaitTask(processSource(client, held, false));
        QCOMPARE(stageOf(held), SourceProcessingStage::ready);
    }

    // A processed source's detail carries its outline (a chapter per page of the PDF, a topic per
    // sentence), whose topics answer their steps and a notebook; a source without text has none.
    void seededSourcesHaveAnOutline()
    {
        const auto tokens = signedIn();
        const RailwayAPIClient client = clientFor(tokens);
        const SourceDetail detail = awaitTask(fetchSourceDetail(client, primer()));
        // extraction is optional and is read through on the next lines, so this check has to stay
        // in front of them.
        QVERIFY(detail.extraction);
        QCOMPARE(detail.extraction->chapters.size(), 3);
        QCOMPARE(detail.extraction->chapters.at(1).title, QStringLiteral("Page 2"));
        // A reference into detail, which therefore has to stay alive and unchanged while topic is
        // in use.
        const SourceTopic& topic = detail.extraction->chapters.at(1).topics.first();
        QCOMPARE(topic.title, QStringLiteral("The mitochondrion is the power plant of the cell"));
        QCOMPARE(topic.pages, QStringLiteral("p. 2"));
        // Steps are asked for by source and topic id together, with the id taken from the detail
        // just fetched.
        const QList<SourcePrinciple> steps = awaitTask(generateTopicPrinciples(client, primer(), topic.id));
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(1).detail, QStringLiteral("Mitochondria turn the energy stored in glucose into ATP."));
        const SourceNotebookSummary made = awaitTask(createTopicNotebook(client, primer(), topic.id));
        QCOMPARE(made.title, topic.title);
        // Asking twice gives the same notebook, so a repeated click on a topic does not fill the
        // workspace with copies.
        QCOMPARE(awaitTask(createTopicNotebook(client, primer(), topic.id)).id, made.id);
        const SourceDetail membranes = awaitTask(fetchSourceDetail(client, seeded(QStringLiteral("source:membranes"))));
        QVERIFY(membranes.extraction);
        QCOMPARE(membranes.extraction->chapters.size(), 2);
        // These chapters are named after their subject, where the primer's are named by page.
        QCOMPARE(membranes.extraction->chapters.at(0).title, QStringLiteral("The lipid bilayer"));
        // The video's captions are its text: one chapter, a topic per caption.
        const QUuid lecture(QStringLiteral("5eed0004-0000-4000-8000-000000000004"));
        const SourceDetail video = awaitTask(fetchSourceDetail(client, lecture));
        QVERIFY(video.extraction);
        QCOMPARE(video.extraction->chapters.size(), 1);
        QCOMPARE(video.extraction->chapters.at(0).topics.size(), 13); // fourteen lines, one with a broken time
        const QUuid page(QStringLiteral("5eed0023-0000-4000-8000-000000000009")); // a web page: no text
        QVERIFY(!awaitTask(fetchSourceDetail(client, page)).extraction);
    }

    // An answer cites only passages that share most of the question's words: a question of two
    // words is not answered by a passage that shares one of them, and a passage that shares only a
    // verb ("holds") is no answer at all.
    void answersCiteOnlyPassagesThatShareTheQuestionsWords_data()
    {
        // Each row gives a question and the quotes its answer must cite, in order. An empty list
        // means an answer without citations, not an error.
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("quotes");
        QTest::newRow("both words") << QStringLiteral("How does the cell make ATP from glucose?")
                                    << QStringList{QStringLiteral("Mitochondria turn the energy stored in glucose into ATP.")};
        QTest::newRow("only a verb") << QStringLiteral("What holds the shape of a cell?") << QStringList();
        // Three passages contain the word proteins, and the question offers hardly anything else
        // to match, so sharing that word is enough and all three are cited.
        QTest::newRow("one word") << QStringLiteral("Where are proteins made?")
                                  << QStringList{QStringLiteral("Ribosomes build proteins from amino acids."),
                                                 QStringLiteral("The endoplasmic reticulum folds and transports new proteins."),
                                                 QStringLiteral("The Golgi apparatus sorts proteins and sends them to their destination.")};
    }
    void answersCiteOnlyPassagesThatShareTheQuestionsWords()
    {
        QFETCH(QString, question);
        QFETCH(QStringList, quotes);
        // Works on the store directly, without sign-in or HTTP, because the choice of passages is
        // what matters here and not how it is sent.
        standin::StandinStore& store = m_server->store();
        // A notebook on the primer alone.
        standin::Notebook notebook{QUuid::createUuid(), workspace(), QStringLiteral("Primer only"), {}, {}, {primer()}};
        store.notebooks.append(notebook);
        // Filled in just as far as the answer needs: an id, the notebook whose sources are
        // searched, and the text. The question is not added to the store.
        standin::Question q;
        q.id = QUuid::createUuid();
        q.canvasId = notebook.id;
        q.questionText = question;
        QStringList cited;
        for (const QJsonValue& c : store.answer(q).citations)
            cited << c.toObject().value(QStringLiteral("quoteText")).toString();
        // Compares the whole list, so an extra quote, a missing one or a different order fails.
        QCOMPARE(cited, quotes);
    }

    // Sets through requests what other tests set through m_server->faults() and setNextAccount().
    void faultsCanBeAskedForOverHttp()
    {
        // For a stand-in run as a separate program.
        const auto tokens = signedIn();
        Wire wire(m_server->baseURL());
        QCOMPARE(wire.send("GET", QStringLiteral("/standin/faults")).status, 405);
        QCOMPARE(wire.send("POST", QStringLiteral("/standin/faults"), "{\"serverErrorNext\":502}").status, 204);
        // The same request is sent twice: the first meets the 502 and uses it up, the second is
        // answered normally.
        QCOMPARE(wire.send("GET", QStringLiteral("/v1/projections/home"), {}, Wire::backend(tokens->access)).status, 502);
        QCOMPARE(wire.send("GET", QStringLiteral("/v1/projections/home"), {}, Wire::backend(tokens->access)).status, 200);
        // Names an address and no display name, so the name may be left out. The account applies
        // to the next sign-in, not to tokens already given out.
        QCOMPARE(wire.send("POST", QStringLiteral("/standin/next-account"), "{\"email\":\"third@tovan.test\"}").status, 204);
        const Reply third = wire.signIn(kGoodVerifier);
        QCOMPARE(third.json().value(QStringLiteral("user")).toObject().value(QStringLiteral("email")).toString(),
                 QStringLiteral("third@tovan.test"));
    }

    // The three switches the start-up journeys need, each as a test and over HTTP: refusing stops
    // listening, so every connection is refused as by a host whose service is down (and nothing,
    // the controls included, is reached until it answers again); hanging holds every request (and
    // answers it once resumed), the controls answering; forgotten sessions end as Supabase Auth
    // ends them: the refresh and the user are refused, while the tables and the backend, which
    // verify the token alone, take it until it expires.
    void reachabilityAndForgottenSessions()
    {
        const auto tokens = signedIn();
        Wire wire(m_server->baseURL());
        // Always sends the token from the start of the test, even after sessions are forgotten or
        // tokens lapse, so a change in its answer comes from the server's state.
        const auto home = [&] { return wire.send("GET", QStringLiteral("/v1/projections/home"), {}, Wire::backend(tokens->access)); };

        QCOMPARE(wire.send("POST", QStringLiteral("/standin/faults"), "{\"reachability\":\"refusing\"}").status, 204);
        QCOMPARE(m_server->reachability(), standin::StandinServer::Reachability::refusing);
        const Reply refused = home();
        // Status 0 means that no HTTP reply came at all, so the network error on the next line is
        // what tells refusal from other failures.
        QCOMPARE(refused.status, 0);
        QCOMPARE(refused.error, QNetworkReply::ConnectionRefusedError);
        QCOMPARE(wire.send("GET", QStringLiteral("/rest/v1/workspaces?select=id"), {}, Wire::apikey(tokens->access)).error,
                 QNetworkReply::ConnectionRefusedError);
        // The control route is out of reach as well, so a server that refuses can be brought back
        // from within its own process alone, as the next call does.
        QCOMPARE(wire.send("POST", QStringLiteral("/standin/faults"), "{\"reachability\":\"answering\"}").error,
                 QNetworkReply::ConnectionRefusedError);
        m_server->setReachability(standin::StandinServer::Reachability::answering);
        QCOMPARE(home().status, 200); // listening again on the same port

        QCOMPARE(wire.send("POST", QStringLiteral("/standin/faults"), "{\"reachability\":\"hanging\"}").status, 204);
        // Wire hands back a finished reply and would wait here for one that does not come. A
        // manager of the test's own starts the request and leaves the test free to go on.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_server->baseURL() + QStringLiteral("/v1/projections/home")));
        for (const auto& [name, value] : Wire::backend(tokens->access))
            request.setRawHeader(name, value);
        QNetworkReply* held = network.get(request);
        // Runs the event loop until the request has arrived. Without this the next checks could
        // pass merely because nothing had been sent yet.
        QTRY_COMPARE(m_server->heldRequestCount(), 1);
        // Gives a reply that should not come some time to show itself; without the pause, an
        // unfinished request would prove little.
        QTest::qWait(100);
        QVERIFY(!held->isFinished());
        // An unknown word gets 400, and the answer also shows that the controls still work while
        // other requests hang.
        QCOMPARE(wire.send("POST", QStringLiteral("/standin/faults"), "{\"reachability\":\"sleeping\"}").status, 400);
        m_server->setReachability(standin::StandinServer::Reachability::answering);
        QTRY_VERIFY(held->isFinished());
        // The held request gets its ordinary answer after the switch, so it was kept waiting and
        // not dropped or failed.
        QCOMPARE(held->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // The reply is a child of the manager, so it is freed with it even when a check above
        // leaves the test early.
        delete held;
        QCOMPARE(m_server->heldRequestCount(), 0);

        QCOMPARE(wire.send("POST", QStringLiteral("/standin/faults"), "{\"forgetSessions\":true}").status, 204);
        QCOMPARE(home().status, 200);
        QCOMPARE(wire.send("GET", QStringLiteral("/rest/v1/workspaces?select=id"), {}, Wire::apikey(tokens->access)).status, 200);
        // Reading and changing the user both need the session, so both methods must be refused
        // alike. The PUT carries a valid empty change, which keeps the body from being the reason.
        for (const QByteArray method : {QByteArray("GET"), QByteArray("PUT")}) {
            const Reply user = wire.send(method, QStringLiteral("/auth/v1/user"), method == "PUT" ? "{\"data\":{}}" : QByteArray(),
                                         Wire::apikey(tokens->access));
            QCOMPARE(user.status, 403);
            // The client can tell a lost session from a lapsed token by this code and the 403,
            // since a lapsed token gets 401 as seen below.
            QCOMPARE(user.json().value(QStringLiteral("error_code")).toString(), QStringLiteral("session_not_found"));
        }
        QCOMPARE(wire.send("POST", QStringLiteral("/auth/v1/logout?scope=local"), {}, Wire::apikey(tokens->access)).status, 403);
        const Reply refresh = wire.refresh(tokens->refresh);
        QCOMPARE(refresh.status, 400);
        // The refresh token was valid before, but it is now answered like one that is not known,
        // so renewing cannot bring the session back.
        QCOMPARE(refresh.json().value(QStringLiteral("error_code")).toString(), QStringLiteral("refresh_token_not_found"));
        // Once lapsed, the token is refused everywhere.
        m_server->expireAccessTokens();
        QCOMPARE(home().status, 401);
        QCOMPARE(wire.send("GET", QStringLiteral("/rest/v1/workspaces?select=id"), {}, Wire::apikey(tokens->access)).status, 401);
        // The same request got 403 a moment ago. Now the expiry is reported first and the missing
        // session no longer shows.
        QCOMPARE(wire.send("GET", QStringLiteral("/auth/v1/user"), {}, Wire::apikey(tokens->access)).status, 401);
        // A new sign-in is a new session.
        const QString fresh = wire.signIn(kGoodVerifier).json().value(QStringLiteral("access_token")).toString();
        // Lapsing touched the tokens issued up to then; one issued afterwards has its normal
        // lifetime.
        QCOMPARE(wire.send("GET", QStringLiteral("/v1/projections/home"), {}, Wire::backend(fresh)).status, 200);
    }

    // The contract version is stated twice, in a header and in the body. Here the header says v2
    // and the body v1, and the request must be refused instead of the server choosing one of them.
    void requestContractHeaderMustMatchTheBody()
    {
        const auto tokens = signedIn();
        auto headers = Wire::backend(tokens->access);
        headers.append(qMakePair(QByteArray("X-Tovan-Request-Contract-Version"), QByteArray("claim-citations-v2")));
        const Reply reply = Wire(m_server->baseURL()).send(
            "POST", QStringLiteral("/v1/canvases/%1/followups").arg(energyNotebook().toString(QUuid::WithoutBraces)),
            "{\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\"}", headers);
        QCOMPARE(reply.status, 400);
        // The code names the mismatch itself, which sets this apart from a body that is malformed
        // and would also get 400.
        QCOMPARE(reply.json().value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString(),
                 QStringLiteral("request_contract_mismatch"));
    }
};

// Registers the class with the shared test runner. The moc output is included after it because a
// class with Q_OBJECT is defined in this .cpp and has no header for moc to work from.
TOVAN_TEST(StandinTest)
#include "tst_Standin.moc"
