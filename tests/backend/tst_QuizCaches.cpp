/*
 * Runs the snapshot cache and the route store of quizzes against a real settings file and checks
 * what they write, give back, refuse and remove. Each test starts on an empty UserDefaults made by
 * init(), and the helpers snapshots() and routes() build a new cache object for each call, so a
 * value read back has passed through the settings and not through a cache's own memory. Several
 * tests write straight into the settings under a literal key to plant entries that save() would
 * not put there, which works as long as those literals equal the keys the caches compute.
 */
#include "QuizFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "backend/caches/AccountCacheKeys.h"
#include "backend/caches/QuizRestorationStore.h"
#include "backend/caches/WorkspaceQuizSnapshotCache.h"
#include "foundation/Iso8601.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace quizcaches_test {

// Written here in upper case, while the key literals below hold the same id in lower case.
const QUuid kAccount = quiz::id(QStringLiteral("0A0A0A0A-0000-4000-8000-0000000000AA"));
const QUuid kOtherAccount = quiz::id(QStringLiteral("0A0A0A0A-0000-4000-8000-0000000000BB"));
const QUuid kWorkspace = quiz::id(quiz::workspaceText);
const QUuid kOtherWorkspace = quiz::id(quiz::otherWorkspaceText);
// Prefix, account id, dot, workspace id. Spelled out instead of built from defaultPrefix(), so a
// change of prefix, id order or letter case fails here; entries already saved under the old key
// would no longer be found.
const QString kSnapshotKey = QStringLiteral("tovan.account-cache.auth-rls-cache-v1.assessment-v1.snapshot."
                                            "0a0a0a0a-0000-4000-8000-0000000000aa.a0a0a0a0-0000-4000-8000-00000000000a");
const QString kRouteKey = QStringLiteral("tovan.account-cache.auth-rls-cache-v1.assessment-v1.route."
                                         "0a0a0a0a-0000-4000-8000-0000000000aa.a0a0a0a0-0000-4000-8000-00000000000a");

// Replaces the whole workspace object of the fixture and decodes the result, so the id text can be
// given in either letter case.
WorkspaceQuizSnapshot snapshotOf(const QString& workspace)
{
    QJsonObject json = quiz::snapshotJson();
    json.insert("workspace", QJsonObject{{"id", workspace}, {"name", "Biology"}});
    return WorkspaceQuizSnapshot::decode(JsonValueRef::parse(compactJson(json)));
}

// The record carries its own account and workspace, apart from those in the key. That lets a test
// store it under a key it does not belong to.
QuizRestorationState stateOf(const QUuid& account, const QUuid& workspace)
{
    QuizRestorationState s;
    s.accountId = account;
    s.workspaceId = workspace;
    s.quizSetId = quiz::id(quiz::quizText);
    s.attemptId = quiz::id(quiz::attemptText);
    s.route = QuizRestorationState::Route::results;
    s.savedAt = *iso8601::parse(QStringLiteral("2025-12-01T08:00:00Z")); // a year before these tests were written
    return s;
}

// Stored values that must read as none and stay where they are.
void addUnreadableRows()
{
    // A QVariant column, because the rows differ in stored type as well as in content: three hold
    // bytes and one holds a string.
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("not JSON") << QVariant(QByteArray("{not json"));
    QTest::newRow("a JSON array") << QVariant(QByteArray("[]"));
    QTest::newRow("text instead of data") << QVariant(QStringLiteral("{}"));
    QTest::newRow("an object without its keys") << QVariant(QByteArray("{\"schemaVersion\":1}"));
}

} // namespace quizcaches_test

namespace quizcaches_test {

class QuizCachesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    // Goes up before each test and each data row, giving q1.ini, q2.ini and so on. With one shared
    // file, entries of an earlier test would break the checks on keys().
    int m_file = 0;

