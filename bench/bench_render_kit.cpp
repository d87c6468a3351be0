// Renders the interface kit's pieces offscreen into PNGs so their look can be checked by eye:
//   bench_render_kit <folder> [--scale N] [--only name]
// Each picture is written twice, <folder>/<name>-light.png and <name>-dark.png. To add a picture,
// append one entry to pictures() below: a name, the stage size, and a function that puts widgets on
// the stage (its palette and the application's are already set to the scheme being drawn).

#include "PictureProgram.h"

#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/NotebookArtwork.h"
#include "ui-kit/NotebookFilterMenuButton.h"
#include "ui-kit/ReviewOrb.h"
#include "ui-kit/SubtleHoverButton.h"
#include "ui-kit/TovanCreationPopup.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanLeafMark.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/WorkspaceOrbitArtwork.h"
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
#include <QTimer>
#include <QEnterEvent>
#include <QUuid>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace tovan;
using namespace std::chrono_literals;

namespace {

using pictures::Picture;

// Plain text, so a caption with markup characters is shown as written. The color comes from a
// palette role and so follows the scheme being drawn.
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
    // Parented to the stage, like the panel below, so each drawing of the picture starts with a
    // manager of its own and the activities do not add up.
    auto* manager = new BackgroundActivityManager(std::nullopt, std::nullopt, ContinuousClock::system(), stage);
    auto* backdrop = new QLabel(QStringLiteral("Screen content"), stage);
    backdrop->setGeometry(24, 24, 300, 24);
    // Left running at 2 of 5, with a Cancel action. The handle is not passed to finish(), which is
    // why it is marked as unused.
    auto upload = manager->begin(QStringLiteral("source-import.1"), QStringLiteral("Uploading sources"),
                                 QStringLiteral("Uploading lecture-notes.pdf"), BackgroundActivityProgress(2, 5), 0ms,
                                 BackgroundActivityAction{QStringLiteral("Cancel"), QStringLiteral("Cancel upload"), [] {}});
    Q_UNUSED(upload);
    // finish() needs the handle that begin() returns, so each ended activity is begun first and
    // ended at once. The title and detail given to finish() are the ones for the end state.
    auto done = manager->begin(QStringLiteral("source-processing.2"), QStringLiteral("Processing"), QString());
    manager->finish(done, BackgroundActivityState::success, QStringLiteral("Sources ready"),
                    QStringLiteral("3 sources were processed."), std::nullopt,
                    BackgroundActivityAction{QStringLiteral("Take me to sources"), QStringLiteral("Open the sources"), [] {}});
    auto partial = manager->begin(QStringLiteral("source-deletion.3"), QStringLiteral("Deleting"), QString());
    manager->finish(partial, BackgroundActivityState::partialSuccess, QStringLiteral("Some sources were not deleted"),
                    QStringLiteral("2 of 3 sources were deleted. Try again to delete the rest."));
    // Has the longest title and message of the five, to show how the panel deals with text that
    // does not fit on one line.
    auto failed = manager->begin(QStringLiteral("quiz-generation.4"), QStringLiteral("Generating"), QString());
    manager->finish(failed, BackgroundActivityState::failure,
                    QStringLiteral("The practice test could not be generated because the service took too long to answer "
                                   "and the request was given up"),
                    QStringLiteral("Check your connection and try again. If the problem persists, generate a shorter quiz "
                                   "with fewer questions or from fewer sources."));
    // The handle is dropped, so this one stays running, here without progress or an action.
    manager->begin(QStringLiteral("media-export.5"), QStringLiteral("Exporting study guide"), QStringLiteral("Preparing the PDF…"));
    // Created after the five activities, two running and one each of success, partial success and
    // failure, so they are there when the panel is built. It comes after the backdrop and is
    // stacked above it. The stage owns it, so no pointer is kept.
    new BackgroundActivityPanel(manager, stage);
}

