#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tovan {

// Gives a screen its window title: whenever the screen is shown, its window takes the title; when
// the screen leaves (another screen, signing out), the window goes back to its own title, so that a
// screen without a title of its own never shows the last one's.
class TovanRouteChrome : public QObject {
    Q_OBJECT
public:
    TovanRouteChrome(QWidget* screen, QString title);
    const QString& title() const { return m_title; }
    // A title learnt later (the notebook's, once it is loaded): the window takes it while shown.
    void setTitle(const QString& title);
    // The chrome a screen wears, or null.
    static TovanRouteChrome* of(const QWidget* screen);
    // The main window's title while no screen gives one.
    static QString windowGroupTitle() { return QStringLiteral("Workspaces"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void leave();
    QPointer<QWidget> m_screen;
    QString m_title;
};

// `screen` wearing the route chrome with `title`.
QWidget* tovanRouteChrome(QWidget* screen, const QString& title);

} // namespace tovan
