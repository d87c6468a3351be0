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
    // `doc` is empty; `breaks` is cleared and then filled as bodies go in. Both outlive the fill.
    // Past `bodyLimit` units of the bodies the text is cut there (the document ends with it).
    SourceTextDocumentFill(QTextDocument* doc, const QList<SourceReaderSection>& sections,
                           const QList<SourceTextSectionSpan>& spans, const QList<sourcetext::DrawnMark>& marks,
                           SourceKind kind, sourcetext::LayoutBreaks* breaks,
                           qsizetype bodyLimit = std::numeric_limits<qsizetype>::max());

    // Appends about `budget` more units of text, and at most about `lineBudget` paragraphs (each
    // costs the document a block whatever its length: a text of empty lines is all blocks); true
    // once everything is in.
    bool append(qsizetype budget, qsizetype lineBudget = std::numeric_limits<qsizetype>::max());
    bool isDone() const { return m_cut || m_section >= m_sections.size(); }
    // The text position up to which the document holds the text (all of it once done).
    qsizetype filledTextLength() const;

private:
    void appendBodyPiece(QTextCursor& cursor, qsizetype end);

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
