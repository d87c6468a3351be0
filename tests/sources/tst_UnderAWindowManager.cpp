#include "FakeSourceRepository.h"
#include "HelperProcess.h"
#include "ManualClock.h"
#include "TestRegistry.h"
#include "XServerPointer.h"
#include "XServerQueries.h"

#include "app/UnopenedLinkNotice.h"
#include "platform/desktop/ExternalLinks.h"
#include "platform/desktop/WindowForward.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/view/SourceUploadView.h"
#include "sources/view/WorkspaceSourcePreview.h"
#include "sources/view/YouTubeSourceReader.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/DestructiveDeleteConfirmationView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanCreationPopup.h"
#include "ui-kit/WindowKeyboardFocus.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <sys/stat.h>

#include <functional>
#include <memory>

using namespace tovan;

namespace underawindowmanager {

// Set in the environment of the run under the X server and window manager the test below starts.
constexpr const char* kProbe = "TOVAN_WINDOW_MANAGER_PROBE";

using test::xserver::aWindowIsFramedWithin;
using test::xserver::aWindowManagerRuns;
using test::xserver::connection;

// Where the X server has a window's top-left corner: what the learner sees, whatever Qt believes.
QPoint onScreen(const QWidget* window)
{
    const QRect drawn = test::xserver::rectOnScreen(xcb_window_t(window->winId()));
    return drawn.isNull() ? QPoint(-1, -1) : drawn.topLeft();
}

// Once the window manager has framed a window shown after everything the test did, it has also
// handled all that came before (the file dialog's close, the sheet's new size).
bool windowManagerCaughtUp()
{
    const bool framed = aWindowIsFramedWithin(test::tryPatienceMs);
    free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
    QCoreApplication::processEvents();
    return framed;
}

// The desktop's file dialog as "Add sources" opens it, drawn by Qt, shown over the sheet and framed
// by the window manager; false when it never came.
bool shownAsTheSheetOpensIt(QFileDialog& dialog)
{
    SourceUploadView::configureChooser(dialog);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.show();
    return QTest::qWaitForWindowExposed(&dialog, test::tryPatienceMs) && windowManagerCaughtUp();
}

// A sheet or dialog stands over its window: centred across it, its middle over the window's
// content, where Qt and the screen agree.
QString placementFault(const QWidget* sheet, const QWidget* window)
{
    using namespace test::xserver;
    // Both as the X server has them: the window's content, and the sheet's frame (the window
    // manager's, or the sheet itself where it has none).
    const QRect host = rectOnScreen(xcb_window_t(window->winId()));
    const xcb_window_t frameWindow = frameOf(xcb_window_t(sheet->winId()));
    const QRect frame = rectOnScreen(frameWindow);
    // Qt places what the window opens (a file dialog, a menu) and tells a screen reader where its
    // controls are from where it believes the window is.
    const QPoint believed = sheet->mapToGlobal(QPoint(0, 0));
    if (onScreen(sheet) != believed || believed != sheet->geometry().topLeft())
        return QStringLiteral("%1 is drawn at (%2,%3) but believes it is at (%4,%5)")
            .arg(sheet->windowTitle())
            .arg(onScreen(sheet).x())
            .arg(onScreen(sheet).y())
            .arg(believed.x())
            .arg(believed.y());
    if (!isViewable(frameWindow))
        return QStringLiteral("%1 is not shown").arg(sheet->windowTitle());
    if (!host.contains(frame.center()) || std::abs(frame.center().x() - host.center().x()) > 2)
        return QStringLiteral("%1 stands at (%2,%3 %4x%5), not over its window at (%6,%7 %8x%9)")
            .arg(sheet->windowTitle())
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(host.x())
            .arg(host.y())
            .arg(host.width())
            .arg(host.height());
    return {};
}

// What a screen reader is told of a control's place: its screen rectangle, where it is drawn.
QString accessibleRectFault(QWidget* control)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    const QRect told = face ? face->rect() : QRect();
    const QRect drawn(onScreen(control->window()) + control->mapTo(control->window(), QPoint(0, 0)), control->size());
    if (told == drawn)
        return {};
    return QStringLiteral("\"%1\" is told at (%2,%3) but drawn at (%4,%5)")
        .arg(face ? face->text(QAccessible::Name) : QString())
        .arg(told.x())
        .arg(told.y())
        .arg(drawn.x())
        .arg(drawn.y());
}

