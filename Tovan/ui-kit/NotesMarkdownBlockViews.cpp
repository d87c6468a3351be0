/*
 * Builds the Qt widgets that draw parsed Markdown blocks, and the plain text that matches them.
 * blockView picks a builder by the block's kind; running text goes through inlineText, which
 * parses inline Markdown and hands clicked links to NotesMarkdownView. Look::of resolves the
 * colours for a scheme up front, and the builders pass that Look down to their pieces. A list item
 * drawn alone uses the same row builder as a whole list. Nothing is cached between calls, and each
 * view belongs to the parent passed in.
 */
#include "ui-kit/NotesMarkdownBlockViews.h"

#include "foundation/NotesInlineMarkdown.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tovan::notesMarkdownViews {

namespace {
namespace notesmarkdownblockviews_detail {

// A box that paints a continuous rounded rectangle behind its children.
class RoundedBackground : public QWidget {
public:
    RoundedBackground(const QColor& fill, double radius, QWidget* parent = nullptr)
        : QWidget(parent), m_fill(fill), m_radius(radius) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), m_radius), m_fill);
    }

private:
    QColor m_fill;
    double m_radius;
};

// The quote's bar: as tall as the quote, 4 wide.
class QuoteBar : public QWidget {
public:
    QuoteBar(const QColor& fill, QWidget* parent = nullptr) : QWidget(parent), m_fill(fill)
    {
        setFixedWidth(4);
        // Expanding lets the row stretch the bar to the height of the text beside it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A radius of 2 is half the bar's width of 4, so its ends come out round.
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), 2), m_fill);
    }

private:
    QColor m_fill;
};

// Code lines never wrap: the area is as tall as its lines plus, when they are wider than the
// area, the sideways scroll bar below them.
class CodeScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        // The 480 cap keeps one very long line from asking for an equally wide column; the rest is
        // reached by scrolling.
        return {content ? qMin(content->sizeHint().width(), 480) : 0, heightFor(width())};
    }
    // The minimum height is the full height, since the vertical scroll bar is off and lines
    // squeezed out would have no bar to reach them.
    QSize minimumSizeHint() const override { return {40, heightFor(width())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(width); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // A new width can add or remove the sideways bar and so change the height wanted. Asking
        // only on a mismatch ends the exchange once the layout has granted that height.
        if (heightFor(width()) != height())
            updateGeometry();
    }

private:
    int heightFor(int width) const
    {
        const QWidget* content = widget();
        if (!content)
            return 0;
        const QSize wanted = content->sizeHint();
        // For content 600 wide and 100 high, a width of 500 gives 100 plus the bar's height, while
        // 700 gives just 100.
        const bool scrolls = wanted.width() > width;
        return wanted.height() + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0);
    }
};


NotesMarkdownTextView* inlineText(const QString& text, const Look& look, QWidget* parent)
{
    NotesMarkdownTextView::Look textLook{look.font, look.text, look.link, 3};
    auto* view = new NotesMarkdownTextView(notesMarkdown::inlineRuns(text), textLook, parent);
    // The view is also the connection's context, so the handler goes when the view does.
    QObject::connect(view, &QTextBrowser::anchorClicked, view, [](const QUrl& url) { NotesMarkdownView::openLink(url); });
    return view;
}

QLabel* marker(const QString& text, const Look& look, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(look.font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, look.tertiary);
    label->setPalette(p);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Fixed at its own text's width, so the item's text takes all the remaining room. Rows don't
    // share a marker column: a wider label starts its text further right.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

// One item's row of a list: its marker, 8 apart, then its text; the widgets are `owner`'s.
QHBoxLayout* listRow(const NotesMarkdownBlock& list, qsizetype index, const Look& look, QWidget* owner)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The number comes from the list's start and the item's place in the whole list, so an item
    // drawn alone keeps its number.
    const QString label = list.kind == NotesMarkdownBlock::Kind::ordered ? notesMarkdown::orderedItemLabel(list.start, index)
                                                                         : QStringLiteral("•");
    row->addWidget(marker(label, look, owner), 0, Qt::AlignTop);
    // The index must be within the list's items; at() does not accept one past the end.
    row->addWidget(inlineText(list.items.at(index), look, owner), 1);
    return row;
}

