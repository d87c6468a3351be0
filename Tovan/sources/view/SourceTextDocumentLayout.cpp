#include "sources/view/SourceTextDocumentLayout.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tovan {

namespace {
namespace sourcetextdocumentlayout_detail {

// Positions count 1/64 pixel and round as Qt's text layout rounds them, so a paragraph stands
// exactly where Qt's own document layout would put it.
qint64 fixed(qreal value) { return qRound64(value * 64); }
qreal real(qint64 value) { return qreal(value) / 64; }

Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

// A selection that only colours the background (the query's hits) is filled under the text line by
// line: the text layout would clip and draw its lines again for each such selection and unite
// their outlines one by one, which grows with the square of their number in a paragraph.
bool onlyBackground(const QTextCharFormat& format)
{
    const auto properties = format.properties();
    return properties.size() == 1 && properties.contains(QTextFormat::BackgroundBrush);
}

} // namespace sourcetextdocumentlayout_detail
} // namespace
using namespace sourcetextdocumentlayout_detail;

SourceTextDocumentLayout::SourceTextDocumentLayout(QTextDocument* document)
    : QAbstractTextDocumentLayout(document), m_document(document)
{
    m_sizeReport.setSingleShot(true);
    m_sizeReport.setInterval(0);
    connect(&m_sizeReport, &QTimer::timeout, this, &SourceTextDocumentLayout::reportSize);
    // Apart from the background layout's turns (which let glyphs go first, in their own budget),
    // with room between for input: a paragraph laid out again may take a while.
    m_glyphRelease.setInterval(20);
    connect(&m_glyphRelease, &QTimer::timeout, this, [this] {
        QElapsedTimer spent;
        spent.start();
        releaseGlyphs(spent, 4);
    });
    documentChanged(0, 0, m_document->characterCount());
}

qreal SourceTextDocumentLayout::pageWidth() const { return m_document->pageSize().width(); }

qint64 SourceTextDocumentLayout::contentWidth() const
{
    const QTextFrameFormat frame = m_document->rootFrame()->frameFormat();
    return fixed(pageWidth()) - fixed(frame.leftMargin()) - fixed(frame.rightMargin()) - 2 * fixed(frame.border() + frame.padding());
}

void SourceTextDocumentLayout::readBlock(const QTextBlock& block, Block& info)
{
    // Read once per format: a long text has a hundred thousand paragraphs and a handful of formats.
    auto measure = m_blockFormats.constFind(block.blockFormatIndex());
    if (measure == m_blockFormats.cend()) {
        const QTextBlockFormat format = block.blockFormat();
        measure = m_blockFormats.insert(block.blockFormatIndex(),
                                        {format.topMargin(), format.bottomMargin(), format.lineHeight(0, 1),
                                         format.boolProperty(emptyLinesProperty)});
    }
    info.length = std::max(0, block.length() - 1);
    info.topMargin = measure->topMargin;
    info.bottomMargin = measure->bottomMargin;
    info.lineSpacing = measure->lineSpacing;
    info.emptyLines = measure->emptyLines;
    info.visible = block.isVisible();
    // The paragraph's font is its first piece's (an empty one has its own format's).
    const QTextBlock::iterator first = block.begin();
    const int formatIndex = first.atEnd() ? block.charFormatIndex() : first.fragment().charFormatIndex();
    auto key = m_fontKeys.constFind(formatIndex);
    if (key == m_fontKeys.cend()) {
        const QFontMetricsF metrics(first.atEnd() ? block.charFormat().font() : first.fragment().charFormat().font());
        FontMeasure measure;
        measure.averageCharWidth = std::max<qreal>(1, metrics.averageCharWidth());
        measure.lineAdvance = fixed(std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading())));
        key = m_fontKeys.insert(formatIndex, int(m_fonts.size()));
        m_fonts.append(measure);
    }
    info.fontKey = *key;
}

qint64 SourceTextDocumentLayout::estimatedHeight(const Block& info) const
{
    return estimatedHeight(info, std::max<qreal>(1, real(contentWidth())));
}

