#include "ui-kit/NotesMarkdownView.h"

#include "foundation/NotesInlineMarkdown.h"
#include "foundation/NotesMarkdownBlock.h"
#include "ui-kit/NotesMarkdownBlockViews.h"
#include "ui-kit/NotesMarkdownLazyColumn.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QDesktopServices>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tovan {

namespace {
namespace notesmarkdownview_detail {

std::function<void(const QUrl&)>& linkOpener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}

// Up to this many parts (a paragraph, quote, code block, list item or notice) and units in all, a
// text makes every view at once, as it always did; a longer one goes into the column that makes
// only those near the screen.
constexpr qsizetype wholeParts = 50;
constexpr qsizetype wholeLength = 20000;

// The blocks one under another, never given less than their height: until the widgets around
// the view have taken in a taller text (Qt lays out a shown block's parents at their old heights
// first), the blocks past its bottom are cut off instead of every block being squeezed, which laid
// each paragraph out again and showed only its first lines. More room than the blocks need is
// shared out as a box layout does.
class BlockColumnLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    void setGeometry(const QRect& rect) override
    {
        QRect whole = rect;
        if (hasHeightForWidth())
            whole.setHeight(std::max(rect.height(), heightForWidth(rect.width())));
        QVBoxLayout::setGeometry(whole);
    }
};

bool isLong(const QList<NotesMarkdownShownItem>& items)
{
    qsizetype parts = 0;
    qsizetype length = 0;
    for (const NotesMarkdownShownItem& item : items) {
        if (!item.block) {
            ++parts;
            continue;
        }
        parts += std::max<qsizetype>(1, item.block->items.size());
        length += item.block->text.size();
        for (const QString& text : item.block->items)
            length += text.size();
        if (parts > wholeParts || length > wholeLength)
            return true;
    }
    return false;
}

} // namespace notesmarkdownview_detail
} // namespace

NotesMarkdownView::NotesMarkdownView(const QString& markdown, bool usesPrimaryText, const QFont& textFont, QWidget* parent)
    : QWidget(parent), m_markdown(markdown), m_usesPrimaryText(usesPrimaryText), m_textFont(textFont),
      m_layout(new notesmarkdownview_detail::BlockColumnLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(notesMarkdownViews::blockSpacing);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    rebuild();
}

void NotesMarkdownView::setMarkdown(const QString& markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    rebuild();
}

void NotesMarkdownView::setAlwaysInColumn(bool always)
{
    if (always == m_alwaysInColumn)
        return;
    m_alwaysInColumn = always;
    m_builtScheme.reset(); // the other kind of view: everything is made again
    rebuild();
}

bool NotesMarkdownView::openLink(const QUrl& url)
{
    if (!notesMarkdown::isOpenableLink(url))
        return false;
    if (const auto& opener = notesmarkdownview_detail::linkOpener())
        opener(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void NotesMarkdownView::setLinkOpener(std::function<void(const QUrl&)> opener)
{
    notesmarkdownview_detail::linkOpener() = std::move(opener);
}

QColor NotesMarkdownView::quoteAccent(bool dark)
{
    return dark ? QColor::fromRgbF(0.32f, 0.50f, 0.82f) : QColor::fromRgbF(0.06f, 0.16f, 0.36f);
}

bool NotesMarkdownView::hasHeightForWidth() const { return m_layout->hasHeightForWidth(); }

int NotesMarkdownView::heightForWidth(int width) const { return m_layout->totalHeightForWidth(width); }

void NotesMarkdownView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_rebuilding)
        rebuild();
}

void NotesMarkdownView::rebuild()
{
    using namespace notesmarkdownview_detail;
    m_rebuilding = true;
    takeShownItems();
    const QList<NotesMarkdownShownItem>& items = m_shown;
    const ColorScheme scheme = colorSchemeOf(this);
    const notesMarkdownViews::Look look = notesMarkdownViews::Look::of(scheme, m_usesPrimaryText, m_textFont);

    if (m_alwaysInColumn || isLong(items)) {
        if (!m_column) {
            clearLayout(0);
            m_column = new NotesMarkdownLazyColumn(items, look, this);
            m_layout->addWidget(m_column);
        } else {
            m_column->setItems(items, look, m_unchangedShown);
        }
        m_items.clear();
        m_builtScheme.reset();
        m_rebuilding = false;
        updateGeometry();
        return;
    }
    if (m_column) {
        clearLayout(0);
        m_column = nullptr;
    }

    // A streamed answer grows at its end: blocks equal to those already shown keep their views, and
    // only the rest are made again. A new palette remakes everything.
    qsizetype kept = 0;
    if (m_builtScheme == scheme) {
        const qsizetype common = qMin(items.size(), m_items.size());
        while (kept < common && items.at(kept) == m_items.at(kept))
            ++kept;
    }
    clearLayout(kept);
    m_items = items;
    m_builtScheme = scheme;

    for (qsizetype i = kept; i < items.size(); ++i) {
        m_layout->addWidget(items.at(i).block ? notesMarkdownViews::blockView(*items.at(i).block, look, this)
                                              : notesMarkdownViews::cutNotice(items.at(i).notice, look, this));
    }
    m_rebuilding = false;
    updateGeometry();
}

void NotesMarkdownView::takeShownItems()
{
    // A streamed answer grows at its end: only the blocks from the first one that may have changed
    // are read and cut again.
    const QList<NotesMarkdownBlock>& blocks = m_parser.parse(m_markdown);
    const qsizetype unchanged = std::min({m_parser.unchangedBlocks(), m_shownStarts.size(), blocks.size()});
    m_unchangedShown = unchanged < m_shownStarts.size() ? m_shownStarts.at(unchanged) : m_shown.size();
    m_shown.resize(m_unchangedShown);
    m_shownStarts.resize(unchanged);
    for (qsizetype i = unchanged; i < blocks.size(); ++i) {
        m_shownStarts.append(m_shown.size());
        m_shown.append(notesMarkdown::shownItems({blocks.at(i)}));
    }
}

void NotesMarkdownView::clearLayout(qsizetype kept)
{
    while (m_layout->count() > kept) {
        QLayoutItem* item = m_layout->takeAt(m_layout->count() - 1);
        delete item->widget();
        delete item;
    }
}

QString NotesMarkdownView::plainText() const
{
    if (m_column)
        return m_column->plainText();
    QStringList parts;
    for (const NotesMarkdownShownItem& item : m_items)
        parts << (item.block ? notesMarkdownViews::plainText(*item.block) : item.notice);
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace tovan
