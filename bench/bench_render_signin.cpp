// Renders the signed-out screens offscreen into PNGs so their look can be checked by eye:
//   bench_render_signin <folder> [--scale N] [--only name]
//
//   bench_render_signin --draw-garden-artwork <file.png>
// draws the sign-in garden's artwork (resources/images/TovanSignInGarden.png) from the code below.

#include "PictureProgram.h"

#include "app/signin/AuthenticationView.h"
#include "app/signin/SignInLayout.h"
#include "app/signin/TovanQuestionGarden.h"
#include "app/signin/TovanSignInScreen.h"
#include "app/signin/TovanWelcomeScreen.h"
#include "app/BundleImage.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace tovan;

namespace {
namespace rendersignin_detail {

using pictures::Picture;

// Sizes the child once and installs no layout, so the stage must already have its final size when
// a picture is built; a later resize would leave the child behind.
void fill(QWidget* child, QWidget* stage)
{
    child->setGeometry(stage->rect());
}

// Every action is an empty lambda, so only the three states passed in shape the picture. An absent
// error or selection stays std::nullopt; selection 0 is a real choice, not "none".
TovanSignInScreen* signInScreen(QWidget* stage, bool signingIn, std::optional<QString> error, std::optional<int> selection)
{
    auto* screen = new TovanSignInScreen(bundleImage(QStringLiteral("TovanSignInGarden")), signingIn, error, [] {},
                                         [] {}, selection, [] {}, stage);
    fill(screen, stage);
    return screen;
}

// One sentence serves the wide, narrow and minimum pictures, so its wrapping can be compared at
// widths of 980, 640 and 560.
const QString refused = QStringLiteral("The sign-in code has expired. Start the sign-in again.");

// Only describes the pictures: each entry holds a name, a stage size and a builder that is stored
// here and not yet called. The sign-in entries vary the selection so that, between them, rows 0 to
// 4 and no selection all appear.
QList<Picture> signInPictures()
{
    QList<Picture> list;
    list.append({QStringLiteral("welcome-minimum"), {560, 440}, [](QWidget* stage, ColorScheme) {
                     auto* view = new AuthenticationView(nullptr, stage);
                     fill(view, stage);
                 }});
    list.append({QStringLiteral("welcome-default"), {980, 680}, [](QWidget* stage, ColorScheme) {
                     auto* view = new AuthenticationView(nullptr, stage);
                     fill(view, stage);
                 }});
    list.append({QStringLiteral("signin-wide-idle"), {980, 680},
                 [](QWidget* stage, ColorScheme) { signInScreen(stage, false, std::nullopt, 0); }});
    list.append({QStringLiteral("signin-wide-signing-in"), {980, 680},
                 [](QWidget* stage, ColorScheme) { signInScreen(stage, true, std::nullopt, 2); }});
    list.append({QStringLiteral("signin-wide-error"), {980, 680},
                 [](QWidget* stage, ColorScheme) { signInScreen(stage, false, refused, 3); }});
    list.append({QStringLiteral("signin-narrow-idle"), {640, 680},
                 [](QWidget* stage, ColorScheme) { signInScreen(stage, false, std::nullopt, 1); }});
    list.append({QStringLiteral("signin-narrow-signing-in"), {640, 680},
                 [](QWidget* stage, ColorScheme) { signInScreen(stage, true, std::nullopt, 4); }});
    list.append({QStringLiteral("signin-narrow-error"), {640, 680},
                 [](QWidget* stage, ColorScheme) { signInScreen(stage, false, refused, std::nullopt); }});
    list.append({QStringLiteral("signin-minimum"), {560, 440},
                 [](QWidget* stage, ColorScheme) { signInScreen(stage, false, refused, 0); }});
    // The row is captured by value because the builder is called after the loop has ended; a
    // reference would dangle.
    for (int row = 0; row < 5; ++row) {
        list.append({QStringLiteral("garden-bubble-%1").arg(row), {480, 600}, [row](QWidget* stage, ColorScheme) {
                         auto* garden = new TovanQuestionGarden(bundleImage(QStringLiteral("TovanSignInGarden")), row,
                                                                {}, stage);
                         fill(garden, stage);
                     }});
    }
    list.append({QStringLiteral("garden-none"), {480, 600}, [](QWidget* stage, ColorScheme) {
                     auto* garden = new TovanQuestionGarden(bundleImage(QStringLiteral("TovanSignInGarden")),
                                                            std::nullopt, {}, stage);
                     fill(garden, stage);
                 }});
    return list;
}

// ---- the garden artwork: branches of questions growing out of a meadow ----

struct Stem {
    // The end points and control points of a cubic Bézier curve, in the 1000-unit drawing space.
    // The stem list fills the struct by position, so reordering these fields would silently change
    // the plants.
    QPointF from, c1, c2, to;
    // Beyond the stroke, the width also decides how many leaves a stem carries and how long they
    // are.
    double width;
    // Blends the four points with the Bernstein weights, so t = 0 gives from and t = 1 gives to.
    // Halfway up the trunk the weights are 1/8, 3/8, 3/8, 1/8, which gives (506.25, 850).
    QPointF at(double t) const
    {
        const double u = 1 - t;
        return u * u * u * from + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * to;
    }
    // The curve's first derivative, not normalised: callers may use its direction but not its
    // length. At the foot of the trunk it is (60, -300), which points up because y grows
    // downwards.
    QPointF tangent(double t) const
    {
        const double u = 1 - t;
        return 3 * u * u * (c1 - from) + 6 * u * t * (c2 - c1) + 3 * t * t * (to - c2);
    }
};

// Breadth places the control points, not the edge, and the curve stays inside them: halfway along
// the upper edge it reaches 3/8 of 1 plus 3/8 of 0.9, about 0.71 of breadth. The lower edge is
// slightly flatter, which keeps the leaf from looking mirrored.
QPainterPath leafPath(double length, double breadth)
{
    // Base at the origin, tip at (length, 0).
    QPainterPath p;
    p.moveTo(0, 0);
    p.cubicTo(length * 0.25, -breadth, length * 0.7, -breadth * 0.9, length, 0);
    p.cubicTo(length * 0.7, breadth * 0.8, length * 0.25, breadth * 0.9, 0, 0);
    p.closeSubpath();
    return p;
}

void drawLeaf(QPainter& p, QPointF base, double angleDegrees, double length, const QColor& color)
{
    p.save();
    // Moving before turning makes the leaf pivot about its base, so it stays attached to the stem
    // at any angle.
    p.translate(base);
    p.rotate(angleDegrees);
    const QPainterPath leaf = leafPath(length, length * 0.3);
    // The gradient runs across the leaf in the leaf's own coordinates, so the light and dark sides
    // turn with it.
    QLinearGradient shade(0, -length * 0.3, 0, length * 0.3);
    shade.setColorAt(0, color.lighter(112));
    shade.setColorAt(1, color.darker(108));
    p.fillPath(leaf, shade);
    p.setPen(QPen(color.lighter(135), length * 0.035, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(length * 0.08, 0), QPointF(length * 0.85, 0));
    p.restore();
}

void drawBlossom(QPainter& p, QPointF centre, double radius, const QColor& petal, const QColor& heart, double turn)
{
    p.save();
    p.translate(centre);
    p.rotate(turn);
    p.setPen(Qt::NoPen);
    p.setBrush(petal);
    // Each petal's centre distance equals its long radius, so it starts at the blossom's centre
    // and reaches 1.1 radii out. The inner save and restore keep the turns from adding up: petal 2
    // must stand at 144 degrees, not at 72 + 144.
    for (int i = 0; i < 5; ++i) {
        p.save();
        p.rotate(i * 72);
        p.drawEllipse(QPointF(0, -radius * 0.55), radius * 0.42, radius * 0.55);
        p.restore();
    }
    // Painted last so that it covers the point where the petals meet.
    p.setBrush(heart);
    p.drawEllipse(QPointF(), radius * 0.28, radius * 0.28);
    p.restore();
}

// Paints strictly from back to front: sky, sun, hills, stems, leaves, blossoms, grass, seeds. The
// random parts share one generator, so an extra draw in an early step shifts everything random
// after it.
QImage drawGardenArtwork(int side)
{
    // The new image's pixels are uninitialised. The opaque sky over the whole square is what gives
    // them their first value, so it has to stay the first fill.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out on a 1000 by 1000 square whatever the side; at 1024 pixels one
    // unit is 1.024 pixels.
    p.scale(side / 1000.0, side / 1000.0);
    // A fixed seed repeats the same sequence of numbers on each run; a new seed would rearrange
    // the leaves, grass and seeds.
    QRandomGenerator random(20240611);
    const auto uniform = [&](double a, double b) { return a + (b - a) * random.generateDouble(); };

    // Sky: warm paper fading to a pale green near the ground, with a low soft sun.
    QLinearGradient sky(0, 0, 0, 1000);
    sky.setColorAt(0, QColor(250, 247, 239));
    sky.setColorAt(0.65, QColor(244, 245, 234));
    sky.setColorAt(1, QColor(232, 240, 226));
    p.fillRect(QRectF(0, 0, 1000, 1000), sky);
    // Past its radius of 190 the gradient continues with its last colour, which is fully
    // transparent, so filling the whole square tints only the disc.
    QRadialGradient sun(QPointF(170, 150), 190);
    sun.setColorAt(0, QColor(249, 226, 180, 150));
    sun.setColorAt(1, QColor(249, 226, 180, 0));
    p.fillRect(QRectF(0, 0, 1000, 1000), sun);

    // Far hills, then the meadow.
    const auto hill = [&](double base, double amplitude, double phase, const QColor& color) {
        // Closes a shape under a ridge sampled every 20 units. The slow sine makes about half a
        // wave across the picture and the quicker one adds ripples of 40 percent, so the ridge
        // stays within 1.4 amplitudes of its base, about 36 units for the farthest hill.
        QPainterPath path;
        path.moveTo(0, 1000);
        path.lineTo(0, base);
        for (int x = 0; x <= 1000; x += 20)
            path.lineTo(x, base - amplitude * std::sin(x / 1000.0 * 3.1 + phase) - amplitude * 0.4 * std::sin(x / 170.0 + phase * 2));
        path.lineTo(1000, 1000);
        path.closeSubpath();
        p.fillPath(path, color);
    };
    // Farthest first: each nearer hill sits lower, is darker and covers the foot of the one
    // behind.
    hill(835, 26, 0.4, QColor(214, 228, 204));
    hill(885, 20, 2.1, QColor(190, 212, 180));
    hill(940, 14, 4.0, QColor(164, 194, 156));

    // The stems: one plant rising from the meadow and branching to each question, and a second,
    // smaller one on the right.
    const QList<Stem> stems{
        {{520, 1000}, {540, 900}, {470, 800}, {500, 700}, 13},   // trunk
        {{500, 700}, {450, 660}, {380, 650}, {330, 610}, 8},     // to row 3
        {{500, 700}, {530, 610}, {520, 540}, {560, 460}, 10},    // upper trunk
        {{560, 460}, {620, 450}, {700, 470}, {760, 480}, 7},     // to row 2
        {{560, 460}, {560, 390}, {500, 340}, {470, 300}, 8},     // crown
        {{470, 300}, {430, 280}, {380, 285}, {330, 270}, 6},     // to row 0
        {{470, 300}, {520, 230}, {600, 170}, {660, 120}, 6},     // to row 1
        {{880, 1000}, {880, 930}, {800, 880}, {760, 790}, 8},    // second plant to row 4
        {{170, 1000}, {160, 960}, {200, 930}, {190, 880}, 5},    // a sprout on the left
    };
    // Every stem is finished before any leaf is drawn, so leaves lie over all the stems, also
    // where branches cross.
    for (const Stem& stem : stems) {
        QPainterPath path;
        path.moveTo(stem.from);
        path.cubicTo(stem.c1, stem.c2, stem.to);
        p.setPen(QPen(QColor(74, 112, 78), stem.width, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
        // A thin translucent streak, shifted left, makes the stem look round: on the trunk of
        // width 13 it is 3.9 wide and 2.34 off centre.
        p.setPen(QPen(QColor(118, 156, 112, 140), stem.width * 0.3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path.translated(-stem.width * 0.18, 0));
    }

    const QList<QColor> greens{QColor(96, 146, 98), QColor(122, 168, 110), QColor(70, 122, 84), QColor(146, 180, 120)};
    for (const Stem& stem : stems) {
        const int count = int(stem.width * 0.9);
        for (int i = 1; i <= count; ++i) {
            // Spreads the leaves evenly along the curve's parameter. The trunk has a count of 11:
            // leaf 1 falls at 0.06, leaf 10 at 0.84, and leaf 11 at 0.93 is dropped by the limit
            // below.
            const double t = (i - 0.3) / (count + 0.5);
            if (t > 0.86)
                continue; // the circle sits at the tip: keep it clear
            const QPointF tangent = stem.tangent(t);
            const double along = std::atan2(tangent.y(), tangent.x()) * 180 / M_PI;
            // Alternates the sides. The turn added to the stem's direction stays below 90 degrees,
            // so leaves lean towards the tip: on a stem going straight up (-90), a turn of +50
            // gives -40, up and to the right.
            const double side = (i % 2 == 0) ? 1 : -1;
            // Thicker stems carry longer leaves: 34 to 58 is scaled by about 1.14 at width 13 and
            // by about 0.78 at width 5.
            const double length = uniform(34, 58) * (0.55 + stem.width / 22.0);
            drawLeaf(p, stem.at(t), along + side * uniform(38, 62), length, greens[random.bounded(int(greens.size()))]);
        }
    }

    // Blossoms and buds scattered near the stems, away from the circles.
    const QList<std::pair<QColor, QColor>> blooms{{QColor(236, 190, 160), QColor(205, 132, 92)},
                                                  {QColor(250, 236, 205), QColor(218, 168, 84)},
                                                  {QColor(214, 196, 226), QColor(150, 118, 170)}};
    const QList<QPointF> blossomSpots{{420, 660}, {600, 530}, {415, 380}, {580, 240}, {835, 880},
                                      {250, 900}, {660, 880}, {140, 950}, {950, 930}, {540, 760}};
    // The three colour pairs repeat in turn, so the order of the spots decides their colours. A
    // turn of up to 72 degrees is enough, since five petals look the same after each 72.
    for (int i = 0; i < blossomSpots.size(); ++i) {
        const auto& [petal, heart] = blooms[i % blooms.size()];
        drawBlossom(p, blossomSpots[i], uniform(13, 21), petal, heart, uniform(0, 72));
    }

    // Grass tufts along the meadow.
    p.setPen(QPen(QColor(98, 140, 96), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 46; ++i) {
        const double x = uniform(10, 990);
        const double y = uniform(930, 995);
        // Five blades fan out from one root. The outermost bend 12 units sideways, give or take 3,
        // and the middle one stays nearly upright.
        for (int blade = -2; blade <= 2; ++blade) {
            QPainterPath b;
            b.moveTo(x, y);
            b.quadTo(x + blade * 3, y - 12, x + blade * 6 + uniform(-3, 3), y - uniform(16, 28));
            p.drawPath(b);
        }
    }

    // Seeds of light drifting in the air.
    p.setPen(Qt::NoPen);
    // Centres stop at y 760, above the highest ridge, which cannot rise past about 799, so the
    // seeds float only against the sky.
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor(214, 190, 120, int(uniform(50, 120))));
        p.drawEllipse(QPointF(uniform(30, 970), uniform(40, 760)), uniform(2, 5), uniform(2, 5));
    }
    // Ends painting before the image is returned, so no painter is still active on it when it is
    // handed over.
    p.end();
    return image;
}

} // namespace rendersignin_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace rendersignin_detail;
    // The bound makes sure a file name follows the switch. Given as the last argument, the switch
    // is not matched and the program goes on to the normal picture run.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--draw-garden-artwork")) {
            // Qt reads this variable while the application object is built, so it must be set
            // before that. A platform the caller already chose is kept.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            // The format is named explicitly, so the file's extension does not matter; a failed
            // save becomes exit code 1.
            return drawGardenArtwork(1024).save(QString::fromLocal8Bit(argv[i + 1]), "PNG") ? 0 : 1;
        }
    }
    pictures::PictureRun run;
    // Pins the shared animation clock to one moment and overrides the motion preference, so that
    // what follows them does not depend on when the picture is taken.
    run.prepare = [] {
        TovanAnimationClock::shared().setTimeOverride(788918400.25);
        TovanMotionPreference::shared().setOverride(true);
    };
    return pictures::runPictureProgram(argc, argv, "bench_render_signin", signInPictures, run);
}
