/*
 * Pins how the API capabilities document is read, judged and written back. A sample document is
 * parsed and decoded, and the tests then inspect its fields, encode it again, or change one path
 * in the sample before decoding. Two kinds of rejection are kept apart: a document with the wrong
 * shape throws DecodingError, while a well-formed one with an unexpected version or contract name
 * decodes normally and is turned down by isSupportedContract().
 */
#include "CapabilitiesFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "contracts/account/APICapabilitiesResponse.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace {
APICapabilitiesResponse decodeCaps(const QByteArray& json)
{
    return APICapabilitiesResponse::decode(JsonValueRef::parse(json));
}
} // namespace

// Qt Test finds the slots through the meta-object, so the .moc include at the end of the file must
// stay with this in-source Q_OBJECT class. A slot with a _data partner runs once per row.
class CapabilitiesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void documentDecodes()
    {
        const auto caps = decodeCaps(capabilitiesJson());
        QVERIFY(caps.isSupportedContract());
        QCOMPARE(caps.clientCompatibility.macos.minimumSupportedVersion, QStringLiteral("99.0.0"));
        QCOMPARE(caps.supportedContracts, (QStringList{"claim-citations-v1", "home-projection-v1"}));
        QCOMPARE(caps.endpoints.size(), 2);
        QVERIFY(!caps.endpoints.at(0).requestContractVersion);
        QCOMPARE(caps.endpoints.at(1).requestContractVersion, std::optional<QString>(QStringLiteral("claim-citations-v1")));
        QCOMPARE(caps.endpoints.at(1).timeoutSeconds, qint64(180));
    }

    void encodingRoundTripsAndOmitsAbsentRequestContract()
    {
        const auto caps = decodeCaps(capabilitiesJson());
        const QByteArray encoded = caps.encode().toJson();
        QCOMPARE(decodeCaps(encoded), caps);
        // Equality cannot show this, because a null requestContractVersion also decodes to absent,
        // so the raw JSON is inspected for the key. The count of 10 has to change if encoding
        // gains another key for this endpoint.
        const QJsonObject first = object(encoded).value("endpoints").toArray().at(0).toObject();
        QVERIFY(!first.contains("requestContractVersion"));
        QCOMPARE(first.keys().size(), 10);
    }

    void acceptance_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as sent") << "extra" << QJsonValue(false) << true;
        // Neither list has to hold anything for the verdict: empty arrays decode and stay
        // accepted.
        QTest::newRow("empty endpoints") << "endpoints" << QJsonValue(QJsonArray()) << true;
        QTest::newRow("empty contracts") << "supportedContracts" << QJsonValue(QJsonArray()) << true;
        QTest::newRow("schema 2") << "schemaVersion" << QJsonValue(2) << false;
        QTest::newRow("other document contract") << "contractVersion" << QJsonValue("api-capabilities-v2") << false;
        QTest::newRow("other api contract") << "apiContractVersion" << QJsonValue("tovan-api-v2") << false;
        // Differs from the expected name in its first letter alone, so a case-insensitive
        // comparison would accept it and fail this row.
        QTest::newRow("api contract one letter in other case") << "apiContractVersion" << QJsonValue("Tovan-api-v1") << false;
        QTest::newRow("other error contract") << "errorContractVersion" << QJsonValue("api-error-v0") << false;
    }
    void acceptance()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);
        QCOMPARE(decodeCaps(edited(capabilitiesJson(), path, value)).isSupportedContract(), accepted);
    }

    void undecodable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("no clientCompatibility") << "clientCompatibility" << removed();
        QTest::newRow("no macos") << "clientCompatibility.macos" << removed();
        QTest::newRow("range without policy") << "clientCompatibility.macos.missingVersionPolicy" << removed();
        QTest::newRow("endpoint without cache") << "endpoints.0.cache" << removed();
        QTest::newRow("timeout as text") << "endpoints.1.timeoutSeconds" << QJsonValue("180");
        QTest::newRow("endpoint method null") << "endpoints.0.method" << QJsonValue(QJsonValue::Null);
        QTest::newRow("schema null") << "schemaVersion" << QJsonValue(QJsonValue::Null);
        // Index 1 is home-projection-v1 in the sample; turning that one element into a number must
        // fail the whole document rather than shorten the list.
        QTest::newRow("contract list with a number") << "supportedContracts.1" << QJsonValue(3);
    }
    void undecodable()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeCaps(edited(capabilitiesJson(), path, value)));
    }

    void nullRequestContractIsAbsent()
    {
        // Null is tolerated here because the field is optional, whereas a null endpoint method or
        // schemaVersion throws in undecodable().
        const auto caps = decodeCaps(edited(capabilitiesJson(), QStringLiteral("endpoints.1.requestContractVersion"),
                                            QJsonValue(QJsonValue::Null)));
        QVERIFY(!caps.endpoints.at(1).requestContractVersion);
    }
};

TOVAN_TEST(CapabilitiesTest)
#include "tst_Capabilities.moc"
