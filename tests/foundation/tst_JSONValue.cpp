/*
 * Takes JSON text to a JSONValue and back, and checks that kind, value and equality survive the
 * trip. Text goes through JsonValueRef::parse and JSONValue::decode; encode and write lead back to
 * text, which is decoded again and compared with the first value. The tests share no state: a
 * method ending in _data fills the rows that the method of the same name fetches, once per row.
 */
#include "ErrorPrinting.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "foundation/JSONValue.h"

#include <QTest>
#include <cmath>

using namespace tovan;
using namespace tovan::test;

// addColumn and QFETCH can carry a Kind only once it is a known metatype. The macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(tovan::JSONValue::Kind)

namespace tovan {
// Failing rows print the kind's name.
inline char* toString(JSONValue::Kind kind)
{
    // QCOMPARE frees the text it gets from toString with delete[], so each case returns a qstrdup
    // copy; returning a literal would break that.
    switch (kind) {
    case JSONValue::Kind::string: return qstrdup("string");
    case JSONValue::Kind::number: return qstrdup("number");
    case JSONValue::Kind::boolean: return qstrdup("boolean");
    case JSONValue::Kind::object: return qstrdup("object");
    case JSONValue::Kind::array: return qstrdup("array");
    case JSONValue::Kind::null: return qstrdup("null");
    }
    return qstrdup("?");
}
} // namespace tovan

class JSONValueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesEachKind_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<JSONValue::Kind>("kind");
        QTest::newRow("null") << QByteArray("null") << JSONValue::Kind::null;
        QTest::newRow("true") << QByteArray("true") << JSONValue::Kind::boolean;
        QTest::newRow("false") << QByteArray("false") << JSONValue::Kind::boolean;
        QTest::newRow("integer") << QByteArray("1") << JSONValue::Kind::number;
        QTest::newRow("fraction") << QByteArray("-2.5e3") << JSONValue::Kind::number;
        QTest::newRow("digit string") << jq("'1'") << JSONValue::Kind::string;
        QTest::newRow("word true") << jq("'true'") << JSONValue::Kind::string;
        QTest::newRow("empty object") << QByteArray("{}") << JSONValue::Kind::object;
        QTest::newRow("empty array") << QByteArray("[]") << JSONValue::Kind::array;
    }
    void decodesEachKind()
    {
        QFETCH(QByteArray, json);
        QFETCH(JSONValue::Kind, kind);
        const JSONValue v = JSONValue::decode(JsonValueRef::parse(json));
        QCOMPARE(v.kind(), kind);
        // Writes back to the same text.
        QByteArray out;
        v.encode().write(out);
        QCOMPARE(JSONValue::decode(JsonValueRef::parse(out)), v);
        // A number need not come back in the spelling it had: "-2.5e3" and "-2500" are the same
        // double. For numbers the comparison of values above is therefore the whole check.
        if (kind != JSONValue::Kind::number)
            QCOMPARE(out, json);
    }

    void numbersAreDoubles()
    {
        const auto one = JSONValue::decode(JsonValueRef::parse("1"));
        QCOMPARE(*one.numberValue(), 1.0);
        QCOMPARE(one, JSONValue::decode(JsonValueRef::parse("1.0")));
        QCOMPARE(JSONValue::number(0.0), JSONValue::number(-0.0));
        // 9007199254740993 is 2^53 + 1, which no double can hold; it lies halfway between two
        // doubles and rounds to the even one, 9007199254740992.
        const auto big = JSONValue::decode(JsonValueRef::parse("9007199254740993"));
        QCOMPARE(*big.numberValue(), 9007199254740992.0);
    }

    void equalityRules_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        // Kinds are never mixed in a comparison: true is not 1, and the string '1' is not the
        // number 1.
        QTest::newRow("true vs 1") << QByteArray("true") << QByteArray("1") << false;
        QTest::newRow("0 vs false") << QByteArray("0") << QByteArray("false") << false;
        QTest::newRow("'1' vs 1") << jq("'1'") << QByteArray("1") << false;
        QTest::newRow("{} vs []") << QByteArray("{}") << QByteArray("[]") << false;
        QTest::newRow("member order") << jq("{'a':1,'b':[true,null]}") << jq("{'b':[true,null],'a':1}") << true;
        QTest::newRow("array order") << QByteArray("[1,2]") << QByteArray("[2,1]") << false;
        QTest::newRow("null member vs none") << jq("{'a':null}") << QByteArray("{}") << false;
        // The left text has é as one code point (C3 A9), the right one as e followed by the
        // combining accent U+0301 (CC 81). They count as equal, and the next row asks the same of
        // keys.
        QTest::newRow("composed vs decomposed") << QByteArray("\"caf\xc3\xa9\"") << QByteArray("\"cafe\xcc\x81\"")
                                                << true;
        QTest::newRow("decomposed key") << QByteArray("{\"caf\xc3\xa9\":1}") << QByteArray("{\"cafe\xcc\x81\":1}")
                                        << true;
        QTest::newRow("null vs null") << QByteArray("null") << QByteArray("null") << true;
    }
    void equalityRules()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(JSONValue::decode(JsonValueRef::parse(a)) == JSONValue::decode(JsonValueRef::parse(b)), equal);
    }

    void nestedValuesRoundTrip()
    {
        const QByteArray json = jq("{'a':{'b':{'c':[1,'x',[true,null,{}]]}},'n':null,'s':'t'}");
        const JSONValue v = JSONValue::decode(JsonValueRef::parse(json));
        QCOMPARE(v.kind(), JSONValue::Kind::object);
        const JSONValue* a = v.objectValue()->find("a");
        QVERIFY(a && a->objectValue());
        const JSONValue* n = v.objectValue()->find("n");
        QVERIFY(n && n->isNull());
        QByteArray out;
        v.encode().write(out);
        QCOMPARE(JSONValue::decode(JsonValueRef::parse(out)), v);
    }

    void missingKeyAndNonFinite()
    {
        const auto root = JsonValueRef::parse("{}");
        try {
            JSONValue::decode(root["x"]);
            QFAIL("expected an error");
        } catch (const DecodingError& e) {
            // A key that is absent is an error of its own kind and does not decode to a null
            // value.
            QCOMPARE(e.kind(), DecodingError::Kind::keyNotFound);
        }
        QByteArray out;
        // number() itself accepts NaN and infinity; the error is due by the time the value is
        // encoded and written, since JSON has no spelling for either.
        QVERIFY_THROWS_EXCEPTION(EncodingError, JSONValue::number(std::nan("")).encode().write(out));
        QVERIFY_THROWS_EXCEPTION(EncodingError, JSONValue::number(INFINITY).encode().write(out));
    }

    void questionUpdateBodyClearsPositionWithNulls()
    {
        JSONObject patch{{"layoutX", JSONValue::null()}, {"layoutY", JSONValue::null()}};
        patch.insert("schemaVersion", JSONValue::number(1));
        patch.insert("contractVersion", JSONValue::string("claim-citations-v1"));
        const QByteArray body = patch.encode().toJson();
        const auto ref = JsonValueRef::parse(body);
        // isNull() is false for an absent key, so this fails if the encoder leaves null members
        // out instead of writing them.
        QVERIFY(ref["layoutX"].isNull());
        QVERIFY(ref["layoutY"].isNull());
        QCOMPARE(ref["schemaVersion"].integer(), qint64(1));
        QCOMPARE(ref["contractVersion"].string(), QStringLiteral("claim-citations-v1"));
    }
};

TOVAN_TEST(JSONValueTest)
#include "tst_JSONValue.moc"
