#include "notes/view/NotesDocumentView.h"

#include "ui-kit/TovanMotionPreference.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tovan {

NotesDocumentView::NotesDocumentView(QList<WorkspaceLearningRecord> records, std::optional<QUuid> focusedBlockID,
                                     std::function<bool(const QUuid&)> isExpanded,
                                     std::function<void(const QUuid&)> toggle, OpenNoteQuestion openQuestion,
                                     QWidget* parent)
    : QWidget(parent), m_context{focusedBlockID, std::move(isExpanded), {}, std::move(openQuestion)},
      m_layout(new QVBoxLayout(this))
{
    if (toggle)
        m_context.toggle = [this, toggle = std::move(toggle)](const QUuid& id) { performEased([&] { toggle(id); }); };
    m_layout->setContentsMargins(0, 2, 0, 0);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
    for (WorkspaceLearningRecord& record : records) {
        auto shared = std::make_shared<const WorkspaceLearningRecord>(std::move(record));
        auto forest = std::make_shared<const NoteDocumentForest>(NoteDocumentNode::tree(shared->blocks));
        for (qsizetype root : forest->roots) {
            const qsizetype entry = m_entries.size();
            m_entries.append({forest, shared, root});
            // Every block below this root, for scrolling to it by id.
            QList<qsizetype> pending{root};
            while (!pending.isEmpty()) {
                const qsizetype node = pending.takeLast();
                const QUuid id = forest->node(node).block.id;
                if (!m_topLevelOf.contains(id))
                    m_topLevelOf.insert(id, entry);
                pending.append(forest->node(node).children);
            }
        }
    }
    buildMore(batchSize);
}

QSize NotesDocumentView::sizeHint() const
{
    // As wide as the document stands once laid out: the layouts around ask for the height at the
    // hint's width, and any other width would lay out every row's text again.
    const QSize rows = m_layout->sizeHint();
    return {std::max(rows.width(), width()), rows.height()};
}

void NotesDocumentView::withLayoutHeld(const std::function<void()>& change)
{
    // Every row shown or opened lays out its own row and the rows above it in the tree, and the
    // document after them; held, the document is laid out once for the whole change instead of
    // once for each row (which also moved every row below it each time).
    if (!m_layout->isEnabled()) {
        change();
        return;
    }
    m_layout->setEnabled(false);
    change();
    m_layout->setEnabled(true);
    m_layout->activate();
}

bool NotesDocumentView::buildMore(qsizetype count)
{
    withLayoutHeld([&] { buildRows(count); });
    return m_rows.size() < m_entries.size();
}

void NotesDocumentView::buildRows(qsizetype count)
{
    const qsizetype end = std::min(m_entries.size(), m_rows.size() + count);
    for (qsizetype i = m_rows.size(); i < end; ++i) {
        const Entry& entry = m_entries[i];
        auto* row = new NoteDisclosureRow(entry.forest, entry.node, entry.record, 0, m_context, false, this);
        m_layout->insertWidget(m_layout->count() - 1, row);
        // Shown now rather than on the layout's later turn, so it is measured at once.
        if (isVisible())
            row->show();
        m_rows.append(row);
        m_stale.append(false);
        deliverPostedRequests();
    }
}

void NotesDocumentView::deliverPostedRequests()
{
    // Every widget a row makes posts a polish request and its layouts post layout requests; Qt
    // looks through every event already posted before it posts another layout request to a widget
    // that has one waiting, so letting thousands gather over one change costs more than the change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

NoteDisclosureRow* NotesDocumentView::rowFor(const QUuid& id)
{
    const auto entry = m_topLevelOf.constFind(id);
    if (entry == m_topLevelOf.cend())
        return nullptr;
    if (*entry >= m_rows.size())
        buildMore(*entry + 1 - m_rows.size());
    // Every waiting row follows first, so that the rows above it stand where they will stay.
    if (m_waiting > 0 && m_stale.mid(0, *entry + 1).contains(true))
        withLayoutHeld([&] {
            for (qsizetype i = 0; i < m_rows.size(); ++i)
                if (m_stale[i])
                    refreshRow(i);
        });
    return m_rows[*entry]->rowFor(id);
}

void NotesDocumentView::setFocusedBlockID(std::optional<QUuid> id)
{
    m_context.focusedBlockID = id;
    // Waiting rows mark it when they follow the expansion; refreshed now they would all open at once.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (!m_stale[i])
            m_rows[i]->refresh(false);
        else
            m_rows[i]->restartRefresh();
    }
}

