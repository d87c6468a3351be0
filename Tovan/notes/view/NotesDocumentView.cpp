#include "notes/view/NotesDocumentView.h"

#include "ui-kit/TovanMotionPreference.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <limits>

namespace tovan {

// A run of consecutive top-level rows, placed by the document; a row whose own layout changed
// tells its page, which tells the document.
class NoteRowPage : public QWidget {
public:
    NoteRowPage(NotesDocumentView* document) : QWidget(document), m_document(document) {}

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            m_document->pageChanged(this);
        return QWidget::event(event);
    }

private:
    NotesDocumentView* m_document;
};

NotesDocumentView::NotesDocumentView(QList<WorkspaceLearningRecord> records, std::optional<QUuid> focusedBlockID,
                                     std::function<bool(const QUuid&)> isExpanded,
                                     std::function<void(const QUuid&)> toggle, OpenNoteQuestion openQuestion,
                                     QWidget* parent)
    : QWidget(parent), m_context{focusedBlockID, std::move(isExpanded), {}, std::move(openQuestion)}
{
    if (toggle)
        m_context.toggle = [this, toggle = std::move(toggle)](const QUuid& id) { performEased([&] { toggle(id); }); };
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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

QRect NotesDocumentView::rowGeometry(qsizetype index) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    return m_rows[index]->geometry().translated(m_pages[index / pageSize]->pos());
}

QSize NotesDocumentView::sizeHint() const
{
    // As wide as the document stands once laid out: the layouts around ask for the height at the
    // hint's width, and any other width would lay out every row's text again.
    return {width(), heightForWidth(width())};
}

int NotesDocumentView::heightForWidth(int width) const
{
    if (width == m_placedWidth && !m_pageChanged.contains(true))
        return m_height;
    // At the width placed, a page that did not change is as tall as it stands.
    int height = topMargin;
    for (qsizetype p = 0; p < m_pages.size(); ++p) {
        if (p > 0)
            height += rowSpacing;
        if (width == m_placedWidth && !m_pageChanged[p]) {
            height += m_pages[p]->height();
            continue;
        }
        const qsizetype from = p * pageSize;
        const qsizetype to = std::min<qsizetype>(m_rows.size(), from + pageSize);
        for (qsizetype i = from; i < to; ++i)
            height += m_rows[i]->heightForWidth(width) + (i > from ? rowSpacing : 0);
    }
    return height;
}

void NotesDocumentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (width() != m_placedWidth) {
        m_pageChanged.fill(true);
        place();
    }
}

void NotesDocumentView::withLayoutHeld(const std::function<void()>& change)
{
    // Every row shown or opened would be measured and placed on its own; held, the rows are
    // placed once for the whole change.
    ++m_holding;
    change();
    --m_holding;
    if (m_holding == 0)
        place();
}

void NotesDocumentView::markRowChanged(qsizetype index)
{
    m_pageChanged[index / pageSize] = true;
}

void NotesDocumentView::pageChanged(NoteRowPage* page)
{
    const qsizetype index = m_pages.indexOf(page);
    if (index < 0)
        return;
    m_pageChanged[index] = true;
    if (m_holding == 0)
        place();
}

void NotesDocumentView::place()
{
    if (m_placing)
        return;
    m_placing = true;
    const int w = width();
    const qsizetype firstChanged = m_pageChanged.indexOf(true);
    if (firstChanged >= 0 || w != m_placedWidth) {
        int y = topMargin;
        for (qsizetype p = 0; p < m_pages.size(); ++p) {
            const qsizetype from = p * pageSize;
            const qsizetype to = std::min<qsizetype>(m_rows.size(), from + pageSize);
            NoteRowPage* page = m_pages[p];
            if (m_pageChanged[p] || w != m_placedWidth) {
                int rowY = 0;
                for (qsizetype i = from; i < to; ++i) {
                    NoteDisclosureRow* row = m_rows[i];
                    const int h = row->heightForWidth(w);
                    m_rowHeights[i] = h;
                    const QRect target(0, rowY, w, h);
                    if (row->geometry() != target)
                        row->setGeometry(target);
                    rowY += h + rowSpacing;
                }
                m_pageChanged[p] = false;
                const QRect target(0, y, w, std::max(0, rowY - rowSpacing));
                if (page->geometry() != target)
                    page->setGeometry(target);
            } else if (page->y() != y) {
                page->move(0, y); // only the pages after one that changed move, their rows with them
            }
            y += page->height() + rowSpacing;
        }
        const int height = m_pages.isEmpty() ? topMargin : y - rowSpacing;
        m_placedWidth = w;
        if (height != m_height) {
            m_height = height;
            updateGeometry();
        }
    }
    m_placing = false;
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
        if (i / pageSize >= m_pages.size()) {
            auto* page = new NoteRowPage(this);
            page->resize(width(), 0);
            m_pages.append(page);
            m_pageChanged.append(true);
            if (isVisible())
                page->show();
        }
        const Entry& entry = m_entries[i];
        auto* row = new NoteDisclosureRow(entry.forest, entry.node, entry.record, 0, m_context, false,
                                          m_pages[i / pageSize]);
        // Shown now rather than later, so it is measured at once.
        if (isVisible())
            row->show();
        m_rows.append(row);
        m_rowHeights.append(0);
        m_stale.append(false);
        markRowChanged(i);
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
        int top = topMargin;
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
                top += height + rowSpacing;
                continue;
            }
            refreshRow(i);
            if (measured)
                top += row->heightForWidth(row->width()) + rowSpacing;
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
    markRowChanged(index);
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
        const QRect g = rowGeometry(i);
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
            markRowChanged(index);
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
        m_rowHeights.removeLast();
        if (m_stale.takeLast())
            --m_waiting;
        delete row;
    }
    const qsizetype pages = (m_rows.size() + pageSize - 1) / pageSize;
    while (m_pages.size() > pages) {
        delete m_pages.takeLast();
        m_pageChanged.removeLast();
    }
    if (!m_rows.isEmpty())
        markRowChanged(m_rows.size() - 1);
}

} // namespace tovan
