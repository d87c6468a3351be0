/*
 * Checks what chromiumFlags makes of the current Chromium flags when the program runs as root or
 * under an ordinary account. Each data row gives its three inputs, says whether a new flag string
 * comes back and, if so, which; the one test function runs the rows in turn.
 */
#include "TestRegistry.h"

#include "platform/desktop/WebEngineSandbox.h"

#include <QTest>

class WebEngineSandboxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void flagsForTheEngine_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<bool>("disabledOtherwise");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QByteArray>("flags");
        QTest::newRow("root, no flags") << true << QByteArray() << false << true << QByteArray("--no-sandbox");
        // The blanks at both ends are trimmed and the double blank between the two flags stays:
        // the result is the trimmed text, one space and the new flag.
        QTest::newRow("root, other flags kept") << true << QByteArray(" --disable-gpu  --lang=de ") << false << true
                                                << QByteArray("--disable-gpu  --lang=de --no-sandbox");
        QTest::newRow("root, already without sandbox") << true << QByteArray("--disable-gpu --no-sandbox") << false
                                                       << false << QByteArray();
        // The flag has to match as a whole word, so a longer one that merely begins with it does
        // not count.
        QTest::newRow("root, a longer flag is not it") << true << QByteArray("--no-sandbox-x") << false << true
                                                       << QByteArray("--no-sandbox-x --no-sandbox");
        QTest::newRow("root, switched off by its own variable") << true << QByteArray() << true << false << QByteArray();
        QTest::newRow("a learner's own account") << false << QByteArray("--disable-gpu") << false << false
                                                 << QByteArray();
    }
    void flagsForTheEngine()
    {
        QFETCH(bool, root);
        QFETCH(QByteArray, current);
        QFETCH(bool, disabledOtherwise);
        QFETCH(bool, changed);
        QFETCH(QByteArray, flags);
        const std::optional<QByteArray> out = tovan::webEngineSandbox::chromiumFlags(root, current, disabledOtherwise);
        QCOMPARE(out.has_value(), changed);
        // On the unchanged rows the optional is empty and must not be dereferenced; their flags
        // column is only a placeholder.
        if (changed)
            QCOMPARE(*out, flags);
    }
};

TOVAN_TEST(WebEngineSandboxTest)
#include "tst_WebEngineSandbox.moc"
