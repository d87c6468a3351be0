#pragma once

#include "contracts/exports/ExportRequests.h"
#include "contracts/exports/StudyGuideExportSelection.h"
#include "contracts/exports/WorkspaceExportOptions.h"
#include "ui-kit/BackgroundActivity.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace tovan {

class BackgroundActivityManager;
class ExportDestinationChoosing;
class WorkspaceMediaRepository;

// The exports of one workspace: its export options, and the study-guide and deck exports, each a
// job with its own activity card ("media-export." + an upper-case UUID) that downloads the rendered
// file and writes it where the learner chose. Made only through `create`: a running job holds the
// model until it ends, so leaving the workspace screen stops nothing. Main thread.
class WorkspaceMediaModel : public QObject, public std::enable_shared_from_this<WorkspaceMediaModel> {
    Q_OBJECT
    struct Private {};

public:
    struct Loaded {
        WorkspaceExportOptions options;
        bool operator==(const Loaded&) const = default;
    };
    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    using State = std::variant<Loaded, Failed, Idle, Loading>;

    struct Services {
        QUuid workspaceID;
        std::shared_ptr<const WorkspaceMediaRepository> repository;
        BackgroundActivityManager* backgroundActivities = nullptr;
        std::shared_ptr<ExportDestinationChoosing> destinationChooser;
        // Shows a written export in the file manager, calling `unavailable` when there is none to
        // show it; revealInFileManager when empty.
        std::function<void(const QString& path, std::function<void()> unavailable)> revealExportedFile;
    };

    static std::shared_ptr<WorkspaceMediaModel> create(Services services);
    WorkspaceMediaModel(Private, Services services);
    ~WorkspaceMediaModel() override;

    const State& state() const { return m_state; }
    bool hasLoaded() const { return m_hasLoaded; }
    const WorkspaceExportOptions* loadedOptions() const;
    QUuid workspaceID() const { return m_services.workspaceID; }

    // Loads the options; unforced only while none were accepted. A new load supersedes a running
    // one, whose outcome then changes nothing. A stopped load leaves `state` idle.
    QCoro::Task<void> load(bool force, std::stop_token stop = {});
    // True when a job was started: the options are loaded, something is in scope and the learner
    // chose a destination.
    QCoro::Task<bool> exportStudyGuide(StudyGuideExportSelection selection);
    QCoro::Task<bool> exportAnkiDeck(AnkiExportScope scope);

    // The activity ids of the jobs that have not ended.
    QStringList exportTaskIDs() const { return m_exportTasks.keys(); }

    static QString activityPrefix() { return QStringLiteral("media-export."); }

Q_SIGNALS:
    void stateChanged();
    void hasLoadedChanged();
    // `state` or `hasLoaded` changed.
    void changed();

private:
    using ExportJob = std::variant<StudyGuideExportRequest, AnkiExportRequest>;

    void setState(State state);
    void setHasLoaded(bool loaded);
    void startExport(ExportJob job, QString destination);
    void cancelExport(const QString& id);
    static QCoro::Task<void> runExport(std::shared_ptr<WorkspaceMediaModel> self, ExportJob job, QString destination,
                                       BackgroundActivityHandle handle, std::stop_token stop);

    Services m_services;
    QPointer<BackgroundActivityManager> m_backgroundActivities;
    State m_state = Idle{};
    bool m_hasLoaded = false;
    QHash<QString, std::stop_source> m_exportTasks;
    quint64 m_loadGeneration = 0;
    std::stop_source m_loadStop{std::nostopstate};
};

} // namespace tovan
