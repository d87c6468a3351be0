#pragma once

// The shared main loop of the picture programs (bench_render_*): each picture is built on a stage in
// the light and the dark palette, shown, left to settle and grabbed into
// <folder>/<name>-light.png and <name>-dark.png. Usage of every such program:
//   <program> <folder> [--scale N] [--only name]

#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>
#include <functional>

namespace tovan::pictures {

struct Picture {
    QString name;
    QSize size;
    // Builds the picture's widgets on `stage`; its palette and the application's are already set to
    // the scheme being drawn.
    std::function<void(QWidget* stage, ColorScheme scheme)> build;
};

struct PictureRun {
    // Before the first picture (once the application exists): freeze clocks, set preferences.
    std::function<void()> prepare;
    // After the stage is shown and painted once: put widgets into the state to draw, wait for
    // animations. The default waits 200 ms.
    std::function<void(QWidget* stage)> settle;
};

inline int runPictureProgram(int argc, char** argv, const char* program, const std::function<QList<Picture>()>& pictures,
                             const PictureRun& run = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString scale = QStringLiteral("2");
    QString only;
    QString folder;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--scale") && i + 1 < argc)
            scale = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--only") && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else
            folder = arg;
    }
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: %s <folder> [--scale N] [--only name]\n", program);
        return 2;
    }
    qputenv("QT_SCALE_FACTOR", scale.toLocal8Bit());
    QApplication app(argc, argv);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    if (run.prepare)
        run.prepare();

    int written = 0;
    for (const Picture& picture : pictures()) {
        if (!only.isEmpty() && picture.name != only)
            continue;
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            TovanPalette::apply(scheme);
            QWidget stage;
            stage.setPalette(TovanPalette::palette(scheme));
            stage.setAutoFillBackground(true);
            stage.resize(picture.size);
            picture.build(&stage, scheme);
            stage.show();
            // The first paint loads fonts and can take longer than a transition; settle after it.
            stage.grab();
            if (run.settle)
                run.settle(&stage);
            else
                QTest::qWait(200);
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            const QString path = QDir(folder).filePath(
                picture.name + (scheme == ColorScheme::light ? QStringLiteral("-light.png") : QStringLiteral("-dark.png")));
            if (!stage.grab().save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
            ++written;
        }
    }
    return written > 0 ? 0 : 1;
}

} // namespace tovan::pictures
