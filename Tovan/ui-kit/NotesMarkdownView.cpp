#include "ui-kit/NotesMarkdownView.h"

#include "foundation/NotesInlineMarkdown.h"
#include "foundation/NotesMarkdownBlock.h"
#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace notesmarkdownview_detail {

std::function<void(const QUrl&)>& linkOpener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}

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
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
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
        return {content ? qMin(content->sizeHint().width(), 480) : 0, heightFor(width())};
    }
    QSize minimumSizeHint() const override { return {40, heightFor(width())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(width); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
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
        const bool scrolls = wanted.width() > width;
        return wanted.height() + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0);
    }
};

struct Look {
    QFont font;
    QColor text;
    QColor tertiary;
    QColor link;
    QColor secondary;
    QColor quoteAccent;
    bool dark = false;
};

NotesMarkdownTextView* inlineText(const QString& text, const Look& look, QWidget* parent)
{
    NotesMarkdownTextView::Look textLook{look.font, look.text, look.link, 3};
    auto* view = new NotesMarkdownTextView(notesMarkdown::inlineRuns(text), textLook, parent);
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
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

QWidget* listBlock(const NotesMarkdownBlock& block, const Look& look, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(block.kind == NotesMarkdownBlock::Kind::ordered ? QStringLiteral("orderedList")
                                                                       : QStringLiteral("unorderedList"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(5);
    for (qsizetype i = 0; i < block.items.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        const QString label = block.kind == NotesMarkdownBlock::Kind::ordered
                                  ? notesMarkdown::orderedItemLabel(block.start, i)
                                  : QStringLiteral("•");
        row->addWidget(marker(label, look, box), 0, Qt::AlignTop);
        row->addWidget(inlineText(block.items.at(i), look, box), 1);
        rows->addLayout(row);
    }
    return box;
}

QWidget* quoteBlock(const NotesMarkdownBlock& block, const Look& look, QWidget* parent)
{
    auto* box = new RoundedBackground(TovanPalette::withAlphaScaled(look.quoteAccent, look.dark ? 0.16 : 0.075), 8, parent);
    box->setObjectName(QStringLiteral("blockquote"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new QuoteBar(look.quoteAccent, box));
    auto* text = inlineText(block.text, look, box);
    auto* inset = new QVBoxLayout;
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
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);

    auto* label = new QLabel(block.text, scroll);
    label->setObjectName(QStringLiteral("codeText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(TovanFonts::font(TextStyle::callout, FontDesign::monospaced));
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

} // namespace notesmarkdownview_detail
} // namespace

NotesMarkdownView::NotesMarkdownView(const QString& markdown, bool usesPrimaryText, const QFont& textFont, QWidget* parent)
    : QWidget(parent), m_markdown(markdown), m_usesPrimaryText(usesPrimaryText), m_textFont(textFont),
      m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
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
    const QList<NotesMarkdownShownItem> items = notesMarkdown::shownItems(notesMarkdown::parseBlocks(m_markdown));

    // A streamed answer grows at its end: blocks equal to those already shown keep their views, and
    // only the rest are made again. A new palette remakes everything.
    const ColorScheme scheme = colorSchemeOf(this);
    qsizetype kept = 0;
    if (m_builtScheme == scheme) {
        const qsizetype common = qMin(items.size(), m_items.size());
        while (kept < common && items.at(kept) == m_items.at(kept))
            ++kept;
    }
    while (m_layout->count() > kept) {
        QLayoutItem* item = m_layout->takeAt(m_layout->count() - 1);
        delete item->widget();
        delete item;
    }
    m_items = items;
    m_builtScheme = scheme;

    Look look;
    look.dark = scheme == ColorScheme::dark;
    look.font = m_textFont;
    const QColor label = TovanPalette::color(SemanticColor::label, scheme);
    look.text = m_usesPrimaryText ? label : TovanPalette::withAlphaScaled(label, 0.7);
    look.tertiary = TovanPalette::color(SemanticColor::tertiaryLabel, scheme);
    look.secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    look.link = TovanPalette::color(SemanticColor::green, scheme);
    look.quoteAccent = quoteAccent(look.dark);

    for (qsizetype i = kept; i < items.size(); ++i) {
        if (!items.at(i).block) {
            m_layout->addWidget(cutNotice(items.at(i).notice, look, this));
            continue;
        }
        const NotesMarkdownBlock& block = *items.at(i).block;
        QWidget* view = nullptr;
        switch (block.kind) {
        case NotesMarkdownBlock::Kind::paragraph: view = inlineText(block.text, look, this); break;
        case NotesMarkdownBlock::Kind::unordered:
        case NotesMarkdownBlock::Kind::ordered: view = listBlock(block, look, this); break;
        case NotesMarkdownBlock::Kind::blockquote: view = quoteBlock(block, look, this); break;
        case NotesMarkdownBlock::Kind::code: view = codeBlock(block, look, this); break;
        }
        m_layout->addWidget(view);
    }
    m_rebuilding = false;
    updateGeometry();
}

} // namespace tovan
