#pragma once

#include "platform/connectivity/NetworkPathMonitor.h"

#include <QPointer>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace tovan {

struct DestinationScreenRequest;
class BackgroundActivityManager;
class ContinuousClock;
class PendingReviewQueue;
class ReviewSyncCoordinator;
class SourceRepository;
class UnsentTextStore;
class QuizRestorationStore;
class WorkspaceExperienceModel;
class WorkspaceExperienceRepository;
class WorkspaceExperienceView;
class WorkspaceMediaModel;
class WorkspaceNotesRepository;
class WorkspaceQuizRepository;
class WorkspaceQuizSnapshotCache;
class WorkspaceReviewRepository;
enum class WorkspaceSection;
struct WorkspaceProjection;

// What the signed-in root hands every workspace screen it builds.
struct WorkspaceExperienceDestinationServices {
    std::shared_ptr<const WorkspaceExperienceRepository> repository;
    std::shared_ptr<const SourceRepository> sourceRepository;
    std::shared_ptr<const WorkspaceNotesRepository> notesRepository;
    std::shared_ptr<const WorkspaceReviewRepository> reviewRepository;
    std::shared_ptr<PendingReviewQueue> pendingReviewQueue;
    QPointer<ReviewSyncCoordinator> reviewSync;
    const WorkspaceQuizRepository* quizRepository = nullptr;
    const WorkspaceQuizSnapshotCache* quizSnapshotCache = nullptr;
    const QuizRestorationStore* quizRestorationStore = nullptr;
    BackgroundActivityManager* backgroundActivities = nullptr;
    std::function<std::shared_ptr<WorkspaceMediaModel>(QUuid workspaceID, QWidget* dialogParent)> makeMediaModel;
    NetworkPathMonitorFactory networkPathMonitor; // the system's when empty
    ContinuousClock* clock = nullptr;              // the system's when null
    UnsentTextStore* unsentText = nullptr;         // a quiz's unchecked answers while the attempt is away

    bool isComplete() const
    {
        return repository && sourceRepository && notesRepository && reviewRepository && pendingReviewQueue &&
               quizRepository && quizSnapshotCache && quizRestorationStore && backgroundActivities && bool(makeMediaModel);
    }
};

// The builder the destination table names for every workspace destination: the repositories, the
// workspace model with its section models, the callbacks through which they navigate, and the
// screen with the root's actions and the destination's route-loading token.
QWidget* workspaceExperienceScreen(const DestinationScreenRequest& request);

namespace workspaceExperienceDestination {
// The section screens, one row a section: what each builds around the header block, and how a
// built one takes a newer projection (none: it is built again).
using SectionRow = QWidget* (*)(WorkspaceExperienceView& screen, QWidget* header, QWidget* parent);
using SectionUpdate = bool (*)(QWidget* content, const WorkspaceProjection& projection);
struct SectionRowEntry {
    WorkspaceSection section;
    SectionRow build;
    SectionUpdate update = nullptr;
};
const std::array<SectionRowEntry, 6>& sectionRows();
} // namespace workspaceExperienceDestination

} // namespace tovan
