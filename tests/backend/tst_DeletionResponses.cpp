/*
 * Workspace and resource deletion replies are tested here in two stages. JSON text is parsed and
 * decoded, which throws DecodingError when a field is absent, has the wrong type or holds an
 * unknown status. A reply that decodes is then held against the request: answers() takes the
 * workspace id, and deletedNotebookIds() takes the ids sent. A wrong schema number, contract or id
 * therefore decodes and is refused only at the second stage. The helpers at the top build valid
 * replies, and the data rows vary them.
 */
#include "TestJson.h"
#include "TestRegistry.h"

#include "contracts/workspaces/DeletionResponses.h"
#include "foundation/UuidText.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace {
// The parse results are dereferenced during static initialisation, so each literal here must be a
// well-formed UUID.
const QUuid kDeletionResponsesWorkspace = *uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"));
const QUuid kDeletionResponsesA = *uuid::parse(QStringLiteral("bbbbbbbb-0000-4000-8000-00000000000a"));
const QUuid kDeletionResponsesB = *uuid::parse(QStringLiteral("bbbbbbbb-0000-4000-8000-00000000000b"));
const QUuid kC = *uuid::parse(QStringLiteral("bbbbbbbb-0000-4000-8000-00000000000c"));

// The baseline that answers() accepts for kDeletionResponsesWorkspace. Its id is the same UUID in
// upper case, so matching has to work on the parsed value and not on the text.
QByteArray deletionResponsesWorkspaceReply()
{
    return jq("{'schemaVersion':1,'contractVersion':'workspace-deletion-v1','deletion':{"
              "'workspaceId':'AAAAAAAA-0000-4000-8000-000000000001','status':'deleted','sourceObjectCount':3}}");
}