qint64 SourceTextDocumentLayout::estimatedHeight(const Block& info, qreal width) const
{
    if (!info.visible)
        return 0;
    const FontMeasure& font = m_fonts.at(info.fontKey);
    if (info.emptyLines) {
        const qint64 lines = info.length + 1;
        return lines * (font.lineAdvance + fixed(info.lineSpacing))
               + (lines - 1) * fixed(std::max(info.topMargin, info.bottomMargin));
    }
    const qint64 lines = std::max<qint64>(1, qint64(std::ceil(info.length * font.averageCharWidth / width)));
    return lines * (font.lineAdvance + fixed(info.lineSpacing));
}

qint64 SourceTextDocumentLayout::gapBefore(qsizetype index) const
{
    if (index <= 0)
        return 0;
    return fixed(std::max(m_blocks.at(index).topMargin, m_blocks.at(index - 1).bottomMargin));
}

void SourceTextDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    const int count = m_document->blockCount();
    const bool widthOnly = from == 0 && charsRemoved == 0 && charsAdded == m_document->characterCount()
                           && count == m_blocks.size() && pageWidth() != m_width;
    m_width = pageWidth();
    if (widthOnly) {
        m_scanFrom = 0;
        reestimateAll();
    } else {
        const QTextBlock first = m_document->findBlock(from);
        const QTextBlock last = m_document->findBlock(std::max(from, from + charsAdded - 1));
        const int firstNumber = first.isValid() ? first.blockNumber() : 0;
        const int lastNumber = last.isValid() ? last.blockNumber() : count - 1;
        const int added = std::max(0, lastNumber - firstNumber + 1);
        const int removed = std::clamp(added - (count - int(m_blocks.size())), 0, int(m_blocks.size()) - firstNumber);
        m_scanFrom = std::min<qsizetype>(m_scanFrom, firstNumber);
        for (int i = firstNumber; i < firstNumber + removed; ++i)
            m_laidOut -= m_blocks.at(i).laidOut || m_blocks.at(i).measured ? 1 : 0;
        m_blocks.remove(firstNumber, removed);
        m_blocks.insert(firstNumber, added, Block{});
        m_heights.replace(firstNumber, removed, added);
        // The paragraph before may have changed its bottom margin (a piece joined to the next).
        const int from = std::max(0, firstNumber - 1);
        const qreal width = std::max<qreal>(1, real(contentWidth()));
        QTextBlock block = m_document->findBlockByNumber(from);
        for (int i = from; i < firstNumber + added && block.isValid(); ++i, block = block.next()) {
            Block& info = m_blocks[i];
            const bool changed = i >= firstNumber;
            if (changed) {
                block.clearLayout();
                info = Block{};
            }
            readBlock(block, info);
            if (changed)
                m_heights.setHeight(i, estimatedHeight(info, width));
        }
        for (int i = from; i <= std::min(count - 1, firstNumber + added); ++i)
            m_heights.setGap(i, gapBefore(i));
    }
    if (!m_document->pageSize().isNull() && m_document->characterCount() <= wholeLayoutLength) {
        for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
            ensureLaidOut(block);
    }
    reportSize();
    emit update(QRectF(0, 0, qreal(INT_MAX), qreal(INT_MAX)));
}

void SourceTextDocumentLayout::reestimateAll()
{
    // Millions of paragraphs in a text of empty lines: the width is read once, the heights are
    // summed once after all are set, and a paragraph's lines at the old width stay until it is laid
    // out again (which begins its layout afresh), instead of being freed one by one here.
    const qreal width = std::max<qreal>(1, real(contentWidth()));
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        Block& info = m_blocks[i];
        info.laidOut = false;
        info.measured = false;
        m_heights.setHeightUnsummed(i, estimatedHeight(info, width));
    }
    m_laidOut = 0;
}

