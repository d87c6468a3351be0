#pragma once

#include "contracts/sources/SourceDetail.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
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

class SourceRepository;

// The model behind one source's detail screen: the loaded detail, the expanded topic, the steps
// loaded per topic and the progress and failures of its three actions (a notebook from a topic, a
// notebook link, a re-parse). Made only through `create`: every running operation holds the model,
// so it ends and still applies its result (and runs `afterMutation`) after the screen has gone.
class SourceDetailModel : public QObject, public std::enable_shared_from_this<SourceDetailModel> {
    Q_OBJECT
    struct Private {};

public:
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Loaded {
        SourceDetail detail;
        bool operator==(const Loaded&) const = default;
    };
    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };
    using State = std::variant<Loading, Loaded, Failed>;

    struct PrincipleState {
        enum class Kind { loading, error };
        Kind kind = Kind::loading;
        QString message; // with `error`
        static PrincipleState loading() { return {Kind::loading, {}}; }
        static PrincipleState error(QString message) { return {Kind::error, std::move(message)}; }
        bool operator==(const PrincipleState&) const = default;
    };

    struct Services {
        QUuid sourceID;
        std::function<QCoro::Task<void>()> afterMutation;
        BackgroundActivityManager* backgroundActivities = nullptr; // optional
        std::function<void()> navigateToSources;
        const SourceRepository* repository = nullptr; // must outlive every operation
    };

    static std::shared_ptr<SourceDetailModel> create(Services services);
    SourceDetailModel(Private, Services services);
    ~SourceDetailModel() override;

    // ---- Published fields --------------------------------------------------------------------
    const State& state() const { return m_state; }
    const SourceDetail* loadedDetail() const;
    std::optional<QUuid> expandedTopicID() const { return m_expandedTopicID; }
    bool previewPresented() const { return m_previewPresented; }
    void setPreviewPresented(bool presented);
    bool retrying() const { return m_retrying; }
    const QHash<QUuid, QList<SourcePrinciple>>& principlesByTopic() const { return m_principlesByTopic; }
    const QHash<QUuid, PrincipleState>& principleState() const { return m_principleState; }
    std::optional<QUuid> creatingNotebookTopicID() const { return m_creatingNotebookTopicID; }
    const std::optional<SourceNotebookSummary>& createdNotebook() const { return m_createdNotebook; }
    std::optional<QUuid> createdNotebookTopicID() const { return m_createdNotebookTopicID; }
    const std::optional<QString>& notebookCreationError() const { return m_notebookCreationError; }
    std::optional<QUuid> notebookCreationErrorTopicID() const { return m_notebookCreationErrorTopicID; }
    std::optional<QUuid> changingLinkNotebookID() const { return m_changingLinkNotebookID; }
    const std::optional<QString>& linkError() const { return m_linkError; }
    // A reload or re-parse that failed while a detail is shown: the detail stays and this text sits
    // above it until the next successful load.
    const std::optional<QString>& refreshFailure() const { return m_refreshFailure; }

    // ---- Constants ---------------------------------------------------------------------------
    QUuid sourceID() const { return m_services.sourceID; }
    const SourceRepository* repository() const { return m_services.repository; }
    BackgroundActivityManager* backgroundActivities() const { return m_backgroundActivities; }

    // ---- Operations (main thread) ------------------------------------------------------------
    // Only the latest load started applies its reply; a stopped load applies nothing.
    QCoro::Task<void> load(std::stop_token stop = {});
    QCoro::Task<void> retryParsing();
    void toggleTopic(const SourceTopic& topic);
    QCoro::Task<void> loadPrinciples(QUuid topicID);
    QCoro::Task<void> createNotebook(QUuid topicID);
    QCoro::Task<void> setNotebookLink(QUuid notebookID, bool linked);

    static QString activityID(const QUuid& sourceID);
    static QString emptyPrinciplesMessage() { return QStringLiteral("No first-principles steps were returned."); }

Q_SIGNALS:
    // Every assignment of `state`, equal or not.
    void stateChanged();
    // Any published field changed (state included).
    void changed();

private:
    void setState(State state);
    void failLoad(const QString& text);
    template <typename T> void assign(T& field, T value);
    void setPrincipleState(const QUuid& topicID, std::optional<PrincipleState> state);
    void finishActivity(const std::optional<BackgroundActivityHandle>& handle, BackgroundActivityState state,
                        const QString& title, const QString& message);

    Services m_services;
    QPointer<BackgroundActivityManager> m_backgroundActivities;
    quint64 m_loadGeneration = 0;

    State m_state = Loading{};
    std::optional<QUuid> m_expandedTopicID;
    bool m_previewPresented = false;
    bool m_retrying = false;
    QHash<QUuid, QList<SourcePrinciple>> m_principlesByTopic;
    QHash<QUuid, PrincipleState> m_principleState;
    std::optional<QUuid> m_creatingNotebookTopicID;
    std::optional<SourceNotebookSummary> m_createdNotebook;
    std::optional<QUuid> m_createdNotebookTopicID;
    std::optional<QString> m_notebookCreationError;
    std::optional<QUuid> m_notebookCreationErrorTopicID;
    std::optional<QUuid> m_changingLinkNotebookID;
    std::optional<QString> m_linkError;
    std::optional<QString> m_refreshFailure;
};

} // namespace tovan
