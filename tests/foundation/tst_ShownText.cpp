/*
 * Checks that shownText cuts a text at a limit counted in UTF-16 units, marks the cut with an
 * ellipsis, and keeps surrogate pairs whole.
 */
#include "TestRegistry.h"

#include "foundation/ShownText.h"

#include <QTest>

using namespace tovan;

class ShownTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutsBeforeAWholeCharacter_data()
    {
        // Outside the BMP, so this one character takes two UTF-16 units.
        const QString face = QString::fromUcs4(U"\U0001F600");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short enough") << "abc" << "abc" << false;
        QTest::newRow("one unit over") << "abcd" << QStringLiteral("abc") + QChar(0x2026) << true;
        // A pair that the limit would split goes whole to the part left out.
        QTest::newRow("a pair at the limit") << QStringLiteral("ab") + face << QStringLiteral("ab") + QChar(0x2026) << true;
        // The pair's two units and "c" fill the limit of 3; the ellipsis comes on top of it.
        QTest::newRow("a pair before the limit") << face + QStringLiteral("cd") << face + QStringLiteral("c") + QChar(0x2026)
                                                 << true;
    }
    void cutsBeforeAWholeCharacter()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, cut);
        // Each row's expected cut is worked out for this 3, so they change together.
        const ShownText part = shownText(text, 3);
        QCOMPARE(part.text, shown);
        QCOMPARE(part.cut, cut);
    }
};

TOVAN_TEST(ShownTextTest)
#include "tst_ShownText.moc"
