/*
 * Joins a page view, the bridge that feeds it and a floating selection toolbar into one reader.
 * Host inputs come in through setValue(), which passes them to the bridge together with two
 * closures leading back here. A selection reported by the bridge goes to the toolbar, and a
 * clicked mark goes to the host's handler for its kind. The page view fills the widget, and the
 * toolbar is placed again after a resize.
 */
#include "sources/view/PDFSourceReader.h"

#include "sources/view/PDFKitView.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "sources/view/TovanPDFView.h"

#include <QResizeEvent>

namespace tovan {

QColor PDFSourceReader::highlightTint() { return SourceSelectionToolbar::readerHighlightTint(); }

PDFSourceReader::PDFSourceReader(Value value, QWidget* parent) : QWidget(parent), m_value(std::move(value))
{
    m_view = new TovanPDFView(this);
    m_view->setAccessibleName(QStringLiteral("Pages"));
    m_view->setGeometry(rect());
    // The toolbar host is given the address of m_value, so setValue() assigns into that member and
    // the address stays good.
    m_selectionBar = new SourceSelectionToolbarHost(this, &m_value);
    // The passage acted on becomes a mark (or a question's): the selection's tint over it would
    // show another colour than the one chosen (yellow over blue reads green).
    m_selectionBar->setAfterAction([this] { m_view->setCurrentSelection(std::nullopt); });
    setValue(m_value);
}

PDFSourceReader::~PDFSourceReader() = default;

void PDFSourceReader::setValue(Value value)
{
    m_value = std::move(value);
    PDFKitView::Value v;
    static_cast<PDFDocumentInputs&>(v) = m_value;
    v.loadFailed = m_value.signedURLLoadFailed;
    v.selectionChanged = [this](const std::optional<SourceReaderSelection>& s, QPointF p) { selectionChanged(s, p); };
    v.markSelected = [this](PDFReaderMarkKind kind, QUuid id) { markSelected(kind, id); };
    // The constructor's call builds the bridge; later calls update that same one.
    if (m_bridge)
        m_bridge->update(std::move(v));
    else
        m_bridge = std::make_unique<PDFKitView>(std::move(v), m_view);
    m_selectionBar->refresh();
}

void PDFSourceReader::selectionChanged(const std::optional<SourceReaderSelection>& selection, QPointF point)
{
    m_selectionBar->report(selection, point, m_value.allowsHighlighting);
}

void PDFSourceReader::markSelected(PDFReaderMarkKind kind, QUuid id)
{
    // A clicked mark replaces a held passage, so the toolbar's selection goes before the host's
    // handler runs.
    m_selectionBar->setSelection(std::nullopt);
    const std::function<void(QUuid)>* handler = nullptr;
    switch (kind) {
    case PDFReaderMarkKind::annotation: handler = &m_value.selectAnnotation; break;
    case PDFReaderMarkKind::question: handler = &m_value.selectQuestion; break;
    case PDFReaderMarkKind::citation: handler = &m_value.selectCitation; break;
    }
    if (handler && *handler) {
        const std::function<void(QUuid)> call = *handler; // the host may rebuild the reader's value
        call(id);
    }
}

void PDFSourceReader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
    m_selectionBar->place();
}

} // namespace tovan