// Records are written in the order given and without any check, so a row can list them in another
// order than they were sent, leave some out or add strangers. The default arguments describe an
// accepted notebook reply; a row overrides one of them to test that field alone.
QByteArray deletionResponsesNotebookReply(const QList<std::pair<QUuid, const char*>>& records, const char* type = "notebook",
                         const char* contract = "resource-deletion-v1", int schema = 1)
{
    QJsonArray deletions;
    for (const auto& [id, status] : records)
        deletions.append(QJsonObject{{"resourceId", uuid::upper(id)}, {"status", QString::fromLatin1(status)}});
    return compactJson(QJsonObject{{"schemaVersion", schema},
                             {"contractVersion", QString::fromLatin1(contract)},
                             {"resourceType", QString::fromLatin1(type)},
                             {"deletions", deletions}});
}
} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data. QFETCH finds a
// column by name and type, so both slots of a pair must change together.
class DeletionResponsesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workspaceReplyAcceptance_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("accepted");
        // Writes the value already present, so this row tests the baseline unchanged.
        QTest::newRow("deleted") << "schemaVersion" << QJsonValue(1) << true;
        QTest::newRow("already deleted") << "deletion.status" << QJsonValue("already-deleted") << true;
        QTest::newRow("no source objects") << "deletion.sourceObjectCount" << QJsonValue(0) << true;
        QTest::newRow("lower-case id") << "deletion.workspaceId" << QJsonValue("aaaaaaaa-0000-4000-8000-000000000001") << true;
        // A negative count is still an integer and decodes; answers() is what refuses it.
        QTest::newRow("negative count") << "deletion.sourceObjectCount" << QJsonValue(-1) << false;
        QTest::newRow("another workspace") << "deletion.workspaceId" << QJsonValue("aaaaaaaa-0000-4000-8000-000000000002") << false;
        QTest::newRow("schema 2") << "schemaVersion" << QJsonValue(2) << false;
        QTest::newRow("other contract") << "contractVersion" << QJsonValue("resource-deletion-v1") << false;
    }
    // No exception is expected here, so a row whose edit breaks decoding fails the test even when
    // accepted is false. Such rows belong in workspaceReplyDecodingFailures_data().
    void workspaceReplyAcceptance()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);
        const auto reply = WorkspaceDeletionResponse::decode(JsonValueRef::parse(edited(deletionResponsesWorkspaceReply(), path, value)));
        QCOMPARE(reply.answers(kDeletionResponsesWorkspace), accepted);
    }

    void workspaceReplyDecodingFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("unknown status") << "deletion.status" << QJsonValue("removed");
        // Status text is matched with its case, unlike the ids.
        QTest::newRow("status in other case") << "deletion.status" << QJsonValue("Deleted");
        // removed() makes edited() drop the key, which is a different input from a key holding
        // null.
        QTest::newRow("count missing") << "deletion.sourceObjectCount" << removed();
        QTest::newRow("count as text") << "deletion.sourceObjectCount" << QJsonValue("3");
        QTest::newRow("deletion null") << "deletion" << QJsonValue(QJsonValue::Null);
        QTest::newRow("contract missing") << "contractVersion" << removed();
    }
    void workspaceReplyDecodingFailures()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QVERIFY_THROWS_EXCEPTION(DecodingError, WorkspaceDeletionResponse::decode(
                                                    JsonValueRef::parse(edited(deletionResponsesWorkspaceReply(), path, value))));
    }

    // Encoding is compared twice: decoded again as a value, then as a JSON object against the
    // source. The object comparison ignores key order but not letter case, so it also fixes that
    // ids are written in upper case.
    void workspaceReplyRoundTrips()
    {
        const auto reply = WorkspaceDeletionResponse::decode(JsonValueRef::parse(deletionResponsesWorkspaceReply()));
        QCOMPARE(reply.deletion.status, WorkspaceDeletionResponse::Status::deleted);
        QCOMPARE(reply.deletion.sourceObjectCount, qint64(3));
        QCOMPARE(WorkspaceDeletionResponse::decode(JsonValueRef::parse(reply.encode().toJson())), reply);
        QCOMPARE(object(reply.encode().toJson()), object(deletionResponsesWorkspaceReply()));
    }

    // The deleted column is the expected result and is compared only for accepted rows; refused
    // rows carry an empty list as filler.
    void notebookReplies_data()
    {
        QTest::addColumn<QList<QUuid>>("sent");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QList<QUuid>>("deleted");
        // The result follows the reply and not the request: A, B sent and B, A answered gives B,
        // A.
        QTest::newRow("all deleted, reply order")
            << QList<QUuid>{kDeletionResponsesA, kDeletionResponsesB} << deletionResponsesNotebookReply({{kDeletionResponsesB, "deleted"}, {kDeletionResponsesA, "deleted"}}) << true << QList<QUuid>{kDeletionResponsesB, kDeletionResponsesA};
        // An already deleted id counts as answered but is left out of the result, so A, B, C sent
        // gives A, C.
        QTest::newRow("one already deleted")
            << QList<QUuid>{kDeletionResponsesA, kDeletionResponsesB, kC} << deletionResponsesNotebookReply({{kDeletionResponsesA, "deleted"}, {kDeletionResponsesB, "already-deleted"}, {kC, "deleted"}})
            << true << QList<QUuid>{kDeletionResponsesA, kC};
        // Accepted with nothing newly deleted: an empty list, which callers must tell apart from
        // the valueless result of a refusal.
        QTest::newRow("all already deleted")
            << QList<QUuid>{kDeletionResponsesA, kDeletionResponsesB} << deletionResponsesNotebookReply({{kDeletionResponsesA, "already-deleted"}, {kDeletionResponsesB, "already-deleted"}}) << true
            << QList<QUuid>{};
        // Repeats in the request collapse: A, A sent is fully answered by a single A.
        QTest::newRow("id sent twice, listed once")
            << QList<QUuid>{kDeletionResponsesA, kDeletionResponsesA} << deletionResponsesNotebookReply({{kDeletionResponsesA, "deleted"}}) << true << QList<QUuid>{kDeletionResponsesA};
        QTest::newRow("omits a requested id")
            << QList<QUuid>{kDeletionResponsesA, kDeletionResponsesB} << deletionResponsesNotebookReply({{kDeletionResponsesA, "deleted"}}) << false << QList<QUuid>{};
        // Coverage has to hold both ways, so an unrequested id refuses the reply even though A
        // itself was answered.
        QTest::newRow("adds an id not sent")
            << QList<QUuid>{kDeletionResponsesA} << deletionResponsesNotebookReply({{kDeletionResponsesA, "deleted"}, {kC, "deleted"}}) << false << QList<QUuid>{};
        QTest::newRow("no records for a request")
            << QList<QUuid>{kDeletionResponsesA} << deletionResponsesNotebookReply({}) << false << QList<QUuid>{};
        QTest::newRow("other resource type")
            << QList<QUuid>{kDeletionResponsesA} << deletionResponsesNotebookReply({{kDeletionResponsesA, "deleted"}}, "source") << false << QList<QUuid>{};
        QTest::newRow("resource type in other case")
            << QList<QUuid>{kDeletionResponsesA} << deletionResponsesNotebookReply({{kDeletionResponsesA, "deleted"}}, "Notebook") << false << QList<QUuid>{};
        QTest::newRow("other contract")
            << QList<QUuid>{kDeletionResponsesA} << deletionResponsesNotebookReply({{kDeletionResponsesA, "deleted"}}, "notebook", "workspace-deletion-v1") << false
            << QList<QUuid>{};
        QTest::newRow("schema 2")
            << QList<QUuid>{kDeletionResponsesA} << deletionResponsesNotebookReply({{kDeletionResponsesA, "deleted"}}, "notebook", "resource-deletion-v1", 2) << false
            << QList<QUuid>{};
    }
    void notebookReplies()
    {
        QFETCH(QList<QUuid>, sent);
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QFETCH(QList<QUuid>, deleted);
        const auto decoded = ResourceDeletionResponse::decode(JsonValueRef::parse(reply));
        const auto result = decoded.deletedNotebookIds(sent);
        // QCOMPARE leaves the slot on a mismatch, so the dereference below is reached only when a
        // value exists.
        QCOMPARE(result.has_value(), accepted);
        if (accepted)
            QCOMPARE(*result, deleted);
        // Runs for refused rows too: a reply with schema 2 or a foreign contract must survive
        // encoding with those values intact.
        QCOMPARE(ResourceDeletionResponse::decode(JsonValueRef::parse(decoded.encode().toJson())), decoded);
    }

    void notebookReplyWithUnknownStatusDoesNotDecode()
    {
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 ResourceDeletionResponse::decode(JsonValueRef::parse(deletionResponsesNotebookReply({{kDeletionResponsesA, "gone"}}))));
    }

    void statusRawValues()
    {
        QCOMPARE(deletionStatus::rawValue(WorkspaceDeletionResponse::Status::alreadyDeleted),
                 QStringLiteral("already-deleted"));
        // The lookup takes the wire spelling with the hyphen; the enumerator's own name gives no
        // status.
        QVERIFY(!deletionStatus::workspaceStatus(QStringLiteral("alreadyDeleted")));
    }
};

TOVAN_TEST(DeletionResponsesTest)
#include "tst_DeletionResponses.moc"
