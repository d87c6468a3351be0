/*
 * Pins down which version texts parse, how they are written back, and how two versions compare.
 * The parsing rows go from text through parse to toString; the ordering rows parse both sides and
 * then check the comparison in both directions and against equality.
 */
#include "TestRegistry.h"

#include "platform/updates/UpdateVersion.h"

#include <QTest>

using tovan::updates::UpdateVersion;

class UpdateVersionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesDottedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Read only for valid rows; the rejected ones carry an empty text to fill the column.
        QTest::addColumn<QString>("normalised");
        QTest::newRow("three parts") << "1.4.12" << true << "1.4.12";
        QTest::newRow("one part") << "7" << true << "7";
        QTest::newRow("many parts") << "1.2.3.4.5" << true << "1.2.3.4.5";
        QTest::newRow("leading zeros") << "01.002" << true << "1.2";
        QTest::newRow("nine digits") << "999999999.0" << true << "999999999.0";
        // The limit is on digits, not on value: 1234567890 would still fit a signed 32-bit
        // integer, yet is refused.
        QTest::newRow("ten digits") << "1234567890" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("v prefix") << "v1.2" << false << "";
        QTest::newRow("suffix") << "1.2-beta" << false << "";
        QTest::newRow("double dot") << "1..2" << false << "";
        QTest::newRow("trailing dot") << "1.2." << false << "";
        QTest::newRow("leading dot") << ".1" << false << "";
        QTest::newRow("space") << " 1.2" << false << "";
        QTest::newRow("sign") << "+1.2" << false << "";
        // QChar::isDigit accepts these digits, so a parser built on it would let them through;
        // only 0 to 9 count.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١.٢") << false << "";
    }
    void parsesDottedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, normalised);
        const auto version = UpdateVersion::parse(text);
        QCOMPARE(version.has_value(), valid);
        if (version)
            QCOMPARE(version->toString(), normalised);
    }

    void orders_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected"); // -1 a<b, 0 equal, 1 a>b
        QTest::newRow("patch") << "1.2.3" << "1.2.4" << -1;
        QTest::newRow("numeric not textual") << "1.10.0" << "1.9.9" << 1;
        QTest::newRow("major wins") << "2.0" << "1.99.99" << 1;
        QTest::newRow("missing parts are zero") << "1.2" << "1.2.0" << 0;
        QTest::newRow("longer is newer when non-zero") << "1.2" << "1.2.0.1" << -1;
        QTest::newRow("leading zeros equal") << "1.02" << "1.2" << 0;
        QTest::newRow("same") << "0.1.0" << "0.1.0" << 0;
        QTest::newRow("older running") << "0.1.0" << "0.0.9" << 1;
    }
    void orders()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const auto x = UpdateVersion::parse(a);
        const auto y = UpdateVersion::parse(b);
        // Both must have parsed before they are dereferenced below.
        QVERIFY(x && y);
        const auto order = *x <=> *y;
        const int got = order < 0 ? -1 : order > 0 ? 1 : 0;
        QCOMPARE(got, expected);
        const auto reverse = *y <=> *x;
        // Swapping the sides must flip the sign: 1.10.0 against 1.9.9 gives 1, so the reverse
        // gives -1.
        QCOMPARE(reverse < 0 ? -1 : reverse > 0 ? 1 : 0, -expected);
        // Equality has to follow the same zero-padding as the ordering: 1.2 == 1.2.0 holds
        // although the part counts differ.
        QCOMPARE(*x == *y, expected == 0);
    }
};

TOVAN_TEST(UpdateVersionTest)
#include "tst_UpdateVersion.moc"
