/*
 * Works out the workspace mode on screen and keeps two switchers in step with it: the control
 * inside the composer and the floating panel. The mode has no field of its own here; it is derived
 * from the model and the detached source window whenever it is needed. Choosing a mode therefore
 * writes model fields, and the model's signals lead back to a refresh that hands both switchers a
 * complete new set of inputs. Those inputs carry callbacks into the view, which closes the loop.
 * Docking flags and the docked menu's expansion live in the view and reach the switchers by the
 * same refreshes.
 */
#include "canvas/view/NotebookCanvasView.h"

#include "canvas/model/CanvasWorkspaceModeRules.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/modes/CanvasComposerModeControl.h"
#include "canvas/view/modes/CanvasMagneticSwitcherPanelHost.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/FadingPicture.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAction>
#include <QKeySequence>
#include <QPixmap>

#include <tuple>

namespace tovan {

namespace notebookCanvasViewModesDetail {

struct ModeCommand {
    const char* title;
    Qt::Key key;
    CanvasWorkspaceMode mode;
};

// There is no command for principles.
constexpr ModeCommand modeCommands[] = {
    {"Return to canvas", Qt::Key_1, CanvasWorkspaceMode::canvas},
    {"Open sources", Qt::Key_2, CanvasWorkspaceMode::sources},
    {"Open notes", Qt::Key_3, CanvasWorkspaceMode::notes},
    {"Open mind map", Qt::Key_4, CanvasWorkspaceMode::mindMap},
};

// What a chosen mode may change of the model: when none of it changed, there is nothing to ease.
auto shownModeState(const NotebookCanvasModel& model)
{
    // The citation counts only as present or absent, so replacing one citation with another
    // compares as unchanged.
    return std::tuple(model.selectedCompanionSourceID(), model.selectedCitation().has_value(), model.insightsVisible(),
                      model.insightMode(), model.mindMapVisible(), model.composerSourceID(),
                      model.selectedSourceQuestionID());
}

} // namespace notebookCanvasViewModesDetail

// Both switchers are created before the signals are connected, because the refreshes push inputs
// straight into them.
void NotebookCanvasView::buildWorkspaceModes()
{
    using namespace notebookCanvasViewModesDetail;
    m_modeControl = new CanvasComposerModeControl({});
    m_composer->setModeControl(m_modeControl);
    m_switcherHost = new CanvasMagneticSwitcherPanelHost({}, this);
    // The floating switcher's keyboard comes and goes through the button in its place.
    connect(&m_switcherHost->coordinator(), &CanvasMagneticSwitcherPanelCoordinator::keyboardLeft, m_modeControl,
            &CanvasComposerModeControl::takeKeyboardBack);

    // Window-wide, so they act whichever control of the screen has the focus (the composer too).
    for (const ModeCommand& command : modeCommands) {
        auto* action = new QAction(QString::fromUtf8(command.title), this);
        // Qt::Key_2, for example, becomes Ctrl+Alt+2; on macOS Qt maps Qt::CTRL to the Command
        // key.
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | command.key));
        action->setShortcutContext(Qt::WindowShortcut);
        const CanvasWorkspaceMode mode = command.mode;
        connect(action, &QAction::triggered, this, [this, mode] { selectWorkspaceMode(mode); });
        // Being the action's parent is not enough: a shortcut works only once its action has been
        // added to a widget.
        addAction(action);
        m_workspaceModeCommands.append(action);
    }

    NotebookCanvasModel* model = m_model.get();
    // The braced list must deduce to a single member pointer type, so a signal with different
    // parameters cannot join this loop and needs its own connect.
    for (auto changed : {&NotebookCanvasModel::stateChanged, &NotebookCanvasModel::selectedCompanionSourceIDChanged,
                         &NotebookCanvasModel::mindMapVisibleChanged, &NotebookCanvasModel::insightsVisibleChanged})
        connect(model, changed, this, &NotebookCanvasView::refreshWorkspaceModes);
    // The docked menu's count follows the notes and the flashcards.
    for (auto changed : {&NotebookCanvasModel::notesChanged, &NotebookCanvasModel::questionsChanged})
        connect(model, changed, this, &NotebookCanvasView::refreshModeControl);
    connect(model, &NotebookCanvasModel::questionChanged, this, &NotebookCanvasView::refreshModeControl);
    // The connection is made only if the detached window already exists at this point.
    if (DetachedSourceWindow* detached = detachedSource())
        connect(detached, &DetachedSourceWindow::isDetachedChanged, this, &NotebookCanvasView::refreshWorkspaceModes);
    // The floating panel is a window of its own: it is told the scheme.
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this,
            &NotebookCanvasView::refreshSwitcherPanel, Qt::QueuedConnection);
    // Gives both switchers their first inputs and records the first shown state, without waiting
    // for a signal.
    refreshWorkspaceModes();
}

