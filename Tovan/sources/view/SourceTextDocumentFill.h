#pragma once

#include "contracts/sources/SourceKind.h"
#include "contracts/sources/SourceReaderContent.h"
#include "sources/model/SourceTextLayout.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextDocument>

#include <array>
#include <limits>
#include <optional>

namespace tovan {

// An empty document as the text reader shows one: its margins, no undo.
QTextDocument* makeReaderDocument(QObject* parent);

// Builds the text reader's document from its sections a bounded piece at a time: labels, bodies
// with their line styles, web addresses and marks, and the separators, in the order the document
// holds them. A body goes in by whole lines (a line longer than what is left of the piece goes in
// whole), so every piece is formatted exactly as the whole body would be, and the layout breaks of
// what is in so far are known: positions before the end of what is in map both ways.
class SourceTextDocumentFill {
public:
    // Empty lines in a row go into the document as paragraphs of up to this many lines each (line
    // separators inside one paragraph, which its layout shows as so many empty paragraphs): a
    // paragraph of the document costs about a hundred bytes, and a text of millions of empty lines
    // would hold more memory than the rest of the program.
    static constexpr qsizetype emptyLinesPerParagraph = 512;

    // `doc` is empty; `breaks` is cleared and then filled as bodies go in. Both outlive the fill.
    // Past `bodyLimit` units of the bodies the text is cut there (the document ends with it). With
    // `emptyLinesTogether` at 1, every empty line is a paragraph of its own (as Qt's own layout
    // shows a text).
    SourceTextDocumentFill(QTextDocument* doc, const QList<SourceReaderSection>& sections,
                           const QList<SourceTextSectionSpan>& spans, const QList<sourcetext::DrawnMark>& marks,
                           SourceKind kind, sourcetext::LayoutBreaks* breaks,
                           qsizetype bodyLimit = std::numeric_limits<qsizetype>::max(),
                           qsizetype emptyLinesTogether = emptyLinesPerParagraph);

    // Appends about `budget` more units of text, and at most about `lineBudget` paragraphs (each
    // costs the document a block whatever its length: a text of empty lines is all blocks); true
    // once everything is in.
    bool append(qsizetype budget, qsizetype lineBudget = std::numeric_limits<qsizetype>::max());
    bool isDone() const { return m_cut || m_section >= m_sections.size(); }
    // The text position up to which the document holds the text (all of it once done).
    qsizetype filledTextLength() const;

    // Where a piece's paragraphs of empty lines go: at each offset of `opens` the paragraph there
    // takes the empty-lines format (the one it had is kept), and at each offset of `closes` (just
    // after the paragraph break that ends such a paragraph) the next one gets that format back. A
    // paragraph may run on into the next piece.
    struct EmptyLineEdges {
        QList<qsizetype> opens;
        QList<qsizetype> closes;
    };

private:
    void appendBodyPiece(QTextCursor& cursor, qsizetype end, bool atBlank);
    EmptyLineEdges groupEmptyLines(QString& shown, bool startsLine, bool textGoesOn);

    QPointer<QTextDocument> m_doc;
    QList<SourceReaderSection> m_sections;
    QList<SourceTextSectionSpan> m_spans;
    QList<QList<sourcetext::DrawnMark>> m_marks; // by section
    sourcetext::LayoutBreaks* m_breaks = nullptr;
    qsizetype m_section = 0;
    qsizetype m_offset = 0; // in the current section's text
    bool m_labelIn = false;
    qsizetype m_bodyLimit = 0;
    qsizetype m_bodyIn = 0;
    bool m_cut = false;
    // The piece before ended at a blank inside a line (the line goes on), and that line's style.
    bool m_lineGoesOn = false;
    std::optional<int> m_lineStyle;
    // Empty lines so far in the paragraph of empty lines still open, and its own format.
    qsizetype m_emptyLinesTogether = emptyLinesPerParagraph;
    qsizetype m_emptyLines = 0;
    std::optional<QTextBlockFormat> m_emptyLinesOpen;

    QColor m_label;
    QColor m_link;
    QTextCharFormat m_labelFormat;
    QTextCharFormat m_baseFormat;
    QTextCharFormat m_dataFormat; // laid over lines of data: no OpenType shaping
    QTextCharFormat m_separatorFormat;
    QTextBlockFormat m_labelBlock;
    QTextBlockFormat m_bodyBlock;
    std::array<QTextCharFormat, 4> m_lineFormats; // by line style
    QHash<QList<int>, QTextCharFormat> m_merged;
};

} // namespace tovan