    // Valid between init() and cleanup(), since it dereferences m_defaults.
    WorkspaceQuizSnapshotCache snapshots() const
    {
        return WorkspaceQuizSnapshotCache(*m_defaults, WorkspaceQuizSnapshotCache::defaultPrefix());
    }
    QuizRestorationStore routes() const { return QuizRestorationStore(*m_defaults, QuizRestorationStore::defaultPrefix()); }

private Q_SLOTS:
    void init() { m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("q%1.ini").arg(++m_file))); }
    void cleanup() { m_defaults.reset(); }

    void prefixesAreTheAccountCacheOnes()
    {
        QCOMPARE(WorkspaceQuizSnapshotCache::defaultPrefix(),
                 QStringLiteral("tovan.account-cache.auth-rls-cache-v1.assessment-v1.snapshot."));
        QCOMPARE(QuizRestorationStore::defaultPrefix(),
                 QStringLiteral("tovan.account-cache.auth-rls-cache-v1.assessment-v1.route."));
    }

    void snapshotRoundTripUnderLowerCaseKey()
    {
        // The workspace id goes in as upper-case text, yet the single key found afterwards is the
        // lower-case one.
        const WorkspaceQuizSnapshot snapshot = snapshotOf(quiz::workspaceText.toUpper());
        QVERIFY(snapshots().save(snapshot, kAccount));
        QCOMPARE(m_defaults->keys(), QStringList{kSnapshotKey});
        QCOMPARE(snapshots().load(kAccount, kWorkspace), std::optional(snapshot));
        QVERIFY(!snapshots().load(kOtherAccount, kWorkspace));
        QVERIFY(!snapshots().load(kAccount, kOtherWorkspace));

        // The cached copy: the snapshot's own keys, ids upper-case, no contract strings.
        const QByteArray stored = m_defaults->data(kSnapshotKey);
        // Both lines are needed: the first shows that the quiz id was stored at all, the second
        // that it is not there in the fixture's own case. The byte search is case-sensitive.
        QVERIFY(stored.contains(quiz::quizText.toUpper().toUtf8()));
        QVERIFY(!stored.contains(quiz::quizText.toUtf8()));
        QVERIFY(!stored.contains("contractVersion"));
        QVERIFY(!stored.contains("null"));

        // An absent time leaves its key out instead of writing null, and it must come back as
        // absent. The save also goes over the first entry, as both have the same key.
        auto withoutTime = snapshot;
        withoutTime.fetchedAt.reset();
        QVERIFY(snapshots().save(withoutTime, kAccount));
        QVERIFY(!m_defaults->data(kSnapshotKey).contains("fetchedAt"));
        QCOMPARE(snapshots().load(kAccount, kWorkspace), std::optional(withoutTime));
    }

    void snapshotIsKeptUnderItsOwnWorkspace()
    {
        // save() gets the account alone; the workspace part of the key comes from the snapshot.
        QVERIFY(snapshots().save(snapshotOf(quiz::otherWorkspaceText), kAccount));
        QVERIFY(!snapshots().load(kAccount, kWorkspace));
        QCOMPARE(snapshots().load(kAccount, kOtherWorkspace)->workspace.id, kOtherWorkspace);
    }

    void anotherWorkspacesSnapshotUnderThisKeyIsNone()
    {
        // A whole, decodable snapshot under the wrong key, so the refusal has to come from
        // comparing its workspace id with the one asked for. Without that comparison one workspace
        // would show another's quizzes.
        m_defaults->setValue(kSnapshotKey, snapshotOf(quiz::otherWorkspaceText).encode().toJson());
        QVERIFY(!snapshots().load(kAccount, kWorkspace));
        QVERIFY(m_defaults->contains(kSnapshotKey));
    }

    void unreadableSnapshotStaysInPlace_data() { addUnreadableRows(); }
    void unreadableSnapshotStaysInPlace()
    {
        QFETCH(QVariant, stored);
        m_defaults->setValue(kSnapshotKey, stored);
        QVERIFY(!snapshots().load(kAccount, kWorkspace));
        // load() does not delete or rewrite what it cannot read.
        QCOMPARE(m_defaults->value(kSnapshotKey), stored);
        // The next save replaces it.
        QVERIFY(snapshots().save(snapshotOf(quiz::workspaceText), kAccount));
        QVERIFY(snapshots().load(kAccount, kWorkspace));
    }

    void snapshotOfAnUnknownValueIsNone()
    {
        // A value the backend added later no longer decodes: no cached overview.
        const QByteArray json = edited(compactJson(quiz::snapshotJson()), "savedAssessments.0.difficulty", "extreme");
        // One nested field of one assessment differs from the fixture, and the whole snapshot is
        // refused, not just that assessment.
        m_defaults->setValue(kSnapshotKey, json);
        QVERIFY(!snapshots().load(kAccount, kWorkspace));
    }

    void snapshotRemove()
    {
        // Two workspaces of one account, to show that remove() goes by both ids and leaves the
        // neighbour alone.
        QVERIFY(snapshots().save(snapshotOf(quiz::workspaceText), kAccount));
        QVERIFY(snapshots().save(snapshotOf(quiz::otherWorkspaceText), kAccount));
        snapshots().remove(kAccount, kWorkspace);
        QVERIFY(!snapshots().load(kAccount, kWorkspace));
        QVERIFY(snapshots().load(kAccount, kOtherWorkspace));
    }

    void restorationRoundTripUnderLowerCaseKey()
    {
        const QuizRestorationState state = stateOf(kAccount, kWorkspace);
        QVERIFY(routes().save(state));
        QCOMPARE(m_defaults->keys(), QStringList{kRouteKey});
        // No maximum age: a record a year old is given back.
        QCOMPARE(routes().load(kAccount, kWorkspace), std::optional(state));
        QVERIFY(!routes().load(kOtherAccount, kWorkspace));
        QVERIFY(!routes().load(kAccount, kOtherWorkspace));

        // The smallest record: no quiz set, no attempt, list route. Saved over the full one, it
        // must not bring back the old ids.
        QuizRestorationState bare = state;
        bare.quizSetId.reset();
        bare.attemptId.reset();
        bare.route = QuizRestorationState::Route::list;
        QVERIFY(routes().save(bare));
        QCOMPARE(routes().load(kAccount, kWorkspace), std::optional(bare));
        routes().remove(kAccount, kWorkspace);
        // Asks the settings and not load(), which would also give none for an entry that is still
        // there but unreadable.
        QVERIFY(!m_defaults->contains(kRouteKey));
    }

    void restorationOfAnotherAccountOrWorkspaceIsNone_data()
    {
        QTest::addColumn<QUuid>("account");
        QTest::addColumn<QUuid>("workspace");
        // Each row differs from the asked pair in one id, so checking just the account or just the
        // workspace would let one row through.
        QTest::newRow("another workspace") << kAccount << kOtherWorkspace;
        QTest::newRow("another account") << kOtherAccount << kWorkspace;
    }
    void restorationOfAnotherAccountOrWorkspaceIsNone()
    {
        QFETCH(QUuid, account);
        QFETCH(QUuid, workspace);
        // Written straight under this key, as nothing in the store would do.
        m_defaults->setValue(kRouteKey, stateOf(account, workspace).encode().toJson());
        QVERIFY(!routes().load(kAccount, kWorkspace));
        QVERIFY(m_defaults->contains(kRouteKey));
    }

    void unreadableRestorationStaysInPlace_data()
    {
        addUnreadableRows();
        QJsonObject snake = quiz::restorationJson();
        // The spelling of the route is the one edit made to the fixture.
        snake.insert("route", "immediate_quiz");
        QTest::newRow("a route in snake case") << QVariant(compactJson(snake));
    }
    void unreadableRestorationStaysInPlace()
    {
        QFETCH(QVariant, stored);
        m_defaults->setValue(kRouteKey, stored);
        QVERIFY(!routes().load(kAccount, kWorkspace));
        QCOMPARE(m_defaults->value(kRouteKey), stored);
    }

    // A write the disk refuses is told once by the settings store (whose handler shows the notice);
    // the caches take the change all the same, and it lands once the disk takes writes again.
    void refusedWritesAreReported()
    {
        // A file where the settings folder was: no write can land, not even as root.
        const QString folder = m_dir.filePath(QStringLiteral("blocked"));
        const QString path = folder + QStringLiteral("/defaults.ini");
        // Has its own settings object and folder, because the folder is destroyed below;
        // m_defaults stays out of it.
        UserDefaults defaults(path);
        int told = 0;
        defaults.setWriteFailureHandler([&] { ++told; });
        const WorkspaceQuizSnapshotCache cache(defaults, WorkspaceQuizSnapshotCache::defaultPrefix());
        const QuizRestorationStore store(defaults, QuizRestorationStore::defaultPrefix());
        // Both entries reach the disk first, so the refused changes below are one overwrite and
        // one removal of existing entries.
        QVERIFY(cache.save(snapshotOf(quiz::workspaceText), kAccount));
        QVERIFY(store.save(stateOf(kAccount, kWorkspace)));
        QVERIFY(defaults.sync());
        QVERIFY(QDir(folder).removeRecursively());
        // With a plain file named "blocked", the path blocked/defaults.ini cannot be created.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // Has to come before the failing write. Qt Test also fails the test if the announced
        // warning does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be written")));
        // Still true: the result says that the settings took the value, not that it is on disk.
        // The failure shows in sync() and in the handler.
        QVERIFY(cache.save(snapshotOf(quiz::workspaceText), kAccount));
        store.remove(kAccount, kWorkspace);
        QVERIFY(!defaults.sync());
        // Two changes were refused, but the handler ran once.
        QCOMPARE(told, 1);
        QVERIFY(!store.load(kAccount, kWorkspace)); // for this run
        QVERIFY(cache.load(kAccount, kWorkspace));

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(store.save(stateOf(kAccount, kWorkspace)));
        QVERIFY(defaults.sync());
        // A second UserDefaults on the same path reads the file, so this proves the write landed
        // and is not just held in memory by the first.
        QVERIFY(UserDefaults(path).contains(store.key(kAccount, kWorkspace)));
        QCOMPARE(told, 1);
    }

    void purgeRemovesTheAccountsQuizEntriesOnly()
    {
        // Five entries: three for kAccount over two workspaces, two for kOtherAccount.
        QVERIFY(snapshots().save(snapshotOf(quiz::workspaceText), kAccount));
        QVERIFY(snapshots().save(snapshotOf(quiz::otherWorkspaceText), kAccount));
        QVERIFY(snapshots().save(snapshotOf(quiz::workspaceText), kOtherAccount));
        QVERIFY(routes().save(stateOf(kAccount, kWorkspace)));
        QVERIFY(routes().save(stateOf(kOtherAccount, kWorkspace)));
        purgeAccountDefaults(kAccount, *m_defaults, std::function<void()>());
        QVERIFY(!snapshots().load(kAccount, kWorkspace));
        QVERIFY(!snapshots().load(kAccount, kOtherWorkspace));
        QVERIFY(!routes().load(kAccount, kWorkspace));
        QVERIFY(snapshots().load(kOtherAccount, kWorkspace));
        QVERIFY(routes().load(kOtherAccount, kWorkspace));
        // 5 - 3 = 2. Counting the keys also catches a leftover under a key that the loads above do
        // not ask for.
        QCOMPARE(m_defaults->keys().size(), 2);
    }
};

TOVAN_TEST(QuizCachesTest)

} // namespace quizcaches_test

#include "tst_QuizCaches.moc"
