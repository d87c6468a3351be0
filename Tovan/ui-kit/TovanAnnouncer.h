#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace tovan {

// Asks assistive technology to read a short text. Qt 6.4 has no announcement API, and its AT-SPI
// bridge drops the alert event, so the text goes out as a notification that appears: an accessible
// object of the notification role, named by the text and owned by the source, one for each
// announcement, is told as shown, which AT-SPI screen readers (Orca) read aloud. The alert event goes too, for bridges that map it.
// Every notice that appears without taking focus (a failure card, a "still waiting" note, an error
// line) says itself through here. The signal lets tests (and anything else) see every request.
class TovanAnnouncer : public QObject {
    Q_OBJECT
public:
    static constexpr int mediumPriority = 50;

    static TovanAnnouncer& shared();

    void announce(QObject* source, const QString& text, int priority = mediumPriority);

Q_SIGNALS:
    void announced(QObject* source, const QString& text, int priority);

private:
    TovanAnnouncer() = default;
};

} // namespace tovan
