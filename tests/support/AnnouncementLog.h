#pragma once

#include "ui-kit/TovanAnnouncer.h"

#include <QSignalSpy>
#include <QStringList>

namespace tovan::test {

// What assistive technology was asked to read while the log lives, in order.
class AnnouncementLog {
public:
    QStringList texts() const
    {
        QStringList said;
        for (const QList<QVariant>& args : m_spy)
            said << args.at(1).toString();
        return said;
    }

private:
    QSignalSpy m_spy{&TovanAnnouncer::shared(), &TovanAnnouncer::announced};
};

} // namespace tovan::test
