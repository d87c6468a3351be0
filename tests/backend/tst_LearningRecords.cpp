/*
 * Learning records are followed through four layers, each with its own rules. Decoding checks the
 * shape of the reply and throws DecodingError; WorkspaceLearningRecord::fromRecord() checks that a
 * record's rows share its canvas; fetchLearningRecords() checks contract, workspace and distinct
 * canvases; the repository decides whether to ask at all and converts every record. The cases of
 * all four start from envelope(), changed by edited() or secondRecord(). The last two layers run
 * against the fake server of CallRig.
 */
#include "RepoCallSupport.h"
#include "TestRegistry.h"

#include "backend/client/RailwayNotesCalls.h"
#include "backend/repositories/RailwayWorkspaceNotesRepository.h"
#include "foundation/UuidText.h"

#include <QJsonArray>
#include <QTest>

// Lets the list type serve as a test data column in repository_data(). The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(QList<tovan::WorkspaceNotesCanvas>)

namespace learningrecordstest {
using namespace tovan;
using namespace tovan::test;

const QUuid kRecordsWorkspace = *uuid::parse(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"));
const QUuid kRecordsCanvas = *uuid::parse(QStringLiteral("CCCCCCCC-0000-4000-8000-000000000001"));
const QUuid kRecordsOtherCanvas = *uuid::parse(QStringLiteral("CCCCCCCC-0000-4000-8000-000000000002"));
// The path holds the workspace id in lower case although the JSON has it in upper case. The route
// matches only if the request writes it this way.
const QByteArray kRecordsPath = "/v1/workspaces/aaaaaaaa-0000-4000-8000-000000000001/learning-records";

// One record of one block, one link and one question, every row on the record's canvas.
QByteArray envelope()
{
    // The record's own keys are camelCase while the keys of its rows are snake_case, and the
    // decoder relies on that difference. The unknown key extra is there to show that it is
    // ignored.
    return jq("{'schemaVersion':1,'contractVersion':'learning-records-v1',"
              "'workspaceId':'AAAAAAAA-0000-4000-8000-000000000001','records':[{"
              "'canvasId':'CCCCCCCC-0000-4000-8000-000000000001','canvasTitle':'Cells','extra':true,"
              "'blocks':[{'id':'B0000000-0000-4000-8000-000000000001','canvas_id':'CCCCCCCC-0000-4000-8000-000000000001',"
              "'parent_id':null,'block_key':'mito','kind':'section','title':'Mitochondria','body_markdown':'Makes ATP.',"
              "'position':3}],"
              "'evidenceLinks':[{'id':'E0000000-0000-4000-8000-000000000001','canvas_id':'CCCCCCCC-0000-4000-8000-000000000001',"
              "'question_id':'D0000000-0000-4000-8000-000000000001','note_block_id':'B0000000-0000-4000-8000-000000000001'}],"
              "'evidenceQuestions':[{'id':'D0000000-0000-4000-8000-000000000001',"
              "'canvas_id':'CCCCCCCC-0000-4000-8000-000000000001','question_text':'What is ATP?',"
              "'created_at':'2026-03-01T10:00:00Z'}]}]}");
}

// Appends a record with empty lists, so it has no rows that could contradict its canvas. Passing
// the canvas id that envelope() already uses gives a duplicate canvas; any other gives a valid
// second record.
QByteArray secondRecord(const QByteArray& json, const char* canvasID)
{
    QJsonObject root = object(json);
    QJsonArray records = root.value(QStringLiteral("records")).toArray();
    QJsonObject second{{QStringLiteral("canvasId"), QString::fromLatin1(canvasID)},
                       {QStringLiteral("canvasTitle"), QStringLiteral("Other")},
                       {QStringLiteral("blocks"), QJsonArray{}},
                       {QStringLiteral("evidenceLinks"), QJsonArray{}},
                       {QStringLiteral("evidenceQuestions"), QJsonArray{}}};
    records.append(second);
    // The array above is a copy, so the appended record reaches the root only through this insert.
    root.insert(QStringLiteral("records"), records);
    return compactJson(root);
}

WorkspaceLearningRecordsEnvelope decoded(const QByteArray& json)
{
    return WorkspaceLearningRecordsEnvelope::decode(JsonValueRef::parse(json));
}

// One notebook with a fixed canvas id; only the workspace it belongs to varies, which is what the
// repository looks at before asking.
QList<WorkspaceNotesCanvas> canvasesOf(const QUuid& workspace) { return {{kRecordsCanvas, workspace, QStringLiteral("Cells")}}; }

} // namespace learningrecordstest

class LearningRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesTheEnvelope()
    {
        using namespace learningrecordstest;
        const auto e = decoded(envelope());
        QCOMPARE(e.schemaVersion, 1);
        QCOMPARE(e.workspaceId, kRecordsWorkspace);
        QCOMPARE(e.records.size(), 1);
        const auto& r = e.records.first();
        QCOMPARE(r.canvasTitle, QStringLiteral("Cells"));
        QCOMPARE(r.blocks.first().kind, tovan::NoteBlockKind::section);
        // A JSON null for parent_id becomes an empty optional, the same as an absent key in
        // decodingRules_data().
        QCOMPARE(r.blocks.first().parentID, std::nullopt);
        QCOMPARE(r.blocks.first().position, 3);
        // The link refers to its block by id. The fixture is consistent here, but conversion does
        // not insist on it.
        QCOMPARE(r.evidenceLinks.first().noteBlockID, r.blocks.first().id);
        QVERIFY(r.evidenceQuestions.first().createdAt);
    }

