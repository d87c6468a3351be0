/*
 * Builds the sheet's format cards, notebook rows and text buttons once, then keeps them in step
 * with a single selection value. A click changes m_selection and ends in refresh(), which derives
 * the texts, enabled states and accessibility states from it again. The cards and rows read
 * m_selection while painting, so a repaint is enough to show a change. Starting the export hands a
 * copy of that selection to the model.
 */
#include "exports/view/StudyGuideExportSheet.h"

#include "exports/model/WorkspaceMediaModel.h"
#include "exports/view/ExportSheetButton.h"
#include "exports/view/ExportSheetValues.h"
#include "exports/view/SelectionMark.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tovan {

namespace {

// The parameters are taken by value because a coroutine keeps its by-value parameters in its own
// frame. The model and the selection therefore stay alive across the co_await, whatever happens to
// the sheet or its selection meanwhile. References here could dangle.
QCoro::Task<bool> exportGuide(std::shared_ptr<WorkspaceMediaModel> model, StudyGuideExportSelection selection)
{
    co_return co_await model->exportStudyGuide(std::move(selection));
}

const QString allNotebooksTitle = QStringLiteral("All notebooks");

} // namespace

// The base is initialised first, so options.workspace.name is read before options is moved into
// m_options. m_selection in turn reads m_options, which relies on m_options being declared ahead
// of it in the class.
StudyGuideExportSheet::StudyGuideExportSheet(std::shared_ptr<WorkspaceMediaModel> model, WorkspaceExportOptions options,
                                             QWidget* parent)
    : ExportSheet(Chrome{QSizeF(720, 650), 0.9, QStringLiteral("doc.text"), QColor::fromRgbF(0.66f, 0.34f, 0.06f),
                         QColor::fromRgbF(0.99f, 0.93f, 0.82f), tr("Export study guide"),
                         tr("Choose a format and the notebooks to include from ") + options.workspace.name,
                         tr("Cancel study guide export"), studyGreen(), 24},
                  parent)
    , m_model(std::move(model))
    , m_options(std::move(options))
    , m_selection(m_options.notebooks, StudyGuideExportFormat::pdf)
{
    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(px(12));
    gridLayout->setVerticalSpacing(px(12));
    const auto& formats = studyGuideExportFormat::allCases();
    // Fills two columns row by row: index 2, for example, goes to row 1, column 0. The equal
    // column stretches below share the width between them.
    for (qsizetype i = 0; i < formats.size(); ++i)
        gridLayout->addWidget(makeCard(formats[i]), int(i / 2), int(i % 2));
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    section(QStringLiteral("Format"), nullptr, grid);

    QList<QWidget*> rows;
    m_allRow = makeRow(allNotebooksTitle, exportSheet::totalNoteCount(m_selection), {}, true);
    rows.append(m_allRow);
    // Rows are appended in the order of m_selection.notebooks, and refresh() relies on that order
    // to pair them by index. as_const keeps the loop from detaching the shared list.
    for (const ExportNotebookOption& notebook : std::as_const(m_selection.notebooks)) {
        ExportSheetButton* row = makeRow(notebook.title, notebook.noteCount, notebook.id, false);
        m_rows.append(row);
        rows.append(row);
    }
    section(QStringLiteral("Notebook scope"), makeCaptionLine(), box(rows));
    body()->addStretch(1);
    // Must come last: refresh() uses the summary label, both text buttons, the cards and the rows
    // without null checks.
    refresh();
}

