/*
 * Pins down how JSON text is read and written: which texts are accepted, which error kind and key
 * path a failed read reports, and what the writers put out. Reading starts at JsonValueRef::parse,
 * which refuses bad text as dataCorrupted; typed reads on the resulting references then report
 * missing, null and mistyped values separately. The UUID, date and cut-document helpers are
 * checked beside it, partly against each other. Each _data method supplies the rows for the method
 * of the same name, and no state passes between tests.
 */
#include "ErrorPrinting.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "foundation/Iso8601.h"
#include "foundation/Json.h"
#include "foundation/UuidText.h"

#include <QTest>
#include <cmath>
#include <functional>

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
        // What counts is the value, not the spelling: 2.0 has no fraction and reads as 2, while
        // 1.5 in the next row is refused rather than rounded.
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
            // The value column is not looked at for refused rows; its 0 is only a filler.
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
        // The optional read folds null and missing into nullopt, so a caller who must tell them
        // apart has to ask isNull() or isMissing(), or use the strict read below, which gives each
        // its own error kind.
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
            // The first element reads as 1 without trouble; the second holds a string and stops
            // the loop, so the path must carry index 1, counted from zero.
            for (const auto& item : root["items"].array())
                item["id"].integer();
            QFAIL("expected an error");
        } catch (const DecodingError& e) {
            QCOMPARE(e.keyPath(), QStringLiteral("items[1].id"));
            QCOMPARE(e.kind(), DecodingError::Kind::typeMismatch);
        }
    }

    void keyPathsReachDeepInsideArrays()
    {
        struct Failure {
            QString path;
            DecodingError::Kind kind = DecodingError::Kind::dataCorrupted;
        };
        // Runs one read and returns the path and kind of its error. A read that does not throw
        // yields the path "no error", which matches none of the expected paths, so the comparison
        // after it fails.
        const auto failure = [](const std::function<void()>& read) {
            try {
                read();
            } catch (const DecodingError& e) {
                return Failure{e.keyPath(), e.kind()};
            }
            return Failure{QStringLiteral("no error")};
        };
        const auto root = JsonValueRef::parse(jq("{'a':{'list':[1,{'b':[{'c':'x','d':null}]}]},'z':0}"));
        // inner is used long after the temporary references it was reached through are gone, so it
        // must still be able to name its full path by itself.
        const JsonValueRef inner = root["a"]["list"].array().at(1)["b"].array().at(0);
        Failure f = failure([&] { inner["c"].integer(); });
        QCOMPARE(f.path, QStringLiteral("a.list[1].b[0].c"));
        QVERIFY(f.kind == DecodingError::Kind::typeMismatch);
        f = failure([&] { inner["d"].string(); });
        QCOMPARE(f.path, QStringLiteral("a.list[1].b[0].d"));
        QVERIFY(f.kind == DecodingError::Kind::valueNotFound);
        f = failure([&] { inner["e"].string(); });
        QCOMPARE(f.path, QStringLiteral("a.list[1].b[0].e"));
        QVERIFY(f.kind == DecodingError::Kind::keyNotFound);
        // With two steps past the end, the path stops at the first key that is absent: it names e,
        // and f does not appear.
        f = failure([&] { inner["e"]["f"].string(); });
        QCOMPARE(f.path, QStringLiteral("a.list[1].b[0].e"));
        QVERIFY(f.kind == DecodingError::Kind::keyNotFound);
        // Element 0 is the number 1. Asking a number for a key is already a type mismatch, with no
        // typed read needed, and the path names the number itself, not the key x.
        f = failure([&] { root["a"]["list"].array().at(0)["x"]; });
        QCOMPARE(f.path, QStringLiteral("a.list[0]"));
        QVERIFY(f.kind == DecodingError::Kind::typeMismatch);

        const auto top = JsonValueRef::parse(jq("[[],[0,[{'e':true}]]]"));
        // The outermost array has no name, so the path begins with an index: [1] is [0,[...]], its
        // [1] is the inner array, and [0] there is the object that holds e.
        f = failure([&] { top.array().at(1).array().at(1).array().at(0)["e"].integer(); });
        QCOMPARE(f.path, QStringLiteral("[1][1][0].e"));
        const auto accented = JsonValueRef::parse(jq("{'\xc3\xa9.t':[{'e':'s'}]}"));
        f = failure([&] { accented[QString::fromUtf8("\xc3\xa9.t")].array().at(0)["e"].boolean(); });
        // The dot inside the key é.t is put in the path as it is. A path therefore cannot be split
        // at its dots to get the keys back.
        QCOMPARE(f.path, QString::fromUtf8("\xc3\xa9.t[0].e"));

        // A value built in memory keeps the name it was given.
        const JsonValueRef built(QJsonObject{{"list", QJsonArray{QJsonObject{{"n", "x"}}}}}, QStringLiteral("body"));
        f = failure([&] { built["list"].array().at(0)["n"].integer(); });
        QCOMPARE(f.path, QStringLiteral("body.list[0].n"));
    }

    void aRepeatedKeyReadsItsLastValue()
    {
        const auto root = JsonValueRef::parse(jq("{'k':1,'a':[],'k':'last'}"));
        QCOMPARE(root["k"].string(), QStringLiteral("last"));
        // k is counted once although the text has it twice, and it comes after a, although its
        // first appearance is before a.
        QCOMPARE(root.keys(), (QStringList{"a", "k"}));
        QCOMPARE(root.object().value(QStringLiteral("k")).toString(), QStringLiteral("last"));
        const auto members = root.members();
        QCOMPARE(members.size(), 2);
        QCOMPARE(members.at(1).first, QStringLiteral("k"));
        QCOMPARE(members.at(1).second.string(), QStringLiteral("last"));
    }

    void readsWhatItAlwaysRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("number"); // NaN: a string "a\tb" is expected instead
        QTest::newRow("integer beyond 64 bits") << QByteArray("100000000000000000000") << 1e20;
        // One below the smallest 64-bit integer. The nearest double is -2^63, so the expected
        // number differs from the text by one. The row after it uses 2^64, which a double holds
        // exactly.
        QTest::newRow("negative beyond 64 bits") << QByteArray("-9223372036854775809") << -9223372036854775808.0;
        QTest::newRow("beyond 64 bits inside an object") << QByteArray("{\"n\":18446744073709551616}") << 18446744073709551616.0;
        // Strict JSON wants a digit after the point and an escape for a tab inside a string. This
        // row and the next one hold the reader to accepting both.
        QTest::newRow("point without digits") << QByteArray("1.") << 1.0;
        QTest::newRow("unescaped tab in a string") << QByteArray("\"a\tb\"") << std::nan("");
    }
    void readsWhatItAlwaysRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, number);
        const auto root = JsonValueRef::parse(json);
        // NaN is not equal to itself, so the marker for the string row can only be recognised with
        // isnan, not with ==.
        if (std::isnan(number)) {
            QCOMPARE(root.string(), QStringLiteral("a\tb"));
        } else if (root.isObject()) {
            QCOMPARE(root["n"].number(), number);
        } else {
            QCOMPARE(root.number(), number);
        }
    }

    void refusesWhatItAlwaysRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("invalid UTF-8 in a string") << QByteArray("\"\xff\"");
        // C0 80 spells U+0000 in two bytes where one is enough; the next row, ED A0 80, spells the
        // surrogate U+D800. UTF-8 allows neither.
        QTest::newRow("overlong UTF-8") << QByteArray("\"\xc0\x80\"");
        QTest::newRow("encoded surrogate") << QByteArray("\"\xed\xa0\x80\"");
        // The literal is in two pieces because a hex escape takes every hex digit after it:
        // written together, the 1 would become part of \xbf.
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf" "1");
        // The largest double is about 1.8e308. A number past that is refused instead of turning
        // into infinity.
        QTest::newRow("number too large") << QByteArray("1e400");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("two values") << QByteArray("1 2");
        QTest::newRow("nested 1024 deep") << QByteArray(1024, '[') + QByteArray(1024, ']');
    }
    void refusesWhatItAlwaysRefused()
    {
        QFETCH(QByteArray, json);
        try {
            JsonValueRef::parse(json);
            QFAIL("accepted");
        } catch (const DecodingError& e) {
            QCOMPARE(e.kind(), DecodingError::Kind::dataCorrupted);
        }
        // The other side of the nesting limit: 1023 levels are accepted, 1024 in the table above
        // are not.
        const QByteArray deepest = QByteArray(1023, '[') + QByteArray(1023, ']');
        QVERIFY(JsonValueRef::parse(deepest).isArray());
    }

    // Documents past the parser kept for small ones (256 KB) are parsed into buffers of their own,
    // those from 16 MB with a hint for large pages: they read as Qt's parser reads them, up to their
    // last byte, and a cut one is still refused.
    void largeDocumentsReadWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QByteArray records = "[";
        for (int i = 0; i < 60000; ++i) {
            if (i)
                records += ',';
            records += "{\"id\":" + QByteArray::number(i) + ",\"text\":\"caf\xc3\xa9 \\u2713 \\\"quoted\\\" line\\n" + QByteArray::number(i * 7)
                       + "\",\"x\":" + QByteArray::number(i * 0.25) + ",\"ok\":" + (i % 2 ? "true" : "false") + ",\"n\":null}";
        }
        records += "]";
        QTest::newRow("records, 5 MB") << records << true;
        QTest::newRow("one string, 17 MB") << "\"" + QByteArray(17 << 20, 'a') + "\"" << true;
        // Keeps records 0 to 4999. The search finds the start of record 5000, the 1 taken off
        // drops the comma before it, and the added bracket closes the array.
        QTest::newRow("400 KB, above the shared parser") << records.left(records.indexOf("{\"id\":5000,") - 1) + "]" << true;
        // Takes off the array's closing bracket and the last record's closing brace, so the fault
        // shows only at the very end of 5 MB.
        QTest::newRow("records cut short") << records.chopped(2) << false;
    }
    void largeDocumentsReadWhole()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(DecodingError, JsonValueRef::parse(json));
            return;
        }
        const JsonValueRef root = JsonValueRef::parse(json);
        if (json.startsWith('"')) {
            // The text has no escapes, so its content must equal the input bytes between the two
            // quotes: start at 1, and 2 bytes fewer than the whole.
            QVERIFY(root.utf8() == QByteArrayView(json).sliced(1, json.size() - 2));
            return;
        }
        // Qt's own parser serves as the reference here, so the whole tree is compared and not just
        // a few samples.
        const QJsonDocument expected = QJsonDocument::fromJson(json);
        QVERIFY(expected.isArray());
        QCOMPARE(root.raw(), QJsonValue(expected.array()));
    }

    void strictEnumerations()
    {
        enum class Status { pending, ready };
        const auto root = JsonValueRef::parse(jq("{'a':'ready','b':'Ready'}"));
        QCOMPARE(root["a"].enumeration<Status>({{"pending", Status::pending}, {"ready", Status::ready}}), Status::ready);
        // Names match by exact case: "Ready" is not "ready", and an unknown name throws instead of
        // falling back to some default.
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
        // A single string is a whole document; the top level need not be an object or an array.
        QCOMPARE(JsonValueRef::parse("\"s\"").string(), QStringLiteral("s"));
    }

    void surrogateEscapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Because empty text marks a refused row, an accepted row here cannot expect an empty
        // string.
        QTest::addColumn<QString>("text"); // empty: refused
        QTest::newRow("lone high") << QByteArray(R"("\ud800")") << QString();
        QTest::newRow("lone low") << QByteArray(R"("\udc00")") << QString();
        QTest::newRow("high then letter") << QByteArray(R"("a\uD83Db")") << QString();
        QTest::newRow("high then other escape") << QByteArray(R"("\ud83d\u0041")") << QString();
        // Both halves are there but in the wrong order, so counting them is not enough; a low half
        // is valid only straight after a high one.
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
        // All zeros is a valid text. QUuid calls this value null, so success has to be told by
        // has_value(), not by isNull().
        QTest::newRow("nil") << QStringLiteral("00000000-0000-0000-0000-000000000000") << true;
        QTest::newRow("braces") << QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}") << false;
        QTest::newRow("no dashes") << QStringLiteral("3f2504e04f8911d39a0c0305e82c3301") << false;
        QTest::newRow("short") << QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c330") << false;
        QTest::newRow("not hex") << QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c330g") << false;
        // Still 36 characters with four dashes, but the first dash is one place too late, so
        // length and number of dashes do not decide alone.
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

    void uuidValuesFollowTheTextRule()
    {
        // A JSON string is read as a UUID from its bytes: the same texts pass as with uuid::parse.
        for (const char* text : {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", "3f2504e0-4f89-11d3-9a0c-0305e82c3301",
                                 "00000000-0000-0000-0000-000000000000", "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}",
                                 "3f2504e04f8911d39a0c0305e82c3301", "3f2504e0-4f89-11d3-9a0c-0305e82c330",
                                 "3f2504e0-4f89-11d3-9a0c-0305e82c330g", "3f2504e04-f89-11d3-9a0c-0305e82c3301",
                                 "3f2504e0-4f89-11d3-9a0c-0305e82c330\u00e9", "3f2504e0 4f89 11d3 9a0c 0305e82c3301",
                                 "gf2504e0-4f89-11d3-9a0c-0305e82c3301", "3f2504e0-4f89-11d3-9a0c-0305e8:c3301",
                                 "3f2504e0-4f89-11d3-9a0c-0305e8@c3301", "3f2504e0-4f89-11d3-9a0c-0305e8`c3301",
                                 "3F2504E0-4F89-11D3-9A0C-0305E82C330G"}) {
            // Among the texts are the neighbours of the hex ranges: ':' follows '9', '@' comes
            // before 'A', '`' before 'a', and g and G follow f and F. The one ending in é has 36
            // characters but 37 bytes in UTF-8, so counting bytes and counting characters give
            // different lengths.
            const JsonValueRef ref = JsonValueRef::parse(QByteArray("\"") + text + "\"");
            const auto expected = uuid::parse(ref.string());
            try {
                const QUuid id = ref.uuid();
                // Both directions are checked: a value read here must also pass uuid::parse and be
                // equal, and in the catch below a refusal is right only if uuid::parse refused
                // too.
                QVERIFY2(expected, text);
                QCOMPARE(id, *expected);
            } catch (const DecodingError& e) {
                QVERIFY2(!expected, text);
                QCOMPARE(e.kind(), DecodingError::Kind::dataCorrupted);
            }
        }
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        // whole is what iso8601::parse accepts, fractional what parseFractional accepts. The
        // second takes every text the first one takes here, and those with a fraction besides.
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("fractional");
        QTest::addColumn<QString>("utc");
        QTest::newRow("zulu") << QStringLiteral("2026-03-01T12:30:05Z") << true << true << QStringLiteral("2026-03-01T12:30:05Z");
        QTest::newRow("offset") << QStringLiteral("2026-03-01T12:30:05+02:00") << true << true << QStringLiteral("2026-03-01T10:30:05Z");
        // An offset is subtracted to get UTC: 23:30:05 less -05:00 is 28:30:05, which is 04:30:05
        // on the next day.
        QTest::newRow("negative offset") << QStringLiteral("2026-03-01T23:30:05-05:00") << true << true << QStringLiteral("2026-03-02T04:30:05Z");
        // The expected text has no fraction because format writes whole seconds; formatFractional,
        // tested further down, keeps the milliseconds.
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
        // The fraction has three digits even when the last one is zero: .250 does not shrink to
        // .25.
        QCOMPARE(iso8601::formatFractional(*d), QStringLiteral("2026-03-01T12:30:05.250Z"));
    }

    void orderedWriterKeepsOrderAndRefusesNonFinite()
    {
        OrderedJsonObject o;
        // The keys are deliberately not in alphabetical order: the expected text below has them in
        // the order of the calls, while a QJsonObject would sort them.
        o.insert("schemaVersion", 1).insert("contractVersion", "x-v1").insert("a", 1.5).insert("n", nullptr);
        o.insert("list", JsonWriterValue::Array{JsonWriterValue("q\"\n"), JsonWriterValue(true)});
        const QByteArray expected = jq("{'schemaVersion':1,'contractVersion':'x-v1','a':1.5,'n':null,'list':['q\\\"\\n',true]}");
        QCOMPARE(o.toJson(), expected);
        OrderedJsonObject bad;
        // insert has to take the NaN without complaint, since it stands outside the check; the
        // refusal belongs to toJson.
        bad.insert("x", std::nan(""));
        QVERIFY_THROWS_EXCEPTION(EncodingError, bad.toJson());
        QJsonObject q{{"v", std::numeric_limits<double>::infinity()}};
        QVERIFY_THROWS_EXCEPTION(EncodingError, json::encode(q));
        // The bad number is two levels down, inside an object in an array, so encode must look
        // through the whole tree and not only at the top members.
        QJsonObject nested{{"outer", QJsonArray{QJsonObject{{"v", std::nan("")}}}}};
        QVERIFY_THROWS_EXCEPTION(EncodingError, json::encode(nested));
    }

    // A document that stops before its end, as one cut on its way does, against one that is whole
    // but wrong or no JSON at all.
    void aDocumentThatEndsInsideItself_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("endsInside");
        // Empty text and bare white space count as cut off: no value has begun, so more could
        // still come.
        QTest::newRow("nothing") << QByteArray() << true;
        QTest::newRow("only white space") << QByteArray(" \n") << true;
        QTest::newRow("an open object") << QByteArray("{\"a\":1,\"b\":[1,2") << true;
        QTest::newRow("inside a string") << QByteArray("{\"a\":\"half") << true;
        QTest::newRow("inside an escape") << QByteArray("{\"a\":\"x\\") << true;
        // The brackets are inside the string and close nothing, so the object is still open when
        // the text stops after the comma.
        QTest::newRow("a closing bracket in a string") << QByteArray("{\"a\":\"}]\",") << true;
        QTest::newRow("whole") << QByteArray("{\"a\":[1,{\"b\":2}]}") << false;
        // Text after a complete value is wrong, not cut off: no continuation could make it one
        // document.
        QTest::newRow("whole, then more") << QByteArray("{\"a\":1}x") << false;
        QTest::newRow("not JSON") << QByteArray("<html>Bad gateway</html>") << false;
        QTest::newRow("a bare word") << QByteArray("nope") << false;
        QTest::newRow("too many closings") << QByteArray("{\"a\":1}}") << false;
    }
    void aDocumentThatEndsInsideItself()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, endsInside);
        QCOMPARE(json::endsInsideDocument(text), endsInside);
    }

    void writerRoundTripsThroughParser()
    {
        OrderedJsonObject o;
        // 2^40 needs more than 32 bits but is exact as a double. The text holds a control
        // character, which JSON requires to be escaped, next to non-ASCII letters.
        o.insert("text", QStringLiteral("héllo \u0001 ✓")).insert("big", qint64(1) << 40);
        const auto back = JsonValueRef::parse(o.toJson());
        QCOMPARE(back["text"].string(), QStringLiteral("héllo \u0001 ✓"));
        QCOMPARE(back["big"].integer(), qint64(1) << 40);
    }
};

TOVAN_TEST(JsonTest)
#include "tst_Json.moc"