// --- the mode

CanvasWorkspaceMode NotebookCanvasView::currentWorkspaceMode() const
{
    // The window may be null, which counts as not detached. The learning record's page is not
    // among the values passed on, so the result cannot tell notes from principles.
    const DetachedSourceWindow* detached = detachedSource();
    return canvasWorkspaceModes::current({m_model->selectedCompanionSourceID().has_value(),
                                          detached && detached->isDetached(), m_model->mindMapVisible(),
                                          m_model->insightsVisible()});
}

// The chosen mode eases in: a picture of the screen as it stood fades out over it (ease-out), and
// the mind map's own fade stands down for it. At once under reduce motion or off screen.
void NotebookCanvasView::selectWorkspaceMode(CanvasWorkspaceMode mode)
{
    using namespace notebookCanvasViewModesDetail;
    // Depends on the present mode as well as the chosen one, so it has to be computed before the
    // model is touched.
    const CanvasWorkspaceMode target = canvasWorkspaceModes::selectionTarget(mode, currentWorkspaceMode());
    if (!isVisible() || reduceMotion() || size().isEmpty()) {
        applyWorkspaceMode(target);
        return;
    }
    const auto before = shownModeState(*m_model);
    // Must be taken before the model changes. grab() paints child widgets too, so an earlier fade
    // that is still running becomes part of the new picture.
    QPixmap picture = grab();
    // Changing the model runs whatever listens to it, and that may destroy this view; the pointer
    // is checked before any member is used again.
    QPointer<NotebookCanvasView> self(this);
    // Raised only while the model is being changed, not for the length of the fade.
    m_modeChangeFading = true;
    applyWorkspaceMode(target);
    if (!self)
        return;
    m_modeChangeFading = false;
    // Choosing sources on the plain canvas with none to open only asks for an upload: the compared
    // values stay equal and no fade is made.
    if (shownModeState(*m_model) == before)
        return;
    auto* fade = new FadingPicture(std::move(picture), modeChangeMilliseconds, this);
    fade->setObjectName(QStringLiteral("modeChangeFade"));
    fade->setGeometry(rect());
    fade->show();
    fade->raise();
}

// The model's setters keep a value they already hold without telling anybody, so only what really
// changes is redrawn.
void NotebookCanvasView::applyWorkspaceMode(CanvasWorkspaceMode mode)
{
    NotebookCanvasModel& model = *m_model;
    // Shared by notes and principles. The page is set before the record is made visible, so
    // listeners to the visibility already find the right page.
    const auto showLearningRecord = [&model](NotebookCanvasModel::InsightMode page) {
        model.setSelectedCompanionSourceID(std::nullopt);
        model.setSelectedCitation(std::nullopt);
        model.setInsightMode(page);
        model.setInsightsVisible(true);
        model.setMindMapVisible(false);
    };
    switch (mode) {
    case CanvasWorkspaceMode::canvas:
        model.setSelectedCompanionSourceID(std::nullopt);
        model.setSelectedCitation(std::nullopt);
        model.setInsightsVisible(false);
        model.setMindMapVisible(false);
        return;
    case CanvasWorkspaceMode::sources: {
        model.setInsightsVisible(false);
        model.setMindMapVisible(false);
        const std::optional<QUuid> source = preferredCompanionSourceID();
        if (!source) {
            // Nothing to read yet: ask for a source over the plain canvas.
            setSourceUploadPresented(true);
            return;
        }
        model.setSelectedCompanionSourceID(source);
        model.setComposerSourceID(source);
        // The selected question is carried along only if it belongs to the source being opened.
        // With a question from source A selected and source B opened, this stays empty and the
        // source question is cleared.
        std::optional<QUuid> fromSource;
        if (const auto& selected = model.selectedQuestionID())
            if (const std::optional<CanvasQuestion> question = model.question(*selected))
                if (question->sourceId == source)
                    fromSource = question->id;
        model.setSelectedSourceQuestionID(fromSource);
        return;
    }
    case CanvasWorkspaceMode::notes:
        showLearningRecord(NotebookCanvasModel::InsightMode::notes);
        return;
    case CanvasWorkspaceMode::principles:
        showLearningRecord(NotebookCanvasModel::InsightMode::principles);
        return;
    case CanvasWorkspaceMode::mindMap:
        model.setSelectedCompanionSourceID(std::nullopt);
        model.setSelectedCitation(std::nullopt);
        // Turned on before the insights are turned off, just as the learning record is shown
        // before the map is hidden, so moving between the two does not switch both off in between.
        model.setMindMapVisible(true);
        model.setInsightsVisible(false);
        return;
    }
}