// The painter captures the format and its look by value, but asks m_selection at paint time
// whether it is the chosen one. That is why the card itself stores no selected state and needs an
// update() when the format changes.
ExportSheetButton* StudyGuideExportSheet::makeCard(StudyGuideExportFormat format)
{
    const exportSheet::StudyGuideFormatLook look = exportSheet::formatLook(format);
    auto* card = new ExportSheetButton([this, format, look](QPainter& p, const ExportSheetButton& b) {
        const ColorScheme scheme = colorSchemeOf(&b);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
        const bool selected = m_selection.format == format;
        // The inset is half of the 1.4 stroke used for a selected card, so at scale 1 the thicker
        // outline is not clipped at the card's edge.
        const QRectF frame = QRectF(b.rect()).adjusted(0.7, 0.7, -0.7, -0.7);
        const QPainterPath shape = kit::continuousRoundedRect(frame, px(12));
        if (selected) {
            p.fillPath(shape, TovanPalette::withAlphaScaled(studyGreen(), 0.055));
            p.strokePath(shape, QPen(TovanPalette::withAlphaScaled(studyGreen(), 0.45), 1.4 * scale()));
        } else {
            p.fillPath(shape, TovanPalette::color(SemanticColor::controlBackground, scheme));
            p.strokePath(shape, QPen(TovanPalette::withAlphaScaled(secondary, 0.16), 1));
        }
        // A look with secondaryTint follows the colour scheme's secondary text colour; the others
        // keep their own tint. The tile behind the symbol is a faint wash of the same colour.
        const QColor symbolColor = look.secondaryTint ? secondary : look.tint;
        const QColor tileFill = TovanPalette::withAlphaScaled(symbolColor, look.secondaryTint ? 0.07 : 0.1);
        const double mid = b.height() / 2.0;
        double x = px(14);
        const QRectF tile(x, mid - px(20), px(40), px(40));
        p.fillPath(kit::continuousRoundedRect(tile, px(10)), tileFill);
        const double glyph = 14 * scale();
        TovanSymbols::paint(&p, QRectF(tile.center() - QPointF(glyph, glyph) / 2, QSizeF(glyph, glyph)), look.symbol,
                            symbolColor);
        x += px(40) + px(12);
        // The mark is placed from the right edge and the text gets what lies between. Taking px(n)
        // as n at scale 1, a 300-wide card puts the mark at 268 and the text at 66, leaving 268 -
        // 4 - 66 = 198. The floor of 10 keeps the wrapping width positive on a very narrow card.
        const double markLeft = b.width() - px(14) - SelectionMark::side * scale();
        SelectionMark::paint(p, QPointF(markLeft, mid - SelectionMark::side * scale() / 2), scale(), selected,
                             SelectionMarkStyle::radioCheck, studyGreen(), secondary);
        const double textWidth = std::max(10.0, markLeft - px(4) - x);
        const QFont titleFont = font(15, QFont::DemiBold);
        const QFont descriptionFont = font(12, QFont::Normal);
        const QFontMetricsF descriptionMetrics(descriptionFont);
        const QRectF descriptionBounds = descriptionMetrics.boundingRect(
            QRectF(0, 0, textWidth, descriptionMetrics.lineSpacing() * 2), Qt::TextWordWrap, look.description);
        // Wrapped text may measure taller than the rectangle it was given, so the height is capped
        // at two lines. A one-line description keeps its smaller height, which lets title and
        // description be centred together as one block.
        const double descriptionHeight = std::min(descriptionBounds.height(), descriptionMetrics.lineSpacing() * 2);
        const double titleHeight = QFontMetricsF(titleFont).height();
        const double top = mid - (titleHeight + px(3) + descriptionHeight) / 2;
        p.setFont(titleFont);
        p.setPen(TovanPalette::color(SemanticColor::label, scheme));
        p.drawText(QRectF(x, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, look.title);
        p.setFont(descriptionFont);
        p.setPen(secondary);
        p.drawText(QRectF(x, top + titleHeight + px(3), textWidth, descriptionHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, look.description);
    });
    // The tiny minimum width lets the columns shrink below the preferred 300 instead of forcing
    // the sheet wider.
    card->setMinimumSizeHint(QSize(px(10), px(76)));
    card->setSizeHint(QSize(px(300), px(76)));
    card->setMinimumHeight(px(76));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Title and description exist only as painted text, so assistive technology has to get them
    // through the accessible name.
    card->setAccessibleName(look.title + QStringLiteral(". ") + look.description);
    // One format at a time: read as radio buttons, the chosen one checked.
    accessibleSelection::mark(card, QAccessible::RadioButton);
    connect(card, &QAbstractButton::clicked, this, [this, format] { setFormat(format); });
    m_cards.append(card);
    return card;
}

// Serves both the row for all notebooks and the row of a single one. With allRow set, id is not
// used: the check comes from the whole selection, no artwork is drawn, and a click goes to
// pressAllNotebooks() instead of toggling one notebook.
ExportSheetButton* StudyGuideExportSheet::makeRow(const QString& title, qint64 count, const QUuid& id, bool allRow)
{
    auto* row = new ExportSheetButton([this, title, count, id, allRow](QPainter& p, const ExportSheetButton& b) {
        const ColorScheme scheme = colorSchemeOf(&b);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
        const bool selected = allRow ? exportSheet::allSelected(m_selection) : m_selection.selectedNotebookIDs.contains(id);
        const double mid = b.height() / 2.0;
        double x = px(15);
        SelectionMark::paint(p, QPointF(x, mid - SelectionMark::side * scale() / 2), scale(), selected,
                             SelectionMarkStyle::check, studyGreen(), secondary);
        x += SelectionMark::side * scale() + px(12);
        if (!allRow) {
            paintNotebookArtwork(p, id, QPointF(x, mid - 14 * scale()), 28 * scale());
            x += px(28) + px(12);
        }
        const QString countText = exportSheet::noteCountText(count);
        const QFont countFont = font(12, QFont::Normal);
        const double countWidth = QFontMetricsF(countFont).horizontalAdvance(countText);
        const double right = b.width() - px(15);
        // The count keeps its full width and the title is elided into the rest. Taking px(n) as n,
        // a 400-wide notebook row starts its title at 85 and ends at 385; a count 50 wide leaves
        // 385 - 50 - 8 - 85 = 242. A width below zero is clamped.
        const double textWidth = std::max(0.0, right - countWidth - px(8) - x);
        const QFont titleFont = font(14, title == allNotebooksTitle ? QFont::DemiBold : QFont::Medium);
        p.setFont(titleFont);
        p.setPen(TovanPalette::color(SemanticColor::label, scheme));
        p.drawText(QRectF(x, 0, textWidth, b.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, textWidth));
        p.setFont(countFont);
        p.setPen(secondary);
        // The rectangle grows by 1 to the left, giving the measured text a little slack while its
        // right edge stays in line.
        p.drawText(QRectF(right - countWidth - 1, 0, countWidth + 1, b.height()), Qt::AlignRight | Qt::AlignVCenter,
                   countText);
    });
    row->setMinimumHeight(px(48));
    row->setSizeHint(QSize(px(400), px(48)));
    row->setAccessibleName(title + QStringLiteral(", ") + exportSheet::savedNoteCountText(count));
    accessibleSelection::mark(row, QAccessible::CheckBox);
    if (!allRow) {
        connect(row, &QAbstractButton::clicked, this, [this, id] { toggleNotebook(id); });
    } else {
        connect(row, &QAbstractButton::clicked, this, &StudyGuideExportSheet::pressAllNotebooks);
    }
    return row;
}

// The clears flag picks the click handler and nothing else. The painter dims the text when
// disabled, which is how the states set in refresh() become visible.
ExportSheetButton* StudyGuideExportSheet::makeTextButton(const QString& text, bool clears)
{
    auto* button = new ExportSheetButton([this, text](QPainter& p, const ExportSheetButton& b) {
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(&b));
        p.setFont(font(12, QFont::DemiBold));
        p.setPen(b.isEnabled() ? studyGreen() : TovanPalette::withAlphaScaled(secondary, 0.42));
        p.drawText(b.rect(), Qt::AlignCenter, text);
    });
    const QFontMetricsF metrics(font(12, QFont::DemiBold));
    // The size is fixed from the text and font at creation, rounded up so fractions are not lost;
    // a width of 50.2 becomes 51 + 2 = 53.
    button->setFixedSize(int(std::ceil(metrics.horizontalAdvance(text))) + 2, int(std::ceil(metrics.height())));
    button->setAccessibleName(text);
    if (clears)
        connect(button, &QAbstractButton::clicked, this, &StudyGuideExportSheet::clearAll);
    else
        connect(button, &QAbstractButton::clicked, this, &StudyGuideExportSheet::selectAll);
    return button;
}

// Creates the summary label and both text buttons as a side effect, so it has to run before the
// first refresh().
QWidget* StudyGuideExportSheet::makeCaptionLine()
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(captionLabel(QStringLiteral("Notebook scope")), 0, Qt::AlignBaseline);
    m_summary = new QLabel(line);
    // Without this QLabel would guess the format, and text that looks like markup could be
    // rendered as rich text.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(font(12, QFont::Normal));
    schemeInk::follow(m_summary, QPalette::WindowText, SemanticColor::secondaryLabel);
    row->addWidget(m_summary, 0, Qt::AlignBaseline);
    row->addStretch(1);
    m_selectAll = makeTextButton(tr("Select all"), false);
    m_clearAll = makeTextButton(tr("Clear all"), true);
    row->addWidget(m_selectAll);
    row->addWidget(m_clearAll);
    return line;
}

