/*
 * The home dashboard model is tested from JSON to display rows. An envelope is decoded, then
 * isSupportedContract() judges its schema number, contract name and time zone, so a malformed
 * envelope throws while an unsupported one merely answers false. Further tests encode the
 * dashboard and read it back, build the recent workspace rows with placeholders up to a limit, and
 * drop repeated questions. The JSON cases start from homeEnvelopeJson() and change one path at a
 * time.
 */
#include "HomeFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "foundation/Iso8601.h"
#include "foundation/UuidText.h"
#include "contracts/home/HomeDashboardProjectionEnvelope.h"
#include "home/model/HomeRecentWorkspaceRow.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace {
HomeDashboardProjectionEnvelope decodeEnvelope(const QByteArray& json)
{
    return HomeDashboardProjectionEnvelope::decode(JsonValueRef::parse(json));
}

// n must be a single digit, because it completes the last UUID group: eleven zeros plus "4" make
// twelve digits, while 10 would make thirteen and leave no parsed id to dereference. lastActivity
// has to be a valid instant for the same reason.
HomeWorkspace workspace(int n, const char* lastActivity)
{
    HomeWorkspace w;
    w.id = *uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-00000000000") + QString::number(n));
    w.name = QStringLiteral("W%1").arg(n);
    w.lastActivityAt = *iso8601::parse(QString::fromLatin1(lastActivity));
    return w;
}
} // namespace

class HomeDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void envelopeDecodes()
    {
        const auto e = decodeEnvelope(homeEnvelopeJson());
        QVERIFY(e.isSupportedContract());
        const HomeDashboard& d = e.dashboard;
        QCOMPARE(d.userName, QStringLiteral("Ada"));
        QCOMPARE(d.workspaces.size(), 2);
        QCOMPARE(d.workspaces.at(0).focus, std::optional<QString>(QStringLiteral("Cells")));
        // An absent focus becomes an empty optional and not an empty string.
        QVERIFY(!d.workspaces.at(1).focus);
        // The two ids of a saved item are independent optionals: the first item has neither, the
        // second only a workspace.
        QVERIFY(!d.savedLater.at(0).workspaceID && !d.savedLater.at(0).notebookID);
        QVERIFY(d.savedLater.at(1).workspaceID && !d.savedLater.at(1).notebookID);
        QCOMPARE(d.stats.questionSpark, (QList<qint64>{1, 2, 3}));
        QCOMPARE(d.streak.best, qint64(7));
        QCOMPARE(d.activity.first().id(), QStringLiteral("2025-01-06"));
        QCOMPARE(d.fetchedAt, *iso8601::parse(QStringLiteral("2025-01-07T12:00:00Z")));
    }

    void acceptance_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as sent") << "schemaVersion" << QJsonValue(1) << true;
        QTest::newRow("schema 2") << "schemaVersion" << QJsonValue(2) << false;
        QTest::newRow("other contract") << "contractVersion" << QJsonValue("home-projection-v2") << false;
        QTest::newRow("contract in other case") << "contractVersion" << QJsonValue("Home-projection-v1") << false;
        // The zone is part of the contract and is compared as exact text, so another valid zone,
        // or the right one in other letter case, is refused.
        QTest::newRow("other zone") << "timeZone" << QJsonValue("Europe/Berlin") << false;
        QTest::newRow("zone in lower case") << "timeZone" << QJsonValue("america/los_angeles") << false;
        // Acceptance does not depend on there being any workspace to show.
        QTest::newRow("empty dashboard lists still accepted") << "dashboard.workspaces" << QJsonValue(QJsonArray()) << true;
    }
    void acceptance()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);
        QCOMPARE(decodeEnvelope(edited(homeEnvelopeJson(), path, value)).isSupportedContract(), accepted);
    }

    void undecodable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("no searchQuestions") << "dashboard.searchQuestions" << removed();
        QTest::newRow("searchQuestions null") << "dashboard.searchQuestions" << QJsonValue(QJsonValue::Null);
        QTest::newRow("focus a number") << "dashboard.workspaces.0.focus" << QJsonValue(3);
        // Only half of this case: undecodable() also adds the value under workspaceId, showing
        // that the other spelling does not stand in for workspaceID.
        QTest::newRow("camel-case Id") << "dashboard.questions.0.workspaceID" << removed();
        // Instants are read from text only.
        QTest::newRow("instant as a number") << "dashboard.fetchedAt" << QJsonValue(1736251200);
        QTest::newRow("saved item workspace not a uuid") << "dashboard.savedLater.1.workspaceID" << QJsonValue("x");
        // A fraction is an error and is not cut to 1.
        QTest::newRow("spark with a fraction") << "dashboard.stats.sourceSpark.0" << QJsonValue(1.5);
        QTest::newRow("streak missing") << "dashboard.streak" << removed();
        QTest::newRow("time zone missing") << "timeZone" << removed();
        QTest::newRow("activity names with null") << "dashboard.activity.0.workspaceNames.0" << QJsonValue(QJsonValue::Null);
    }
    void undecodable()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QByteArray json = edited(homeEnvelopeJson(), path, value);
        // The row can carry one edit, so the second edit for the spelling case is made here, keyed
        // on its path. Renaming the path in the data row would silently skip it.
        if (path == QLatin1String("dashboard.questions.0.workspaceID"))
            json = edited(json, QStringLiteral("dashboard.questions.0.workspaceId"),
                          QJsonValue("aaaaaaaa-0000-4000-8000-000000000001"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeEnvelope(json));
    }

    // Absent optionals are left out of the encoded object and not written as null, and ids come
    // out in upper case whatever case they arrived in.
    void dashboardRoundTripsAndWritesUpperCaseIds()
    {
        const HomeDashboard d = decodeEnvelope(homeEnvelopeJson()).dashboard;
        const QByteArray encoded = d.encode().toJson();
        QCOMPARE(HomeDashboard::decode(JsonValueRef::parse(encoded)), d);
        const QJsonObject o = object(encoded);
        QCOMPARE(o.value("questions").toArray().at(0).toObject().value("workspaceID").toString(),
                 QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"));
        const QJsonObject saved = o.value("savedLater").toArray().at(0).toObject();
        QVERIFY(!saved.contains("workspaceID") && !saved.contains("notebookID"));
        QVERIFY(!o.value("workspaces").toArray().at(1).toObject().contains("focus"));
        QVERIFY(!o.contains("extra"));
    }

    // Instants are written in whole seconds. With 250 ms added, 12:00:00.250 is read back as
    // 12:00:00, which is the changed value minus 250 ms.
    void fractionalInstantsLoseTheirFraction()
    {
        HomeDashboard d = decodeEnvelope(homeEnvelopeJson()).dashboard;
        d.fetchedAt = d.fetchedAt.addMSecs(250);
        const HomeDashboard back = HomeDashboard::decode(JsonValueRef::parse(d.encode().toJson()));
        QCOMPARE(back.fetchedAt, d.fetchedAt.addMSecs(-250));
    }

    // Workspaces are ordered by last activity, newest first, and placeholders fill the list up to
    // the limit. A placeholder's number is its position counted from 1, so two workspaces with
    // limit 5 are followed by placeholders 3, 4 and 5.
    void recentRows_data()
    {
        QTest::addColumn<QList<HomeWorkspace>>("workspaces");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QStringList>("ids");
        const HomeWorkspace w1 = workspace(1, "2025-01-01T00:00:00Z");
        const HomeWorkspace w2 = workspace(2, "2025-01-03T00:00:00Z");
        const HomeWorkspace w3 = workspace(3, "2025-01-02T00:00:00Z");
        const QString p = QStringLiteral("placeholder-");
        const auto id = [](const HomeWorkspace& w) { return QStringLiteral("workspace-") + uuid::upper(w.id); };
        QTest::newRow("none") << QList<HomeWorkspace>{} << qint64(5)
                              << QStringList{p + "1", p + "2", p + "3", p + "4", p + "5"};
        QTest::newRow("two, newest first") << QList<HomeWorkspace>{w1, w2} << qint64(5)
                                           << QStringList{id(w2), id(w1), p + "3", p + "4", p + "5"};
        // Sorting comes before the cut. The dates are 1, 3 and 2 January, so limit 2 keeps w2 and
        // w3; cutting first would have kept w1 and lost w3.
        QTest::newRow("cut to limit") << QList<HomeWorkspace>{w1, w2, w3} << qint64(2) << QStringList{id(w2), id(w3)};
        QTest::newRow("zero limit") << QList<HomeWorkspace>{w1} << qint64(0) << QStringList{};
        // A negative limit behaves like zero and yields no rows, not even placeholders.
        QTest::newRow("negative limit") << QList<HomeWorkspace>{w1} << qint64(-3) << QStringList{};
        HomeWorkspace a = workspace(4, "2025-01-05T00:00:00Z"), b = workspace(5, "2025-01-05T00:00:00Z"),
                      c = workspace(6, "2025-01-05T00:00:00Z");
        // Ties need a stable sort, otherwise rows with the same instant could swap places.
        QTest::newRow("equal instants keep order") << QList<HomeWorkspace>{a, b, c} << qint64(5)
                                                   << QStringList{id(a), id(b), id(c), p + "4", p + "5"};
    }
    void recentRows()
    {
        QFETCH(QList<HomeWorkspace>, workspaces);
        QFETCH(qint64, limit);
        QFETCH(QStringList, ids);
        QStringList got;
        for (const auto& row : HomeRecentWorkspaceRow::rows(workspaces, limit))
            got << row.id();
        QCOMPARE(got, ids);
    }

    void rowEquality()
    {
        const HomeWorkspace w = workspace(1, "2025-01-01T00:00:00Z");
        QVERIFY(HomeRecentWorkspaceRow{w} == HomeRecentWorkspaceRow{w});
        QVERIFY(!(HomeRecentWorkspaceRow{w} == HomeRecentWorkspaceRow{HomeRecentWorkspaceRow::Placeholder{1}}));
        QVERIFY(HomeRecentWorkspaceRow{HomeRecentWorkspaceRow::Placeholder{2}}
                == HomeRecentWorkspaceRow{HomeRecentWorkspaceRow::Placeholder{2}});
    }

    // The id alone decides what a duplicate is. b has the same content as a but a fresh id and
    // stays; aAgain has other text but a's id and is dropped, leaving a and b in input order.
    void questionsDeduplicateByFirstOccurrence()
    {
        const HomeDashboard d = decodeEnvelope(homeEnvelopeJson()).dashboard;
        HomeQuestion a = d.questions.first();
        HomeQuestion b = a;
        b.id = uuid::make();
        HomeQuestion aAgain = a;
        aAgain.text = QStringLiteral("changed");
        const auto out = HomeQuestion::deduplicated({a, b, aAgain});
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(0), a);
        QCOMPARE(out.at(1), b);
        QVERIFY(HomeQuestion::deduplicated({}).isEmpty());
    }
};

TOVAN_TEST(HomeDashboardTest)
#include "tst_HomeDashboard.moc"