std::optional<QUuid> NotebookCanvasView::preferredCompanionSourceID() const
{
    return canvasWorkspaceModes::preferredCompanionSource(*m_model);
}

int NotebookCanvasView::notesModeCount() const
{
    return canvasWorkspaceModes::notesCount(*m_model);
}

// --- the switcher

CanvasModeSwitcherDocking NotebookCanvasView::switcherDocking() const
{
    // The values are positional: full screen, panel unavailable, docked by hand. Swapping two
    // would still compile.
    return {windowIsFullScreen(), m_externalSwitcherUnavailable, m_modeSwitcherManuallyDocked};
}

CanvasModeRailPlacement NotebookCanvasView::modeRailPlacement() const
{
    return canvasModeRailPlacement::fromStoredText(m_modeRailPlacementRaw);
}

void NotebookCanvasView::setCompactSwitcherExpanded(bool value)
{
    setCompactSwitcherExpanded(value, value ? menuOpeningSpring : menuClosingSpring);
}

// An empty animation means the menu jumps to its new state. The value is kept after the push, so
// later refreshes send the same one until something replaces it.
void NotebookCanvasView::setCompactSwitcherExpanded(bool value, std::optional<TovanSpring> animation)
{
    if (m_compactSwitcherExpanded == value)
        return;
    m_compactSwitcherExpanded = value;
    m_compactSwitcherAnimation = animation;
    refreshModeControl();
}

// The dock button gives way to the docked menu along the docking spring.
void NotebookCanvasView::dockModeSwitcher()
{
    // Collapsed here, before the refresh: a menu still open when the docking changes would have
    // its docking spring replaced by the closing spring there.
    m_compactSwitcherExpanded = false;
    m_compactSwitcherAnimation = dockingSpring;
    m_modeSwitcherManuallyDocked = true;
    m_dockingAnimation = dockingSpring;
    refreshWorkspaceModes();
    // The refresh has already copied the spring into the inputs; clearing it keeps later,
    // unrelated refreshes from carrying it again.
    m_dockingAnimation.reset();
}

void NotebookCanvasView::restoreExternalModeSwitcher()
{
    m_compactSwitcherExpanded = false;
    m_compactSwitcherAnimation.reset();
    // Clears only the choice made by hand; full screen and an unavailable panel still count in
    // switcherDocking().
    m_modeSwitcherManuallyDocked = false;
    refreshWorkspaceModes();
}

void NotebookCanvasView::moveModeSwitcher(CanvasModeRailPlacement placement)
{
    // Kept in memory for modeRailPlacement() and written to the defaults as well. Only the panel
    // is refreshed, since the composer's control receives no placement.
    m_modeRailPlacementRaw = canvasModeRailPlacement::rawValue(placement);
    canvasModeRailPlacement::store(m_defaults, placement);
    refreshSwitcherPanel();
}

void NotebookCanvasView::setExternalSwitcherUnavailable(bool value)
{
    // The panel host reports through a callback, and the refresh below hands that host new inputs;
    // stopping on an equal value keeps a repeated report from going round again.
    if (m_externalSwitcherUnavailable == value)
        return;
    m_externalSwitcherUnavailable = value;
    refreshWorkspaceModes();
}

