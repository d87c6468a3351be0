/*
 * Checks that a release signature passes only with the bytes and key it belongs to, and that keys
 * and signatures of the wrong length or spelling are refused. The table-driven tests come in
 * pairs: Qt Test calls the `_data` slot first to fill the rows, then runs the slot of the same
 * name once for each row. The other tests first show that a good input passes, so that a refusal
 * after it can only come from the change made to it.
 */
#include "TestRegistry.h"
#include "UpdateTestSupport.h"

#include "platform/updates/UpdateConfiguration.h"
#include "platform/updates/UpdateSignature.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tovan::updates;
using tovan::test::TestKeyPair;

class UpdateSignatureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verifies_data()
    {
        QTest::addColumn<QString>("mutation");
        QTest::addColumn<bool>("verified");
        QTest::newRow("good") << "none" << true;
        QTest::newRow("tampered byte in file") << "file" << false;
        QTest::newRow("tampered byte in signature") << "signature" << false;
        QTest::newRow("wrong key") << "key" << false;
        QTest::newRow("truncated file") << "truncate" << false;
        QTest::newRow("missing file") << "missing" << false;
    }
    void verifies()
    {
        QFETCH(QString, mutation);
        QFETCH(bool, verified);
        const TestKeyPair keys;
        // 64 KiB of a repeating pattern: i * 7 cut to one byte runs 0, 7, 14, … and starts again
        // after 256 bytes.
        QByteArray contents(64 * 1024, '\0');
        for (int i = 0; i < contents.size(); ++i)
            contents[i] = static_cast<char>(i * 7);
        QByteArray sig = keys.sign(contents);
        QByteArray key = keys.publicKey;
        // The signature is made before anything is damaged, and the file gets its own copy. Each
        // mutation therefore spoils one of file, signature and key while the other two stay valid.
        QByteArray written = contents;
        if (mutation == QLatin1String("file"))
            written[1000] = static_cast<char>(written[1000] ^ 0x01);
        else if (mutation == QLatin1String("signature"))
            sig[5] = static_cast<char>(sig[5] ^ 0x80);
        else if (mutation == QLatin1String("key"))
            key = TestKeyPair().publicKey;
        else if (mutation == QLatin1String("truncate"))
            written.chop(1);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("release.bin"));
        // `f` closes at the end of this block, which flushes the bytes to disk before verifyFile
        // reads the same path.
        if (mutation != QLatin1String("missing")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(written);
        }
        QCOMPARE(signature::verifyFile(path, sig, key), verified);
        // With the file missing, `written` is still the signed contents and would verify, so the
        // in-memory check is left out for that row.
        if (mutation != QLatin1String("missing"))
            QCOMPARE(signature::verify(written, sig, key), verified);
    }

    void refusesWrongSizes()
    {
        const TestKeyPair keys;
        const QByteArray message("release");
        const QByteArray sig = keys.sign(message);
        QVERIFY(signature::verify(message, sig, keys.publicKey));
        QVERIFY(!signature::verify(message, sig.left(63), keys.publicKey));
        QVERIFY(!signature::verify(message, sig, keys.publicKey.left(31)));
        // 33 bytes whose first 32 are the right key: the extra one must not be silently dropped.
        QVERIFY(!signature::verify(message, sig, keys.publicKey + '\0'));
        QVERIFY(!signature::verify(message, QByteArray(), keys.publicKey));
    }

    void decodesKeysStrictly_data()
    {
        const TestKeyPair keys;
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("32 bytes") << keys.publicKeyText() << true;
        // The length of the text can't tell these rows apart: 31, 32 and 33 bytes all encode to 44
        // characters, with two, one and no "=". The decoded size has to be checked.
        QTest::newRow("31 bytes") << QString::fromLatin1(keys.publicKey.left(31).toBase64()) << false;
        QTest::newRow("33 bytes") << QString::fromLatin1((keys.publicKey + 'x').toBase64()) << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("not base64") << QStringLiteral("this is not a key at all, nope!!!!!!!!!!!!") << false;
        QString unpadded = keys.publicKeyText();
        unpadded.chop(1); // 32 bytes end in one "="
        QTest::newRow("missing padding") << unpadded << false;
        QTest::newRow("url alphabet") << keys.publicKeyText().replace(0, 1, QLatin1Char('-')) << false;
        // QByteArray::fromBase64 skips foreign characters by default, so a lenient decoder would
        // still get the right 32 bytes here and from the trailing space below.
        QTest::newRow("with newline") << keys.publicKeyText().insert(8, QLatin1Char('\n')) << false;
        QTest::newRow("surrounding space") << keys.publicKeyText() + QLatin1Char(' ') << false;
        QTest::newRow("non-latin") << QString::fromUtf8("ä").repeated(44) << false;
    }
    void decodesKeysStrictly()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(signature::publicKeyFromBase64(text).has_value(), accepted);
    }

    void decodesSignatureOnlyAt64Bytes()
    {
        const TestKeyPair keys;
        const QByteArray sig = keys.sign("x");
        QVERIFY(signature::signatureFromBase64(QString::fromLatin1(sig.toBase64())));
        QVERIFY(!signature::signatureFromBase64(QString::fromLatin1(sig.left(63).toBase64())));
        // 65 bytes encode to 88 characters, just as 64 do, so again only the decoded size gives
        // them away.
        QVERIFY(!signature::signatureFromBase64(QString::fromLatin1((sig + 'x').toBase64())));
        QVERIFY(!signature::signatureFromBase64(QStringLiteral("@@@@")));
    }
};

TOVAN_TEST(UpdateSignatureTest)
#include "tst_UpdateSignature.moc"
