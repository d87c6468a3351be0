#pragma once

#include "sources/view/PDFKitView.h"
#include "sources/view/SourceSelectionToolbarHost.h"

#include <QMap>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tovan {

class SourceSelectionToolbar;
class TovanPDFView;

// The reader of a PDF source: the page view filling its area, the selection toolbar floating over
// the selected passage, and clicks on the application's marks handed to the host. It keeps only the
// current selection; everything else comes from the host, and every action goes back through the
// host's closures (a missing closure does nothing).
class PDFSourceReader : public QWidget {
    Q_OBJECT
public:
    // The host's inputs for the page view, its actions on a held passage, and what the reader
    // applies itself.
    struct Value : PDFDocumentInputs, SourceSelectionActions {
        bool allowsHighlighting = true;
        std::function<void(std::exception_ptr)> signedURLLoadFailed; // with why the file did not open
        std::function<void(QUuid)> selectAnnotation;
        std::function<void(QUuid)> selectQuestion;
        std::function<void(QUuid)> selectCitation;
    };

    // The dark amber of the Highlight button.
    static QColor highlightTint();

    explicit PDFSourceReader(Value value, QWidget* parent = nullptr);
    ~PDFSourceReader() override;

    void setValue(Value value);
    const Value& value() const { return m_value; }

    const std::optional<SourceReaderSelection>& selection() const { return m_selectionBar->selection(); }
    QPointF selectionPoint() const { return m_selectionBar->selectionPoint(); }
    // Shown exactly while a passage is selected (it may still be fading out after that).
    bool isToolbarShown() const { return m_selectionBar->isShown(); }
    SourceSelectionToolbar* toolbar() const { return m_selectionBar->toolbar(); }
    TovanPDFView* pdfView() const { return m_view; }
    PDFKitView* bridge() const { return m_bridge.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectionChanged(const std::optional<SourceReaderSelection>& selection, QPointF point);
    void markSelected(PDFReaderMarkKind kind, QUuid id);

    Value m_value;
    TovanPDFView* m_view = nullptr;
    std::unique_ptr<PDFKitView> m_bridge;
    SourceSelectionToolbarHost* m_selectionBar = nullptr;
};

} // namespace tovan
