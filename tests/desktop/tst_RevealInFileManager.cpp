/*
 * Checks that revealing an exported file asks a file manager on the session bus to select it, and
 * otherwise passes the containing folder to an opener the caller supplies. The first test puts a
 * fake file manager on the bus and records what it is asked to show. The other two need that bus
 * name to be free, so they skip when it is taken, and they differ in whether the opener succeeds.
 */
#include "TestRegistry.h"

#include "platform/desktop/RevealInFileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace revealtest {

// Plays the file manager on the session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    // Exported as a D-Bus method, so its name and argument types must match the call that arrives.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown = uris;
        // Emitted after the list is stored, so a test woken by the signal can read it.
        Q_EMIT asked();
    }
Q_SIGNALS:
    void asked();
};

} // namespace revealtest

class RevealInFileManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileManagerSelectsTheFile()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        // A named connection gives the fake its own place on the bus, apart from the shared
        // session connection.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-file-manager"));
        revealtest::FakeFileManager manager;
        // The object goes up before the name is claimed, so a call sent to the name finds it
        // there.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
        if (!bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
            QSKIP("a file manager already owns the name on this bus");
        QStringList opened;
        QSignalSpy asked(&manager, &revealtest::FakeFileManager::asked);
        tovan::revealInFileManager(QStringLiteral("/tmp/exports/Biologie über.pdf"), [&opened](const QUrl& url) {
            opened.append(url.toString());
            return true;
        });
        // Waiting runs the event loop, which the fake needs to receive the call on this same
        // thread.
        QVERIFY(asked.wait(5000));
        // The path becomes a percent-encoded file URL: the space turns into %20 and ü into its
        // UTF-8 bytes, %C3%BC.
        QCOMPARE(manager.shown, QStringList{QStringLiteral("file:///tmp/exports/Biologie%20%C3%BCber.pdf")});
        // Leaves time for a late fallback to show itself before checking that the opener was not
        // used.
        QTest::qWait(50);
        QVERIFY(opened.isEmpty());
        // Gives the name back, since the tests below skip while it is registered.
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }

    void withoutAFileManagerTheFolderOpens()
    {
        if (QDBusConnection::sessionBus().isConnected()
            && QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")))
            QSKIP("a real file manager is on this bus");
        QStringList opened;
        tovan::revealInFileManager(QStringLiteral("/tmp/exports/deck.apkg"), [&opened](const QUrl& url) {
            opened.append(url.toString());
            return true;
        });
        // The opener gets the parent folder, not deck.apkg itself.
        QTRY_COMPARE(opened, QStringList{QStringLiteral("file:///tmp/exports")});
    }

    // Nothing takes the folder either: the caller hears of it, once.
    void withNothingToOpenTheFolderTheCallerIsTold()
    {
        if (QDBusConnection::sessionBus().isConnected()
            && QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")))
            QSKIP("a real file manager is on this bus");
        int asked = 0;
        int told = 0;
        tovan::revealInFileManager(
            QStringLiteral("/tmp/exports/deck.apkg"),
            [&asked](const QUrl&) {
                ++asked;
                // False reports that the folder could not be opened, which leads to the last
                // callback.
                return false;
            },
            [&told] { ++told; });
        QTRY_COMPARE(told, 1);
        QCOMPARE(asked, 1);
    }
};

TOVAN_TEST(RevealInFileManagerTest)
#include "tst_RevealInFileManager.moc"