void buildCapsules(QWidget* stage, ColorScheme)
{
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(4);
    const QColor warm = TovanHelixColor{1.0 / 18.0, 0.686, 1.0}.toColor();
    const QColor cool = TovanHelixColor{0.58, 0.8, 0.7}.toColor();
    // Local to this function: the fields are filled by position in the list below, so their order
    // must match it.
    struct Row {
        QString text;
        QString label;
        QColor color;
        TovanLoadingCapsuleStyle style;
        bool compact;
    };
    // The list lives until the loop ends, so binding each row by reference is valid. The four rows
    // pair each style with its full and its compact form.
    for (const Row& row : {Row{"route", "Loading workspace", warm, TovanLoadingCapsuleStyle::route, false},
                           Row{"route, compact", "Loading", cool, TovanLoadingCapsuleStyle::route, true},
                           Row{"operation", "Refreshing…", cool, TovanLoadingCapsuleStyle::operation, false},
                           Row{"operation, compact", "Generating quiz", warm, TovanLoadingCapsuleStyle::operation, true}}) {
        column->addWidget(caption(row.text, stage));
        // Left alignment keeps the capsule at its own width; without it the column would stretch
        // it across the stage.
        column->addWidget(new TovanLoadingCapsule(row.label, row.color, row.style, row.compact, stage), 0, Qt::AlignLeft);
    }
    column->addStretch();
}

void buildRouteOverlay(QWidget* stage, ColorScheme)
{
    // Given its timings openly: the default safety timeout and 180 ms. The picture is taken after
    // the 400 ms wait in main(), which is longer than the latter.
    auto* coordinator = new RouteLoadingCoordinator(RouteLoadingCoordinator::defaultSafetyTimeout, 180ms,
                                                    &RouteLoadingCoordinator::randomHue, ContinuousClock::system(), stage);
    auto* content = new QLabel(QStringLiteral("Route content under the overlay"), stage);
    content->setAlignment(Qt::AlignCenter);
    // A fixed rectangle and not a layout, so it is right only as long as the stage keeps the size
    // it has now.
    content->setGeometry(stage->rect());
    // Passes a fixed color, since one drawn at random would differ from run to run. Loading begins
    // before the overlay is created, and no end is signalled here, so the picture shows it under
    // way.
    coordinator->begin(QStringLiteral("Loading workspace"), TovanHelixColor{0.6, 0.8, 0.7});
    // Last of the children, so it lies above the route content.
    new RouteLoadingOverlay(coordinator, stage);
}

