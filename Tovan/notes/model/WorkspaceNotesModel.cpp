/*
 * Fetches the learning records of a workspace's notebooks and keeps what a view needs beside them:
 * the load state, the notebook filter, the focused block and the set of open blocks. load decides
 * whether a fetch is needed and starts it under a fresh token; a result counts only while that
 * token is current. Success passes through finishLoad, which prepares expansion and focus before
 * publishing the records, and failure through failLoad. Changes to this state go out as signals.
 */
#include "notes/model/WorkspaceNotesModel.h"

#include "backend/TovanFailurePresentation.h"
#include "foundation/ErrorDescription.h"
#include "notes/model/NoteDocumentNode.h"

#include <QHash>
#include <QLoggingCategory>

#include <algorithm>

namespace tovan {

namespace {
Q_LOGGING_CATEGORY(lcWorkspaceNotes, "Tovan.WorkspaceNotes")

// The failure of a fetch, with the repository's own error (or the cancellation) inside.
QCoro::Task<QList<WorkspaceLearningRecord>> fetchRecords(std::shared_ptr<const WorkspaceNotesRepository> repository,
                                                         QUuid workspaceID, QList<WorkspaceNotesCanvas> canvases,
                                                         std::stop_token stop)
{
    // The repository pointer is a by-value parameter, so the coroutine's frame shares ownership of
    // it while the fetch is suspended, even if the model goes first.
    co_return co_await repository->fetchLearningRecords(workspaceID, std::move(canvases), std::move(stop));
}
} // namespace

const QString WorkspaceNotesModel::failureSubject = QStringLiteral("your saved notes");

WorkspaceNotesModel::WorkspaceNotesModel(QUuid workspaceID, std::shared_ptr<const WorkspaceNotesRepository> repository,
                                         std::optional<QUuid> selectedCanvasID, std::optional<QUuid> initialBlockID,
                                         QObject* parent)
    : QObject(parent), m_selectedCanvasID(selectedCanvasID), m_workspaceID(workspaceID),
      m_repository(std::move(repository)), m_initialBlockID(initialBlockID)
{
}

WorkspaceNotesModel::~WorkspaceNotesModel()
{
    // A fetch that ends inside its own cancellation finds no current load.
    m_loadToken = QUuid();
    m_load.cancel();
}

void WorkspaceNotesModel::setState(State state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void WorkspaceNotesModel::setSelectedCanvasID(std::optional<QUuid> id)
{
    // Unlike setState, an unchanged value sends no signal, so a handler that writes the same value
    // back does not loop.
    if (m_selectedCanvasID == id)
        return;
    m_selectedCanvasID = id;
    Q_EMIT selectedCanvasIDChanged();
}

void WorkspaceNotesModel::setFocusedBlockID(std::optional<QUuid> id)
{
    if (m_focusedBlockID == id)
        return;
    m_focusedBlockID = id;
    Q_EMIT focusedBlockIDChanged();
}

void WorkspaceNotesModel::setLoadedCanvasIDs(std::optional<QList<QUuid>> ids)
{
    if (m_loadedCanvasIDs == ids)
        return;
    m_loadedCanvasIDs = std::move(ids);
    Q_EMIT loadedCanvasIDsChanged();
}

QList<WorkspaceLearningRecord> WorkspaceNotesModel::records() const
{
    // The variant holds one state at a time, so the old records are gone from here as soon as a
    // reload sets Loading.
    if (const auto* loaded = std::get_if<Loaded>(&m_state))
        return loaded->records;
    return {};
}

void WorkspaceNotesModel::load(const QList<WorkspaceNotebook>& notebooks, bool force)
{
    QList<WorkspaceNotesCanvas> canvases;
    canvases.reserve(notebooks.size());
    for (const WorkspaceNotebook& notebook : notebooks)
        canvases.append({notebook.id, notebook.workspaceID, notebook.title});
    load(canvases, force);
}

void WorkspaceNotesModel::load(const QList<WorkspaceNotesCanvas>& canvases, bool force)
{
    QList<QUuid> ids;
    ids.reserve(canvases.size());
    for (const WorkspaceNotesCanvas& canvas : canvases)
        ids.append(canvas.id);
    // Sorting makes the comparison below independent of notebook order: after a load of A and B, a
    // call with B and A is skipped unless forced.
    std::sort(ids.begin(), ids.end(),
              [](const QUuid& a, const QUuid& b) { return notesOrder::idKey(a) < notesOrder::idKey(b); });

    // Done before the skip below, so a new title or order is still reported when no fetch follows.
    if (m_currentCanvases != canvases) {
        m_currentCanvases = canvases;
        Q_EMIT currentCanvasesChanged();
    }
    if (!force && m_loadedCanvasIDs && *m_loadedCanvasIDs == ids)
        return;
    // Noted when the load starts, not when it succeeds. A repeated call during the fetch is
    // therefore skipped, and after a failure the same ids need force. An unset value differs from
    // an empty list, so a first load without notebooks still gets past the check above.
    setLoadedCanvasIDs(ids);

    if (canvases.isEmpty()) {
        // A fetch still waiting would otherwise replace the empty screen.
        m_loadToken = QUuid();
        m_load.cancel();
        setSelectedCanvasID(std::nullopt);
        // No fetch runs on this path, so loadFinished is not sent.
        setState(Empty{WorkspaceNotesEmptyReason::noNotebooks});
        return;
    }
    // A filter on a notebook that is no longer listed is dropped, which shows all notebooks again.
    if (m_selectedCanvasID && !ids.contains(*m_selectedCanvasID))
        setSelectedCanvasID(std::nullopt);
    setState(Loading{});

    // The new token is current before the older fetch is cancelled, so that fetch, even when it
    // ends inside its cancellation, changes nothing.
    const QUuid token = QUuid::createUuid();
    m_loadToken = token;
    const async::TaskSlot::Ticket ticket = m_load.begin();
    async::start(
        this, fetchRecords(m_repository, m_workspaceID, canvases, ticket.stop),
        [this, token](QList<WorkspaceLearningRecord> records) {
            // A superseded load carries an older token, and a cancelled one finds the null token,
            // which createUuid does not produce.
            if (token != m_loadToken)
                return;
            // Cleared before finishLoad, whose signals may lead a handler to start another load;
            // clearing afterwards would wipe that load's token.
            m_loadToken = QUuid();
            finishLoad(records);
        },
        [this, token](std::exception_ptr error) {
            if (token != m_loadToken)
                return;
            m_loadToken = QUuid();
            failLoad(error);
        });
}

void WorkspaceNotesModel::finishLoad(const QList<WorkspaceLearningRecord>& records)
{
    // Expansion and focus come before setState, so handlers of stateChanged already find the right
    // blocks open. Until then the state is still Loading.
    initializeExpansion(records);
    applyInitialFocus(records);
    // A block of any kind is enough for Loaded, even an overview or terms block, which the
    // document tree leaves out.
    const bool anyBlock = std::any_of(records.cbegin(), records.cend(),
                                      [](const WorkspaceLearningRecord& r) { return !r.blocks.isEmpty(); });
    if (anyBlock)
        setState(Loaded{records});
    else
        setState(Empty{WorkspaceNotesEmptyReason::noOrganizedNotes});
    Q_EMIT loadFinished();
}

void WorkspaceNotesModel::failLoad(const std::exception_ptr& error)
{
    // The log gets the description of the error itself, while the state carries only the presented
    // title and message.
    qCCritical(lcWorkspaceNotes).noquote() << "Could not load persisted workspace notes:" << errorDescription(error);
    const TovanFailurePresentation presentation(error, failureSubject);
    setState(Failed{presentation.title + QStringLiteral(". ") + presentation.message});
    Q_EMIT loadFinished();
}

void WorkspaceNotesModel::initializeExpansion(const QList<WorkspaceLearningRecord>& records)
{
    for (const WorkspaceLearningRecord& record : records) {
        // Only blocks not met in an earlier load get a default, so one the user has closed stays
        // closed after a reload.
        QSet<QUuid> fresh;
        for (const NoteBlock& block : record.blocks)
            if (!m_initializedBlockIDs.contains(block.id))
                fresh.insert(block.id);
        if (fresh.isEmpty())
            continue;
        // Built from all blocks of the record, not just the fresh ones, because a block's depth
        // depends on its parents.
        const QSet<QUuid> defaults = NoteDocumentNode::defaultExpandedIDs(NoteDocumentNode::tree(record.blocks));
        // With S already known and closed, and a new question R below it, the defaults are S and R
        // but only R is opened. The intersection works on a copy because the whole fresh set is
        // marked as initialized below.
        m_expandedBlockIDs.unite(QSet<QUuid>(fresh).intersect(defaults));
        Q_EMIT expandedBlockIDsChanged();
        m_initializedBlockIDs.unite(fresh);
        Q_EMIT initializedBlockIDsChanged();
    }
}

void WorkspaceNotesModel::applyInitialFocus(const QList<WorkspaceLearningRecord>& records)
{
    if (m_appliedInitialFocus || !m_initialBlockID)
        return;
    // Set before the search, so the initial focus is tried once, even if the block is not among
    // these records.
    m_appliedInitialFocus = true;
    Q_EMIT appliedInitialFocusChanged();
    const QUuid target = *m_initialBlockID;
    for (const WorkspaceLearningRecord& record : records) {
        const auto block = std::find_if(record.blocks.cbegin(), record.blocks.cend(),
                                        [&](const NoteBlock& b) { return b.id == target; });
        if (block == record.blocks.cend())
            continue;
        // Other kinds have no node in the document tree, so there is nothing to focus.
        if (block->kind != NoteBlockKind::section && block->kind != NoteBlockKind::question)
            return;
        setSelectedCanvasID(record.canvasID);
        setFocusedBlockID(block->id);
        // The first block of a repeated id stands for it.
        QHash<QUuid, const NoteBlock*> byID;
        byID.reserve(record.blocks.size());
        for (const NoteBlock& b : record.blocks)
            if (!byID.contains(b.id))
                byID.insert(b.id, &b);
        QSet<QUuid> visited;
        const NoteBlock* current = &*block;
        // Opens the target and each ancestor, so that it is not hidden in a closed parent. The
        // walk ends at a block without a parent, at a parent missing from this record, or at a
        // repeat in a parent cycle.
        while (current && !visited.contains(current->id)) {
            visited.insert(current->id);
            m_expandedBlockIDs.insert(current->id);
            current = current->parentID ? byID.value(*current->parentID, nullptr) : nullptr;
        }
        Q_EMIT expandedBlockIDsChanged();
        return;
    }
}

void WorkspaceNotesModel::toggleExpansion(const QUuid& blockID)
{
    // remove returns false when the id was not in the set, which means the block was closed and is
    // now opened.
    if (!m_expandedBlockIDs.remove(blockID))
        m_expandedBlockIDs.insert(blockID);
    Q_EMIT expandedBlockIDsChanged();
}

void WorkspaceNotesModel::collapseAll()
{
    // The initialized ids stay, so a reload does not reopen these blocks by default.
    m_expandedBlockIDs.clear();
    Q_EMIT expandedBlockIDsChanged();
}

void WorkspaceNotesModel::expandAll(const QSet<QUuid>& ids)
{
    // Adds to the open set; blocks outside ids keep their state.
    m_expandedBlockIDs.unite(ids);
    Q_EMIT expandedBlockIDsChanged();
}

} // namespace tovan