    // What the decoder refuses or accepts, one edit of the valid reply each.
    void decodingRules_data()
    {
        using namespace learningrecordstest;
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        const QByteArray e = envelope();
        QTest::newRow("valid") << e << true;
        // parent_id and created_at are the optional fields: these rows show that leaving them out
        // is accepted.
        QTest::newRow("no parent_id") << edited(e, "records.0.blocks.0.parent_id", removed()) << true;
        QTest::newRow("no created_at") << edited(e, "records.0.evidenceQuestions.0.created_at", removed()) << true;
        QTest::newRow("null created_at") << edited(e, "records.0.evidenceQuestions.0.created_at", QJsonValue()) << true;
        QTest::newRow("empty lists") << edited(edited(edited(e, "records.0.blocks", QJsonArray()), "records.0.evidenceLinks",
                                                      QJsonArray()),
                                               "records.0.evidenceQuestions", QJsonArray())
                                     << true;
        // An empty list is valid, but the key itself is required.
        QTest::newRow("no evidenceLinks") << edited(e, "records.0.evidenceLinks", removed()) << false;
        QTest::newRow("unknown kind") << edited(e, "records.0.blocks.0.kind", "summary") << false;
        QTest::newRow("kind in capitals") << edited(e, "records.0.blocks.0.kind", "Section") << false;
        // The canvas id is present under the camelCase name used one level up, and still does not
        // count for a block.
        QTest::newRow("camelCase block key") << edited(edited(e, "records.0.blocks.0.canvas_id", removed()),
                                                       "records.0.blocks.0.canvasId", "CCCCCCCC-0000-4000-8000-000000000001")
                                             << false;
        // Whole seconds only: half a second more in the text makes the date unreadable and fails
        // the entire reply.
        QTest::newRow("fractional date") << edited(e, "records.0.evidenceQuestions.0.created_at", "2026-03-01T10:00:00.5Z")
                                         << false;
        QTest::newRow("position 1.5") << edited(e, "records.0.blocks.0.position", 1.5) << false;
        QTest::newRow("null title") << edited(e, "records.0.blocks.0.title", QJsonValue()) << false;
        QTest::newRow("no canvasTitle") << edited(e, "records.0.canvasTitle", removed()) << false;
    }
    void decodingRules()
    {
        using namespace learningrecordstest;
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        bool ok = true;
        // Only DecodingError counts as a refusal. Any other exception leaves the slot and fails
        // the test, so a wrong error type cannot pass for a correct refusal.
        try {
            decoded(json);
        } catch (const tovan::DecodingError&) {
            ok = false;
        }
        QCOMPARE(ok, decodes);
    }