void StudyGuideExportSheet::setFormat(StudyGuideExportFormat format)
{
    // Pressing the chosen card again changes nothing, so there is no way to end up without a
    // format.
    if (m_selection.format == format)
        return;
    m_selection.format = format;
    refresh();
}

void StudyGuideExportSheet::toggleNotebook(const QUuid& id)
{
    m_selection.toggle(id);
    refresh();
}

// Works as a switch for the whole list: if everything counts as selected the set is emptied,
// otherwise it is filled. A partial selection is therefore completed by the first press, not
// cleared.
void StudyGuideExportSheet::pressAllNotebooks()
{
    if (exportSheet::allSelected(m_selection))
        m_selection.selectedNotebookIDs.clear();
    else
        m_selection.selectAll();
    refresh();
}

void StudyGuideExportSheet::selectAll()
{
    m_selection.selectAll();
    refresh();
}

void StudyGuideExportSheet::clearAll()
{
    m_selection.selectedNotebookIDs.clear();
    refresh();
}

QString StudyGuideExportSheet::summaryText() const
{
    return m_summary->text();
}

// Not a coroutine itself: the call copies m_model and m_selection right here, so later clicks do
// not alter an export already started.
QCoro::Task<bool> StudyGuideExportSheet::startExport()
{
    return exportGuide(m_model, m_selection);
}

