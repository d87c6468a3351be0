// Renders the notes Markdown renderer and the learning record panel offscreen into PNGs, light and
// dark, so their look can be checked by eye:
//   bench_render_learning_record <folder> [--scale N] [--only name]
// Each picture is written as <folder>/<name>-light.png and <name>-dark.png.

#include "PictureProgram.h"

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

using tovan::pictures::Picture;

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

void buildMarkdownSample(QWidget* stage, ColorScheme)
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
    pictures::PictureRun run;
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    return pictures::runPictureProgram(argc, argv, "bench_render_learning_record", learningrecordpictures::pictures, run);
}