    // A row of another canvas fails the record; nothing else is checked.
    void conversion_data()
    {
        using namespace learningrecordstest;
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("converts");
        const QByteArray e = envelope();
        const char* other = "CCCCCCCC-0000-4000-8000-000000000002";
        QTest::newRow("consistent") << e << true;
        QTest::newRow("block of another canvas") << edited(e, "records.0.blocks.0.canvas_id", other) << false;
        QTest::newRow("link of another canvas") << edited(e, "records.0.evidenceLinks.0.canvas_id", other) << false;
        QTest::newRow("question of another canvas") << edited(e, "records.0.evidenceQuestions.0.canvas_id", other) << false;
        // References between rows are not followed, so a link may name a block that the record
        // does not hold; code using the converted record must allow for that. The same goes for
        // the parent below.
        QTest::newRow("link to a missing block") << edited(e, "records.0.evidenceLinks.0.note_block_id",
                                                           "B0000000-0000-4000-8000-0000000000FF")
                                                 << true;
        QTest::newRow("parent not among the blocks") << edited(e, "records.0.blocks.0.parent_id",
                                                               "B0000000-0000-4000-8000-0000000000FF")
                                                     << true;
    }
    void conversion()
    {
        using namespace learningrecordstest;
        QFETCH(QByteArray, json);
        QFETCH(bool, converts);
        bool ok = true;
        try {
            // Decoding happens inside the try, yet a DecodingError is not caught here. An edit in
            // the data that breaks decoding thus fails the test and is not mistaken for a refused
            // conversion.
            tovan::WorkspaceLearningRecord::fromRecord(decoded(json).records.first());
        } catch (const tovan::RailwayClientError& error) {
            QCOMPARE(error.errorCase(), tovan::RailwayClientError::Case::invalidResponse);
            ok = false;
        }
        QCOMPARE(ok, converts);
    }

    // Questions are merged by id with the later one winning, while blocks keep the order of the
    // reply. Two questions with one id leave a single entry with the second text.
    void conversionKeepsOrderAndTheLaterDuplicateQuestion()
    {
        using namespace learningrecordstest;
        QJsonObject root = tovan::test::object(envelope());
        QJsonObject record = root["records"].toArray().first().toObject();
        QJsonArray questions = record["evidenceQuestions"].toArray();
        QJsonObject later = questions.first().toObject();
        later["question_text"] = QStringLiteral("What is ATP, again?");
        questions.append(later);
        // Each QJson value taken out above is a copy, so every change has to be put back level by
        // level: question into list, list into record, record into root.
        record["evidenceQuestions"] = questions;
        QJsonArray blocks = record["blocks"].toArray();
        QJsonObject first = blocks.first().toObject();
        // A new id keeps this block distinct from the first, so both must survive the conversion.
        first["id"] = QStringLiteral("B0000000-0000-4000-8000-000000000002");
        first["position"] = 1;
        blocks.append(first); // a lower position after a higher one: not sorted here
        record["blocks"] = blocks;
        root["records"] = QJsonArray{record};
        const auto converted = tovan::WorkspaceLearningRecord::fromRecord(decoded(tovan::test::compactJson(root)).records.first());
        QCOMPARE(converted.evidenceQuestions.size(), 1);
        // With the size known to be 1, begin() is the one remaining question.
        QCOMPARE(converted.evidenceQuestions.begin()->questionText, QStringLiteral("What is ATP, again?"));
        QCOMPARE(converted.blocks.size(), 2);
        // Positions stay 3, 1 as received. Whoever shows the blocks by position has to sort them.
        QCOMPARE(converted.blocks[0].position, 3);
        QCOMPARE(converted.blocks[1].position, 1);
        QCOMPARE(converted.canvasTitle, QStringLiteral("Cells"));
    }

