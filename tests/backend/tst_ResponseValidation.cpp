/*
 * Checks how an HTTP answer becomes either success or one typed error, and how the error envelope
 * is decoded and encoded. Each row of validate_data holds a status, header text, a body and the
 * expected outcome as text; validate builds the response and outcome runs validateResponse on it,
 * turning what is thrown into a string so that errors of three C++ types fit one column. Small
 * builders supply the error bodies and the table of user texts. No server runs here: the functions
 * under test get plain values.
 */
#include "TestJson.h"
#include "TestRegistry.h"

#include "backend/APIErrorEnvelope.h"
#include "backend/RailwayAPIClient.h"
#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"

#include <QTest>

using namespace tovan;
using tovan::test::jq;

namespace {

// "ok", a case name, or "server(code|message|retryable)".
QString describe(const RailwayClientError& e)
{
    // The payload goes into the text, because the case name alone would let a wrong code or
    // retryable flag pass. Code boom with the usual test message gives server(boom|Backend says
    // no|true).
    if (e.errorCase() == RailwayClientError::Case::server)
        return QStringLiteral("server(%1|%2|%3)").arg(e.code(), e.serverMessage(), e.retryable() ? "true" : "false");
    // Minimum first, then maximum, so a swapped pair fails the comparison.
    if (e.errorCase() == RailwayClientError::Case::upgradeRequired)
        return QStringLiteral("upgradeRequired(%1|%2)").arg(e.minimumSupportedVersion(), e.maximumSupportedVersion());
    // For the remaining cases only the name is compared, not any message they carry.
    return RailwayClientError::caseName(e.errorCase());
}

// Runs the validation and reports how it ended as one string. An exception of a type other than
// the three caught here leaves the function.
QString outcome(const RailwayHTTPResponse& response, const QByteArray& data)
{
    try {
        RailwayAPIClient::validateResponse(response, data);
        return QStringLiteral("ok");
    } catch (const RailwayClientError& e) {
        return describe(e);
    } catch (const TransportError& e) {
        // The kind is kept so that a body cut on its way can be told from other transport
        // failures.
        return QStringLiteral("transport:") + TransportError::kindName(e.kind());
    } catch (const DecodingError&) {
        return QStringLiteral("decoding");
    }
}

// "Name: value" lines separated by '\n'.
QList<QPair<QByteArray, QByteArray>> headerList(const QByteArray& text)
{
    // A list of pairs and not a map, so order and repeated names survive.
    QList<QPair<QByteArray, QByteArray>> out;
    // Empty text splits into one empty line, which has no colon, so rows with an empty header
    // column get an empty list.
    for (const QByteArray& line : text.split('\n')) {
        // Only the first colon separates; the URL in the redirect row keeps its own colon inside
        // the value.
        const qsizetype colon = line.indexOf(':');
        // Drops lines without a colon (-1) and lines whose name is empty (0). Trimming removes the
        // space after the colon.
        if (colon > 0)
            out.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return out;
}

// Builds an error body with a fixed message and retryable true. A null contract leaves the key out
// entirely. The text in extra lands inside the error object right after retryable, so it has to
// start with a comma, as the details rows below do.
QByteArray envelope(const char* contract, const char* code, const char* extra = "")
{
    // The trailing comma belongs to this fragment, so the JSON stays well formed when the fragment
    // is empty.
    QByteArray c = contract ? QByteArray("'contractVersion':'") + contract + "'," : QByteArray();
    // The joined temporary lives until the end of the full expression, long enough for jq to read
    // through constData().
    return jq(QByteArray("{'schemaVersion':1," + c + "'error':{'code':'" + code
                         + "','message':'Backend says no','retryable':true" + extra + "}}")
                  .constData());
}

// Pairs errors with the exact text a user sees. The vector is a function-local static, built on
// the first call, so the reference that descriptions() takes to an element stays valid.
const std::vector<std::pair<RailwayClientError, QString>>& fixedErrors()
{
    static const std::vector<std::pair<RailwayClientError, QString>> all{
        // An en dash between the versions, no spaces around it.
        {RailwayClientError::upgradeRequired("1.2", "1.9"),
         QString::fromUtf8("Update Tovan to a server-supported version (1.2\u20131.9).")},
        {RailwayClientError::invalidResponse(), "Railway returned an invalid response."},
        {RailwayClientError::unsupportedAPIContract(), "This version of Tovan does not support the server API contract."},
        {RailwayClientError::unsupportedProjectionContract(),
         "This version of Tovan does not support the server projection contract."},
        {RailwayClientError::unsupportedWorkspaceDeletionContract(),
         "This version of Tovan does not support the server workspace deletion contract."},
        {RailwayClientError::unsupportedSourceIngestionContract(),
         "This version of Tovan does not support the server source-ingestion contract."},
        {RailwayClientError::unsupportedQuestionAnswerContract(),
         "This version of Tovan does not support the server question-and-answer contract."},
        {RailwayClientError::unsupportedLearningRecordContract(),
         "This version of Tovan does not support the server learning-record contract."},
        {RailwayClientError::unsupportedReviewContract(),
         "This version of Tovan does not support the server review-scheduling contract."},
        {RailwayClientError::unsupportedAssessmentContract(),
         "This version of Tovan does not support the server assessment contract."},
        {RailwayClientError::unsupportedExportContract(),
         "This version of Tovan does not support the server export contract."},
        {RailwayClientError::unauthorized(), "Your session is invalid or expired. Please sign in again."},
        {RailwayClientError::forbidden(), "That Tovan record is unavailable to your account."},
    };
    return all;
}

} // namespace

// Qt Test calls a slot once per row of the table filled by the slot of the same name with the
// suffix _data; slots without such a partner run once.
class ResponseValidationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row carries an index and not the error itself, so no RailwayClientError has to pass
    // through QFETCH.
    void descriptions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        const auto& all = fixedErrors();
        // The case name serves as the row tag, so a failure names its error. A second entry for
        // the same case would produce a duplicate tag.
        for (int i = 0; i < int(all.size()); ++i)
            QTest::newRow(qPrintable(RailwayClientError::caseName(all[i].first.errorCase()))) << i << all[i].second;
    }
    void descriptions()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        // at() checks the range, so an index that no longer fits the table throws instead of
        // reading past its end.
        const RailwayClientError& e = fixedErrors().at(index).first;
        QCOMPARE(e.message(), text);
        QCOMPARE(e.description(), text);
        // what() yields bytes, which have to be read as UTF-8: the en dash in the upgrade text
        // takes three bytes and would become three characters in Latin-1.
        QCOMPARE(QString::fromUtf8(e.what()), text);
    }

    // These texts come from the caller and must be shown unchanged, which is why they are not in
    // the fixed table.
    void payloadCasesShowTheirMessage()
    {
        QCOMPARE(RailwayClientError::server("boom", "Something broke", true).message(), QStringLiteral("Something broke"));
        QCOMPARE(RailwayClientError::generationFailed("Model busy").message(), QStringLiteral("Model busy"));
    }

    // In the unequal pairs of one case a single field differs (retryable, code, maximum version),
    // so a comparison that skipped that field would fail here.
    void equality()
    {
        QVERIFY(RailwayClientError::server("a", "m", true) == RailwayClientError::server("a", "m", true));
        QVERIFY(RailwayClientError::server("a", "m", true) != RailwayClientError::server("a", "m", false));
        QVERIFY(RailwayClientError::server("a", "m", true) != RailwayClientError::server("b", "m", true));
        QVERIFY(RailwayClientError::upgradeRequired("1", "2") != RailwayClientError::upgradeRequired("1", "3"));
        QVERIFY(RailwayClientError::forbidden() == RailwayClientError::forbidden());
        QVERIFY(RailwayClientError::forbidden() != RailwayClientError::unauthorized());
        // Both carry the message x, so comparing messages alone would call them equal.
        QVERIFY(RailwayClientError::generationFailed("x") != RailwayClientError::server("", "x", false));
    }

    void validate_data()
    {
        QTest::addColumn<int>("status"); // -1: not an HTTP answer
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // Used in success and error rows alike: its presence also decides whether an older
        // envelope contract is still accepted.
        const QByteArray api = "X-Tovan-API-Contract-Version: tovan-api-v1";
        QTest::newRow("not HTTP") << -1 << QByteArray() << QByteArray() << "invalidResponse";
        // Without an endpoint header the body of a 2xx answer is not judged here, so even HTML
        // passes.
        QTest::newRow("200 without headers, body not JSON") << 200 << QByteArray() << QByteArray("<html>") << "ok";
        QTest::newRow("204 empty") << 204 << QByteArray() << QByteArray() << "ok";
        QTest::newRow("200 right API header") << 200 << api << QByteArray() << "ok";
        // HTTP header names ignore case, so the lookup has to as well.
        QTest::newRow("200 API header lower-case name") << 200 << QByteArray("x-tovan-api-contract-version: tovan-api-v1")
                                                        << QByteArray() << "ok";
        // The value must match exactly; a successful status does not help a different version.
        QTest::newRow("200 other API header") << 200 << QByteArray("X-Tovan-API-Contract-Version: tovan-api-v2")
                                              << QByteArray() << "unsupportedAPIContract";
        // Endpoint header and body agree here and would pass by themselves, so the refusal comes
        // from v0 in the API header.
        QTest::newRow("API header checked before endpoint header")
            << 200
            << QByteArray("X-Tovan-API-Contract-Version: v0\nX-Tovan-Endpoint-Contract-Version: learning-records-v1")
            << jq("{'schemaVersion':1,'contractVersion':'learning-records-v1'}") << "unsupportedAPIContract";
        // With this header the body has to repeat the contract name and carry schemaVersion 1. The
        // rows below break one of these conditions at a time.
        const QByteArray endpoint = "X-Tovan-Endpoint-Contract-Version: learning-records-v1";
        // The extra key x shows that unknown members do not disturb the check.
        QTest::newRow("endpoint header matches body")
            << 200 << endpoint << jq("{'schemaVersion':1,'contractVersion':'learning-records-v1','x':[]}") << "ok";
        QTest::newRow("endpoint header, schema 2")
            << 200 << endpoint << jq("{'schemaVersion':2,'contractVersion':'learning-records-v1'}")
            << "unsupportedAPIContract";
        QTest::newRow("endpoint header, other contract")
            << 200 << endpoint << jq("{'schemaVersion':1,'contractVersion':'review-scheduling-v1'}")
            << "unsupportedAPIContract";
        // A missing key in readable JSON counts as a mismatch of contracts, not as a decoding
        // failure.
        QTest::newRow("endpoint header, body lacks contract")
            << 200 << endpoint << jq("{'schemaVersion':1}") << "unsupportedAPIContract";
        QTest::newRow("endpoint header, body lacks schema")
            << 200 << endpoint << jq("{'contractVersion':'learning-records-v1'}") << "unsupportedAPIContract";
        // The string '1' is not converted to the number 1.
        QTest::newRow("endpoint header, schema as string")
            << 200 << endpoint << jq("{'schemaVersion':'1','contractVersion':'learning-records-v1'}")
            << "unsupportedAPIContract";
        // A body that is no JSON is a damaged answer, not a newer contract; one that stops inside
        // its document was cut on its way.
        QTest::newRow("endpoint header, body not JSON") << 200 << endpoint << QByteArray("nope") << "decoding";
        // Schema and contract are already complete in the part that arrived and would match, yet
        // the open brackets at the end make it a cut body and not a success.
        QTest::newRow("endpoint header, body cut inside its document")
            << 200 << endpoint << jq("{'schemaVersion':1,'contractVersion':'learning-records-v1','blocks':[{'id':")
            << "transport:networkConnectionLost";
        // The half-received name must not be compared with the header, or a lost connection would
        // be reported as an unsupported contract.
        QTest::newRow("endpoint header, body cut inside a string")
            << 200 << endpoint << jq("{'schemaVersion':1,'contractVersion':'learning-rec") << "transport:networkConnectionLost";
        // An empty body counts as cut only because the endpoint header promised one; the 204 row
        // without that header is fine.
        QTest::newRow("endpoint header, no body at all") << 200 << endpoint << QByteArray() << "transport:networkConnectionLost";

        // Status alone when the body is no envelope.
        QTest::newRow("401 empty") << 401 << QByteArray() << QByteArray() << "unauthorized";
        QTest::newRow("403 empty") << 403 << QByteArray() << QByteArray() << "forbidden";
        // The client supplies code and text itself. Retryable is false, unlike for the 5xx answers
        // below.
        QTest::newRow("404 empty") << 404 << QByteArray() << QByteArray()
                                   << "server(not_found|That Tovan record is unavailable.|false)";
        // A gateway's page in front of a backend that is down: the service failed, it may pass.
        const char* mayPass = "|Tovan’s service couldn’t complete the request.|true)";
        // The code is made from the status, here http_502. The shared tail contains curly
        // apostrophes as UTF-8 bytes, so it goes through fromUtf8 before it is appended.
        QTest::newRow("502 HTML") << 502 << QByteArray("Content-Type: text/html")
                                  << QByteArray("<html><body>Bad gateway</body></html>")
                                  << QString("server(http_502" + QString::fromUtf8(mayPass));
        QTest::newRow("503 HTML") << 503 << QByteArray("Content-Type: text/html")
                                  << QByteArray("<html><body>Service unavailable</body></html>")
                                  << QString("server(http_503" + QString::fromUtf8(mayPass));
        // 429 is treated like a failing service and may be retried, whereas 400 and 422 without an
        // envelope end as invalidResponse.
        QTest::newRow("429 text") << 429 << QByteArray() << QByteArray("Too many requests")
                                  << QString("server(http_429" + QString::fromUtf8(mayPass));
        QTest::newRow("500 empty") << 500 << QByteArray() << QByteArray()
                                   << QString("server(http_500" + QString::fromUtf8(mayPass));
        QTest::newRow("400 HTML") << 400 << QByteArray("Content-Type: text/html")
                                  << QByteArray("<html><body>Bad request</body></html>") << "invalidResponse";
        QTest::newRow("422 empty") << 422 << QByteArray() << QByteArray() << "invalidResponse";
        // A redirect is neither success nor followed at this level; Location plays no part in the
        // result.
        QTest::newRow("302 redirect") << 302 << QByteArray("Location: https://elsewhere.example/") << QByteArray()
                                      << "invalidResponse";
        // A complete envelope outranks the status: the same 302 without one is invalidResponse.
        QTest::newRow("302 with envelope") << 302 << QByteArray() << envelope("api-error-v1", "moved")
                                           << "server(moved|Backend says no|true)";
        QTest::newRow("100 informational") << 100 << QByteArray() << QByteArray() << "invalidResponse";
        QTest::newRow("envelope missing error") << 400 << QByteArray() << jq("{'schemaVersion':1}") << "invalidResponse";
        // retryable is required. An envelope without it is treated as no envelope, so the status
        // decides and code x is not reported.
        QTest::newRow("401 envelope missing retryable")
            << 401 << QByteArray() << jq("{'schemaVersion':1,'error':{'code':'x','message':'m'}}") << "unauthorized";
        // The API header is checked before the status, since an empty 403 without that header
        // gives forbidden.
        QTest::newRow("403 with API header other, empty body")
            << 403 << QByteArray("X-Tovan-API-Contract-Version: tovan-api-v9") << QByteArray() << "unsupportedAPIContract";

        // Envelope contracts.
        QTest::newRow("api-error-v1 with API header") << 500 << api << envelope("api-error-v1", "boom")
                                                      << "server(boom|Backend says no|true)";
        QTest::newRow("api-error-v1 without header") << 500 << QByteArray() << envelope("api-error-v1", "boom")
                                                     << "server(boom|Backend says no|true)";
        // The contract name is optional in an envelope; leaving it out is not a mismatch.
        QTest::newRow("no contract") << 500 << QByteArray() << envelope(nullptr, "boom")
                                     << "server(boom|Backend says no|true)";
        QTest::newRow("legacy contract without header") << 500 << QByteArray() << envelope("assessment-v1", "boom")
                                                        << "server(boom|Backend says no|true)";
        // Same body as in the row before, opposite result: once the server states the current API
        // version, an old contract name in the envelope is refused.
        QTest::newRow("legacy contract with header") << 500 << api << envelope("assessment-v1", "boom")
                                                     << "unsupportedAPIContract";
        // Leaving out the API header does not open the door to just any name; it has to be in the
        // legacy set.
        QTest::newRow("unknown contract without header") << 500 << QByteArray() << envelope("mystery-v1", "boom")
                                                         << "unsupportedAPIContract";
        // Nine names. Together with assessment-v1 above they make the ten that
        // legacySetHasTenContracts counts.
        const char* legacy[] = {"claim-citations-v1",   "diagnostic-answer-v1",    "home-projection-v1",
                                "learning-export-v1",   "learning-records-v1",     "review-scheduling-v1",
                                "source-ingestion-v1",  "workspace-deletion-v1",   "workspace-projection-v1"};
        for (const char* c : legacy)
            QTest::addRow("legacy %s", c) << 400 << QByteArray() << envelope(c, "bad") << "server(bad|Backend says no|true)";

        // Codes.
        QTest::newRow("401 unlisted code") << 401 << QByteArray() << envelope("api-error-v1", "token_weird")
                                           << "server(token_weird|Backend says no|true)";
        QTest::newRow("upgrade with both versions")
            << 426 << QByteArray()
            << envelope("api-error-v1", "upgrade_required",
                        ",'details':{'minimumSupportedClientVersion':'1.4.0','maximumSupportedClientVersion':'2.0.0'}")
            << "upgradeRequired(1.4.0|2.0.0)";
        // Half a range is not enough for upgradeRequired, whose text names both versions, so the
        // answer counts as invalid.
        QTest::newRow("upgrade with only minimum")
            << 426 << QByteArray()
            << envelope("api-error-v1", "upgrade_required", ",'details':{'minimumSupportedClientVersion':'1.4.0'}")
            << "invalidResponse";
        QTest::newRow("upgrade without details") << 426 << QByteArray() << envelope("api-error-v1", "upgrade_required")
                                                 << "invalidResponse";
        // Error code and expected case name. Some pairs do not share their wording, such as answer
        // and QuestionAnswer, and two codes lead to forbidden.
        const std::pair<const char*, const char*> codes[] = {
            {"unsupported_learning_record_contract", "unsupportedLearningRecordContract"},
            {"unsupported_workspace_deletion_contract", "unsupportedWorkspaceDeletionContract"},
            {"unsupported_answer_contract", "unsupportedQuestionAnswerContract"},
            {"unsupported_review_contract", "unsupportedReviewContract"},
            {"unsupported_assessment_contract", "unsupportedAssessmentContract"},
            {"unsupported_export_contract", "unsupportedExportContract"},
            {"unsupported_source_contract", "unsupportedSourceIngestionContract"},
            {"permission_denied", "forbidden"},
            {"forbidden", "forbidden"},
            {"unauthorized", "unauthorized"},
        };
        // Status 500 in each of these rows, so that forbidden and unauthorized can only come from
        // the code and not from a 403 or 401.
        for (const auto& [code, expected] : codes)
            QTest::addRow("code %s", code) << 500 << QByteArray() << envelope("api-error-v1", code) << expected;
        // Forbidden with a capital matches no listed code, and the 403 does not step in, so it
        // stays a server error.
        QTest::newRow("code match is case-sensitive") << 403 << QByteArray() << envelope("api-error-v1", "Forbidden")
                                                      << "server(Forbidden|Backend says no|true)";
    }
    void validate()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // A negative status selects the default-constructed response, which stands for an answer
        // that was not HTTP at all.
        RailwayHTTPResponse response =
            status < 0 ? RailwayHTTPResponse{} : RailwayHTTPResponse::http(status, headerList(headers));
        QCOMPARE(outcome(response, body), expected);
    }

    // Guards the size of the set: adding or dropping a contract fails here even if no row mentions
    // it.
    void legacySetHasTenContracts() { QCOMPARE(RailwayAPIClient::legacyErrorContractVersions().size(), 10); }

    void envelopeDecodesAndEncodes()
    {
        // Includes an unknown key, extra, which decoding has to ignore, and a request id in lower
        // case, which matters for the encoding check below.
        const QByteArray body = jq("{'schemaVersion':1,'contractVersion':'api-error-v1','operationContractVersion':"
                                   "'claim-citations-v1','extra':true,'error':{'code':'upgrade_required','message':'Old',"
                                   "'retryable':false,'requestId':'0b7e6a52-1f1d-4b53-9a2e-2f0c8c1d9e11','details':{"
                                   "'platform':'macos','reason':'too old'}}}");
        const auto e = RailwayAPIClient::decode<APIErrorEnvelope>(body);
        QCOMPARE(e.schemaVersion, 1);
        QCOMPARE(e.contractVersion, std::optional<QString>("api-error-v1"));
        QCOMPARE(e.operationContractVersion, std::optional<QString>("claim-citations-v1"));
        QCOMPARE(e.error.code, QStringLiteral("upgrade_required"));
        QVERIFY(e.error.requestId.has_value());
        // QVERIFY returns from the test on failure, so details is not dereferenced below when it
        // is absent.
        QVERIFY(e.error.details.has_value());
        QCOMPARE(e.error.details->platform, std::optional<QString>("macos"));
        // Members of details are optional one by one: platform is set while the minimum version is
        // not.
        QVERIFY(!e.error.details->minimumSupportedClientVersion);
        // Absent optionals are left out; a round trip gives an equal value.
        const QByteArray encoded = RailwayAPIClient::encode(e);
        QVERIFY(!encoded.contains("currentClientVersion"));
        // The id went in as lower case and comes out as upper case, so the round trip has to
        // compare decoded values and not bytes.
        QVERIFY(encoded.contains("0B7E6A52-1F1D-4B53-9A2E-2F0C8C1D9E11"));
        QCOMPARE(RailwayAPIClient::decode<APIErrorEnvelope>(encoded), e);

        // Only error is assigned. The schema version 1 and the missing contract in the expected
        // text come from the defaults of the struct.
        APIErrorEnvelope minimal;
        minimal.error = {QStringLiteral("x"), QStringLiteral("y"), true, std::nullopt, std::nullopt};
        // Compares bytes, so key order counts too: schemaVersion stands before error.
        QCOMPARE(RailwayAPIClient::encode(minimal),
                 jq("{'schemaVersion':1,'error':{'code':'x','message':'y','retryable':true}}"));
    }

    void envelopeRejects_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The struct's default of 1 must not hide a missing schemaVersion when decoding.
        QTest::newRow("no schema") << jq("{'error':{'code':'x','message':'y','retryable':true}}");
        QTest::newRow("retryable as string") << jq("{'schemaVersion':1,'error':{'code':'x','message':'y','retryable':'yes'}}");
        // requestId may be absent, but one that is present and no UUID is an error and is not
        // dropped silently.
        QTest::newRow("bad request id")
            << jq("{'schemaVersion':1,'error':{'code':'x','message':'y','retryable':true,'requestId':'abc'}}");
        // Valid JSON, but the top level has to be an object.
        QTest::newRow("array") << jq("[]");
    }
    void envelopeRejects()
    {
        QFETCH(QByteArray, body);
        // Passes only for a DecodingError; returning normally or throwing another type fails the
        // row.
        QVERIFY_THROWS_EXCEPTION(DecodingError, RailwayAPIClient::decode<APIErrorEnvelope>(body));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp, and it
// has to come after the class.
TOVAN_TEST(ResponseValidationTest)
#include "tst_ResponseValidation.moc"
