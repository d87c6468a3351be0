/*
 * Checks how the source records are read from JSON and written back: which keys are required,
 * which may be missing or null, how strictly values are matched, and in what order keys come out.
 * The data-driven tests name a record type as text; base() supplies a valid body for that name,
 * edited() may change one path in it, and decodeAndEncode() runs it through the matching type. A
 * rejected body shows up as a DecodingError thrown out of that call. The remaining tests call the
 * types directly, to look at decoded fields, exact request bytes, colour names and section ids.
 */
#include "SourceFixtures.h"
#include "TestRegistry.h"

#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceDetail.h"
#include "contracts/sources/SourceDirectory.h"
#include "contracts/sources/SourceReaderContent.h"
#include "contracts/sources/SourceRequests.h"

#include <QJsonDocument>
#include <QTest>

namespace sourcerecordstest {
using namespace tovan;
using namespace tovan::test;
namespace fx = tovan::test::sourcefixtures;

// Decodes one record type by name and gives back its encoding, so a table can name any record.
QByteArray decodeAndEncode(const QString& type, const QByteArray& json)
{
    // A DecodingError from any branch is left to pass through to the caller; badBodies() relies on
    // that to tell a rejected body from an accepted one.
    const auto ref = JsonValueRef::parse(json);
    if (type == "snapshot")
        return SourceDirectorySnapshot::decode(ref).encode().toJson();
    if (type == "item")
        return SourceDirectoryItem::decode(ref).encode().toJson();
    if (type == "detail")
        return SourceDetail::decode(ref).encode().toJson();
    if (type == "principles")
        return SourcePrinciplesResponse::decode(ref).encode().toJson();
    if (type == "topicNotebook")
        return SourceTopicNotebookResponse::decode(ref).encode().toJson();
    if (type == "content")
        return SourceReaderContent::decode(ref).encode().toJson();
    if (type == "annotation")
        return SourceAnnotation::decode(ref).encode().toJson();
    if (type == "annotations")
        return SourceAnnotationsResponse::decode(ref).encode().toJson();
    if (type == "question")
        return SourceQuestionAnchor::decode(ref).encode().toJson();
    if (type == "citation")
        return SourceAnswerCitation::decode(ref).encode().toJson();
    if (type == "signed")
        return SignedSourceURLResponse::decode(ref).encode().toJson();
    if (type == "envelope")
        return SourceEnvelope::decode(ref).encode().toJson();
    if (type == "processing")
        return SourceProcessingResponse::decode(ref).encode().toJson();
    if (type == "deleted")
        return DeleteSourcesResponse::decode(ref).encode().toJson();
    if (type == "mutation")
        return MutationResponse::decode(ref).encode().toJson();
    // Reached only when a table names a type that has no branch here. qFatal ends the whole run
    // instead of failing one row, and as it does not return, no value is needed after it.
    qFatal("unknown record type");
}

// Gives the valid body that rows start from. It must know the same names as decodeAndEncode(), so
// a new record type needs a branch in both functions and a row in validBodiesDecode_data().
QByteArray base(const QString& type)
{
    if (type == "snapshot")
        return fx::snapshotWithItem();
    if (type == "item")
        return fx::item();
    if (type == "detail")
        return fx::detail();
    if (type == "principles")
        return jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1','topicId':'22222222-0000-4000-8000-000000000002',"
                  "'principles':[{'id':'33333333-0000-4000-8000-000000000003','title':'t','detail':'d'}],'cached':false}");
    // The empty notebook object only holds the place: edited() swaps in the notebook fixture
    // before the body is returned.
    if (type == "topicNotebook")
        return edited(jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1','notebook':{},"
                         "'includedTopicIds':['22222222-0000-4000-8000-000000000002']}"),
                      "notebook", object(fx::notebook()));
    if (type == "content")
        return fx::content();
    if (type == "annotation")
        return fx::annotation();
    if (type == "annotations")
        return compactJson(QJsonObject{{"schemaVersion", 1}, {"annotations", QJsonArray{object(fx::annotation())}}});
    if (type == "question")
        return fx::questionAnchor();
    if (type == "citation")
        return fx::citation();
    if (type == "signed")
        return jq("{'schemaVersion':1,'signedUrl':'https://files.example.com/a?token=x','expiresAt':'2026-03-01T10:00:00Z'}");
    if (type == "envelope")
        return fx::envelope();
    if (type == "processing")
        return fx::processing();
    // This body carries no contractVersion, unlike the principles and topicNotebook bodies above.
    if (type == "deleted")
        return jq("{'schemaVersion':1,'removedIds':['BBBBBBBB-0000-4000-8000-000000000002']}");
    if (type == "mutation")
        return jq("{'schemaVersion':1,'success':true}");
    qFatal("unknown record type");
}

