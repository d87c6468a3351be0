#include "KitPrinting.h"
#include "TestRegistry.h"

#include "app/BundleImage.h"
#include "app/TovanApp.h"
#include "app/TovanAppearance.h"
#include "ui-kit/TovanWindowChrome.h"
#include "ui-kit/TovanWindowChromeMetrics.h"
#include "foundation/UserDefaults.h"
#include "platform/desktop/DesktopColorScheme.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanPalette.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>


using namespace tovan;

namespace {

// What the fake environment saw, plus the one answer it gives back. Tests that install the fake
// declare this before the TovanApp, so it is destroyed after the app and the pointer inside the
// fake stays valid.
struct Record {
    QList<QUrl> authCallbacks;
    QList<QUrl> routeURLs;
    int rootViews = 0;
    int savesBeforeQuit = 0;
    std::optional<QString> lostAtQuit; // what the environment says would be lost with a quit
};

// Holds a plain pointer to the test's Record and does not own it. The app owns the fake itself
// through a unique_ptr, so results have to live outside it to be readable for the whole test.
class FakeEnvironment : public LaunchedEnvironment {
public:
    explicit FakeEnvironment(Record* record) : m_record(record) {}
    // The label is a child of the given parent, so Qt deletes it with that parent. Its object name
    // is how a test recognises it as the page on show.
    QWidget* makeRootView(QWidget* parent) override
    {
        ++m_record->rootViews;
        auto* label = new QLabel(QStringLiteral("root view"), parent);
        label->setObjectName(QStringLiteral("fakeRootView"));
        return label;
    }
    void handleAuthCallback(const QUrl& url) override { m_record->authCallbacks.append(url); }
    void handleRouteURL(const QUrl& url) override { m_record->routeURLs.append(url); }
    // The answer is read from the Record at the moment of the call, so a test can change it
    // between two quits. An empty optional means nothing would be lost and the quit goes ahead
    // without a question.
    std::optional<QString> saveBeforeQuit() override
    {
        ++m_record->savesBeforeQuit;
        return m_record->lostAtQuit;
    }

private:
    Record* m_record;
};

// Values that load without throwing. The fake's factory ignores its argument, so no test depends
// on what they contain.
AppConfiguration validConfiguration()
{
    return {QUrl(QStringLiteral("https://p.supabase.co")), QStringLiteral("key"), QUrl(QStringLiteral("https://api.example"))};
}

// An app whose configuration is valid and whose environment is the fake; counts loads.
void useFakes(TovanApp& app, Record& record, int& loads)
{
    // The lambda keeps a reference to the caller's counter and adds one per read, which lets tests
    // prove that a second launch does not read the configuration again.
    app.setConfigurationLoader([&loads] {
        ++loads;
        return validConfiguration();
    });
    // Each call builds a new fake around the same Record, so what was recorded does not depend on
    // how long one environment lives.
    app.setEnvironmentFactory([&record](const AppConfiguration&) { return std::make_unique<FakeEnvironment>(&record); });
}

// Counts before throwing, so a failed attempt shows up in loads too. The return type is spelled
// out because a lambda without a return statement would be deduced to return void.
void useFailingConfiguration(TovanApp& app, int& loads)
{
    app.setConfigurationLoader([&loads]() -> AppConfiguration {
        ++loads;
        throw AppConfiguration::ConfigurationError::invalidURL(QStringLiteral("Railway URL"));
    });
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name. init() and cleanup() surround every row, not just every slot.
class TovanAppTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Gives each row the same start: no stored appearance, which reads as "system", no saved
    // window frame, so the window opens at its default size, and a light desktop for "system" to
    // follow.
    void init()
    {
        UserDefaults::standard().remove(appearance::kDefaultsKey);
        UserDefaults::standard().remove(TovanWindowChrome::kMainWindowFrameKey);
        DesktopColorScheme::shared().setCurrent(DesktopColorScheme::Scheme::light);
    }

    // A test may end with the palette dark. The palette is shared by the process, so it is put
    // back to light for whatever runs next.
    void cleanup()
    {
        UserDefaults::standard().remove(appearance::kDefaultsKey);
        TovanPalette::apply(ColorScheme::light);
    }

    // The numbers are the enum's values: 0 system, 1 light, 2 dark. parse() is strict about case
    // and spaces, while fromStored() turns whatever parse() refuses into system, so "Dark" gives
    // -1 in one column and 0 in the other.
    void appearanceParse_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("parsed"); // -1: none
        QTest::addColumn<int>("stored");
        QTest::newRow("system") << QStringLiteral("system") << 0 << 0;
        QTest::newRow("light") << QStringLiteral("light") << 1 << 1;
        QTest::newRow("dark") << QStringLiteral("dark") << 2 << 2;
        QTest::newRow("capital initial") << QStringLiteral("Dark") << -1 << 0;
        QTest::newRow("upper case") << QStringLiteral("LIGHT") << -1 << 0;
        QTest::newRow("padded") << QStringLiteral(" dark") << -1 << 0;
        QTest::newRow("empty") << QString() << -1 << 0;
    }

