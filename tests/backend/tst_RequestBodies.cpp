/*
 * Pins the JSON that request bodies encode to, and what contract headers and canvas delete modes
 * accept when decoded. In the table-driven tests, Qt Test runs the _data slot first to fill the
 * rows, then calls the matching slot once per row, which fetches columns by name and type. Bodies
 * are already encoded while the rows are built, so their test slot only compares bytes.
 */
#include "TestJson.h"
#include "TestRegistry.h"

#include "contracts/canvas/CanvasDeleteMode.h"
#include "backend/RailwayAPIClient.h"
#include "backend/RailwayRequestBodies.h"

#include <QTest>

namespace tovan {
// Failing rows print the mode's raw value.
inline char* toString(const std::optional<CanvasDeleteMode>& mode)
{
    // Qt Test releases the string with delete[], so even the literal must go through qstrdup. The
    // copy is made before the temporary behind qPrintable dies at the end of the statement.
    return qstrdup(mode ? qPrintable(canvasDeleteMode::rawValue(*mode)) : "none");
}
inline char* toString(CanvasDeleteMode mode) { return toString(std::optional(mode)); }
} // namespace tovan

using namespace tovan;
using namespace tovan::requestbodies;
using tovan::test::jq;

namespace {
const QUuid notebookA = QUuid::fromString(QLatin1String("a1b2c3d4-0000-4000-8000-00000000000a"));
const QUuid notebookB = QUuid::fromString(QLatin1String("0fedcba9-0000-4000-8000-00000000000b"));
const QUuid requestBodiesWorkspace = QUuid::fromString(QLatin1String("deadbeef-1111-4222-8333-444455556666"));
} // namespace

class RequestBodiesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bodies_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("deleteWorkspace") << RailwayAPIClient::encode(DeleteWorkspaceRequest{})
                                         << jq("{'schemaVersion':1,'contractVersion':'workspace-deletion-v1'}");
        DeleteNotebooksRequest notebooks;
        notebooks.ids = {notebookB, notebookA};
        notebooks.workspaceId = requestBodiesWorkspace;
        // QUuid prints lower-case hex by default, so the ids expected here need a conversion:
        // 0fedcba9 becomes 0FEDCBA9. They stand in the order the list was filled, B then A.
        QTest::newRow("deleteNotebooks, caller's order, upper case")
            << RailwayAPIClient::encode(notebooks)
            << jq("{'schemaVersion':1,'contractVersion':'resource-deletion-v1','ids':['0FEDCBA9-0000-4000-8000-00000000000B',"
                  "'A1B2C3D4-0000-4000-8000-00000000000A'],'workspaceId':'DEADBEEF-1111-4222-8333-444455556666'}");
        // A default-constructed request leaves the flag false, and the key must still appear
        // instead of being dropped.
        QTest::newRow("streamAnswer, flag off still written")
            << RailwayAPIClient::encode(StreamAnswerRequest{})
            << jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1','useGeneralKnowledge':false}");
        StreamAnswerRequest general;
        general.useGeneralKnowledge = true;
        QTest::newRow("streamAnswer, flag on")
            << RailwayAPIClient::encode(general)
            << jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1','useGeneralKnowledge':true}");
        QTest::newRow("generateCanvasPrinciples") << RailwayAPIClient::encode(GenerateCanvasPrinciplesRequest{})
                                                  << jq("{'schemaVersion':1,'contractVersion':'learning-records-v1'}");
        DeleteQuestionBody promote;
        promote.mode = CanvasDeleteMode::promote;
        QTest::newRow("deleteQuestion, promote") << RailwayAPIClient::encode(promote)
                                                 << jq("{'schemaVersion':1,'contractVersion':'claim-citations-v1','mode':'promote'}");
    }
    void bodies()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        // Raw bytes are compared, not parsed JSON, so a change in key order or spacing fails too.
        QCOMPARE(encoded, expected);
    }

    void endpointHeader_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        // An extra key does not stop the header from decoding; a missing key or a wrong type does,
        // and the string '1' is not converted to a number.
        QTest::newRow("both keys") << jq("{'schemaVersion':1,'contractVersion':'x','other':[]}") << true;
        QTest::newRow("schema as string") << jq("{'schemaVersion':'1','contractVersion':'x'}") << false;
        QTest::newRow("no contract") << jq("{'schemaVersion':1}") << false;
        QTest::newRow("contract as number") << jq("{'schemaVersion':1,'contractVersion':1}") << false;
        QTest::newRow("array") << jq("[1]") << false;
    }
    void endpointHeader()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        bool ok = true;
        try {
            RailwayAPIClient::decode<EndpointContractHeader>(body);
        } catch (const DecodingError&) {
            // Only DecodingError counts as a refusal; another exception type leaves the slot
            // instead of passing for an expected false.
            ok = false;
        }
        QCOMPARE(ok, decodes);
    }

    void deleteMode_data()
    {
        using Mode = std::optional<CanvasDeleteMode>;
        QTest::addColumn<QString>("raw");
        QTest::addColumn<Mode>("mode");
        QTest::newRow("subtree") << "subtree" << Mode(CanvasDeleteMode::subtree);
        QTest::newRow("promote") << "promote" << Mode(CanvasDeleteMode::promote);
        QTest::newRow("detach") << "detach" << Mode(CanvasDeleteMode::detach);
        // Matching is exact, so a different capital is enough to yield an empty optional.
        QTest::newRow("Detach") << "Detach" << Mode();
        QTest::newRow("delete") << "delete" << Mode();
        QTest::newRow("empty") << "" << Mode();
    }
    void deleteMode()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<CanvasDeleteMode>, mode);
        const auto parsed = canvasDeleteMode::fromRawValue(raw);
        QCOMPARE(parsed, mode);
        // The raw value is quoted without escaping, which works while the rows contain no quotes
        // or backslashes.
        const QByteArray doc = "\"" + raw.toUtf8() + "\"";
        // A failed QCOMPARE leaves the slot, so parsed is dereferenced only when it equals a mode
        // that holds a value. For unknown text fromRawValue returns an empty optional, while
        // decode throws.
        if (mode) {
            QCOMPARE(canvasDeleteMode::rawValue(*parsed), raw);
            QCOMPARE(canvasDeleteMode::decode(JsonValueRef::parse(doc)), *mode);
        } else {
            QVERIFY_THROWS_EXCEPTION(DecodingError, canvasDeleteMode::decode(JsonValueRef::parse(doc)));
        }
    }

    void deleteModeCasesInOrder()
    {
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(canvasDeleteMode::allCases(),
                 (QList<CanvasDeleteMode>{CanvasDeleteMode::subtree, CanvasDeleteMode::promote, CanvasDeleteMode::detach}));
    }
};

TOVAN_TEST(RequestBodiesTest)
#include "tst_RequestBodies.moc"
