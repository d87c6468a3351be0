/*
 * Shows one workspace's source list and opens an upload sheet over it. The screen makes one
 * processing coordinator and shares it with the list model and with each batch that the sheet
 * hands over. What a batch needs is copied into the sheet's finish closure, which therefore does
 * not refer to the screen. The ready callback runs at once when the route names a source, and
 * otherwise at the first model change that finds it no longer loading.
 */
#include "app/destinations/WorkspaceSourcesDestination.h"

#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DestinationScreens.h"
#include "app/destinations/WorkspaceNameHeader.h"
#include "backend/repositories/SourceRepository.h"
#include "sources/model/SourceProcessingCoordinator.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "sources/view/SourceUploadView.h"
#include "sources/view/list/WorkspaceSourcesView.h"

#include <QVBoxLayout>

namespace tovan {


// The coordinator reads m_setup, not the moved-from parameter, so m_setup must stay declared
// before m_processing in the class.
WorkspaceSourcesScreen::WorkspaceSourcesScreen(Setup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)),
      m_processing(std::make_shared<SourceProcessingCoordinator>(m_setup.backgroundActivities))
{
    setObjectName(QStringLiteral("workspaceSourcesScreen"));
    WorkspaceSourcesModel::Services services;
    services.workspaceID = m_setup.workspaceID;
    services.repository = m_setup.repository;
    services.processing = m_processing;
    services.backgroundActivities = m_setup.backgroundActivities;
    services.navigateToSources = m_setup.navigateToSources;
    m_model = new WorkspaceSourcesModel(std::move(services), this);
    // Set before the view is built, so the view starts with the route's source already in the
    // model.
    m_model->setPresentedSourceID(m_setup.sourceID);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The header factory keeps its own copy of the name and makes a new widget on each call.
    const QString name = m_setup.workspaceName;
    m_view = new WorkspaceSourcesView([name]() -> QWidget* { return makeWorkspaceNameHeader(name, QMargins(36, 24, 36, 0), QStringLiteral("sourcesSectionHeader")); },
                                      m_model, [this] { presentUpload(); }, this);
    layout->addWidget(m_view);

    // Here onReady runs inside the constructor, before the builder has returned the screen.
    if (m_setup.sourceID)
        ready();
    // The model can signal many times; any state but Loading counts, and ready ignores the calls
    // after the first.
    connect(m_model, &WorkspaceSourcesModel::changed, this, [this] {
        if (!std::holds_alternative<WorkspaceSourcesModel::Loading>(m_model->state()))
            ready();
    });
}

WorkspaceSourcesScreen::~WorkspaceSourcesScreen()
{
    // The sheet's parent is the window and not this screen, so it would otherwise stay open after
    // the section is gone.
    if (m_upload)
        m_upload->deleteLater();
}

void WorkspaceSourcesScreen::ready()
{
    if (auto onReady = std::exchange(m_setup.onReady, {}))
        onReady();
}

void WorkspaceSourcesScreen::presentUpload()
{
    // One sheet at a time: an open one is raised. The QPointer turns null once a sheet is
    // destroyed, and then a new one is built.
    if (m_upload) {
        m_upload->raise();
        return;
    }
    auto model = SourceUploadModel::make(m_setup.workspaceID, m_setup.repository, m_setup.backgroundActivities);
    // The model is held weakly, since it goes away with the screen. The repository and the
    // coordinator are held as shared pointers, so they last as long as the closure does.
    QPointer<WorkspaceSourcesModel> sources(m_model);
    const QUuid workspaceID = m_setup.workspaceID;
    const std::shared_ptr<const SourceRepository> repository = m_setup.repository;
    const std::shared_ptr<SourceProcessingCoordinator> processing = m_processing;
    const std::function<void()> navigate = m_setup.navigateToSources;
    auto finish = [sources, workspaceID, repository, processing, navigate](const QList<SourceProcessingInput>& inputs) {
        // The completion keeps the repository alive for the batch.
        auto reload = [sources, repository] { return WorkspaceSourcesModel::loadIfAlive(sources); };
        startSourceProcessing(workspaceID, inputs, false, repository.get(), std::nullopt, std::move(reload), navigate,
                              processing);
    };
    m_upload = new SourceUploadView(std::move(model), std::move(finish), window());
    // Closing destroys the sheet, which is what empties m_upload for the next call.
    m_upload->setAttribute(Qt::WA_DeleteOnClose);
    m_upload->show();
}

QWidget* workspaceSourcesScreen(const DestinationScreenRequest& request)
{
    const auto& workspace = std::get<WorkspaceExperienceArguments>(request.arguments);
    const HomeDestination& destination = request.destination();
    WorkspaceSourcesScreen::Setup setup;
    setup.workspaceID = workspace.workspaceID;
    setup.workspaceName = workspace.workspaceName.isEmpty() ? request.workspaceName(workspace.workspaceID)
                                                            : workspace.workspaceName;
    setup.sourceID = workspace.sourceID;
    setup.repository = request.services.canvas.makeSourceRepository();
    setup.backgroundActivities = request.services.canvas.backgroundActivities;
    // The navigator gets the resolved name, so the fallback above must run first.
    setup.navigateToSources = request.navigator.workspaceScreenActions(workspace.workspaceID, setup.workspaceName)
                                  .navigateToSources;
    setup.onReady = request.navigator.readyAction(destination);
    return new WorkspaceSourcesScreen(std::move(setup), request.parent);
}

} // namespace tovan
