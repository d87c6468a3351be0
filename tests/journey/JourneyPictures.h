#pragma once

// One step pictured at the window sizes a learner meets (the default, a small screen, a large one)
// in both schemes, so a changed screen is looked at everywhere it must hold.

#include "JourneyRig.h"

#include "app/TovanAppearance.h"
#include "ui-kit/SchemeCrossFade.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSize>

#include <algorithm>

namespace tovan::journey {

inline const QList<QSize>& pictureSizes()
{
    static const QList<QSize> sizes{QSize(980, 680), QSize(800, 600), QSize(1600, 1000)};
    return sizes;
}

// No window shows the fading picture of a scheme switch.
inline bool crossFadeEnded()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.cbegin(), windows.cend(), [](QWidget* w) { return schemeCrossFade::overlayOf(w) != nullptr; });
}

// Pictures `name` at every size, light and dark, as <step>-<name>-<width>x<height>-<scheme>; the
// window's size and the appearance are put back afterwards. `check` (when given) runs at each one,
// for what must hold at every size.
inline void shotEverywhere(Journey& j, const QString& name, const std::function<void()>& check = {})
{
    const QSize before = j.app->window()->size();
    const QString appearance = TovanAppearanceSetting::shared().rawValue();
    const auto restore = qScopeGuard([&] {
        TovanAppearanceSetting::shared().setRawValue(appearance);
        j.app->window()->resize(before);
        Journey::settleLayout();
    });
    for (const QSize& size : pictureSizes()) {
        j.app->window()->resize(size);
        for (const char* scheme : {"light", "dark"}) {
            TovanAppearanceSetting::shared().setRawValue(QString::fromLatin1(scheme));
            // The switch's cross-fade has ended over every window.
            QTRY_VERIFY(crossFadeEnded());
            Journey::settleLayout();
            if (check)
                check();
            j.shot(QStringLiteral("%1-%2x%3-%4").arg(name).arg(size.width()).arg(size.height()).arg(QLatin1String(scheme)));
        }
    }
}

} // namespace tovan::journey
