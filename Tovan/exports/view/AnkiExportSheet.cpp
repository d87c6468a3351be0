/*
 * Shows the sheet for choosing which flashcards go into an Anki deck: one row for the whole
 * workspace, one per notebook, and the resulting deck name. The chosen scope is the single piece
 * of state behind it. A click goes through setScope to refresh, which updates the button text, the
 * accessibility state and the painting, and the paint code reads the scope afresh each time. The
 * options are held as the sheet's own member, and starting the export passes the current scope to
 * the model.
 */
#include "exports/view/AnkiExportSheet.h"

#include "exports/model/WorkspaceMediaModel.h"
#include "exports/view/ExportSheetButton.h"
#include "exports/view/ExportSheetValues.h"
#include "exports/view/SelectionMark.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

namespace {

// A free coroutine that takes the model by value: its frame keeps the model alive, and nothing in
// it refers to the sheet, which may be gone before the export call returns.
QCoro::Task<bool> exportDeck(std::shared_ptr<WorkspaceMediaModel> model, AnkiExportScope scope)
{
    co_return co_await model->exportAnkiDeck(scope);
}

// The deck name on one line, cut at the end, read as one element.
class DeckNameField : public QWidget {
public:
    DeckNameField(AnkiExportSheet* sheet)
        : QWidget(sheet)
        , m_sheet(sheet)
    {
        setFixedHeight(sheet->px(46));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
        // A pen of width 1 is centred on its path. Insetting by half a unit keeps the whole border
        // inside the widget instead of clipping its outer half.
        const QPainterPath shape =
            kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_sheet->px(11));
        p.fillPath(shape, TovanPalette::color(SemanticColor::controlBackground, scheme));
        p.strokePath(shape, QPen(TovanPalette::withAlphaScaled(secondary, 0.16), 1));
        const QFont f = m_sheet->font(14, QFont::DemiBold);
        p.setFont(f);
        p.setPen(TovanPalette::color(SemanticColor::label, scheme));
        const QRectF text = QRectF(rect()).adjusted(m_sheet->px(15), 0, -m_sheet->px(15), 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(m_sheet->deckName(), Qt::ElideRight, text.width()));
    }

private:
    AnkiExportSheet* m_sheet;
};

} // namespace

// Builds the rows, then the deck field, and calls refresh last, because refresh dereferences
// m_deckField and walks the rows.
AnkiExportSheet::AnkiExportSheet(std::shared_ptr<WorkspaceMediaModel> model, WorkspaceExportOptions options,
                                 QWidget* parent)
    : ExportSheet(Chrome{QSizeF(640, 560), 0.92, QStringLiteral("arrow.down.to.line"),
                         QColor::fromRgbF(0.17f, 0.38f, 0.82f), QColor::fromRgbF(0.9f, 0.93f, 0.99f),
                         tr("Export flashcards to Anki"), tr("Build an .apkg deck from your saved review cards"),
                         tr("Cancel Anki export"), studyGreen(), 22},
                  parent)
    , m_model(std::move(model))
    , m_options(std::move(options))
{
    QList<QWidget*> rows;
    // The empty artwork id makes this row paint the grid tile instead of a notebook's artwork.
    rows.append(makeRow(AnkiExportScope::workspace(), QStringLiteral("Entire workspace"),
                        m_options.workspace.name + QStringLiteral(" \u00B7 every saved review card"),
                        m_options.totals.cardCount, {}));
    for (const ExportNotebookOption& notebook : std::as_const(m_options.notebooks))
        rows.append(makeRow(AnkiExportScope::notebook(notebook.id), notebook.title, QStringLiteral("Saved review cards"),
                            notebook.cardCount, notebook.id));
    section(QStringLiteral("Scope"), nullptr, box(rows));
    m_deckField = new DeckNameField(this);
    section(QStringLiteral("Deck name"), nullptr, m_deckField);
    body()->addStretch(1);
    setFooterNote(QStringLiteral("Built from saved cards, no AI generation"));
    setExportAccessibleName(tr("Export selected flashcards to Anki"));
    refresh();
}

