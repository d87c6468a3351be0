#include "ui-kit/NotesMarkdownTextView.h"

#include "ui-kit/TovanFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace tovan {

NotesMarkdownTextView::NotesMarkdownTextView(const QList<NotesInlineRun>& runs, const Look& look, QWidget* parent)
    : QTextBrowser(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // Text to read and select with the pointer, not a stop of the keyboard: a click gives it focus
    // (to copy), Tab passes it by; a screen reader reads it from the tree.
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, look.textColor);
    setPalette(p);
    document()->setDocumentMargin(0);
    setFont(look.font);
    fill(runs, look);
}

void NotesMarkdownTextView::fill(const QList<NotesInlineRun>& runs, const Look& look)
{
    m_heights.clear();
    QTextDocument* doc = document();
    doc->clear();
    doc->setDefaultFont(look.font);
    QTextCursor cursor(doc);
    // One edit: otherwise the layout takes in every run as it comes, over the whole paragraph.
    cursor.beginEditBlock();
    QTextBlockFormat blockFormat;
    blockFormat.setLineHeight(look.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(blockFormat);

    const QFont codeFont = TovanFonts::font(look.font.pixelSize() > 0 ? look.font.pixelSize() : 13,
                                            FontWeight::regular, FontDesign::monospaced);
    for (const NotesInlineRun& run : runs) {
        QTextCharFormat format;
        format.setFont(run.code ? codeFont : look.font);
        if (run.strong)
            format.setFontWeight(QFont::Bold);
        if (run.emphasis)
            format.setFontItalic(true);
        if (run.strikethrough)
            format.setFontStrikeOut(true);
        format.setForeground(look.textColor);
        if (!run.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(run.link);
            format.setForeground(look.linkColor);
        }
        // Line feeds inside a block stay line breaks of the same paragraph.
        const QStringList lines = run.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertText(QString(QChar::LineSeparator), format);
            cursor.insertText(lines.at(i), format);
        }
    }
    cursor.endEditBlock();
}

QString NotesMarkdownTextView::shownText() const
{
    QString text = document()->toPlainText();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

int NotesMarkdownTextView::heightForWidth(int width) const
{
    width = qMax(1, width);
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    // The text stays laid out at the width asked for: that is nearly always the width the view
    // gets next, and laying it out once more at the old one doubled every measurement. Painting
    // puts the view's own width back where it differs.
    QTextDocument* doc = document();
    doc->setTextWidth(width);
    const int height = int(std::ceil(doc->documentLayout()->documentSize().height()));
    if (m_heights.size() > 64)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

QSize NotesMarkdownTextView::sizeHint() const
{
    QTextDocument* doc = document();
    const int ideal = int(std::ceil(doc->idealWidth()));
    const int w = width() > 1 ? width() : qMin(ideal, 480);
    return {qMin(ideal, 480), heightForWidth(w)};
}

// The real height comes from heightForWidth; the minimum is one line, so a narrow first layout
// does not make the whole column tall.
QSize NotesMarkdownTextView::minimumSizeHint() const { return {40, QFontMetrics(document()->defaultFont()).height()}; }

void NotesMarkdownTextView::paintEvent(QPaintEvent* event)
{
    if (document()->textWidth() != viewport()->width())
        document()->setTextWidth(viewport()->width());
    QTextBrowser::paintEvent(event);
}

void NotesMarkdownTextView::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    // setTextWidth lays the whole paragraph out again even at the width it has: a resize that
    // keeps the width (a column growing around the view) keeps the lines.
    if (document()->textWidth() != viewport()->width())
        document()->setTextWidth(viewport()->width());
    const int wanted = heightForWidth(event->size().width());
    if (wanted != event->size().height())
        updateGeometry();
}

} // namespace tovan
