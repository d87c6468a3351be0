/*
 * Shows transcript paragraphs as rows painted in one widget, with no child widget per row. setRows
 * builds the shown texts and times, layoutRows turns them into rectangles and text layouts for one
 * width, and painting, hit testing, menus and accessibility read those by row index, so the lists
 * must keep the same length and order. Setting m_laidOutWidth to -1 marks the layout stale, and
 * layoutRows must run before the rows are used again. Clicks and menu choices leave as signals
 * that carry the paragraph's id.
 */
#include "sources/view/YouTubeTranscriptList.h"

#include "foundation/ShownText.h"
#include "sources/model/YouTubeSourceReaderRules.h"
#include "sources/view/YouTubeReaderLook.h"
#include "ui-kit/AccessiblePaintedItems.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QLocale>
#include <QTextLayout>

namespace tovan {

namespace youtubetranscriptlist_detail {

constexpr int sidePadding = 8;
constexpr int verticalPadding = 4;
constexpr int rowSpacing = 3;
constexpr int labelPadding = 10;
constexpr int chipWidth = 72;
constexpr int chipGap = 16;
constexpr int lineGap = 5;

QFont textFont() { return TovanFonts::font(14); }

QString cutNotice(qsizetype length)
{
    return QStringLiteral("Cut for the screen: the first %1 of the paragraph’s %2 characters are shown.")
        .arg(QLocale().toString(YouTubeTranscriptList::shownParagraphLength), QLocale().toString(length));
}
QFont chipFont(bool bold) { return TovanFonts::font(11.5, bold ? FontWeight::bold : FontWeight::regular, FontDesign::monospaced); }

// Lays the paragraph text out in `width`, the query's hits in semibold; returns the height.
int layoutText(QTextLayout& layout, const QString& text, const QString& query, int width)
{
    layout.setText(text);
    layout.setFont(textFont());
    QList<QTextLayout::FormatRange> formats;
    for (const auto& [start, length] : youTubeSourceReader::matchRanges(text, query)) {
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(length);
        range.format.setFontWeight(QFont::DemiBold);
        range.format.setBackground(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::yellow), 0.35));
        formats.append(range);
    }
    // The formats go in before the lines are made, because semibold letters are wider and can
    // change where a line wraps.
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(width, 1));
        if (lines > 0)
            y += lineGap;
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    return int(std::ceil(y));
}

// One row for assistive technology: a button named by its time and text that plays from the
// paragraph.
class AccessibleTranscriptRow : public AccessiblePaintedItem, public QAccessibleActionInterface {
public:
    AccessibleTranscriptRow(YouTubeTranscriptList* list, int index)
        : AccessiblePaintedItem(list), m_list(list), m_index(index)
    {
    }
    // A row is known by its position only, so it turns invalid when the list is destroyed, which
    // clears the QPointer, or when setRows leaves too few rows. The methods that reach into the
    // list ask this first.
    bool isValid() const override { return m_list && m_index < m_list->rows().size(); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_list->accessibleRowText(m_index);
        if (t == QAccessible::Help || t == QAccessible::Description)
            return QStringLiteral("Play the video from this paragraph");
        return {};
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_list->rowRect(m_index);
        return QRect(m_list->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    // Press sends the same signal as a mouse click. The menu opens at the middle of the row, as
    // there is no pointer position to go by; rect() is already in screen coordinates.
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        if (name == pressAction())
            emit m_list->paragraphClicked(m_list->rows()[m_index].paragraph.id);
        else if (name == showMenuAction())
            if (QMenu* menu = m_list->makeActionsMenu(m_index, m_list))
                menu->popup(rect().center());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<YouTubeTranscriptList> m_list;
    int m_index;
};

// The list with its rows as children.
class AccessibleTranscriptList : public AccessiblePaintedItems {
public:
    explicit AccessibleTranscriptList(YouTubeTranscriptList* list) : AccessiblePaintedItems(list, QAccessible::List) {}
    YouTubeTranscriptList* list() const { return static_cast<YouTubeTranscriptList*>(widget()); }

protected:
    int itemCount() const override { return int(list()->rows().size()); }
    QAccessibleInterface* makeItem(int index) const override { return new AccessibleTranscriptRow(list(), index); }
};

// Qt offers objects of other classes here too; the null answer leaves those to the other
// factories.
QAccessibleInterface* accessibleTranscriptList(const QString&, QObject* object)
{
    if (auto* list = qobject_cast<YouTubeTranscriptList*>(object))
        return new AccessibleTranscriptList(list);
    return nullptr;
}

} // namespace youtubetranscriptlist_detail

using namespace youtubetranscriptlist_detail;

YouTubeTranscriptList::YouTubeTranscriptList(QWidget* parent) : QWidget(parent)
{
    // The static's initialiser runs once, with the first list, so later lists don't install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(youtubetranscriptlist_detail::accessibleTranscriptList);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setMouseTracking(false);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void YouTubeTranscriptList::setRows(QList<Row> rows)
{
    m_rows = std::move(rows);
    m_texts.clear();
    m_times.clear();
    for (const Row& row : std::as_const(m_rows)) {
        // A caption line of a megabyte would be laid out and painted whole at every tick of the
        // playing position: the row shows its first part and says so; the paragraph stays whole.
        const QString text = row.paragraph.text();
        const ShownText shown = shownText(text, shownParagraphLength);
        // QTextLayout breaks the line at a line separator, so the notice gets its own line within
        // one string.
        m_texts.append(shown.cut ? shown.text + QChar(QChar::LineSeparator) + cutNotice(text.size()) : text);
        m_times.append(youTubeSourceReader::formatTranscriptTime(row.paragraph.start()));
    }
    // layoutRows returns early for a width it has already laid out, so new rows at an unchanged
    // width need this reset. No width equals -1 there, as zero and below are replaced by 600.
    m_laidOutWidth = -1;
    layoutRows(width());
    updateGeometry();
    update();
}

// An id without a row is kept all the same, so its row is tinted if a later setRows brings it in.
// Nothing is laid out again, since the tint doesn't change a row's size.
void YouTubeTranscriptList::setCurrentParagraph(std::optional<qint64> id)
{
    if (id == m_current)
        return;
    const int before = m_current ? rowIndex(*m_current) : -1;
    m_current = id;
    const int after = m_current ? rowIndex(*m_current) : -1;
    // Only the two rows that changed look are repainted.
    if (before >= 0)
        update(rowRect(before));
    if (after >= 0)
        update(rowRect(after));
}

void YouTubeTranscriptList::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    // Two queries with the same effective form are taken to mark the same text, so the new one is
    // stored without another layout.
    const bool marksChange = youTubeSourceReader::effectiveQuery(query) != youTubeSourceReader::effectiveQuery(m_query);
    m_query = query;
    if (marksChange) {
        m_laidOutWidth = -1; // semibold hits can rewrap a row
        layoutRows(width());
        updateGeometry();
        update();
    }
}

int YouTubeTranscriptList::rowIndex(qint64 paragraphID) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].paragraph.id == paragraphID)
            return i;
    return -1;
}

