#pragma once

#include "contracts/workspaces/Workspace.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>
#include <variant>

namespace tovan {

class ContinuousClock;
class WorkspaceRepository;

// The signed-in account's workspaces: one instance per process, reset by the root whenever the
// account changes or signs out. Main thread only; callers own the tasks of `load` and
// `createWorkspace`. Every write notifies only when it changes the value.
class WorkspaceListModel : public QObject {
    Q_OBJECT
public:
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Loading {
        friend bool operator==(const Loading&, const Loading&) = default;
    };
    struct Loaded {
        QList<Workspace> workspaces; // display order; may be empty
        // The account's saved rows, shown because the service could not be reached.
        bool saved = false;
        friend bool operator==(const Loaded&, const Loaded&) = default;
    };
    struct Failed {
        QString message; // shown verbatim
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using State = std::variant<Idle, Loading, Loaded, Failed>;

    explicit WorkspaceListModel(const WorkspaceRepository& repository, QObject* parent = nullptr);
    // The directory deletes through it.
    const WorkspaceRepository& repository() const { return m_repository; }
    ~WorkspaceListModel() override;

    const State& state() const { return m_state; }
    const std::optional<QString>& mutationError() const { return m_mutationError; }
    const QUuid& loadRequestID() const { return m_loadRequestID; }
    // The loaded list, or none while not loaded.
    const QList<Workspace>* workspaces() const;

    void setState(State state);
    void setMutationError(std::optional<QString> error);

    // Loads only from idle; a result whose request token is no longer current is dropped. When the
    // service cannot be reached (offline, timed out), or stays silent for a few seconds, and saved
    // rows exist, they are loaded instead, marked saved, so the cached screens can be shown; the
    // answer of a silent service replaces them when it comes, a failure leaves them.
    QCoro::Task<void> load();
    // The clock of that patience; the system's unless set.
    void setClock(ContinuousClock& clock) { m_clock = &clock; }
    // Where the saved rows come from (the account's cached home dashboard); reset() drops it.
    using SavedWorkspaces = std::function<std::optional<QList<Workspace>>()>;
    void setSavedWorkspaces(SavedWorkspaces saved) { m_savedWorkspaces = std::move(saved); }
    bool isShowingSavedWorkspaces() const;
    // Fetches again behind saved rows and replaces them once the service answers; a failure leaves
    // them. Nothing happens unless saved rows are shown.
    QCoro::Task<void> replaceSavedWorkspaces();
    // Trims the name and keeps its first 80 characters; an empty name creates nothing. On success the
    // row joins a loaded list (newest update first) and is returned; on failure `mutationError` holds
    // one text for every cause.
    QCoro::Task<std::optional<Workspace>> createWorkspace(QUuid userID, QString name, QUuid appearanceID);
    // Keeps only the listed workspaces of a loaded list, in their order.
    void retainWorkspaces(const QSet<QUuid>& ids);
    // The root's reset on sign-out or account change: a fresh request token (dropping any load in
    // flight), no mutation error, idle.
    void reset();

    static QString loadSubject() { return QStringLiteral("your workspaces"); }
    static QString creationFailureText()
    {
        return QStringLiteral("The workspace couldn’t be created. Check your connection and try again.");
    }
    static constexpr int maximumNameLength = 80;

Q_SIGNALS:
    void stateChanged();
    void mutationErrorChanged();
    void loadRequestIDChanged();

private:
    void setLoadRequestID(QUuid id);

    const WorkspaceRepository& m_repository;
    State m_state = Idle{};
    std::optional<QString> m_mutationError;
    QUuid m_loadRequestID;
    std::stop_source m_loadStop;
    // Counts resets, so a creation that ends after one does not merge into another account's list.
    quint64 m_resets = 0;
    SavedWorkspaces m_savedWorkspaces;
    ContinuousClock* m_clock = nullptr;
};

namespace workspaceListState {
QString describe(const WorkspaceListModel::State& state); // for test failures
}

} // namespace tovan
