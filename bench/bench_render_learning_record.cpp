// Renders the notes Markdown renderer and the learning record panel offscreen into PNGs, light and
// dark, so their look can be checked by eye:
//   bench_render_learning_record <folder> [--scale N] [--only name]
// Each picture is written as <folder>/<name>-light.png and <name>-dark.png.

#include "notes/view/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace tovan;

namespace {
namespace learningrecordpictures {

struct Picture {
    QString name;
    QSize size;
    std::function<void(QWidget* stage)> build;
};

const char* kMarkdownSample =
    "## Why the sky is blue\n"
    "Sunlight is **scattered** by air molecules; *shorter* wavelengths scatter more, as `I ∝ 1/λ⁴` says. "
    "See [the optics notes](https://example.org/optics) or ~~the old draft~~.\n"
    "\n"
    "- Rayleigh scattering dominates for small particles\n"
    "- Mie scattering takes over for droplets\n"
    "+ Both depend on wavelength\n"
    "\n"
    "3. Measure the angle\n"
    "4. Compare with *theory*\n"
    "\n"
    "> The colour of the sky is the colour of the light that the air sends sideways.\n"
    "> > A nested marker stays text.\n"
    "\n"
    "```cpp\n"
    "std::vector<double> intensity(const std::vector<double>& wavelengths) { return scale(wavelengths, -4.0); }\n"
    "    // indented, unwrapped, scrolls sideways\n"
    "```\n";

void buildMarkdownSample(QWidget* stage)
{
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new NotesMarkdownView(QString::fromUtf8(kMarkdownSample), true, TovanFonts::font(TextStyle::callout), stage));
    layout->addStretch(1);
}

QList<Picture> pictures()
{
    return {
        {QStringLiteral("notes-markdown"), QSize(560, 620), buildMarkdownSample},
    };
}

} // namespace learningrecordpictures
} // namespace

int main(int argc, char** argv)
{
    using namespace learningrecordpictures;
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
        std::fprintf(stderr, "usage: bench_render_learning_record <folder> [--scale N] [--only name]\n");
        return 2;
    }
    qputenv("QT_SCALE_FACTOR", scale.toLocal8Bit());
    QApplication app(argc, argv);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    TovanMotionPreference::shared().setOverride(true);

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
            picture.build(&stage);
            stage.show();
            stage.grab();
            QTest::qWait(200);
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
