#include "canvas/view/NotebookCanvasView.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "sources/model/SourceProcessingCoordinator.h"
#include "sources/model/SourceUploadModel.h"

#include <QDialog>

namespace tovan {

namespace notebookCanvasSourceUploadDetail {

// The notebook reloads once its new sources are processed; the screen may be gone by then.
QCoro::Task<void> refreshAfterProcessing(QPointer<NotebookCanvasView> view)
{
    if (view)
        co_await view->model().refresh();
}

} // namespace notebookCanvasSourceUploadDetail

QDialog* NotebookCanvasView::sourceUploadSheet() const { return m_sourceUploadSheet.data(); }

// A fresh model for the notebook's workspace each time; none (a blank sheet) until the workspace
// is known. Closing the sheet in any way lowers the flag; requests it started run on.
void NotebookCanvasView::presentSourceUploadSheet()
{
    if (m_sourceUploadSheet)
        return;
    std::shared_ptr<SourceUploadModel> model;
    if (m_model->workspace() && m_sourceRepository)
        model = SourceUploadModel::make(m_model->workspace()->id, m_sourceRepository, m_backgroundActivities);
    QPointer<NotebookCanvasView> self(this);
    auto finish = [self](const QList<SourceProcessingInput>& inputs) {
        if (self)
            self->processUploadedSources(inputs);
    };
    QDialog* sheet = nullptr;
    if (m_makeSourceUploadSheet) {
        sheet = m_makeSourceUploadSheet(model, finish, this);
    } else {
        sheet = new QDialog(this);
        sheet->setWindowTitle(QStringLiteral("Add sources"));
        sheet->setWindowModality(Qt::WindowModal);
    }
    m_sourceUploadSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sourceUploadSheet == sheet)
            setSourceUploadPresented(false);
    });
    sheet->open();
}

void NotebookCanvasView::dismissSourceUploadSheet()
{
    QPointer<QDialog> sheet = m_sourceUploadSheet;
    m_sourceUploadSheet = nullptr;
    if (!sheet)
        return;
    sheet->disconnect(this);
    sheet->hide();
    sheet->deleteLater();
}

void NotebookCanvasView::processUploadedSources(const QList<SourceProcessingInput>& inputs)
{
    const std::optional<CanvasWorkspaceSummary>& workspace = m_model->workspace();
    if (!workspace || !m_sourceRepository)
        return;
    QPointer<NotebookCanvasView> self(this);
    // The batch holds the repository for as long as it runs.
    std::shared_ptr<const SourceRepository> repository = m_sourceRepository;
    auto onComplete = [self, repository]() { return notebookCanvasSourceUploadDetail::refreshAfterProcessing(self); };
    auto openSources = [self] {
        if (!self || !self->m_openWorkspaceSection)
            return;
        const auto& current = self->m_model->workspace();
        self->m_openWorkspaceSection(current ? current->name : QStringLiteral("Workspace"), WorkspaceSection::sources);
    };
    startSourceProcessing(workspace->id, inputs, false, repository.get(), m_model->notebookID(), std::move(onComplete),
                          std::move(openSources), std::make_shared<SourceProcessingCoordinator>(m_backgroundActivities));
}

} // namespace tovan
