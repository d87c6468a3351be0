// The canvas area's three layouts: the source split, the learning-record split and the plain
// canvas, with the pane arithmetic, the handles and the ways back to the canvas.

#include "canvas/view/NotebookCanvasView.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/CanvasInsightsPanel.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "canvas/view/workspace/CanvasPaneSplit.h"
#include "canvas/view/workspace/CanvasSplitHandle.h"
#include "canvas/view/workspace/CanvasThreadPane.h"
#include "ui-kit/NotesMarkdownView.h"

namespace tovan {

// Both splits are built once, hidden, and the closing refreshWorkspace() shows the one the model
// calls for. That call dereferences the loaded page, the canvas area, the layer and the composer,
// so they must exist before this runs.
void NotebookCanvasView::buildWorkspace()
{
    NotebookCanvasModel* model = m_model.get();

    auto* learningThread = new CanvasThreadPane(*model, learningThreadEmptyTitle(), learningThreadEmptyMessage(), m_clock);
    // The thread is handed over as a function, so the selected question is read whenever the
    // function runs and is not fixed at build time.
    learningThread->setThread([model] { return learningRecordThread(model->questions(), model->selectedQuestionID()); });
    CanvasPaneSplit::Setup learning;
    learning.coordinateSpace = QStringLiteral("LearningRecordSplit");
    learning.accessibleLabel = QStringLiteral("Resize learning record and thread panes");
    learning.valuePrefix = QStringLiteral("Learning record ");
    // The fraction lives in the view, and the split reads and writes it through these two
    // closures, so the handle and setLearningPaneFraction() work on one value.
    learning.fraction = [this] { return m_learningPaneFraction; };
    learning.setFraction = [this](double value) { m_learningPaneFraction = value; };
    m_learningSplit = new CanvasPaneSplit(std::move(learning), learningThread, m_loadedPage);
    m_learningSplit->hide();

    auto* sourceThread = new CanvasThreadPane(*model, sourceThreadEmptyTitle(), sourceThreadEmptyMessage(), m_clock);
    CanvasPaneSplit::Setup source;
    source.coordinateSpace = QStringLiteral("SourceWorkspaceSplit");
    source.accessibleLabel = QStringLiteral("Resize source and thread panes");
    source.valuePrefix = QStringLiteral("Source pane ");
    source.fraction = [this] { return m_sourcePaneFraction; };
    source.setFraction = [this](double value) { m_sourcePaneFraction = value; };
    m_sourceSplit = new CanvasPaneSplit(std::move(source), sourceThread, m_loadedPage);
    m_sourceSplit->hide();

    connect(model, &NotebookCanvasModel::selectedCompanionSourceIDChanged, this, &NotebookCanvasView::refreshWorkspace);
    connect(model, &NotebookCanvasModel::insightsVisibleChanged, this, &NotebookCanvasView::refreshWorkspace);
    // The detached window is optional; without it the layout follows the model's two signals
    // alone.
    if (m_detachedSource) {
        connect(m_detachedSource, &DetachedSourceWindow::isDetachedChanged, this, [this] {
            refreshWorkspace();
            // The detach actions come and go with the window.
            refreshSourceCompanions();
        });
    }
    followForSourceCompanions();
    refreshWorkspace();
}

// The layout is derived afresh from the selected source, the detached state and the insights flag.
// A view without a detached window object counts as not detached.
CanvasWorkspaceChoice NotebookCanvasView::workspaceChoice() const
{
    const bool detached = m_detachedSource && m_detachedSource->isDetached();
    return CanvasWorkspaceChoice::choose(m_model->selectedCompanionSourceID(), detached, m_model->insightsVisible());
}

// Brings the widgets in line with the current choice: panes first, then visibility, the composer's
// parent and the geometry. It can run again with nothing changed, because panes are created and
// the composer is moved only where they differ from what is wanted.
void NotebookCanvasView::refreshWorkspace()
{
    const CanvasWorkspaceChoice choice = workspaceChoice();
    // The comparison must come before the member is overwritten, or the change signal at the end
    // would never fire.
    const bool changed = choice != m_workspaceChoice;
    m_workspaceChoice = choice;

    if (choice.layout == CanvasWorkspaceLayout::sourceSplit) {
        // The source split layout relies on the choice carrying a source ID; the optional is
        // dereferenced without a test.
        const QUuid sourceID = *choice.sourceID;
        // Another source starts a fresh companion; the reader model stays with the controller.
        if (!m_splitCompanion || m_splitCompanion->inputs().sourceID != sourceID) {
            CanvasSourceCompanion* companion = sourceCompanion(sourceID);
            m_sourceSplit->setLeftPane(companion);
            m_splitCompanion = companion;
        }
        NotebookCanvasModel* model = m_model.get();
        // The closure holds this source's ID by value, so it has to be replaced whenever the
        // source changes. Setting it on each pass covers that.
        m_sourceSplit->threadPane()->setThread([model, sourceID] { return model->questions(sourceID); });
    } else if (m_splitCompanion || m_sourceSplit->leftPane()) {
        // Leaving the source split empties its left pane and forgets the companion, so coming
        // back, even to the same source, asks for a new one.
        m_sourceSplit->setLeftPane(nullptr);
        m_splitCompanion = nullptr;
    }

    // The insights panel is made the first time its layout is chosen and stays in the split
    // afterwards; leaving the layout only hides it.
    if (choice.layout == CanvasWorkspaceLayout::learningRecordSplit && !m_insightsPanel) {
        // The panel keeps the close callback, so it gets a guarded pointer: if the view is already
        // gone, the call does nothing.
        QPointer<NotebookCanvasView> self(this);
        const CanvasMarkdownViewFactory markdown = [](const QString& text, const QFont& font, QWidget* parent) -> QWidget* {
            return new NotesMarkdownView(text, true, font, parent);
        };
        m_insightsPanel = new CanvasInsightsPanel(*m_model, [self] {
            if (self)
                self->closeLearningRecord();
        }, markdown, m_clock);
        m_learningSplit->setLeftPane(m_insightsPanel);
    }

    // The three tests compare one value with different layouts, so no two of these widgets are
    // shown together.
    m_canvasArea->setVisible(choice.layout == CanvasWorkspaceLayout::canvas);
    m_learningSplit->setVisible(choice.layout == CanvasWorkspaceLayout::learningRecordSplit);
    m_sourceSplit->setVisible(choice.layout == CanvasWorkspaceLayout::sourceSplit);

    // One composer: over the canvas, or at the bottom of the shown split's thread pane.
    CanvasThreadPane* host = nullptr;
    if (choice.layout == CanvasWorkspaceLayout::learningRecordSplit)
        host = m_learningSplit->threadPane();
    else if (choice.layout == CanvasWorkspaceLayout::sourceSplit)
        host = m_sourceSplit->threadPane();
    // No host means the plain canvas, where the composer belongs to the loaded page. In both
    // branches it moves only when its parent differs, so an ordinary refresh leaves it in place.
    if (host) {
        if (m_composer->parentWidget() != host)
            host->hostComposer(m_composer);
    } else if (m_composer->parentWidget() != m_loadedPage) {
        m_composer->setParent(m_loadedPage);
        // Qt hides a widget when its parent changes, so without this call the composer would stay
        // invisible over the canvas.
        m_composer->show();
    }
    // Placement follows the move because placeWorkspace() looks at the composer's parent. The
    // signal comes after both, so listeners find the new layout in place.
    placeWorkspace();
    if (changed)
        Q_EMIT workspaceChoiceChanged();
}

// The canvas area and both splits get the full page whether shown or not: on a 1200 by 800 page
// each is set to (0, 0, 1200, 800), so a switch of layout needs no other size.
void NotebookCanvasView::placeWorkspace()
{
    const QRect area(QPoint(0, 0), m_loadedPage->size());
    m_canvasArea->setGeometry(area);
    m_layer->setGeometry(QRect(QPoint(0, 0), area.size()));
    placeToolbar();
    m_learningSplit->setGeometry(area);
    m_sourceSplit->setGeometry(area);
    if (m_composer->parentWidget() == m_loadedPage) {
        m_composer->setGeometry(area);
        // Over the canvas the composer is a sibling of the splits and covers the whole page, so it
        // has to be on top of the stack. Inside a thread pane this step is skipped.
        m_composer->raise();
    }
    placeComposer();
}

// The value is stored first, since the split gets it back through the closure from
// buildWorkspace(). Before the split exists it is only stored, ready for when the split asks.
void NotebookCanvasView::setSourcePaneFraction(double value)
{
    m_sourcePaneFraction = value;
    if (m_sourceSplit)
        m_sourceSplit->relayout();
}

void NotebookCanvasView::setLearningPaneFraction(double value)
{
    m_learningPaneFraction = value;
    if (m_learningSplit)
        m_learningSplit->relayout();
}

double NotebookCanvasView::learningPaneWidth(double totalWidth) const
{
    return canvasPaneSplit::leftPaneWidth(totalWidth, m_learningPaneFraction);
}

double NotebookCanvasView::sourcePaneWidth(double totalWidth) const
{
    return canvasPaneSplit::leftPaneWidth(totalWidth, m_sourcePaneFraction);
}

double NotebookCanvasView::paneFraction(double totalWidth, double dividerX)
{
    return canvasPaneSplit::paneFraction(totalWidth, dividerX);
}

// The change goes through the split's own handle. Unlike the fraction setters, this needs
// buildWorkspace() to have run.
void NotebookCanvasView::adjustLearningPane(canvasPaneSplit::Adjustment adjustment)
{
    m_learningSplit->handle()->adjust(adjustment);
}

void NotebookCanvasView::adjustSourcePane(canvasPaneSplit::Adjustment adjustment)
{
    m_sourceSplit->handle()->adjust(adjustment);
}

bool NotebookCanvasView::learningSplitHandleHovered() const { return m_learningSplit->handle()->isHovered(); }
bool NotebookCanvasView::learningSplitHandleActive() const { return m_learningSplit->handle()->isActive(); }
bool NotebookCanvasView::sourceSplitHandleHovered() const { return m_sourceSplit->handle()->isHovered(); }
bool NotebookCanvasView::sourceSplitHandleActive() const { return m_sourceSplit->handle()->isActive(); }

// Only the model is changed; its insightsVisibleChanged signal leads to refreshWorkspace(), which
// swaps the layout.
void NotebookCanvasView::closeLearningRecord()
{
    m_model->setInsightsVisible(false);
}

// Clears what can keep another layout in place and lets the model's signals drive the refresh. The
// mind map flag is cleared too, although workspaceChoice() does not read it.
void NotebookCanvasView::returnToCanvas(bool bringCanvasWindowToFront)
{
    m_model->setInsightsVisible(false);
    m_model->setMindMapVisible(false);
    m_model->setSelectedCompanionSourceID(std::nullopt);
    if (!bringCanvasWindowToFront || !m_detachedSource)
        return;
    if (QWidget* canvasWindow = m_detachedSource->canvasWindow()) {
        // The canvas window may be a nested widget, so its top-level window is looked up. Raising
        // changes the stacking order, and activating asks for keyboard focus.
        QWidget* top = canvasWindow->window();
        top->raise();
        top->activateWindow();
    }
}

void NotebookCanvasView::selectThreadChild(const QUuid& childID)
{
    CanvasThreadPane::selectThreadChild(*m_model, childID);
}

} // namespace tovan
