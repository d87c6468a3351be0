/*
 * Checks what the export contracts read from and write to JSON, and how a study guide selection
 * becomes a request. Decoding tests take one good options reply, change a single field by its
 * dotted path and expect either a DecodingError or a different isSupportedContract answer. Request
 * tests go the other way: they encode a request and compare the resulting JSON object. The
 * selection tests tie the two together, since the notebooks decoded from the options feed
 * StudyGuideExportSelection, whose request is then encoded.
 */
#include "ExportFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "backend/RailwayAPIClient.h"
#include "contracts/exports/ExportRequests.h"
#include "contracts/exports/StudyGuideExportSelection.h"

#include <QJsonArray>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::exports;

// QtTest runs each private slot as a test. A slot with the _data suffix instead fills the rows for
// its namesake, which then runs once per row, fetching the columns by name.
class ExportContractsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void optionsDecode()
    {
        const WorkspaceExportOptions o = options();
        QCOMPARE(o.workspace.id, workspaceID);
        QCOMPARE(o.workspace.name, QStringLiteral("Biology 101"));
        QCOMPARE(o.notebooks.size(), 3);
        QCOMPARE(o.notebooks[1].id, notebookB); // read in any case
        // The expected time is given in UTC, so a decoder that read the snapshot as local time
        // would fail here on a machine in another zone.
        QCOMPARE(o.snapshotAt, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC));
        QCOMPARE(o.totals.cardCount, 2);
        QVERIFY(o.isSupportedContract());
        // Round trip through the encoder.
        QCOMPARE(WorkspaceExportOptions::decode(JsonValueRef::parse(RailwayAPIClient::encode(o))), o);
    }

    void optionsRefusals_data()
    {
        // A path walks the reply by keys and array positions: "notebooks.0.title" is the title of
        // the first notebook. The value removed() stands for taking the field out instead of
        // replacing it.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("missing totals") << "totals" << removed();
        QTest::newRow("missing notebook title") << "notebooks.0.title" << removed();
        // Counts must be whole JSON numbers: 1.5 is refused rather than rounded, and the next row
        // refuses the text "2" rather than converting it.
        QTest::newRow("fractional count") << "notebooks.0.noteCount" << QJsonValue(1.5);
        QTest::newRow("count as text") << "totals.cardCount" << QJsonValue("2");
        // QUuid's own parser accepts braces, so this row holds the decoder to the stricter plain
        // form.
        QTest::newRow("braced id") << "workspace.id" << QJsonValue("{AAAAAAAA-0000-4000-8000-0000000000FE}");
        QTest::newRow("null name") << "workspace.name" << QJsonValue(QJsonValue::Null);
        // Without a zone the text doesn't name one instant, so it is refused instead of being
        // taken as local time.
        QTest::newRow("zone-less snapshot") << "snapshotAt" << QJsonValue("2025-03-04T05:06:07");
    }
    void optionsRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        // Only a DecodingError passes; a normal return or an exception of an unrelated type fails
        // the row.
        QVERIFY_THROWS_EXCEPTION(DecodingError, WorkspaceExportOptions::decode(JsonValueRef::parse(edited(optionsReply(), path, value))));
    }

    void supportedContract_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("supported");
        // The control row: it writes a value that is accepted, which shows that the refusals below
        // come from the changed field and not from the editing.
        QTest::newRow("as sent") << "schemaVersion" << QJsonValue(1) << true;
        // An unknown version is not a decoding failure. The reply still decodes, and the caller
        // has to ask isSupportedContract before relying on it.
        QTest::newRow("schema 2") << "schemaVersion" << QJsonValue(2) << false;
        QTest::newRow("other contract") << "contractVersion" << QJsonValue("learning-export-v2") << false;
        QTest::newRow("other renderer") << "rendererVersion" << QJsonValue("learning-export-renderer-v2") << false;
        // A fingerprint must be exactly 64 lower-case hex digits. This row breaks the case, and
        // the next two miss the length by one on either side.
        QTest::newRow("upper-case fingerprint") << "contentFingerprint" << QJsonValue(fingerprint.toUpper()) << false;
        QTest::newRow("63 digits") << "contentFingerprint" << QJsonValue(fingerprint.left(63)) << false;
        QTest::newRow("65 digits") << "contentFingerprint" << QJsonValue(fingerprint + "0") << false;
        // 63 good digits plus "g" keep the length at 64, so the character alone decides.
        QTest::newRow("not hex") << "contentFingerprint" << QJsonValue(fingerprint.left(63) + "g") << false;
    }
    void supportedContract()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(bool, supported);
        QCOMPARE(WorkspaceExportOptions::decode(JsonValueRef::parse(edited(optionsReply(), path, value))).isSupportedContract(),
                 supported);
    }

    void formats()
    {
        // List comparison is ordered, so this fixes the order of the formats as well as the set.
        QCOMPARE(studyGuideExportFormat::allCases(),
                 (QList<StudyGuideExportFormat>{StudyGuideExportFormat::pdf, StudyGuideExportFormat::markdown,
                                                StudyGuideExportFormat::notion, StudyGuideExportFormat::googleDocs}));
        QCOMPARE(studyGuideExportFormat::rawValue(StudyGuideExportFormat::googleDocs), QStringLiteral("google_docs"));
        QCOMPARE(studyGuideExportFormat::fromRawValue("google_docs"), StudyGuideExportFormat::googleDocs);
        // Raw values match exactly: the enumerator's spelling "googleDocs" is not the wire value
        // "google_docs", and "PDF" is not "pdf". Both give nullopt instead of a default format.
        QCOMPARE(studyGuideExportFormat::fromRawValue("googleDocs"), std::nullopt);
        QCOMPARE(studyGuideExportFormat::fromRawValue("PDF"), std::nullopt);
        QCOMPARE(studyGuideExportFormat::fileExtension(StudyGuideExportFormat::markdown), QStringLiteral("md"));
    }

    void deckRequestLeavesOutTheNotebookForTheWorkspace()
    {
        const QJsonObject whole = object(RailwayAPIClient::encode(AnkiExportRequest{}));
        // Comparing whole objects also catches an extra key, so a request without a notebook holds
        // these three fields and nothing else.
        QCOMPARE(whole, object(jq("{'schemaVersion':1,'contractVersion':'learning-export-v1',"
                                  "'rendererVersion':'learning-export-renderer-v1'}")));
        // An unset notebookId must be absent from the text, not written as null.
        QVERIFY(!RailwayAPIClient::encode(AnkiExportRequest{}).contains("null"));
        AnkiExportRequest one;
        one.notebookId = notebookA;
        QCOMPARE(object(RailwayAPIClient::encode(one)).value("notebookId").toString(),
                 QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000A"));
    }

    void selection()
    {
        StudyGuideExportSelection s(options().notebooks, StudyGuideExportFormat::pdf);
        // B has no notes and is left out; A and C are selected, in order.
        QCOMPARE(s.notebooks.size(), 2);
        QCOMPARE(s.notebooks[0].id, notebookA);
        QCOMPARE(s.notebooks[1].id, notebookC);
        QCOMPARE(s.selectedNotebookIDs, (QSet<QUuid>{notebookA, notebookC}));
        // A brings 3 notes and C brings 5. The total is therefore 8 here and 5 once A is switched
        // off below.
        QCOMPARE(s.selectedNoteCount(), 8);
        // Toggling works only on listed notebooks. Otherwise B, which has no notes, could slip
        // into the selection.
        s.toggle(notebookB); // not in the list
        QCOMPARE(s.selectedNotebookIDs, (QSet<QUuid>{notebookA, notebookC}));
        s.toggle(notebookA);
        QCOMPARE(s.selectedNoteCount(), 5);
        s.toggle(notebookA);
        QCOMPARE(s.selectedNoteCount(), 8);
        // The set is a public field and can be emptied directly; selectAll must rebuild it from
        // the list, not from what was selected before.
        s.selectedNotebookIDs.clear();
        s.selectAll();
        QCOMPARE(s.selectedNotebookIDs.size(), 2);
    }

    void studyGuideRequest_data()
    {
        QTest::addColumn<QList<QUuid>>("deselected");
        QTest::addColumn<QList<QUuid>>("ids");
        QTest::addColumn<bool>("all");
        QTest::newRow("every notebook") << QList<QUuid>{} << QList<QUuid>{notebookA, notebookC} << true;
        QTest::newRow("one deselected") << QList<QUuid>{notebookA} << QList<QUuid>{notebookC} << false;
        // With nothing selected the id list is empty and allNotebooks must be false, so that the
        // empty list can't be read as a request for the whole workspace.
        QTest::newRow("none") << QList<QUuid>{notebookA, notebookC} << QList<QUuid>{} << false;
    }
    void studyGuideRequest()
    {
        QFETCH(QList<QUuid>, deselected);
        QFETCH(QList<QUuid>, ids);
        QFETCH(bool, all);
        StudyGuideExportSelection s(options().notebooks, StudyGuideExportFormat::markdown);
        // A new selection starts with each listed notebook selected, so one toggle per id
        // deselects it.
        for (const QUuid& id : deselected)
            s.toggle(id);
        const QJsonObject body = object(RailwayAPIClient::encode(s.request()));
        // The key count makes a field that is added or dropped show up here, though only three of
        // the six are compared below.
        QCOMPARE(body.keys().size(), 6);
        QCOMPARE(body.value("format").toString(), QStringLiteral("markdown"));
        QCOMPARE(body.value("allNotebooks").toBool(), all);
        // The ids are expected as upper-case text and in list order. Array comparison is ordered,
        // so writing them in the set's unspecified order could fail.
        QJsonArray expected;
        for (const QUuid& id : ids)
            expected.append(uuid::upper(id));
        QCOMPARE(body.value("notebookIds").toArray(), expected);
    }

    void emptySelectionListIsNeverAll()
    {
        // Zero of zero notebooks are selected, so a plain "is each one selected" test would be
        // true for the empty list.
        const StudyGuideExportSelection s({}, StudyGuideExportFormat::pdf);
        QVERIFY(!s.request().allNotebooks);
        // An id from elsewhere in the set does not make a partial selection whole.
        StudyGuideExportSelection partial(options().notebooks, StudyGuideExportFormat::pdf);
        // After this the set is {B, C}: two ids, as many as the list {A, C} has. Comparing sizes
        // alone would call that whole, so membership has to be checked.
        partial.toggle(notebookA);
        partial.selectedNotebookIDs.insert(notebookB);
        QVERIFY(!partial.request().allNotebooks);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT declared in a .cpp file
// must have its moc output compiled into the same unit.
TOVAN_TEST(ExportContractsTest)
#include "tst_ExportContracts.moc"
