#pragma once

#include "backend/repositories/WorkspaceNotesRepository.h"
#include "contracts/workspaces/WorkspaceNotebook.h"
#include "foundation/Async.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <variant>

namespace tovan {

enum class WorkspaceNotesEmptyReason { noNotebooks, noOrganizedNotes };

// The notes of one workspace's notebooks behind its Notes section: the learning records, the
// notebook filter, which blocks are open and which one is focused. Loads only when asked.
class WorkspaceNotesModel : public QObject {
    Q_OBJECT
public:
    struct Loaded {
        QList<WorkspaceLearningRecord> records;
        friend bool operator==(const Loaded&, const Loaded&) = default;
    };
    struct Empty {
        WorkspaceNotesEmptyReason reason;
        friend bool operator==(const Empty&, const Empty&) = default;
    };
    struct Failed {
        QString message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Loading {
        friend bool operator==(const Loading&, const Loading&) = default;
    };
    using State = std::variant<Loaded, Empty, Failed, Loading>;

    // The subject failures are presented for.
    static const QString failureSubject; // "your saved notes"

    WorkspaceNotesModel(QUuid workspaceID, std::shared_ptr<const WorkspaceNotesRepository> repository,
                        std::optional<QUuid> selectedCanvasID = std::nullopt,
                        std::optional<QUuid> initialBlockID = std::nullopt, QObject* parent = nullptr);
    ~WorkspaceNotesModel() override;

    const State& state() const { return m_state; }
    const std::optional<QUuid>& selectedCanvasID() const { return m_selectedCanvasID; }
    const std::optional<QUuid>& focusedBlockID() const { return m_focusedBlockID; }
    const QSet<QUuid>& expandedBlockIDs() const { return m_expandedBlockIDs; }
    QUuid workspaceID() const { return m_workspaceID; }
    const std::optional<QList<QUuid>>& loadedCanvasIDs() const { return m_loadedCanvasIDs; }
    const QSet<QUuid>& initializedBlockIDs() const { return m_initializedBlockIDs; }
    const QList<WorkspaceNotesCanvas>& currentCanvases() const { return m_currentCanvases; }
    std::optional<QUuid> initialBlockID() const { return m_initialBlockID; }
    bool appliedInitialFocus() const { return m_appliedInitialFocus; }
    bool isExpanded(const QUuid& blockID) const { return m_expandedBlockIDs.contains(blockID); }

    void setSelectedCanvasID(std::optional<QUuid> id);
    void setFocusedBlockID(std::optional<QUuid> id);
    void setLoadedCanvasIDs(std::optional<QList<QUuid>> ids);

    // Each notebook becomes a canvas (id, workspace, title), then load(canvases).
    void load(const QList<WorkspaceNotebook>& notebooks, bool force);
    // Skipped when not forced and the sorted ids equal the last load's; otherwise fetches. A newer
    // load cancels the one still waiting, which then changes nothing.
    void load(const QList<WorkspaceNotesCanvas>& canvases, bool force);
    void toggleExpansion(const QUuid& blockID);
    void collapseAll();
    void expandAll(const QSet<QUuid>& ids);

    // The records of the loaded state; empty otherwise.
    QList<WorkspaceLearningRecord> records() const;

Q_SIGNALS:
    void stateChanged(); // on every write
    void selectedCanvasIDChanged();
    void focusedBlockIDChanged();
    void expandedBlockIDsChanged(); // on every change of the set, also in place
    void loadedCanvasIDsChanged();
    void initializedBlockIDsChanged();
    void currentCanvasesChanged();
    void appliedInitialFocusChanged();
    // A load's fetch ended (success or failure); not sent for a superseded or skipped load.
    void loadFinished();

private:
    void setState(State state);
    void finishLoad(const QList<WorkspaceLearningRecord>& records);
    void failLoad(const std::exception_ptr& error);
    void initializeExpansion(const QList<WorkspaceLearningRecord>& records);
    void applyInitialFocus(const QList<WorkspaceLearningRecord>& records);

    State m_state = Loading{};
    std::optional<QUuid> m_selectedCanvasID;
    std::optional<QUuid> m_focusedBlockID;
    QSet<QUuid> m_expandedBlockIDs;
    QUuid m_workspaceID;
    std::shared_ptr<const WorkspaceNotesRepository> m_repository;
    std::optional<QList<QUuid>> m_loadedCanvasIDs;
    QSet<QUuid> m_initializedBlockIDs;
    QList<WorkspaceNotesCanvas> m_currentCanvases;
    std::optional<QUuid> m_initialBlockID;
    bool m_appliedInitialFocus = false;
    QUuid m_loadToken; // the load whose result counts; null when none waits
    async::TaskSlot m_load;
};

} // namespace tovan
