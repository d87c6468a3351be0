/*
 * Checks which HTTP request a PostgrestQuery turns into and how its answer or refusal comes back,
 * using a fake server inside TestSupabase. The usual path is to start the fixture with a session,
 * register a route, chain the query's calls, run execute() and then look at the recorded request
 * or the exception. The expected query strings are written out in their encoded form, so a change
 * in quoting or escaping shows at once. The refusal tests tell table errors, transfer failures and
 * sign-in errors apart by exception type.
 */
#include "SupabaseTestSupport.h"
#include "TestJson.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "platform/supabase/SupabaseError.h"
#include "platform/supabase/SupabaseHttp.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

class PostgrestQueryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void selectWithColumnsFiltersAndOrder()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("access-0", "r0", inAnHour())));
        t.server.route("GET", "/rest/v1/workspaces", FakeReply::json(200, "[]"));
        const QByteArray body = awaitTask(t.client->from("workspaces")
                                                   .select("id,name,gradient_index,created_at,updated_at")
                                                   .order("updated_at", false)
                                                   .execute());
        QCOMPARE(body, QByteArray("[]"));
        const RecordedRequest request = t.server.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        // The commas of the column list are percent-encoded as %2C, and false as the second
        // argument of order() gives desc with nullslast.
        QCOMPARE(request.query,
                 QByteArray("select=id%2Cname%2Cgradient_index%2Ccreated_at%2Cupdated_at&order=updated_at.desc.nullslast"));
        QCOMPARE(request.header("apikey"), QByteArray("sb_publishable_test"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-0"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }

    // Two layers are at work. A list value is first put in quotes if it holds a character that
    // means something in a list, then the whole is percent-encoded: x) becomes ("x)") and then
    // %28%22x%29%22%29. An eq value skips the first layer.
    void filterValuesNeverChangeTheQuery_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("eqQuery");
        QTest::addColumn<QByteArray>("inQuery");
        // Neither & nor = means anything inside a list, so there are no quotes; the encoding alone
        // keeps them from starting another parameter.
        QTest::newRow("ampersand") << QStringLiteral("a&b=c") << QByteArray("name=eq.a%26b%3Dc")
                                   << QByteArray("name=in.%28a%26b%3Dc%29");
        QTest::newRow("comma") << QStringLiteral("Hebdon,John") << QByteArray("name=eq.Hebdon%2CJohn")
                               << QByteArray("name=in.%28%22Hebdon%2CJohn%22%29");
        // Only the list form quotes the dot. After "eq." the value goes out as it is.
        QTest::newRow("dot") << QStringLiteral("v1.2") << QByteArray("name=eq.v1.2")
                             << QByteArray("name=in.%28%22v1.2%22%29");
        QTest::newRow("parenthesis") << QStringLiteral("x)") << QByteArray("name=eq.x%29")
                                     << QByteArray("name=in.%28%22x%29%22%29");
        QTest::newRow("spaces") << QStringLiteral("two words") << QByteArray("name=eq.two%20words")
                                << QByteArray("name=in.%28two%20words%29");
        // A bare plus in a query string is often read as a space, so it has to go out as %2B.
        QTest::newRow("plus") << QStringLiteral("1+1") << QByteArray("name=eq.1%2B1") << QByteArray("name=in.%281%2B1%29");
        // Inside the quotes, a quote and a backslash each get a backslash in front before the
        // encoding, hence %5C%22 and %5C%5C. The eq form has no quotes around it and so needs no
        // such escape.
        QTest::newRow("quote and backslash") << QStringLiteral("say \"hi\"\\") << QByteArray("name=eq.say%20%22hi%22%5C")
                                             << QByteArray("name=in.%28%22say%20%5C%22hi%5C%22%5C%5C%22%29");
    }
    void filterValuesNeverChangeTheQuery()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, eqQuery);
        QFETCH(QByteArray, inQuery);
        TestSupabase t;
        QVERIFY(t.start(sessionJson("a", "r", inAnHour())));
        t.server.route("GET", "/rest/v1/workspaces", FakeReply::json(200, "[]"));
        awaitTask(t.client->from("workspaces").eq("name", value).execute());
        // lastRequest() holds just the latest request, so it is read before the second query runs.
        QCOMPARE(t.server.lastRequest().query, eqQuery);
        awaitTask(t.client->from("workspaces").in("name", {value}).execute());
        QCOMPARE(t.server.lastRequest().query, inQuery);
    }

    void listValuesAreQuotedOnlyWhenNeeded_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("listed");
        QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("abc");
        // Hyphens do not call for quotes, so identifiers stay bare.
        QTest::newRow("uuid") << QStringLiteral("11111111-2222-4333-8444-555555555555")
                              << QStringLiteral("11111111-2222-4333-8444-555555555555");
        QTest::newRow("colon") << QStringLiteral("a:b") << QStringLiteral("\"a:b\"");
        // Without the quotes an empty value would leave nothing at all between the parentheses.
        QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
        // A space at the start calls for quotes, while one between words does not: "two words"
        // stays bare in the test above.
        QTest::newRow("leading space") << QStringLiteral(" a") << QStringLiteral("\" a\"");
    }
    void listValuesAreQuotedOnlyWhenNeeded()
    {
        QFETCH(QString, value);
        QFETCH(QString, listed);
        // listValue() is static, so this test needs neither server nor session.
        QCOMPARE(PostgrestQuery::listValue(value), listed);
    }

    void insertReturnsTheStoredRowAsOneObject()
    {
        TestSupabase t;
        QVERIFY(t.start(sessionJson("access-0", "r0", inAnHour())));
        // The row sent and the row answered differ on purpose, in their fields and in the case of
        // the id. The body check therefore shows that the caller gets the server's row and not its
        // own back.
        const QByteArray row = jq("{'id':'0F8FAD5B-D9CB-469F-A165-70867728950E','name':'Biology','user_id':'X','gradient_index':0}");
        t.server.route("POST", "/rest/v1/workspaces", FakeReply::json(201, jq("{'id':'0f8fad5b-d9cb-469f-a165-70867728950e'}")));
        const QByteArray body =
            awaitTask(t.client->from("workspaces").insert(row).select("id,name").single().execute());
        QCOMPARE(body, jq("{'id':'0f8fad5b-d9cb-469f-a165-70867728950e'}"));
        const RecordedRequest request = t.server.lastRequest();
        QCOMPARE(request.body, row);
        QCOMPARE(request.query, QByteArray("select=id%2Cname"));
        QCOMPARE(request.header("Prefer"), QByteArray("return=representation"));
        // single() asks for this media type, under which the answer is one object instead of an
        // array holding one row.
        QCOMPARE(request.header("Accept"), QByteArray("application/vnd.pgrst.object+json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-0"));
    }

    void updateAndDelete_data()
    {
        QTest::addColumn<bool>("isUpdate");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("update") << true << QByteArray("PATCH");
        QTest::newRow("delete") << false << QByteArray("DELETE");
    }
    void updateAndDelete()
    {
        QFETCH(bool, isUpdate);
        QFETCH(QByteArray, method);
        TestSupabase t;
        QVERIFY(t.start(sessionJson("a", "r", inAnHour())));
        t.server.route(method, "/rest/v1/canvases", FakeReply::text(204, ""));
        // Kept in a variable because the two rows need different calls. The results of update(),
        // remove() and eq() are dropped, so each of them has to change the query itself.
        PostgrestQuery query = t.client->from("canvases");
        if (isUpdate)
            query.update(jq("{'title':'New'}"));
        else
            query.remove();
        query.eq("id", "0f8fad5b-d9cb-469f-a165-70867728950e");
        awaitTask(query.execute());
        const RecordedRequest request = t.server.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.query, QByteArray("id=eq.0f8fad5b-d9cb-469f-a165-70867728950e"));
        // A delete must go out with an empty body.
        QCOMPARE(request.body, isUpdate ? jq("{'title':'New'}") : QByteArray());
        QCOMPARE(request.header("apikey"), QByteArray("sb_publishable_test"));
    }

    void refusalsAreThrown_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("lengthKnown");
        QTest::addColumn<QString>("code");
        QTest::newRow("not exactly one row") << 406 << jq("{'code':'PGRST116','message':'JSON object requested, multiple (or no) rows returned'}")
                                             << true << QStringLiteral("PGRST116");
        QTest::newRow("row rules") << 403 << jq("{'code':'42501','message':'new row violates row-level security policy'}")
                                   << true << QStringLiteral("42501");
        // With no body there is no code to read, yet the test still asks for a message that is not
        // empty.
        QTest::newRow("no body") << 500 << QByteArray() << true << QString();
        // A failing proxy's page past even a whole answer's limit is still a refusal by its status.
        const QByteArray page = "<html>" + QByteArray(supabase::maximumResponseBodyBytes + 1024, 'x') + "</html>";
        QTest::newRow("a page past the limit") << 502 << page << true << QString();
        // Here the size is not announced, so the limit can only be met while the body is being
        // read; the status must still win.
        QTest::newRow("a page past the limit, length unknown") << 503 << page << false << QString();
    }
    void refusalsAreThrown()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, lengthKnown);
        QFETCH(QString, code);
        TestSupabase t;
        QVERIFY(t.start(sessionJson("a", "r", inAnHour())));
        // An unknown length is imitated by streaming the body in two parts. left() and mid() split
        // at the same index, so an odd size loses nothing: 7 bytes go out as 3 and 4.
        t.server.route("GET", "/rest/v1/workspaces",
                       lengthKnown ? FakeReply::json(status, body)
                                   : FakeReply::eventStream({{body.left(body.size() / 2), 0}, {body.mid(body.size() / 2), 5}},
                                                            status));
        try {
            awaitTask(t.client->from("workspaces").select("id").single().execute());
            QFAIL("no error");
        } catch (const PostgrestError& error) {
            QCOMPARE(error.status(), status);
            QCOMPARE(error.code(), code);
            QVERIFY(!error.message().isEmpty());
        } catch (const TransportError& error) {
            // Caught separately so that giving up on an oversized body is reported as such and is
            // not mistaken for the refusal.
            QFAIL(qPrintable(QStringLiteral("a transfer failure instead of the refusal: ") + error.message()));
        }
    }

    // A token the tables no longer take (a service that forgot the session) is renewed once and the
    // request sent again with the new one; a refusal after that is the caller's; a refresh the
    // service refuses ends the session, so the window goes back to sign-in instead of a dead end.
    void aRefusedTokenIsRenewedOnce_data()
    {
        QTest::addColumn<int>("secondStatus");
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<QString>("thrown"); // empty: the rows come back
        QTest::newRow("renewed") << 200 << 200 << QString();
        QTest::newRow("refused again") << 401 << 200 << QStringLiteral("PostgrestError");
        // The 200 for the second request is never used in this row: without a new token there is
        // no second request.
        QTest::newRow("refresh refused") << 200 << 400 << QStringLiteral("SupabaseAuthError");
    }
    void aRefusedTokenIsRenewedOnce()
    {
        QFETCH(int, secondStatus);
        QFETCH(int, refreshStatus);
        QFETCH(QString, thrown);
        TestSupabase t;
        QVERIFY(t.start(sessionJson("stale", "r0", inAnHour())));
        t.server.route("POST", "/auth/v1/token",
                       refreshStatus == 200
                           ? FakeReply::json(200, sessionJson("renewed", "r1", inAnHour()))
                           : FakeReply::json(400, R"({"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})"));
        QList<QByteArray> tokens;
        // Notes the token of every request. The first is answered with 401 whatever the row says;
        // later ones get the row's status.
        t.server.route("GET", "/rest/v1/workspaces", [&](const RecordedRequest& r) {
            tokens.append(r.header("Authorization"));
            if (tokens.size() == 1)
                return FakeReply::json(401, R"({"code":"PGRST301","message":"JWT expired"})");
            return FakeReply::json(secondStatus, secondStatus == 200 ? "[]" : R"({"code":"PGRST301","message":"JWT expired"})");
        });
        QString caught;
        try {
            // Reached with a value only if nothing was thrown; then caught stays empty, which is
            // what the "renewed" row expects.
            QCOMPARE(awaitTask(t.client->from("workspaces").select("id").execute()), QByteArray("[]"));
        } catch (const PostgrestError& error) {
            caught = QStringLiteral("PostgrestError");
            QCOMPARE(error.status(), 401);
        } catch (const SupabaseAuthError&) {
            caught = QStringLiteral("SupabaseAuthError");
        }
        QCOMPARE(caught, thrown);
        QCOMPARE(tokens.first(), QByteArray("Bearer stale"));
        if (refreshStatus == 200) {
            // Exactly two entries: a second 401 leads to no third attempt. The session stays in
            // place even then, because the refresh itself succeeded.
            QCOMPARE(tokens, (QList<QByteArray>{"Bearer stale", "Bearer renewed"}));
            QVERIFY(t.auth()->currentSession());
        } else {
            QCOMPARE(tokens.size(), 1);
            // A refused refresh must also clear the session, not just throw.
            QVERIFY(!t.auth()->currentSession());
        }
    }

    void noSessionNoRequest()
    {
        TestSupabase t;
        // Started without a session, unlike the other tests that use the fixture.
        QVERIFY(t.start());
        QVERIFY_THROWS_EXCEPTION(SupabaseAuthError, awaitTask(t.client->from("workspaces").select("id").execute()));
        // The count covers the whole server, so the query must fail before anything is sent, a
        // token refresh included.
        QCOMPARE(t.server.requestCount(), 0);
    }
};

TOVAN_TEST(PostgrestQueryTest)
#include "tst_PostgrestQuery.moc"