// The fault `check` finds once what it looks at has settled: on a busy machine the window manager
// frames, places and sizes a window long after Qt showed it (a sheet still 1x1 where it first
// stood), so the check is asked again until it finds none, and the fault it found last is told
// when that never comes.
QString settledFault(const std::function<QString()>& check)
{
    QString fault;
    const bool settled = QTest::qWaitFor([&] {
        fault = check();
        return fault.isEmpty();
    }, test::tryPatienceMs);
    return settled ? QString() : fault;
}

// The colour the X server shows at a point of the screen.
QColor screenColorAt(QPoint at)
{
    xcb_connection_t* c = connection();
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, test::xserver::rootWindow(), int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u), nullptr);
    QColor color;
    if (image && xcb_get_image_data_length(image) >= 4) {
        const uint8_t* bgrx = xcb_get_image_data(image);
        color = QColor(bgrx[2], bgrx[1], bgrx[0]);
    }
    free(image);
    return color;
}

// Where the X server draws a point of a widget.
QPoint drawnAt(const QWidget* widget, QPoint local)
{
    return onScreen(widget->window()) + widget->mapTo(widget->window(), local);
}

// The ICCCM state the window manager gives a window: 1 normal, 3 iconic (minimised); 0 without one.
quint32 wmState(const QWidget* window)
{
    xcb_connection_t* c = connection();
    const xcb_atom_t state = test::xserver::atom(QByteArrayLiteral("WM_STATE"));
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, xcb_window_t(window->winId()), state, state, 0, 2), nullptr);
    quint32 value = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const quint32*>(xcb_get_property_value(reply));
    free(reply);
    return value;
}