    void appearanceParse()
    {
        QFETCH(QString, raw);
        QFETCH(int, parsed);
        QFETCH(int, stored);
        const auto value = appearance::parse(raw);
        QCOMPARE(value.has_value(), parsed >= 0);
        // The round trip back to text applies just to rows that parsed; reading an empty optional
        // would be undefined.
        if (value) {
            QCOMPARE(int(*value), parsed);
            QCOMPARE(appearance::rawValue(*value), raw);
        }
        QCOMPARE(int(appearance::fromStored(raw)), stored);
    }

    // An explicit choice flips by itself, whatever is on screen: "dark" goes to "light" even when
    // light is shown. "system" has no opposite of its own, so it flips what is shown: system shown
    // dark becomes "light". "Dark" is not recognised and takes the system path.
    void appearanceToggle_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("next");
        QTest::newRow("dark to light") << QStringLiteral("dark") << int(ColorScheme::dark) << QStringLiteral("light");
        QTest::newRow("dark to light, shown light") << QStringLiteral("dark") << int(ColorScheme::light) << QStringLiteral("light");
        QTest::newRow("light to dark") << QStringLiteral("light") << int(ColorScheme::light) << QStringLiteral("dark");
        QTest::newRow("system shown dark") << QStringLiteral("system") << int(ColorScheme::dark) << QStringLiteral("light");
        QTest::newRow("system shown light") << QStringLiteral("system") << int(ColorScheme::light) << QStringLiteral("dark");
        QTest::newRow("unknown counts as system") << QStringLiteral("Dark") << int(ColorScheme::dark) << QStringLiteral("light");
    }

    void appearanceToggle()
    {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        QFETCH(QString, next);
        const auto result = appearance::toggled(appearance::fromStored(stored), ColorScheme(shown));
        QCOMPARE(appearance::rawValue(result), next);
    }

    // Follows two toggles from "system" with a dark desktop: the first stores "light", the second
    // "dark". Both are explicit choices, so after the first press the desktop no longer decides.
    void toggleFromSystemNeverReturnsToSystem()
    {
        TovanApp app;
        // The desktop changes after the app is built, so the next check covers a change made while
        // it runs and not just the state found at startup.
        DesktopColorScheme::shared().setCurrent(DesktopColorScheme::Scheme::dark);
        QCOMPARE(TovanPalette::currentScheme(), ColorScheme::dark);
        auto& setting = TovanAppearanceSetting::shared();
        QCOMPARE(setting.rawValue(), QStringLiteral("system"));
        // toggle() needs the scheme now shown, because the stored "system" does not tell which way
        // to flip.
        setting.toggle(TovanPalette::currentScheme());
        QCOMPARE(UserDefaults::standard().string(appearance::kDefaultsKey), QStringLiteral("light"));
        QCOMPARE(TovanPalette::currentScheme(), ColorScheme::light);
        setting.toggle(TovanPalette::currentScheme());
        QCOMPARE(UserDefaults::standard().string(appearance::kDefaultsKey), QStringLiteral("dark"));
        QCOMPARE(TovanPalette::currentScheme(), ColorScheme::dark);
    }

    // Stored value and desktop disagree in the rows with an explicit choice, so the result shows
    // which of them won. In the "Dark" row the desktop is light: a match that ignored case would
    // give dark, while the expected fallback to system gives light.
    void storedAppearanceDrivesThePalette_data()
    {
        using Desktop = DesktopColorScheme::Scheme;
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << QStringLiteral("light") << Desktop::dark << ColorScheme::light;
        QTest::newRow("dark") << QStringLiteral("dark") << Desktop::light << ColorScheme::dark;
        QTest::newRow("system follows the desktop") << QStringLiteral("system") << Desktop::dark << ColorScheme::dark;
        QTest::newRow("capitalised follows the desktop") << QStringLiteral("Dark") << Desktop::light << ColorScheme::light;
    }

    void storedAppearanceDrivesThePalette()
    {
        QFETCH(QString, stored);
        QFETCH(DesktopColorScheme::Scheme, desktop);
        QFETCH(ColorScheme, scheme);
        // Both inputs are set before the app exists, so this covers what its constructor reads and
        // applies.
        UserDefaults::standard().setValue(appearance::kDefaultsKey, stored);
        DesktopColorScheme::shared().setCurrent(desktop);
        TovanApp app;
        // The raw text is kept as stored even when it is not recognised: "Dark" counts as system
        // but still reads back as "Dark".
        QCOMPARE(app.appearanceRawValue(), stored);
        QCOMPARE(TovanPalette::currentScheme(), scheme);
        // Ordinary Qt widgets take their colours from the application palette, so that has to
        // follow the scheme as well as Tovan's own current scheme.
        QCOMPARE(QApplication::palette().color(QPalette::Window), TovanPalette::color(SemanticColor::windowBackground, scheme));
    }

    void desktopSchemeMapsToThePalette()
    {
        QCOMPARE(appearance::paletteScheme(DesktopColorScheme::Scheme::dark), ColorScheme::dark);
        QCOMPARE(appearance::paletteScheme(DesktopColorScheme::Scheme::light), ColorScheme::light);
    }

    // A link is an authentication callback when its scheme is tovan and its host is exactly
    // auth-callback. Case does not matter in either, and QUrl lower-cases both while parsing.
    // "tovan:auth-callback" has no "//", so the text is a path and the host is empty, which makes
    // it a route.
    void urlTargets_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("auth");
        QTest::newRow("auth callback") << QStringLiteral("tovan://auth-callback?code=abc") << true;
        QTest::newRow("capitals") << QStringLiteral("TOVAN://AUTH-CALLBACK?code=abc") << true;
        QTest::newRow("mixed case") << QStringLiteral("Tovan://Auth-Callback#access_token=x") << true;
        QTest::newRow("host only begins so") << QStringLiteral("tovan://auth-callbackx?code=1") << false;
        QTest::newRow("other scheme") << QStringLiteral("https://auth-callback/?code=1") << false;
        QTest::newRow("route link") << QStringLiteral("tovan://workspace/1F2E3D4C-0000-4000-8000-000000000001") << false;
        QTest::newRow("no host") << QStringLiteral("tovan:auth-callback") << false;
    }

    // Checks the decision on its own through targetFor(), then the delivery through a loaded app,
    // so the two cannot drift apart.
    void urlTargets()
    {
        QFETCH(QString, url);
        QFETCH(bool, auth);
        QCOMPARE(TovanApp::targetFor(QUrl(url)),
                 auth ? TovanApp::UrlTarget::authentication : TovanApp::UrlTarget::routeCoordinator);

        Record record;
        int loads = 0;
        TovanApp app;
        useFakes(app, record, loads);
        // The environment has to exist first; without it handleOpenURL() would hold the link as
        // pending instead of delivering it.
        app.loadEnvironmentIfNeeded();
        QVERIFY(app.hasEnvironment());
        app.handleOpenURL(QUrl(url));
        // The URL goes on unchanged.
        QCOMPARE(record.authCallbacks, auth ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
        // Exactly one list holds the link and the other stays empty, so no link reaches both
        // handlers.
        QCOMPARE(record.routeURLs, auth ? QList<QUrl>{} : QList<QUrl>{QUrl(url)});
    }

    // A link can arrive before anything is loaded. It is reported as pending and kept, then
    // launch() builds the environment, passes the link on and empties the slot, so it is not
    // delivered a second time.
    void authCallbackBeforeLoadIsHandedOverInTheSameLaunch()
    {
        Record record;
        int loads = 0;
        TovanApp app;
        useFakes(app, record, loads);
        const QUrl callback(QStringLiteral("tovan://auth-callback?code=abc"));
        QCOMPARE(app.handleOpenURL(callback), TovanApp::UrlTarget::pending);
        QCOMPARE(app.pendingOpenURL(), callback);
        app.launch();
        QCOMPARE(record.authCallbacks, QList<QUrl>{callback});
        QCOMPARE(app.pendingOpenURL(), std::nullopt);
    }

    void onlyTheLastEarlyLinkIsHandled()
    {
        Record record;
        int loads = 0;
        TovanApp app;
        useFakes(app, record, loads);
        app.handleOpenURL(QUrl(QStringLiteral("tovan://home")));
        app.handleOpenURL(QUrl(QStringLiteral("tovan://review")));
        app.launch();
        QCOMPARE(record.routeURLs, QList<QUrl>{QUrl(QStringLiteral("tovan://review"))});
    }

    // A failed load is remembered, so the second launch() does not call the loader again and loads
    // stays at 1. The link survives both launches because there is still no environment to take
    // it.
    void afterAFailedLoadURLsStayPending()
    {
        int loads = 0;
        TovanApp app;
        useFailingConfiguration(app, loads);
        const QUrl link(QStringLiteral("tovan://home"));
        app.handleOpenURL(link);
        app.launch();
        QCOMPARE(app.configurationError(), QStringLiteral("Tovan’s Railway URL setting is not a valid HTTPS URL."));
        QCOMPARE(app.pendingOpenURL(), link);
        app.launch();
        QCOMPARE(loads, 1);
        QCOMPARE(app.pendingOpenURL(), link);
        QVERIFY(!app.hasEnvironment());
    }

    // With no factory set, the configuration loads but no environment comes of it. That is not an
    // error: the waiting text stays, links stay pending, and another launch() does not read the
    // configuration again.
    void validConfigurationWithoutEnvironmentKeepsWaiting()
    {
        int loads = 0;
        TovanApp app;
        app.setConfigurationLoader([&loads] {
            ++loads;
            return validConfiguration();
        });
        app.showWindow();
        QCOMPARE(app.placeholderDescription(), QStringLiteral("Loading configuration…"));
        QCOMPARE(app.configurationError(), std::nullopt);
        app.launch();
        QCOMPARE(loads, 1);
        QCOMPARE(app.handleOpenURL(QUrl(QStringLiteral("tovan://home"))), TovanApp::UrlTarget::pending);
    }

    void windowShowsThePlaceholder()
    {
        int loads = 0;
        TovanApp app;
        useFailingConfiguration(app, loads);
        // Replaces the loader set on the line before, so the window shows the error for missing
        // settings, with every name from keys() in its text.
        app.setConfigurationLoader([] () -> AppConfiguration {
            throw AppConfiguration::ConfigurationError::missing(AppConfiguration::keys());
        });
        QMainWindow* window = app.showWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Workspaces"));
        // The default size holds because init() removed any saved window frame.
        QCOMPARE(window->size(), QSize(980, 680));

        auto* placeholder = window->findChild<ContentUnavailableView*>();
        QVERIFY(placeholder);
        QCOMPARE(placeholder->title(), QStringLiteral("Tovan isn’t configured"));
        QCOMPARE(placeholder->symbolName(), QStringLiteral("gear.badge.xmark"));
        QCOMPARE(placeholder->description(),
                 QStringLiteral("Tovan needs local development configuration for SUPABASE_URL, SUPABASE_PUBLISHABLE_KEY, "
                                "RAILWAY_BASE_URL. Set them as environment variables or add the public client values "
                                "to the compiled-in configuration."));
        // Plain text keeps angle brackets in a title or description from being read as markup. The
        // symbol label shows a picture, so it keeps Qt's default format.
        for (auto* label : placeholder->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), label->objectName() == QLatin1String("symbol") ? Qt::AutoText : Qt::PlainText);
        QVERIFY(!placeholder->findChild<QLabel*>(QStringLiteral("symbol"))->pixmap().isNull());

        auto* frame = window->findChild<QWidget*>(QStringLiteral("placeholderFrame"));
        QVERIFY(frame);
        // The minimum includes the 40 pixel margins: at 620 by 440 the placeholder itself has 540
        // by 360 left.
        QCOMPARE(frame->minimumSize(), QSize(620, 440));
        QCOMPARE(frame->layout()->contentsMargins(), QMargins(40, 40, 40, 40));
        QCOMPARE(frame->layout()->itemAt(0)->widget(), placeholder);
        QCOMPARE(placeholder->geometry(), frame->rect().marginsRemoved(QMargins(40, 40, 40, 40)));
        // Masked because the alignment may carry a vertical flag as well.
        QCOMPARE(placeholder->findChild<QLabel*>(QStringLiteral("title"))->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        // The frame's minimum width has to carry through to the window, or the window could be
        // made narrower than its content.
        QVERIFY(window->minimumSizeHint().width() >= 620);

        // The two update commands, present; an unconfigured build (the default) leaves both disabled.
        const QList<QAction*> menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus.first()->text(), QStringLiteral("&File"));
        QCOMPARE(menus.first()->menu()->actions(), QList<QAction*>{app.quitAction()});
        QCOMPARE(menus.last()->text(), QStringLiteral("&Help"));
        const QList<QAction*> items = menus.last()->menu()->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)->text(), QStringLiteral("Check for Updates…"));
        QCOMPARE(items.at(1)->text(), QStringLiteral("Automatically Check for Updates"));
        QCOMPARE(items.at(0), app.checkForUpdatesAction());
        QCOMPARE(items.at(1), app.automaticallyCheckForUpdatesAction());
        QVERIFY(!items.at(0)->isEnabled());
        QVERIFY(!items.at(1)->isEnabled());
        QVERIFY(items.at(1)->isCheckable());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(!QApplication::windowIcon().isNull());
    }

    // The desktop's Quit: Ctrl+Q in the File menu, from the main window or any other of Tovan's
    // windows; with no window manager it is the only way out.
    // The menu bar is drawn from the palette, not from the kit's colours: it must turn with the
    // scheme whichever way the scheme is switched while the window is shown.
    void theMenuBarFollowsTheScheme_data()
    {
        QTest::addColumn<bool>("throughTheSetting");
        QTest::newRow("the appearance setting (cross-faded)") << true;
        QTest::newRow("the palette alone") << false;
    }

    // Both rows must end with the same menu bar colours: one changes the stored setting, the other
    // applies the palette directly and leaves the setting alone.
    void theMenuBarFollowsTheScheme()
    {
        QFETCH(bool, throughTheSetting);
        int loads = 0;
        TovanApp app;
        useFailingConfiguration(app, loads);
        QMainWindow* window = app.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Reads the palette anew on each call, so the same lambda serves before and after the
        // switch.
        const auto menuBarInk = [&] { return window->menuBar()->palette().color(QPalette::WindowText); };
        QCOMPARE(menuBarInk(), QApplication::palette().color(QPalette::WindowText));
        if (throughTheSetting)
            TovanAppearanceSetting::shared().setRawValue(QStringLiteral("dark"));
        else
            TovanPalette::apply(ColorScheme::dark);
        QCOMPARE(TovanPalette::currentScheme(), ColorScheme::dark);
        // Lets queued events run before the menu bar's colours are read.
        QCoreApplication::processEvents();
        QCOMPARE(menuBarInk(), TovanPalette::palette(ColorScheme::dark).color(QPalette::WindowText));
        QCOMPARE(window->menuBar()->palette().color(QPalette::Window), TovanPalette::textBackground());
        // The setting is shared by the process and outlives this app, so it is turned back to
        // light here.
        TovanAppearanceSetting::shared().setRawValue(QStringLiteral("light"));
        window->close();
    }

    void ctrlQQuits()
    {
        int loads = 0;
        TovanApp app;
        useFailingConfiguration(app, loads);
        int quits = 0;
        // This handler just counts, so a key press ends nothing and the shortcut can be tried
        // again from a second window.
        app.setQuitHandler([&quits] { ++quits; });
        QMainWindow* window = app.showWindow();
        QCOMPARE(app.quitAction()->text(), QStringLiteral("&Quit"));
        QCOMPARE(app.quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // Qt matches shortcuts against the active window, so the key is sent after activation has
        // been confirmed.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 1);
        // A top-level window with no parent and no menu of its own: the shortcut has to work
        // across the application, not just in the window that holds the File menu.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTest::keyClick(&other, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 2);
    }

    // The quit path itself closes the windows, the main one included.
    void quitClosesTheWindows()
    {
        int loads = 0;
        TovanApp app;
        useFailingConfiguration(app, loads);
        // A window may be deleted once it closes. QPointer turns null when that happens, so the
        // check accepts either a deleted window or a hidden one.
        QPointer<QMainWindow> window = app.showWindow();
        app.quitAction()->trigger();
        QVERIFY(!window || !window->isVisible());
    }

    // What the environment could not save is told as the window closes, before anything goes: the
    // learner may keep Tovan open (to copy the text, to free the disk) or quit and lose it.
    void aQuitThatWouldLoseTextAsksFirst()
    {
        Record record;
        int loads = 0;
        TovanApp app;
        useFakes(app, record, loads);
        record.lostAtQuit = QStringLiteral("What you typed lasts only until Tovan quits.");
        QPointer<QMainWindow> window = app.showWindow();
        // Looked up at each use, because the box goes away once answered and a stored pointer
        // would dangle. The cast of a null pointer is null, so this also tells whether a question
        // is up.
        const auto question = [&app]() -> QMessageBox* { return qobject_cast<QMessageBox*>(app.quitWarning()); };
        const auto click = [&question](const QString& label) {
            for (QAbstractButton* button : question()->buttons())
                if (button->text() == label)
                    button->click();
        };

        // The save runs first, and its answer decides: text to lose means the question appears and
        // the window stays.
        app.quitAction()->trigger();
        QCOMPARE(record.savesBeforeQuit, 1);
        QVERIFY(window && window->isVisible());
        QVERIFY(question() && question()->isVisible());
        QCOMPARE(question()->text(), *record.lostAtQuit);
        QCOMPARE(question()->defaultButton()->text(), TovanApp::kKeepOpen);
        app.quitAction()->trigger(); // asked again while the question is up: the same question
        QCOMPARE(record.savesBeforeQuit, 1);
        click(TovanApp::kKeepOpen);
        // Polled, since the box may need the event loop to go away.
        QTRY_VERIFY(!question());
        QVERIFY(window && window->isVisible());

        window->close(); // the window's own close button asks as well
        // Keeping Tovan open ends that attempt, so the next close saves again and asks anew; the
        // answer is not remembered.
        QCOMPARE(record.savesBeforeQuit, 2);
        QVERIFY(window && window->isVisible());
        click(TovanApp::kQuitAnyway);
        QTRY_VERIFY(!window || !window->isVisible());

        // Nothing to lose: the window closes without a question.
        record.lostAtQuit.reset();
        window = app.showWindow();
        app.quitAction()->trigger();
        QVERIFY(!window || !window->isVisible());
        QVERIFY(!question());
        // The save still runs when there is nothing to ask about, so the third attempt is counted
        // too.
        QCOMPARE(record.savesBeforeQuit, 3);
    }

    // The question asked by Ctrl+Q shows the keyboard where it stands: Keep Tovan Open ringed, as a
    // sheet opened by a key rings its first control; asked after a click, it has focus plainly.
    void aQuitQuestionShowsWhereTheKeyboardStands_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("Ctrl+Q") << true;
        QTest::newRow("after a click") << false;
    }
    void aQuitQuestionShowsWhereTheKeyboardStands()
    {
        QFETCH(bool, byKeyboard);
        Record record;
        int loads = 0;
        TovanApp app;
        useFakes(app, record, loads);
        record.lostAtQuit = QStringLiteral("What you typed lasts only until Tovan quits.");
        // The handler closes the window, which leads both rows through the same question raised on
        // closing.
        app.setQuitHandler([&app] { app.window()->close(); });
        QPointer<QMainWindow> window = app.showWindow();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (byKeyboard) {
            QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        } else {
            // A real click first makes the mouse the last input used, and the action is then
            // triggered without a key. That is the difference from the Ctrl+Q row.
            QTest::mouseClick(window->centralWidget(), Qt::LeftButton);
            app.quitAction()->trigger();
        }
        auto* question = qobject_cast<QMessageBox*>(app.quitWarning());
        QVERIFY(question);
        QVERIFY(QTest::qWaitForWindowActive(question));
        // Focus can settle a moment after the box becomes active, so this is polled before the
        // ring is checked.
        QTRY_COMPARE(QApplication::focusWidget(), question->defaultButton());
        QCOMPARE(question->defaultButton()->text(), TovanApp::kKeepOpen);
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), byKeyboard ? question->defaultButton() : nullptr);
        // Escape counts as keeping Tovan open: the box goes and the window stays.
        QTest::keyClick(question, Qt::Key_Escape);
        QTRY_VERIFY(!app.quitWarning());
        QVERIFY(window && window->isVisible());
        // The Record still reports text to lose, so this close asks again. Choosing to quit anyway
        // lets the window go before the test ends.
        window->close();
        QVERIFY(app.quitWarning());
        question = qobject_cast<QMessageBox*>(app.quitWarning());
        for (QAbstractButton* button : question->buttons())
            if (button->text() == TovanApp::kQuitAnyway)
                button->click();
        QTRY_VERIFY(!window || !window->isVisible());
    }

    void loadingTextBeforeTheLaunchRuns()
    {
        TovanApp app;
        int loads = 0;
        useFailingConfiguration(app, loads);
        QVERIFY(app.placeholderDescription().isEmpty());
        QMainWindow* window = app.showWindow();
        // The launch ran during showWindow; the error replaced the waiting text.
        QCOMPARE(app.placeholderDescription(), QStringLiteral("Tovan’s Railway URL setting is not a valid HTTPS URL."));
        QVERIFY(window);
        // By now the error has replaced the waiting text in the window, so that text is checked on
        // a separate view made from the same constants.
        ContentUnavailableView view(TovanApp::kPlaceholderTitle, TovanApp::kPlaceholderSymbol, TovanApp::kLoadingConfiguration);
        QCOMPARE(view.description(), QStringLiteral("Loading configuration…"));
    }

    // Once the environment is built, its root view becomes the current page of the stack, and it
    // is asked for one view, not one per step of the launch.
    void environmentReplacesThePlaceholder()
    {
        Record record;
        int loads = 0;
        TovanApp app;
        useFakes(app, record, loads);
        QMainWindow* window = app.showWindow();
        auto* stack = window->findChild<QStackedWidget*>(QStringLiteral("rootContent"));
        QVERIFY(stack);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("fakeRootView"));
        QCOMPARE(record.rootViews, 1);
    }

    void reopeningTheWindowRunsTheLaunchAgain()
    {
        int loads = 0;
        TovanApp app;
        useFailingConfiguration(app, loads);
        QPointer<QMainWindow> first = app.showWindow();
        QCOMPARE(loads, 1);
        const QUrl link(QStringLiteral("tovan://home"));
        first->close();
        // Closing must delete the window, not just hide it, so that the next showWindow() builds a
        // new one.
        QTRY_VERIFY(first.isNull());
        // The icon belongs to the process and was possibly set by an earlier window. Clearing it
        // shows that the second window sets it again.
        QApplication::setWindowIcon(QIcon());
        app.handleOpenURL(link);

        Record record;
        // This loader would succeed, yet loads stays at 1 and the old error stays on show: the
        // outcome of the first load holds for the life of the app, even across a reopened window.
        app.setConfigurationLoader([&loads]() -> AppConfiguration {
            ++loads;
            return validConfiguration();
        });
        QMainWindow* second = app.showWindow();
        QVERIFY(second);
        // The icon (seven sizes decoded) waits for the window's first frame.
        QVERIFY(QApplication::windowIcon().isNull());
        QVERIFY(QTest::qWaitForWindowExposed(second));
        QTRY_VERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(QApplication::windowIcon().availableSizes().size(), int(std::size(applicationIconSizes)));
        QCOMPARE(loads, 1);
        // Still failed: the kept URL is taken, handled and kept again.
        QCOMPARE(app.pendingOpenURL(), link);
        QCOMPARE(app.placeholderDescription(), QStringLiteral("Tovan’s Railway URL setting is not a valid HTTPS URL."));
    }

    // A link kept through a closed window is delivered once an environment can be built. The
    // second showWindow() uses the configuration loaded the first time, so loads stays at 1, and
    // hands the callback to the new environment.
    void reopenedWindowHandlesAKeptURLOnceConfigured()
    {
        Record record;
        int loads = 0;
        TovanApp app;
        app.setConfigurationLoader([&loads] {
            ++loads;
            return validConfiguration();
        });
        QPointer<QMainWindow> first = app.showWindow(); // valid, but nothing builds the environment yet
        app.handleOpenURL(QUrl(QStringLiteral("tovan://auth-callback?code=1")));
        first->close();
        QTRY_VERIFY(first.isNull());
        app.setEnvironmentFactory([&record](const AppConfiguration&) { return std::make_unique<FakeEnvironment>(&record); });
        app.showWindow();
        QCOMPARE(loads, 1);
        QCOMPARE(record.authCallbacks, QList<QUrl>{QUrl(QStringLiteral("tovan://auth-callback?code=1"))});
    }

    // Checks that the source is scaled up from 100 to the icon's 1024 pixels and leaves a clear
    // border on all four sides.
    void applicationIconInsetsTheImage()
    {
        const QImage brand = bundleImage(QStringLiteral("TovanBrandIcon"));
        QVERIFY(!brand.isNull());
        // An unknown name gives a null image, which callers can test for.
        QVERIFY(bundleImage(QStringLiteral("NoSuchImage")).isNull());
        QImage red(100, 100, QImage::Format_ARGB32);
        red.fill(Qt::red);
        const QImage icon = applicationIconImage(red);
        QCOMPARE(icon.size(), QSize(1024, 1024));
        // 2 % of 1024 = 20.48: transparent outside, painted inside.
        QCOMPARE(qAlpha(icon.pixel(10, 512)), 0);
        QCOMPARE(qAlpha(icon.pixel(512, 10)), 0);
        QCOMPARE(qAlpha(icon.pixel(1013, 512)), 0);
        QCOMPARE(qAlpha(icon.pixel(512, 1013)), 0);
        // The painted area runs from 20.48 to 1003.52, so 22 and 1001 lie inside and 10 and 1013
        // outside. The samples keep clear of pixels 20 and 1003, where the edge falls within a
        // pixel and may be blended.
        QCOMPARE(QColor(icon.pixel(22, 512)), QColor(Qt::red));
        QCOMPARE(QColor(icon.pixel(1001, 1001)), QColor(Qt::red));
        // A null source still gives a full canvas, just with nothing painted on it.
        QCOMPARE(qAlpha(applicationIconImage(QImage()).pixel(512, 512)), 0);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it;
// without that its meta-object would be undefined when linking.
TOVAN_TEST(TovanAppTest)
#include "tst_TovanApp.moc"
