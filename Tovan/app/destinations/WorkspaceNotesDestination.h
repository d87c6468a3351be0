#pragma once

#include "contracts/workspaces/WorkspaceNotebook.h"
#include "home/model/HomeDestination.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QVBoxLayout;

namespace tovan {

struct DestinationScreenRequest;
class ContentUnavailableView;
class WorkspaceNotesModel;
class WorkspaceNotesRepository;
class WorkspaceNotesView;

// What the signed-in root hands every Notes section it builds.
struct WorkspaceNotesDestinationServices {
    std::shared_ptr<const WorkspaceNotesRepository> notesRepository;
    // The workspace's notebooks, from its projection.
    std::function<QCoro::Task<QList<WorkspaceNotebook>>(QUuid workspaceID, std::stop_token stop)> fetchNotebooks;

    bool isComplete() const { return notesRepository && bool(fetchNotebooks); }
};

// The Notes section of one workspace until the workspace screen hosts it: a header with the
// workspace's name, the notebooks from the projection, then the notes screen over a model of its
// own, focused on the route's note block.
class WorkspaceNotesScreen : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QUuid workspaceID;
        QString workspaceName;
        std::optional<QUuid> initialBlockID;
        WorkspaceNotesDestinationServices services;
        std::function<void(const QUuid& notebookID, const QUuid& questionID)> openQuestion;
        std::function<void()> onReady; // ends the route capsule once something is shown
    };
    explicit WorkspaceNotesScreen(Setup setup, QWidget* parent = nullptr);
    ~WorkspaceNotesScreen() override;

    // Null until the notebooks have come.
    WorkspaceNotesView* notesView() const { return m_notesView; }
    WorkspaceNotesModel* model() const { return m_model; }
    // The failure to read the notebooks, with Retry; null otherwise.
    ContentUnavailableView* failureView() const { return m_failure; }

private:
    void fetchNotebooks();
    void showNotes(QList<WorkspaceNotebook> notebooks);
    void showFailure(const std::exception_ptr& error);
    void clearPage();
    void ready();

    Setup m_setup;
    QVBoxLayout* m_layout;
    QWidget* m_page = nullptr;
    WorkspaceNotesModel* m_model = nullptr;
    WorkspaceNotesView* m_notesView = nullptr;
    ContentUnavailableView* m_failure = nullptr;
    std::stop_source m_stop;
};

// The builder the destination table names for the Notes section.
QWidget* workspaceNotesScreen(const DestinationScreenRequest& request);

} // namespace tovan
