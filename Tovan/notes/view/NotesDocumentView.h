#pragma once

#include "notes/view/NoteDisclosureRow.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <limits>

class QVBoxLayout;

namespace tovan {

// The records' notes as one continuous document of collapsible rows, record after record without
// a divider. Owns no document state: expansion, focus and what a click does come from its owner.
// Top-level rows are made in order as the owner asks for more (as they near the viewport).
class NotesDocumentView : public QWidget {
    Q_OBJECT
public:
    NotesDocumentView(QList<WorkspaceLearningRecord> records, std::optional<QUuid> focusedBlockID,
                      std::function<bool(const QUuid&)> isExpanded, std::function<void(const QUuid&)> toggle,
                      OpenNoteQuestion openQuestion, QWidget* parent = nullptr);

    // How many top-level rows the document has, and how many are made.
    qsizetype topLevelCount() const { return m_entries.size(); }
    qsizetype builtCount() const { return m_rows.size(); }
    const QList<NoteDisclosureRow*>& topLevelRows() const { return m_rows; }
    // Makes up to `count` more top-level rows; false when all are made.
    bool buildMore(qsizetype count);
    // The row of `id` once it is shown, making top-level rows up to its own (and letting every
    // waiting row follow the expansion first when its own waits); null when it is not in the
    // document or lies below a closed block.
    NoteDisclosureRow* rowFor(const QUuid& id);

    void setFocusedBlockID(std::optional<QUuid> id);
    // Runs `change` as one eased change unless motion is reduced: the opening and closing it
    // causes (through refreshExpansion) eases. A header's toggle runs this way.
    void performEased(const std::function<void()>& change);
    bool isEasing() const { return m_easing > 0; }
    // The owner's expansion changed: rows open and close, eased inside performEased. Top-level
    // rows that would then start below `madeUntil` (in this view's coordinates) are let go, to be
    // made again as they near the viewport. Top-level rows that end above `viewTop` wait: they
    // follow the change through refreshWaiting.
    void refreshExpansion(int madeUntil = std::numeric_limits<int>::max(),
                          int viewTop = std::numeric_limits<int>::min());
    // How many top-level rows still wait to follow the last expansion change.
    qsizetype waitingCount() const { return m_waiting; }
    // Waiting rows follow the expansion: every one standing between `viewTop` and `viewBottom`
    // (this view's coordinates, as last laid out) wholly, then the nearest to them a part at a time
    // (a row's own opening, or one child row) until `spent` says the turn is over; it is asked
    // after each part, so one part at least follows. With no `spent`, only the rows on screen do.
    void refreshWaiting(int viewTop, int viewBottom, const std::function<bool()>& spent);

    // Its rows' hints, without laying them out again at the hint's width.
    QSize sizeHint() const override;

    static constexpr qsizetype batchSize = 8;

private:
    struct Entry {
        std::shared_ptr<const NoteDocumentForest> forest;
        std::shared_ptr<const WorkspaceLearningRecord> record;
        qsizetype node;
    };

    void withLayoutHeld(const std::function<void()>& change);
    void buildRows(qsizetype count);
    void dropRowsFrom(qsizetype first);
    void refreshRow(qsizetype index);
    static void deliverPostedRequests();

    NotesDocumentContext m_context;
    QVBoxLayout* m_layout;
    QList<Entry> m_entries;
    QHash<QUuid, qsizetype> m_topLevelOf; // block id → its top-level entry
    QList<NoteDisclosureRow*> m_rows;
    QList<bool> m_stale;      // by top-level row: it waits to follow the last expansion change
    qsizetype m_waiting = 0;  // how many do
    int m_easing = 0;
};

} // namespace tovan