// Looks at the outermost object only. Parsing supplies the key names, and searching the raw text
// supplies their positions, because a parsed QJsonObject keeps its keys sorted and has lost the
// written order. For {"b":1,"a":2} the parsed keys are a, b, found at 7 and 1, so the result is b,
// a.
QStringList keysInOrder(const QByteArray& json)
{
    // The ordered writer's output, read back key by key in the order written.
    QStringList keys;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    qsizetype from = 0;
    QMap<qsizetype, QString> byPosition;
    for (const QString& key : o.keys()) {
        // The quotes and colon make the match exact: "source": does not match inside
        // "sourceLinksAvailable":. This needs compact JSON with no space before the colon. The
        // first match anywhere in the text counts, so a nested object written earlier must not
        // repeat an outer key.
        const qsizetype at = json.indexOf("\"" + key.toUtf8() + "\":", from);
        byPosition.insert(at, key);
    }
    // QMap iterates in ascending key order, so walking it by position yields the keys as they were
    // written.
    for (const QString& key : byPosition)
        keys.append(key);
    return keys;
}

} // namespace sourcerecordstest

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name without the ending.
class SourceRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The row name doubles as the type, so each entry must be known to both base() and
    // decodeAndEncode().
    void validBodiesDecode_data()
    {
        QTest::addColumn<QString>("type");
        for (const char* t : {"snapshot", "item", "detail", "principles", "topicNotebook", "content", "annotation",
                              "annotations", "question", "citation", "signed", "envelope", "processing", "deleted",
                              "mutation"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void validBodiesDecode()
    {
        // Every base body decodes and survives a second round trip unchanged.
        QFETCH(QString, type);
        // The first pass brings the body into the encoder's own form, and only then are bytes
        // compared. Comparing with the base body itself would fail: the principles body, for one,
        // has contractVersion, which is not written back, and has topicId before principles, while
        // the encoder puts it last.
        const QByteArray once = sourcerecordstest::decodeAndEncode(type, sourcerecordstest::base(type));
        QCOMPARE(sourcerecordstest::decodeAndEncode(type, once), once);
    }

    // Each row makes one change to a valid body and says whether the result should still decode,
    // so rows ending in true are the tolerated cases. Paths are dotted, with a number for an array
    // index, as in sources.0.chunkCount. removed() takes the key out, whereas null keeps the key
    // with a null value; the two are tested apart because a decoder could treat them differently.
    void badBodies_data()
    {
        using tovan::test::removed;
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("path");
        // The column's type is why plain values in the rows are wrapped in QJsonValue: the stream
        // operator takes the type of what it is given, and that must match the column.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        const QJsonValue null(QJsonValue::Null);
        // Directory
        QTest::newRow("item questionCount missing") << "item" << "questionCount" << removed() << false;
        QTest::newRow("item questionCount null") << "item" << "questionCount" << null << false;
        // A fraction is refused for a whole-number field, not rounded, and the next row shows that
        // numeric text is not converted either.
        QTest::newRow("item questionCount 1.5") << "item" << "questionCount" << QJsonValue(1.5) << false;
        QTest::newRow("item questionCount text") << "item" << "questionCount" << QJsonValue("1") << false;
        // The status fields do not share one vocabulary: extractionStatus takes "failed" and
        // refuses "error", while chunkStatus does the opposite. These four rows keep the two from
        // being merged.
        QTest::newRow("item extraction error") << "item" << "extractionStatus" << QJsonValue("error") << false;
        QTest::newRow("item extraction failed") << "item" << "extractionStatus" << QJsonValue("failed") << true;
        QTest::newRow("item chunk failed") << "item" << "chunkStatus" << QJsonValue("failed") << false;
        QTest::newRow("item chunk error") << "item" << "chunkStatus" << QJsonValue("error") << true;
        // Status text is matched with its case, so "Ready" is not accepted.
        QTest::newRow("item embedding Ready") << "item" << "embeddingStatus" << QJsonValue("Ready") << false;
        QTest::newRow("item stage unknown") << "item" << "processing.stage" << QJsonValue("done") << false;
        QTest::newRow("item parseError missing") << "item" << "parseError" << removed() << true;
        QTest::newRow("item chunkError null") << "item" << "chunkError" << null << true;
        // QUuid itself parses the form with braces, so a decoder that merely handed the text to
        // QUuid would let this through.
        QTest::newRow("item id not a uuid") << "item" << "id" << QJsonValue("{BBBBBBBB-0000-4000-8000-000000000002}") << false;
        // Without a zone the text does not fix a moment in time, so it is rejected and not read as
        // local time or UTC.
        QTest::newRow("item date without zone") << "item" << "createdAt" << QJsonValue("2026-02-01T09:30:00") << false;
        QTest::newRow("ingestion kind missing") << "item" << "ingestion.kind" << removed() << false;
        QTest::newRow("ingestion optionals missing") << "item" << "ingestion.fingerprint" << removed() << true;
        // byteCount is optional, but that covers only its absence: a value that is present and
        // malformed still fails.
        QTest::newRow("ingestion byteCount 1.5") << "item" << "ingestion.byteCount" << QJsonValue(1.5) << false;
        QTest::newRow("ingestion status wrong type") << "item" << "ingestion.status" << QJsonValue(1) << false;
        QTest::newRow("snapshot workspaceID key") << "snapshot" << "workspaceId" << removed() << false;
        // One bad element rejects the whole snapshot; it is not skipped, which would silently
        // shorten the list.
        QTest::newRow("snapshot bad item fails all") << "snapshot" << "sources.0.chunkCount" << null << false;
        QTest::newRow("snapshot sources missing") << "snapshot" << "sources" << removed() << false;
        // Detail
        QTest::newRow("detail extraction null") << "detail" << "extraction" << null << true;
        QTest::newRow("detail extraction missing") << "detail" << "extraction" << removed() << true;
        // An empty list is a valid value. That differs from a missing list, which fails for
        // required ones such as linkedNotebookIds in the next row.
        QTest::newRow("detail chapters empty") << "detail" << "extraction.chapters" << QJsonValue(QJsonArray()) << true;
        QTest::newRow("detail linkedNotebookIds missing") << "detail" << "linkedNotebookIds" << removed() << false;
        QTest::newRow("detail sourceLinksAvailable text") << "detail" << "sourceLinksAvailable" << QJsonValue("true") << false;
        QTest::newRow("topic dependsOn null") << "detail" << "extraction.chapters.0.topics.0.dependsOn" << null << true;
        QTest::newRow("topic pages missing") << "detail" << "extraction.chapters.0.topics.0.pages" << removed() << false;
        QTest::newRow("principles cached missing") << "principles" << "cached" << removed() << false;
        QTest::newRow("topic notebook ids missing") << "topicNotebook" << "includedTopicIds" << removed() << false;
        // Reader content
        QTest::newRow("content notice null") << "content" << "notice" << null << true;
        QTest::newRow("content originalUrl missing") << "content" << "originalUrl" << removed() << true;
        QTest::newRow("content sections empty") << "content" << "sections" << QJsonValue(QJsonArray()) << true;
        QTest::newRow("content sections missing") << "content" << "sections" << removed() << false;
        QTest::newRow("content sourceId missing") << "content" << "sourceId" << removed() << false;
        QTest::newRow("annotation color unknown") << "annotation" << "color" << QJsonValue("red") << false;
        // Whether a locator is needed depends on the record: annotations and citations decode
        // without one, while a question anchor fails on both a missing and a null locator.
        QTest::newRow("annotation locator missing") << "annotation" << "locator" << removed() << true;
        QTest::newRow("annotation locator empty") << "annotation" << "locator" << QJsonValue(QJsonObject()) << true;
        QTest::newRow("annotation pageNumber 1.5") << "annotation" << "pageNumber" << QJsonValue(1.5) << false;
        // Covers two rules at once: colour names are case-sensitive, and a bad annotation fails
        // the list that holds it.
        QTest::newRow("annotations bad element") << "annotations" << "annotations.0.color" << QJsonValue("Pink") << false;
        QTest::newRow("annotations missing") << "annotations" << "annotations" << removed() << false;
        QTest::newRow("question locator missing") << "question" << "locator" << removed() << false;
        QTest::newRow("question locator null") << "question" << "locator" << null << false;
        QTest::newRow("question status null") << "question" << "answerStatus" << null << true;
        // An optional status may be null, as the row above shows, but text outside its known
        // values is an error and does not turn into an empty status.
        QTest::newRow("question status unknown") << "question" << "answerStatus" << QJsonValue("done") << false;
        QTest::newRow("citation locator missing") << "citation" << "locator" << removed() << true;
        QTest::newRow("citation page missing") << "citation" << "pageNumber" << removed() << true;
        QTest::newRow("citation chunkId missing") << "citation" << "chunkId" << removed() << false;
        QTest::newRow("signed without expiry") << "signed" << "expiresAt" << removed() << true;
        QTest::newRow("signed without url") << "signed" << "signedUrl" << removed() << false;
        // Requests and replies
        QTest::newRow("envelope contract missing") << "envelope" << "contractVersion" << removed() << false;
        QTest::newRow("processing citationState missing") << "processing" << "citationState" << removed() << true;
        QTest::newRow("processing citationState null") << "processing" << "citationState" << null << true;
        // The enumerator is called notSearchable, yet that spelling is not what the JSON uses.
        // Deriving the text from the enumerator's name would make this row decode.
        QTest::newRow("processing code camel case") << "processing" << "citationState.code" << QJsonValue("notSearchable")
                                                    << false;
        QTest::newRow("processing extractionReady missing") << "processing" << "extractionReady" << removed() << false;
        QTest::newRow("processing contract missing") << "processing" << "contractVersion" << removed() << false;
        // The base body already lacks contractVersion, so this row decodes it as it stands. An
        // envelope or processing body without that key is rejected.
        QTest::newRow("deleted without contract") << "deleted" << "contractVersion" << removed() << true;
        QTest::newRow("deleted removedIds missing") << "deleted" << "removedIds" << removed() << false;
        QTest::newRow("mutation success missing") << "mutation" << "success" << removed() << false;
    }
    void badBodies()
    {
        QFETCH(QString, type);
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        const QByteArray body = tovan::test::edited(sourcerecordstest::base(type), path, value);
        bool ok = true;
        QString error;
        try {
            // The encoded result is dropped, since only whether an exception comes out matters
            // here. Just DecodingError is caught, so another kind of exception is not mistaken for
            // a proper rejection.
            sourcerecordstest::decodeAndEncode(type, body);
        } catch (const tovan::DecodingError& e) {
            ok = false;
            error = QString::fromUtf8(e.what());
        }
        // On a mismatch the message tells which way it went: the decoder's error text if a body
        // was wrongly refused, or "decoded" if it was wrongly accepted.
        QVERIFY2(ok == decodes, qPrintable(error.isEmpty() ? QStringLiteral("decoded") : error));
    }

    // Guards the difference between C++ member names, which end in ID, IDs or URL, and the JSON
    // keys, which end in Id, Ids or Url. Each body keeps its value and changes only the key's
    // spelling, so a failure can come only from the name.
    void keySpellings()
    {
        using namespace tovan;
        using tovan::test::edited;
        using tovan::test::object;
        // "workspaceID" is not the key.
        QJsonObject snapshot = object(sourcerecordstest::base("snapshot"));
        // In an assignment the right side is evaluated first, so take() has removed the old key
        // before operator[] creates the new one. The reference to the new entry is therefore not
        // disturbed by the removal.
        snapshot["workspaceID"] = snapshot.take("workspaceId");
        QVERIFY_THROWS_EXCEPTION(DecodingError, SourceDirectorySnapshot::decode(JsonValueRef::parse(tovan::test::compactJson(snapshot))));
        // A field-named "linkedNotebookIDs" does not stand for "linkedNotebookIds".
        QJsonObject detail = object(sourcerecordstest::base("detail"));
        detail["linkedNotebookIDs"] = detail.take("linkedNotebookIds");
        QVERIFY_THROWS_EXCEPTION(DecodingError, SourceDetail::decode(JsonValueRef::parse(tovan::test::compactJson(detail))));
        // "sourceID" fails the content; "originalURL" is just an unknown key.
        QJsonObject content = object(sourcerecordstest::base("content"));
        content["sourceID"] = content.take("sourceId");
        QVERIFY_THROWS_EXCEPTION(DecodingError, SourceReaderContent::decode(JsonValueRef::parse(tovan::test::compactJson(content))));
        // Starts again from the base body, because the object above has lost sourceId and would
        // fail for that reason alone.
        content = object(sourcerecordstest::base("content"));
        content["originalURL"] = content.take("originalUrl");
        const auto decoded = SourceReaderContent::decode(JsonValueRef::parse(tovan::test::compactJson(content)));
        // originalUrl is optional, so misspelling it raises no error; the value is simply lost.
        // That makes this kind of mistake harder to notice than the three above.
        QCOMPARE(decoded.originalURL, std::nullopt);
    }

    void decodedValues()
    {
        using namespace tovan;
        namespace fx = tovan::test::sourcefixtures;
        const auto item = SourceDirectoryItem::decode(JsonValueRef::parse(fx::item()));
        QCOMPARE(item.questionCount, 4);
        QCOMPARE(item.ingestion.byteCount, std::optional<qint64>(2048));
        QCOMPARE(item.processing.completedAt, std::nullopt);
        QCOMPARE(item.parseError, std::nullopt);
        QCOMPARE(item.notebooks.size(), 1);

        const auto content = SourceReaderContent::decode(JsonValueRef::parse(fx::content()));
        QCOMPARE(content.contractVersion, std::nullopt); // never read
        QCOMPARE(content.originalURL, std::optional<QUrl>(QUrl("https://example.com/a")));
        QVERIFY(!content.encode().contains("contractVersion"));

        // The principles body does contain contractVersion, so the empty field shows that the
        // decoder passes over the key, and the check on encode() shows it is not written back
        // either. The same holds for the topic notebook below.
        const auto principles = SourcePrinciplesResponse::decode(JsonValueRef::parse(sourcerecordstest::base("principles")));
        QCOMPARE(principles.contractVersion, std::nullopt);
        QVERIFY(!principles.encode().contains("contractVersion"));
        const auto topicNotebook =
            SourceTopicNotebookResponse::decode(JsonValueRef::parse(sourcerecordstest::base("topicNotebook")));
        QCOMPARE(topicNotebook.contractVersion, std::nullopt);
        QVERIFY(!topicNotebook.encode().contains("contractVersion"));

        const auto processing = SourceProcessingResponse::decode(JsonValueRef::parse(fx::processing()));
        // QVERIFY leaves the test when it fails, so the dereference on the next line is not
        // reached with an empty optional.
        QVERIFY(processing.citationState);
        QCOMPARE(processing.citationState->code, SourceCitationReadiness::Code::notSearchable);

        // An empty locator object is not the same as no locator: the optional is set, holds a
        // locator with no fields filled in, and goes back out as {}. Folding the two together
        // would change the record on a round trip.
        const auto emptyLocator =
            SourceAnnotation::decode(JsonValueRef::parse(tovan::test::edited(fx::annotation(), "locator", QJsonObject())));
        QVERIFY(emptyLocator.locator);
        QCOMPARE(*emptyLocator.locator, SourceAnnotationLocator{});
        QCOMPARE(emptyLocator.locator->encode().toJson(), QByteArray("{}"));

        const auto anchor = SourceQuestionAnchor::decode(JsonValueRef::parse(fx::questionAnchor()));
        QCOMPARE(anchor.answerStatus, std::optional<CanvasAnswerStatus>(CanvasAnswerStatus::ready));
        const auto lowerCase = SourceQuestionAnchor::decode(
            JsonValueRef::parse(tovan::test::edited(fx::questionAnchor(), "questionId", "eeeeeeee-0000-4000-8000-000000000005")));
        QCOMPARE(lowerCase.questionID, anchor.questionID); // ids read in either case
        QVERIFY(lowerCase.encode().toJson().contains("EEEEEEEE-0000-4000-8000-000000000005")); // and written upper

        // The inner edit removes pageNumber and the outer one sectionLabel, so both are absent
        // together. The locator is not touched by either edit; it is empty because the fixture
        // supplies none.
        const auto citation = SourceAnswerCitation::decode(
            JsonValueRef::parse(tovan::test::edited(tovan::test::edited(fx::citation(), "pageNumber", tovan::test::removed()),
                                                    "sectionLabel", tovan::test::removed())));
        QCOMPARE(citation.pageNumber, std::nullopt);
        QCOMPARE(citation.sectionLabel, std::nullopt);
        QCOMPARE(citation.locator, std::nullopt);
    }

    // The lists are complete as well as ordered, so a key that is added or dropped also fails the
    // comparison. principles and topicNotebook have no contractVersion here because those types do
    // not write it.
    void keyOrder_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("detail") << "detail"
                                << QStringList{"schemaVersion", "contractVersion",     "source",           "extraction",
                                               "notebooksUsingSource", "workspaceNotebooks", "sourceLinksAvailable",
                                               "linkedNotebookIds"};
        QTest::newRow("principles") << "principles" << QStringList{"schemaVersion", "principles", "cached", "topicId"};
        QTest::newRow("topic notebook") << "topicNotebook" << QStringList{"schemaVersion", "notebook", "includedTopicIds"};
        QTest::newRow("snapshot") << "snapshot"
                                  << QStringList{"schemaVersion", "contractVersion", "workspaceId", "workspaceName",
                                                 "notebooks", "sources"};
    }
    void keyOrder()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, keys);
        const QByteArray json = sourcerecordstest::decodeAndEncode(type, sourcerecordstest::base(type));
        QCOMPARE(sourcerecordstest::keysInOrder(json), keys);
    }

    // The extraction is encoded by itself because keysInOrder() sees only the outermost keys.
    // sourceId is expected last, after the chapters.
    void extractionKeyOrder()
    {
        using namespace tovan;
        const auto detail = SourceDetail::decode(JsonValueRef::parse(tovan::test::sourcefixtures::detail()));
        QVERIFY(detail.extraction);
        // The parentheses around the expected list keep the preprocessor from splitting it at its
        // commas into extra macro arguments.
        QCOMPARE(sourcerecordstest::keysInOrder(detail.extraction->encode().toJson()),
                 (QStringList{"sourceTitle", "generatedBy", "chapters", "sourceId"}));
    }

    // Compares whole request bodies byte for byte, so key order is checked along with which keys
    // appear. The schema and contract versions are expected although the test does not set them:
    // the request supplies them itself.
    void requestsLeaveOutEmptyOptionals()
    {
        using namespace tovan;
        CreateSourceAnnotationRequest create;
        create.page = 3;
        create.text = "t";
        create.color = SourceAnnotationColor::pink;
        QCOMPARE(create.encode().toJson(),
                 tovan::test::jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1','page':3,'text':'t','color':'pink'}"));
        SourceAnnotationLocator locator;
        locator.pageNumber = 3;
        create.locator = locator;
        // The locator comes last and writes only the field that was set. The two closing braces
        // end the locator and then the request.
        QVERIFY(create.encode().toJson().endsWith(",\"locator\":{\"pageNumber\":3}}"));

        UpdateSourceAnnotationRequest update;
        QCOMPARE(update.encode().toJson(), tovan::test::jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1'}"));
        update.color = SourceAnnotationColor::green;
        QCOMPARE(update.encode().toJson(),
                 tovan::test::jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1','color':'green'}"));
        // An empty string counts as a value that was set, so the key is written with empty text,
        // while the unset comment in the steps before was left out.
        update.comment = QString("");
        QCOMPARE(update.encode().toJson(),
                 tovan::test::jq("{'schemaVersion':1,'contractVersion':'source-ingestion-v1','color':'green','comment':''}"));
    }

    void colours()
    {
        using namespace tovan;
        QStringList raw;
        for (const auto c : sourceAnnotationColor::allCases)
            raw.append(sourceAnnotationColor::rawValue(c));
        // Pins the order of allCases as well as the spelling, so reordering the colours fails here
        // even if every name stays the same.
        QCOMPARE(raw, (QStringList{"pink", "orange", "yellow", "blue", "purple", "green"}));
        // Unknown text gives an empty optional here instead of an exception; it is the record
        // decoders that reject such a colour.
        QCOMPARE(sourceAnnotationColor::fromRaw("Yellow"), std::nullopt);
        QCOMPARE(sourceAnnotationColor::fromRaw("purple"), std::optional(SourceAnnotationColor::purple));
    }

    // A section's id comes from its contents and not from the object: a and b are separate but
    // equal and share an id, while one more character in the text gives c another.
    void sectionIdentity()
    {
        using namespace tovan;
        const SourceReaderSection a{"Page 1", "Hello"};
        const SourceReaderSection b{"Page 1", "Hello"};
        const SourceReaderSection c{"Page 1", "Hello!"};
        QCOMPARE(a.id(), b.id());
        QVERIFY(a.id() != c.id());
        QVERIFY(a.id().startsWith("Page 1:"));
        bool ok = false;
        // "Page 1:" is 7 characters long, so mid(7) is all that follows the colon, and it must
        // read as a whole number that fits in 64 bits.
        a.id().mid(7).toLongLong(&ok);
        QVERIFY(ok);
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included below, after the
// class is complete.
TOVAN_TEST(SourceRecordsTest)
#include "tst_SourceRecords.moc"
