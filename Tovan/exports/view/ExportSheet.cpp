/*
 * Builds the frame that a concrete export sheet fills in, and runs an export from the press to the
 * closing of the sheet. The constructor lays out the header, body and footer; a derived class then
 * adds sections to the body and supplies the button text, the note and whether there is anything
 * to export. Two flags, something to export and an export being started, together decide whether
 * Export can be pressed. A press raises the second flag, awaits startExport(), lowers the flag
 * again and closes the sheet if a job started. Painted parts look their colours up on each paint,
 * while the secondary labels are recoloured on a palette change.
 */
#include "exports/view/ExportSheet.h"

#include "exports/view/ExportSheetButton.h"
#include "exports/view/MediaCancelButton.h"
#include "exports/view/OutsideClickDismissal.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/NotebookArtwork.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovan {

namespace {

// Weights without a case of their own, QFont::Normal among them, come out as regular.
FontWeight fontWeight(int weight)
{
    switch (weight) {
    case QFont::Medium:
        return FontWeight::medium;
    case QFont::DemiBold:
        return FontWeight::semibold;
    case QFont::Bold:
        return FontWeight::bold;
    default:
        return FontWeight::regular;
    }
}

// A widget that paints a fill behind its children.
class FilledWidget : public QWidget {
public:
    using Paint = std::function<void(QPainter&, const QWidget&)>;
    FilledWidget(Paint paint, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, *this);
    }

private:
    // Runs on every paint, so whatever it captures has to live as long as the widget. The lambdas
    // below capture the sheet, which owns these widgets once they are in its layouts.
    Paint m_paint;
};

// The colour is looked up inside the paint function, so a divider follows a scheme change without
// being told.
QWidget* divider(QWidget* parent)
{
    return new FilledWidget(
        [](QPainter& p, const QWidget& w) {
            p.fillRect(w.rect(), TovanPalette::color(SemanticColor::separator, colorSchemeOf(&w)));
        },
        parent);
}