QRect YouTubeTranscriptList::rowRect(int index) const
{
    if (index < 0 || index >= m_placed.size())
        return {};
    return m_placed[index].rect;
}

// The gaps between rows and the side margins belong to no row and give -1, which the mouse and
// menu handlers take as nothing hit.
int YouTubeTranscriptList::rowAt(const QPoint& point) const
{
    for (int i = 0; i < m_placed.size(); ++i)
        if (m_placed[i].rect.contains(point))
            return i;
    return -1;
}

QString YouTubeTranscriptList::accessibleRowText(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    return m_times[index] + QStringLiteral(", ") + m_texts[index];
}

// Stacks the rows from the top. Two rows 40 and 60 high are placed at y = 4 and 4 + 40 + 3 = 47,
// and y ends at 47 + 60 + 3 = 110; the total drops the last gap and adds the bottom padding: 110 -
// 3 + 4 = 111. Without rows it is 4 + 4 = 8, the initial m_totalHeight.
void YouTubeTranscriptList::layoutRows(int width)
{
    if (width <= 0)
        width = 600;
    if (width == m_laidOutWidth)
        return;
    m_laidOutWidth = width;
    m_placed.clear();
    const int rowWidth = std::max(width - 2 * sidePadding, 1);
    // At width 600 the row gets 600 - 16 = 584 and the text 584 - 20 - 72 - 16 = 476. The floor of
    // 40 keeps a text column in a very narrow list.
    const int textWidth = std::max(rowWidth - 2 * labelPadding - chipWidth - chipGap, 40);
    // Measured in bold, the font of the current row's chip, so that a row's height doesn't depend
    // on whether it is playing. The 6 must match the chip's height in paintEvent.
    const int chipHeight = QFontMetrics(chipFont(true)).height() + 6;
    int y = verticalPadding;
    for (int i = 0; i < m_rows.size(); ++i) {
        // Shared, because a QTextLayout can't be copied and the elements of a QList must be.
        auto layout = std::make_shared<QTextLayout>();
        const int text = layoutText(*layout, m_texts[i], m_query, textWidth);
        const int h = std::max(text, chipHeight) + 2 * labelPadding;
        m_placed.append(Placed{QRect(sidePadding, y, rowWidth, h), text, std::move(layout)});
        y += h + rowSpacing;
    }
    m_totalHeight = y - (m_rows.isEmpty() ? 0 : rowSpacing) + verticalPadding;
}

