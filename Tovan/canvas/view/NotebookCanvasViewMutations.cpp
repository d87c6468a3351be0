#include "canvas/view/NotebookCanvasView.h"

#include "canvas/model/CanvasMutationErrorCard.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "canvas/view/panels/DetachedSourceWindowHost.h"
#include "foundation/Async.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <utility>

namespace tovan {

void NotebookCanvasView::followMutationsAndSources()
{
    NotebookCanvasModel* model = m_model.get();
    connect(model, &NotebookCanvasModel::mutationErrorChanged, this,
            [this] { reportMutationError(m_model->mutationError()); });
    connect(model, &NotebookCanvasModel::selectedCompanionSourceIDChanged, this,
            &NotebookCanvasView::followCompanionSource);
    connect(model, &NotebookCanvasModel::sourceNavigationRequestIDChanged, this,
            &NotebookCanvasView::followSourceNavigation);
    if (DetachedSourceWindow* detached = detachedSource()) {
        m_detachedHost = new DetachedSourceWindowHost(detached, this);
        connect(model, &NotebookCanvasModel::selectedCompanionSourceIDChanged, this,
                &NotebookCanvasView::refreshDetachedSourceHost);
        connect(detached, &DetachedSourceWindow::isDetachedChanged, this,
                &NotebookCanvasView::refreshDetachedSourceHost);
        connect(detached, &DetachedSourceWindow::sourceIDChanged, this,
                &NotebookCanvasView::refreshDetachedSourceHost);
    }
}

// The window shows the companion source, or, with none, the source already detached; its reader is
// this screen's companion of that source. The controller opens the window only while detached.
void NotebookCanvasView::refreshDetachedSourceHost()
{
    DetachedSourceWindow* detached = detachedSource();
    if (!m_detachedHost || !detached)
        return;
    std::optional<QUuid> source = m_model->selectedCompanionSourceID();
    if (!source && detached->isDetached())
        source = detached->sourceID();
    if (!source)
        return;
    const QPointer<NotebookCanvasView> self(this);
    const QUuid id = *source;
    m_detachedHost->update(
        id, [self, id](QWidget* parent) -> QWidget* { return self ? self->sourceCompanion(id, parent) : nullptr; },
        detachedSourceTitle());
}

void NotebookCanvasView::reportMutationError(const std::optional<QString>& error)
{
    // Clearing the text below comes back here and ends at once.
    if (!error)
        return;
    // Without a registry to show it on, the text stays with the model.
    if (!m_backgroundActivities)
        return;
    const std::optional<QUuid> parentID = m_model->composerParentID();
    const std::optional<CanvasQuestion> parent = parentID ? m_model->question(*parentID) : std::nullopt;
    const CanvasMutationErrorCard card = CanvasMutationErrorCard::make(*error, parent);

    std::optional<BackgroundActivityAction> action;
    if (const std::optional<QUuid> questionID = card.reanswerQuestionID) {
        // The card belongs to the window and may outlive this screen and its model: a press after
        // the notebook closed does nothing.
        QPointer<NotebookCanvasModel> model(m_model.get());
        const QUuid id = *questionID;
        action = BackgroundActivityAction{CanvasMutationErrorCard::reanswerLabel(),
                                          CanvasMutationErrorCard::reanswerLabel(), [model, id] {
                                              if (model)
                                                  async::detach(model->reanswer(id));
                                          }};
    }
    // The fixed id keeps one such card: beginning again replaces an older one and puts it last.
    const BackgroundActivityHandle handle =
        m_backgroundActivities->begin(CanvasMutationErrorCard::activityID(), card.title, card.message);
    const std::optional<BackgroundActivity> begun = m_backgroundActivities->activity(handle);
    if (begun && begun->state == BackgroundActivityState::inProgress)
        m_backgroundActivities->finish(handle, BackgroundActivityState::failure, card.title, card.message,
                                       std::nullopt, std::move(action));
    m_model->setMutationError(std::nullopt);
}

// --- the detached source window

void NotebookCanvasView::bindDetachedSource()
{
    DetachedSourceWindow* detached = detachedSource();
    if (!detached)
        return;
    // The controller outlives the screen: its close callback must not reach a closed notebook.
    QPointer<NotebookCanvasModel> model(m_model.get());
    m_boundNotebookID = m_model->notebookID();
    detached->attach(*m_boundNotebookID, [model] {
        if (model)
            model->setSelectedCompanionSourceID(std::nullopt);
    });
    // A window handed over from another notebook still shows that screen's reader, whose actions
    // reach a notebook that has closed: this screen's reader of the same source replaces it.
    if (DetachedReaderChrome* hosting = detached->hosting(); hosting && detached->isDetached()) {
        hosting->setContent(nullptr, std::nullopt);
        refreshDetachedSourceHost();
    }
}

// Opening a source makes it the next question's source unless a draft or a passage is under way;
// a source in the detached window follows the companion there and comes to the front.
void NotebookCanvasView::followCompanionSource()
{
    DetachedSourceWindow* detached = detachedSource();
    const std::optional<QUuid> source = m_model->selectedCompanionSourceID();
    if (!source) {
        // A detached window stays when the companion is closed; otherwise the controller starts
        // afresh, still bound to this notebook so that closing it later also closes the window.
        if (detached && !detached->isDetached()) {
            detached->reset();
            if (m_boundNotebookID)
                bindDetachedSource();
        }
        return;
    }
    if (!m_model->composerAnchor() && m_model->composerText().trimmed().isEmpty())
        m_model->setComposerSourceID(source);
    if (detached && detached->isDetached()) {
        detached->setSourceID(source);
        detached->bringWindowToFront();
    }
}

void NotebookCanvasView::followSourceNavigation()
{
    DetachedSourceWindow* detached = detachedSource();
    if (detached && detached->isDetached())
        detached->bringWindowToFront();
}

void NotebookCanvasView::releaseDetachedSource()
{
    const std::optional<QUuid> notebookID = std::exchange(m_boundNotebookID, std::nullopt);
    if (DetachedSourceWindow* detached = detachedSource(); detached && notebookID)
        detached->notebookDidClose(*notebookID);
}

} // namespace tovan