qint64 SourceTextDocumentLayout::layOutBlock(const QTextBlock& block, QTextLayout* layout) const
{
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();
    QTextOption option = m_document->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = m_document->defaultTextOption().alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(visualAlignment(direction, alignment));
    if (format.nonBreakableLines() || pageWidth() < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    const bool wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    const qint64 indent = fixed(format.indent() * m_document->indentWidth());
    const qint64 leftMargin = fixed(format.leftMargin()) + (direction == Qt::RightToLeft ? 0 : indent);
    const qint64 rightMargin = fixed(format.rightMargin()) + (direction == Qt::RightToLeft ? indent : 0);
    const qint64 left = leftMargin;
    const qint64 right = contentWidth() - rightMargin;
    // Each line of a paragraph of empty lines stands as an empty paragraph would: the gap between.
    const qint64 lineGap = format.boolProperty(emptyLinesProperty)
                               ? fixed(std::max(format.topMargin(), format.bottomMargin()))
                               : 0;
    qint64 y = 0;
    qint64 bottom = 0;
    bool firstLine = true;
    layout->beginLayout();
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        if (!firstLine)
            y += lineGap;
        line.setLeadingIncluded(true);
        qint64 lineLeft = left;
        qint64 lineRight = right;
        if (firstLine) {
            const qint64 textIndent = fixed(format.textIndent());
            if (direction == Qt::LeftToRight)
                lineLeft += textIndent;
            else
                lineRight -= textIndent;
            firstLine = false;
        }
        line.setLineWidth(real(lineRight - lineLeft));
        if (fixed(line.naturalTextWidth()) > lineRight - lineLeft) {
            // What does not fit even so goes anywhere, as Qt's layout does it.
            if (wordOrAnywhere) {
                option.setWrapMode(QTextOption::WrapAnywhere);
                layout->setTextOption(option);
            }
            line.setLineWidth(std::max(line.naturalTextWidth(), real(lineRight - lineLeft)));
            if (wordOrAnywhere) {
                option.setWrapMode(QTextOption::WordWrap);
                layout->setTextOption(option);
            }
        }
        const qreal rawHeight = std::ceil(line.ascent() + line.descent() + line.leading());
        const qint64 lineHeight = fixed(format.lineHeight(rawHeight, 1));
        const qint64 lineBottom = fixed(format.lineHeight(line.height(), 1));
        qint64 adjustment = 0;
        if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
            adjustment = fixed(line.ascent() + std::max<qreal>(line.leading(), 0)) - (lineHeight * 4) / 5;
        else if (format.lineHeightType() == QTextBlockFormat::MinimumHeight)
            adjustment = fixed(line.height()) - lineHeight;
        line.setPosition(QPointF(real(lineLeft), real(y - adjustment)));
        bottom = y + lineBottom;
        y += lineHeight;
    }
    layout->endLayout();
    return std::max(y, bottom);
}

bool SourceTextDocumentLayout::ensureLaidOut(const QTextBlock& block) const
{
    const int number = block.blockNumber();
    if (number < 0 || number >= m_blocks.size() || m_blocks.at(number).laidOut || m_document->pageSize().isNull())
        return false;
    // A paragraph out of sight takes no room and has no lines.
    qint64 height = 0;
    if (block.isVisible()) {
        block.layout()->setCacheEnabled(true);
        height = layOutBlock(block, block.layout());
        keepGlyphs(number, block.length());
    }
    Block& info = m_blocks[number];
    if (!info.measured)
        ++m_laidOut;
    info.laidOut = true;
    const bool changed = height != m_heights.height(number);
    m_heights.setHeight(number, height);
    if (changed)
        scheduleSizeReport();
    return changed;
}

void SourceTextDocumentLayout::measure(const QTextBlock& block) const
{
    const int number = block.blockNumber();
    if (number < 0 || number >= m_blocks.size() || m_blocks.at(number).laidOut || m_blocks.at(number).measured
        || m_document->pageSize().isNull())
        return;
    // Laid out apart and let go: only the height stays. The paragraph's own layout (a few hundred
    // bytes with its lines, kept until the document goes) is made when it is drawn or hit.
    qint64 height = 0;
    if (block.isVisible()) {
        QTextLayout apart(block);
        height = layOutBlock(block, &apart);
    }
    Block& info = m_blocks[number];
    info.measured = true;
    ++m_laidOut;
    if (height != m_heights.height(number)) {
        m_heights.setHeight(number, height);
        scheduleSizeReport();
    }
}

void SourceTextDocumentLayout::keepGlyphs(int blockNumber, qsizetype length) const
{
    m_glyphsKept.append({blockNumber, length});
    m_glyphsKeptLength += length;
    while (m_glyphsKeptLength > cachedGlyphsLength && m_glyphsKept.size() > 1) {
        const auto [oldest, oldestLength] = m_glyphsKept.takeFirst();
        m_glyphsKeptLength -= oldestLength;
        m_glyphsToRelease.append(oldest);
    }
    if (!m_glyphsToRelease.isEmpty() && !m_glyphRelease.isActive())
        m_glyphRelease.start();
}