QWidget* dividerLine(QWidget* parent)
{
    QWidget* line = divider(parent);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// m_chrome has to be set before the body runs, because scale(), px() and font() all read it.
// refresh() is pure virtual and cannot be called from here, so the derived class has to bring the
// button text, note and flag up to date once its own members exist.
ExportSheet::ExportSheet(Chrome chrome, QWidget* parent)
    : QDialog(parent, Qt::Dialog)
    , m_chrome(std::move(chrome))
{
    // Not modal: a press in the window behind closes the sheet and still lands there.
    setWindowModality(Qt::NonModal);
    setWindowTitle(m_chrome.title);
    // Fixed, so a long body scrolls instead of growing the sheet. A layout width of 500 at scale
    // 0.8 gives 400.
    setFixedSize(qRound(m_chrome.layoutSize.width() * scale()), qRound(m_chrome.layoutSize.height() * scale()));
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(px(26), px(20), px(26), px(20));
    headerRow->setSpacing(px(15));
    auto* tile = new FilledWidget(
        [this](QPainter& p, const QWidget& w) {
            p.fillPath(kit::continuousRoundedRect(w.rect(), px(12)), m_chrome.tileColor);
            const double glyph = 16 * scale();
            // Centres the glyph: at scale 1 the 44-wide tile leaves (44 - 16) / 2 = 14 on each
            // side.
            const QRectF box(QPointF(w.width() - glyph, w.height() - glyph) / 2, QSizeF(glyph, glyph));
            TovanSymbols::paint(&p, box, m_chrome.symbol, m_chrome.symbolColor);
        },
        header);
    tile->setFixedSize(px(44), px(44));
    headerRow->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(px(5));
    auto* title = new QLabel(m_chrome.title, header);
    title->setTextFormat(Qt::PlainText);
    title->setFont(font(18, QFont::Bold));
    m_subtitle = new QLabel(m_chrome.subtitle, header);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(font(13, QFont::Normal));
    // A label takes its text colour from its palette, not from a paint function here, so it is
    // listed for applyColors() to update.
    m_secondaryLabels.append(m_subtitle);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles, 1);
    m_close = new ExportSheetButton(
        [this](QPainter& p, const ExportSheetButton& b) {
            const double glyph = 13 * scale();
            const QRectF box(QPointF(b.width() - glyph, b.height() - glyph) / 2, QSizeF(glyph, glyph));
            TovanSymbols::paint(&p, box, QStringLiteral("xmark"), secondary());
        },
        header);
    m_close->setFixedSize(px(30), px(30));
    m_close->setAccessibleName(m_chrome.closeLabel);
    connect(m_close, &QAbstractButton::clicked, this, &ExportSheet::dismiss);
    headerRow->addWidget(m_close);
    column->addWidget(header);
    column->addWidget(dividerLine(this));

    // Body.
    auto* scroll = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    scroll->setAccessibleName(m_chrome.title);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(px(26), px(22), px(26), px(22));
    m_body->setSpacing(px(m_chrome.sectionSpacing));
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the content's background fill on. With both fills
    // off, the sheet's own background shows through.
    content->setAutoFillBackground(false);
    // The stretch gives the body all the height that the header and footer leave.
    column->addWidget(scroll, 1);
    column->addWidget(dividerLine(this));

    // Footer.
    auto* footer = new FilledWidget(
        [this](QPainter& p, const QWidget& w) { p.fillRect(w.rect(), TovanPalette::withAlphaScaled(secondary(), 0.025)); },
        this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(px(26), px(16), px(26), px(16));
    footerRow->setSpacing(px(12));
    auto* shield = new FilledWidget(
        [this](QPainter& p, const QWidget& w) {
            TovanSymbols::paint(&p, w.rect(), QStringLiteral("checkmark.shield"), m_chrome.tint);
        },
        footer);
    shield->setFixedSize(px(13), px(13));
    footerRow->addWidget(shield);
    m_note = new QLabel(footer);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setFont(font(12, QFont::Normal));
    m_secondaryLabels.append(m_note);
    footerRow->addWidget(m_note);
    // Takes up the spare width, which keeps the note at the left and pushes Cancel and Export to
    // the right.
    footerRow->addStretch(1);
    m_cancel = new MediaCancelButton(tr("Cancel"), scale(), footer);
    applyPointingHandCursor(m_cancel);
    connect(m_cancel, &QAbstractButton::clicked, this, &ExportSheet::dismiss);
    footerRow->addWidget(m_cancel);
    m_export = new ExportSheetButton(
        [this](QPainter& p, const ExportSheetButton& b) {
            p.setOpacity(exportOpacity());
            p.fillPath(kit::capsule(b.rect()), primary());
            // The capsule is filled with the label colour, so the window's background colour
            // serves as ink that stands out on it.
            const QColor ink = palette().color(QPalette::Window);
            const QFont textFont = font(13, QFont::DemiBold);
            const double textWidth = QFontMetricsF(textFont).horizontalAdvance(m_exportText);
            const double glyph = 11 * scale();
            // Text, gap and arrow are centred as one group. At scale 1, text 100 wide makes 121;
            // in a button 176 wide the text starts at 27.5 and the arrow at 137.5.
            const double contentWidth = textWidth + px(10) + glyph;
            double x = (b.width() - contentWidth) / 2;
            p.setFont(textFont);
            p.setPen(ink);
            p.drawText(QRectF(x, 0, textWidth + 1, b.height()), Qt::AlignVCenter | Qt::AlignLeft, m_exportText);
            x += textWidth + px(10);
            TovanSymbols::paint(&p, QRectF(x, (b.height() - glyph) / 2, glyph, glyph), QStringLiteral("arrow.down"),
                                ink);
        },
        footer);
    connect(m_export, &QAbstractButton::clicked, this, &ExportSheet::pressExport);
    footerRow->addWidget(m_export);
    column->addWidget(footer);

    // refreshChrome() uses this pointer and m_export unchecked, so the setters that lead there may
    // only be called once both exist.
    m_outsideClicks = new OutsideClickDismissal(this, [this] { dismiss(); });
    applyColors();
}

ExportSheet::~ExportSheet() = default;

QFont ExportSheet::font(double points, int weight) const
{
    return TovanFonts::font(points * scale(), fontWeight(weight));
}

QColor ExportSheet::secondary() const
{
    return TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this));
}

QColor ExportSheet::primary() const
{
    return TovanPalette::color(SemanticColor::label, colorSchemeOf(this));
}

// The cache is keyed by id alone, so a notebook should be drawn at one size throughout. The
// picture is larger than the emblem's square because the emblem paints past its edges: a size of
// 30 with a margin of 5 gives an edge of 40, or 80 pixels at a device ratio of 2.
void ExportSheet::paintNotebookArtwork(QPainter& painter, const QUuid& id, QPointF origin, double size) const
{
    const double margin = std::ceil(size * IdentityArtworkView::kOverflow) + 2;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPixmap& picture = m_artwork[id];
    // A new entry starts as a null picture and is drawn here. A changed ratio, as on moving to
    // another screen, redraws it so that it stays sharp.
    if (picture.isNull() || picture.devicePixelRatio() != ratio) {
        const NotebookArtwork artwork(id, size);
        const double edge = size + 2 * margin;
        picture = QPixmap(QSizeF(edge * ratio, edge * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        artwork.paintEmblem(p, QRectF(margin, margin, size, size));
    }
    // Shifts back by the margin, so that the emblem's square and not the picture's corner lands on
    // the origin.
    painter.drawPixmap(origin - QPointF(margin, margin), picture);
}

bool ExportSheet::isExportEnabled() const
{
    return m_hasSomething && !m_presentingSavePanel;
}

QString ExportSheet::footerNote() const
{
    return m_note->text();
}

QLabel* ExportSheet::captionLabel(const QString& caption) const
{
    auto* label = new QLabel(caption.toUpper());
    label->setTextFormat(Qt::PlainText);
    QFont f = font(11, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4 * scale());
    label->setFont(f);
    schemeInk::follow(label, QPalette::WindowText, SemanticColor::secondaryLabel, 0.68);
    return label;
}

// A given captionLine replaces the caption text, which is then unused. Sections stand in the body
// in the order of the calls, and the layouts take ownership of the widgets passed in.
QWidget* ExportSheet::section(const QString& caption, QWidget* captionLine, QWidget* content)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(10));
    layout->addWidget(captionLine ? captionLine : captionLabel(caption));
    layout->addWidget(content);
    m_body->addWidget(widget);
    return widget;
}

