#pragma once

// Failing comparisons print the kit's schemes and activity states by name.

#include "ui-kit/BackgroundActivity.h"
#include "ui-kit/TovanPalette.h"

#include <QByteArray>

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
