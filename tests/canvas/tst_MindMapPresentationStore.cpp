/*
 * Covers how a mind map's presentation state is encoded to JSON, decoded and kept in user defaults
 * for each account and notebook. Each test gets a fresh defaults object on a temporary file, then
 * either encodes and decodes directly or goes through one of two stores that differ in their key
 * namespace. Decoding is all or nothing: a single bad field makes the whole state unreadable, and
 * loading then gives the default state.
 */
#include "TestRegistry.h"

#include "foundation/UserDefaults.h"
#include "canvas/model/MindMapPresentationStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tovan;

namespace tst_mindmappresentationstore {

// The number is padded to twelve decimal digits, so 1 gives an id ending in 000000000001. Small
// numbers thus yield valid, distinct ids.
QUuid idN(int n) { return QUuid(QStringLiteral("0000000a-00b0-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }
// These two ids contain many letters, so a test can tell upper from lower case. Keys use lower
// case and the JSON uses upper case, and an id made only of digits would hide a mix-up.
QUuid account() { return QUuid(QStringLiteral("ABCDEF01-2345-4678-9ABC-DEF012345678")); }
QUuid notebook() { return QUuid(QStringLiteral("FEDCBA98-7654-4321-8FED-CBA987654321")); }

// JSON written with single quotes, for readable rows.
QByteArray quoted(const char* text) { return QByteArray(text).replace('\'', '"'); }

// Bytes that do not parse give an empty object, so a broken encoding shows up as missing keys in
// the checks that follow.
QJsonObject objectOf(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

} // namespace tst_mindmappresentationstore

class MindMapPresentationStoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Held by pointer so that it can be destroyed and rebuilt between tests.
    std::unique_ptr<UserDefaults> m_defaults;

private slots:
    // Qt Test runs init and cleanup around each data row too, so no row of the reading table sees
    // what an earlier one stored.
    void init() { m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("presentation.ini"))); }
    void cleanup()
    {
        // The defaults object is released before its file is removed, so it cannot write to the
        // file afterwards.
        m_defaults.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("presentation.ini")));
    }

    void keysCarryLowerCaseIdsUnderEachNamespace()
    {
        using namespace tst_mindmappresentationstore;
        QCOMPARE(MindMapPresentationStore::questionCanvas(*m_defaults).key(account(), notebook()),
                 QStringLiteral("tovan.account-cache.auth-rls-cache-v1.question-canvas-presentation-v1."
                                "abcdef01-2345-4678-9abc-def012345678.fedcba98-7654-4321-8fed-cba987654321"));
        QCOMPARE(MindMapPresentationStore::mindMap(*m_defaults).key(account(), notebook()),
                 QStringLiteral("tovan.account-cache.auth-rls-cache-v1.mind-map-presentation-v2."
                                "abcdef01-2345-4678-9abc-def012345678.fedcba98-7654-4321-8fed-cba987654321"));
    }

    void emptyStateWritesOnlyTheSet()
    {
        using namespace tst_mindmappresentationstore;
        const auto bytes = MindMapPresentationState{}.encodedBytes();
        QVERIFY(bytes);
        // The set is written even when empty, because decoding requires it. The optional fields
        // are left out instead of being written as null.
        QCOMPARE(*bytes, quoted("{'collapsedNodeIDs':[]}"));
    }

    void fullStateWritesUpperCaseIds()
    {
        using namespace tst_mindmappresentationstore;
        MindMapPresentationState state;
        state.viewport = MindMapStoredViewport{12.5, -4, 0.75};
        state.collapsedNodeIDs = {notebook()};
        state.focusedBranchID = account();
        state.selectedNodeID = notebook();
        const QJsonObject object = objectOf(*state.encodedBytes());
        // QJsonObject returns its keys sorted, so this list checks which keys exist and not the
        // order in which they were added.
        QCOMPARE(object.keys(), (QStringList{"collapsedNodeIDs", "focusedBranchID", "selectedNodeID", "viewport"}));
        QCOMPARE(object.value("collapsedNodeIDs").toArray().first().toString(),
                 QStringLiteral("FEDCBA98-7654-4321-8FED-CBA987654321"));
        QCOMPARE(object.value("focusedBranchID").toString(), QStringLiteral("ABCDEF01-2345-4678-9ABC-DEF012345678"));
        const QJsonObject viewport = object.value("viewport").toObject();
        QCOMPARE(viewport.value("offsetX").toDouble(), 12.5);
        QCOMPARE(viewport.value("offsetY").toDouble(), -4.0);
        QCOMPARE(viewport.value("zoom").toDouble(), 0.75);
        // Decoding the same bytes must restore an equal state, which also covers the selected
        // node, whose text is not checked above.
        QCOMPARE(MindMapPresentationState::fromBytes(*state.encodedBytes()), state);
    }

    void nonFiniteViewportIsNotEncoded()
    {
        MindMapPresentationState state;
        // JSON has no way to write NaN, so the encoder must refuse the state instead of storing a
        // viewport that could not be read back.
        state.viewport = MindMapStoredViewport{std::numeric_limits<double>::quiet_NaN(), 0, 1};
        QVERIFY(!state.encodedBytes());
        using namespace tst_mindmappresentationstore;
        const auto store = MindMapPresentationStore::questionCanvas(*m_defaults);
        // A refused save reports failure and leaves the key absent, so a bad viewport never
        // reaches the defaults.
        QVERIFY(!store.save(state, account(), notebook()));
        QVERIFY(!m_defaults->contains(store.key(account(), notebook())));
    }

    void reading_data()
    {
        using namespace tst_mindmappresentationstore;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        // The last three columns matter only for readable rows; the test returns early for the
        // others, which simply carry 0 and false.
        QTest::addColumn<int>("collapsed");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("viewport");
        const QByteArray id = quoted("'0000000A-00B0-4000-8000-000000000001'");
        QTest::newRow("only the set") << quoted("{'collapsedNodeIDs':[]}") << true << 0 << false << false;
        // Ids are read in either case, although they are written in upper case.
        QTest::newRow("lower-case ids") << quoted("{'collapsedNodeIDs':['0000000a-00b0-4000-8000-000000000001']}")
                                        << true << 1 << false << false;
        // An explicit null counts the same as a missing field for the optional ids, unlike for the
        // required set, where a null makes the state unreadable.
        QTest::newRow("focus null") << (quoted("{'collapsedNodeIDs':[") + id + quoted("],'focusedBranchID':null}")) << true << 1
                                    << false << false;
        QTest::newRow("focus and viewport")
            << (quoted("{'collapsedNodeIDs':[],'focusedBranchID':") + id
                + quoted(",'viewport':{'offsetX':1,'offsetY':2,'zoom':0.5},'selectedNodeID':null}"))
            << true << 0 << true << true;
        QTest::newRow("unknown keys ignored") << quoted("{'collapsedNodeIDs':[],'extra':[1,2]}") << true << 0
                                              << false << false;
        QTest::newRow("not JSON") << QByteArray("collapsed!") << false << 0 << false << false;
        QTest::newRow("an array") << QByteArray("[]") << false << 0 << false << false;
        QTest::newRow("no set") << quoted("{'focusedBranchID':null}") << false << 0 << false << false;
        QTest::newRow("null set") << quoted("{'collapsedNodeIDs':null}") << false << 0 << false << false;
        // A viewport may be absent but not partial: the missing zoom rejects the whole state,
        // including its valid empty set.
        QTest::newRow("viewport without zoom")
            << quoted("{'collapsedNodeIDs':[],'viewport':{'offsetX':1,'offsetY':2}}") << false << 0 << false
            << false;
        // QUuid itself accepts an id in braces, so this form has to be ruled out by a stricter
        // check of the text.
        QTest::newRow("malformed id") << quoted("{'collapsedNodeIDs':['{0000000a-00b0-4000-8000-000000000001}']}")
                                      << false << 0 << false << false;
        QTest::newRow("focus of wrong type") << quoted("{'collapsedNodeIDs':[],'focusedBranchID':7}") << false
                                             << 0 << false << false;
        // Numbers are not converted from text, so '1' is rejected where 1 would be accepted.
        QTest::newRow("zoom as text")
            << quoted("{'collapsedNodeIDs':[],'viewport':{'offsetX':1,'offsetY':2,'zoom':'1'}}") << false << 0
            << false << false;
    }
    void reading()
    {
        using namespace tst_mindmappresentationstore;
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QFETCH(int, collapsed);
        QFETCH(bool, focused);
        QFETCH(bool, viewport);
        const auto state = MindMapPresentationState::fromBytes(bytes);
        QCOMPARE(bool(state), readable);
        const auto store = MindMapPresentationStore::questionCanvas(*m_defaults);
        const QString key = store.key(account(), notebook());
        // The bytes are written straight under the key, bypassing save, which could not produce
        // the malformed rows.
        m_defaults->setValue(key, bytes);
        const MindMapPresentationState loaded = store.load(account(), notebook());
        if (!readable) {
            // Loading does not report the failure; the caller gets the same default state as when
            // nothing is stored.
            QCOMPARE(loaded, MindMapPresentationState{});
            QCOMPARE(m_defaults->data(key), bytes); // left for the next save to replace
            return;
        }
        QCOMPARE(loaded, *state);
        QCOMPARE(int(loaded.collapsedNodeIDs.size()), collapsed);
        QCOMPARE(bool(loaded.focusedBranchID), focused);
        QCOMPARE(bool(loaded.viewport), viewport);
        if (collapsed)
            QVERIFY(loaded.collapsedNodeIDs.contains(idN(1)));
    }

    void nothingStoredGivesTheDefault()
    {
        using namespace tst_mindmappresentationstore;
        QCOMPARE(MindMapPresentationStore::questionCanvas(*m_defaults).load(account(), notebook()),
                 MindMapPresentationState{});
    }

    void eachPairAndNamespaceHasItsOwnState()
    {
        using namespace tst_mindmappresentationstore;
        const auto canvas = MindMapPresentationStore::questionCanvas(*m_defaults);
        const auto map = MindMapPresentationStore::mindMap(*m_defaults);
        MindMapPresentationState state;
        state.collapsedNodeIDs = {idN(1), idN(2)};
        state.focusedBranchID = idN(3);
        QVERIFY(canvas.save(state, account(), notebook()));
        QCOMPARE(canvas.load(account(), notebook()), state);
        // Changing only the account, only the notebook or only the namespace must each miss the
        // saved state, since all three are part of the key.
        QCOMPARE(canvas.load(idN(9), notebook()), MindMapPresentationState{});
        QCOMPARE(canvas.load(account(), idN(9)), MindMapPresentationState{});
        QCOMPARE(map.load(account(), notebook()), MindMapPresentationState{});
        // Stored as bytes, not as text.
        QCOMPARE(m_defaults->value(canvas.key(account(), notebook())).typeId(), QMetaType::QByteArray);
        // The second save must replace the first entirely: the two collapsed ids are gone, while
        // the focused branch remains.
        state.collapsedNodeIDs.clear();
        QVERIFY(canvas.save(state, account(), notebook()));
        QCOMPARE(canvas.load(account(), notebook()), state);
    }
};

TOVAN_TEST(MindMapPresentationStoreTest)
#include "tst_MindMapPresentationStore.moc"