// Every change that may move the switcher or change the mode: a new mode or a new docking closes
// the docked menu first.
void NotebookCanvasView::refreshWorkspaceModes()
{
    const std::pair shown(currentWorkspaceMode(), modeSwitcherDocked());
    // With the docked menu open on the canvas, the notes shortcut turns the pair from (canvas,
    // docked) into (notes, docked), so the menu closes. On the first call there is no earlier pair
    // to compare. The fields are written directly because the push below already delivers them.
    if (m_shownSwitcher && *m_shownSwitcher != shown && m_compactSwitcherExpanded) {
        m_compactSwitcherExpanded = false;
        m_compactSwitcherAnimation = menuClosingSpring;
    }
    m_shownSwitcher = shown;
    refreshModeControl();
    refreshSwitcherPanel();
}

void NotebookCanvasView::refreshModeControl()
{
    // Makes a call harmless before the control has been built.
    if (!m_modeControl)
        return;
    const CanvasModeSwitcherDocking docking = switcherDocking();
    const CanvasWorkspaceMode mode = currentWorkspaceMode();
    // The callbacks are held by the control, so they capture a guarded pointer and do nothing once
    // the view is gone.
    QPointer<NotebookCanvasView> self(this);
    CanvasComposerModeControl::Inputs inputs;
    inputs.docked = docking.docked();
    inputs.dockingAnimation = m_dockingAnimation;
    inputs.menu.selectedMode = mode;
    inputs.menu.activeMode = mode;
    inputs.menu.notesCount = notesModeCount();
    inputs.menu.expanded = m_compactSwitcherExpanded;
    inputs.menu.expansionAnimation = m_compactSwitcherAnimation;
    inputs.menu.expand = [self] {
        if (self)
            self->setCompactSwitcherExpanded(true);
    };
    inputs.menu.close = [self] {
        if (self)
            self->setCompactSwitcherExpanded(false);
    };
    inputs.menu.selectMode = [self](CanvasWorkspaceMode chosen) {
        // Closing the menu passes it new inputs, which replace this very callback.
        const QPointer<NotebookCanvasView> view = self;
        if (!view)
            return;
        // Collapsed at once; the mode change carries the motion.
        view->setCompactSwitcherExpanded(false, std::nullopt);
        if (view)
            view->selectWorkspaceMode(chosen);
    };
    // Otherwise the callback stays empty.
    if (docking.offersRestore())
        inputs.menu.restoreExternal = [self] {
            if (self)
                self->restoreExternalModeSwitcher();
        };
    inputs.dock = [self] {
        if (self)
            self->dockModeSwitcher();
    };
    // Answers false when the view or the panel host no longer exists.
    inputs.keyboardToFloating = [self] { return self && self->m_switcherHost && self->m_switcherHost->coordinator().giveKeyboard(); };
    m_modeControl->setInputs(std::move(inputs));
}

void NotebookCanvasView::refreshSwitcherPanel()
{
    if (!m_switcherHost)
        return;
    const CanvasWorkspaceMode mode = currentWorkspaceMode();
    QPointer<NotebookCanvasView> self(this);
    CanvasSwitcherPanelHostInputs inputs;
    // The docking state decides together with whether the model has loaded, so a change in either
    // needs this refresh.
    inputs.enabled = switcherDocking().panelEnabled(m_model->isLoaded());
    inputs.placement = modeRailPlacement();
    inputs.selectedMode = mode;
    inputs.activeMode = mode;
    inputs.colorScheme = colorSchemeOf(this);
    inputs.selectMode = [self](CanvasWorkspaceMode chosen) {
        if (self)
            self->selectWorkspaceMode(chosen);
    };
    inputs.move = [self](CanvasModeRailPlacement placement) {
        if (self)
            self->moveModeSwitcher(placement);
    };
    inputs.externalPanelAvailabilityChanged = [self](bool unavailable) {
        if (self)
            self->setExternalSwitcherUnavailable(unavailable);
    };
    m_switcherHost->setInputs(std::move(inputs));
}

} // namespace tovan
