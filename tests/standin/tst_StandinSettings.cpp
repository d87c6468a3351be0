#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinServer.h"
#include "StandinSettings.h"

#include "backend/RailwayClientError.h"
#include "backend/client/RailwayAccountCalls.h"

#include <QTest>

using namespace tovan;
using namespace standintest;
using tovan::test::awaitTask;

// The usage report as the app fetches it from the stand-in.
class StandinSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;

    RailwayAPIClient signedInClient() const
    {
        const Reply session = Wire(m_server->baseURL()).signIn(QString(50, QLatin1Char('s')));
        auto tokens = std::make_shared<Tokens>();
        tokens->access = session.json().value(QStringLiteral("access_token")).toString();
        tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
        tokens->base = m_server->baseURL();
        return clientFor(tokens);
    }

private Q_SLOTS:
    void init()
    {
        m_server = seededStandin();
        QVERIFY(m_server);
    }

    void reportOfThisMonthIsAccepted()
    {
        const AccountUsageEnvelope usage = awaitTask(fetchAccountUsage(signedInClient()));
        const QDate today = QDateTime::currentDateTimeUtc().date();
        // The expected day is taken in UTC, so the machine's time zone does not move it: on the
        // 17th of March the period has to start on the 1st of March.
        QCOMPARE(usage.period.startsAt.date(), QDate(today.year(), today.month(), 1));
        QCOMPARE(usage.limit.resetsAt, usage.period.endsAt);
        QCOMPARE(usage.last7Days.daily.size(), 7);
        QCOMPARE(usage.last7Days.daily.last().date, today.toString(QStringLiteral("yyyy-MM-dd")));
        QVERIFY(usage.breakdown.size() > 1);
        QVERIFY(usage.totals.operations > 0);
        QVERIFY(usage.limit.monthlyTokenAllowance.has_value());
    }

    void inconsistentReportIsRefusedOnce()
    {
        standin::usageFaults(*m_server).inconsistentNext = true;
        try {
            awaitTask(fetchAccountUsage(signedInClient()));
            QFAIL("an inconsistent report was accepted");
        } catch (const RailwayClientError& e) {
            QCOMPARE(e.errorCase(), RailwayClientError::Case::unsupportedAPIContract);
        }
        // Nothing here clears the fault, so this second fetch passes only if the one bad answer
        // used it up.
        QVERIFY(awaitTask(fetchAccountUsage(signedInClient())).isConsistent());
    }
};

TOVAN_TEST(StandinSettingsTest)
#include "tst_StandinSettings.moc"
