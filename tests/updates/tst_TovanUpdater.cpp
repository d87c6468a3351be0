/*
 * Checks the application's updater object and what is attached to it: the stored preference, the
 * two menu commands, the settings adapter and the dialog texts. UpdaterRig builds each updater on
 * a temporary defaults file and a recording presenter, configured or not according to the feed and
 * key it gets. Most cases change the preference from one side and read it from the others, to show
 * that controller, updater, commands and defaults agree. An updater without a usable configuration
 * must refuse changes and stay silent.
 */
#include "FakeHttpServer.h"
#include "TestRegistry.h"
#include "UpdateTestSupport.h"

#include "app/TovanApp.h"
#include "app/TovanUpdater.h"
#include "app/TovanUpdaterSettingsAdapter.h"
#include "app/UpdateCommands.h"
#include "foundation/UserDefaults.h"
#include "app/UpdateDialogs.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::updates;
using namespace std::chrono_literals;
using tovan::test::FakeUpdatePresenter;
using tovan::test::TestKeyPair;

namespace {
// No case asks for a check of this feed, so nothing has to answer there.
const QString secureFeed = QStringLiteral("https://updates.example.com/tovan/feed.xml");

// Updaters receive the defaults as a bare pointer, so a test declares its rig before the updater
// and the updater is destroyed first. Within the rig, the defaults are declared after the folder
// that holds their file and so go before it.
struct UpdaterRig {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults =
        std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
    std::shared_ptr<FakeUpdatePresenter> presenter = std::make_shared<FakeUpdatePresenter>();
    TestKeyPair keys;

    UpdateService::Dependencies dependencies()
    {
        UpdateService::Dependencies deps;
        deps.presenter = presenter;
        deps.defaults = defaults.get();
        deps.downloadFolder = dir.filePath(QStringLiteral("updates"));
        // Does nothing, so that no file manager opens during a test run.
        deps.revealFolder = [](const QString&) {};
        deps.runningVersion = QStringLiteral("0.1.0");
        // No automatic check fires while a test runs.
        deps.schedule = UpdateSchedule{24h, 24h};
        return deps;
    }
    std::unique_ptr<TovanUpdater> make(const QString& feed, const QString& key)
    {
        return std::make_unique<TovanUpdater>(UpdateConfiguration{feed, key}, dependencies());
    }
    std::unique_ptr<TovanUpdater> configured() { return make(secureFeed, keys.publicKeyText()); }
    // The key is good and only the feed is missing, so the feed alone makes this updater
    // unconfigured.
    std::unique_ptr<TovanUpdater> unconfigured() { return make(QString(), keys.publicKeyText()); }
};
} // namespace

class TovanUpdaterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decidesWhetherItIsConfigured_data()
    {
        const TestKeyPair keys;
        const QString key = keys.publicKeyText();
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("configured");
        QTest::newRow("https feed and 32-byte key") << secureFeed << key << true;
        QTest::newRow("no feed") << QString() << key << false;
        QTest::newRow("not a URL") << QStringLiteral("http://exa mple.com/feed") << key << false;
        QTest::newRow("relative") << QStringLiteral("feed.xml") << key << false;
        QTest::newRow("http") << QStringLiteral("http://updates.example.com/feed.xml") << key << false;
        // QUrl turns a scheme into lower case when it parses, so refusing this row means that the
        // text is judged as it was written.
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://updates.example.com/feed.xml") << key << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://updates.example.com/feed.xml") << key << false;
        // This parses as a URL with an empty host, so a look at the scheme alone would not be
        // enough.
        QTest::newRow("no host") << QStringLiteral("https:///feed.xml") << key << false;
        QTest::newRow("no key") << secureFeed << QString() << false;
        // The text has 44 characters, just as many as 32 bytes take in Base64, so its length alone
        // does not give it away.
        QTest::newRow("key not Base64") << secureFeed << QStringLiteral("not*base64*at*all*not*base64*at*all*0000000=") << false;
        // 31 and 33 bytes also become 44 Base64 characters, so these two rows pass only if the key
        // is decoded and its bytes are counted.
        QTest::newRow("31-byte key") << secureFeed << QString::fromLatin1(keys.publicKey.left(31).toBase64()) << false;
        QTest::newRow("33-byte key") << secureFeed << QString::fromLatin1((keys.publicKey + 'k').toBase64()) << false;
    }
    void decidesWhetherItIsConfigured()
    {
        QFETCH(QString, feed);
        QFETCH(QString, key);
        QFETCH(bool, configured);
        UpdaterRig rig;
        auto updater = rig.make(feed, key);
        // The three answers must agree: a configured updater has started its controller and is
        // ready to check, and an unconfigured one has done neither.
        QCOMPARE(updater->isConfigured(), configured);
        // A configured updater is started, so a check is possible at once; otherwise never.
        QCOMPARE(updater->canCheckForUpdates(), configured);
        QCOMPARE(updater->controller().isStarted(), configured);
    }

    void theBuildLeavesUpdatesUnconfiguredByDefault()
    {
        // The default build sets neither option.
        const UpdateConfiguration build = UpdateConfiguration::fromBuild();
        // A build that was given either value says nothing about the default, so the test is
        // skipped rather than failed.
        if (!build.feedText.isEmpty() || !build.publicKeyText.isEmpty())
            QSKIP("this build was configured with an update feed");
        QVERIFY(!build.isUsable());
    }

    void mirrorsTheStoredPreference()
    {
        UpdaterRig rig;
        // Stored before the updater exists, so the value can only arrive by being read from the
        // defaults. It is shown even though this updater cannot check.
        rig.defaults->setValue(QString::fromLatin1(automaticChecksKey), true);
        auto unconfigured = rig.unconfigured();
        QVERIFY(unconfigured->automaticallyChecksForUpdates());
        QVERIFY(!unconfigured->canCheckForUpdates());
    }

    void anUnconfiguredUpdaterDropsThePreference()
    {
        UpdaterRig rig;
        auto updater = rig.unconfigured();
        // The spy is attached before the call, so a signal sent from inside the setter would be
        // counted.
        QSignalSpy spy(updater.get(), &TovanUpdater::automaticallyChecksForUpdatesChanged);
        updater->setAutomaticallyChecksForUpdates(true);
        QVERIFY(!updater->automaticallyChecksForUpdates());
        QVERIFY(!updater->controller().automaticallyChecksForUpdates());
        // Asks whether the key exists, since a missing value and a stored false would both read as
        // false.
        QVERIFY(!rig.defaults->contains(QString::fromLatin1(automaticChecksKey)));
        QCOMPARE(spy.count(), 0);
        updater->checkForUpdates();
        QCOMPARE(rig.presenter->told(), 0);
    }

    void aConfiguredUpdaterFollowsTheUpdatersReport()
    {
        UpdaterRig rig;
        auto updater = rig.configured();
        QSignalSpy spy(updater.get(), &TovanUpdater::automaticallyChecksForUpdatesChanged);
        QSignalSpy changed(updater.get(), &TovanUpdater::changed);
        updater->setAutomaticallyChecksForUpdates(true);
        QVERIFY(updater->automaticallyChecksForUpdates());
        QCOMPARE(spy.count(), 1);
        updater->setAutomaticallyChecksForUpdates(false);
        QVERIFY(!updater->automaticallyChecksForUpdates());
        QCOMPARE(spy.count(), 2);
        // One general signal for each of the two changes; a second one per change would make menus
        // and settings refresh twice.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!rig.defaults->value(QString::fromLatin1(automaticChecksKey)).toBool());
        // The mirror follows the updater's own change as well.
        updater->controller().setAutomaticallyChecksForUpdates(true);
        // The change was made on the controller, past the updater's own setter, so the updater has
        // to pick it up and signal it by itself.
        QVERIFY(updater->automaticallyChecksForUpdates());
        QCOMPARE(spy.count(), 3);
    }

    void commandsOfAnUnconfiguredUpdater()
    {
        UpdaterRig rig;
        auto updater = rig.unconfigured();
        QAction check(QStringLiteral("Check for Updates…"));
        QAction automatic(QStringLiteral("Automatically Check for Updates"));
        bindUpdateCommands(&check, &automatic, *updater);
        QVERIFY(!check.isEnabled());
        QVERIFY(!automatic.isEnabled());
        QVERIFY(automatic.isCheckable());
        QVERIFY(!automatic.isChecked());
        // QAction ignores trigger() while it is disabled, so neither call may have an effect. What
        // happens when the disabled state is bypassed is tested further down.
        automatic.trigger();
        check.trigger();
        QVERIFY(!automatic.isChecked());
        QVERIFY(!updater->automaticallyChecksForUpdates());
        QVERIFY(!rig.defaults->contains(QString::fromLatin1(automaticChecksKey)));
        QCOMPARE(rig.presenter->told(), 0);
    }

    void theToggleShowsWhatTheUpdaterHolds()
    {
        UpdaterRig rig;
        auto updater = rig.configured();
        QAction check;
        QAction automatic;
        bindUpdateCommands(&check, &automatic, *updater);
        QVERIFY(automatic.isEnabled());
        QVERIFY(!automatic.isChecked());
        // trigger() flips the mark first and then reports it, so the mark and the updater's value
        // are both read to show that they ended up equal.
        automatic.trigger();
        QVERIFY(automatic.isChecked());
        QVERIFY(updater->automaticallyChecksForUpdates());
        automatic.trigger();
        QVERIFY(!automatic.isChecked());
        QVERIFY(!updater->automaticallyChecksForUpdates());
        // A change from elsewhere (the settings switch) shows in the menu too.
        updater->setAutomaticallyChecksForUpdates(true);
        QVERIFY(automatic.isChecked());
    }

    void theToggleOfAnUnconfiguredUpdaterKeepsShowingThePreference()
    {
        UpdaterRig rig;
        // The preference is on before the command is bound, so the mark has to be set during
        // binding, without any change to announce it.
        rig.defaults->setValue(QString::fromLatin1(automaticChecksKey), true);
        auto updater = rig.unconfigured();
        QAction check;
        QAction automatic;
        bindUpdateCommands(&check, &automatic, *updater);
        QVERIFY(!automatic.isEnabled());
        QVERIFY(automatic.isChecked());
        // Even a forced toggle is refused and the mark snaps back.
        automatic.setEnabled(true);
        // Enabled by hand, the action flips its mark to off and passes that on. The updater drops
        // the change, so the binding has to put the mark back to what the updater still holds.
        automatic.trigger();
        QVERIFY(automatic.isChecked());
        QVERIFY(rig.defaults->value(QString::fromLatin1(automaticChecksKey)).toBool());
    }

    // Settings see the updater through the adapter: the same three values, its change signal, and
    // the preference written to the updater (dropped when unconfigured).
    void settingsSeeTheUpdaterThroughTheAdapter_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::newRow("configured") << true;
        QTest::newRow("unconfigured") << false;
    }
    void settingsSeeTheUpdaterThroughTheAdapter()
    {
        QFETCH(bool, configured);
        UpdaterRig rig;
        auto updater = configured ? rig.configured() : rig.unconfigured();
        // The adapter works on the updater by reference. Being declared later, it is destroyed
        // first.
        TovanUpdaterSettingsAdapter adapter(*updater);
        QCOMPARE(adapter.isConfigured(), configured);
        QCOMPARE(adapter.canCheckForUpdates(), updater->canCheckForUpdates());
        QVERIFY(!adapter.automaticallyChecksForUpdates());
        QSignalSpy changed(&adapter, &TovanSettingsUpdater::changed);
        adapter.setAutomaticallyChecksForUpdates(true);
        // True is written in both rows, but it only sticks when configured. In the other row both
        // sides stay false and no change is signalled.
        QCOMPARE(updater->automaticallyChecksForUpdates(), configured);
        QCOMPARE(adapter.automaticallyChecksForUpdates(), configured);
        // Only whether something was signalled is compared, so the number of signals per change
        // stays open.
        QCOMPARE(changed.isEmpty(), !configured);
    }

    void theCheckCommandIsEnabledOnlyWhileACheckIsPossible()
    {
        // A configured feed on a local port where nothing listens: the check fails quickly, which is
        // enough to watch the command go off during the check and on again afterwards.
        quint16 port = 0;
        {
            // Listening for a moment gets a free port from the system. The server closes at the
            // end of this block, so a connection to that port is then refused instead of waiting
            // for a timeout.
            tovan::test::FakeHttpServer gone;
            QVERIFY(gone.listen());
            port = gone.port();
        }
        UpdaterRig rig;
        // The address must be https for the updater to count as configured. No certificate is
        // needed, as the connection fails before any handshake.
        const QString feed = QStringLiteral("https://127.0.0.1:%1/feed.xml").arg(port);
        auto updater = rig.make(feed, rig.keys.publicKeyText());
        QVERIFY(updater->isConfigured());
        QAction check;
        QAction automatic;
        bindUpdateCommands(&check, &automatic, *updater);
        QVERIFY(check.isEnabled());
        check.trigger();
        // No events have run since the trigger, so the command must go off within the call itself.
        // Otherwise a quick second click could ask for another check.
        QVERIFY(!updater->canCheckForUpdates());
        QVERIFY(!check.isEnabled());
        // Waiting here runs the event loop, in which the failed connection is reported and the
        // command comes back.
        QTRY_VERIFY(check.isEnabled());
        // The learner asked for this check, so its failure must be told, and exactly once.
        QCOMPARE(rig.presenter->checkFailures.size(), 1);
        QVERIFY(rig.presenter->offers.isEmpty());
    }

    void theApplicationsMenuCommandsAreBoundToItsUpdater()
    {
        TovanApp app;
        TovanUpdater& updater = app.appUpdater();
        QAction* check = app.checkForUpdatesAction();
        QAction* automatic = app.automaticallyCheckForUpdatesAction();
        // This updater uses the configuration of the build, which may or may not have a feed. The
        // commands are therefore compared with the updater and not with fixed values.
        QCOMPARE(check->isEnabled(), updater.canCheckForUpdates());
        QCOMPARE(automatic->isEnabled(), updater.isConfigured());
        QVERIFY(automatic->isCheckable());
        QCOMPARE(automatic->isChecked(), updater.automaticallyChecksForUpdates());
        // The updater's own change of the preference shows in the menu.
        const bool before = updater.automaticallyChecksForUpdates();
        // Goes through the controller because the updater's own setter drops changes when it is
        // unconfigured. The old value is put back below, so the run leaves the preference as it
        // found it.
        updater.controller().setAutomaticallyChecksForUpdates(!before);
        QCOMPARE(automatic->isChecked(), !before);
        updater.controller().setAutomaticallyChecksForUpdates(before);
        QCOMPARE(automatic->isChecked(), before);
    }

    void dialogsShowPlainText()
    {
        const UpdateMessage message{QStringLiteral("Software Update"), QStringLiteral("<b>bold</b>"),
                                    QStringLiteral("<i>reason</i>")};
        std::unique_ptr<QMessageBox> box(UpdateDialogs::makeBox(message));
        // The unique_ptr owns the box. If closing deleted it as well, it would be deleted twice.
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        // Qt's default is to guess the format, which would show these strings as bold and italic
        // text instead of their tags.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QStringLiteral("<b>bold</b>"));
        QCOMPARE(box->informativeText(), QStringLiteral("<i>reason</i>"));
        // The informative text has a label of its own, so the format reported by the box is not
        // proof enough and each label is looked at.
        const auto labels = box->findChildren<QLabel*>();
        int texts = 0;
        for (QLabel* label : labels) {
            if (label->text() == message.text || label->text() == message.informativeText) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
                ++texts;
            }
        }
        // The loop above would also pass if it matched nothing, so both labels must have been
        // found.
        QCOMPARE(texts, 2);
    }

    void dialogsSayWhatIsAvailableAndWhatToDo()
    {
        const UpdateMessage offer = UpdateDialogs::offerMessage(UpdateOffer{QStringLiteral("0.2.0"), QStringLiteral("0.1.0")});
        QCOMPARE(offer.text, QStringLiteral("Tovan 0.2.0 is available."));
        // For the longer texts only the key phrases are compared, so their wording can change as
        // long as the version, the path and the next step are still named.
        QVERIFY(offer.informativeText.contains(QStringLiteral("You have version 0.1.0.")));
        QVERIFY(offer.informativeText.contains(QStringLiteral("file manager")));
        const UpdateMessage done = UpdateDialogs::downloadedMessage(QStringLiteral("0.2.0"), QStringLiteral("/tmp/x/T.tar.gz"));
        QVERIFY(done.informativeText.contains(QStringLiteral("/tmp/x/T.tar.gz")));
        QVERIFY(done.informativeText.contains(QStringLiteral("install it from there")));
        // The apostrophe is the typographic one; a straight one would not match.
        QCOMPARE(UpdateDialogs::upToDateMessage(QStringLiteral("0.1.0")).text, QStringLiteral("You’re up to date."));
        QVERIFY(UpdateDialogs::verificationFailedMessage(QStringLiteral("0.2.0")).informativeText.contains(QStringLiteral("deleted")));
    }
};

TOVAN_TEST(TovanUpdaterTest)
#include "tst_TovanUpdater.moc"
