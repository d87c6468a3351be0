#pragma once

#include "sources/model/SourceTextBlockHeights.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QElapsedTimer>
#include <QTimer>

namespace tovan {

// The text reader's document layout: paragraphs placed as Qt's own document layout places them
// (its frame margins, block margins, line heights and wrapping), but a paragraph is laid out only
// when it is drawn, hit or measured, one reached by the background layout is measured and keeps
// no lines (its memory is its height), and one not laid out yet stands at an estimated height (its
// length in the font's average character at the page width).
// So the first screen, a resize and a jump deep into a long text each lay out what is in sight,
// where Qt's layout lays out every paragraph before it first (hundreds of milliseconds in a
// megabyte). The reader's documents hold paragraphs in the root frame only: no tables, frames,
// lists or floats.
class SourceTextDocumentLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)
public:
    explicit SourceTextDocumentLayout(QTextDocument* document);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    int cursorWidth() const { return m_cursorWidth; }
    void setCursorWidth(int width) { m_cursorWidth = width; }

    // Paragraphs whose height at the page width is known (laid out, or empty and measured by another
    // of the same formats), and whether all are.
    qsizetype laidOutCount() const { return m_laidOut; }
    bool isLaidOut() const { return m_laidOut == m_blocks.size(); }
    // Lays out paragraphs not laid out yet, from the first, for about `budgetMs` (one at least).
    void layOutAhead(int budgetMs);
    // Lays out the paragraph of `blockNumber` and those above it for `height` pixels, so that a view
    // scrolled to it shows them where they stay (the paragraphs it shows are laid out as it draws
    // them, which would move one below a paragraph that was only estimated).
    void layOutAbove(int blockNumber, qreal height);
    // Tells the view the document's size now, when paragraphs laid out since changed it (otherwise
    // it hears at the next turn): before a scroll that the old size would cut short.
    void reportSize();
    // The number of the paragraph at `y` and where its top stands, without laying anything out.
    int blockNumberAt(qreal y) const;
    qreal blockTop(int blockNumber) const;

    // A document this long or shorter is laid out whole whenever its width changes, as Qt's
    // layout lays out its first step at once: such a text never stands at estimated heights.
    static constexpr int wholeLayoutLength = 32 * 1024;

    // A paragraph whose format has this property holds only line separators, each the end of an
    // empty line of the text: it is laid out, hit and drawn as so many empty paragraphs in a row
    // (each of its lines as tall as one, the paragraph gap between them, a selection's mark at the
    // end of each), and measured without lines once one like it is known.
    static constexpr int emptyLinesProperty = QTextFormat::UserProperty + 0x5454;

    // Paragraphs laid out to be drawn or hit keep their shaped glyphs, so that painting them again
    // does not shape them anew (a paragraph of thousands of characters takes longer to shape than
    // to draw); those drawn longest ago, past this many units in all, are laid out again without
    // them a few a turn, which lets the glyphs go.
    static constexpr qsizetype cachedGlyphsLength = 128 * 1024;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    struct Block {
        int length = 0;      // units of its text
        int fontKey = 0;     // into m_fonts
        qreal topMargin = 0;
        qreal bottomMargin = 0;
        qreal lineSpacing = 0; // what a LineDistanceHeight format adds to every line
        bool visible = true;
        bool emptyLines = false; // a paragraph of empty lines (emptyLinesProperty)
        bool laidOut = false; // its lines made at the page width
        bool measured = false; // its height known without lines (the background layout's)
    };
    struct FontMeasure {
        qreal averageCharWidth = 0;
        qint64 lineAdvance = 0; // fixed units
    };

    void readBlock(const QTextBlock& block, Block& info);
    qint64 estimatedHeight(const Block& info) const;
    // With the content width read once for many paragraphs.
    qint64 estimatedHeight(const Block& info, qreal width) const;
    qint64 gapBefore(qsizetype index) const;
    // Lays the paragraph out when it is not; true when its height changed.
    bool ensureLaidOut(const QTextBlock& block) const;
    // Its height only, laid out apart (the background layout's way).
    void measure(const QTextBlock& block) const;
    qint64 layOutBlock(const QTextBlock& block, QTextLayout* layout) const;
    void placeLayout(const QTextBlock& block) const;
    void drawEmptyLineEnds(QPainter* painter, const QTextBlock& block, const QList<Selection>& selections,
                           const QRectF& clip) const;
    void reestimateAll();
    void scheduleSizeReport() const;
    qreal pageWidth() const;
    qint64 contentWidth() const;

    QTextDocument* m_document;
    mutable QList<Block> m_blocks;
    mutable SourceTextBlockHeights m_heights;
    mutable qsizetype m_laidOut = 0;
    qsizetype m_scanFrom = 0; // every paragraph before it is laid out
    QHash<int, int> m_fontKeys; // char format index → m_fonts
    QList<FontMeasure> m_fonts;
    struct BlockFormatMeasure {
        qreal topMargin = 0;
        qreal bottomMargin = 0;
        qreal lineSpacing = 0;
        bool emptyLines = false;
    };
    QHash<int, BlockFormatMeasure> m_blockFormats; // block format index → its margins
    // The height of an empty paragraph, or of a paragraph of so many empty lines, by its block and
    // character format indexes (and its lines' format and count): the same at every width, so the
    // background layout gives it to a text's empty lines without making each its lines (a few
    // hundred bytes a paragraph, kept until the document goes).
    QHash<std::pair<quint64, quint64>, qint64> m_emptyHeights;
    qreal m_width = -1;
    int m_cursorWidth = 1;
    mutable QSizeF m_reportedSize;
    mutable QTimer m_sizeReport;
    void keepGlyphs(int blockNumber, qsizetype length) const;
    void releaseGlyphs(const QElapsedTimer& spent, int budgetMs);
    mutable QList<std::pair<int, qsizetype>> m_glyphsKept; // paragraph and its length, oldest first
    mutable qsizetype m_glyphsKeptLength = 0;
    mutable QList<int> m_glyphsToRelease;
    mutable QTimer m_glyphRelease; // a few milliseconds a turn, while some are to go
};

} // namespace tovan
