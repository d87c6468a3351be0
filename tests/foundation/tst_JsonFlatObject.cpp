/*
 * Holds a quick reader of small flat JSON objects to two promises: which payloads it takes, and
 * that what it takes agrees with the general document reader. The first table lists payloads with
 * the expected result of read(), where false leaves the payload to the other reader. The second
 * one reads each payload both ways, groups the quick reader's members by key and compares value by
 * value. A payload in the second table must therefore be one that read() accepts.
 */
#include "TestRegistry.h"

#include "foundation/Json.h"
#include "foundation/JsonFlatObject.h"

#include <QTest>

using namespace tovan;

class JsonFlatObjectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the quick reader takes; the document reader reads the rest. Not reading a plain payload
    // only costs time, so the common shapes are held here to be read.
    void readsOnlyPlainFlatObjects_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("read");
        QTest::newRow("compact") << QByteArray("{\"a\":\"x\",\"b\":1}") << true;
        QTest::newRow("spaced") << QByteArray("{\"a\": \"x\", \"b\": 1}") << true;
        QTest::newRow("white space of every kind") << QByteArray(" \t\r\n{ \"a\" :\t\"x\" \r\n} \n") << true;
        QTest::newRow("empty object") << QByteArray("{}") << true;
        // -0 is accepted as an integer. The 18 digits of j are the most that are taken, and any
        // 18-digit number fits in 64 bits.
        QTest::newRow("every plain kind of value")
            << QByteArray("{\"s\":\"\",\"i\":-0,\"j\":123456789012345678,\"t\":true,\"f\":false,\"n\":null}") << true;
        QTest::newRow("escapes and a surrogate pair")
            << QByteArray("{\"s\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"}") << true;
        QTest::newRow("non-ASCII text and key") << QByteArray("{\"cl\xc3\xa9\":\"\xe6\x9b\xb4\xf0\x9f\x98\x80\"}") << true;
        QTest::newRow("repeated key") << QByteArray("{\"a\":1,\"a\":2}") << true;
        QTest::newRow("eight members") << QByteArray("{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6,\"g\":7,\"h\":8}") << true;

        // One member over the limit of eight. This is valid JSON, as are nested objects, arrays,
        // fractions and exponents: false does not mean that the payload is broken.
        QTest::newRow("nine members") << QByteArray("{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6,\"g\":7,\"h\":8,\"i\":9}")
                                      << false;
        QTest::newRow("nested object") << QByteArray("{\"a\":{}}") << false;
        QTest::newRow("array") << QByteArray("{\"a\":[]}") << false;
        QTest::newRow("not an object") << QByteArray("[1]") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("fraction") << QByteArray("{\"a\":1.0}") << false;
        QTest::newRow("exponent") << QByteArray("{\"a\":1e2}") << false;
        QTest::newRow("leading zero") << QByteArray("{\"a\":01}") << false;
        QTest::newRow("minus alone") << QByteArray("{\"a\":-}") << false;
        // This number would fit in a qint64, whose largest value also has 19 digits, but others of
        // that length would not; the limit goes by the number of digits.
        QTest::newRow("nineteen digits") << QByteArray("{\"a\":1234567890123456789}") << false;
        QTest::newRow("literal run on") << QByteArray("{\"a\":truex}") << false;
        QTest::newRow("literal cut short") << QByteArray("{\"a\":tru}") << false;
        QTest::newRow("escaped key") << QByteArray("{\"\\u0061\":1}") << false;
        QTest::newRow("lone high surrogate") << QByteArray("{\"a\":\"\\ud83d\"}") << false;
        QTest::newRow("lone low surrogate") << QByteArray("{\"a\":\"\\ude00\"}") << false;
        QTest::newRow("high surrogate then a letter escape") << QByteArray("{\"a\":\"\\ud83d\\u0041\"}") << false;
        QTest::newRow("bad hex digit") << QByteArray("{\"a\":\"\\u00g0\"}") << false;
        QTest::newRow("unknown escape") << QByteArray("{\"a\":\"\\a\"}") << false;
        QTest::newRow("backslash at the end") << QByteArray("{\"a\":\"\\") << false;
        // Stricter than JsonValueRef::parse, which reads an unescaped tab in a string.
        QTest::newRow("unescaped control character") << QByteArray("{\"a\":\"a\tb\"}") << false;
        QTest::newRow("invalid UTF-8") << QByteArray("{\"a\":\"\xff\"}") << false;
        // C3 opens a two-byte character, but a quote follows. Sixteen good bytes come first, so
        // the check has to go on beyond them.
        QTest::newRow("invalid UTF-8 past sixteen bytes") << QByteArray("{\"a\":\"0123456789abcdef\xc3\"}") << false;
        QTest::newRow("overlong UTF-8") << QByteArray("{\"a\":\"\xc0\x80\"}") << false;
        QTest::newRow("encoded surrogate") << QByteArray("{\"a\":\"\xed\xa0\x80\"}") << false;
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{}") << false;
        QTest::newRow("trailing comma") << QByteArray("{\"a\":1,}") << false;
        QTest::newRow("missing colon") << QByteArray("{\"a\" 1}") << false;
        QTest::newRow("unquoted key") << QByteArray("{a:1}") << false;
        QTest::newRow("two values") << QByteArray("{} {}") << false;
        // The payload ends twenty bytes into the string with no closing quote, so the search for
        // the quote must stop at the end of the data.
        QTest::newRow("cut short in a string") << QByteArray("{\"a\":\"0123456789abcdef0123") << false;
        QTest::newRow("cut short after a value") << QByteArray("{\"a\":1") << false;
    }
    void readsOnlyPlainFlatObjects()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, read);
        JsonFlatObject object;
        QCOMPARE(object.read(payload), read);
    }

    // Every member read is what the document reader gives for its key, the last one of a repeated
    // key counting.
    void membersAreWhatTheDocumentReads_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("plain kinds") << QByteArray("{\"s\":\"x y\",\"i\":-42,\"z\":0,\"t\":true,\"f\":false,\"n\":null}");
        // The last escape is U+0000, so the decoded text contains a zero character and must keep
        // its length instead of ending there.
        QTest::newRow("every escape") << QByteArray("{\"s\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u0041\\u00e9\\u2019\\u0000\"}");
        // The second and third pairs are the two ends of the range: DBFF DFFF is U+10FFFF, and
        // D800 DC00 is U+10000.
        QTest::newRow("surrogate pairs") << QByteArray("{\"s\":\"\\ud83d\\ude00 \\uDBFF\\uDFFF \\uD800\\uDC00\"}");
        QTest::newRow("non-ASCII around escapes") << QByteArray("{\"s\":\"\xc3\xa9\\n\xe6\x9b\xb4\\u00e9\xf0\x9f\x98\x80\"}");
        // An 80-byte run before an escape, a 40-byte key and 60 bytes of two-byte characters, so
        // each part is well over sixteen bytes long.
        QTest::newRow("long strings")
            << "{\"s\":\"" + QByteArray("0123456789abcdef").repeated(5) + "\\n\",\"" + QByteArray("k").repeated(40)
                   + "\":\"" + QByteArray("\xc3\xa9").repeated(30) + "\"}";
        QTest::newRow("repeated key") << QByteArray("{\"a\":\"first\",\"b\":1,\"a\":\"last\"}");
    }
    void membersAreWhatTheDocumentReads()
    {
        QFETCH(QByteArray, payload);
        JsonFlatObject object;
        QVERIFY(object.read(payload));
        const JsonValueRef document = JsonValueRef::parse(payload);
        QStringList keys;
        for (const JsonFlatObject::Member& member : object.members()) {
            const QString key = QString::fromUtf8(member.keyBegin, member.keyEnd - member.keyBegin);
            // The payload may repeat a key, while the document lists it once, so each key is
            // collected only once.
            if (!keys.contains(key))
                keys.append(key);
        }
        // The document gives its keys in sorted order, and these were collected in payload order.
        keys.sort();
        QCOMPARE(keys, document.keys());
        for (const QString& key : keys) {
            const JsonFlatObject::Member* last = nullptr;
            // Goes through all members without stopping, so the last match stays. There is at
            // least one, because the key was taken from this same list.
            for (const JsonFlatObject::Member& member : object.members())
                if (QString::fromUtf8(member.keyBegin, member.keyEnd - member.keyBegin) == key)
                    last = &member;
            const JsonValueRef value = document[key];
            switch (last->type) {
            case '"': QCOMPARE(JsonFlatObject::text(*last), value.string()); break;
            // The raw digits are converted here; toLongLong cannot overflow, since read() refuses
            // numbers of 19 digits.
            case 'l': QCOMPARE(QByteArray(last->rawBegin, last->rawEnd - last->rawBegin).toLongLong(), value.integer()); break;
            case 't': QCOMPARE(value.boolean(), true); break;
            case 'f': QCOMPARE(value.boolean(), false); break;
            // Any type code not named above has to stand for null, or the document's value will
            // not match.
            default: QVERIFY(value.isNull()); break;
            }
        }
    }
};

TOVAN_TEST(JsonFlatObjectTest)
#include "tst_JsonFlatObject.moc"