// Makes one selectable row and records it with its scope. The painter captures the row's texts and
// count by value but looks up m_scope when it runs, so a repaint is enough to move the selection
// mark.
ExportSheetButton* AnkiExportSheet::makeRow(const AnkiExportScope& scope, const QString& title, const QString& subtitle,
                                            qint64 count, const QUuid& artworkID)
{
    auto* row = new ExportSheetButton([this, scope, title, subtitle, count, artworkID](QPainter& p,
                                                                                    const ExportSheetButton& b) {
        const ColorScheme scheme = colorSchemeOf(&b);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
        const QColor primary = TovanPalette::color(SemanticColor::label, scheme);
        const bool selected = m_scope == scope;
        if (!b.isEnabled())
            p.setOpacity(0.55);
        if (selected)
            p.fillRect(b.rect(), TovanPalette::withAlphaScaled(studyGreen(), 0.055));
        // Left edge of the next element, moved along as the row is painted. Before scaling, the
        // mark's slot begins at 15, the artwork at 15 + 20 + 13 = 48 and the text at 48 + 28 + 13
        // = 89.
        double x = px(15);
        const double mid = b.height() / 2.0;
        SelectionMark::paint(p, QPointF(x + px(1), mid - SelectionMark::side * scale() / 2), scale(), selected,
                             SelectionMarkStyle::radio, studyGreen(), secondary);
        x += px(20) + px(13);
        if (!artworkID.isNull()) {
            paintNotebookArtwork(p, artworkID, QPointF(x, mid - 14 * scale()), 28 * scale());
        } else {
            const QRectF tile(x, mid - px(14), px(28), px(28));
            p.fillPath(kit::continuousRoundedRect(tile, px(7)), primary);
            const double glyph = 11 * scale();
            // The tile takes the primary colour, so in dark it is light: the mark takes the text
            // background's colour, white in light and dark in dark.
            TovanSymbols::paint(&p, QRectF(tile.center() - QPointF(glyph, glyph) / 2, QSizeF(glyph, glyph)),
                                QStringLiteral("square.grid.2x2"),
                                TovanPalette::color(SemanticColor::textBackground, scheme));
        }
        x += px(28) + px(13);
        const QString countText = exportSheet::cardCountText(count);
        const QFont countFont = font(12, QFont::Normal);
        const double countWidth = QFontMetricsF(countFont).horizontalAdvance(countText);
        const double right = b.width() - px(15);
        // The title and subtitle get what the count leaves over, less a gap of 8. In an unscaled
        // row 400 wide with a count 60 wide, that is 385 - 60 - 8 - 89 = 228. The lower bound of 0
        // keeps a very narrow row from producing a negative width.
        const double textWidth = std::max(0.0, right - countWidth - px(8) - x);
        const QFont titleFont = font(14, QFont::DemiBold);
        const QFont subtitleFont = font(12, QFont::Normal);
        const double titleHeight = QFontMetricsF(titleFont).height();
        const double subtitleHeight = QFontMetricsF(subtitleFont).height();
        // Centres the two lines and the gap between them as one block. With line heights of 18 and
        // 15 and a gap of 3, the block is 36 high and starts 18 above the middle.
        const double top = mid - (titleHeight + px(3) + subtitleHeight) / 2;
        p.setFont(titleFont);
        p.setPen(primary);
        p.drawText(QRectF(x, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, textWidth));
        p.setFont(subtitleFont);
        p.setPen(secondary);
        p.drawText(QRectF(x, top + titleHeight + px(3), textWidth, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(subtitleFont).elidedText(subtitle, Qt::ElideRight, textWidth));
        p.setFont(countFont);
        // A row without cards is also disabled, so this comes on top of the reduced opacity set
        // above and leaves the count fainter than the title.
        p.setPen(TovanPalette::withAlphaScaled(secondary, count <= 0 ? 0.55 : 1.0));
        // One extra unit of width leaves room for rounding, so the measured text is not clipped.
        p.drawText(QRectF(right - countWidth - 1, 0, countWidth + 1, b.height()), Qt::AlignRight | Qt::AlignVCenter,
                   countText);
    });
    row->setMinimumHeight(px(60));
    row->setSizeHint(QSize(px(400), px(60)));
    // A disabled button emits no click, so a scope without cards cannot be chosen through its row.
    row->setEnabled(count >= 1);
    row->setAccessibleName(title + QStringLiteral(", ") + exportSheet::cardCountText(count));
    // One scope at a time: read as radio buttons, the chosen one checked.
    accessibleSelection::mark(row, QAccessible::RadioButton);
    connect(row, &QAbstractButton::clicked, this, [this, scope] { setScope(scope); });
    // The two lists are parallel: refresh pairs m_rows[i] with m_rowScopes[i], so they must grow
    // together and in the same order.
    m_rows.append(row);
    m_rowScopes.append(scope);
    return row;
}

// Choosing the current scope again does nothing, which spares the repaint and the accessibility
// updates.
void AnkiExportSheet::setScope(const AnkiExportScope& scope)
{
    if (m_scope == scope)
        return;
    m_scope = scope;
    refresh();
}

qint64 AnkiExportSheet::selectedCardCount() const
{
    return exportSheet::selectedCardCount(m_options, m_scope);
}

QString AnkiExportSheet::deckName() const
{
    return exportSheet::deckName(m_options, m_scope);
}

// Hands over copies of the model pointer and the scope, so later changes to the sheet do not
// affect an export already under way.
QCoro::Task<bool> AnkiExportSheet::startExport()
{
    return exportDeck(m_model, m_scope);
}

// Brings everything that depends on m_scope up to date, and has to run after each change to it.
// Rows and deck field take their new look from the repaint requested here, since they compute it
// while painting.
void AnkiExportSheet::refresh()
{
    const qint64 count = selectedCardCount();
    setExportText(tr("Export ") + exportSheet::cardCountText(count));
    // A scope with 0 cards leaves the sheet with nothing to export.
    setHasSomethingToExport(count >= 1);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // Set on the rows that lost the selection as well as the one that gained it, so that no
        // two read as chosen.
        m_rows[i]->setAccessibleDescription(m_rowScopes[i] == m_scope ? tr("Selected") : tr("Not selected"));
        accessibleSelection::setChosen(m_rows[i], m_rowScopes[i] == m_scope);
        m_rows[i]->update();
    }
    m_deckField->setAccessibleName(tr("Deck name, ") + deckName());
    m_deckField->update();
}

} // namespace tovan
