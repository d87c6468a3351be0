#pragma once

#include "settings/view/TovanSettingsView.h"

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

namespace tovan {

class TovanSettingsAccount;
class TovanSettingsModel;
class TovanSettingsUpdater;

// Settings as a modal layer over the window's content: a clear backdrop that closes on a click or
// Escape, and the panel centred on it. The dialog builds the model from the account's current user
// and owns it; both go when the dialog goes.
class TovanSettingsDialog : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<TovanSettingsAccount> account;
        // Sets the root's settings flag to false: the dialog then leaves (see leave()).
        std::function<void()> setNotPresented;
        std::function<void()> signOut;
        std::function<void()> showDiagnostics;
        std::shared_ptr<TovanSettingsUpdater> updater; // the application's; none in tests that need none
    };

    TovanSettingsDialog(Services services, QWidget* host);
    ~TovanSettingsDialog() override;

    // Every way of closing comes here: the flag is set to false at once.
    void dismiss();
    // The flag went false: cancels the usage load, fades out (and shrinks a little unless motion is
    // reduced) and deletes itself when done.
    void leave();
    bool isLeaving() const { return m_leaving; }

    // Width W − 48 held to 620…820, height H − 48 held to 440…540, for a content of W × H.
    static QSize panelSize(const QSize& content);
    QRect panelGeometry() const;
    // How far the transition has come (0 hidden, 1 shown) and the scale it draws the panel at.
    double presence() const { return m_presence; }
    double panelScale() const;

    TovanSettingsView* view() const { return m_view; }
    TovanSettingsModel* model() const { return m_model; }
    void place();

    static constexpr double enteringScale = 0.985;
    static constexpr int dismissMilliseconds = 140;
    static constexpr int appearMilliseconds = 160;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void animateTo(double presence, int milliseconds);
    void transitionFinished();

    Services m_services;
    TovanSettingsModel* m_model;
    TovanSettingsView* m_view;
    QVariantAnimation m_transition;
    double m_presence = 0;
    bool m_reduceMotion = false;
    bool m_leaving = false;
    bool m_dismissed = false;
    QPixmap m_snapshot; // the panel as drawn while it fades
};

} // namespace tovan