    // The call's acceptance order: versions, then the workspace, then distinct canvases.
    void callAcceptance_data()
    {
        using namespace learningrecordstest;
        using Case = tovan::RailwayClientError::Case;
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Ending>("expected");
        const QByteArray e = envelope();
        const Ending unsupported = Ending::clientError(Case::unsupportedLearningRecordContract);
        const Ending invalid = Ending::clientError(Case::invalidResponse);
        const char* otherWorkspace = "AAAAAAAA-0000-4000-8000-0000000000FF";
        QTest::newRow("accepted") << e << Ending::withValue();
        // A workspace without records is a normal answer and not an error.
        QTest::newRow("no records") << edited(e, "records", QJsonArray()) << Ending::withValue();
        QTest::newRow("schema 2") << edited(e, "schemaVersion", 2) << unsupported;
        QTest::newRow("other contract") << edited(e, "contractVersion", "learning-records-v2") << unsupported;
        QTest::newRow("other workspace") << edited(e, "workspaceId", otherWorkspace) << invalid;
        // Both checks would fail here; the contract error must win, which pins the order of the
        // checks.
        QTest::newRow("other workspace and contract")
            << edited(edited(e, "workspaceId", otherWorkspace), "contractVersion", "learning-records-v2") << unsupported;
        // The second record repeats the canvas of the first. The call refuses this itself, before
        // any conversion to WorkspaceLearningRecord.
        QTest::newRow("two records of one canvas") << secondRecord(e, "CCCCCCCC-0000-4000-8000-000000000001") << invalid;
        QTest::newRow("two canvases") << secondRecord(e, "CCCCCCCC-0000-4000-8000-000000000002") << Ending::withValue();
        // Decoding comes before all acceptance checks, and its error is passed on as it is and not
        // turned into invalidResponse.
        QTest::newRow("undecodable") << edited(e, "records.0.blocks.0.kind", "summary") << Ending::decodingError();
    }
    void callAcceptance()
    {
        using namespace learningrecordstest;
        QFETCH(QByteArray, reply);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", kRecordsPath, FakeReply::json(200, reply));
        const auto outcome = runTask(tovan::fetchLearningRecords(rig.client(), kRecordsWorkspace));
        // ending() reduces an outcome to a value, a client error case or a decoding error, so a
        // single column can describe every result.
        QCOMPARE(ending(outcome), expected);
        // Checked for refused replies as well, since the request does not depend on what comes
        // back.
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        QVERIFY(!r.hasHeader("Content-Type"));
        QVERIFY(r.body.isEmpty());
        const tovan::RailwayRequest request = tovan::railwayRequests::learningRecords(kRecordsWorkspace);
        QCOMPARE(request.timeout, std::chrono::milliseconds(70000));
    }

    // The repository asks only when a notebook is the workspace's; it returns every record and
    // fails whole on one inconsistent record.
    void repository_data()
    {
        using namespace learningrecordstest;
        QTest::addColumn<QList<tovan::WorkspaceNotesCanvas>>("canvases");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("records"); // -1: invalidResponse
        const QUuid elsewhere = *tovan::uuid::parse(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000009"));
        const QByteArray two = secondRecord(envelope(), "CCCCCCCC-0000-4000-8000-000000000002");
        // The server would answer with one record, so an empty result with no request proves that
        // the reply was never fetched.
        QTest::newRow("no notebooks") << QList<tovan::WorkspaceNotesCanvas>{} << envelope() << 0 << 0;
        // A list that is not empty is not enough: its notebook belongs to another workspace, so
        // nothing is asked.
        QTest::newRow("notebooks of another workspace") << canvasesOf(elsewhere) << envelope() << 0 << 0;
        QTest::newRow("one of the workspace") << canvasesOf(kRecordsWorkspace) << envelope() << 1 << 1;
        // The notebooks only decide whether to ask; they do not filter the result. The second
        // record's canvas is not among them, and both records are returned.
        QTest::newRow("unlisted canvas returned") << canvasesOf(kRecordsWorkspace) << two << 1 << 2;
        // The first record's block names the canvas of the second record. That canvas exists in
        // the reply, but the block must match its own record, so the sound second record is lost
        // as well.
        QTest::newRow("no partial list") << canvasesOf(kRecordsWorkspace)
                                         << edited(two, "records.0.blocks.0.canvas_id", "CCCCCCCC-0000-4000-8000-000000000002")
                                         << 1 << -1;
    }
    void repository()
    {
        using namespace learningrecordstest;
        QFETCH(QList<tovan::WorkspaceNotesCanvas>, canvases);
        QFETCH(QByteArray, reply);
        QFETCH(int, requests);
        QFETCH(int, records);
        CallRig rig;
        QVERIFY(rig.start());
        // The route exists even for rows that expect no request, so an unwanted call would be
        // answered normally and show up in the request count.
        rig.server.route("GET", kRecordsPath, FakeReply::json(200, reply));
        const tovan::RailwayWorkspaceNotesRepository repository(rig.client());
        const auto outcome = runTask(repository.fetchLearningRecords(kRecordsWorkspace, canvases));
        QCOMPARE(rig.server.requestCount(), requests);
        if (records < 0) {
            QCOMPARE(ending(outcome), Ending::clientError(tovan::RailwayClientError::Case::invalidResponse));
            // A failed outcome has no value, so the size check below must not be reached.
            return;
        }
        // Has to come before the size check, because it ensures there is a value to dereference.
        QCOMPARE(ending(outcome), Ending::withValue());
        QCOMPARE(outcome.value->size(), records);
    }
};

TOVAN_TEST(LearningRecordsTest)
#include "tst_LearningRecords.moc"