QSize YouTubeTranscriptList::sizeHint() const { return QSize(600, m_totalHeight); }

// Lays the rows out for the width asked about and keeps the result, hence the const_cast. Painting
// and hit testing then use it, so a resize to the same width should follow, as in
// YouTubeTranscriptPanel::fitList.
int YouTubeTranscriptList::heightForWidth(int width) const
{
    auto* self = const_cast<YouTubeTranscriptList*>(this);
    self->layoutRows(width);
    return m_totalHeight;
}

void YouTubeTranscriptList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int before = m_totalHeight;
    layoutRows(width());
    if (before != m_totalHeight)
        updateGeometry();
}

void YouTubeTranscriptList::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = youTubeReaderLook::accent();
    const QColor accentInk = youTubeReaderLook::accentInk();
    const QColor yellow = TovanPalette::color(SemanticColor::yellow);
    // The text starts 72 + 16 + 10 = 98 from the row's left edge; at 476 wide it ends at 574,
    // labelPadding short of 584.
    const int textWidthBase = chipWidth + chipGap + labelPadding;
    for (int i = 0; i < m_placed.size(); ++i) {
        const QRect r = m_placed[i].rect;
        if (!r.intersects(event->rect()))
            continue;
        const bool current = m_current && m_rows[i].paragraph.id == *m_current;
        const bool annotated = !current && m_rows[i].annotated;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (current) {
            p.fillPath(shape, TovanPalette::withAlpha(accent, 0.075));
            p.setPen(QPen(TovanPalette::withAlpha(accent, 0.14), 1));
            p.drawPath(shape);
        } else if (annotated) {
            p.fillPath(shape, TovanPalette::withAlpha(yellow, 0.09));
        }
        // Time chip.
        const QFont chip = chipFont(current);
        const QFontMetrics chipMetrics(chip);
        const int chipTextWidth = chipMetrics.horizontalAdvance(m_times[i]);
        // The chip is only as wide as its time, while the text starts after the fixed chipWidth
        // column, so the texts line up from row to row.
        const QRect chipRect(r.left() + labelPadding, r.top() + labelPadding, chipTextWidth + 14, chipMetrics.height() + 6);
        if (current) {
            QPainterPath chipShape;
            chipShape.addRoundedRect(QRectF(chipRect), 7, 7);
            p.fillPath(chipShape, TovanPalette::withAlpha(accent, 0.12));
        }
        p.setFont(chip);
        p.setPen(current ? accentInk : TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.58));
        p.drawText(chipRect, Qt::AlignCenter, m_times[i]);
        // Text.
        p.setPen(TovanPalette::label());
        m_placed[i].layout->draw(&p, QPointF(r.left() + textWidthBase, r.top() + labelPadding));
    }
}

void YouTubeTranscriptList::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The marks' yellow follows the scheme.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        // layoutText stored the colour in the layouts' formats, so a repaint alone would keep the
        // old one. Sizes stay the same, so updateGeometry isn't needed.
        m_laidOutWidth = -1;
        layoutRows(width());
        update();
    }
}

void YouTubeTranscriptList::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
}

void YouTubeTranscriptList::mouseReleaseEvent(QMouseEvent* event)
{
    const int row = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    // A press on one row and a release on another is no click. The test for row >= 0 matters too:
    // pressing and releasing in a gap gives -1 both times.
    if (row >= 0 && row == m_pressed)
        emit paragraphClicked(m_rows[row].paragraph.id);
    m_pressed = -1;
}

QMenu* YouTubeTranscriptList::makeActionsMenu(int index, QWidget* parent)
{
    if (index < 0 || index >= m_rows.size())
        return nullptr;
    // The actions capture the id, not the index, so they still mean this paragraph if setRows runs
    // while the menu is open.
    const qint64 id = m_rows[index].paragraph.id;
    auto* menu = new QMenu(parent);
    // popup returns at once, so the menu deletes itself on closing instead of being deleted by the
    // caller.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* highlight = menu->addAction(TovanSymbols::icon(QStringLiteral("highlighter"), TovanPalette::label()),
                                         QStringLiteral("Highlight paragraph"));
    connect(highlight, &QAction::triggered, this, [this, id] { emit highlightRequested(id); });
    QAction* ask = menu->addAction(TovanSymbols::icon(QStringLiteral("questionmark.bubble"), TovanPalette::label()),
                                   m_draft ? QStringLiteral("Add to question") : QStringLiteral("Ask about paragraph"));
    connect(ask, &QAction::triggered, this, [this, id] { emit askRequested(id); });
    return menu;
}

void YouTubeTranscriptList::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = makeActionsMenu(rowAt(event->pos()), this))
        menu->popup(event->globalPos());
}

} // namespace tovan
