#pragma once

#include "app/AppConfiguration.h"
#include "app/LaunchedEnvironment.h"
#include "home/view/TovanRouteChrome.h"
#include "ui-kit/ContentUnavailableView.h"

#include <QMainWindow>
#include <QObject>
#include <QStackedWidget>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QAction;

namespace tovan {

class TovanUpdater;
class TovanWindowChrome;
class TovanWindowChromeMetrics;

// The application type: owns everything that exists before a learner signs in (the window
// metrics, the appearance, the environment once built, the configuration error, one early URL)
// and the one main window.
class TovanApp : public QObject {
    Q_OBJECT
public:
    using ConfigurationLoader = std::function<AppConfiguration()>;
    // Builds the environment from a valid configuration; null leaves the window waiting.
    using EnvironmentFactory = std::function<std::unique_ptr<LaunchedEnvironment>(const AppConfiguration&)>;

    enum class UrlTarget { pending, authentication, routeCoordinator };

    static inline const QString kWindowTitle = TovanRouteChrome::windowGroupTitle();
    static inline const QString kPlaceholderTitle = QStringLiteral("Tovan isn’t configured");
    static inline const QString kPlaceholderSymbol = QStringLiteral("gear.badge.xmark");
    static inline const QString kLoadingConfiguration = QStringLiteral("Loading configuration…");
    static constexpr int kDefaultWidth = 980;
    static constexpr int kDefaultHeight = 680;
    static constexpr int kPlaceholderMargin = 40;
    static constexpr int kPlaceholderMinimumWidth = 620;
    static constexpr int kPlaceholderMinimumHeight = 440;

    explicit TovanApp(QObject* parent = nullptr);
    ~TovanApp() override;

    static int run(int argc, char** argv);

    // Loads from the compiled-in sources and the process environment unless replaced.
    void setConfigurationLoader(ConfigurationLoader loader);
    // Until the environment exists in the code base, the default factory builds nothing.
    void setEnvironmentFactory(EnvironmentFactory factory);

    // Creates the window when there is none (or raises it) and runs the launch sequence.
    QMainWindow* showWindow();
    QMainWindow* window() const { return m_window; }

    void launch();
    void loadEnvironmentIfNeeded();
    UrlTarget handleOpenURL(const QUrl& url);
    // Where a URL goes once the environment exists.
    static UrlTarget targetFor(const QUrl& url);

    bool hasEnvironment() const { return m_environment != nullptr; }
    // At quit: lets the environment's pending writes finish before it is torn down.
    void finishPendingWork()
    {
        if (m_environment)
            m_environment->finishPendingWork();
    }
    std::optional<QString> configurationError() const { return m_configurationError; }
    std::optional<QUrl> pendingOpenURL() const { return m_pendingOpenURL; }
    // The placeholder's description as it stands.
    QString placeholderDescription() const;
    TovanWindowChromeMetrics* windowChromeMetrics() const { return m_metrics; }

    // The File menu's Quit (Ctrl+Q from any of the application's windows): asks every window to
    // close, then ends the event loop. Works without a window manager, which may offer no other way.
    QAction* quitAction() const { return m_quit; }
    // Test seam: what Quit does (by default quit() below).
    void setQuitHandler(std::function<void()> handler) { m_quitHandler = std::move(handler); }
    static void quit();
    // The question asked as the window closes when the environment would lose something with the
    // quit; none while no such question is up.
    QWidget* quitWarning() const { return m_quitWarning; }
    static inline const QString kQuitAnyway = QStringLiteral("Quit Anyway");
    // A start that finds Tovan open on this home in another session or on another computer.
    static inline const QString kAlreadyOpenElsewhere = QStringLiteral(
        "Tovan is already open with this home folder in another session or on another computer, and this "
        "copy cannot hand over to it. Two copies would overwrite each other's ratings and settings, so this "
        "one will close. Quit Tovan there, then open it again here.");
    static inline const QString kKeepOpen = QStringLiteral("Keep Tovan Open");

    // The two update commands of the Help menu, enabled as the updater allows.
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction* automaticallyCheckForUpdatesAction() const { return m_automaticallyCheck; }
    // The software-update controller, created before the window and shared with the views.
    TovanUpdater& appUpdater() const { return *m_appUpdater; }

    QString appearanceRawValue() const;
    // Applies the stored appearance (or the desktop's scheme under "system") to the palette.
    void applyAppearance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildRootContent();
    // The window is closing: false keeps it, while the learner is asked whether to lose what the
    // environment could not save.
    bool mayClose();
    void updateContent();

    ConfigurationLoader m_loadConfiguration;
    EnvironmentFactory m_makeEnvironment;
    std::optional<AppConfiguration> m_configuration;
    std::unique_ptr<LaunchedEnvironment> m_environment;
    std::optional<QString> m_configurationError;
    std::optional<QUrl> m_pendingOpenURL;
    TovanWindowChromeMetrics* m_metrics;
    TovanUpdater* m_appUpdater;
    QAction* m_checkForUpdates;
    QAction* m_automaticallyCheck;
    QAction* m_quit;
    std::function<void()> m_quitHandler;

    QPointer<QMainWindow> m_window;
    QPointer<QWidget> m_quitWarning;
    bool m_closeConfirmed = false; // the learner chose to quit anyway
    QPointer<QStackedWidget> m_content;
    QPointer<ContentUnavailableView> m_placeholder;
    QPointer<QWidget> m_rootView;
};

} // namespace tovan
