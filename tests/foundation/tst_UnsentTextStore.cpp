#include "TestRegistry.h"

#include "foundation/UnsentTextStore.h"

#include <QObject>
#include <QTest>

#include <memory>

using namespace tovan;

namespace unsenttexttest {
const QUuid kAda(QStringLiteral("{00000000-0000-4000-8000-0000000000a1}"));
const QUuid kGrace(QStringLiteral("{00000000-0000-4000-8000-0000000000b2}"));
const QUuid kNotebook(QStringLiteral("{00000000-0000-4000-8000-000000000c01}"));
const QUuid kItem(QStringLiteral("{00000000-0000-4000-8000-000000000d01}"));

UnsentTextStore::Key composer(const QUuid& id = kNotebook) { return {UnsentTextStore::Place::composer, id}; }
UnsentTextStore::Key answer(const QUuid& id = kItem) { return {UnsentTextStore::Place::quizAnswer, id}; }

// A screen whose live text the test sets.
struct Screen {
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    QList<UnsentTextStore::Entry> entries;
    void watchIn(UnsentTextStore& store, const QUuid& account)
    {
        store.watch(owner.get(), account, [this] { return entries; });
    }
};
} // namespace unsenttexttest

class UnsentTextStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the account's screens hold when its session ends comes back once, at its own place.
    void heldTextsComeBackOnceAtTheirPlace()
    {
        using namespace unsenttexttest;
        UnsentTextStore store;
        Screen canvas;
        Screen quiz;
        canvas.watchIn(store, kAda);
        quiz.watchIn(store, kAda);
        canvas.entries = {{composer(), QStringLiteral("Why is the sky blue?")}};
        quiz.entries = {{answer(), QStringLiteral("oxygen")}, {answer(QUuid::createUuid()), QStringLiteral(" \n ")}};
        store.hold(kAda);
        QVERIFY(store.holds(kAda));

        QCOMPARE(store.take(kAda, answer(kNotebook)), std::nullopt);
        QCOMPARE(store.take(kAda, composer(kItem)), std::nullopt);
        QCOMPARE(store.take(kGrace, composer()), std::nullopt);
        QCOMPARE(store.take(kAda, composer()), std::optional(QStringLiteral("Why is the sky blue?")));
        QCOMPARE(store.take(kAda, composer()), std::nullopt);
        QCOMPARE(store.take(kAda, answer()), std::optional(QStringLiteral("oxygen")));
        QVERIFY(!store.holds(kAda)); // the blank answer was never kept
    }

    // Only the ended account's screens are read, and a screen that is gone is not asked.
    void holdReadsOnlyThatAccountsLiveScreens()
    {
        using namespace unsenttexttest;
        UnsentTextStore store;
        Screen ada;
        Screen grace;
        Screen closed;
        ada.watchIn(store, kAda);
        grace.watchIn(store, kGrace);
        closed.watchIn(store, kAda);
        ada.entries = {{composer(), QStringLiteral("ada's")}};
        grace.entries = {{composer(), QStringLiteral("grace's")}};
        closed.entries = {{answer(), QStringLiteral("from a closed screen")}};
        closed.owner.reset();
        store.hold(kAda);
        QVERIFY(!store.holds(kGrace));
        QCOMPARE(store.take(kAda, answer()), std::nullopt);
        QCOMPARE(store.take(kAda, composer()), std::optional(QStringLiteral("ada's")));
    }

    // A later end of the session replaces what an earlier one held at the same place.
    void aLaterHoldReplacesThePlace()
    {
        using namespace unsenttexttest;
        UnsentTextStore store;
        Screen canvas;
        canvas.watchIn(store, kAda);
        canvas.entries = {{composer(), QStringLiteral("first")}};
        store.hold(kAda);
        canvas.entries = {{composer(), QStringLiteral("second")}};
        store.hold(kAda);
        QCOMPARE(store.take(kAda, composer()), std::optional(QStringLiteral("second")));
        QCOMPARE(store.take(kAda, composer()), std::nullopt);
    }

    // The account's own sign-out drops its texts; another account signing in drops every other's.
    void forgetting()
    {
        using namespace unsenttexttest;
        UnsentTextStore store;
        Screen ada;
        Screen grace;
        ada.watchIn(store, kAda);
        grace.watchIn(store, kGrace);
        ada.entries = {{composer(), QStringLiteral("ada's")}};
        grace.entries = {{composer(), QStringLiteral("grace's")}};
        store.hold(kAda);
        store.hold(kGrace);

        store.forgetAllBut(kGrace);
        QVERIFY(!store.holds(kAda));
        QVERIFY(store.holds(kGrace));
        store.forget(kGrace);
        QVERIFY(!store.holds(kGrace));
        QCOMPARE(store.take(kGrace, composer()), std::nullopt);
    }

    // Screens go after the texts of their account were dropped (they are taken down once the
    // account has changed): what a screen of a signed-out or replaced account hands over is not
    // kept, until that account signs in again. A session the service ended keeps its texts, also
    // those its screens hand over as they go.
    void nothingIsKeptForAnAccountThatSignedOut()
    {
        using namespace unsenttexttest;
        UnsentTextStore store;
        const QList<UnsentTextStore::Entry> left{{answer(), QStringLiteral("oxygen")}};
        store.forgetAllBut(kAda);
        store.keep(kAda, left);
        QVERIFY(store.holds(kAda));
        store.forget(kAda);
        store.keep(kAda, left);
        QVERIFY(!store.holds(kAda));

        store.forgetAllBut(kGrace);
        store.keep(kAda, left);
        QVERIFY(!store.holds(kAda));
        store.keep(kGrace, left);
        QVERIFY(store.holds(kGrace));

        store.forgetAllBut(kAda);
        QVERIFY(!store.holds(kGrace));
        store.keep(kGrace, left);
        QVERIFY(!store.holds(kGrace));
        Screen quiz;
        quiz.watchIn(store, kAda);
        quiz.entries = {{answer(), QStringLiteral("held")}};
        store.hold(kAda);
        store.keep(kAda, {{composer(), QStringLiteral("handed over as it went")}});
        QCOMPARE(store.take(kAda, answer()), std::optional(QStringLiteral("held")));
        QCOMPARE(store.take(kAda, composer()), std::optional(QStringLiteral("handed over as it went")));
    }

    // A practice-test answer comes back with the revision it was typed over.
    void anEntryComesBackWhole()
    {
        using namespace unsenttexttest;
        UnsentTextStore store;
        store.keep(kAda, {{answer(), QStringLiteral("diffusion"), 4}});
        const std::optional<UnsentTextStore::Entry> entry = store.takeEntry(kAda, answer());
        QVERIFY(entry);
        QCOMPARE(entry->text, QStringLiteral("diffusion"));
        QCOMPARE(entry->revision, qint64(4));
        QVERIFY(!store.takeEntry(kAda, answer()));
    }
};

TOVAN_TEST(UnsentTextStoreTest)
#include "tst_UnsentTextStore.moc"
