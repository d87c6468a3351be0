#include "sources/view/PDFSourceReader.h"

#include "sources/view/PDFKitView.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "sources/view/TovanPDFView.h"

#include <QPointer>
#include <QResizeEvent>

namespace tovan {

QColor PDFSourceReader::highlightTint() { return SourceSelectionToolbar::readerHighlightTint(); }

PDFSourceReader::PDFSourceReader(Value value, QWidget* parent) : QWidget(parent), m_value(std::move(value))
{
    m_view = new TovanPDFView(this);
    m_view->setGeometry(rect());
    m_toolbar = new SourceSelectionToolbar({}, this);
    m_toolbar->hide();
    setValue(m_value);
}

PDFSourceReader::~PDFSourceReader() = default;

bool PDFSourceReader::isToolbarShown() const { return m_toolbar->isVisible() && !m_toolbar->isDismissing(); }

void PDFSourceReader::setValue(Value value)
{
    m_value = std::move(value);
    PDFKitView::Value v;
    static_cast<PDFDocumentInputs&>(v) = m_value;
    v.loadFailed = m_value.signedURLLoadFailed;
    v.selectionChanged = [this](const std::optional<SourceReaderSelection>& s, QPointF p) { selectionChanged(s, p); };
    v.markSelected = [this](PDFReaderMarkKind kind, QUuid id) { markSelected(kind, id); };
    if (m_bridge)
        m_bridge->update(std::move(v));
    else
        m_bridge = std::make_unique<PDFKitView>(std::move(v), m_view);
    refreshToolbar();
}

void PDFSourceReader::selectionChanged(const std::optional<SourceReaderSelection>& selection, QPointF point)
{
    m_selectionPoint = point;
    setSelection(m_value.allowsHighlighting ? selection : std::nullopt);
}

void PDFSourceReader::markSelected(PDFReaderMarkKind kind, QUuid id)
{
    setSelection(std::nullopt);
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

void PDFSourceReader::setSelection(std::optional<SourceReaderSelection> selection)
{
    m_selection = std::move(selection);
    refreshToolbar();
}

void PDFSourceReader::refreshToolbar()
{
    if (!m_selection) {
        m_toolbar->dismiss();
        return;
    }
    const SourceReaderSelection passage = *m_selection;
    SourceSelectionToolbar::Configuration c;
    c.hasActiveQuestionDraft = m_value.hasActiveQuestionDraft;
    c.highlightTint = highlightTint();
    const QPointer<PDFSourceReader> self(this);
    c.saveHighlight = [self, passage](SourceAnnotationColor color) {
        if (!self)
            return;
        // The passage on screen when the bar was built; the host runs first, then the bar goes.
        if (const auto handler = self->m_value.saveHighlight)
            handler(passage, color);
        if (self)
            self->setSelection(std::nullopt);
    };
    if (m_value.explainSelection) {
        c.explainAction = [self, passage] {
            if (!self)
                return;
            if (const auto handler = self->m_value.explainSelection)
                handler(passage);
            if (self)
                self->setSelection(std::nullopt);
        };
    }
    c.questionAction = [self, passage] {
        if (!self)
            return;
        const auto handler = self->m_value.hasActiveQuestionDraft ? self->m_value.addToQuestion : self->m_value.askQuestion;
        if (handler)
            handler(passage);
        if (self)
            self->setSelection(std::nullopt);
    };
    m_toolbar->setConfiguration(std::move(c));
    placeToolbar();
    m_toolbar->present();
}

void PDFSourceReader::placeToolbar()
{
    const QPointF centre = pdfmarks::toolbarCenter(m_selectionPoint, QSizeF(size()));
    const QRectF bar = m_toolbar->barRect();
    const QSize hint = m_toolbar->sizeHint();
    m_toolbar->setGeometry(QRect((centre - bar.center()).toPoint(), hint));
}

void PDFSourceReader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
    if (m_selection)
        placeToolbar();
}

} // namespace tovan
