#include "HomeFixtures.h"
#include "RepoCallSupport.h"
#include "TestRegistry.h"

#include "backend/repositories/RailwayHomeDashboardRepository.h"
#include "foundation/UserDefaults.h"
#include "home/model/HomeDashboardModel.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

// The model over the real repository and client, on the local fake server: the saved dashboard
// shows only once a load has failed, never ahead of the network.
class HomeDashboardRailwayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theCacheShowsOnlyAfterAFailedLoad()
    {
        using State = HomeDashboardModel::State;
        CallRig rig;
        QVERIFY(rig.start());
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
        HomeDashboardCache cache(defaults);
        const QUuid account = QUuid::createUuid();
        auto repository = std::make_shared<RailwayHomeDashboardRepository>(rig.client());
        const HomeDashboard fresh = HomeDashboard::decode(JsonValueRef::parse(homeDashboardJson()));

        rig.server.enqueue(FakeReply::json(200, homeEnvelopeJson()));
        {
            HomeDashboardModel first(repository, cache, account);
            first.start();
            QCOMPARE(first.state(), State::loading());
            QTRY_COMPARE(first.state(), State::loaded(fresh));
        }
        QCOMPARE(cache.load(account), std::optional<HomeDashboard>(fresh));

        // A fresh screen with the saved dashboard: loading, not the cache, while the request runs.
        rig.server.enqueue(FakeReply::json(503, "{}"));
        HomeDashboardModel second(repository, cache, account);
        second.start();
        QCOMPARE(second.state(), State::loading());
        QTRY_COMPARE(second.state().kind, State::Kind::loaded);
        QCOMPARE(second.state().dashboard, std::optional<HomeDashboard>(fresh));
        QVERIFY(second.state().message);
        QVERIFY(second.state().message->contains(QStringLiteral(" Showing saved content from ")));

        // Access refused: the saved dashboard is gone and not offered again.
        rig.server.enqueue(FakeReply::json(403, "{}"));
        second.refresh();
        QTRY_COMPARE(second.state(), State::forbidden());
        QVERIFY(!cache.load(account));
    }
};

TOVAN_TEST(HomeDashboardRailwayTest)
#include "tst_HomeDashboardRailway.moc"
