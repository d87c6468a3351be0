/*
 * Draws and wires the widgets of an upload sheet: a text button, symbol buttons, a dashed drop
 * target and a row for one upload candidate. Nothing here reads files or starts uploads. Input
 * leaves as signals: the drop zone emits the URLs it receives, and a row emits its candidate when
 * retry or remove is clicked. State comes back in through setCandidate, which sets the row's
 * texts, colours and visible controls from the candidate's state. The custom painting looks its
 * colours up on each paint, while the labels get theirs through setInk.
 */
#include "sources/view/SourceUploadParts.h"

#include "foundation/VisibleControls.h"
#include "sources/view/SourceKindBadge.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/FocusHoldingButton.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace sourceUploadPartsDetail {

// Resolved against the widget's own colour scheme at the time of the call, so callers look it up
// while painting instead of keeping the colour.
QColor role(const QWidget* w, SemanticColor r) { return TovanPalette::color(r, colorSchemeOf(w)); }

// QLabel guesses between plain and rich text by default; fixing the format makes markup in the
// text show as typed.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// May be called again on the same label: the status line changes colour with its candidate's
// state.
void setInk(QLabel* label, SemanticColor color)
{
    schemeInk::follow(label, QPalette::WindowText, color);
}

// One line of plain text that ends in an ellipsis when it does not fit; text() stays whole.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Elides at paint time from the current width, so a resize needs no extra step. This replaces
    // QLabel's own drawing: the label's alignment and word wrap settings have no effect here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect box = contentsRect();
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

QLabel* oneLineLabel(const QFont& font, QWidget* parent)
{
    auto* label = new OneLineLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // With an ordinary policy the full text width would count as the label's wish and a long title
    // would push the row wider. Ignored lets the layout hand it whatever width is left.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Taken from the font and not the text, so the line keeps its height while the text is empty.
    label->setFixedHeight(QFontMetrics(font).height());
    return label;
}

} // namespace sourceUploadPartsDetail

// --- Finish

UploadFinishButton::UploadFinishButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
}

QSize UploadFinishButton::sizeHint() const
{
    // 18 points of room on each side of the title, rounded up so that the text is never short of
    // space: an advance of 41.3 gives 77.3, so 78 wide. The font must stay the one paintEvent
    // draws with.
    const double w = QFontMetricsF(TovanFonts::font(13, FontWeight::medium)).horizontalAdvance(text()) + 36;
    return {int(std::ceil(w)), 34};
}

void UploadFinishButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = sourceUploadPartsDetail::role(this, SemanticColor::accent);
    const QColor secondary = sourceUploadPartsDetail::role(this, SemanticColor::secondaryLabel);
    const bool enabled = isEnabled();
    // Scales around the centre, not the top left corner: a 100-wide button then spans 1 to 99. It
    // has to come before the drawing below, so that fill, focus ring and title shrink together.
    if (isDown()) {
        const QPointF c = QRectF(rect()).center();
        painter.translate(c);
        painter.scale(0.98, 0.98);
        painter.translate(-c);
    }
    painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), 9), TovanPalette::withAlpha(accent, enabled ? 0.12 : 0.06));
    // The ring is inset by 1 and its 1.5 pen reaches 0.75 outwards, so it stays inside the widget.
    // Radius 8 is the fill's 9 less that inset, which keeps the curves parallel.
    if (hasFocus())
        painter.strokePath(kit::continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8),
                           QPen(TovanPalette::withAlpha(accent, 0.5), 1.5));
    painter.setFont(TovanFonts::font(13, FontWeight::medium));
    painter.setPen(enabled ? accent : secondary);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

// --- symbol buttons

UploadSymbolButton::UploadSymbolButton(QString symbol, double symbolSize, QSize size, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_symbolSize(symbolSize), m_size(size)
{
    // Focus comes by Tab and not by a click, so the focus ring doesn't appear for mouse users.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(size);
    applyPointingHandCursor(this);
}

void UploadSymbolButton::setCircleFill(bool on)
{
    m_circle = on;
    update();
}

void UploadSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = sourceUploadPartsDetail::role(this, SemanticColor::accent);
    QColor ink = m_circle ? accent : sourceUploadPartsDetail::role(this, SemanticColor::secondaryLabel);
    // Disabled is tested first, so it wins over pressed.
    if (!isEnabled())
        ink = TovanPalette::withAlphaScaled(ink, 0.45);
    else if (isDown())
        ink = TovanPalette::withAlphaScaled(ink, 0.7);
    const QRectF box(rect());
    if (m_circle)
        painter.fillPath(kit::capsule(box), TovanPalette::withAlpha(accent, isEnabled() ? 0.12 : 0.06));
    // A square centred in the button: a 27-point symbol in a 64-point box starts at 32 - 13.5 =
    // 18.5.
    const QRectF symbol(box.center().x() - m_symbolSize / 2, box.center().y() - m_symbolSize / 2, m_symbolSize,
                        m_symbolSize);
    TovanSymbols::paint(&painter, symbol, m_symbol, ink);
    if (hasFocus())
        painter.strokePath(m_circle ? kit::capsule(box.adjusted(1, 1, -1, -1))
                                    : kit::continuousRoundedRect(box.adjusted(1, 1, -1, -1), 5),
                           QPen(TovanPalette::withAlpha(accent, 0.5), 1.5));
}

