#include "sources/view/PowerPointSourceReader.h"

#include "platform/office/LibreOfficeConverter.h"
#include "sources/model/PDFDocumentLoad.h"
#include "sources/model/PDFMarks.h"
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
    m_view->layoutChanged = [this] { fitToWidth(); };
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

PowerPointSourceReader::~PowerPointSourceReader() { m_view->layoutChanged = {}; }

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
    m_loading.cancel();
    if (m_conversion)
        m_conversion->disconnect(this);
    m_conversion.clear();
    m_view->setDocument(nullptr);
    if (!m_url.isLocalFile()) {
        setFace(Face::unavailable);
        return;
    }
    setFace(Face::converting);
    OfficeConversion* conversion = m_converter->convert(m_url.toLocalFile());
    m_conversion = conversion;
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
    async::start(
        this, pdfdocument::load(QUrl::fromLocalFile(conversion->pdfPath()), ticket.stop),
        [this, token = ticket.token](std::shared_ptr<PDFRemoteDocument> document) {
            if (!m_loading.isCurrent(token))
                return;
            m_loading.finish(token);
            m_view->setDocument(std::move(document));
            setFace(Face::slides);
            fitToWidth();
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
    m_stack->setCurrentWidget(page);
    if (m_face == face)
        return;
    m_face = face;
    emit faceChanged();
}

void PowerPointSourceReader::fitToWidth()
{
    if (m_view->pageCount() < 1)
        return;
    const double pageWidth = m_view->pageSize(0).width();
    const double width = m_view->fitWidth();
    if (pageWidth > 0 && width > 0)
        m_view->setScaleFactor(pdfmarks::fitScale(width, pageWidth));
}

void PowerPointSourceReader::applyLook()
{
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
