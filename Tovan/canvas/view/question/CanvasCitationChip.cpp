/*
 * Draws a citation as a clickable chip and manages the popup that shows its passage. Pointer
 * events on the chip and on the popup both end in the chip's setHovered, and clicks on either end
 * in activate, so the chip alone holds the state. Entering applies at once, while leaving goes
 * through a cancellable timer, which gives the pointer time to cross the gap between the two. The
 * popup reads its citation back from the chip, fixes its own size in layoutContent, and paints
 * with the same measures, so those two methods must change together.
 */
#include "canvas/view/question/CanvasCitationChip.h"

#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/AnchoredPopup.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanSymbols.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>

#include <cmath>

namespace tovan {

namespace canvasCitationChipDetail {
// The chip's measures are multiplied by the interface scale where they are used; the preview's
// side, header and footer are used unscaled.
constexpr double kChipPadding = 11;
constexpr double kChipHeight = 34;
constexpr double kChipRadius = 9;
constexpr double kIconGap = 6;
constexpr int kSide = 13;
constexpr int kHeader = 56;
constexpr int kFooter = 42;
constexpr int kGapToChip = 6;

QColor orange(const QWidget* w) { return questionView::role(SemanticColor::orange, w); }
QColor amberText(const QWidget* w)
{
    return TovanPalette::readableAccent(questionView::rgb(0.65, 0.36, 0.10), questionView::schemeOf(w));
}
} // namespace canvasCitationChipDetail

// The chip.

CanvasCitationChip::CanvasCitationChip(CanvasCitation citation, double interfaceScale, std::function<void()> open,
                                       QWidget* parent, ContinuousClock& clock)
    : QAbstractButton(parent), m_citation(std::move(citation)), m_scale(interfaceScale), m_open(std::move(open)),
      m_clock(clock)
{
    setText(chipTitle(m_citation));
    setAccessibleName(chipTitle(m_citation));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, &CanvasCitationChip::activate);
}

// The preview is created under the popup host, not under the chip, so it has to be deleted here.
// If the host has already destroyed it, the guarded pointer is null and the delete does nothing.
CanvasCitationChip::~CanvasCitationChip()
{
    // Gone for good: no dismissal and no deferred show may act after this.
    m_dismissal.cancel();
    m_shouldShow = false;
    delete m_preview.data();
}

// A page number wins over a section label: "Biology" with page 12 gives "Biology · p. 12", with
// only the section "Cells" it gives "Biology · Cells", and with neither the title stands alone.
QString CanvasCitationChip::chipTitle(const CanvasCitation& citation)
{
    if (citation.pageNumber)
        return citation.sourceTitle + QStringLiteral(" \u00B7 p. ") + QString::number(*citation.pageNumber);
    if (citation.sectionLabel.isEmpty())
        return citation.sourceTitle;
    return citation.sourceTitle + QStringLiteral(" \u00B7 ") + citation.sectionLabel;
}

// Same precedence as chipTitle, but without the title, and with a fixed word when the citation has
// neither page nor section.
QString CanvasCitationChip::passageLocation(const CanvasCitation& citation)
{
    if (citation.pageNumber)
        return QStringLiteral("p. ") + QString::number(*citation.pageNumber);
    if (!citation.sectionLabel.isEmpty())
        return citation.sectionLabel;
    return QStringLiteral("saved");
}

QString CanvasCitationChip::symbolName(const CanvasCitation& citation)
{
    return citation.sourceAvailable ? QStringLiteral("quote.opening") : QStringLiteral("exclamationmark.triangle");
}

bool CanvasCitationChip::isPreviewShown() const { return m_preview && m_preview->isVisible(); }

QFont CanvasCitationChip::chipFont() const { return questionView::font(11, FontWeight::semibold, FontDesign::monospaced, m_scale); }

// Adds up what paintEvent lays out from left to right. At scale 1, a 13 pixel icon and an 80 pixel
// title give 22 + 13 + 6 + 80 = 121 wide and 34 high; rounding up keeps a fractional width from
// cutting the title.
QSize CanvasCitationChip::sizeHint() const
{
    using namespace canvasCitationChipDetail;
    const QFont font = chipFont();
    const double icon = font.pixelSize();
    const double w = 2 * kChipPadding * m_scale + icon + kIconGap * m_scale
                     + QFontMetricsF(font).horizontalAdvance(chipTitle(m_citation));
    return {int(std::ceil(w)), int(std::ceil(kChipHeight * m_scale))};
}

