#pragma once

#include "app/RootModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;

namespace tovan {

class BackgroundActivityManager;
class RouteLoadingCoordinator;
class TovanOfflineBanner;
class TovanRouteNotice;

// The window's content once the environment exists. It only reads its RootModel: "Restoring your
// session…" until the first state, then the signed-out screen or the signed-in root, with the
// background-activity panel, the route capsule and the offline banner above them.
class RootView : public QWidget {
    Q_OBJECT
public:
    // The two screens, built by their own parts of the application. The signed-in root is built
    // anew whenever the account changes (a token refresh keeps it); it reads session(),
    // sessionWasRestored() and signOut() from the model it is given. Left empty, each is a plain
    // page that says which state the session is in.
    struct Screens {
        std::function<QWidget*(QWidget* parent)> makeSignedOut;
        std::function<QWidget*(RootModel& model, QWidget* parent)> makeSignedIn;
    };

    // Takes ownership of `model`.
    RootView(RootModel* model, BackgroundActivityManager* activities, RouteLoadingCoordinator* routeLoading,
             Screens screens = {}, QWidget* parent = nullptr);
    ~RootView() override;

    RootModel& model() const { return *m_model; }
    // What the view shows now: the content of the model at its last change.
    RootModel::Content shownContent() const { return m_shown; }
    QWidget* signedInRoot() const { return m_signedIn; }
    QWidget* signedOutScreen() const { return m_signedOut; }
    bool isOfflineBannerVisible() const;
    // The window's notice while no one is signed in (the signed-in root shows its own).
    TovanRouteNotice* signedOutNotice() const { return m_notice; }
    // The text of the page shown (the plain pages only).
    QString statusText() const;

    static QString restoringText() { return QStringLiteral("Restoring your session…"); }
    // Above and below the offline banner's band.
    static constexpr int bannerMargin = 8;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshNotice();
    void placeOverlays();
    QWidget* buildSignedIn();

    RootModel* m_model;
    Screens m_screens;
    RootModel::Content m_shown = RootModel::Content::restoring;
    std::optional<QUuid> m_signedInAccount;

    QStackedWidget* m_stack;
    QWidget* m_restoring;
    QWidget* m_signedOut;
    QPointer<QWidget> m_signedIn;
    QString m_statusText;
    TovanOfflineBanner* m_banner;
    QPointer<TovanRouteNotice> m_notice;
};

} // namespace tovan
