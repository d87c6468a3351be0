// Renders the interface kit's pieces offscreen into PNGs so their look can be checked by eye:
//   bench_render_kit <folder> [--scale N] [--only name]
// Each picture is written twice, <folder>/<name>-light.png and <name>-dark.png. To add a picture,
// append one entry to pictures() below: a name, the stage size, and a function that puts widgets on
// the stage (its palette and the application's are already set to the scheme being drawn).

#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/BackgroundActivityPanel.h"
#include "ui-kit/RouteLoadingCoordinator.h"
#include "ui-kit/RouteLoadingOverlay.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanLoadingCapsule.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanTableRowButton.h"
#include "ui-kit/TovanThinkingIndicator.h"
#include "ui-kit/TovanThinkingOrb.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace tovan;
using namespace std::chrono_literals;

namespace {

struct Picture {
    QString name;
    QSize size;
    // Builds the picture's widgets on `stage`; objects that must outlive the build are parented to it.
    std::function<void(QWidget* stage, ColorScheme scheme)> build;
};

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TovanFonts::font(11, FontWeight::medium));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// ---- interface kit: activities, loading, thinking ----

void buildActivityPanel(QWidget* stage, ColorScheme)
{
    auto* manager = new BackgroundActivityManager(std::nullopt, std::nullopt, ContinuousClock::system(), stage);
    auto* backdrop = new QLabel(QStringLiteral("Screen content"), stage);
    backdrop->setGeometry(24, 24, 300, 24);
    auto upload = manager->begin(QStringLiteral("source-import.1"), QStringLiteral("Uploading sources"),
                                 QStringLiteral("Uploading lecture-notes.pdf"), BackgroundActivityProgress(2, 5), 0ms,
                                 BackgroundActivityAction{QStringLiteral("Cancel"), QStringLiteral("Cancel upload"), [] {}});
    Q_UNUSED(upload);
    auto done = manager->begin(QStringLiteral("source-processing.2"), QStringLiteral("Processing"), QString());
    manager->finish(done, BackgroundActivityState::success, QStringLiteral("Sources ready"),
                    QStringLiteral("3 sources were processed."), std::nullopt,
                    BackgroundActivityAction{QStringLiteral("Take me to sources"), QStringLiteral("Open the sources"), [] {}});
    auto partial = manager->begin(QStringLiteral("source-deletion.3"), QStringLiteral("Deleting"), QString());
    manager->finish(partial, BackgroundActivityState::partialSuccess, QStringLiteral("Some sources were not deleted"),
                    QStringLiteral("2 of 3 sources were deleted. Try again to delete the rest."));
    auto failed = manager->begin(QStringLiteral("quiz-generation.4"), QStringLiteral("Generating"), QString());
    manager->finish(failed, BackgroundActivityState::failure,
                    QStringLiteral("The practice test could not be generated because the service took too long to answer "
                                   "and the request was given up"),
                    QStringLiteral("Check your connection and try again. If the problem persists, generate a shorter quiz "
                                   "with fewer questions or from fewer sources."));
    manager->begin(QStringLiteral("media-export.5"), QStringLiteral("Exporting study guide"), QStringLiteral("Preparing the PDF…"));
    new BackgroundActivityPanel(manager, stage);
}

void buildCapsules(QWidget* stage, ColorScheme)
{
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(4);
    const QColor warm = TovanHelixColor{1.0 / 18.0, 0.686, 1.0}.toColor();
    const QColor cool = TovanHelixColor{0.58, 0.8, 0.7}.toColor();
    struct Row {
        QString text;
        QString label;
        QColor color;
        TovanLoadingCapsuleStyle style;
        bool compact;
    };
    for (const Row& row : {Row{"route", "Loading workspace", warm, TovanLoadingCapsuleStyle::route, false},
                           Row{"route, compact", "Loading", cool, TovanLoadingCapsuleStyle::route, true},
                           Row{"operation", "Refreshing…", cool, TovanLoadingCapsuleStyle::operation, false},
                           Row{"operation, compact", "Generating quiz", warm, TovanLoadingCapsuleStyle::operation, true}}) {
        column->addWidget(caption(row.text, stage));
        column->addWidget(new TovanLoadingCapsule(row.label, row.color, row.style, row.compact, stage), 0, Qt::AlignLeft);
    }
    column->addStretch();
}

