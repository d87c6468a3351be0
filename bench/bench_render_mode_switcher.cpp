// Renders the notebook-mode switchers offscreen into PNGs, light and dark, so their look can be
// checked by eye:
//   bench_render_mode_switcher <folder> [--scale N] [--only name]
// Each picture is written as <folder>/<name>-light.png and <name>-dark.png.

#include "PictureProgram.h"
#include "canvas/model/CanvasSwitcherPanelGeometry.h"
#include "canvas/view/modes/CanvasCompactModeBall.h"
#include "canvas/view/modes/CanvasComposerMenuTargets.h"
#include "canvas/view/modes/CanvasComposerModeMenu.h"
#include "canvas/view/modes/CanvasMagneticModeSwitcher.h"
#include "canvas/view/modes/CanvasMagneticStopTarget.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QPainter>

using namespace tovan;

namespace {
namespace modeswitcherpictures {

using tovan::pictures::Picture;

// A notebook window seen from outside: its frame with a title bar and a dotted canvas, on the desktop.
class WindowBackdrop : public QWidget {
public:
    // The rectangle is kept in the backdrop's own coordinates. They equal the stage's, because
    // switcherAt gives the backdrop the stage's whole rectangle.
    WindowBackdrop(QRect window, QWidget* parent) : QWidget(parent), m_window(window) { }

protected:
    // Paints from back to front: desktop, window frame, then dots. Each step covers what lies
    // under it, so the order matters.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The scheme is read from the widget's palette: a window colour with a lightness under 0.5
        // counts as dark.
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        p.fillRect(rect(), dark ? QColor(40, 44, 52) : QColor(196, 204, 214));
        const QRectF w(m_window);
        p.setPen(QPen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 40), 1));
        p.setBrush(palette().color(QPalette::Window));
        // Insetting by half a pixel puts the centre of the 1-wide pen on pixel centres, so at
        // scale 1 the straight edges stay sharp and inside the window rectangle.
        p.drawRoundedRect(w.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 22));
        // Dots sit 22 apart, and the limits keep them off the right and bottom edges. For the 280
        // by 180 window at (70, 60), y runs from 74 to 228 and x from 84 to 326, which gives 8
        // rows of 12 dots.
        for (double y = w.top() + 14; y < w.bottom() - 6; y += 22)
            for (double x = w.left() + 14; x < w.right() - 6; x += 22)
                p.drawEllipse(QPointF(x, y), 1.1, 1.1);
    }

private:
    QRect m_window;
};

// The composer card under the docked control.
class ComposerBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Here the window colour fills the whole stage, as the picture shows only the inside of a
    // window. The dots come before the card, so the card hides the ones beneath it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 22));
        for (int y = 12; y < height(); y += 22)
            for (int x = 12; x < width(); x += 22)
                p.drawEllipse(QPointF(x, y), 1.1, 1.1);
        // On a 520 by 260 stage the card spans x 250 to 490 and y 174 to 236. Its middle is at y
        // 205, which is the height minus 55 that the docked pictures use for their control. Change
        // one and the other has to follow.
        const QRectF card(250, height() - 86, width() - 280, 62);
        p.setPen(QPen(dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 30), 1));
        p.setBrush(TovanPalette::color(SemanticColor::controlBackground, dark ? ColorScheme::dark : ColorScheme::light));
        p.drawPath(kit::continuousRoundedRect(card, 18));
        p.setPen(TovanPalette::color(SemanticColor::tertiaryLabel, dark ? ColorScheme::dark : ColorScheme::light));
        p.drawText(card.adjusted(18, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Ask a question…"));
    }
};

