#pragma once

// What the picture programs of the notebook screen share: sample ids, a defaults file of their own,
// and a run that holds motion still and puts the loaded screen into the state to draw.

#include "PictureProgram.h"

#include "canvas/view/NotebookCanvasView.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QTemporaryDir>

namespace tovan::pictures {

inline QUuid notebookPictureID(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline UserDefaults& notebookPictureDefaults()
{
    static QTemporaryDir dir;
    static UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    return defaults;
}

// Reduce motion on and the animation clock held, so no picture catches a change half-way; once the
// screen has loaded, `stage` puts it into the state to draw, then `drawAfterMs` lets it settle.
inline PictureRun notebookScreenRun(std::function<void(NotebookCanvasView*)> stage, int drawAfterMs)
{
    PictureRun run;
    run.prepare = [] {
        TovanMotionPreference::shared().setOverride(true);
        TovanAnimationClock::shared().setTimeOverride(1.3);
    };
    run.settle = [stage = std::move(stage), drawAfterMs](QWidget* stageWidget) {
        QTest::qWait(150);
        if (auto* view = stageWidget->findChild<NotebookCanvasView*>())
            stage(view);
        QTest::qWait(drawAfterMs);
    };
    return run;
}

} // namespace tovan::pictures
