#pragma once

#include "foundation/Async.h"
#include "sources/model/PDFReaderSession.h"
#include "sources/view/PDFKitView.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace tovan {

class LibreOfficeConverter;
class OfficeConversion;
class TovanPDFView;

// The slides of a downloaded deck: converted once to a PDF beside the local copy, then shown
// read-only in the page view, fitted to the width. A progress indicator shows while converting;
// where the deck cannot be converted (no LibreOffice, a failed or stalled conversion, an unreadable
// result) a centred label says so. The host's slide and marks are shown as a PDF's page and marks
// are: a focused citation, question or highlight brings its slide into view, marked, once per
// navigation request, and a slide scrolled to is handed back through `setPage`.
class PowerPointSourceReader : public QWidget {
    Q_OBJECT
public:
    enum class Face { converting, slides, unavailable };

    static QString unavailableText() { return QStringLiteral("This PowerPoint could not be previewed on this computer."); }
    static QString convertingText() { return QStringLiteral("Preparing the slides…"); }

    // `converter`: the application's when null.
    explicit PowerPointSourceReader(const QUrl& url, QWidget* parent = nullptr, LibreOfficeConverter* converter = nullptr);
    ~PowerPointSourceReader() override;

    // The same file again changes nothing; another one is converted and shown in its place.
    void setURL(const QUrl& url);
    const QUrl& url() const { return m_url; }

    // The slide (1-based), the marks and the focus; the file, the zoom and the search are the
    // reader's own (the pages fill the width). Applied once the slides are shown.
    void setInputs(PDFDocumentInputs inputs);

    Face face() const { return m_face; }
    TovanPDFView* pdfView() const { return m_view; }
    QLabel* unavailableLabel() const { return m_label; }

Q_SIGNALS:
    void faceChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void start();
    void conversionEnded(OfficeConversion* conversion);
    void setFace(Face face);
    PDFKitView::Value bridgeValue();
    void applyLook();

    QUrl m_url;
    LibreOfficeConverter* m_converter;
    QPointer<OfficeConversion> m_conversion;
    Face m_face = Face::converting;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_progress = nullptr;
    TovanPDFView* m_view = nullptr;
    QLabel* m_label = nullptr;
    async::TaskSlot m_loading;
    PDFDocumentInputs m_inputs;
    QUrl m_pdfURL;
    PDFReaderSession m_session; // the converted document, handed to the bridge at once
    std::unique_ptr<PDFKitView> m_bridge;
};

} // namespace tovan