void SourceTextDocumentLayout::releaseGlyphs(const QElapsedTimer& spent, int budgetMs)
{
    while (!m_glyphsToRelease.isEmpty() && spent.elapsed() < budgetMs) {
        const int number = m_glyphsToRelease.takeFirst();
        // Kept again since (drawn once more), or laid out anew already: nothing to let go.
        const bool keptAgain = std::any_of(m_glyphsKept.cbegin(), m_glyphsKept.cend(),
                                           [number](const auto& kept) { return kept.first == number; });
        const QTextBlock block = m_document->findBlockByNumber(number);
        if (keptAgain || !block.isValid() || number >= m_blocks.size() || !m_blocks.at(number).laidOut
            || !block.layout()->cacheEnabled())
            continue;
        // Laid out again without keeping them: the text layout lets its glyphs go at its end.
        QTextLayout* layout = block.layout();
        layout->setCacheEnabled(false);
        layOutBlock(block, layout);
    }
    if (m_glyphsToRelease.isEmpty())
        m_glyphRelease.stop();
}

void SourceTextDocumentLayout::placeLayout(const QTextBlock& block) const
{
    const QTextFrameFormat frame = m_document->rootFrame()->frameFormat();
    const qreal x = real(fixed(frame.leftMargin()) + fixed(frame.border() + frame.padding()));
    block.layout()->setPosition(QPointF(x, blockTop(block.blockNumber())));
}

void SourceTextDocumentLayout::scheduleSizeReport() const
{
    if (!m_sizeReport.isActive())
        m_sizeReport.start();
}

void SourceTextDocumentLayout::layOutAhead(int budgetMs)
{
    if (m_document->pageSize().isNull() || isLaidOut())
        return;
    QElapsedTimer spent;
    spent.start();
    // Glyphs to let go first, within the same budget: a turn that spent it on them lays out nothing.
    if (!m_glyphsToRelease.isEmpty()) {
        releaseGlyphs(spent, budgetMs);
        if (spent.elapsed() >= budgetMs)
            return;
    }
    // The paragraphs in order from the first not laid out: those above what the view shows first.
    qsizetype i = std::min(m_scanFrom, m_blocks.size());
    QTextBlock block = m_document->findBlockByNumber(int(i));
    do {
        for (; block.isValid() && i < m_blocks.size() && (m_blocks.at(i).laidOut || m_blocks.at(i).measured);
             block = block.next(), ++i) {
        }
        m_scanFrom = i;
        if (!block.isValid())
            break;
        Block& info = m_blocks[i];
        if ((info.length > 0 && !info.emptyLines) || !info.visible) {
            measure(block);
            continue;
        }
        const quint64 lines = info.emptyLines ? quint64(uint(block.begin().fragment().charFormatIndex())) << 32 | uint(info.length)
                                              : 0;
        const std::pair key(quint64(uint(block.blockFormatIndex())) << 32 | uint(block.charFormatIndex()), lines);
        const auto known = m_emptyHeights.constFind(key);
        if (known == m_emptyHeights.cend()) {
            measure(block);
            m_emptyHeights.insert(key, m_heights.height(i));
            continue;
        }
        info.measured = true;
        ++m_laidOut;
        if (*known != m_heights.height(i)) {
            m_heights.setHeight(i, *known);
            scheduleSizeReport();
        }
    } while (spent.elapsed() < budgetMs);
    reportSize();
}

void SourceTextDocumentLayout::layOutAbove(int blockNumber, qreal height)
{
    if (m_document->pageSize().isNull())
        return;
    QTextBlock block = m_document->findBlockByNumber(blockNumber);
    if (!block.isValid())
        return;
    bool changed = ensureLaidOut(block);
    // From its top up: the paragraphs before it, each with the gap after it.
    const qint64 reach = fixed(height);
    qint64 covered = m_heights.gap(blockNumber);
    for (block = block.previous(); block.isValid() && covered < reach; block = block.previous()) {
        changed = ensureLaidOut(block) || changed;
        covered += m_heights.height(block.blockNumber()) + m_heights.gap(block.blockNumber());
    }
    if (changed)
        reportSize();
}

void SourceTextDocumentLayout::reportSize()
{
    m_sizeReport.stop();
    const QSizeF size = documentSize();
    if (size != m_reportedSize) {
        m_reportedSize = size;
        emit documentSizeChanged(size);
    }
}

