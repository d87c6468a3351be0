/*
 * Presents a TovanPDFView to assistive technology as a document whose pages can be read out. Qt
 * gets the view's object from the installed factory; that object lists the widgets and then the
 * pages in view, and each page object takes its text from the view's single PDFPageTextReader. The
 * first request for a page finds nothing and starts a read; the answer is kept, signalled and
 * announced on the page's object. Pages count from 0 here, except in the spoken name.
 */
#include "sources/view/AccessiblePDFPages.h"

#include "foundation/Async.h"
#include "sources/model/PDFRemoteDocument.h"
#include "sources/view/TovanPDFView.h"

#include <QScrollBar>

namespace tovan {

namespace {
namespace accessiblepdfpages {

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<TovanPDFView*>(object))
        return new AccessiblePDFPages(view);
    return nullptr;
}

// Holds the document while its helper reads, so a document the view lets go of stays whole.
QCoro::Task<std::optional<QString>> readPageText(std::shared_ptr<PDFRemoteDocument> document, int page)
{
    co_return co_await document->pageText(page);
}

} // namespace accessiblepdfpages
} // namespace

// --- the texts

PDFPageTextReader::PDFPageTextReader(TovanPDFView& view) : QObject(&view), m_view(view)
{
    setObjectName(QStringLiteral("pdfPageTextReader"));
}

PDFPageTextReader& PDFPageTextReader::of(TovanPDFView& view)
{
    if (auto* reader = view.findChild<PDFPageTextReader*>(QString(), Qt::FindDirectChildrenOnly))
        return *reader;
    return *new PDFPageTextReader(view);
}

void PDFPageTextReader::followDocument()
{
    const std::shared_ptr<PDFRemoteDocument>& shown = m_view.sharedDocument();
    if (m_document.lock() == shown && (shown || m_document.expired()))
        return;
    // Another document: what was read belongs to the one before.
    m_document = shown;
    m_texts.clear();
    m_asked.clear();
    // Two documents use the same page numbers, so this counter is what tells a late answer for the
    // old one from an answer for the new one.
    ++m_generation;
}

std::optional<QString> PDFPageTextReader::text(int page)
{
    // Must come before the lookup: texts are kept by page number alone, so after a change of
    // document page 3 would still give the old text.
    followDocument();
    const auto found = m_texts.constFind(page);
    if (found != m_texts.cend())
        return *found;
    const std::shared_ptr<PDFRemoteDocument> document = m_document.lock();
    if (!document || page < 0 || page >= document->pageCount() || m_asked.contains(page))
        return std::nullopt;
    // A page stays in this set once asked, so calls made while the read runs do not start another.
    // A failed read arrives as an empty text and is kept as such, so it is not repeated either.
    m_asked.insert(page);
    const quint64 generation = m_generation;
    const auto arrive = [this, generation, page](const QString& text) {
        if (generation != m_generation)
            return;
        m_texts.insert(page, text);
        Q_EMIT textArrived(page);
        if (QAccessible::isActive()) {
            if (auto* pages = dynamic_cast<AccessiblePDFPages*>(QAccessible::queryAccessibleInterface(&m_view))) {
                // Announced as a change from nothing, because the page object answered with an
                // empty string until now.
                QAccessibleTextUpdateEvent event(pages->page(page), 0, QString(), text);
                QAccessible::updateAccessibility(&event);
            }
        }
    };
    async::start(
        this, accessiblepdfpages::readPageText(document, page),
        [arrive](std::optional<QString> text) { arrive(text.value_or(QString())); },
        [arrive](std::exception_ptr) { arrive(QString()); });
    return std::nullopt;
}

// --- the view

AccessiblePDFPages::AccessiblePDFPages(TovanPDFView* view) : QAccessibleWidget(view, QAccessible::Document) {}

AccessiblePDFPages::~AccessiblePDFPages()
{
    // page() registered these objects with Qt, which keeps them by id until they are deleted here.
    for (const QAccessible::Id id : std::as_const(m_pages))
        QAccessible::deleteAccessibleInterface(id);
}

void AccessiblePDFPages::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessiblepdfpages::factory);
        return true;
    }();
    Q_UNUSED(installed);
}

TovanPDFView* AccessiblePDFPages::view() const
{
    return static_cast<TovanPDFView*>(widget());
}

