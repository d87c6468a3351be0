#pragma once

#include "sources/view/SourceUploadView.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tovan {

struct DestinationScreenRequest;
class BackgroundActivityManager;
class SourceProcessingCoordinator;
class SourceRepository;
class WorkspaceSourcesModel;
class WorkspaceSourcesView;

// The Sources section of one workspace until the workspace screen hosts it: a header with the
// workspace's name over the sources screen, with one sources model and one processing coordinator
// for the workspace. "Add sources" opens the upload sheet; what it hands over is processed on that
// coordinator, and the list reloads when the batch is over.
class WorkspaceSourcesScreen : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QUuid workspaceID;
        QString workspaceName;
        std::optional<QUuid> sourceID; // the route's source, shown at once
        std::shared_ptr<const SourceRepository> repository;
        BackgroundActivityManager* backgroundActivities = nullptr;
        std::function<void()> navigateToSources;
        std::function<void()> onReady; // ends the route capsule once something is shown
    };
    explicit WorkspaceSourcesScreen(Setup setup, QWidget* parent = nullptr);
    ~WorkspaceSourcesScreen() override;

    WorkspaceSourcesModel* model() const { return m_model; }
    // The workspace the header names.
    const QString& workspaceName() const { return m_setup.workspaceName; }
    WorkspaceSourcesView* sourcesView() const { return m_view; }
    SourceUploadView* uploadSheet() const { return m_upload; }
    const std::shared_ptr<SourceProcessingCoordinator>& processing() const { return m_processing; }

    void presentUpload();

private:
    void ready();

    Setup m_setup;
    std::shared_ptr<SourceProcessingCoordinator> m_processing;
    WorkspaceSourcesModel* m_model;
    WorkspaceSourcesView* m_view;
    QPointer<SourceUploadView> m_upload;
};

// The builder the destination table names for the Sources section.
QWidget* workspaceSourcesScreen(const DestinationScreenRequest& request);

} // namespace tovan