// The frame is made without a parent and takes over the rows; the caller has to place it in a
// layout, as section() does. Lines go only between rows, so three rows get two.
QWidget* ExportSheet::box(const QList<QWidget*>& rows)
{
    auto* frame = new FilledWidget([this](QPainter& p, const QWidget& w) {
        // The outline is centred on its path, so insetting by half a unit keeps its full width
        // inside the widget.
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5), px(12));
        p.fillPath(shape, TovanPalette::color(SemanticColor::controlBackground, colorSchemeOf(&w)));
        p.strokePath(shape, QPen(TovanPalette::withAlphaScaled(secondary(), 0.16), 1));
    });
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            layout->addWidget(dividerLine(frame));
        layout->addWidget(rows[i]);
    }
    return frame;
}

// The width repeats the sums of the button's painter, so font, gap and glyph size must change in
// both places. At scale 1, text 140 wide gives 140 + 10 + 11 + 48 = 209, while text 100 wide gives
// 169 and is raised to 176.
void ExportSheet::setExportText(const QString& text)
{
    m_exportText = text;
    const double textWidth = QFontMetricsF(font(13, QFont::DemiBold)).horizontalAdvance(text);
    const int width = std::max(px(176), int(std::ceil(textWidth + px(10) + 11 * scale() + px(48))));
    m_export->setFixedSize(width, px(42));
    m_export->update();
}

void ExportSheet::setExportAccessibleName(const QString& name)
{
    m_export->setAccessibleName(name);
}

void ExportSheet::setHasSomethingToExport(bool has)
{
    m_hasSomething = has;
    refreshChrome();
}

void ExportSheet::setFooterNote(const QString& note)
{
    m_note->setText(note);
}

// Outside clicks are ignored while an export is starting, so a press in the save dialog does not
// close the sheet.
void ExportSheet::refreshChrome()
{
    m_export->setEnabled(isExportEnabled());
    m_export->update();
    m_outsideClicks->setEnabled(!m_presentingSavePanel);
}

// Emits only on a real change, and last, so listeners already find the buttons updated.
void ExportSheet::setPresentingSavePanel(bool on)
{
    if (m_presentingSavePanel == on)
        return;
    m_presentingSavePanel = on;
    refreshChrome();
    Q_EMIT presentingSavePanelChanged(on);
}

void ExportSheet::pressExport()
{
    if (m_presentingSavePanel || !m_hasSomething)
        return;
    // Raised before startExport() is called below, so a press arriving during that call is turned
    // away. The lambda captures nothing on purpose: its coroutine outlives the lambda object, and
    // only parameters are kept in the coroutine's frame.
    setPresentingSavePanel(true);
    // The wait belongs to no one: a sheet closed meanwhile lets the export go on and is not touched.
    [](QPointer<ExportSheet> self, QCoro::Task<bool> started) -> QCoro::Task<void> {
        bool ok = false;
        try {
            ok = co_await std::move(started);
        } catch (...) {
            // A failure counts as not started, so the sheet stays open with its choice intact.
            ok = false;
        }
        if (!self)
            co_return;
        // Lowered whatever the outcome, so a sheet that stays open can export again.
        self->setPresentingSavePanel(false);
        if (ok)
            self->dismiss();
    }(QPointer<ExportSheet>(this), startExport());
}

// The visibility check makes a repeated call harmless, such as when a started export reports back
// to a sheet that was already cancelled but not deleted.
void ExportSheet::dismiss()
{
    if (isVisible())
        reject();
}

void ExportSheet::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        dismiss();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isExportEnabled())
            pressExport();
        // Return is consumed even when Export is disabled, so QDialog does not go looking for a
        // default button to click.
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void ExportSheet::closeEvent(QCloseEvent* event)
{
    // The window manager's close waits while the file dialog is up.
    if (m_presentingSavePanel) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Cached emblems are dropped and drawn again on their next paint. applyColors() sets palettes on
// the labels only, so it does not bring this branch round again.
void ExportSheet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        m_artwork.clear();
        applyColors();
    }
    QDialog::changeEvent(event);
}

// Only the text colour is replaced; the rest of each label's palette is kept.
void ExportSheet::applyColors()
{
    for (QLabel* label : std::as_const(m_secondaryLabels)) {
        if (!label)
            continue;
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, secondary());
        label->setPalette(pal);
    }
    update();
}

} // namespace tovan