// Asks the window manager to minimise a window, as its title bar's button or a taskbar does.
void minimiseThroughTheWindowManager(const QWidget* window)
{
    xcb_connection_t* c = connection();
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = test::xserver::atom(QByteArrayLiteral("WM_CHANGE_STATE"));
    event.data.data32[0] = 3; // IconicState
    xcb_send_event(c, 0, test::xserver::rootWindow(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

QString settledPlacementFault(const QWidget* sheet, const QWidget* window)
{
    return settledFault([=] { return placementFault(sheet, window); });
}

QString settledAccessibleRectFault(QWidget* control)
{
    return settledFault([=] { return accessibleRectFault(control); });
}

} // namespace underawindowmanager

// On a real desktop, under a window manager that frames and places windows itself (openbox): sheets
// and dialogs stand over the window they belong to, a screen reader is told where they are drawn,
// and a link the desktop finds no browser for is told about.
class UnderAWindowManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onARealDesktop()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed (scripts/bootstrap installs it)");
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        QVERIFY2(!openbox.isEmpty(), "the window manager is missing (scripts/bootstrap installs openbox)");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(QString::fromLatin1(name));
        // The window manager reads no configuration of the user's.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));

        test::HelperProcess server;
        const QString display = test::startXvfb(server, environment);
        QVERIFY2(!display.isEmpty(), "Xvfb gave no display");
        environment.insert(QStringLiteral("DISPLAY"), display);
        test::HelperProcess manager;
        manager.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY(manager.start(openbox, {QStringLiteral("--sm-disable")}, environment));

        // A desktop whose xdg-open finds no browser, as one without any set up: it says so by its exit.
        const QString bin = home.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QFile xdgOpen(bin + QStringLiteral("/xdg-open"));
        QVERIFY(xdgOpen.open(QIODevice::WriteOnly));
        xdgOpen.write("#!/bin/sh\necho \"$1\" >> \"$TOVAN_XDG_OPEN_LOG\"\necho 'xdg-open: no method available' >&2\nexit 3\n");
        xdgOpen.close();
        QVERIFY(xdgOpen.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // A browser named by $BROWSER that opens nothing, as the demo's does: it says so the same way.
        QFile demo(bin + QStringLiteral("/demo-browser"));
        QVERIFY(demo.open(QIODevice::WriteOnly));
        demo.write("#!/bin/sh\necho \"$1\" >> \"$TOVAN_XDG_OPEN_LOG.demo\"\necho \"Open this link in a browser: $1\"\nexit 3\n");
        demo.close();
        QVERIFY(demo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // A $BROWSER that fails as most programs do, with status 1.
        QFile failing(bin + QStringLiteral("/failing-browser"));
        QVERIFY(failing.open(QIODevice::WriteOnly));
        failing.write("#!/bin/sh\necho \"$1\" >> \"$TOVAN_XDG_OPEN_LOG.failing\"\necho 'cannot open display' >&2\nexit 1\n");
        failing.close();
        QVERIFY(failing.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        test::HelperProcess probe;
        QProcessEnvironment onDisplay = environment;
        onDisplay.insert(QStringLiteral("PATH"), bin + u':' + environment.value(QStringLiteral("PATH")));
        onDisplay.insert(QStringLiteral("TOVAN_XDG_OPEN_LOG"), home.filePath(QStringLiteral("xdg-open.log")));
        for (const char* name : {"BROWSER", "DEFAULT_BROWSER"})
            onDisplay.remove(QString::fromLatin1(name));
        onDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        onDisplay.insert(QString::fromLatin1(underawindowmanager::kProbe), QStringLiteral("1"));
        probe.process.setProcessChannelMode(QProcess::MergedChannels);
        QVERIFY(probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("UnderAWindowManagerProbe")},
                            onDisplay));
        // Every wait of the probe is patient: on a busy machine its run takes minutes.
        const bool ended = probe.process.waitForFinished(15 * 60 * 1000);
        const QByteArray output = probe.process.readAll();
        // The probe's failures, each with its place: a whole run is longer than a message holds.
        QByteArray failures;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("FAIL!") || line.trimmed().startsWith("Loc:"))
                failures += line + '\n';
        QVERIFY2(ended, output.constData());
        QVERIFY2(probe.process.exitStatus() == QProcess::NormalExit && probe.process.exitCode() == 0,
                 (failures.isEmpty() ? output : failures).constData());
        QVERIFY2(output.contains("Totals: ") && !output.contains(", 0 passed") && !output.contains("SKIP"),
                 output.constData());
    }
};

