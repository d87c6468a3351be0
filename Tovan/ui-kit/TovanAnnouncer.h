#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace tovan {

// Asks assistive technology to read a short text. Qt 6.4 has no announcement API, so this is best
// effort: an alert and a value change on the source's accessible object, which AT-SPI screen readers
// may or may not speak. The signal lets tests (and anything else) see every request.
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