void CanvasCitationChip::paintEvent(QPaintEvent*)
{
    using namespace canvasCitationChipDetail;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor o = orange(this);
    // The half pixel inset keeps the one pixel outline wholly inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(box, kChipRadius * m_scale);
    painter.fillPath(shape, TovanPalette::withAlpha(o, m_hovered ? 0.1 : 0.045));
    painter.strokePath(shape, QPen(TovanPalette::withAlpha(o, m_hovered ? 0.4 : 0.24), 1));
    const QFont font = chipFont();
    const double icon = font.pixelSize();
    double x = kChipPadding * m_scale;
    TovanSymbols::paint(&painter, QRectF(x, (height() - icon) / 2, icon, icon), symbolName(m_citation), amberText(this));
    x += icon + kIconGap * m_scale;
    painter.setFont(font);
    painter.setPen(amberText(this));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, chipTitle(m_citation));
}

void CanvasCitationChip::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void CanvasCitationChip::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void CanvasCitationChip::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    // A chip taken off screen (its card collapsed or scrolled away) keeps no preview up.
    m_dismissal.cancel();
    applyHovered(false);
}

// Each call first cancels the pending dismissal. If the pointer leaves the chip and reaches the
// preview 90 ms later, the 140 ms timer is cancelled before it fires, m_hovered has stayed true,
// and the preview never flickers.
void CanvasCitationChip::setHovered(bool hovering)
{
    m_dismissal.cancel();
    if (hovering) {
        applyHovered(true);
        return;
    }
    QPointer<CanvasCitationChip> self(this);
    m_dismissal = m_clock.schedule(kGrace, [self] {
        if (self)
            self->applyHovered(false);
    });
}

// The preview goes down without the grace, and m_open runs last: it may change or remove the view
// that holds this chip, and nothing here reads the chip after it.
void CanvasCitationChip::activate()
{
    m_dismissal.cancel();
    applyHovered(false);
    if (m_open)
        m_open();
}

// Both flags must already agree for a call to be skipped, so coming back within the grace neither
// repaints the chip nor rebuilds the passage.
void CanvasCitationChip::applyHovered(bool hovered)
{
    if (hovered == m_hovered && hovered == m_shouldShow)
        return;
    m_hovered = hovered;
    update();
    updatePreview();
}

void CanvasCitationChip::updatePreview()
{
    m_shouldShow = m_hovered;
    if (!m_hovered) {
        closePreview();
        return;
    }
    // One preview per chip for its whole life; later shows only refresh its content.
    if (!m_preview) {
        m_preview = new CitationPassagePreview(this, AnchoredPopup::host(this), AnchoredPopup::windowFlags());
        m_preview->hide();
    }
    // Refreshing before the show also settles the preview's size, which its placement needs.
    m_preview->refresh();
    // Shown one turn later, and only if nothing closed it meanwhile.
    QPointer<CanvasCitationChip> self(this);
    QPointer<CitationPassagePreview> preview(m_preview);
    // The turn may bring a click, a hide or a destroyed window, hence the checks. An already
    // visible preview is left where it is.
    QTimer::singleShot(0, this, [self, preview] {
        if (!self || !preview || !self->m_shouldShow)
            return;
        if (!self->isVisible() || !self->window() || !self->window()->isVisible() || preview->isVisible())
            return;
        self->showPreviewNow();
    });
}

// Placed anew for every show, since the chip may have moved and the passage height may differ from
// last time.
void CanvasCitationChip::showPreviewNow()
{
    placePreview();
    AnchoredPopup::show(m_preview);
}

void CanvasCitationChip::placePreview()
{
    AnchoredPopup::place(m_preview, this, AnchoredPopup::Side::above, canvasCitationChipDetail::kGapToChip);
}

void CanvasCitationChip::closePreview()
{
    if (m_preview)
        m_preview->hide();
}

// The preview.