int SourceTextDocumentLayout::blockNumberAt(qreal y) const
{
    const QTextFrameFormat frame = m_document->rootFrame()->frameFormat();
    return int(m_heights.indexAt(fixed(y) - fixed(frame.topMargin()) - fixed(frame.border() + frame.padding())));
}

qreal SourceTextDocumentLayout::blockTop(int blockNumber) const
{
    if (blockNumber < 0 || blockNumber >= m_blocks.size())
        return 0;
    const QTextFrameFormat frame = m_document->rootFrame()->frameFormat();
    return real(fixed(frame.topMargin()) + fixed(frame.border() + frame.padding()) + m_heights.top(blockNumber));
}

QSizeF SourceTextDocumentLayout::documentSize() const
{
    if (m_document->pageSize().isNull())
        return {};
    const QTextFrameFormat frame = m_document->rootFrame()->frameFormat();
    const qint64 edges = 2 * fixed(frame.border() + frame.padding());
    return {std::max<qreal>(0, pageWidth()),
            real(fixed(frame.topMargin()) + m_heights.total() + fixed(frame.bottomMargin()) + edges)};
}

QRectF SourceTextDocumentLayout::frameBoundingRect(QTextFrame* frame) const
{
    if (frame != m_document->rootFrame())
        return {};
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF SourceTextDocumentLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (m_document->pageSize().isNull() || !block.isValid() || !block.isVisible())
        return {};
    ensureLaidOut(block);
    placeLayout(block);
    const QTextLayout* layout = block.layout();
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position());
    return rect;
}

int SourceTextDocumentLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    if (m_document->pageSize().isNull() || m_blocks.isEmpty())
        return accuracy == Qt::ExactHit ? -1 : 0;
    const int lastPosition = m_document->rootFrame()->lastPosition();
    QTextBlock block = m_document->findBlockByNumber(blockNumberAt(point.y()));
    // Paragraphs out of sight take no room: the one shown after them (or before, at the end).
    const QTextBlock found = block;
    while (block.isValid() && !block.isVisible())
        block = block.next();
    if (!block.isValid())
        for (block = found; block.isValid() && !block.isVisible();)
            block = block.previous();
    if (!block.isValid())
        return accuracy == Qt::ExactHit ? -1 : 0;
    ensureLaidOut(block);
    placeLayout(block);
    const QTextLayout* layout = block.layout();
    const QRectF text = layout->boundingRect().translated(layout->position());
    // As Qt's layout answers: above a paragraph's text is its start, below it the next one's.
    if (point.y() < text.top())
        return accuracy == Qt::ExactHit ? -1 : std::clamp(block.position(), 0, lastPosition);
    if (point.y() > text.bottom())
        return accuracy == Qt::ExactHit ? -1 : std::clamp(block.position() + block.length(), 0, lastPosition);
    const QPointF at = point - layout->position();
    // A line of a paragraph of empty lines is an empty paragraph: down to the bottom of the box its
    // line makes (the line's height rounded up, edge included, as Qt's layout takes a paragraph's
    // box) it is its own, only below that the next one's.
    const bool emptyLines = block.blockFormat().boolProperty(emptyLinesProperty);
    bool exact = false;
    int offset = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const QRectF rect = line.naturalTextRect();
        if (rect.top() > at.y()) {
            offset = std::min(offset, line.textStart());
        } else if (rect.bottom() <= at.y()) {
            const bool inItsBox = emptyLines && at.y() <= line.y() + line.height();
            offset = std::max(offset, line.textStart() + (inItsBox ? 0 : line.textLength()));
        } else {
            exact = rect.left() <= at.x() && rect.right() >= at.x();
            offset = line.xToCursor(at.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                     : QTextLine::CursorBetweenCharacters);
            break;
        }
    }
    if (accuracy == Qt::ExactHit && !exact)
        return -1;
    return std::clamp(block.position() + offset, 0, lastPosition);
}

