#include "app/TovanApp.h"

#include "app/AppEnvironment.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/WindowForward.h"

#include "app/BundleImage.h"
#include "app/TovanAppearance.h"
#include "app/TovanUpdater.h"
#include "app/TovanUpdaterSettingsAdapter.h"
#include "ui-kit/AccessibleFieldNames.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/WindowKeyboardFocus.h"
#include "ui-kit/TovanWindowChrome.h"
#include "ui-kit/TovanWindowChromeMetrics.h"
#include "app/UnopenedLinkNotice.h"
#include "app/UpdateCommands.h"
#include "platform/desktop/DesktopColorScheme.h"
#include "platform/desktop/DesktopPortalSettings.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/SchemeCrossFade.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WebContentWindowSurface.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace tovan {

namespace tovanAppDetail {
// The menu bar (and the colour-scheme portal) wait for the session bus; with no bus address in the
// environment, connecting starts a helper process. The connection is made on a worker thread while
// the main thread builds the window. (Reading the font configuration there as well made starts
// slower: the main thread's first text read it again meanwhile.)
void connectSessionBusInBackground()
{
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
}

// Runs `work` once `window` has drawn its first frame (its first exposure is painted and flushed
// before queued calls run), or at once when there is no window or it is already on screen.
void afterFirstFrame(QWidget* window, std::function<void()> work)
{
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || handle->isExposed()) {
        work();
        return;
    }
    class Watch final : public QObject {
    public:
        Watch(QWindow* handle, std::function<void()> work) : QObject(handle), m_work(std::move(work)) { }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
                watched->removeEventFilter(this);
                QMetaObject::invokeMethod(qApp, std::move(m_work), Qt::QueuedConnection);
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> m_work;
    };
    handle->installEventFilter(new Watch(handle, std::move(work)));
}
} // namespace tovanAppDetail

TovanApp::TovanApp(QObject* parent)
    : QObject(parent),
      m_loadConfiguration([] { return AppConfiguration::load(AppBundle::main(), AppConfiguration::processEnvironment()); }),
      m_makeEnvironment([](const AppConfiguration&) { return std::unique_ptr<LaunchedEnvironment>(); }),
      m_metrics(new TovanWindowChromeMetrics(this)),
      m_appUpdater(new TovanUpdater(updates::UpdateConfiguration::fromBuild(), {}, this)),
      m_checkForUpdates(new QAction(QStringLiteral("Check for Updates…"), this)),
      m_automaticallyCheck(new QAction(QStringLiteral("Automatically Check for Updates"), this)),
      m_quit(new QAction(QStringLiteral("&Quit"), this)), m_quitHandler(&TovanApp::quit)
{
    bindUpdateCommands(m_checkForUpdates, m_automaticallyCheck, *m_appUpdater);
    KeyboardFocusRing::install();
    AccessibleFieldNames::install();
    WindowKeyboardFocus::install();
    // The platform's Quit keys, and Ctrl+Q always: a bare X server (or the offscreen platform)
    // names no Quit key of its own.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        quitKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setShortcuts(quitKeys);
    // From the main window and from every other window of Tovan (a detached reader, a dialog).
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, this, [this] {
        if (m_quitHandler)
            m_quitHandler();
    });

    connect(&TovanAppearanceSetting::shared(), &TovanAppearanceSetting::changed, this, &TovanApp::applyAppearance);
    connect(&DesktopColorScheme::shared(), &DesktopColorScheme::changed, this, &TovanApp::applyAppearance);
    applyAppearance();
    // The kit's motion follows the desktop's animation switches once the portal has said something.
    connect(&DesktopPortalSettings::shared(), &DesktopPortalSettings::reduceMotionChanged, this,
            [] { TovanMotionPreference::shared().setDesktopReduceMotion(DesktopPortalSettings::shared().reduceMotion()); });
    if (const auto reduce = DesktopPortalSettings::shared().reduceMotion())
        TovanMotionPreference::shared().setDesktopReduceMotion(reduce);
}

TovanApp::~TovanApp()
{
    // Hidden while still whole, so the screens let go of what they hold (a popped-out reader
    // brought back into its pane) before the window is taken apart.
    if (m_window)
        m_window->hide();
    delete m_window;
}

void TovanApp::setConfigurationLoader(ConfigurationLoader loader)
{
    m_loadConfiguration = std::move(loader);
}

void TovanApp::setEnvironmentFactory(EnvironmentFactory factory)
{
    m_makeEnvironment = std::move(factory);
}

