#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QWidget;

namespace tovan {

class TovanSettingsUpdater;

// What the shell needs of the application environment once it is built: the root view for the
// window and the two places an opened URL can go.
class LaunchedEnvironment {
public:
    virtual ~LaunchedEnvironment() = default;
    virtual QWidget* makeRootView(QWidget* parent) = 0;
    // The sign-in return, handed over whole.
    virtual void handleAuthCallback(const QUrl& url) = 0;
    // Every other URL, unchanged, for the route coordinator.
    virtual void handleRouteURL(const QUrl& url) = 0;
    // Called once as the application quits, before anything is torn down: lets writes under way
    // (the stored session) finish, for a bounded time.
    virtual void finishPendingWork() {}
    // Called as the window closes, before anything goes: writes now what must outlive a quit, and
    // gives the words for the learner when some of it would be lost with the quit.
    virtual std::optional<QString> saveBeforeQuit() { return std::nullopt; }
    // The application's updater, for the settings it opens; given before the root view is made.
    virtual void setSettingsUpdater(std::shared_ptr<TovanSettingsUpdater>) {}
};

} // namespace tovan
