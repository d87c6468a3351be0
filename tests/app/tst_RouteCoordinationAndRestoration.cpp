/*
 * Pins down how links turn into pending requests and notices, and how a route is stored per
 * account and read back. The coordinator cases feed URLs and notices to a TovanRouteCoordinator
 * and count its signals. The store cases save a route and inspect the bytes, or put a raw envelope
 * under a key and see whether load() accepts it. They share a defaults object that init() replaces
 * and empties, and pass the time in, so age limits can be tested to the second.
 */
#include "TestRegistry.h"

#include "app/routing/TovanNavigationRestorationStore.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "foundation/Iso8601.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;

namespace routecoordinationtest {
// The letters in the first group make the upper-case and lower-case text of the account ids
// differ. Ids of digits alone, like the workspace ids below, could not show which case a key uses.
const QUuid account = *uuid::parse(QStringLiteral("ABCDEF01-1111-4111-8111-111111111111"));
const QUuid otherAccount = *uuid::parse(QStringLiteral("ABCDEF02-2222-4222-8222-222222222222"));
const QUuid routeWorkspace = *uuid::parse(QStringLiteral("33333333-3333-4333-8333-333333333333"));
const QUuid goneWs = *uuid::parse(QStringLiteral("44444444-4444-4444-8444-444444444444"));
const QString wsLink = QStringLiteral("tovan://workspace/33333333-3333-4333-8333-333333333333");
// Ages in the store cases are measured from this instant. It is in UTC to match the Z in savedAt,
// so the expected text does not depend on the machine's time zone.
const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0, 0), Qt::UTC);

TovanRouteDescriptor routeTo(TovanRouteDescriptor::Kind kind, std::optional<QUuid> workspace = std::nullopt)
{
    TovanRouteDescriptor r;
    r.kind = kind;
    r.workspaceID = workspace;
    return r;
}

// Builds the JSON by hand, so a row can hold what save() would not write, such as route schema 2.
// routeTail is the inside of the route object after its version, without braces. The five texts go
// into one arg() call, which does not look for markers inside inserted text.
QByteArray envelope(const QString& accountID, const QString& savedAt, int schema = 1, int routeSchema = 1,
                    const QString& routeTail = QStringLiteral(R"("kind":"home")"))
{
    return QStringLiteral(R"({"schemaVersion":%1,"accountID":"%2","route":{"schemaVersion":%3,%4},"savedAt":"%5"})")
        .arg(QString::number(schema), accountID, QString::number(routeSchema), routeTail, savedAt)
        .toUtf8();
}
} // namespace routecoordinationtest

class RouteCoordinationAndRestorationTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    // Optional because the store needs a defaults object, and that exists from init() on. Declared
    // after m_defaults, it is destroyed first.
    std::optional<TovanNavigationRestorationStore> m_store;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. Rows of one
    // function share a file name, so the keys a previous row left must be removed. A _data
    // function runs earlier than this and cannot use m_store.
    void init()
    {
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults-%1.ini").arg(QTest::currentTestFunction())));
        for (const QString& k : m_defaults->keys())
            m_defaults->remove(k);
        m_store.emplace(*m_defaults, TovanNavigationRestorationStore::defaultPrefix(),
                        TovanNavigationRestorationStore::defaultMaximumAge);
    }

    // The spies are not reset, so the counts are running totals and a step added in between shifts
    // the later ones. Notice: set 1, cleared by a good link 2, set by the bad export link 3,
    // cleared 4, set 5, cleared 6. Pending: first request 1, replaced 2, completed 3.
    void coordinatorFollowsLinks()
    {
        using namespace routecoordinationtest;
        TovanRouteCoordinator c;
        QSignalSpy pending(&c, &TovanRouteCoordinator::pendingChanged);
        QSignalSpy notice(&c, &TovanRouteCoordinator::noticeChanged);

        c.handle(QUrl(QStringLiteral("https://example.com/workspace")));
        QCOMPARE(c.notice(), std::optional(TovanRouteCoordinator::invalidLinkNotice()));
        QCOMPARE(c.pending(), std::nullopt);
        QCOMPARE(notice.size(), 1);
        QCOMPARE(pending.size(), 0);
        // The same invalid link again changes nothing observable.
        c.handle(QUrl(QStringLiteral("tovan://unknown")));
        // Still 1, because this other bad link leads to the notice text that is already set.
        QCOMPARE(notice.size(), 1);

        c.handle(QUrl(wsLink));
        QCOMPARE(c.notice(), std::nullopt);
        QVERIFY(c.pending());
        QCOMPARE(c.pending()->route, routeTo(TovanRouteDescriptor::Kind::workspace, routeWorkspace));
        QCOMPARE(notice.size(), 2);
        QCOMPARE(pending.size(), 1);
        const QUuid first = c.pending()->id;

        // An invalid link keeps the request and sets the notice.
        c.handle(QUrl(QStringLiteral("tovan://export/33333333-3333-4333-8333-333333333333")));
        QCOMPARE(c.pending()->id, first);
        QCOMPARE(c.notice(), std::optional(TovanRouteCoordinator::invalidLinkNotice()));

        // The same link twice makes a new request, so it is followed again.
        c.handle(QUrl(wsLink));
        QVERIFY(c.pending()->id != first);
        QCOMPARE(pending.size(), 2);
        QCOMPARE(notice.size(), 4);
        const QUuid second = c.pending()->id;

        // A late completion of the replaced request leaves the newer one.
        c.complete(first);
        QCOMPARE(c.pending()->id, second);
        QCOMPARE(pending.size(), 2);
        c.complete(second);
        QCOMPARE(c.pending(), std::nullopt);
        QCOMPARE(pending.size(), 3);
        // The id is no longer pending, so a second completion is ignored and emits nothing.
        c.complete(second);
        QCOMPARE(pending.size(), 3);

        c.setNotice(TovanRouteCoordinator::unavailableNotice());
        c.setNotice(TovanRouteCoordinator::unavailableNotice());
        QCOMPARE(notice.size(), 5);
        c.setNotice(std::nullopt);
        c.setPending(std::nullopt);
        QCOMPARE(notice.size(), 6);
        QCOMPARE(pending.size(), 3);
    }

    // A sentence whose cause is over leaves the notice, with the space that joined it; the others
    // stay as they were, and a notice left empty is none.
    void aSentenceLeavesTheNotice_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<std::optional<QString>>("left");
        const QString disk = QStringLiteral("Tovan can’t save its settings.");
        const QString typed = QStringLiteral("Tovan can’t save what you’ve typed.");
        QTest::newRow("alone") << QStringList{typed} << typed << std::optional<QString>();
        // Both orders are tried because the joining space follows the removed sentence in one and
        // precedes it in the other.
        QTest::newRow("first of two") << QStringList{typed, disk} << typed << std::optional(disk);
        QTest::newRow("last of two") << QStringList{disk, typed} << typed << std::optional(disk);
        QTest::newRow("not there") << QStringList{disk} << typed << std::optional(disk);
    }
    void aSentenceLeavesTheNotice()
    {
        QFETCH(QStringList, added);
        QFETCH(QString, removed);
        QFETCH(std::optional<QString>, left);
        TovanRouteCoordinator c;
        for (const QString& sentence : added)
            c.addNotice(sentence);
        // Created after the sentences are added, so the signals of addNotice() stay out of the
        // count.
        QSignalSpy notice(&c, &TovanRouteCoordinator::noticeChanged);
        c.removeNotice(removed);
        QCOMPARE(c.notice(), left);
        QCOMPARE(notice.size(), added.contains(removed) ? 1 : 0);
    }

    // The key holds the id in lower case, the envelope in upper case. The stored bytes are
    // compared whole, so a change in key order or spacing fails here too.
    void storeKeyIsLowerCase()
    {
        using namespace routecoordinationtest;
        QCOMPARE(m_store->key(account),
                 QStringLiteral("tovan.account-cache.auth-rls-cache-v1.navigation-v1.abcdef01-1111-4111-8111-111111111111"));
        m_store->save(routeTo(TovanRouteDescriptor::Kind::workspaces), account, now);
        QCOMPARE(m_defaults->keys(), QStringList{m_store->key(account)});
        const QByteArray stored = m_defaults->data(m_store->key(account));
        QCOMPARE(stored, QByteArray(R"({"schemaVersion":1,"accountID":"ABCDEF01-1111-4111-8111-111111111111","route":{"schemaVersion":1,"kind":"workspaces"},"savedAt":"2026-03-01T12:00:00Z"})"));
        m_store->clear(account);
        QVERIFY(m_defaults->keys().isEmpty());
    }

    // The milliseconds are cut, not rounded: 12:00:00.999 is written as 12:00:00Z. Rounded up to
    // 12:00:01Z it would lie 1 ms after the loading time and be refused as being in the future.
    void savedAtIsCutToWholeSeconds()
    {
        using namespace routecoordinationtest;
        const QDateTime late = now.addMSecs(999);
        m_store->save(routeTo(TovanRouteDescriptor::Kind::home), account, late);
        QVERIFY(m_defaults->data(m_store->key(account)).contains("\"savedAt\":\"2026-03-01T12:00:00Z\""));
        // Read back at the very instant it was saved: not in the future.
        QCOMPARE(m_store->load(account, {}, late), std::optional(routeTo(TovanRouteDescriptor::Kind::home)));
    }

    void loadChecks_data()
    {
        using namespace routecoordinationtest;
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("returned");
        const QString upper = uuid::upper(account);
        const QString lower = uuid::lower(account);
        // From 30 January to 1 March 2026 is 1 + 28 + 1 = 30 days. An age equal to the limit is
        // accepted, one second more is not.
        QTest::newRow("exactly the maximum age") << envelope(upper, QStringLiteral("2026-01-30T12:00:00Z")) << true;
        QTest::newRow("one second past") << envelope(upper, QStringLiteral("2026-01-30T11:59:59Z")) << false;
        QTest::newRow("saved just now") << envelope(upper, QStringLiteral("2026-03-01T12:00:00Z")) << true;
        QTest::newRow("in the future") << envelope(upper, QStringLiteral("2026-03-01T12:00:01Z")) << false;
        // The id inside the envelope is compared by value, so its case does not matter, unlike in
        // the key.
        QTest::newRow("account id in lower case") << envelope(lower, QStringLiteral("2026-03-01T11:00:00Z")) << true;
        QTest::newRow("foreign account") << envelope(uuid::upper(otherAccount), QStringLiteral("2026-03-01T11:00:00Z")) << false;
        QTest::newRow("envelope schema 2") << envelope(upper, QStringLiteral("2026-03-01T11:00:00Z"), 2) << false;
        QTest::newRow("route schema 2") << envelope(upper, QStringLiteral("2026-03-01T11:00:00Z"), 1, 2) << false;
        // goneWs is not in the set given to load(). The next row differs in the id alone and is
        // accepted.
        QTest::newRow("dangling workspace")
            << envelope(upper, QStringLiteral("2026-03-01T11:00:00Z"), 1, 1,
                        QStringLiteral(R"("kind":"review","workspaceID":"%1")").arg(uuid::upper(goneWs)))
            << false;
        QTest::newRow("known workspace")
            << envelope(upper, QStringLiteral("2026-03-01T11:00:00Z"), 1, 1,
                        QStringLiteral(R"("kind":"review","workspaceID":"%1")").arg(uuid::upper(routeWorkspace)))
            << true;
        // The age of about an hour would be fine; the half second in the text is what gets it
        // refused.
        QTest::newRow("fractional date") << envelope(upper, QStringLiteral("2026-03-01T11:00:00.5Z")) << false;
        QTest::newRow("unknown kind") << envelope(upper, QStringLiteral("2026-03-01T11:00:00Z"), 1, 1, QStringLiteral(R"("kind":"settings")")) << false;
        QTest::newRow("not json") << QByteArray("route") << false;
        QTest::newRow("missing savedAt") << QByteArray(R"({"schemaVersion":1,"accountID":"ABCDEF01-1111-4111-8111-111111111111","route":{"schemaVersion":1,"kind":"home"}})") << false;
    }
    void loadChecks()
    {
        using namespace routecoordinationtest;
        QFETCH(QByteArray, stored);
        QFETCH(bool, returned);
        m_defaults->setValue(m_store->key(account), stored);
        const auto route = m_store->load(account, {routeWorkspace}, now);
        QCOMPARE(route.has_value(), returned);
        // A refused entry is left in place.
        QCOMPARE(m_defaults->data(m_store->key(account)), stored);
    }

    // These two kinds carry no workspace id, so an empty set of known workspaces does not get them
    // refused.
    void homeAndDirectoryPassWithAnEmptySet()
    {
        using namespace routecoordinationtest;
        for (auto kind : {TovanRouteDescriptor::Kind::home, TovanRouteDescriptor::Kind::workspaces}) {
            m_store->save(routeTo(kind), account, now.addSecs(-60));
            QCOMPARE(m_store->load(account, {}, now), std::optional(routeTo(kind)));
        }
        // Saving twice keeps the second route.
        m_store->save(routeTo(TovanRouteDescriptor::Kind::workspace, routeWorkspace), account, now);
        QCOMPARE(m_store->load(account, {routeWorkspace}, now), std::optional(routeTo(TovanRouteDescriptor::Kind::workspace, routeWorkspace)));
    }

    void otherEntriesAndSchemasAreNotTouched()
    {
        using namespace routecoordinationtest;
        // load() refuses a route of version 2, and save() does not write one either: the key is
        // absent afterwards.
        auto v2 = routeTo(TovanRouteDescriptor::Kind::home);
        v2.schemaVersion = 2;
        m_store->save(v2, account, now);
        QVERIFY(!m_defaults->contains(m_store->key(account)));
        // An entry under another account's key is refused for the account it names.
        m_defaults->setValue(m_store->key(otherAccount), envelope(uuid::upper(account), QStringLiteral("2026-03-01T11:00:00Z")));
        // For otherAccount the key fits but the envelope names account; for account the envelope
        // would fit but lies under another key. Both have to agree.
        QCOMPARE(m_store->load(otherAccount, {}, now), std::nullopt);
        QCOMPARE(m_store->load(account, {}, now), std::nullopt);
        // An upper-case key is not the account's key: neither read nor cleared.
        const QString upperKey = m_store->prefix() + uuid::upper(account);
        // The same envelope would load from the lower-case key, so the key alone causes the
        // refusal.
        m_defaults->setValue(upperKey, envelope(uuid::upper(account), QStringLiteral("2026-03-01T11:00:00Z")));
        QCOMPARE(m_store->load(account, {}, now), std::nullopt);
        m_store->clear(account);
        QVERIFY(m_defaults->contains(upperKey));
    }
};

TOVAN_TEST(RouteCoordinationAndRestorationTest)
#include "tst_RouteCoordinationAndRestoration.moc"
