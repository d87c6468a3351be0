#include "ErrorPrinting.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "foundation/Iso8601.h"
#include "foundation/Json.h"
#include "foundation/UuidText.h"

#include <QTest>
#include <cmath>

using namespace tovan;
using tovan::test::jq;

class JsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void integers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("integer") << jq("{'n':3}") << true << qint64(3);
        QTest::newRow("negative") << jq("{'n':-12}") << true << qint64(-12);
        QTest::newRow("integral double") << jq("{'n':2.0}") << true << qint64(2);
        QTest::newRow("fraction") << jq("{'n':1.5}") << false << qint64(0);
        QTest::newRow("string number") << jq("{'n':'1'}") << false << qint64(0);
        QTest::newRow("bool") << jq("{'n':true}") << false << qint64(0);
        QTest::newRow("null") << jq("{'n':null}") << false << qint64(0);
        QTest::newRow("missing") << jq("{}") << false << qint64(0);
    }
    void integers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto root = JsonValueRef::parse(json);
        if (ok) {
            QCOMPARE(root["n"].integer(), value);
        } else {
            QVERIFY_THROWS_EXCEPTION(DecodingError, root["n"].integer());
        }
    }

    void missingNullAndPresentAreDistinct()
    {
        const auto root = JsonValueRef::parse(jq("{'a':null,'b':'x'}"));
        QVERIFY(root["a"].isNull());
        QVERIFY(!root["a"].isMissing());
        QVERIFY(root["c"].isMissing());
        QVERIFY(!root["c"].isNull());
        QCOMPARE(root["b"].optionalString(), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(root["a"].optionalString(), std::nullopt);
        QCOMPARE(root["c"].optionalString(), std::nullopt);
        try {
            root["c"].string();
            QFAIL("expected an error");
        } catch (const DecodingError& e) {
            QCOMPARE(e.kind(), DecodingError::Kind::keyNotFound);
            QCOMPARE(e.keyPath(), QStringLiteral("c"));
        }
        try {
            root["a"].string();
            QFAIL("expected an error");
        } catch (const DecodingError& e) {
            QCOMPARE(e.kind(), DecodingError::Kind::valueNotFound);
        }
    }

    void keyPathsNameArrayElements()
    {
        const auto root = JsonValueRef::parse(jq("{'items':[{'id':1},{'id':'x'}]}"));
        try {
            for (const auto& item : root["items"].array())
                item["id"].integer();
            QFAIL("expected an error");
        } catch (const DecodingError& e) {
            QCOMPARE(e.keyPath(), QStringLiteral("items[1].id"));
            QCOMPARE(e.kind(), DecodingError::Kind::typeMismatch);
        }
    }

    void strictEnumerations()
    {
        enum class Status { pending, ready };
        const auto root = JsonValueRef::parse(jq("{'a':'ready','b':'Ready'}"));
        QCOMPARE(root["a"].enumeration<Status>({{"pending", Status::pending}, {"ready", Status::ready}}), Status::ready);
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 root["b"].enumeration<Status>({{"pending", Status::pending}, {"ready", Status::ready}}));
    }

    void notJsonIsCorrupted()
    {
        for (const QByteArray& bad : {QByteArray("<html>"), QByteArray(""), QByteArray("{\"a\":"), QByteArray("1,2")}) {
            try {
                JsonValueRef::parse(bad);
                QFAIL(bad.constData());
            } catch (const DecodingError& e) {
                QCOMPARE(e.kind(), DecodingError::Kind::dataCorrupted);
            }
        }
        QCOMPARE(JsonValueRef::parse("\"s\"").string(), QStringLiteral("s"));
    }

    void surrogateEscapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text"); // empty: refused
        QTest::newRow("lone high") << QByteArray(R"("\ud800")") << QString();
        QTest::newRow("lone low") << QByteArray(R"("\udc00")") << QString();
        QTest::newRow("high then letter") << QByteArray(R"("a\uD83Db")") << QString();
        QTest::newRow("high then other escape") << QByteArray(R"("\ud83d\u0041")") << QString();
        QTest::newRow("pair reversed") << QByteArray(R"("\ude00\ud83d")") << QString();
        QTest::newRow("high at the end") << QByteArray(R"(["x","\ud83d"])") << QString();
        QTest::newRow("inside a key") << QByteArray(R"({"\udfff":1})") << QString();
        QTest::newRow("pair") << QByteArray(R"("\ud83d\ude00")") << QStringLiteral("\U0001F600");
        QTest::newRow("escaped backslash, then text") << QByteArray(R"("\\ud800")") << QStringLiteral("\\ud800");
        QTest::newRow("plain escape") << QByteArray(R"("\u00e9\n")") << QStringLiteral("é\n");
    }
    void surrogateEscapes()
    {
        // Half a surrogate pair cannot be held as text: written again it would come out as "?".
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        if (text.isEmpty()) {
            try {
                JsonValueRef::parse(json);
                QFAIL("accepted");
            } catch (const DecodingError& e) {
                QCOMPARE(e.kind(), DecodingError::Kind::dataCorrupted);
            }
            return;
        }
        QCOMPARE(JsonValueRef::parse(json).string(), text);
    }

    void uuids_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("upper") << QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301") << true;
        QTest::newRow("lower") << QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301") << true;
        QTest::newRow("nil") << QStringLiteral("00000000-0000-0000-0000-000000000000") << true;
        QTest::newRow("braces") << QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}") << false;
        QTest::newRow("no dashes") << QStringLiteral("3f2504e04f8911d39a0c0305e82c3301") << false;
        QTest::newRow("short") << QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c330") << false;
        QTest::newRow("not hex") << QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c330g") << false;
        QTest::newRow("dash moved") << QStringLiteral("3f2504e04-f89-11d3-9a0c-0305e82c3301") << false;
    }
    void uuids()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const auto id = uuid::parse(text);
        QCOMPARE(id.has_value(), ok);
        if (ok) {
            QCOMPARE(uuid::lower(*id), text.toLower());
            QCOMPARE(uuid::upper(*id), text.toUpper());
        }
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("fractional");
        QTest::addColumn<QString>("utc");
        QTest::newRow("zulu") << QStringLiteral("2026-03-01T12:30:05Z") << true << true << QStringLiteral("2026-03-01T12:30:05Z");
        QTest::newRow("offset") << QStringLiteral("2026-03-01T12:30:05+02:00") << true << true << QStringLiteral("2026-03-01T10:30:05Z");
        QTest::newRow("negative offset") << QStringLiteral("2026-03-01T23:30:05-05:00") << true << true << QStringLiteral("2026-03-02T04:30:05Z");
        QTest::newRow("millis") << QStringLiteral("2026-03-01T12:30:05.250Z") << false << true << QStringLiteral("2026-03-01T12:30:05Z");
        QTest::newRow("micros") << QStringLiteral("2026-03-01T12:30:05.123456Z") << false << true << QStringLiteral("2026-03-01T12:30:05Z");
        QTest::newRow("no zone") << QStringLiteral("2026-03-01T12:30:05") << false << false << QString();
        QTest::newRow("date only") << QStringLiteral("2026-03-01") << false << false << QString();
        QTest::newRow("bad day") << QStringLiteral("2026-02-30T12:30:05Z") << false << false << QString();
        QTest::newRow("space separator") << QStringLiteral("2026-03-01 12:30:05Z") << false << false << QString();
        QTest::newRow("compact offset") << QStringLiteral("2026-03-01T12:30:05+0200") << false << false << QString();
        QTest::newRow("trailing text") << QStringLiteral("2026-03-01T12:30:05Zx") << false << false << QString();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(bool, fractional);
        QFETCH(QString, utc);
        QCOMPARE(iso8601::parse(text).has_value(), whole);
        const auto f = iso8601::parseFractional(text);
        QCOMPARE(f.has_value(), fractional);
        if (f)
            QCOMPARE(iso8601::format(*f), utc);
    }

    void fractionalFormatKeepsMilliseconds()
    {
        const auto d = iso8601::parseFractional(QStringLiteral("2026-03-01T12:30:05.250Z"));
        QVERIFY(d);
        QCOMPARE(iso8601::formatFractional(*d), QStringLiteral("2026-03-01T12:30:05.250Z"));
    }

    void orderedWriterKeepsOrderAndRefusesNonFinite()
    {
        OrderedJsonObject o;
        o.insert("schemaVersion", 1).insert("contractVersion", "x-v1").insert("a", 1.5).insert("n", nullptr);
        o.insert("list", JsonWriterValue::Array{JsonWriterValue("q\"\n"), JsonWriterValue(true)});
        const QByteArray expected = jq("{'schemaVersion':1,'contractVersion':'x-v1','a':1.5,'n':null,'list':['q\\\"\\n',true]}");
        QCOMPARE(o.toJson(), expected);
        OrderedJsonObject bad;
        bad.insert("x", std::nan(""));
        QVERIFY_THROWS_EXCEPTION(EncodingError, bad.toJson());
        QJsonObject q{{"v", std::numeric_limits<double>::infinity()}};
        QVERIFY_THROWS_EXCEPTION(EncodingError, json::encode(q));
        QJsonObject nested{{"outer", QJsonArray{QJsonObject{{"v", std::nan("")}}}}};
        QVERIFY_THROWS_EXCEPTION(EncodingError, json::encode(nested));
    }

    void writerRoundTripsThroughParser()
    {
        OrderedJsonObject o;
        o.insert("text", QStringLiteral("héllo \u0001 ✓")).insert("big", qint64(1) << 40);
        const auto back = JsonValueRef::parse(o.toJson());
        QCOMPARE(back["text"].string(), QStringLiteral("héllo \u0001 ✓"));
        QCOMPARE(back["big"].integer(), qint64(1) << 40);
    }
};

TOVAN_TEST(JsonTest)
#include "tst_Json.moc"