void buildOrbs(QWidget* stage, ColorScheme)
{
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(24, 16, 24, 16);
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    // Each diameter gets a cell with its caption on top. The number is printed without decimals,
    // as in "18 pt".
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

// Builds three equal rows that differ only in their label. The states are not set here: poseRows()
// finds each row later by the text of its label and puts it into that state.
void buildTableRows(QWidget* stage, ColorScheme)
{
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);
    const TovanTableRowButtonStyle style{0.055, 0.1, true};
    // "Hovered" and "Pressed" are also compared in poseRows(), so a change of wording has to be
    // made in both places. "At rest" matches neither and is left alone.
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

// ---- interface kit: artworks, dropdown, creation popup, button styles ----

const QStringList& fixedIds()
{
    // Written out instead of created, so that each column shows the same id in every run and in
    // both artwork pictures. Built once and returned by reference.
    static const QStringList ids = {
        QStringLiteral("00000000-0000-0000-0000-000000000000"), QStringLiteral("1f010cff-0600-0000-0000-000000000000"),
        QStringLiteral("a3b4c5d6-e7f8-0912-3456-789abcdef012"), QStringLiteral("07ff0c80-0300-0000-000a-000000000000"),
        QStringLiteral("5c2e9b41-7d13-4f6a-9e08-b1c4d2a7f315"), QStringLiteral("e9417a0b-2c58-4d3e-8f61-0a9b7c6d5e44"),
    };
    return ids;
}

// Draws a grid with one row for each size and one column for each id. It works for any widget that
// can be made from an id, a size and a parent and that has setReduceMotion() and setHovered().
template <typename Artwork>
void buildArtworks(QWidget* stage, bool hovered)
{
    int y = 20;
    // The third size follows the creation popup's scale, so this row changes along with the popup.
    // The others are fixed.
    for (double size : {28.0, 42.0, 60.0 * TovanCreationPopup::kScale, 96.0}) {
        int x = 24;
        for (const QString& id : fixedIds()) {
            auto* art = new Artwork(QUuid::fromString(id), size, stage);
            art->move(x, y);
            art->setReduceMotion(true); // still frames: hovered pictures show the lifted end state
            // Comes after setReduceMotion(), so the hover state is set when motion is already
            // reduced.
            art->setHovered(hovered);
            // Steps by the size plus a gap of 28: artworks of 28 stand at 24, 80, 136 and so on.
            x += int(size) + 28;
        }
        // Steps down by the size plus a gap of 30, so the first rows start at 20, 78 and 150.
        y += int(size) + 30;
    }
}

void buildOrbitArtworks(QWidget* stage, ColorScheme)
{
    buildArtworks<WorkspaceOrbitArtwork>(stage, false);
}
void buildNotebookArtworks(QWidget* stage, ColorScheme)
{
    buildArtworks<NotebookArtwork>(stage, false);
}

void buildOrbAndLeaf(QWidget* stage, ColorScheme)
{
    int x = 24;
    // The orbs share a center line at 88: the smallest starts at 40 + (96 - 12) / 2 = 82 and the
    // largest at 40. From left to right they start at 24, 76, 140 and 228.
    for (double size : {12.0, 24.0, 48.0, 96.0}) {
        (new ReviewOrb(size, stage))->move(x, 40 + int((96 - size) / 2));
        x += int(size) + 40;
    }
    x = 24;
    // Three squares and one wide box, which shows how the leaf is fitted when its frame is not
    // square. All four share the top edge at 180.
    for (QSize size : {QSize(20, 20), QSize(48, 48), QSize(100, 100), QSize(120, 60)}) {
        auto* leaf = new TovanLeafMark(stage);
        leaf->setGeometry(x, 180, size.width(), size.height());
        x += size.width() + 40;
    }
}

void buildDropdownOpen(QWidget* stage, ColorScheme)
{
    // Asks for the menu panels to be hosted as an overlay in the window, so that they can be part
    // of the stage's picture. The setting belongs to the class and is not undone here, so it also
    // holds for the pictures drawn after this one.
    TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
    QList<NotebookFilterMenuOption> notebooks;
    for (const QString& title : {QStringLiteral("Attention mechanisms"), QStringLiteral("Protein folding"),
                                 QStringLiteral("Thermodynamics"), QStringLiteral("Renaissance art"),
                                 QStringLiteral("Linear algebra"), QStringLiteral("Cell biology"),
                                 QStringLiteral("Macroeconomics"), QStringLiteral("Organic chemistry"),
                                 QStringLiteral("Number theory")})
        notebooks.append({QUuid::createUuid(), title});
    // Preselects the second notebook, "Protein folding". The ids are random, so the choice has to
    // be taken from the list itself.
    auto* filter = new NotebookFilterMenuButton(notebooks, notebooks[1].id, {}, stage);
    filter->setGeometry(24, 24, 240, 36);

    TovanDropdownMenuConfiguration c;
    // Each list below is indexed by i and needs four entries. The last option, "Archived", is the
    // odd case: no detail, no accent and not enabled.
    for (int i = 0; i < 4; ++i) {
        TovanDropdownMenuOption o;
        o.id = QString::number(i);
        o.title = QStringList{QStringLiteral("Follow-up"), QStringLiteral("Tangent"), QStringLiteral("New root"),
                              QStringLiteral("Archived")}[i];
        o.detail = QStringList{QStringLiteral("Continues this answer"), QStringLiteral("Branches to the side"),
                               QStringLiteral("Starts a new tree"), QString()}[i];
        o.symbol = QStringList{QStringLiteral("arrow.turn.down.right"), QStringLiteral("arrow.triangle.branch"),
                               QStringLiteral("leaf"), QStringLiteral("folder")}[i];
        // The accent array has three entries, so the check keeps the index in range and leaves the
        // fourth option without an accent.
        if (i < 3)
            o.accent = std::array{TovanDropdownAccent::green, TovanDropdownAccent::blue, TovanDropdownAccent::red}[i];
        o.isEnabled = i != 3;
        c.options.append(o);
    }
    // "1" is the id that the loop gave to "Tangent". The title, symbol and accent of the trigger
    // below repeat that option by hand, so they must be changed along with the selection.
    c.selectedIDs = {QStringLiteral("1")};
    c.title = QStringLiteral("Tangent");
    c.triggerSymbol = QStringLiteral("arrow.triangle.branch");
    c.triggerAppearance = TovanDropdownTriggerAppearance::relationship(TovanDropdownAccent::blue);
    c.menuAlignment = TovanDropdownMenuAlignment::trailing;
    c.menuOuterPadding = 6;
    auto* relation = new TovanDropdownMenuButton(c, stage);
    relation->setGeometry(560, 24, 140, 30);

    // Adds a closed trigger without options, to show only how the button looks. The stage is
    // captured by reference, which is fine because the lambda is called only within this function.
    auto addTrigger = [&](TovanDropdownTriggerAppearance appearance, QRect where, QString title) {
        TovanDropdownMenuConfiguration t;
        t.title = title;
        t.triggerSymbol = QStringLiteral("chevron.right");
        t.triggerAppearance = appearance;
        (new TovanDropdownMenuButton(t, stage))->setGeometry(where);
    };
    addTrigger(TovanDropdownTriggerAppearance::compact(), QRect(560, 380, 140, 36), QStringLiteral("Compact"));
    // Has an empty title and a square frame, as only the symbol is to be drawn.
    addTrigger(TovanDropdownTriggerAppearance::symbolOnly(), QRect(720, 380, 36, 36), QString());
    addTrigger(TovanDropdownTriggerAppearance::relationship(TovanDropdownAccent::green), QRect(560, 430, 140, 30),
               QStringLiteral("Follow-up"));
    addTrigger(TovanDropdownTriggerAppearance::relationship(TovanDropdownAccent::red), QRect(710, 430, 120, 30),
               QStringLiteral("New root"));

    // Opens the menus from the event loop, after this function has returned and the stage is
    // complete. The stage is the context: if it is deleted, and its child buttons with it, the
    // call is dropped and the pointers are not used.
    QTimer::singleShot(0, stage, [filter, relation] {
        filter->showMenu();
        relation->showMenu();
    });
}

void buildCreationPopup(QWidget* stage, ColorScheme)
{
    TovanCreationPopupConfiguration c;
    c.title = QStringLiteral("New notebook");
    c.subtitle = QStringLiteral("Lives in Biology and starts empty, ready for sources");
    c.fieldTitle = QStringLiteral("Notebook name");
    c.placeholder = QStringLiteral("Long-context architectures");
    c.lookTitle = QStringLiteral("A color and icon, picked for you");
    c.lookSubtitle = QStringLiteral("Shuffle until this notebook feels right.");
    c.footerNote = QStringLiteral("You can add sources right after");
    c.primaryTitle = QStringLiteral("Create notebook");
    c.shuffleHelp = QStringLiteral("Generate another color and icon");
    // Set in advance, so the popup is drawn with its error message. The workspace popup leaves it
    // out and shows the layout without one.
    c.errorMessage = QStringLiteral("The notebook couldn’t be created. Check your connection and try again.");
    // The popup calls this with an id and a size of its choosing, and the new artwork belongs to
    // the parent that is passed in.
    c.artwork = [](const QUuid& id, double size, QWidget* parent) -> QWidget* { return new NotebookArtwork(id, size, parent); };
    auto* backdrop = new QLabel(QStringLiteral("Workspace content behind the popup"), stage);
    backdrop->setGeometry(24, 24, 400, 24);
    // Created after the backdrop, so it is stacked above it.
    auto* popup = new TovanCreationPopup(c, stage);
    // Fills in the name, so this picture shows a typed text where the workspace popup shows its
    // placeholder.
    popup->setName(QStringLiteral("Protein folding"));
}

void buildWorkspacePopup(QWidget* stage, ColorScheme)
{
    TovanCreationPopupConfiguration c;
    c.title = QStringLiteral("New workspace");
    c.subtitle = QStringLiteral("Starts empty and ready for notebooks, sources, and questions");
    c.fieldTitle = QStringLiteral("Workspace name");
    c.placeholder = QStringLiteral("Machine learning");
    c.lookTitle = QStringLiteral("An orbital color, picked for you");
    c.lookSubtitle = QStringLiteral("Shuffle until this workspace feels right.");
    c.footerNote = QStringLiteral("You can add notebooks right after");
    c.primaryTitle = QStringLiteral("Create workspace");
    c.shuffleHelp = QStringLiteral("Generate another orbital color");
    // The same hook as in the notebook popup with the other artwork, so the two pictures show one
    // popup with different contents.
    c.artwork = [](const QUuid& id, double size, QWidget* parent) -> QWidget* { return new WorkspaceOrbitArtwork(id, size, parent); };
    // No name and no error message: the popup as it first opens.
    new TovanCreationPopup(c, stage);
}

void buildButtonStyles(QWidget* stage, ColorScheme)
{
    (new BorderBeamButton(QStringLiteral("New workspace"), std::nullopt, std::nullopt, stage))->move(24, 24);
    (new BorderBeamButton(QStringLiteral("Review now"), QColor(0x2563EB), std::nullopt, stage))->move(180, 24);
    auto* disabled = new BorderBeamButton(QStringLiteral("Disabled"), std::nullopt, std::nullopt, stage);
    disabled->move(336, 24);
    // Disabled after it is placed; the button is otherwise built like the first one, so the two
    // can be compared.
    disabled->setEnabled(false);
    auto* pressed = new BorderBeamButton(QStringLiteral("Pressed"), QColor(0x047857), std::nullopt, stage);
    pressed->move(492, 24);
    // Gives the pressed look without a mouse: setDown() changes the state but emits neither
    // pressed() nor clicked().
    pressed->setDown(true);
    (new SubtleHoverButton(QStringLiteral("See all"), QStringLiteral("arrow.right"), stage))->move(24, 110);
    auto* hovered = new SubtleHoverButton(QStringLiteral("Hovered"), QStringLiteral("clock"), stage);
    hovered->move(140, 110);
    // Sent from the event loop, after the builder has returned. The button is the context, so
    // nothing is sent once it has been destroyed.
    QTimer::singleShot(0, hovered, [hovered] {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(hovered, &enter);
    });
}

// Each entry's function must take the stage and the scheme. buildArtworks() takes a bool in the
// scheme's place, which is why it is listed through its two wrappers.
QList<Picture> kitPictures()
{
    return {
        {QStringLiteral("activity-panel"), QSize(900, 720), buildActivityPanel},
        {QStringLiteral("loading-capsule"), QSize(420, 330), buildCapsules},
        {QStringLiteral("route-overlay"), QSize(640, 160), buildRouteOverlay},
        {QStringLiteral("thinking-orb"), QSize(560, 360), buildOrbs},
        {QStringLiteral("table-row"), QSize(420, 180), buildTableRows},
        {QStringLiteral("workspace-orbit"), QSize(660, 330), buildOrbitArtworks},
        {QStringLiteral("notebook-artwork"), QSize(660, 330), buildNotebookArtworks},
        {QStringLiteral("review-orb-leaf"), QSize(560, 300), buildOrbAndLeaf},
        {QStringLiteral("dropdown-open"), QSize(880, 480), buildDropdownOpen},
        {QStringLiteral("creation-popup"), QSize(700, 460), buildCreationPopup},
        {QStringLiteral("creation-popup-workspace"), QSize(700, 420), buildWorkspacePopup},
        {QStringLiteral("button-styles"), QSize(660, 160), buildButtonStyles},
    };
}

// Puts a row into the state its label names, by sending it the events a pointer would.
void poseRows(QWidget* stage)
{
    // Does nothing on a stage without table rows, so it can be run for every picture.
    for (auto* row : stage->findChildren<TovanTableRowButton*>()) {
        // Reads the first label found in the row and uses it unchecked, so each table row put on a
        // stage must contain a label, and its state name must be the first.
        const QString text = row->findChild<QLabel*>()->text();
        if (text == QLatin1String("Hovered")) {
            // A point inside the row, used for the local, window and global position alike.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(row, &enter);
        } else if (text == QLatin1String("Pressed")) {
            row->setDown(true);
            // setDown() does not emit pressed(), so the signal is sent by hand for whatever reacts
            // to it.
            emit row->pressed();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    // One moment for every loop, so pictures are the same from run to run.
    run.prepare = [] { TovanAnimationClock::shared().setTimeOverride(788918400.25); };
    run.settle = [](QWidget* stage) {
        // Posed before the wait, so that the transitions started by hovering and pressing have
        // time to run.
        poseRows(stage);
        // Keeps the event loop going, which also lets the builders' zero timers fire: the dropdown
        // menus and the hovered button depend on it.
        QTest::qWait(400);
        for (auto* panel : stage->findChildren<BackgroundActivityPanel*>()) {
            // Waits on while the panel is still moving, in steps of 20 ms. The limit of 100
            // rounds, about two seconds, keeps a panel that does not come to rest from stopping
            // the run.
            for (int i = 0; i < 100 && panel->isAnimating(); ++i)
                QTest::qWait(20);
        }
    };
    // Passes the function and not a finished list, along with the two hooks set above.
    return pictures::runPictureProgram(argc, argv, "bench_render_kit", kitPictures, run);
}
