// Not a timing: draws the application icon at the sizes a desktop asks for, from the brand icon,
// into <folder>/TovanAppIcon<size>.png (the files committed under resources/images/), and prints
// what decoding the brand icon and drawing it would cost at start-up against loading the sizes.
//   bench_render_app_icon <folder>

#include "app/BundleImage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

using namespace tovan;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc != 2) {
        out << "usage: bench_render_app_icon <folder>\n";
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const QImage full = applicationIconImage(bundleImage(QStringLiteral("TovanBrandIcon")));
    const qint64 drawn = timer.nsecsElapsed();
    bool ok = !full.isNull();
    for (const int side : applicationIconSizes) {
        const QImage small = full.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32);
        ok = small.save(QStringLiteral("%1/TovanAppIcon%2.png").arg(QString::fromLocal8Bit(argv[1])).arg(side), "PNG", 9)
             && ok;
    }
    timer.restart();
    for (const int side : applicationIconSizes)
        ok = !bundleImage(QStringLiteral("TovanAppIcon%1").arg(side)).isNull() && ok;
    const qint64 loaded = timer.nsecsElapsed();
    out << "brand icon decoded and drawn at 1024: " << QString::number(double(drawn) / 1e6, 'f', 1)
        << " ms; every compiled-in size decoded: " << QString::number(double(loaded) / 1e6, 'f', 1) << " ms\n";
    return ok ? 0 : 1;
}
