#pragma once

// One notebook screen shown over the fake repository, with the window's activity registry and
// detached source controller beside it, for the tests of the screen's modes and failure cards.

#include "CanvasModelFixtures.h"
#include "CompanionSourceRepository.h"
#include "FakeCanvasRepository.h"
#include "ManualClock.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QPointer>
#include <QTemporaryDir>

#include <memory>

namespace tovan::test {

inline CanvasSourceSummary sourceSummary(int n, bool available = true)
{
    CanvasSourceSummary s;
    s.id = uuidN(n);
    s.workspaceId = uuidN(800);
    s.title = QStringLiteral("Source %1").arg(n);
    s.mimeType = QStringLiteral("application/pdf");
    s.available = available;
    return s;
}

inline CanvasQuestion questionFromSource(int n, std::optional<int> source,
                                         CanvasAnswerStatus status = CanvasAnswerStatus::ready)
{
    CanvasQuestion q = makeQuestion(n, status);
    if (source)
        q.sourceId = uuidN(*source);
    return q;
}

struct NotebookScreenRig {
    ManualClock clock;
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    std::shared_ptr<FakeCanvasRepository> repository = std::make_shared<FakeCanvasRepository>();
    // Cards stay until the test dismisses them.
    BackgroundActivityManager activities{std::nullopt, std::nullopt, clock};
    DetachedSourceWindow detached;
    // The window's controller: this rig's own unless another rig's is shared (a hand-over).
    DetachedSourceWindow* controller = &detached;
    // Given: the screen builds readers of its sources (for the detached window).
    std::shared_ptr<CompanionRepository> sources;
    // Given: the companions show this reader instead of drawing their own header.
    const CanvasSourceReaderFactory* readers = nullptr;
    QUuid notebookID = notebookUuid();
    QPointer<NotebookCanvasView> view;
    QString placementRaw = QStringLiteral("topLeft");
    // The router's side: the history and the stored appearance.
    bool canGoBack = false;
    QStringList navigations;
    QString appearanceRaw = QStringLiteral("system");
    QStringList storedAppearances;

    ~NotebookScreenRig()
    {
        delete view.data();
        detached.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Builds and shows the screen and waits for the notebook to load.
    NotebookCanvasView* show(const NotebookCanvasSnapshot& snapshot = makeSnapshot())
    {
        repository->snapshots.setFallback(snapshot);
        CanvasFollowupBackfillResponse none;
        repository->followups.setFallback(none);
        NotebookCanvasView::Setup setup;
        setup.repository = repository;
        setup.model = std::make_unique<NotebookCanvasModel>(notebookID, std::nullopt, std::nullopt, *repository,
                                                            [] { return fixedNow(); });
        setup.accountID = uuidN(950);
        setup.accountName = QStringLiteral("ada");
        setup.backgroundActivities = &activities;
        setup.clock = &clock;
        setup.defaults = &defaults;
        setup.detachedSource = controller;
        setup.sourceRepository = sources;
        setup.sourceReaders = readers;
        setup.modeRailPlacementRaw = placementRaw;
        setup.canGoBack = canGoBack;
        setup.goBack = [this] { navigations.append(QStringLiteral("back")); };
        setup.showHome = [this] { navigations.append(QStringLiteral("home")); };
        setup.openGlobalSearch = [this] { navigations.append(QStringLiteral("search")); };
        setup.appearanceRawValue = appearanceRaw;
        setup.storeAppearance = [this](const QString& raw) { storedAppearances.append(raw); };
        view = new NotebookCanvasView(std::move(setup));
        view->resize(1000, 700);
        view->show();
        spinUntil([this] { return view->model().isLoaded(); });
        return view;
    }

    NotebookCanvasModel& model() const { return view->model(); }
    int calls(const QString& call) const { return int(repository->calls.count(call)); }
};

} // namespace tovan::test