QString TovanApp::appearanceRawValue() const
{
    return TovanAppearanceSetting::shared().rawValue();
}

void TovanApp::applyAppearance()
{
    const ColorScheme scheme = appearance::effectiveScheme(
        appearanceRawValue(), appearance::paletteScheme(DesktopColorScheme::shared().current()));
    if (scheme == TovanPalette::currentScheme() || !m_window || !m_window->isVisible()) {
        TovanPalette::apply(scheme);
        return;
    }
    schemeCrossFade::run([scheme] { TovanPalette::apply(scheme); });
}

QMainWindow* TovanApp::showWindow()
{
    if (m_window) {
        bringWindowForward(m_window);
        launch();
        return m_window;
    }
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->installEventFilter(this);
    m_closeConfirmed = false;
    window->setWindowTitle(kWindowTitle);
    window->resize(kDefaultWidth, kDefaultHeight);

    // The content first: the menu bar waits for the session bus, which connects meanwhile.
    window->setCentralWidget(buildRootContent());
    QMenu* file = window->menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(m_quit);
    QMenu* help = window->menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(m_checkForUpdates);
    help->addAction(m_automaticallyCheck);

    m_metrics->attach(window->centralWidget());
    // Before show, so a saved frame is in place when the window appears.
    new TovanWindowChrome(window, m_metrics, true);
    // The video player's web view replaces the shown window's native window: the window keeps its
    // state and place across that.
    webContentSurface::keepWindowState(window);
    m_window = window;
    updateContent();
    window->show();
    launch();
    return window;
}

QWidget* TovanApp::buildRootContent()
{
    auto* stack = new QStackedWidget;
    stack->setObjectName(QStringLiteral("rootContent"));

    auto* padded = new QWidget;
    padded->setObjectName(QStringLiteral("placeholderFrame"));
    padded->setMinimumSize(kPlaceholderMinimumWidth, kPlaceholderMinimumHeight);
    auto* layout = new QVBoxLayout(padded);
    layout->setContentsMargins(kPlaceholderMargin, kPlaceholderMargin, kPlaceholderMargin, kPlaceholderMargin);
    auto* placeholder = new ContentUnavailableView(kPlaceholderTitle, kPlaceholderSymbol, kLoadingConfiguration);
    layout->addWidget(placeholder);
    stack->addWidget(padded);

    m_content = stack;
    m_placeholder = placeholder;
    m_rootView = nullptr;
    return stack;
}

void TovanApp::updateContent()
{
    if (!m_content)
        return;
    if (m_environment) {
        if (!m_rootView) {
            m_rootView = m_environment->makeRootView(m_content);
            if (m_rootView)
                m_content->addWidget(m_rootView);
        }
        if (m_rootView) {
            m_content->setCurrentWidget(m_rootView);
            return;
        }
    }
    if (m_placeholder) {
        m_placeholder->setDescription(m_configurationError.value_or(kLoadingConfiguration));
        m_content->setCurrentIndex(0);
    }
}

QString TovanApp::placeholderDescription() const
{
    return m_placeholder ? m_placeholder->description() : QString();
}

void TovanApp::launch()
{
    // Seven sizes decoded and sent to the window manager: the window's first frame shows none of
    // them, so they wait for it.
    tovanAppDetail::afterFirstFrame(m_window, [] { QApplication::setWindowIcon(applicationIcon()); });
    loadEnvironmentIfNeeded();
    if (m_pendingOpenURL) {
        const QUrl url = *m_pendingOpenURL;
        m_pendingOpenURL.reset();
        handleOpenURL(url);
    }
}

void TovanApp::loadEnvironmentIfNeeded()
{
    if (m_environment || m_configurationError)
        return;
    if (!m_configuration) {
        try {
            m_configuration = m_loadConfiguration();
        } catch (const TovanError& error) {
            m_configurationError = error.message();
        } catch (const std::exception& error) {
            m_configurationError = QString::fromUtf8(error.what());
        }
    }
    // A valid configuration is loaded once; the environment is built from it when it can be.
    if (m_configuration)
        m_environment = m_makeEnvironment(*m_configuration);
    if (m_environment)
        m_environment->setSettingsUpdater(std::make_shared<TovanUpdaterSettingsAdapter>(*m_appUpdater));
    updateContent();
}