QList<int> AccessiblePDFPages::pagesInView() const
{
    const TovanPDFView* v = view();
    if (v->pageCount() == 0)
        return {};
    // The column's content coordinates against the viewport's: page 1 stands in both.
    const QRectF first = v->viewRect(0, QRectF(QPointF(0, 0), v->pageSize(0)));
    // The column position at the top edge of the viewport. With page 1 at 10 in the column and at
    // -490 in the viewport this is 500, so a viewport 800 high asks for the pages between 500 and
    // 1300.
    const double top = v->column().pageRect(0).top() - first.top();
    QList<int> shown;
    const QRectF port(v->viewport()->rect());
    // A page that only touches the view's edge is not in it.
    for (const int page : v->column().pagesIn(top, top + port.height()))
        if (v->viewRect(page, QRectF(QPointF(0, 0), v->pageSize(page))).intersected(port).height() > 0.5)
            shown.append(page);
    return shown;
}

int AccessiblePDFPages::childCount() const
{
    return QAccessibleWidget::childCount() + int(pagesInView().size());
}

QAccessibleInterface* AccessiblePDFPages::child(int index) const
{
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets)
        return QAccessibleWidget::child(index);
    // Pages follow the widgets: with 2 widgets and pages 4 and 5 in view, index 3 is page 5. An
    // index past the last page gives null.
    const QList<int> pages = pagesInView();
    return index - widgets < pages.size() ? page(pages.at(index - widgets)) : nullptr;
}

QAccessibleInterface* AccessiblePDFPages::page(int page) const
{
    // One object per page, made on first request and kept after the page scrolls away, so a client
    // coming back meets the same object.
    const auto found = m_pages.constFind(page);
    if (found != m_pages.cend())
        return QAccessible::accessibleInterface(*found);
    const QAccessible::Id made = QAccessible::registerAccessibleInterface(new AccessiblePDFPage(view(), page));
    m_pages.insert(page, made);
    return QAccessible::accessibleInterface(made);
}

int AccessiblePDFPages::indexOfChild(const QAccessibleInterface* child) const
{
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) != child)
            continue;
        // A page object kept after its page scrolled away is not a child at present, hence -1.
        const qsizetype at = pagesInView().indexOf(it.key());
        return at < 0 ? -1 : QAccessibleWidget::childCount() + int(at);
    }
    return QAccessibleWidget::indexOfChild(child);
}

// --- one page

AccessiblePDFPage::AccessiblePDFPage(TovanPDFView* view, int page) : AccessiblePaintedItem(view), m_view(view), m_page(page)
{
}

bool AccessiblePDFPage::isValid() const
{
    // The view pointer clears itself when the view is destroyed, and a shorter document can leave
    // this page number past its end.
    return m_view && m_page >= 0 && m_page < m_view->pageCount();
}

QString AccessiblePDFPage::pageText() const
{
    if (!isValid())
        return {};
    return PDFPageTextReader::of(*m_view).text(m_page).value_or(QString());
}

QString AccessiblePDFPage::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    switch (t) {
    case QAccessible::Name: return QStringLiteral("Page ") + QString::number(m_page + 1);
    case QAccessible::Value: return pageText();
    default: return {};
    }
}

QRect AccessiblePDFPage::rect() const
{
    if (!isValid())
        return {};
    const QRect r = m_view->viewRect(m_page, QRectF(QPointF(0, 0), m_view->pageSize(m_page))).toAlignedRect();
    return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State AccessiblePDFPage::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* AccessiblePDFPage::interface_cast(QAccessible::InterfaceType type)
{
    // The cast selects the text interface's part of the object. With two base classes its address
    // can differ from `this`, and a void pointer carries no type to correct that later.
    return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
}

void AccessiblePDFPage::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !isValid() || !m_view->currentSelection())
        return;
    // A selection may have pieces on several pages; the object reports the one on its own page,
    // and 0 to 0 when there is none.
    for (const PDFTextSelection::Piece& piece : m_view->currentSelection()->pieces) {
        if (piece.page == m_page) {
            *startOffset = piece.start;
            *endOffset = piece.end;
            return;
        }
    }
}

int AccessiblePDFPage::selectionCount() const
{
    int start = 0;
    int end = 0;
    selection(0, &start, &end);
    return end > start ? 1 : 0;
}

QString AccessiblePDFPage::text(int startOffset, int endOffset) const
{
    const QString all = pageText();
    const int start = std::clamp(startOffset, 0, int(all.size()));
    // A negative end means the end of the text. For 10 characters, (4, 50) gives 4 to 10 and (8,
    // 3) gives nothing, since the end is held at or above the start.
    const int end = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, start, int(all.size()));
    return all.mid(start, end - start);
}

int AccessiblePDFPage::characterCount() const
{
    return int(pageText().size());
}

QString AccessiblePDFPage::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

} // namespace tovan
