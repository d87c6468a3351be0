/*
 * Checks the two deletion calls, for one workspace and for a batch of notebooks, against a
 * scripted server. Helper functions build a valid reply, and the bad-reply rows alter it so that
 * the ending can be put down to that change. Both calls compare the reply with what was asked for,
 * so a well-formed answer about other ids is an error. The workspace call reports such mismatches
 * as unsupportedWorkspaceDeletionContract, the notebook call as invalidResponse, and undecodable
 * bodies end in a decoding error for both.
 */
#include "RepoCallSupport.h"
#include "TestRegistry.h"

#include "backend/client/RailwayDeletionCalls.h"
#include "foundation/UuidText.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace {
const QUuid kWorkspace = *uuid::parse(QStringLiteral("AAAAAAAA-0000-4000-8000-0000000000FE"));
const QUuid kA = *uuid::parse(QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000A"));
const QUuid kB = *uuid::parse(QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000B"));

// Without a path the valid reply is returned as it is; otherwise the value at that path is
// replaced, and an Undefined value drops the key. For example, deletion.sourceObjectCount with -2
// changes only the count.
QByteArray workspaceReply(const QString& path = {}, const QJsonValue& value = QJsonValue(QJsonValue::Undefined))
{
    const QByteArray json = jq("{'schemaVersion':1,'contractVersion':'workspace-deletion-v1','deletion':{"
                               "'workspaceId':'AAAAAAAA-0000-4000-8000-0000000000FE','status':'already-deleted',"
                               "'sourceObjectCount':0}}");
    return path.isEmpty() ? json : edited(json, path, value);
}

// Writes the records in the given order and takes the status as plain text, so rows can leave out
// an id, add one or use an unknown status.
QByteArray notebookReply(const QList<std::pair<QUuid, QString>>& records, const QString& type = QStringLiteral("notebook"))
{
    QJsonArray deletions;
    for (const auto& [id, status] : records)
        deletions.append(QJsonObject{{"resourceId", uuid::upper(id)}, {"status", status}});
    return compactJson(QJsonObject{{"schemaVersion", 1},
                             {"contractVersion", "resource-deletion-v1"},
                             {"resourceType", type},
                             {"deletions", deletions}});
}
} // namespace

class DeletionCallsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workspaceDeletionRequest()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // The route carries the id in lowercase, while the JSON bodies spell the same id in
        // uppercase.
        rig.server.route("DELETE", "/v1/workspaces/aaaaaaaa-0000-4000-8000-0000000000fe", FakeReply::json(200, workspaceReply()));
        const auto outcome = runTask(deleteWorkspace(rig.client(), kWorkspace));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(outcome.value->deletion.status, WorkspaceDeletionResponse::Status::alreadyDeleted);
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("DELETE"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer access-token-1"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("workspace-deletion-v1"));
        // Compared as parsed objects, so key order and spacing do not matter, but an extra or
        // missing key fails.
        QCOMPARE(object(r.body), object(jq("{'schemaVersion':1,'contractVersion':'workspace-deletion-v1'}")));
        QCOMPARE(railwayRequests::deleteWorkspace(kWorkspace).timeout, std::chrono::milliseconds(120000));
    }

    void workspaceDeletionBadReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Ending>("expected");
        // Expected where the body decodes but does not fit the request or the contract. An unknown
        // status or a missing deletion object fails earlier, in decoding.
        const Ending unsupported = Ending::clientError(RailwayClientError::Case::unsupportedWorkspaceDeletionContract);
        // A valid id ending in FF where the request names the one ending in FE, so only a
        // comparison with the requested id can catch it.
        QTest::newRow("another workspace")
            << workspaceReply("deletion.workspaceId", "AAAAAAAA-0000-4000-8000-0000000000FF") << unsupported;
        QTest::newRow("negative count") << workspaceReply("deletion.sourceObjectCount", -2) << unsupported;
        QTest::newRow("schema 2") << workspaceReply("schemaVersion", 2) << unsupported;
        QTest::newRow("notebook contract") << workspaceReply("contractVersion", "resource-deletion-v1") << unsupported;
        QTest::newRow("unknown status") << workspaceReply("deletion.status", "purged") << Ending::decodingError();
        QTest::newRow("deletion missing") << workspaceReply("deletion", QJsonValue(QJsonValue::Undefined)) << Ending::decodingError();
    }
    void workspaceDeletionBadReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("DELETE", "/v1/workspaces/aaaaaaaa-0000-4000-8000-0000000000fe", FakeReply::json(200, body));
        QCOMPARE(ending(runTask(deleteWorkspace(rig.client(), kWorkspace))), expected);
    }

    void errorBodyReachesTheCallerUnchanged()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // The error must keep the code from the body, boom, and not merely report that the status
        // was 500.
        rig.server.route("DELETE", "/v1/workspaces/aaaaaaaa-0000-4000-8000-0000000000fe",
                         FakeReply::json(500, jq("{'schemaVersion':1,'contractVersion':'api-error-v1','error':{'code':'boom','message':'Server trouble','retryable':true}}"))
                             .header("X-Tovan-API-Contract-Version", "tovan-api-v1"));
        const auto outcome = runTask(deleteWorkspace(rig.client(), kWorkspace));
        QVERIFY2(outcome.railwayError(), qPrintable(outcome.describe()));
        QCOMPARE(outcome.railwayError()->errorCase(), RailwayClientError::Case::server);
        QCOMPARE(outcome.railwayError()->code(), QStringLiteral("boom"));
    }

    void notebookDeletionRequest()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("DELETE", "/v1/notebooks",
                         FakeReply::json(200, notebookReply({{kB, "already-deleted"}, {kA, "deleted"}})));
        // The request repeats kB on purpose: B, A, B are sent as given, two records answer them,
        // and the result is A alone because kB was already deleted. So the reply is matched
        // against distinct ids, and the returned list holds what this call deleted, not everything
        // that is now gone.
        const auto outcome = runTask(deleteNotebooks(rig.client(), {kB, kA, kB}, kWorkspace));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(*outcome.value, QList<QUuid>{kA});
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("DELETE"));
        QCOMPARE(r.target, QByteArray("/v1/notebooks"));
        QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("resource-deletion-v1"));
        QCOMPARE(bodyKeys(r.body), (QStringList{"contractVersion", "ids", "schemaVersion", "workspaceId"}));
        const QJsonObject body = object(r.body);
        // QJsonArray equality is ordered, which pins the repeated id and its position as well as
        // the uppercase spelling.
        QCOMPARE(body.value("ids").toArray(),
                 (QJsonArray{"BBBBBBBB-0000-4000-8000-00000000000B", "BBBBBBBB-0000-4000-8000-00000000000A",
                             "BBBBBBBB-0000-4000-8000-00000000000B"}));
        QCOMPARE(body.value("workspaceId").toString(), QStringLiteral("AAAAAAAA-0000-4000-8000-0000000000FE"));
        QCOMPARE(body.value("schemaVersion").toInt(), 1);
        QCOMPARE(railwayRequests::deleteNotebooks({kA}, kWorkspace).timeout, std::chrono::milliseconds(120000));
    }

    void emptyNotebookListSendsNothing()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // An empty list is settled before a token is read or a request sent, and counts as success
        // with an empty result, so no route is registered.
        const auto outcome = runTask(deleteNotebooks(rig.client(), {}, kWorkspace));
        QVERIFY(outcome.value);
        QVERIFY(outcome.value->isEmpty());
        QCOMPARE(rig.server.requestCount(), 0);
        QCOMPARE(rig.tokens->accessCalls, 0);
    }

    void notebookDeletionBadReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Ending>("expected");
        const Ending invalid = Ending::clientError(RailwayClientError::Case::invalidResponse);
        const Ending undecodable = Ending::decodingError();
        // The slot asks for kA and kB, so this reply answers half of the request; it is refused as
        // a whole instead of returning kA.
        QTest::newRow("omits a requested id") << notebookReply({{kA, "deleted"}}) << invalid;
        // Both requested ids are present here, so a check for missing ids alone would let this
        // pass; an unrequested id must be refused too.
        QTest::newRow("adds an id") << notebookReply({{kA, "deleted"}, {kB, "deleted"}, {kWorkspace, "deleted"}}) << invalid;
        QTest::newRow("other resource type") << notebookReply({{kA, "deleted"}, {kB, "deleted"}}, "source") << invalid;
        QTest::newRow("other contract")
            << edited(notebookReply({{kA, "deleted"}, {kB, "deleted"}}), "contractVersion", "workspace-deletion-v1") << invalid;
        QTest::newRow("schema 2") << edited(notebookReply({{kA, "deleted"}, {kB, "deleted"}}), "schemaVersion", 2) << invalid;
        // The record for kA is valid, but one unknown status makes the whole reply undecodable.
        QTest::newRow("unknown status") << notebookReply({{kA, "deleted"}, {kB, "missing"}}) << undecodable;
        QTest::newRow("resource type missing")
            << edited(notebookReply({{kA, "deleted"}, {kB, "deleted"}}), "resourceType", removed()) << undecodable;
    }
    void notebookDeletionBadReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("DELETE", "/v1/notebooks", FakeReply::json(200, body));
        QCOMPARE(ending(runTask(deleteNotebooks(rig.client(), {kA, kB}, kWorkspace))), expected);
    }
};

TOVAN_TEST(DeletionCallsTest)
#include "tst_DeletionCalls.moc"
