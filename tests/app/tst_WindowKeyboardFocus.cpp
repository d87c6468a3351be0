#include "HelperProcess.h"
#include "TestRegistry.h"

#include "app/AppConfiguration.h"
#include "app/TovanApp.h"
#include "sources/view/YouTubePlayerModule.h"
#include "ui-kit/WindowKeyboardFocus.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tovan;

namespace windowkeyboardfocus {

// Set in the environment of the run under a bare X server that the test below starts.
constexpr const char* kProbe = "TOVAN_WINDOW_FOCUS_PROBE";

// Counts the native windows a widget is given.
class NativeWindowCount : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange)
            ++count;
        return false;
    }
};

// A window of its own over the main window with a field in it, as an export sheet is.
QDialog* sheetOver(QWidget* window)
{
    auto* sheet = new QDialog(window, Qt::Dialog);
    sheet->setWindowModality(Qt::NonModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(sheet);
    auto* field = new QLineEdit(sheet);
    field->setObjectName(QStringLiteral("sheetField"));
    column->addWidget(field);
    column->addWidget(new QLineEdit(sheet));
    sheet->resize(360, 240);
    return sheet;
}

} // namespace windowkeyboardfocus

// Which windows ask for the keyboard when they are shown, and that each one has it under an X
// server without a window manager.
class WindowKeyboardFocusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whichWindowsTakeTheKeyboard_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("showWithoutActivating");
        QTest::addColumn<bool>("takes");
        QTest::newRow("a main window") << int(Qt::Window) << false << true;
        QTest::newRow("a dialog (an export sheet)") << int(Qt::Dialog) << false << true;
        QTest::newRow("a sheet") << int(Qt::Sheet | Qt::FramelessWindowHint) << false << true;
        QTest::newRow("a menu") << int(Qt::Popup) << false << false;
        QTest::newRow("a tooltip") << int(Qt::ToolTip) << false << false;
        QTest::newRow("a floating panel that takes no focus")
            << int(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) << false << false;
        QTest::newRow("a panel shown without activating") << int(Qt::Tool) << true << false;
        QTest::newRow("past the window manager") << int(Qt::Window | Qt::X11BypassWindowManagerHint) << false << false;
    }
    void whichWindowsTakeTheKeyboard()
    {
        QFETCH(int, flags);
        QFETCH(bool, showWithoutActivating);
        QFETCH(bool, takes);
        QWidget window(nullptr, Qt::WindowFlags(flags));
        window.setAttribute(Qt::WA_ShowWithoutActivating, showWithoutActivating);
        QCOMPARE(WindowKeyboardFocus::takesFocusWhenShown(window), takes);
        // A widget inside a window is never asked.
        QWidget inside(&window);
        QVERIFY(!WindowKeyboardFocus::takesFocusWhenShown(inside));
    }

    // The probe below, run under Xvfb with no window manager at all: what a learner meets on a
    // bare X server or in a kiosk session.
    void withoutAWindowManagerEachWindowTakesTheKeyboard()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed");
        test::HelperProcess server;
        const QString display = test::startXvfb(server);
        QVERIFY2(!display.isEmpty(), "Xvfb gave no display");
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QString::fromLatin1(windowkeyboardfocus::kProbe), QStringLiteral("1"));
        // Under the leak checker: on a real X display the web engine loads a GL driver that is
        // unloaded before the check, so what it keeps reads as leaks of an unknown module, which no
        // suppression can name. The other tests here check the same code for leaks offscreen.
        if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("WindowKeyboardFocusXcbProbe")});
        QVERIFY(probe.waitForStarted());
        const bool ended = probe.waitForFinished(120000);
        const QByteArray output = probe.readAll();
        QVERIFY2(ended, output.constData());
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("Totals: ") && !output.contains(", 0 passed"), output.constData());
    }
};

// Runs only on the X server the test above starts: every window shown takes the keyboard, with no
// click and no window manager to give it.
class WindowKeyboardFocusXcbProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theMainWindowAndASheetTakeTheKeyboard()
    {
        using namespace windowkeyboardfocus;
        if (qEnvironmentVariableIsEmpty(kProbe))
            QSKIP("run by WindowKeyboardFocusTest under Xvfb");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TovanApp app;
        app.setConfigurationLoader([] { return AppConfiguration::load(AppBundle{QString(), {}}, {}); });
        QMainWindow* window = app.showWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // No click: the window has the keyboard as it appears.
        QVERIFY(QTest::qWaitForWindowActive(window, 5000));

        QDialog* sheet = sheetOver(window);
        auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("sheetField"));
        sheet->show();
        QVERIFY(QTest::qWaitForWindowActive(sheet, 5000));
        // The keys go to the sheet, not to the window behind it.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));

        // A menu takes the keyboard by its own grab and gives it back.
        auto* menu = new QMenu(sheet); // goes with the sheet
        menu->addAction(QStringLiteral("One"));
        menu->popup(sheet->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        menu->close();
        QTRY_VERIFY(QApplication::activeWindow() == sheet);

        sheet->close();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == window, 5000);
    }

    // The video player's web view replaces the window's native window; the new one has the
    // keyboard again, so keys do not fall to nowhere after a video is opened.
    void aReplacedNativeWindowTakesTheKeyboardBack()
    {
        using namespace windowkeyboardfocus;
        if (qEnvironmentVariableIsEmpty(kProbe))
            QSKIP("run by WindowKeyboardFocusTest under Xvfb");
        WindowKeyboardFocus::install();
        YouTubePlayerFactory* factory = youTubePlayerModule::factory();
        const std::optional<YouTubePlayerSettings> settings = youTubePlayerModule::defaultSettings();
        if (!factory || !settings)
            QSKIP("the video player module is not there");
        QMainWindow window;
        window.resize(800, 600);
        NativeWindowCount natives;
        window.installEventFilter(&natives);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, 5000));
        const int before = natives.count;
        std::unique_ptr<YouTubePlayer> player(factory->makePlayer(*settings, {}, &window));
        window.setCentralWidget(player->widget());
        player->widget()->show();
        if (!QTest::qWaitFor([&] { return natives.count > before; }, 5000))
            QSKIP("the web view kept the window's native window here");
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == window.windowHandle(), 5000);
        player.release(); // the window owns the widget, which tears the player down with it
    }
};

TOVAN_TEST(WindowKeyboardFocusTest)
TOVAN_TEST(WindowKeyboardFocusXcbProbe)
#include "tst_WindowKeyboardFocus.moc"