CitationPassagePreview::CitationPassagePreview(CanvasCitationChip* chip, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_chip(chip)
{
    setObjectName(QStringLiteral("citation-preview"));
    AnchoredPopup::prepare(this);
    applyPointingHandCursor(this);
    // The browser serves as a selectable label: layoutContent makes it as tall as its text, so it
    // needs no scroll bars, and a zero document margin makes the document exactly as wide as the
    // text column.
    m_passage = new QTextBrowser(this);
    m_passage->setFrameShape(QFrame::NoFrame);
    m_passage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_passage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_passage->setOpenLinks(false);
    m_passage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_passage->setFocusPolicy(Qt::NoFocus);
    m_passage->viewport()->setAutoFillBackground(false);
    m_passage->setAutoFillBackground(false);
    m_passage->document()->setDocumentMargin(0);
    // Mouse events over the text go to the viewport, not to this widget, so clicks there are
    // picked up by the filter.
    m_passage->viewport()->installEventFilter(this);
    refresh();
}

// Once the chip is gone this falls back to the saved wording, while showsUnavailableNote answers
// false.
QString CitationPassagePreview::footerText() const
{
    return m_chip && m_chip->citation().sourceAvailable ? QStringLiteral("Click to open in reader")
                                                        : QStringLiteral("Saved passage");
}

// The line separators that refresh puts in come back as ordinary newlines in plain text.
QString CitationPassagePreview::passageText() const { return m_passage->document()->toPlainText(); }

bool CitationPassagePreview::showsUnavailableNote() const { return m_chip && !m_chip->citation().sourceAvailable; }

void CitationPassagePreview::refresh()
{
    using namespace canvasCitationChipDetail;
    if (!m_chip)
        return;
    const CanvasCitation& citation = m_chip->citation();
    QTextDocument* doc = m_passage->document();
    doc->clear();
    const QFont serif = questionView::font(13, FontWeight::regular, FontDesign::serif);
    doc->setDefaultFont(serif);
    QTextCursor cursor(doc);
    QTextBlockFormat block;
    // Adds one pixel between lines on top of the font's own line height.
    block.setLineHeight(1, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat format;
    format.setFont(serif);
    format.setForeground(questionView::role(SemanticColor::label, this));
    format.setBackground(TovanPalette::withAlpha(orange(this), 0.18));
    QString quote = citation.quoteText;
    // Line separators keep the quote in a single block, so its breaks stay line breaks and not new
    // paragraphs.
    quote.replace(QLatin1Char('\n'), QChar::LineSeparator);
    cursor.insertText(quote, format);
    layoutContent();
}

// Stacks the parts from the top and fixes the widget to their sum. The text is 330 - 26 = 304 wide
// and starts at 56 + 1 + 13 = 70; a passage 60 high ends with its padding at 143, and the rule and
// footer bring the total to 186. A note 14 high would add 25, giving 211.
void CitationPassagePreview::layoutContent()
{
    using namespace canvasCitationChipDetail;
    const int textWidth = kWidth - 2 * kSide;
    QTextDocument* doc = m_passage->document();
    // The width must be set before the height is read, because wrapping decides the height.
    doc->setTextWidth(textWidth);
    m_passageHeight = int(std::ceil(doc->documentLayout()->documentSize().height()));
    m_passageTop = kHeader + 1 + kSide;
    m_passage->setGeometry(kSide, m_passageTop, textWidth, m_passageHeight);
    int h = m_passageTop + m_passageHeight + kSide;
    if (showsUnavailableNote()) {
        const QFont note = questionView::font(10.5, FontWeight::regular);
        // Font, width and wording match the note in paintEvent; if one side changes alone, the
        // note no longer fits the room kept for it.
        const QRectF r = QFontMetricsF(note).boundingRect(
            QRectF(0, 0, textWidth, 1000), Qt::TextWordWrap,
            QStringLiteral("The original source is unavailable; this saved passage remains with the answer."));
        h += int(std::ceil(r.height())) + 11;
    }
    h += 1 + kFooter;
    setFixedSize(kWidth, h);
}

void CitationPassagePreview::paintEvent(QPaintEvent*)
{
    using namespace canvasCitationChipDetail;
    if (!m_chip)
        return;
    const CanvasCitation& citation = m_chip->citation();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), questionView::role(SemanticColor::controlBackground, this));
    const QColor o = orange(this);
    const QColor separator = questionView::role(SemanticColor::separator, this);

    // Header: badge, title, place.
    const QRectF badge(kSide, (kHeader - 30) / 2.0, 30, 30);
    const QPainterPath badgeShape = kit::continuousRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 8);
    painter.fillPath(badgeShape, TovanPalette::withAlpha(o, 0.08));
    painter.strokePath(badgeShape, QPen(TovanPalette::withAlpha(o, 0.42), 1));
    TovanSymbols::paint(&painter, badge.adjusted(9.5, 9.5, -9.5, -9.5), CanvasCitationChip::symbolName(citation), o);
    const QFont locationFont = questionView::font(11, FontWeight::semibold, FontDesign::monospaced);
    const QString location = CanvasCitationChip::passageLocation(citation);
    const double locationWidth = QFontMetricsF(locationFont).horizontalAdvance(location);
    painter.setFont(locationFont);
    painter.setPen(o);
    painter.drawText(QRectF(width() - kSide - locationWidth, 0, locationWidth, kHeader), Qt::AlignVCenter | Qt::AlignRight,
                     location);
    const QFont titleFont = questionView::font(13, FontWeight::semibold);
    const double titleX = badge.right() + 10;
    // The place is measured first and keeps its full width; the title is elided into what remains.
    // With a 40 pixel place that is 330 - 13 - 40 - 10 - 53 = 214. A very long place can push this
    // below zero, so it is clamped where it is used.
    const double titleRoom = width() - kSide - locationWidth - 10 - titleX;
    painter.setFont(titleFont);
    painter.setPen(questionView::role(SemanticColor::label, this));
    painter.drawText(QRectF(titleX, 0, qMax(0.0, titleRoom), kHeader), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(titleFont).elidedText(citation.sourceTitle, Qt::ElideRight, qMax(0.0, titleRoom)));
    painter.fillRect(QRectF(0, kHeader, width(), 1), separator);

    // Continues from the heights layoutContent stored: in its example without a note, the rule
    // lies at 143 and the footer fills 144 to 186.
    double y = m_passageTop + m_passageHeight + kSide;
    if (showsUnavailableNote()) {
        const QFont note = questionView::font(10.5, FontWeight::regular);
        const QString text = QStringLiteral("The original source is unavailable; this saved passage remains with the answer.");
        const QRectF r = QFontMetricsF(note).boundingRect(QRectF(0, 0, width() - 2 * kSide, 1000), Qt::TextWordWrap, text);
        painter.setFont(note);
        painter.setPen(o);
        painter.drawText(QRectF(kSide, y, width() - 2 * kSide, r.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
        y += std::ceil(r.height()) + 11;
    }
    painter.fillRect(QRectF(0, y, width(), 1), separator);
    y += 1;
    const QFont caption = questionView::tracked(questionView::font(9, FontWeight::semibold, FontDesign::monospaced), 1.2);
    painter.setFont(caption);
    painter.setPen(questionView::role(SemanticColor::secondaryLabel, this));
    painter.drawText(QRectF(kSide, y, width() - 2 * kSide, kFooter), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("SUPPORTING PASSAGE"));
    painter.setFont(questionView::font(10.5, FontWeight::regular));
    painter.setPen(questionView::role(SemanticColor::label, this));
    painter.drawText(QRectF(kSide, y, width() - 2 * kSide, kFooter), Qt::AlignVCenter | Qt::AlignRight, footerText());

    // The frame comes last, so that the background and the rules do not cover it.
    painter.setPen(QPen(separator, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void CitationPassagePreview::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_chip)
        m_chip->setHovered(true);
}

// Starts the chip's grace period; going back to the chip cancels it.
void CitationPassagePreview::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_chip)
        m_chip->setHovered(false);
}

void CitationPassagePreview::clickAnywhere()
{
    if (m_chip)
        m_chip->activate();
}

// Releasing outside the preview after a press on it does nothing, so a click can be abandoned by
// dragging away.
void CitationPassagePreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        clickAnywhere();
}

bool CitationPassagePreview::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the passage opens too; a drag that selected text does not.
    if (watched == m_passage->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !m_passage->textCursor().hasSelection()) {
            // Opening the citation may destroy the chip, and its destructor deletes this preview.
            // In that case true is returned, so the event goes no further to the destroyed text
            // view; otherwise the browser still gets its release.
            QPointer<CitationPassagePreview> self(this);
            clickAnywhere();
            return self.isNull();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tovan