// The builder is stored in the picture and outlives this call, so it captures its values by copy.
Picture switcherAt(const QString& name, CanvasModeRailPlacement corner, CanvasWorkspaceMode mode,
                   std::optional<CanvasWorkspaceMode> hovered = std::nullopt)
{
    return {name, QSize(420, 300), [corner, mode, hovered](QWidget* stage, ColorScheme) {
                // Centred on the 420 by 300 stage, leaving 70 at either side and 60 above and
                // below for the desktop.
                const QRect window(70, 60, 280, 180);
                // Created before the switcher: later siblings are stacked on top, so the switcher
                // is drawn over the window.
                auto* backdrop = new WindowBackdrop(window, stage);
                backdrop->setGeometry(stage->rect());
                // The same mode is given twice, so the switcher starts with no change of mode
                // under way. The rail's corner is paired with its opposite.
                CanvasMagneticSwitcherInputs inputs{mode, mode, corner, canvasModeRailPlacement::opposite(corner), {}, {}};
                auto* switcher = new CanvasMagneticModeSwitcher(inputs, ContinuousClock::system(), stage);
                // The frame is worked out from the window's rectangle in stage coordinates, which
                // is right only because the switcher is a direct child of the stage.
                switcher->setGeometry(canvasSwitcherPanel::panelFrame(corner, QRectF(window)).toRect());
                // Hover is set by hand, as no pointer moves over an offscreen stage. The mode has
                // to be one the switcher has a stop for, since the target is used at once.
                if (hovered)
                    switcher->stopTarget(*hovered)->setHovered(true);
            }};
}

// Builds one docked menu over the composer card. The selected and the active mode are both set to
// mode, and hovered may name another one.
Picture dockedMenu(const QString& name, bool expanded, bool restore, CanvasWorkspaceMode mode, int notes,
                   std::optional<CanvasWorkspaceMode> hovered = std::nullopt)
{
    return {name, QSize(520, 260), [expanded, restore, mode, notes, hovered](QWidget* stage, ColorScheme) {
                auto* backdrop = new ComposerBackdrop(stage);
                backdrop->setGeometry(stage->rect());
                CanvasComposerModeMenu::Inputs inputs;
                inputs.selectedMode = mode;
                inputs.activeMode = mode;
                inputs.notesCount = notes;
                inputs.expanded = expanded;
                // The callbacks are set but do nothing: a picture shows the menu and never acts on
                // a choice.
                inputs.expand = [] {};
                inputs.close = [] {};
                inputs.selectMode = [](CanvasWorkspaceMode) {};
                // Left at its default unless asked for, so the menu can be pictured with and
                // without this callback.
                if (restore)
                    inputs.restoreExternal = [] {};
                auto* menu = new CanvasComposerModeMenu(inputs, stage);
                // The composer's slot anchor: the left end of the card, the control moved by (−112, −112).
                menu->placePivotAt(QPoint(120, stage->height() - 55));
                if (hovered)
                    menu->modeTarget(*hovered)->setHovered(true);
            }};
}

// Names have to differ from one another, because they become the file names and are what --only
// selects by.
QList<Picture> pictures()
{
    using Mode = CanvasWorkspaceMode;
    using Corner = CanvasModeRailPlacement;
    // Each corner shows a different mode. The top right one also hovers a mode other than its
    // selected one, so both states can be compared in one picture. The last docked menu has 120
    // notes, to show a count of three digits.
    return {
        switcherAt(QStringLiteral("switcher-top-left"), Corner::topLeft, Mode::canvas),
        switcherAt(QStringLiteral("switcher-top-right"), Corner::topRight, Mode::sources, Mode::notes),
        switcherAt(QStringLiteral("switcher-bottom-left"), Corner::bottomLeft, Mode::notes),
        switcherAt(QStringLiteral("switcher-bottom-right"), Corner::bottomRight, Mode::mindMap),
        dockedMenu(QStringLiteral("docked-collapsed"), false, true, Mode::notes, 3),
        dockedMenu(QStringLiteral("docked-expanded"), true, true, Mode::canvas, 3),
        dockedMenu(QStringLiteral("docked-expanded-notes-hover"), true, false, Mode::notes, 120, Mode::sources),
        {QStringLiteral("dock-button"), QSize(520, 260),
         [](QWidget* stage, ColorScheme) {
             // The button is centred at (120, 205), the point where dockedMenu places its pivot,
             // so the two kinds of picture line up.
             auto* backdrop = new ComposerBackdrop(stage);
             backdrop->setGeometry(stage->rect());
             auto* button = new CanvasComposerDockButton([] {}, stage);
             button->placeCentredAt(QPointF(120, stage->height() - 55));
         }},
    };
}

} // namespace modeswitcherpictures
} // namespace

// The list is handed over as a function, not as a finished list, so the runner decides when it is
// built.
int main(int argc, char** argv)
{
    tovan::pictures::PictureRun run;
    // Set on the shared instance, so it holds for the whole process and no picture has to set it.
    run.prepare = [] { TovanMotionPreference::shared().setOverride(true); };
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_mode_switcher", modeswitcherpictures::pictures, run);
}
