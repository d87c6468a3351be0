/*
 * Turns a local deck into a PDF and shows the result in a page view, with one of three stacked
 * faces on screen. setURL() leads to start(), which asks for a conversion; conversionEnded() then
 * loads the PDF, and the loaded document goes into m_session, from which a new bridge feeds the
 * view. A failure on the way shows the unavailable label. Replaced conversions and loads are told
 * apart by pointer and by token, so their late results are dropped.
 */
#include "sources/view/PowerPointSourceReader.h"

#include "platform/office/LibreOfficeConverter.h"
#include "sources/model/PDFDocumentLoad.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QEvent>
#include <QLabel>
#include <QStackedLayout>

namespace tovan {

PowerPointSourceReader::PowerPointSourceReader(const QUrl& url, QWidget* parent, LibreOfficeConverter* converter)
    : QWidget(parent), m_converter(converter ? converter : &LibreOfficeConverter::shared())
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_progress = makeProgressPage(convertingText(), this);
    m_progress->setObjectName(QStringLiteral("powerPointConverting"));
    m_view = new TovanPDFView(this);
    m_view->setAccessibleName(QStringLiteral("Slides"));
    m_label = new QLabel(unavailableText(), this);
    m_label->setObjectName(QStringLiteral("powerPointUnavailable"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(TovanFonts::font(13));
    m_stack->addWidget(m_progress);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_label);
    applyLook();
    setURL(url);
}

// The bridge holds a pointer to m_session and works on m_view, so it goes while both still exist.
PowerPointSourceReader::~PowerPointSourceReader() { m_bridge.reset(); }

// A repeated address starts nothing while its conversion is held or its outcome is shown. An empty
// address given to the constructor equals the initial m_url but has no conversion, so it still
// reaches start() and ends as unavailable.
void PowerPointSourceReader::setURL(const QUrl& url)
{
    if (url == m_url && m_face != Face::converting)
        return;
    if (url == m_url && m_conversion)
        return;
    m_url = url;
    start();
}

void PowerPointSourceReader::start()
{
    // Earlier work is cut off before the state is reset, and the bridge goes before the session it
    // points to is replaced.
    m_loading.cancel();
    if (m_conversion)
        m_conversion->disconnect(this);
    m_conversion.clear();
    m_bridge.reset();
    m_session = PDFReaderSession();
    m_view->setDocument(nullptr);
    if (!m_url.isLocalFile()) {
        setFace(Face::unavailable);
        return;
    }
    setFace(Face::converting);
    OfficeConversion* conversion = m_converter->convert(m_url.toLocalFile());
    m_conversion = conversion;
    // A conversion can be handed back already ended; a connection made now could miss its signal,
    // so the result is taken directly.
    if (!conversion->isRunning()) {
        conversionEnded(conversion);
        return;
    }
    connect(conversion, &OfficeConversion::finished, this, [this, conversion] { conversionEnded(conversion); });
}

void PowerPointSourceReader::conversionEnded(OfficeConversion* conversion)
{
    if (conversion != m_conversion)
        return;
    if (conversion->outcome() != OfficeConversion::Outcome::converted) {
        setFace(Face::unavailable);
        return;
    }
    const async::TaskSlot::Ticket ticket = m_loading.begin();
    // Both callbacks check the token before touching the face or the session.
    async::start(
        this, pdfdocument::load(QUrl::fromLocalFile(conversion->pdfPath()), ticket.stop),
        [this, token = ticket.token](std::shared_ptr<PDFRemoteDocument> document) {
            if (!m_loading.isCurrent(token))
                return;
            m_loading.finish(token);
            // Shown and laid out at the reader's size first: the slide in focus is scrolled to in
            // the viewport it will be seen in.
            setFace(Face::slides);
            m_view->setGeometry(contentsRect());
            m_session.document = std::move(document);
            // Set, like the session's document, before bridgeValue() reads it for the new bridge.
            m_pdfURL = QUrl::fromLocalFile(m_conversion->pdfPath());
            m_bridge = std::make_unique<PDFKitView>(bridgeValue(), m_view);
        },
        [this, token = ticket.token](std::exception_ptr) {
            if (!m_loading.isCurrent(token))
                return;
            m_loading.finish(token);
            setFace(Face::unavailable);
        });
}

void PowerPointSourceReader::setFace(Face face)
{
    QWidget* page = face == Face::slides ? static_cast<QWidget*>(m_view)
                    : face == Face::unavailable ? static_cast<QWidget*>(m_label)
                                                : m_progress;
    // The page is set even when the face is unchanged, as on the first start(), where m_face is
    // already converting; the signal is sent on a real change alone.
    m_stack->setCurrentWidget(page);
    if (m_face == face)
        return;
    m_face = face;
    emit faceChanged();
}

void PowerPointSourceReader::setInputs(PDFDocumentInputs inputs)
{
    // Kept even without a bridge; the bridge built after loading picks them up.
    m_inputs = std::move(inputs);
    if (m_bridge)
        m_bridge->update(bridgeValue());
}

PDFKitView::Value PowerPointSourceReader::bridgeValue()
{
    PDFKitView::Value v;
    // The host's inputs are copied first, so that the reader's own file, session, zoom and empty
    // search replace them below.
    static_cast<PDFDocumentInputs&>(v) = m_inputs;
    v.url = m_pdfURL;
    v.session = &m_session;
    v.zoomPercent = 100;
    v.query.clear();
    v.searchResultsChanged = {};
    v.fitsWidth = true;
    QPointer<PowerPointSourceReader> self(this);
    v.loadFailed = [self](std::exception_ptr) {
        if (self)
            self->setFace(Face::unavailable);
    };
    return v;
}

void PowerPointSourceReader::applyLook()
{
    // This changes the label's palette and not the reader's, so the call from changeEvent() does
    // not set off another one.
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, TovanPalette::secondaryLabel());
    m_label->setPalette(p);
}

void PowerPointSourceReader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyLook();
}

} // namespace tovan
