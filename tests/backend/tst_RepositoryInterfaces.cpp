/*
 * Checks that a HomeDashboardRepository can be swapped for another implementation: a stub decodes
 * a JSON fixture with the contract's own decoder, and the test reaches it only through a
 * base-class pointer, then compares one decoded field.
 */
#include "HomeFixtures.h"
#include "TestRegistry.h"

#include "backend/repositories/HomeDashboardRepository.h"
#include "backend/repositories/NotebookCanvasRepository.h"
#include "backend/repositories/SourceRepository.h"
#include "backend/repositories/WorkspaceExperienceRepository.h"
#include "backend/repositories/WorkspaceMediaRepository.h"
#include "backend/repositories/WorkspaceNotesRepository.h"
#include "backend/repositories/WorkspaceQuizRepository.h"
#include "backend/repositories/WorkspaceRepository.h"
#include "backend/repositories/WorkspaceReviewRepository.h"
#include "contracts/home/HomeDashboard.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace tovan;

namespace {
// A model holds the interface; any implementation serves.
class CannedHomeRepository final : public HomeDashboardRepository {
public:
    QCoro::Task<HomeDashboard> fetchDashboard(std::stop_token) const override
    {
        co_return HomeDashboard::decode(JsonValueRef::parse(test::homeDashboardJson()));
    }
};
} // namespace

class RepositoryInterfacesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modelsReachAnImplementationThroughTheInterface()
    {
        std::unique_ptr<HomeDashboardRepository> repository = std::make_unique<CannedHomeRepository>();
        // No stop token is passed, so the call compiles against the interface's declaration; the
        // override itself declares no default for it. waitFor spins an event loop until the task
        // finishes and hands back its result.
        const HomeDashboard d = QCoro::waitFor(repository->fetchDashboard());
        QCOMPARE(d.userName, QStringLiteral("Ada"));
    }
};

TOVAN_TEST(RepositoryInterfacesTest)
#include "tst_RepositoryInterfaces.moc"