bool TovanApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == m_window && !mayClose()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool TovanApp::mayClose()
{
    if (m_closeConfirmed || !m_environment)
        return true;
    if (m_quitWarning) {
        m_quitWarning->raise();
        m_quitWarning->activateWindow();
        return false;
    }
    // The screens are still whole: what they hold is written now, and a refusal is told while the
    // learner can still copy the text or free the disk.
    const std::optional<QString> warning = m_environment->saveBeforeQuit();
    if (!warning)
        return true;
    auto* box = new QMessageBox(m_window);
    box->setObjectName(QStringLiteral("quitWarning"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Quit Tovan?"));
    box->setText(*warning);
    box->setInformativeText(QStringLiteral("Keep Tovan open to copy it somewhere else, or quit and lose it."));
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton* quit = box->addButton(kQuitAnyway, QMessageBox::DestructiveRole);
    QPushButton* keep = box->addButton(kKeepOpen, QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    connect(quit, &QPushButton::clicked, this, [this] {
        m_closeConfirmed = true;
        // After the question has gone: the window closes as the learner asked.
        QMetaObject::invokeMethod(this, [this] {
            if (m_window)
                m_window->close();
        }, Qt::QueuedConnection);
    });
    m_quitWarning = box;
    box->open();
    // Asked by Ctrl+Q, the question shows where the keyboard stands, as a sheet opened by a key does.
    KeyboardFocusRing::giveFocusAsLastPressed(keep);
    return false;
}

void TovanApp::quit()
{
    // Each window closes as its own close button would close it; one that refuses (an upload
    // still running) keeps Tovan open.
    QApplication::closeAllWindows();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() != Qt::Desktop && !window->testAttribute(Qt::WA_DontShowOnScreen))
            return;
    QCoreApplication::quit();
}

TovanApp::UrlTarget TovanApp::targetFor(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("tovan"), Qt::CaseInsensitive) == 0
        && url.host().compare(QLatin1String("auth-callback"), Qt::CaseInsensitive) == 0)
        return UrlTarget::authentication;
    return UrlTarget::routeCoordinator;
}

TovanApp::UrlTarget TovanApp::handleOpenURL(const QUrl& url)
{
    if (!m_environment) {
        m_pendingOpenURL = url;
        return UrlTarget::pending;
    }
    const UrlTarget target = targetFor(url);
    if (target == UrlTarget::authentication)
        m_environment->handleAuthCallback(url);
    else
        m_environment->handleRouteURL(url);
    return target;
}

int TovanApp::run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovan"));
    QApplication::setDesktopFileName(QStringLiteral("tovan"));

    // One Tovan per user: a second start (the desktop opening a tovan:// link) hands its links to
    // the running window and ends.
    QList<QUrl> links;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        const QUrl url(argument);
        if (url.isValid() && url.scheme().compare(QLatin1String("tovan"), Qt::CaseInsensitive) == 0)
            links.append(url);
    }
    SingleInstance instance;
    switch (instance.start(links)) {
    case SingleInstance::Role::forwarded: return 0;
    case SingleInstance::Role::undelivered:
        // Tovan runs but did not take the links: say so instead of ending as if it had.
        std::fprintf(stderr, "Tovan is running but did not take the links it was given.\n");
        return 1;
    case SingleInstance::Role::elsewhere: {
        // Two copies on one home would overwrite each other's ratings and settings.
        std::fprintf(stderr, "Tovan is already open on this home folder elsewhere.\n");
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tovan Is Already Open"), kAlreadyOpenElsewhere,
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
    case SingleInstance::Role::primary:
    case SingleInstance::Role::failed: break;
    }
    tovanAppDetail::connectSessionBusInBackground();
    unopenedLink::install();

    TovanApp tovan;
    tovan.setEnvironmentFactory([](const AppConfiguration& configuration) -> std::unique_ptr<LaunchedEnvironment> {
        return std::make_unique<AppEnvironment>(configuration);
    });
    // A link given on the command line arrives like any opened URL: kept until the environment exists.
    for (const QUrl& url : links)
        tovan.handleOpenURL(url);
    QObject::connect(&instance, &SingleInstance::urlReceived, &tovan, [&tovan](const QUrl& url) {
        tovan.handleOpenURL(url);
        bringWindowForward(tovan.window());
    });
    QObject::connect(&instance, &SingleInstance::activationRequested, &tovan, [&tovan] { tovan.showWindow(); });
    tovan.showWindow();
    // Its replies arrive through the event loop, as before; by now the menu bar has waited for the bus.
    DesktopColorScheme::shared().start();
    const int status = app.exec();
    tovan.finishPendingWork();
    return status;
}

} // namespace tovan