void NotesDocumentView::performEased(const std::function<void()>& change)
{
    if (TovanMotionPreference::shared().reduceMotion()) {
        change();
        return;
    }
    struct Scope {
        int& depth;
        explicit Scope(int& d) : depth(d) { ++depth; }
        ~Scope() { --depth; }
    } scope(m_easing);
    change();
}

void NotesDocumentView::refreshExpansion(int madeUntil, int viewTop)
{
    const bool measured = madeUntil < std::numeric_limits<int>::max() || viewTop > std::numeric_limits<int>::min();
    withLayoutHeld([&] {
        // Where each row will stand once laid out; the layout is held, so it is summed here.
        int top = m_layout->contentsMargins().top();
        bool above = true;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (top > madeUntil) {
                // Opening rows far below the viewport would make their bodies for nothing: they go,
                // and are made again (as they now are) when they near it.
                dropRowsFrom(i);
                break;
            }
            NoteDisclosureRow* row = m_rows[i];
            const int height = measured ? row->heightForWidth(row->width()) : 0;
            above = above && top + height <= viewTop;
            if (above) {
                // Out of sight above: it keeps its height this turn, so what is on screen stays put.
                if (!m_stale[i]) {
                    m_stale[i] = true;
                    ++m_waiting;
                } else {
                    row->restartRefresh();
                }
                top += height + m_layout->spacing();
                continue;
            }
            refreshRow(i);
            if (measured)
                top += row->heightForWidth(row->width()) + m_layout->spacing();
        }
    });
}

void NotesDocumentView::refreshRow(qsizetype index)
{
    if (m_stale[index]) {
        m_stale[index] = false;
        --m_waiting;
    }
    m_rows[index]->refresh(isEasing());
    deliverPostedRequests();
}

void NotesDocumentView::refreshWaiting(int viewTop, int viewBottom, const std::function<bool()>& spent)
{
    if (m_waiting == 0)
        return;
    // By how far each waiting row stands from the viewport: on screen first, then the nearest.
    QList<std::pair<qint64, qsizetype>> order;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (!m_stale[i])
            continue;
        const QRect g = m_rows[i]->geometry();
        const qint64 distance = g.bottom() < viewTop ? qint64(viewTop) - g.bottom()
                                : g.top() >= viewBottom ? qint64(g.top()) - viewBottom + 1
                                                        : 0;
        order.append({distance, i});
    }
    std::sort(order.begin(), order.end());
    withLayoutHeld([&] {
        // A top-level row with many child rows can be more than a turn's work: out of sight a row
        // opens a child row at a time, and the turn may end between them.
        bool over = false;
        for (const auto& [distance, index] : std::as_const(order)) {
            if (distance == 0) {
                refreshRow(index);
                continue;
            }
            if (over || !spent)
                break;
            const bool whole = m_rows[index]->refreshPart(isEasing(), [&] { return over = spent(); });
            if (whole) {
                m_stale[index] = false;
                --m_waiting;
            }
            deliverPostedRequests();
            over = over || spent();
        }
    });
}

void NotesDocumentView::dropRowsFrom(qsizetype first)
{
    while (m_rows.size() > first) {
        NoteDisclosureRow* row = m_rows.takeLast();
        if (m_stale.takeLast())
            --m_waiting;
        // A held layout does not hear its widgets go: the row is taken out of it first.
        m_layout->removeWidget(row);
        delete row;
    }
}

} // namespace tovan
