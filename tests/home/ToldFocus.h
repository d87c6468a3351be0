#pragma once

// The names of the painted items a screen reader's focus was moved to, in order, since it was made.

#include "ui-kit/AccessibleFocusNews.h"

#include <QSignalSpy>
#include <QStringList>

namespace tovan::test {

struct ToldFocus {
    QSignalSpy spy{&AccessibleFocusNews::shared(), &AccessibleFocusNews::told};

    QStringList names() const
    {
        QStringList out;
        for (const QList<QVariant>& args : std::as_const(spy))
            out << args.at(0).value<QAccessibleInterface*>()->text(QAccessible::Name);
        return out;
    }
    void clear() { spy.clear(); }
};

} // namespace tovan::test