// --- drop zone

SourceUploadDropZone::SourceUploadDropZone(QWidget* parent) : QWidget(parent)
{
    using namespace sourceUploadPartsDetail;
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(9);
    column->setAlignment(Qt::AlignCenter);
    // Disabled while the files it picked upload, it keeps the keyboard meanwhile.
    auto* browse = new FocusHoldingButton<UploadSymbolButton>(QStringLiteral("square.and.arrow.up"), 27, QSize(64, 64), this);
    // Set through the local pointer, because m_browse is a plain QAbstractButton and has no such
    // method.
    browse->setCircleFill(true);
    m_browse = browse;
    m_browse->setAccessibleName(QStringLiteral("Browse files"));
    column->addWidget(m_browse, 0, Qt::AlignHCenter);
    auto* headline = plainLabel(QStringLiteral("Drop files here"), TovanFonts::font(TextStyle::headline), this);
    setInk(headline, SemanticColor::label);
    column->addWidget(headline, 0, Qt::AlignHCenter);
    auto* hint = plainLabel(QStringLiteral("Or click the upload icon to choose files."), TovanFonts::font(TextStyle::body), this);
    setInk(hint, SemanticColor::secondaryLabel);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    auto* accepted = plainLabel(QStringLiteral("Accepted: PDF · PPT/PPTX · TXT · MD · up to 32 MB each. PDFs: up to "
                                               "750 pages. Text: up to 2 million characters."),
                                TovanFonts::font(TextStyle::caption), this);
    accepted->setWordWrap(true);
    accepted->setAlignment(Qt::AlignHCenter);
    setInk(accepted, SemanticColor::tertiaryLabel);
    // Added without an alignment, unlike the items above, so it gets the full column width to wrap
    // in; the text is centred by the label itself.
    column->addWidget(accepted);
    // Never squeezed below its content (the accepted-files line takes two lines in the sheet).
    const int content = 14 + 64 + 9 + QFontMetrics(headline->font()).height() + 9 + QFontMetrics(hint->font()).height()
                        + 9 + 2 * QFontMetrics(accepted->font()).lineSpacing() + 14;
    // The sum repeats the margins, spacing and button size set above, so change them together.
    // With line heights of 16, 16 and 13 it is 14 + 64 + 9 + 16 + 9 + 16 + 9 + 26 + 14 = 177,
    // which beats the floor of 140.
    setMinimumHeight(std::max(140, content));
}

// The drag handlers change the highlight only through here. The early return makes
// dropTargetedChanged fire on real changes only, not on a repeated value.
void SourceUploadDropZone::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    update();
    Q_EMIT dropTargetedChanged(targeted);
}

void SourceUploadDropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = sourceUploadPartsDetail::role(this, SemanticColor::accent);
    const QColor secondary = sourceUploadPartsDetail::role(this, SemanticColor::secondaryLabel);
    // The half-point inset puts the middle of the 1-wide pen half a point inside the edge, so the
    // outline isn't clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(box, 14);
    painter.fillPath(shape, m_targeted ? TovanPalette::withAlpha(accent, 0.10) : TovanPalette::withAlphaScaled(secondary, 0.045));
    QPen edge(m_targeted ? accent : TovanPalette::withAlphaScaled(secondary, 0.18), 1);
    edge.setDashPattern({6, 6}); // in pen widths: 6-point dashes and gaps at width 1
    painter.strokePath(shape, edge);
}

void SourceUploadDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the presence of URLs is tested, not their file types; those go out with the drop.
    // Refusing here also keeps the highlight off.
    if (!event->mimeData()->hasUrls())
        return event->ignore();
    event->acceptProposedAction();
    setTargeted(true);
}

void SourceUploadDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SourceUploadDropZone::dragLeaveEvent(QDragLeaveEvent*) { setTargeted(false); }