// Has to follow each change to m_selection, since nothing observes that value by itself.
void StudyGuideExportSheet::refresh()
{
    const bool all = exportSheet::allSelected(m_selection);
    m_summary->setText(exportSheet::selectionSummary(m_selection));
    // With a partial selection both buttons are enabled. An empty set disables the clearing one,
    // and a complete set the selecting one.
    m_selectAll->setEnabled(!all);
    m_clearAll->setEnabled(!m_selection.selectedNotebookIDs.isEmpty());
    const exportSheet::StudyGuideFormatLook look = exportSheet::formatLook(m_selection.format);
    setFooterNote(look.footerNote);
    setExportText(tr("Export ") + exportSheet::noteCountText(m_selection.selectedNoteCount()));
    setExportAccessibleName(tr("Export study guide as ") + look.title);
    // Export depends on whether a notebook is chosen, not on the number of notes shown in the
    // button's text.
    setHasSomethingToExport(!m_selection.selectedNotebookIDs.isEmpty());
    const auto& formats = studyGuideExportFormat::allCases();
    // Card i stands for formats[i] because the constructor added the cards in allCases() order. A
    // change in how the cards are ordered has to be matched here.
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->setAccessibleDescription(formats[i] == m_selection.format ? tr("Selected") : QString());
        accessibleSelection::setChosen(m_cards[i], formats[i] == m_selection.format);
        m_cards[i]->update();
    }
    m_allRow->setAccessibleDescription(all ? tr("Selected") : tr("Not selected"));
    accessibleSelection::setChosen(m_allRow, all);
    m_allRow->update();
    // Row i belongs to notebooks[i], so the list must keep its length and order once the rows are
    // built. Otherwise a row would announce another notebook's state, or the index would run past
    // the end.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool on = m_selection.selectedNotebookIDs.contains(m_selection.notebooks[i].id);
        m_rows[i]->setAccessibleDescription(on ? tr("Selected") : tr("Not selected"));
        accessibleSelection::setChosen(m_rows[i], on);
        m_rows[i]->update();
    }
}

} // namespace tovan
