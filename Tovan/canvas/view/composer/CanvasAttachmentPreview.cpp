/*
 * Shows a saved attachment as a hoverable chip and, on a click, its picture in a window-modal
 * dialog. The chip draws itself from the attachment's name, type and size; sizeHint() and
 * paintEvent() use the same fonts and spacing and must change together, or the text no longer
 * fits. A click creates the sheet, which decodes the picture in its constructor and then shows
 * either the scaled image or a notice. The chip follows the open sheet through a guarded pointer
 * that becomes null when the sheet is deleted.
 */
#include "canvas/view/composer/CanvasAttachmentPreview.h"

#include "canvas/model/CanvasAttachmentContent.h"
#include "canvas/view/composer/CanvasComposerControls.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QShortcut>

namespace tovan {

namespace {
namespace attachmentpreview_detail {

QFont nameFont() { return TovanFonts::font(14, FontWeight::medium, FontDesign::monospaced); }
QFont sizeFont() { return TovanFonts::font(12.5, FontWeight::regular, FontDesign::monospaced); }
constexpr double symbolSide = 32, spacing = 10, padX = 13, padY = 10;
constexpr double longestName = 260; // past it the name is cut in the middle

// A picture scaled to fit its label (aspect kept, never cropped).
class FittedImage : public QWidget {
public:
    FittedImage(QImage image, const QString& name, QWidget* parent) : QWidget(parent), m_image(std::move(image))
    {
        setAccessibleName(name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // A 1000 × 500 picture in a 640 × 400 widget is fitted to 640 × 320 and drawn 40 from the
        // top. A picture smaller than the widget is enlarged.
        const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        const qreal dpr = devicePixelRatioF();
        // The cached copy is compared in device pixels, so a move to a screen with another pixel
        // ratio rebuilds it too: 640 × 320 at ratio 2 needs 1280 × 640.
        const QSize pixels = (fitted * dpr).toSize();
        if (m_scaled.size() != pixels) {
            m_scaled = m_image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // The ratio makes drawImage() use the copy at its logical size; without it a copy made
            // for ratio 2 would be drawn twice as large.
            m_scaled.setDevicePixelRatio(dpr);
        }
        p.drawImage(target.topLeft(), m_scaled);
    }

private:
    QImage m_image;
    QImage m_scaled; // rebuilt only when the fitted size changes
};

} // namespace attachmentpreview_detail
} // namespace

CanvasAttachmentPreview::CanvasAttachmentPreview(CanvasQuestionAttachment attachment, QColor accent, QWidget* parent)
    : QAbstractButton(parent), m_attachment(std::move(attachment)), m_accent(accent)
{
    setToolTip(QStringLiteral("View ") + m_attachment.name);
    setAccessibleName(QStringLiteral("Attachment ") + m_attachment.name + QStringLiteral(", ") + sizeText());
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, &CanvasAttachmentPreview::showPreview);
}

CanvasAttachmentPreview::~CanvasAttachmentPreview()
{
    // The sheet's parent is the window, not this chip, so it would otherwise stay open after the
    // chip is gone. If it was already deleted the pointer is null and this does nothing.
    delete m_sheet;
}

QString CanvasAttachmentPreview::kindSymbol() const
{
    return attachmentContent::isImage(m_attachment.mimeType) ? QStringLiteral("photo") : QStringLiteral("doc");
}

QString CanvasAttachmentPreview::sizeText() const
{
    return attachmentContent::formattedByteCount(m_attachment.size);
}

QSize CanvasAttachmentPreview::sizeHint() const
{
    using namespace attachmentpreview_detail;
    // A name that measures 400 counts as 260 here; paintEvent() then shortens it to the width that
    // is left.
    const double name = std::min(QFontMetricsF(nameFont()).horizontalAdvance(m_attachment.name), longestName);
    const double size = QFontMetricsF(sizeFont()).horizontalAdvance(sizeText());
    // With a name of 100 and a size text of 50 the width is 26 + 32 + 10 + 100 + 10 + 50 = 228,
    // and the height is 52. Rounding up keeps a fraction of a pixel from shortening a name that
    // should fit.
    return QSize(int(std::ceil(padX * 2 + symbolSide + spacing + name + spacing + size)), int(symbolSide + 2 * padY));
}

QSize CanvasAttachmentPreview::minimumSizeHint() const { return sizeHint(); }

void CanvasAttachmentPreview::showPreview()
{
    // One sheet at a time: the pointer stays set until the previous sheet has been deleted, and
    // until then another call does nothing.
    if (m_sheet)
        return;
    m_sheet = new CanvasAttachmentPreviewSheet(m_attachment, m_accent, window());
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, without an event loop of its own, so the chip can be destroyed or
    // asked to close the sheet while it is showing.
    m_sheet->open();
}

void CanvasAttachmentPreview::closePreview()
{
    // Takes the same way out as the close button and Escape. Because of WA_DeleteOnClose the sheet
    // is then deleted, which clears m_sheet and lets showPreview() open a new one.
    if (m_sheet)
        m_sheet->reject();
}

void CanvasAttachmentPreview::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void CanvasAttachmentPreview::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void CanvasAttachmentPreview::paintEvent(QPaintEvent*)
{
    using namespace attachmentpreview_detail;
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor accent = TovanPalette::readableAccent(m_accent, scheme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const QPainterPath shape = kit::continuousRoundedRect(r, 9);
    p.fillPath(shape, TovanPalette::withAlphaScaled(m_accent, m_hovered ? 0.15 : 0.08));
    p.setPen(QPen(TovanPalette::withAlphaScaled(m_accent, m_hovered ? 0.35 : 0.18), 1));
    // A pen 1 wide is centred on its path, so moving the path in by half keeps the whole stroke
    // within the widget. The radius shrinks by the same half, from 9 to 8.5.
    p.drawPath(kit::continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8.5)); // inside the edge

    const QRectF tile(padX, (height() - symbolSide) / 2, symbolSide, symbolSide);
    p.fillPath(kit::continuousRoundedRect(tile, 6), TovanPalette::color(SemanticColor::controlBackground, scheme));
    TovanSymbols::paint(&p, QRectF(tile.center() - QPointF(9, 9), QSizeF(18, 18)), kindSymbol(), accent);

    const QString size = sizeText();
    const double sizeWidth = QFontMetricsF(sizeFont()).horizontalAdvance(size);
    const double nameLeft = tile.right() + spacing;
    // The size text is placed from the right edge and the name gets what remains, at least zero.
    // In a chip 228 wide with a size text of 50, the name starts at 55 and has 228 - 13 - 50 - 10
    // - 55 = 100.
    const double nameWidth = std::max(0.0, width() - padX - sizeWidth - spacing - nameLeft);
    p.setFont(nameFont());
    p.setPen(accent);
    p.drawText(QRectF(nameLeft, 0, nameWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont()).elidedText(m_attachment.name, Qt::ElideMiddle, nameWidth));
    p.setFont(sizeFont());
    p.setPen(TovanPalette::withAlphaScaled(accent, 0.7));
    // The extra 1 of width keeps rounding from cutting the last letter.
    p.drawText(QRectF(width() - padX - sizeWidth, 0, sizeWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, size);
}

// --- the sheet

CanvasAttachmentPreviewSheet::CanvasAttachmentPreviewSheet(const CanvasQuestionAttachment& attachment, QColor accent,
                                                           QWidget* parent)
    : QDialog(parent), m_image(attachmentContent::decodeImage(attachment))
{
    using namespace attachmentpreview_detail;
    setWindowModality(Qt::WindowModal);
    setWindowTitle(attachment.name);
    setFixedSize(680, 500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(8);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(TovanSymbols::pixmap(QStringLiteral("photo"), accent, 16));
    auto* name = new QLabel(attachment.name, this);
    // A label left to detect the format itself would render a file name that looks like HTML as
    // markup.
    name->setTextFormat(Qt::PlainText);
    name->setFont(TovanFonts::font(13, FontWeight::semibold));
    name->setObjectName(QStringLiteral("previewName"));
    ComposerSymbolButton::Look look;
    look.symbol = QStringLiteral("xmark");
    look.symbolSize = 13;
    look.size = {28, 28};
    auto* close = new ComposerSymbolButton(look, this);
    close->setAccessibleName(QStringLiteral("Close image preview"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    m_close = close;
    header->addWidget(symbol);
    // The stretch gives the name the spare width, which pushes the close button to the right edge.
    header->addWidget(name, 1);
    header->addWidget(close);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    // HexArgb keeps the separator's alpha, which the plain colour name would drop.
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(TovanPalette::separator().name(QColor::HexArgb)));
    column->addWidget(divider);

    // A null image means that decoding gave nothing. The header and its close button are already
    // in place, so the sheet can be opened and closed in either case.
    if (!m_image.isNull()) {
        auto* body = new QHBoxLayout;
        body->setContentsMargins(20, 20, 20, 20);
        body->addWidget(new FittedImage(m_image, attachment.name, this));
        column->addLayout(body, 1);
    } else {
        column->addWidget(new ContentUnavailableView(QStringLiteral("Preview unavailable"), QStringLiteral("photo"),
                                                     QStringLiteral("The saved attachment could not be opened."), this),
                          1);
    }
}

} // namespace tovan
