/*
 * Pins down which addresses StandinContinue will fetch, first as a table of addresses put to
 * isOwnSignInAddress, then through run with real sockets. A result of 1 from run stands for a
 * refusal and 0 for a completed sign-in. The refusal test listens on a port that is not the own
 * one, while the last test starts a seeded server and passes its base address as the own one.
 */
#include "StandinTestClient.h"
#include "TestRegistry.h"

#include "StandinContinue.h"

#include <QTcpServer>
#include <QTest>

using standin::StandinContinue;

// The demo's browser stand-in fetches the stand-in's own sign-in page and nothing else: every
// other address is refused before any connection is made.
class StandinContinueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyTheOwnSignInPageIsAccepted_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("own");
        QTest::addColumn<bool>("accepted");
        const QString own = QStringLiteral("http://127.0.0.1:4100");
        const QString page = QStringLiteral("/auth/v1/authorize?provider=google&code_challenge=x");
        QTest::newRow("its own page") << own + page << own << true;
        // Without an own address there is no port to compare with, but the rest of the rule
        // stands: the later rows with an empty own address are still refused for their scheme,
        // host or missing port.
        QTest::newRow("its own page, no own address given") << own + page << QString() << true;
        QTest::newRow("another port") << QStringLiteral("http://127.0.0.1:4101") + page << own << false;
        QTest::newRow("a web page") << QStringLiteral("https://www.youtube.com/watch?v=abc") << own << false;
        QTest::newRow("a web page, no own address") << QStringLiteral("https://example.com") + page << QString() << false;
        QTest::newRow("https on loopback") << QStringLiteral("https://127.0.0.1:4100") + page << own << false;
        QTest::newRow("localhost by name") << QStringLiteral("http://localhost:4100") + page << own << false;
        QTest::newRow("another loopback address") << QStringLiteral("http://127.0.0.2:4100") + page << QString() << false;
        // QUrl reads evil.example as user info here, so host and port are exactly those of the own
        // address; comparing those two alone would accept it.
        QTest::newRow("a user name before the host") << QStringLiteral("http://evil.example@127.0.0.1:4100") + page << own
                                                     << false;
        QTest::newRow("another path") << own + QStringLiteral("/v1/capabilities") << own << false;
        QTest::newRow("no port") << QStringLiteral("http://127.0.0.1") + page << QString() << false;
        QTest::newRow("not a URL") << QStringLiteral("http://[::1") << own << false;
    }
    void onlyTheOwnSignInPageIsAccepted()
    {
        QFETCH(QString, address);
        QFETCH(QString, own);
        QFETCH(bool, accepted);
        // Strict parsing leaves a malformed address, such as the unclosed bracket in the last row,
        // invalid instead of letting QUrl repair it.
        QCOMPARE(StandinContinue::isOwnSignInAddress(QUrl(address, QUrl::StrictMode), QUrl(own)), accepted);
    }

    // A sign-in page at another port of this machine is not even connected to.
    void aRefusedAddressIsNeverFetched()
    {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost));
        const QString address =
            QStringLiteral("http://127.0.0.1:%1/auth/v1/authorize?provider=google").arg(other.serverPort());
        // The own address is one port above the listening one, say 50001 against 50000, so the
        // port is all that differs.
        QCOMPARE(StandinContinue::run(address, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(other.serverPort() + 1))),
                 1);
        QVERIFY(!other.waitForNewConnection(200));
    }

    // Its own page still signs in: the callback link comes back.
    void itsOwnPageIsContinued()
    {
        auto server = seededStandin();
        QVERIFY(server);
        // The redirect is percent-encoded so that its colon and slashes stay inside one query
        // value.
        const QString page = server->baseURL()
                             + QStringLiteral("/auth/v1/authorize?provider=google&redirect_to=tovan%3A%2F%2Fauth-callback"
                                              "&code_challenge=CrlVwe1WSHWuTQYh3iczmx3aS-faRx6C92k9_hNxl4A"
                                              "&code_challenge_method=s256");
        QCOMPARE(StandinContinue::run(page, QUrl(server->baseURL())), 0);
    }
};

TOVAN_TEST(StandinContinueTest)

#include "tst_StandinContinue.moc"
