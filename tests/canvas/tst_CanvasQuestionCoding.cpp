/*
 * Checks how canvas questions, source anchors, citations and stream events are decoded from JSON
 * and encoded back. Table slots pair a payload with the expected kind of outcome, and the slot of
 * the same name without the _data suffix replays each row through decodeOutcome, which turns a
 * throwing decode into values to compare. The remaining slots build or decode values directly and
 * compare fields, key order, exact bytes or equality. The class has no fields, so the tests pass
 * nothing to each other.
 */
#include "CanvasFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/canvas/CanvasSourceAnchor.h"
#include "contracts/canvas/CanvasStreamEvent.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

// Qt Test finds the tests through the meta-object, so a new one has to be a private slot without
// arguments. A plain member function would compile and never run.
class CanvasQuestionCodingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The failing rows keep four cases apart: keyNotFound for a required key that is absent,
    // valueNotFound for null under a required key, typeMismatch for the wrong JSON type, and
    // corrupted for a string whose text is not accepted. The path column names the key at fault.
    void decodeQuestion_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DecodeKind>("expected");
        QTest::addColumn<QString>("path");
        // Const, so the rows can only work on edited copies and no row sees the change made by
        // another.
        const QJsonObject base = questionJson();
        QTest::newRow("minimal root") << bytes(base) << ok << QString();
        // Null under an optional key counts as absent, whereas the null questionText row further
        // down has to fail because that key is required.
        QTest::newRow("null optionals") << bytes(with(with(with(base, "parentId", QJsonValue::Null), "edgeType",
                                                               QJsonValue::Null), "layoutX", QJsonValue::Null))
                                        << ok << QString();
        QTest::newRow("lower-case uuid") << bytes(with(base, "id", uuidTextN(7).toLower())) << ok << QString();
        // Extra keys do not fail the decode, so a sender may add fields before this side knows
        // them.
        QTest::newRow("unknown key ignored") << bytes(with(base, "somethingNew", 3)) << ok << QString();
        QTest::newRow("pending without answer") << bytes(with(base, "answerStatus", "pending")) << ok << QString();
        // 12:00 at +02:00 is the instant 10:00 UTC. The row only checks that an offset is accepted
        // in place of Z; the instant itself is compared in rootWithAndWithoutNullsDecodesTheSame.
        QTest::newRow("date with offset") << bytes(with(base, "createdAt", "2026-03-01T12:00:00+02:00")) << ok
                                          << QString();
        QTest::newRow("missing id") << bytes(without(base, "id")) << keyNotFound << "id";
        QTest::newRow("null questionText") << bytes(with(base, "questionText", QJsonValue::Null)) << valueNotFound
                                           << "questionText";
        QTest::newRow("missing updatedAt") << bytes(without(base, "updatedAt")) << keyNotFound << "updatedAt";
        QTest::newRow("unknown status") << bytes(with(base, "answerStatus", "done")) << corrupted << "answerStatus";
        // Raw values are matched letter for letter: "ready" decodes, "Ready" does not.
        QTest::newRow("status letter case") << bytes(with(base, "answerStatus", "Ready")) << corrupted
                                            << "answerStatus";
        QTest::newRow("edge type letter case") << bytes(with(base, "edgeType", "Tangent")) << corrupted << "edgeType";
        QTest::newRow("edge type unknown") << bytes(with(base, "edgeType", "branch")) << corrupted << "edgeType";
        // 1.5 is a valid JSON number but not a whole one, so it is a type error and is not rounded
        // to 1 or 2.
        QTest::newRow("revision fraction") << bytes(with(base, "questionRevision", 1.5)) << typeMismatch
                                           << "questionRevision";
        QTest::newRow("revision string") << bytes(with(base, "questionRevision", "2")) << typeMismatch
                                         << "questionRevision";
        QTest::newRow("answer revision fraction") << bytes(with(base, "answerRevision", 2.25)) << typeMismatch
                                                  << "answerRevision";
        QTest::newRow("layout string") << bytes(with(base, "layoutX", "12")) << typeMismatch << "layoutX";
        // The number 1 is not taken for true; flags have to be JSON booleans.
        QTest::newRow("flag as number") << bytes(with(base, "savedAsNote", 1)) << typeMismatch << "savedAsNote";
        // QUuid writes braces in its default text form, so an id converted that way would be
        // refused here.
        QTest::newRow("braced uuid") << bytes(with(base, "id", "{" + uuidTextN(1) + "}")) << corrupted << "id";
        QTest::newRow("short uuid") << bytes(with(base, "canvasId", "1234")) << corrupted << "canvasId";
        // Without Z or an offset the text does not fix an instant, so it is refused and no local
        // time is assumed.
        QTest::newRow("date without zone") << bytes(with(base, "createdAt", "2026-03-01T10:00:00")) << corrupted
                                           << "createdAt";
        QTest::newRow("date only") << bytes(with(base, "createdAt", "2026-03-01")) << corrupted << "createdAt";
        // Fractions of a second are refused even with a proper Z; only whole seconds decode.
        QTest::newRow("fractional date") << bytes(with(base, "createdAt", "2026-03-01T10:00:00.250Z")) << corrupted
                                         << "createdAt";
        // The key is spelled dataURL, and keys are case-sensitive, so dataUrl counts as missing.
        // The path shows how nesting is reported: a dot before each inner key and the index in
        // brackets.
        QTest::newRow("bad anchor attachment")
            << bytes(with(base, "sourceAnchor",
                          QJsonObject{{"attachments", QJsonArray{QJsonObject{{"id", "file-1"},
                                                                             {"name", "a.png"},
                                                                             {"mimeType", "image/png"},
                                                                             {"size", 3},
                                                                             {"dataURL", "data:"}}}}}))
            << keyNotFound << "sourceAnchor.attachments[0].dataUrl";
        // The root itself has the wrong type, so there is no key to name and the path stays empty.
        QTest::newRow("not an object") << QByteArray("[1]") << typeMismatch << QString();
    }
    void decodeQuestion()
    {
        QFETCH(QByteArray, json);
        QFETCH(DecodeKind, expected);
        QFETCH(QString, path);
        // Parsing happens inside the lambda too, so a failure there would also be captured as an
        // outcome. The decoded question is dropped, as only success or the kind of error matters
        // here.
        const auto outcome = decodeOutcome([&] { CanvasQuestion::decode(JsonValueRef::parse(json)); });
        QCOMPARE(outcome.kind, expected);
        // A path means something only after a failure, so rows expecting ok skip this check.
        if (expected != ok)
            QCOMPARE(outcome.path, path);
    }

    void rootWithAndWithoutNullsDecodesTheSame()
    {
        const auto a = CanvasQuestion::decode(JsonValueRef::parse(bytes(questionJson())));
        const auto b = CanvasQuestion::decode(JsonValueRef::parse(
            bytes(with(with(questionJson(), "parentId", QJsonValue::Null), "edgeType", QJsonValue::Null))));
        QCOMPARE(a, b);
        // The status is ready although there is no answer text: decoding does not check the two
        // fields against each other.
        QVERIFY(!a.parentId && !a.edgeType && !a.answerText);
        QCOMPARE(a.answerStatus, CanvasAnswerStatus::ready);
        QCOMPARE(a.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    }

    void encodeRootWritesRequiredKeysInOrder()
    {
        const auto q = CanvasQuestion::decode(JsonValueRef::parse(bytes(with(questionJson(), "id", uuidTextN(1).toLower()))));
        // Compares the exact text, which fixes three things at once: the key order, dates in UTC
        // with whole seconds and Z, and unset optionals being left out rather than written as
        // null.
        QCOMPARE(q.encode().toJson(),
                 jq("{'id':'00000000-0000-4000-8000-000000000001','canvasId':'00000000-0000-4000-8000-000000000900',"
                    "'questionText':'Why is the sky blue?','answerStatus':'ready','savedAsFlashcard':false,"
                    "'savedAsNote':true,'questionRevision':2,'createdAt':'2026-03-01T10:00:00Z',"
                    "'updatedAt':'2026-03-01T10:05:00Z'}"));
    }

    void encodeFullQuestionInDeclarationOrder()
    {
        // Together with the assignments below, this sets all the optional fields, so that each of
        // the 18 keys appears in the output.
        CanvasQuestion q = makeQuestion(2, 0, 1, CanvasEdgeType::tangent);
        q.answerText = QStringLiteral("A");
        q.sourceId = uuidN(400);
        // An anchor with nothing in it is still a set optional. Its key is therefore written, and
        // the round trip at the end has to bring back an empty anchor, not a missing one.
        q.sourceAnchor = CanvasSourceAnchor{};
        q.answerRevision = 3;
        q.simplerAnswerText = QStringLiteral("S");
        q.layoutX = 1.5;
        q.layoutY = -20;
        const auto encoded = q.encode();
        QStringList keys;
        // Walks the encoder's own entries because QJsonObject sorts its keys and would hide the
        // written order.
        for (const auto& [k, v] : encoded.entries())
            keys << k;
        QCOMPARE(keys, (QStringList{"id", "canvasId", "parentId", "edgeType", "questionText", "answerText",
                                    "answerStatus", "sourceId", "sourceAnchor", "savedAsFlashcard", "savedAsNote",
                                    "questionRevision", "answerRevision", "simplerAnswerText", "layoutX", "layoutY",
                                    "createdAt", "updatedAt"}));
        QCOMPARE(CanvasQuestion::decode(JsonValueRef::parse(encoded.toJson())), q);
    }

    void encodingRefusesNonFiniteLayout()
    {
        CanvasQuestion q = makeQuestion(1, 0);
        q.layoutX = std::numeric_limits<double>::quiet_NaN();
        // JSON has no way to write NaN. Both calls are inside the macro, so the test passes
        // whether encode or toJson is the one that throws.
        QVERIFY_THROWS_EXCEPTION(EncodingError, q.encode().toJson());
    }

    void equalityCoversEveryField()
    {
        const CanvasQuestion a = makeQuestion(1, 0);
        CanvasQuestion b = a;
        QCOMPARE(a, b);
        // addSecs returns a new value, so the result has to be assigned back. A difference of one
        // second is enough to make two questions unequal.
        b.updatedAt = b.updatedAt.addSecs(1);
        QVERIFY(!(a == b));

        CanvasQuestion c = a, d = a;
        CanvasQuestionAttachment x{"file-a", "a.png", "image/png", 1, "data:image/png;base64,AA=="};
        CanvasQuestionAttachment y{"file-b", "b.png", "image/png", 1, "data:image/png;base64,AA=="};
        c.sourceAnchor = CanvasSourceAnchor{};
        // Both anchors hold the same two attachments, x then y here and y then x below, so the
        // inequality shows that list order counts.
        c.sourceAnchor->attachments = QList<CanvasQuestionAttachment>{x, y};
        d.sourceAnchor = CanvasSourceAnchor{};
        d.sourceAnchor->attachments = QList<CanvasQuestionAttachment>{y, x};
        QVERIFY(!(c == d));
    }

    void partialLayoutIsKeptAsDecoded()
    {
        // One coordinate without the other is accepted, and the missing one is not filled in with
        // 0. The JSON integer 40 is read as the double 40.
        const auto q = CanvasQuestion::decode(JsonValueRef::parse(bytes(with(questionJson(), "layoutX", 40))));
        QCOMPARE(q.layoutX, std::optional<double>(40));
        QCOMPARE(q.layoutY, std::nullopt);
    }

    void enumerationsFromRawValues()
    {
        QCOMPARE(canvasEdgeType::fromRaw("tangent"), std::optional(CanvasEdgeType::tangent));
        // An unknown spelling gives an empty optional and does not throw, so callers have to test
        // the result before using it.
        QCOMPARE(canvasEdgeType::fromRaw("Followup"), std::nullopt);
        QCOMPARE(canvasAnswerStatus::fromRaw("stale"), std::optional(CanvasAnswerStatus::stale));
        QCOMPARE(canvasAnswerStatus::fromRaw(""), std::nullopt);
        QCOMPARE(canvasEdgeType::allCases.size(), size_t(2));
        QCOMPARE(canvasEdgeType::allCases[0], CanvasEdgeType::followup);
        // The hash has to equal that of the raw string under the same seed, so it must not come
        // from the enumerator's position.
        QCOMPARE(qHash(CanvasEdgeType::tangent, 7), qHash(QStringLiteral("tangent"), 7));
        QCOMPARE(qHash(CanvasAnswerStatus::error, 3), qHash(QStringLiteral("error"), 3));
    }

    void anchors()
    {
        const auto empty = CanvasSourceAnchor::decode(JsonValueRef::parse("{}"));
        // All anchor keys are optional, so an empty object decodes to a default anchor and is
        // written back as an empty object.
        QCOMPARE(empty, CanvasSourceAnchor{});
        QCOMPARE(empty.encode().toJson(), QByteArray("{}"));
        const auto withEmptyList = CanvasSourceAnchor::decode(JsonValueRef::parse(jq("{'attachments':[]}")));
        // An empty attachment list and an absent one are different values. The difference has to
        // survive decoding, comparison and encoding, so neither may be folded into the other.
        QVERIFY(withEmptyList.attachments && withEmptyList.attachments->isEmpty());
        QVERIFY(!(withEmptyList == empty));
        QCOMPARE(withEmptyList.encode().toJson(), jq("{'attachments':[]}"));
        // The keys stand in the order the encoder writes them, because the encoded text is
        // compared with these same bytes. Moving a key here or in the encoder breaks the test.
        const QByteArray full = jq("{'annotationId':'00000000-0000-4000-8000-000000000005','pageNumber':3,"
                                   "'sectionLabel':'S','timestamp':12.5,'quoteText':'Q','startOffset':1,'endOffset':9,"
                                   "'attachments':[{'id':'capture-x','name':'Capture','mimeType':'image/png','size':10,"
                                   "'dataUrl':'data:image/png;base64,AA=='}]}");
        const auto anchor = CanvasSourceAnchor::decode(JsonValueRef::parse(full));
        QCOMPARE(anchor.encode().toJson(), full);
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 CanvasSourceAnchor::decode(JsonValueRef::parse(jq("{'pageNumber':1.5}"))));
        // The fractional size is what fails here, not the empty dataUrl, since the case below
        // keeps the empty dataUrl and decodes.
        QVERIFY_THROWS_EXCEPTION(
            DecodingError,
            CanvasQuestionAttachment::decode(JsonValueRef::parse(
                jq("{'id':'f','name':'n','mimeType':'image/png','size':2.5,'dataUrl':''}"))));
        // No validation beyond the types: empty data URL and negative size pass.
        const auto odd = CanvasQuestionAttachment::decode(
            JsonValueRef::parse(jq("{'id':'f','name':'n','mimeType':'image/png','size':-1,'dataUrl':''}")));
        QCOMPARE(odd.size, qint64(-1));
    }

    // Page number and locator may be missing, but sectionLabel may not be null here, unlike in a
    // question's anchor, where it can be left out.
    void citations_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DecodeKind>("expected");
        QTest::addColumn<QString>("path");
        const QJsonObject base = citationJson();
        QTest::newRow("without page and locator") << bytes(base) << ok << QString();
        QTest::newRow("with locator") << bytes(with(base, "locator", QJsonObject{{"pageNumber", 2}, {"type", "pdf"}}))
                                      << ok << QString();
        QTest::newRow("null section") << bytes(with(base, "sectionLabel", QJsonValue::Null)) << valueNotFound
                                      << "sectionLabel";
        QTest::newRow("missing claim") << bytes(without(base, "claimId")) << keyNotFound << "claimId";
        // The locator is decoded with the same strictness: the string "4" is not converted to a
        // number, and the path leads through the outer key to the inner one.
        QTest::newRow("bad locator") << bytes(with(base, "locator", QJsonObject{{"startOffset", "4"}})) << typeMismatch
                                     << "locator.startOffset";
        QTest::newRow("page fraction") << bytes(with(base, "pageNumber", 1.25)) << typeMismatch << "pageNumber";
    }
    void citations()
    {
        QFETCH(QByteArray, json);
        QFETCH(DecodeKind, expected);
        QFETCH(QString, path);
        const auto outcome = decodeOutcome([&] { CanvasCitation::decode(JsonValueRef::parse(json)); });
        QCOMPARE(outcome.kind, expected);
        if (expected != ok)
            QCOMPARE(outcome.path, path);
    }

    void citationRoundTripAndLocatorEquality()
    {
        const auto plain = CanvasCitation::decode(JsonValueRef::parse(bytes(citationJson())));
        QVERIFY(!plain.pageNumber && !plain.locator);
        auto a = plain;
        // The optional has to be set before the next line reaches into it with an arrow.
        a.locator = SourceAnnotationLocator{};
        a.locator->pageNumber = 2;
        auto b = a;
        b.locator->chunkerVersion = QStringLiteral("v2");
        // a and b differ only in one field inside the locator, so citation equality has to compare
        // the locator's contents, not just its presence.
        QVERIFY(!(a == b));
        QCOMPARE(CanvasCitation::decode(JsonValueRef::parse(b.encode().toJson())), b);
        QCOMPARE(SourceAnnotationLocator{}.encode().toJson(), QByteArray("{}"));
    }

    // Rows fall into three groups: ok with an event, an error without one, and ok without one for
    // names that decodePayload does not handle. There is no path column, so failures are checked
    // by kind alone.
    void streamEvents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<DecodeKind>("expected");
        QTest::addColumn<bool>("event");
        const QJsonObject q = questionJson(3);
        QTest::newRow("created") << "canvas.question.created"
                                 << bytes(QJsonObject{{"question", q}, {"cached", true}}) << ok << true;
        // The cached flag is required; a missing one is an error and is not read as false.
        QTest::newRow("created without cached") << "canvas.question.created" << bytes(QJsonObject{{"question", q}})
                                                << keyNotFound << false;
        QTest::newRow("delta") << "canvas.answer.delta"
                               << bytes(QJsonObject{{"questionId", uuidTextN(3)}, {"text", "Hel"}}) << ok << true;
        QTest::newRow("delta null text") << "canvas.answer.delta"
                                         << bytes(QJsonObject{{"questionId", uuidTextN(3)}, {"text", QJsonValue::Null}})
                                         << valueNotFound << false;
        QTest::newRow("followups") << "canvas.answer.followups"
                                   << bytes(QJsonObject{{"questionId", uuidTextN(3)}, {"prompts", QJsonArray{"a", "b"}}})
                                   << ok << true;
        // One element of the wrong type fails the whole list; it is not skipped.
        QTest::newRow("followups with number") << "canvas.answer.followups"
                                               << bytes(QJsonObject{{"questionId", uuidTextN(3)},
                                                                    {"prompts", QJsonArray{"a", 2}}})
                                               << typeMismatch << false;
        QTest::newRow("completed") << "canvas.answer.completed"
                                   << bytes(QJsonObject{{"question", q},
                                                        {"followups", QJsonArray{"next"}},
                                                        {"citations", QJsonArray{citationJson()}}})
                                   << ok << true;
        QTest::newRow("completed without citations")
            << "canvas.answer.completed" << bytes(QJsonObject{{"question", q}, {"followups", QJsonArray{}}})
            << keyNotFound << false;
        // An empty object would fail as a delta for lack of questionId. The ok result therefore
        // shows that the name is compared exactly and the payload is not decoded as a delta.
        QTest::newRow("other letter case") << "canvas.answer.Delta" << QByteArray("{}") << ok << false;
        QTest::newRow("empty name") << "" << QByteArray("{}") << ok << false;
        // decodePayload returns no event and no error for this name, so a caller that wants to
        // react to it has to look at the name itself.
        QTest::newRow("failed is the reader's") << "canvas.answer.failed" << QByteArray("{}") << ok << false;
    }
    void streamEvents()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(DecodeKind, expected);
        QFETCH(bool, event);
        std::optional<CanvasStreamEvent> result;
        // If decodePayload throws, the assignment never happens and result stays empty. An empty
        // result alone thus cannot tell an error from an ignored name, which is why the kind is
        // compared as well.
        const auto outcome = decodeOutcome([&] { result = CanvasStreamEvent::decodePayload(name, JsonValueRef::parse(data)); });
        QCOMPARE(outcome.kind, expected);
        QCOMPARE(result.has_value(), event);
    }

    void streamEventPayloadsAndEquality()
    {
        const auto created = CanvasStreamEvent::decodePayload(
            "canvas.question.created", JsonValueRef::parse(bytes(QJsonObject{{"question", questionJson(3)}, {"cached", true}})));
        // A failing QVERIFY returns from the slot, so the lines below can dereference both the
        // optional and the pointer.
        QVERIFY(created && created->as<CanvasStreamEvent::Created>());
        QCOMPARE(created->as<CanvasStreamEvent::Created>()->question.id, uuidN(3));
        QVERIFY(created->as<CanvasStreamEvent::Created>()->cached);

        QCOMPARE(CanvasStreamEvent::delta(uuidN(1), "x"), CanvasStreamEvent::delta(uuidN(1), "x"));
        QVERIFY(!(CanvasStreamEvent::delta(uuidN(1), "x") == CanvasStreamEvent::delta(uuidN(1), "y")));
        // Same question id, with empty text on one side and an empty list on the other: events of
        // different kinds are unequal even when both carry nothing.
        QVERIFY(!(CanvasStreamEvent::delta(uuidN(1), "") == CanvasStreamEvent::followups(uuidN(1), {})));
        const auto completed = CanvasStreamEvent::decodePayload(
            "canvas.answer.completed",
            JsonValueRef::parse(bytes(QJsonObject{{"question", questionJson(3)},
                                                  {"followups", QJsonArray{"a"}},
                                                  {"citations", QJsonArray{citationJson(1), citationJson(2)}}})));
        QVERIFY(completed);
        const auto* c = completed->as<CanvasStreamEvent::Completed>();
        QVERIFY(c);
        QCOMPARE(c->followups, QStringList{"a"});
        QCOMPARE(c->citations.size(), 2);
        // The fixture called with 2 yields the id numbered 102. Finding it at index 1 shows that
        // the citations keep their order from the JSON.
        QCOMPARE(c->citations[1].id, uuidN(102));
    }
};

// The moc include that follows has to stay below the class: Q_OBJECT is used in a .cpp file, so
// its generated code needs the full class definition from this same file.
TOVAN_TEST(CanvasQuestionCodingTest)
#include "tst_CanvasQuestionCoding.moc"