void SourceTextDocumentLayout::drawEmptyLineEnds(QPainter* painter, const QTextBlock& block,
                                                 const QList<Selection>& selections, const QRectF& clip) const
{
    // Where a selection passes the end of an empty paragraph, the text layout marks it with a bar
    // a quarter of the line's height wide; here each line but the last stands for such a paragraph
    // (the layout marks the last one itself, as the end of this paragraph).
    const QTextLayout* layout = block.layout();
    const int position = block.position();
    const int length = block.length();
    for (const Selection& selection : selections) {
        const int start = selection.cursor.selectionStart() - position;
        const int end = selection.cursor.selectionEnd() - position;
        if (start >= length || end <= 0 || end <= start || onlyBackground(selection.format)
            || selection.format.boolProperty(QTextFormat::FullWidthSelection))
            continue;
        QPainterPath region;
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (start > line.textStart() || end <= line.textStart())
                continue;
            QRectF lineRect = line.naturalTextRect().translated(layout->position());
            lineRect.setBottom(std::ceil(lineRect.bottom()));
            const QRectF mark(lineRect.right(), lineRect.top(), lineRect.height() / 4, lineRect.height());
            region.addRect(clip.isValid() ? mark & clip : mark);
        }
        if (region.isEmpty())
            continue;
        painter->save();
        painter->setPen(selection.format.penProperty(QTextFormat::OutlinePen));
        painter->setBrush(selection.format.brushProperty(QTextFormat::BackgroundBrush));
        painter->drawPath(region);
        painter->restore();
    }
}

void SourceTextDocumentLayout::draw(QPainter* painter, const PaintContext& context)
{
    if (m_document->pageSize().isNull() || m_blocks.isEmpty())
        return;
    const QTextFrameFormat frame = m_document->rootFrame()->frameFormat();
    const QSizeF size = documentSize();
    const QRectF frameRect = QRectF(QPointF(0, 0), size).adjusted(frame.leftMargin(), 0, -frame.rightMargin(), 0);
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), size);
    const QRectF textClip = clip & frameRect;
    for (QTextBlock block = m_document->findBlockByNumber(blockNumberAt(clip.top())); block.isValid();
         block = block.next()) {
        // Laid out first: its top stays, and its height places the next one.
        ensureLaidOut(block);
        placeLayout(block);
        const QTextLayout* layout = block.layout();
        const QRectF rect = layout->boundingRect().translated(layout->position());
        if (rect.top() > clip.bottom())
            break;
        if (!block.isVisible() || rect.bottom() < clip.top())
            continue;
        const QTextBlockFormat format = block.blockFormat();
        if (const QBrush background = format.background(); background.style() != Qt::NoBrush) {
            painter->save();
            painter->setBrushOrigin(rect.topLeft());
            painter->fillRect(rect, background);
            painter->restore();
        }
        const int position = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection& selection : context.selections) {
            const int start = selection.cursor.selectionStart() - position;
            const int end = selection.cursor.selectionEnd() - position;
            if (start < length && end > 0 && end > start) {
                if (onlyBackground(selection.format)) {
                    // Filled under the text, each line's part of it.
                    const QBrush brush = selection.format.background();
                    for (int i = 0; i < layout->lineCount(); ++i) {
                        const QTextLine line = layout->lineAt(i);
                        const int from = std::max(start, line.textStart());
                        const int to = std::min(end, line.textStart() + line.textLength());
                        if (to <= from)
                            continue;
                        const qreal x1 = line.cursorToX(from);
                        const qreal x2 = line.cursorToX(to);
                        const QRectF part(layout->position().x() + std::min(x1, x2), layout->position().y() + line.y(),
                                          std::abs(x2 - x1), line.height());
                        painter->fillRect(part & textClip, brush);
                    }
                    continue;
                }
                selections.append({start, end - start, selection.format});
            } else if (!selection.cursor.hasSelection() && selection.format.hasProperty(QTextFormat::FullWidthSelection)
                       && block.contains(selection.cursor.position())) {
                const QTextLine line = layout->lineForTextPosition(selection.cursor.position() - position);
                QTextLayout::FormatRange range{line.textStart(), line.textLength(), selection.format};
                if (range.start + range.length == length - 1)
                    ++range.length; // the line break with it
                selections.append(range);
            }
        }
        if (format.boolProperty(emptyLinesProperty))
            drawEmptyLineEnds(painter, block, context.selections, textClip);
        const QPen pen = painter->pen();
        painter->setPen(context.palette.color(QPalette::Text));
        layout->draw(painter, QPointF(0, 0), selections, textClip);
        if (context.cursorPosition >= position && context.cursorPosition < position + length)
            layout->drawCursor(painter, QPointF(0, 0), context.cursorPosition - position, m_cursorWidth);
        painter->setPen(pen);
    }
}

} // namespace tovan