void SourceUploadDropZone::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight must be cleared here. Doing it first
    // means that listeners of dropped already find the zone untargeted.
    setTargeted(false);
    const QList<QUrl> urls = event->mimeData()->urls();
    // The model hears of every drop, an empty one too: it clears an older message.
    Q_EMIT dropped(urls);
    if (urls.isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

// --- candidate row

SourceUploadCandidateRow::SourceUploadCandidateRow(QWidget* parent) : QWidget(parent)
{
    using namespace sourceUploadPartsDetail;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    m_badge = new SourceKindBadge(SourceKind::text, this);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    m_title = oneLineLabel(TovanFonts::font(TextStyle::subheadline, FontWeight::medium), this);
    setInk(m_title, SemanticColor::label);
    m_status = oneLineLabel(TovanFonts::font(TextStyle::caption), this);
    column->addWidget(m_title);
    column->addWidget(m_status);
    row->addLayout(column, 1);
    m_spinner = new TovanActivitySpinner(TovanActivitySpinner::Size::small, this);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_retry = new UploadSymbolButton(QStringLiteral("arrow.clockwise"), 13, QSize(24, 24), this);
    m_retry->setToolTip(QStringLiteral("Retry with the same upload operation"));
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    m_remove = new UploadSymbolButton(QStringLiteral("xmark"), 12, QSize(24, 24), this);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    // Both lambdas read m_candidate at the click, so these connections stay right after each later
    // setCandidate.
    connect(m_retry, &QAbstractButton::clicked, this, [this] { Q_EMIT retryRequested(m_candidate); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(m_candidate); });
}

// Defined here because the header only forward-declares the spinner's class, and converting to
// QWidget* needs the full type.
QWidget* SourceUploadCandidateRow::spinner() const { return m_spinner; }

// Static, so the wording can be had without a row. A failed upload shows its own error text, or
// the general sentence when it carries none; a state outside the three cases gives an empty
// string.
QString SourceUploadCandidateRow::statusText(const SourceUploadCandidate& c)
{
    switch (c.state) {
    case SourceUploadState::uploading:
        return QStringLiteral("Uploading to Tovan");
    case SourceUploadState::uploaded:
        return QStringLiteral("Uploaded · ready to parse");
    case SourceUploadState::error:
        return c.error.value_or(QStringLiteral("Could not upload this source"));
    }
    return {};
}

QString SourceUploadCandidateRow::statusText() const { return statusText(m_candidate); }

// Call this before showing the row: the constructor sets neither texts nor which controls are
// visible. Uploading shows the spinner alone, uploaded shows remove, and an error shows retry and
// remove. Each property is set on every call, so a row can be reused as its candidate moves on,
// for example from error back to uploading.
void SourceUploadCandidateRow::setCandidate(const SourceUploadCandidate& candidate)
{
    using namespace sourceUploadPartsDetail;
    m_candidate = candidate;
    m_badge->setKind(candidate.kind);
    // One line that shows what the name really is: no break, no reordered extension.
    const QString shownTitle = text::withControlsVisible(candidate.title);
    m_title->setText(shownTitle);
    m_title->setToolTip(shownTitle);
    m_status->setText(statusText(candidate));
    // An error text may be cut short by the one-line label, so the tooltip carries it whole. The
    // empty string for other states removes an older error's tooltip.
    m_status->setToolTip(candidate.state == SourceUploadState::error ? statusText(candidate) : QString());
    setInk(m_status, candidate.state == SourceUploadState::error ? SemanticColor::red : SemanticColor::secondaryLabel);
    m_spinner->setVisible(candidate.state == SourceUploadState::uploading);
    m_retry->setVisible(candidate.state == SourceUploadState::error);
    m_remove->setVisible(candidate.state != SourceUploadState::uploading);
    // The buttons show only a symbol; the title in the name tells a screen reader user which row
    // they belong to.
    m_retry->setAccessibleName(QStringLiteral("Retry ") + shownTitle);
    m_remove->setAccessibleName(QStringLiteral("Remove ") + shownTitle);
}

void SourceUploadCandidateRow::setDivider(bool on)
{
    if (on == m_divider)
        return;
    m_divider = on;
    update();
}

void SourceUploadCandidateRow::paintEvent(QPaintEvent*)
{
    if (!m_divider)
        return;
    QPainter painter(this);
    // The last point of the row's height, for example 49 to 50 in a 50-high row. It lies in the
    // 10-point bottom margin, clear of the row's contents.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), sourceUploadPartsDetail::role(this, SemanticColor::separator));
}

} // namespace tovan
