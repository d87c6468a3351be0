/*
 * Checks the helpers between JSON and typed values: reading is strict and throws DecodingError,
 * while writing skips empty optionals and gives ids and times one fixed text form.
 */
#include "ErrorPrinting.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "foundation/WireCoding.h"

#include <QTest>

using namespace tovan;
using tovan::test::jq;

namespace {
// Knows one exact spelling, so "Red" in the test has the right JSON type but no matching value.
std::optional<int> colour(const QString& raw)
{
    if (raw == u"red")
        return 1;
    return std::nullopt;
}
} // namespace

class WireCodingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rawValuesAreStrict()
    {
        const auto root = JsonValueRef::parse(jq("{'a':'red','b':'Red','c':3}"));
        QCOMPARE(wire::rawValue(root["a"], colour, "Colour"), 1);
        try {
            wire::rawValue(root["b"], colour, "Colour");
            QFAIL("expected an error");
        } catch (const DecodingError& e) {
            QCOMPARE(e.kind(), DecodingError::Kind::dataCorrupted);
            // The error has to name the key it arose at, not just the kind of failure.
            QCOMPARE(e.keyPath(), QStringLiteral("b"));
        }
        // A number and an absent key are both errors; neither turns into an empty result.
        QVERIFY_THROWS_EXCEPTION(DecodingError, wire::rawValue(root["c"], colour, "Colour"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, wire::rawValue(root["missing"], colour, "Colour"));
    }

    void optionalsAreLeftOutAndIdsUpperCase()
    {
        OrderedJsonObject o;
        wire::insertIf(o, "none", std::optional<QString>());
        wire::insertIf(o, "id", std::optional<QUuid>(QUuid(QStringLiteral("abcdef01-2345-4678-9abc-def012345678"))));
        // The 600 milliseconds are dropped, not rounded up: 03:04:05.600 is written as 03:04:05Z.
        wire::insertIf(o, "at", std::optional<QDateTime>(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 600), Qt::UTC)));
        o.insert("ids", wire::uuidArray({QUuid(QStringLiteral("abcdef01-2345-4678-9abc-def012345678"))}));
        QCOMPARE(o.toJson(), jq("{'id':'ABCDEF01-2345-4678-9ABC-DEF012345678','at':'2026-01-02T03:04:05Z',"
                                "'ids':['ABCDEF01-2345-4678-9ABC-DEF012345678']}"));
        QCOMPARE(wire::stringList(JsonValueRef::parse(jq("['a','b']"))), (QStringList{"a", "b"}));
        // One element of the wrong type fails the whole list instead of being skipped.
        QVERIFY_THROWS_EXCEPTION(DecodingError, wire::stringList(JsonValueRef::parse(jq("['a',1]"))));
    }
};

TOVAN_TEST(WireCodingTest)
#include "tst_WireCoding.moc"