// Runs only under the X server and window manager the test above starts.
class UnderAWindowManagerProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        using namespace underawindowmanager;
        if (qEnvironmentVariableIsEmpty(kProbe))
            QSKIP("run by UnderAWindowManagerTest under Xvfb and openbox");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(connection());
        QTRY_VERIFY_WITH_TIMEOUT(aWindowManagerRuns(), 20000);
        QVERIFY2(test::xserver::aWindowFramedSoon(), "the window manager framed no window in a minute");
    }

    void init()
    {
        m_window = std::make_unique<QMainWindow>();
        m_window->setWindowTitle(QStringLiteral("Tovan"));
        m_window->menuBar()->addMenu(QStringLiteral("File"));
        m_window->setCentralWidget(new QWidget);
        m_window->resize(1100, 720);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), test::tryPatienceMs));
        // Framed by the window manager.
        const auto id = xcb_window_t(m_window->winId());
        QTRY_VERIFY_WITH_TIMEOUT(test::xserver::frameOf(id) != id, 20000);
    }
    void cleanup() { m_window.reset(); }

    // The "Add sources" sheet: shown, after the file dialog it opens closes, and after a refused
    // pipe makes it taller.
    void theUploadSheetStaysOverItsWindow()
    {
        using namespace underawindowmanager;
        test::ManualClock clock;
        BackgroundActivityManager activities{std::nullopt, std::nullopt, clock};
        auto repository = std::make_shared<test::FakeSourceRepository>();
        auto model = SourceUploadModel::make(QUuid::createUuid(), repository, &activities);
        QTemporaryDir folder;
        const QString pipe = folder.filePath(QStringLiteral("notes.pdf"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        auto* sheet = new SourceUploadView(model, {}, m_window->centralWidget());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QString dialogFault;
        QList<QUrl> chosen;
        sheet->setFileChooser([&](QWidget* parent) {
            QFileDialog dialog(parent);
            if (!shownAsTheSheetOpensIt(dialog))
                dialogFault = QStringLiteral("the file dialog never showed");
            else if (const QString fault = settledPlacementFault(&dialog, m_window.get()); !fault.isEmpty())
                dialogFault = fault;
            dialog.reject();
            return chosen;
        });
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet, test::tryPatienceMs));
        QVERIFY(windowManagerCaughtUp());
        QString fault = settledPlacementFault(sheet, m_window.get());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const auto drawnAt = [&] { return test::xserver::rectOnScreen(test::xserver::frameOf(xcb_window_t(sheet->winId()))).topLeft(); };
        const QPoint shownAt = drawnAt();

        sheet->browseButton()->click();
        QVERIFY2(dialogFault.isEmpty(), qPrintable(dialogFault));
        QVERIFY(windowManagerCaughtUp());
        fault = settledPlacementFault(sheet, m_window.get());
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("after the file dialog: ") + fault));
        QCOMPARE(drawnAt(), shownAt);
        fault = settledAccessibleRectFault(sheet->closeButton());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        chosen = {QUrl::fromLocalFile(pipe)};
        sheet->browseButton()->click();
        QTRY_VERIFY(sheet->validationLabel()->isVisible());
        QVERIFY(windowManagerCaughtUp());
        fault = settledPlacementFault(sheet, m_window.get());
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("after a refused pipe: ") + fault));
        fault = settledAccessibleRectFault(sheet->closeButton());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // Shown again after its window moved: over the window where it now is.
        sheet->hide();
        m_window->move(m_window->pos() + QPoint(60, 40));
        QVERIFY(windowManagerCaughtUp());
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet, test::tryPatienceMs));
        QVERIFY(windowManagerCaughtUp());
        fault = settledPlacementFault(sheet, m_window.get());
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("shown again: ") + fault));
        sheet->close();
    }

    // "Add sources" and the file dialog it opens are drawn by the X server as soon as each is shown
    // and the window manager has framed it: their own fill where they stand, never a black or
    // unpainted body, also the sheet beneath the dialog.
    void theUploadSheetAndItsFileDialogAreDrawnWhenShown()
    {
        using namespace underawindowmanager;
        test::ManualClock clock;
        BackgroundActivityManager activities{std::nullopt, std::nullopt, clock};
        auto repository = std::make_shared<test::FakeSourceRepository>();
        auto model = SourceUploadModel::make(QUuid::createUuid(), repository, &activities);
        // A page of a colour no sheet has: a sheet left undrawn shows it (or black), never its fill.
        QWidget* page = m_window->centralWidget();
        QPalette look = page->palette();
        look.setColor(QPalette::Window, QColor(20, 60, 140));
        page->setPalette(look);
        page->setAutoFillBackground(true);
        auto* sheet = new SourceUploadView(model, {}, page);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // A point of the sheet's margin, and of the dialog's, where each shows only its own fill.
        // `over`: a window that may lie over this one; the point is taken beside it.
        const auto fillFault = [](const QWidget* window, const QWidget* over = nullptr) {
            QPoint at = onScreen(window) + QPoint(8, window->height() / 2);
            if (over) {
                const QRect covered = test::xserver::rectOnScreen(xcb_window_t(over->winId())).adjusted(-40, -40, 40, 40);
                for (int y = 8; y < window->height() - 8 && covered.contains(at); y += 8)
                    for (const int x : {8, window->width() - 9})
                        if (const QPoint p = onScreen(window) + QPoint(x, y); !covered.contains(p))
                            at = p;
                if (covered.contains(at))
                    return QString();
            }
            const QColor fill = window->palette().color(QPalette::Window);
            const QColor shown = screenColorAt(at);
            const int off = std::abs(shown.red() - fill.red()) + std::abs(shown.green() - fill.green())
                            + std::abs(shown.blue() - fill.blue());
            return off <= 6 ? QString()
                            : QStringLiteral("%1 shows %2 where its fill %3 belongs")
                                  .arg(window->windowTitle(), shown.name(), fill.name());
        };
        QString dialogFault;
        sheet->setFileChooser([&](QWidget* parent) {
            QFileDialog dialog(parent);
            if (!shownAsTheSheetOpensIt(dialog))
                dialogFault = QStringLiteral("the file dialog never showed");
            else if (QString fault = fillFault(&dialog); !fault.isEmpty())
                dialogFault = fault;
            else if (QString under = fillFault(sheet, &dialog); !under.isEmpty())
                dialogFault = QStringLiteral("under the file dialog: ") + under;
            dialog.reject();
            return QList<QUrl>();
        });
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet, test::tryPatienceMs));
        QVERIFY(windowManagerCaughtUp());
        QString fault = fillFault(sheet);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        sheet->browseButton()->click();
        QVERIFY2(dialogFault.isEmpty(), qPrintable(dialogFault));
        QVERIFY(windowManagerCaughtUp());
        fault = fillFault(sheet);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("after the file dialog: ") + fault));
        sheet->close();
    }

    // The delete confirmation, the other sheet of its kind.
    // A second start of Tovan while its window is minimised brings the window back: mapped and in
    // the normal state again, as the window manager has it, not only raised where nobody sees it.
    void aMinimisedWindowComesBack()
    {
        using namespace underawindowmanager;
        QCOMPARE(wmState(m_window.get()), 1u);
        minimiseThroughTheWindowManager(m_window.get());
        QTRY_COMPARE_WITH_TIMEOUT(wmState(m_window.get()), 3u, test::tryPatienceMs);
        // What a second start finds: a window that Qt knows is minimised.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isMinimized(), test::tryPatienceMs);
        bringWindowForward(m_window.get());
        QTRY_COMPARE_WITH_TIMEOUT(wmState(m_window.get()), 1u, test::tryPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(test::xserver::isViewable(xcb_window_t(m_window->winId())), test::tryPatienceMs);
        // And it has the keyboard, where the X server puts it.
        QTRY_COMPARE_WITH_TIMEOUT(test::xserver::inputFocus(), xcb_window_t(m_window->winId()), test::tryPatienceMs);
    }

    void theDeleteConfirmationStandsOverItsWindow()
    {
        using namespace underawindowmanager;
        auto* sheet = new DestructiveDeleteConfirmationView(
            QStringLiteral("Delete notebook?"), QStringLiteral("This deletes the notebook."), QStringLiteral("notebook"),
            std::nullopt, true, false, QStringLiteral("Delete"), [] {}, m_window->centralWidget());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet, test::tryPatienceMs));
        QVERIFY(windowManagerCaughtUp());
        QString fault = settledPlacementFault(sheet, m_window.get());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        fault = settledAccessibleRectFault(sheet->closeButton());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        sheet->close();
    }

    // "New workspace" double-clicked through the X server: the first click opens the creation popup
    // over the window, and the second press, made before the popup was on screen, leaves it open,
    // drawn by the X server, with the keyboard in its name field. Only a click on its backdrop once
    // it stands closes it.
    void aCreationPopupStaysWhenItsButtonIsPressedAgain()
    {
        using namespace underawindowmanager;
        xcb_connection_t* c = connection();
        QVERIFY2(test::xpointer::isAvailable(c), "the X server has no XTEST");
        QWidget* page = m_window->centralWidget();
        // A page of one colour: the screen's pixels tell the card from it.
        const QColor pageColor(20, 60, 140);
        QPalette look = page->palette();
        look.setColor(QPalette::Window, pageColor);
        page->setPalette(look);
        page->setAutoFillBackground(true);
        auto* opener = new QPushButton(QStringLiteral("New workspace"), page);
        opener->move(24, 24);
        opener->show();
        QPointer<TovanCreationPopup> popup;
        QList<bool> presented;
        connect(opener, &QPushButton::clicked, page, [&] {
            if (popup)
                return;
            TovanCreationPopupConfiguration configuration;
            configuration.title = QStringLiteral("New workspace");
            configuration.fieldTitle = QStringLiteral("Workspace name");
            configuration.primaryTitle = QStringLiteral("Create workspace");
            configuration.setPresented = [&](bool shown) { presented.append(shown); };
            popup = new TovanCreationPopup(std::move(configuration), page);
            popup->show();
        });
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), test::tryPatienceMs));
        // The window manager has made the window its active one and handed it the keyboard: a
        // click now is the learner's, not one it takes to focus the window.
        const auto focused = [&] {
            const auto ours = xcb_window_t(m_window->winId());
            return test::xserver::inputFocus() == ours && test::xserver::activeWindow() == ours;
        };
        QVERIFY2(QTest::qWaitFor(focused, test::tryPatienceMs), "the window manager never focused the window");
        struct Releases : QObject {
            int count = 0;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType())
                    ++count;
                return false;
            }
        } releases;
        qApp->installEventFilter(&releases);
        const auto unwatch = qScopeGuard([&] { qApp->removeEventFilter(&releases); });

        // The second click follows once Tovan has had the first, as a hand's does: two made in the
        // same instant race openbox's replay of the first and the second is lost one time in
        // fifteen. A busy window manager still now and then keeps a click for itself: that double
        // click never reached Tovan, so it is made again from the start.
        for (int attempt = 0;; ++attempt) {
            releases.count = 0;
            QVERIFY(test::xpointer::moveTo(c, drawnAt(opener, opener->rect().center())));
            QVERIFY(test::xpointer::click(c));
            QTest::qWaitFor([&] { return releases.count >= 1; }, test::tryPatienceMs);
            QVERIFY(test::xpointer::click(c));
            QTest::qWaitFor([&] { return releases.count >= 2; }, test::tryPatienceMs);
            if (releases.count == 2 || attempt == 2)
                break;
            if (popup) {
                popup->dismiss();
                QTRY_VERIFY_WITH_TIMEOUT(popup.isNull() || popup->isHidden(), test::tryPatienceMs);
                delete popup.data();
            }
            presented.clear();
            QVERIFY2(QTest::qWaitFor(focused, test::tryPatienceMs), "the window manager never focused the window");
        }
        QVERIFY2(releases.count == 2, qPrintable(QStringLiteral("%1 releases reached the window").arg(releases.count)));
        QVERIFY2(popup, "the first click opened nothing");
        QTRY_VERIFY_WITH_TIMEOUT(popup->presence() >= 1 || popup->isDismissed(), test::tryPatienceMs);
        QVERIFY2(!popup->isDismissed() && presented.isEmpty(), "the second press closed the popup");
        QWidget* card = popup->card();
        const QPoint middle = drawnAt(card, card->rect().center());
        QString fault = settledFault([&] {
            const QColor shown = screenColorAt(middle);
            return shown == pageColor ? QStringLiteral("the screen shows the page where the card stands") : QString();
        });
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), popup->nameField(), test::tryPatienceMs);
        QVERIFY(popup->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(popup->takesBackdropClicks(), test::tryPatienceMs);
        QVERIFY(test::xpointer::clickAt(c, drawnAt(page, QPoint(page->width() - 12, page->height() - 12))));
        QTRY_VERIFY_WITH_TIMEOUT(popup->isHidden(), test::tryPatienceMs);
        QCOMPARE(presented, QList<bool>{false});
        fault = settledFault([&] {
            const QColor shown = screenColorAt(middle);
            return shown != pageColor ? QStringLiteral("the card stays on the screen after it closed") : QString();
        });
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The source preview (a PDF's, here one that is still loading) stands over its window and tells
    // a screen reader where its controls are.
    void thePreviewStandsOverItsWindow()
    {
        using namespace underawindowmanager;
        auto repository = std::make_shared<test::FakeSourceRepository>();
        auto* preview = new WorkspaceSourcePreview(QUuid::createUuid(), *repository, m_window.get());
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->open();
        QVERIFY(QTest::qWaitForWindowExposed(preview, test::tryPatienceMs));
        QVERIFY(windowManagerCaughtUp());
        QString fault = settledPlacementFault(preview, m_window.get());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QList<QAbstractButton*> buttons = preview->findChildren<QAbstractButton*>();
        QVERIFY(!buttons.isEmpty());
        for (QAbstractButton* button : buttons) {
            if (!button->isVisible())
                continue;
            fault = settledAccessibleRectFault(button);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        preview->close();
    }

    // The video reader's YouTube button, on a desktop whose xdg-open finds no browser or whose
    // $BROWSER opens nothing or fails: Tovan says it could not open the link, as for any other link
    // no browser took.
    void theYouTubeButtonSaysWhenNoBrowserOpens_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("log");
        QTest::newRow("xdg-open finds no browser") << QString() << QString();
        QTest::newRow("$BROWSER opens nothing") << QStringLiteral("demo-browser") << QStringLiteral(".demo");
        QTest::newRow("$BROWSER exits 1") << QStringLiteral("failing-browser") << QStringLiteral(".failing");
    }
    void theYouTubeButtonSaysWhenNoBrowserOpens()
    {
        QFETCH(QString, browser);
        QFETCH(QString, log);
        if (!browser.isEmpty())
            qputenv("BROWSER", browser.toLocal8Bit());
        unopenedLink::install();
        const auto reset = qScopeGuard([] {
            externalLinks::setUnopenedLinkHandler({});
            qunsetenv("BROWSER");
        });
        YouTubeSourceReaderServices services; // the desktop's browser
        services.playerFactory = []() -> YouTubePlayerFactory* { return nullptr; };
        auto* reader = new YouTubeSourceReader(m_window->centralWidget(), services);
        reader->resize(900, 600);
        SourceReaderContent content;
        content.sourceID = QUuid::createUuid();
        content.title = QStringLiteral("Lecture");
        content.storagePath = QStringLiteral("ws/lecture");
        content.mimeType = QStringLiteral("text/plain");
        content.sections = {{QStringLiteral("Captions"),
                             QStringLiteral("- [0:00](https://youtu.be/dQw4w9WgXcQ) – 0:04 Hello\n")}};
        const QUrl watch(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
        content.originalURL = watch;
        YouTubeSourceReaderInputs inputs;
        inputs.content = content;
        reader->setInputs(inputs);
        reader->show();
        QVERIFY(reader->openButton()->isVisible());
        QTest::mouseClick(reader->openButton(), Qt::LeftButton);
        const auto told = [&]() -> QMessageBox* {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                    return box;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(told(), 20000);
        QVERIFY(told()->informativeText().endsWith(watch.toString(QUrl::FullyEncoded)));
        QCOMPARE(told()->parentWidget(), m_window.get());
        // The desktop was asked.
        QFile asked(qEnvironmentVariable("TOVAN_XDG_OPEN_LOG") + log);
        QVERIFY(asked.open(QIODevice::ReadOnly));
        QCOMPARE(asked.readAll().trimmed(), watch.toString(QUrl::FullyEncoded).toUtf8());
        told()->close();
    }

private:
    std::unique_ptr<QMainWindow> m_window;
};

TOVAN_TEST(UnderAWindowManagerTest)
TOVAN_TEST(UnderAWindowManagerProbe)
#include "tst_UnderAWindowManager.moc"
