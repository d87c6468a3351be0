/*
 * Checks that a count is joined to the singular or plural noun its language's rule picks, and that
 * pluralNoun() gives the same noun without the number. The rows of forms_data() feed both
 * functions, and a separate test covers the call without a language.
 */
#include "TestRegistry.h"

#include "foundation/CountedNoun.h"

#include <QTest>

using namespace tovan;

class CountedNounTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forms_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QLocale>("language");
        QTest::addColumn<QString>("expected");
        const QLocale english = interfaceLanguage();
        QTest::newRow("one") << qint64(1) << english << "1 question";
        QTest::newRow("none") << qint64(0) << english << "0 questions";
        QTest::newRow("two") << qint64(2) << english << "2 questions";
        QTest::newRow("twenty-one") << qint64(21) << english << "21 questions";
        QTest::newRow("minus one is plural") << qint64(-1) << english << "-1 questions";
        // Cut to 32 bits this count would read 705032704. The digits also carry no group
        // separators.
        QTest::newRow("past 32 bits") << qint64(5'000'000'000) << english << "5000000000 questions";
        // A process started under LANG=C still says "1 question".
        QTest::newRow("C locale") << qint64(1) << QLocale::c() << "1 question";
        QTest::newRow("C locale, two") << qint64(2) << QLocale::c() << "2 questions";
        // Other languages' rules pick the form: French counts 0 with 1, Russian 21 with 1.
        QTest::newRow("French zero") << qint64(0) << QLocale(QLocale::French) << "0 question";
        QTest::newRow("Russian twenty-one") << qint64(21) << QLocale(QLocale::Russian) << "21 question";
        QTest::newRow("Russian eleven") << qint64(11) << QLocale(QLocale::Russian) << "11 questions";
        // Japanese has a single form for every count, and that form takes the second word, even
        // for 1.
        QTest::newRow("Japanese one") << qint64(1) << QLocale(QLocale::Japanese) << "1 questions";
    }
    void forms()
    {
        QFETCH(qint64, count);
        QFETCH(QLocale, language);
        QFETCH(QString, expected);
        QCOMPARE(countedNoun(count, QStringLiteral("question"), QStringLiteral("questions"), language), expected);
        // Everything after the first space is the noun alone: "21 questions" gives "questions".
        QCOMPARE(pluralNoun(count, QStringLiteral("question"), QStringLiteral("questions"), language),
                 expected.section(u' ', 1));
    }

    void theDefaultIsTheInterfacesLanguage()
    {
        // The words are English whatever the process's locale.
        const QLocale before;
        // French would make 0 singular, "0 gap", so the plural shows that the process's default is
        // not consulted.
        QLocale::setDefault(QLocale(QLocale::French));
        const QString one = countedNoun(0, QStringLiteral("gap"), QStringLiteral("gaps"));
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave French set for later tests.
        QLocale::setDefault(before);
        QCOMPARE(one, QStringLiteral("0 gaps"));
    }
};

TOVAN_TEST(CountedNounTest)
#include "tst_CountedNoun.moc"
