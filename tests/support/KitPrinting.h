#pragma once

// Failing comparisons print the kit's schemes and activity states by name; activity states are
// declared for table columns here, once, before any test file's use of them.

#include "ui-kit/BackgroundActivity.h"
#include "ui-kit/TovanPalette.h"

#include <QByteArray>
#include <QMetaType>

namespace tovan {

inline char* toString(ColorScheme scheme)
{
    return qstrdup(scheme == ColorScheme::dark ? "dark" : "light");
}

inline char* toString(BackgroundActivityState state)
{
    switch (state) {
    case BackgroundActivityState::inProgress: return qstrdup("inProgress");
    case BackgroundActivityState::success: return qstrdup("success");
    case BackgroundActivityState::partialSuccess: return qstrdup("partialSuccess");
    case BackgroundActivityState::failure: return qstrdup("failure");
    }
    return qstrdup("?");
}

} // namespace tovan

Q_DECLARE_METATYPE(tovan::BackgroundActivityState)
