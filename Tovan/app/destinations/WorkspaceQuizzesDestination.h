#pragma once

#include "assessments/model/WorkspaceQuizzesModel.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tovan {

struct DestinationScreenRequest;
class BackgroundActivityManager;
class ContinuousClock;

// What the signed-in root hands every Quizzes section it builds.
struct WorkspaceQuizzesDestinationServices {
    const WorkspaceQuizRepository* repository = nullptr;
    const WorkspaceQuizSnapshotCache* snapshotCache = nullptr;
    const QuizRestorationStore* restorationStore = nullptr;
    BackgroundActivityManager* backgroundActivities = nullptr;
    ContinuousClock* clock = nullptr; // the process's clock when empty

    bool isComplete() const { return repository && snapshotCache && restorationStore && backgroundActivities; }
};

// The Quizzes section of one workspace until the workspace screen hosts it: one quizzes model for
// the place, and the screen its route asks for (the assessments tab under a header with the
// workspace's name, the quiz, the practice test or its results).
class WorkspaceQuizzesScreen : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QUuid accountID;
        QUuid workspaceID;
        QString workspaceName;
        std::optional<QUuid> assessmentID;
        std::optional<QUuid> attemptID;
        WorkspaceQuizzesDestinationServices services;
        WorkspaceQuizzesModel::ExploreGap exploreGap;
        std::function<void()> onReady; // ends the route capsule once something is shown
    };
    explicit WorkspaceQuizzesScreen(Setup setup, QWidget* parent = nullptr);
    ~WorkspaceQuizzesScreen() override;

    WorkspaceQuizzesModel* model() const { return m_model; }
    const QString& workspaceName() const { return m_setup.workspaceName; }
    QWidget* current() const { return m_current; }
    WorkspaceQuizRoute shownRoute() const { return m_shownRoute; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRoute();
    QWidget* makeHeader();

    Setup m_setup;
    WorkspaceQuizzesModel* m_model;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_current;
    WorkspaceQuizRoute m_shownRoute = WorkspaceQuizRoute::list;
    bool m_built = false;
};

// The builder the destination table names for the Quizzes section.
QWidget* workspaceQuizzesScreen(const DestinationScreenRequest& request);

} // namespace tovan