void buildRouteOverlay(QWidget* stage, ColorScheme)
{
    auto* coordinator = new RouteLoadingCoordinator(RouteLoadingCoordinator::defaultSafetyTimeout, 180ms,
                                                    &RouteLoadingCoordinator::randomHue, ContinuousClock::system(), stage);
    auto* content = new QLabel(QStringLiteral("Route content under the overlay"), stage);
    content->setAlignment(Qt::AlignCenter);
    content->setGeometry(stage->rect());
    coordinator->begin(QStringLiteral("Loading workspace"), TovanHelixColor{0.6, 0.8, 0.7});
    new RouteLoadingOverlay(coordinator, stage);
}

void buildOrbs(QWidget* stage, ColorScheme)
{
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(24, 16, 24, 16);
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    for (double diameter : {18.0, 32.0, 64.0, 128.0}) {
        auto* cell = new QVBoxLayout;
        cell->addWidget(caption(QStringLiteral("%1 pt").arg(diameter), stage));
        cell->addWidget(new TovanThinkingOrb(diameter, 1.5, stage), 0, Qt::AlignCenter);
        row->addLayout(cell);
    }
    row->addStretch();
    column->addLayout(row);
    column->addWidget(caption(QStringLiteral("indicator"), stage));
    column->addWidget(new TovanThinkingIndicator(QStringLiteral("Thinking…"), 1.0, stage), 0, Qt::AlignLeft);
    column->addWidget(new TovanThinkingIndicator(QStringLiteral("Answering"), 0.6, stage), 0, Qt::AlignLeft);
    column->addStretch();
}

void buildTableRows(QWidget* stage, ColorScheme)
{
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);
    const TovanTableRowButtonStyle style{0.055, 0.1, true};
    for (const char* text : {"At rest", "Hovered", "Pressed"}) {
        auto* row = new TovanTableRowButton(style, stage);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(24, 10, 24, 10);
        layout->addWidget(new QLabel(QString::fromUtf8(text), row));
        layout->addStretch();
        column->addWidget(row);
    }
    column->addStretch();
}

QList<Picture> pictures()
{
    return {
        {QStringLiteral("activity-panel"), QSize(900, 720), buildActivityPanel},
        {QStringLiteral("loading-capsule"), QSize(420, 330), buildCapsules},
        {QStringLiteral("route-overlay"), QSize(640, 160), buildRouteOverlay},
        {QStringLiteral("thinking-orb"), QSize(560, 360), buildOrbs},
        {QStringLiteral("table-row"), QSize(420, 180), buildTableRows},
    };
}

// Puts a row into the state its label names, by sending it the events a pointer would.
void poseRows(QWidget* stage)
{
    for (auto* row : stage->findChildren<TovanTableRowButton*>()) {
        const QString text = row->findChild<QLabel*>()->text();
        if (text == QLatin1String("Hovered")) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(row, &enter);
        } else if (text == QLatin1String("Pressed")) {
            row->setDown(true);
            emit row->pressed();
        }
    }
}

} // namespace

int main(int argc, char** argv)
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
        std::fprintf(stderr, "usage: bench_render_kit <folder> [--scale N] [--only name]\n");
        return 2;
    }
    qputenv("QT_SCALE_FACTOR", scale.toLocal8Bit());
    QApplication app(argc, argv);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    // One moment for every loop, so pictures are the same from run to run.
    TovanAnimationClock::shared().setTimeOverride(788918400.25);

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
            poseRows(&stage);
            // The first paint loads fonts and can take longer than a transition; settle after it.
            stage.grab();
            QTest::qWait(400);
            for (auto* panel : stage.findChildren<BackgroundActivityPanel*>()) {
                for (int i = 0; i < 100 && panel->isAnimating(); ++i)
                    QTest::qWait(20);
            }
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
