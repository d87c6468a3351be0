#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tovan {

// Gives a screen its window title: whenever the screen is shown, its window takes the title.
class TovanRouteChrome : public QObject {
    Q_OBJECT
public:
    TovanRouteChrome(QWidget* screen, QString title);
    const QString& title() const { return m_title; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    QPointer<QWidget> m_screen;
    QString m_title;
};

// `screen` wearing the route chrome with `title`.
QWidget* tovanRouteChrome(QWidget* screen, const QString& title);

} // namespace tovan