QWidget* listBlock(const NotesMarkdownBlock& block, const Look& look, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(block.kind == NotesMarkdownBlock::Kind::ordered ? QStringLiteral("orderedList")
                                                                       : QStringLiteral("unorderedList"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(itemSpacing);
    // An empty list gives a box with no rows.
    for (qsizetype i = 0; i < block.items.size(); ++i)
        rows->addLayout(listRow(block, i, look, box));
    return box;
}

QWidget* quoteBlock(const NotesMarkdownBlock& block, const Look& look, QWidget* parent)
{
    // The tint is the bar's own accent at low opacity, stronger on dark.
    auto* box = new RoundedBackground(TovanPalette::withAlphaScaled(look.quoteAccent, look.dark ? 0.16 : 0.075), 8, parent);
    box->setObjectName(QStringLiteral("blockquote"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new QuoteBar(look.quoteAccent, box));
    auto* text = inlineText(block.text, look, box);
    auto* inset = new QVBoxLayout;
    // The insets sit around the text only, so the bar still touches the box's edges.
    // NotesMarkdownLazyColumn::estimate counts the same numbers: 4 + 12 + 12 off the width and 10
    // + 10 onto the height. Change them together.
    inset->setContentsMargins(12, 10, 12, 10);
    inset->addWidget(text);
    row->addLayout(inset, 1);
    return box;
}

// What was cut for the screen, under the part shown.
QLabel* cutNotice(const QString& text, const Look& look, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("markdownCutNotice"));
    // Plain text keeps QLabel from reading markup in the notice as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = look.font;
    font.setItalic(true);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, look.secondary);
    label->setPalette(p);
    return label;
}

QWidget* codeBlock(const NotesMarkdownBlock& block, const Look& look, QWidget* parent)
{
    auto* box = new RoundedBackground(TovanPalette::withAlphaScaled(look.secondary, 0.07), 7, parent);
    box->setObjectName(QStringLiteral("code"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new CodeScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Short lines let the label grow to the viewport's width; longer ones keep their own width and
    // scroll.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);

    auto* label = new QLabel(block.text, scroll);
    label->setObjectName(QStringLiteral("codeText"));
    // Without this, code that looks like HTML could be rendered instead of shown.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    // The lazy column keeps a view far off the screen while a label in it has selected text.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Code ignores the Look's font. The lazy column measures this same font for its height
    // estimates, so both must change together.
    label->setFont(TovanFonts::font(TextStyle::callout, FontDesign::monospaced));
    // These margins are the 20 that the column's estimate adds to a code block's width and height.
    label->setContentsMargins(10, 10, 10, 10);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(false);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, look.text);
    label->setPalette(p);
    scroll->setWidget(label);
    layout->addWidget(scroll);
    return box;
}


} // namespace notesmarkdownblockviews_detail
} // namespace

Look Look::of(ColorScheme scheme, bool usesPrimaryText, const QFont& font)
{
    Look look;
    look.dark = scheme == ColorScheme::dark;
    look.font = font;
    const QColor label = TovanPalette::color(SemanticColor::label, scheme);
    // Text that isn't primary is the label colour with its alpha scaled by 0.7.
    look.text = usesPrimaryText ? label : TovanPalette::withAlphaScaled(label, 0.7);
    look.tertiary = TovanPalette::color(SemanticColor::tertiaryLabel, scheme);
    look.secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    look.link = TovanPalette::color(SemanticColor::green, scheme);
    look.quoteAccent = NotesMarkdownView::quoteAccent(look.dark);
    return look;
}

QWidget* blockView(const NotesMarkdownBlock& block, const Look& look, QWidget* parent)
{
    using namespace notesmarkdownblockviews_detail;
    switch (block.kind) {
    case NotesMarkdownBlock::Kind::paragraph: return inlineText(block.text, look, parent);
    case NotesMarkdownBlock::Kind::unordered:
    case NotesMarkdownBlock::Kind::ordered: return listBlock(block, look, parent);
    case NotesMarkdownBlock::Kind::blockquote: return quoteBlock(block, look, parent);
    case NotesMarkdownBlock::Kind::code: return codeBlock(block, look, parent);
    }
    // Reached only by a kind the switch doesn't name, which is drawn as a paragraph.
    return inlineText(block.text, look, parent);
}

QWidget* listItemView(const NotesMarkdownBlock& list, qsizetype index, const Look& look, QWidget* parent)
{
    using namespace notesmarkdownblockviews_detail;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("listItem"));
    QHBoxLayout* row = listRow(list, index, look, box);
    // A widget's top layout takes the style's margins by default, while a row nested in a list has
    // none. Zero keeps both the same height.
    row->setContentsMargins(0, 0, 0, 0);
    box->setLayout(row);
    return box;
}

QLabel* cutNotice(const QString& text, const Look& look, QWidget* parent)
{
    // The qualified name matters: a plain cutNotice here would call this function again without
    // end.
    return notesmarkdownblockviews_detail::cutNotice(text, look, parent);
}

QString plainText(const NotesMarkdownBlock& block)
{
    switch (block.kind) {
    case NotesMarkdownBlock::Kind::paragraph:
    case NotesMarkdownBlock::Kind::blockquote: return notesMarkdown::plainText(notesMarkdown::inlineRuns(block.text));
    // Code is returned untouched, since its characters are not inline Markdown.
    case NotesMarkdownBlock::Kind::code: return block.text;
    case NotesMarkdownBlock::Kind::unordered:
    case NotesMarkdownBlock::Kind::ordered: {
        QStringList lines;
        for (qsizetype i = 0; i < block.items.size(); ++i) {
            const QString label = block.kind == NotesMarkdownBlock::Kind::ordered ? notesMarkdown::orderedItemLabel(block.start, i)
                                                                                  : QStringLiteral("•");
            // Items "a" and "b" of an unordered list give "• a" and "• b" on two lines, with no
            // newline after the last.
            lines << label + QLatin1Char(' ') + notesMarkdown::plainText(notesMarkdown::inlineRuns(block.items.at(i)));
        }
        return lines.join(QLatin1Char('\n'));
    }
    }
    return block.text;
}

} // namespace tovan::notesMarkdownViews
