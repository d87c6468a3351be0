#include "JourneyRig.h"

#include "app/signin/TovanSignInScreen.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanTextBlock.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace tovan;
using namespace tovan::journey;

namespace journeysignin {

const QString kArea = QStringLiteral("signin");
const QString kBrowserHelper = QStringLiteral(TOVAN_SCRIPTS_DIR "/standin-browser");

// A folder of programs to stand as PATH: only those named, so no browser and no xdg-open is found.
struct Programs {
    QTemporaryDir dir;
    void link(const QString& name)
    {
        const QString found = QStandardPaths::findExecutable(name);
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        QVERIFY(QFile::link(found, dir.filePath(name)));
    }
    void write(const QString& name, const QByteArray& script)
    {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
};

// Sets environment variables for one test, and puts them back.
struct Environment {
    QHash<QByteArray, std::optional<QByteArray>> saved;
    void set(const char* name, const QString& value)
    {
        if (!saved.contains(name))
            saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value.toLocal8Bit());
    }
    void unset(const char* name)
    {
        if (!saved.contains(name))
            saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qunsetenv(name);
    }
    ~Environment()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
    }
};

int needed(const QProcessEnvironment& environment)
{
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral("/bin/sh"), {kBrowserHelper, QStringLiteral("--needed")});
    return helper.waitForFinished(10000) ? helper.exitCode() : -1;
}

class JourneySignInTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Debian installs sensible-browser with no browser behind it: it is no reason to think one is here.
    void aBrowserIsFoundOnlyWhereOneWouldOpenThePage_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("sensibleBrowser");
        QTest::addColumn<int>("exitCode"); // 0: the helper is needed
        QTest::newRow("nothing") << QString() << false << 0;
        QTest::newRow("only sensible-browser") << QString() << true << 0;
        QTest::newRow("BROWSER set") << QStringLiteral("firefox") << true << 1;
    }

    void aBrowserIsFoundOnlyWhereOneWouldOpenThePage()
    {
        QFETCH(QString, browser);
        QFETCH(bool, sensibleBrowser);
        QFETCH(int, exitCode);
        Programs programs;
        for (const char* tool : {"tr", "printf"})
            programs.link(QString::fromLatin1(tool));
        if (sensibleBrowser)
            programs.write(QStringLiteral("sensible-browser"), "#!/bin/sh\nexit 1\n");
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), programs.dir.path());
        environment.insert(QStringLiteral("HOME"), programs.dir.path());
        if (!browser.isEmpty())
            environment.insert(QStringLiteral("BROWSER"), browser);
        QCOMPARE(needed(environment), exitCode);
    }

    // The demo's browser handles the stand-in's own sign-in page only: any other link (a video's
    // site, a privacy page, a sign-in page elsewhere) is printed for the learner and never fetched.
    void theDemoBrowserOpensNothingElse_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("a web page") << QStringLiteral("https://www.youtube.com/watch?v=abc");
        QTest::newRow("another port") << QStringLiteral("http://127.0.0.1:9/auth/v1/authorize?provider=google");
        QTest::newRow("the stand-in's other pages") << QStringLiteral("http://127.0.0.1:4100/v1/capabilities");
        QTest::newRow("its address inside another") << QStringLiteral("https://example.com/?http://127.0.0.1:4100/auth/v1/authorize?x");
    }
    void theDemoBrowserOpensNothingElse()
    {
        QFETCH(QString, link);
        Programs programs;
        const QString ran = programs.dir.filePath(QStringLiteral("ran"));
        programs.write(QStringLiteral("recorder"), "#!/bin/sh\nprintf '%s' \"$*\" > '" + ran.toLocal8Bit() + "'\n");
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), programs.dir.path());
        environment.insert(QStringLiteral("TOVAN_STANDIN_URL"), QStringLiteral("http://127.0.0.1:4100"));
        environment.insert(QStringLiteral("TOVAN_STANDIN"), programs.dir.filePath(QStringLiteral("recorder")));
        environment.insert(QStringLiteral("TOVAN_BINARY"), programs.dir.filePath(QStringLiteral("recorder")));
        QProcess helper;
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral("/bin/sh"), {kBrowserHelper, link});
        QVERIFY(helper.waitForFinished(10000));
        // Not opened, as xdg-open says it: Tovan tells the learner.
        QCOMPARE(helper.exitCode(), 3);
        QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()), QStringLiteral("Open this link in a browser: ") + link + u'\n');
        QVERIFY2(!QFile::exists(ran), "the stand-in or Tovan was started for a foreign link");
    }

    // The learner's browser goes through the page and the service then holds the sign-in's last
    // step: "Signing in…" says after the patience other waits have that Tovan is still waiting.
    // Started by Return, the sign-in leaves the keyboard on Cancel, which Return presses; the
    // keyboard is then back on the Google button. The service answers again: the held step signs
    // nobody in, and the next attempt does.
    void aHangingSignInSaysSoAndCancelsByKeyboard()
    {
        Journey j{kArea};
        ShortSilentWaits shortWaits(j);
        bool hang = true;
        j.opener = [&j, &hang](const QUrl& url) {
            return test::continueOnStandinPage(url, [&j, &hang](const QUrl& callback) {
                if (hang)
                    j.server.setReachability(standin::StandinServer::Reachability::hanging);
                j.app->handleOpenURL(callback);
            });
        };
        QVERIFY(j.start(QStringLiteral("hanging")));
        j.app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(j.app->window()));
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
        QTest::mouseClick(j.authentication()->welcomeScreen()->continueButton(), Qt::LeftButton);
        QTRY_VERIFY(j.authentication()->signInScreen() && j.authentication()->showingSignIn());
        TovanSignInScreen* screen = j.authentication()->signInScreen();
        KeyboardFocusRing::giveKeyboardFocus(screen->googleButton());
        QTest::keyClick(screen->googleButton(), Qt::Key_Return);
        // The keyboard went on to Cancel, where the learner goes on from a sign-in that waits.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen->cancelButton()));
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), screen->cancelButton());
        QTRY_VERIFY_WITH_TIMEOUT(screen->showsStillWaiting() && screen->stillWaitingNote()->isVisible(), journeyPatience);
        QVERIFY(j.authentication()->isSigningIn());
        QCOMPARE(screen->stillWaitingNote()->text(), ServiceWaitPage::stillWaitingText());
        j.shotsInEveryWindow(QStringLiteral("still-waiting"), [screen] {
            QVERIFY(!screen->stillWaitingNote()->visibleRegion().isEmpty());
            QVERIFY(!screen->cancelButton()->visibleRegion().isEmpty());
        });

        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen->cancelButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!j.authentication()->isSigningIn());
        QVERIFY(!screen->stillWaitingNote()->isVisible());
        QVERIFY(screen->googleButton()->isEnabled());
        // And back to the Google button, ringed, for the next attempt.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen->googleButton()));
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), screen->googleButton());
        j.shot(QStringLiteral("cancelled"));

        hang = false;
        j.server.setReachability(standin::StandinServer::Reachability::answering);
        QTest::mouseClick(screen->googleButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(j.workspaces() != nullptr, journeyPatience);
        QTRY_COMPARE_WITH_TIMEOUT(j.workspaces()->content(), WorkspaceListView::Content::loaded, journeyPatience);
    }

    // The path scripts/run sets up where no browser is installed: the page goes to $BROWSER as the
    // desktop's opener starts it (the offscreen platform has no opener of its own), the stand-in's
    // helper presses "Continue" and hands the callback link on as a second Tovan would; the learner
    // is signed in.
    // No browser takes the sign-in page: the screen says so at once, with the page's link to copy,
    // in every window size, light and dark.
    void aPageNoBrowserTakesSaysSoWithItsLink()
    {
        Journey j{kArea};
        j.opener = [](const QUrl&) { return false; };
        QVERIFY(j.start(QStringLiteral("unopened-page")));
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
        QTest::mouseClick(j.authentication()->welcomeScreen()->continueButton(), Qt::LeftButton);
        QTRY_VERIFY(j.authentication()->signInScreen() && j.authentication()->showingSignIn());
        QTest::mouseClick(j.authentication()->signInScreen()->googleButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication()->errorMessage().has_value(), journeyPatience);
        TovanSignInScreen* screen = j.authentication()->signInScreen();
        QVERIFY(screen->errorMessage()->startsWith(QStringLiteral("The sign-in page couldn’t be opened in a web browser.")));
        QVERIFY(!j.authentication()->isSigningIn());
        j.shotsInEveryWindow(QStringLiteral("unopened-page"), [screen] {
            QVERIFY(!screen->copyLinkButton()->visibleRegion().isEmpty());
            QVERIFY(!screen->errorLine()->visibleRegion().isEmpty());
        });
    }

    void signInCompletesWithoutABrowser()
    {
        Programs programs;
        programs.link(QStringLiteral("sed"));
        const QString handedOver = programs.dir.filePath(QStringLiteral("handed-over"));
        programs.write(QStringLiteral("tovan-recorder"),
                       "#!/bin/sh\nprintf '%s' \"$1\" > '" + handedOver.toLocal8Bit() + "'\n");
        Environment environment;
        environment.set("PATH", programs.dir.path());
        environment.set("BROWSER", kBrowserHelper);
        environment.unset("DEFAULT_BROWSER");
        environment.set("TOVAN_STANDIN", QStringLiteral(TOVAN_STANDIN_PROGRAM));
        environment.set("TOVAN_BINARY", programs.dir.filePath(QStringLiteral("tovan-recorder")));

        Journey j{kArea};
        j.opener = [](const QUrl& url) {
            return QProcess::startDetached(qEnvironmentVariable("BROWSER"), {url.toString(QUrl::FullyEncoded)});
        };
        QVERIFY(j.start(QStringLiteral("no-browser")));
        environment.set("TOVAN_STANDIN_URL", j.server.baseURL());
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
        QTest::mouseClick(j.authentication()->welcomeScreen()->continueButton(), Qt::LeftButton);
        QTRY_VERIFY(j.authentication()->signInScreen() && j.authentication()->showingSignIn());
        QTest::mouseClick(j.authentication()->signInScreen()->googleButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(handedOver) && QFileInfo(handedOver).size() > 0, journeyPatience);
        QFile link(handedOver);
        QVERIFY(link.open(QIODevice::ReadOnly));
        const QUrl callback(QString::fromUtf8(link.readAll()));
        QCOMPARE(callback.scheme(), QStringLiteral("tovan"));
        QCOMPARE(callback.host(), QStringLiteral("auth-callback"));
        j.app->handleOpenURL(callback);
        QTRY_VERIFY_WITH_TIMEOUT(j.workspaces() != nullptr, journeyPatience);
        QTRY_COMPARE_WITH_TIMEOUT(j.workspaces()->content(), WorkspaceListView::Content::loaded, journeyPatience);
        QVERIFY(j.account());
        j.shot(QStringLiteral("signed-in"));
    }
};

TOVAN_TEST(JourneySignInTest)

} // namespace journeysignin

#include "tst_JourneySignIn.moc"
