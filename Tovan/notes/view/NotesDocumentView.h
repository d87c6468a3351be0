#pragma once

#include "notes/view/NoteDisclosureRow.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <limits>

namespace tovan {

class NoteRowPage;

// The records' notes as one continuous document of collapsible rows, record after record without
// a divider. Owns no document state: expansion, focus and what a click does come from its owner.
// Top-level rows are made in order as the owner asks for more (as they near the viewport).
//
// The rows are placed by hand, in pages of consecutive rows: a row that grows moves only the rows
// after it in its page and the pages after that, so the rows above the viewport can follow an
// expansion a part a turn without every turn setting the geometry of every made row (a box layout
// also squeezed and stretched every open row again whenever one grew before the document did).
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
    // Where a made top-level row stands, in this view's coordinates (the rows sit in pages).
    QRect rowGeometry(qsizetype index) const;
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
    // (this view's coordinates, as last placed) wholly, then the nearest to them a part at a time
    // (a row's own opening, or one child row) until `spent` says the turn is over; it is asked
    // after each part, so one part at least follows. With no `spent`, only the rows on screen do.
    void refreshWaiting(int viewTop, int viewBottom, const std::function<bool()>& spent);

    // As wide as it stands, as tall as its rows at that width; measuring at another width lays
    // every made row's text out at it.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr qsizetype batchSize = 8;
    static constexpr int topMargin = 2;
    static constexpr int rowSpacing = 2;
    // Top-level rows a page holds.
    static constexpr qsizetype pageSize = 24;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class NoteRowPage;
    struct Entry {
        std::shared_ptr<const NoteDocumentForest> forest;
        std::shared_ptr<const WorkspaceLearningRecord> record;
        qsizetype node;
    };

    void withLayoutHeld(const std::function<void()>& change);
    void buildRows(qsizetype count);
    void dropRowsFrom(qsizetype first);
    void refreshRow(qsizetype index);
    void markRowChanged(qsizetype index);
    void pageChanged(NoteRowPage* page);
    // Measures the rows of the pages marked changed and places them and every page after the
    // first of them; tells the layouts around when the height changed.
    void place();
    static void deliverPostedRequests();

    NotesDocumentContext m_context;
    QList<Entry> m_entries;
    QHash<QUuid, qsizetype> m_topLevelOf; // block id → its top-level entry
    QList<NoteDisclosureRow*> m_rows;
    QList<NoteRowPage*> m_pages;
    QList<int> m_rowHeights; // by top-level row, as placed
    QList<bool> m_pageChanged;
    int m_placedWidth = -1;
    int m_height = topMargin;
    int m_holding = 0;
    bool m_placing = false;
    QList<bool> m_stale;      // by top-level row: it waits to follow the last expansion change
    qsizetype m_waiting = 0;  // how many do
    int m_easing = 0;
};

} // namespace tovan
