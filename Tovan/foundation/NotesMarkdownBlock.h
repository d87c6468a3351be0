#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace tovan {

// One block of the notes Markdown: no nesting, no headings, no tables.
struct NotesMarkdownBlock {
    enum class Kind { paragraph, unordered, ordered, blockquote, code };

    Kind kind = Kind::paragraph;
    QString text;      // paragraph, blockquote, code
    QStringList items; // unordered, ordered
    qint64 start = 1;  // ordered: the number of the first item
    // Read by a parser that keeps only the first part of a long text (as much as a view shows): the
    // units the text has whole (-1: kept whole), and the same for each item (empty: all whole).
    qsizetype wholeLength = -1;
    QList<qsizetype> wholeItemLengths;

    static NotesMarkdownBlock paragraph(const QString& text) { return {Kind::paragraph, text, {}, 1, -1, {}}; }
    static NotesMarkdownBlock unordered(const QStringList& items) { return {Kind::unordered, {}, items, 1, -1, {}}; }
    static NotesMarkdownBlock ordered(const QStringList& items, qint64 start) { return {Kind::ordered, {}, items, start, -1, {}}; }
    static NotesMarkdownBlock blockquote(const QString& text) { return {Kind::blockquote, text, {}, 1, -1, {}}; }
    static NotesMarkdownBlock code(const QString& text) { return {Kind::code, text, {}, 1, -1, {}}; }

    // Same case and payload; `start` counts for ordered lists only.
    bool operator==(const NotesMarkdownBlock& other) const;
};

QString toString(NotesMarkdownBlock::Kind kind);

namespace notesMarkdown {

// The blocks of a Markdown text, in order. Never fails; blank text gives no blocks.
QList<NotesMarkdownBlock> parseBlocks(const QString& markdown);

// "12. text" or "3) text" (the line already trimmed) as (number, text); nothing when the line is no
// numbered item or its number does not fit a signed 64-bit integer.
std::optional<std::pair<qint64, QString>> parseOrderedItem(const QString& trimmedLine);

// The text split at line breaks: CR LF is one break; a lone CR or LF, VT, FF, NEL, LS and PS each
// one more.
QStringList splitLines(const QString& text);

// Removes "<…>" spans inside one line (tags never reach across lines), outside its code spans.
QString removeTags(const QString& line);

// The label drawn for item `index` of an ordered list starting at `start` ("3."); exact for any start.
QString orderedItemLabel(qint64 start, qsizetype index);

} // namespace notesMarkdown

// The blocks of a text that grows at its end, as a streamed answer does: each call gives what
// parseBlocks gives for the whole text, but when the text goes on from the one before, only the
// lines from the last one whose break had not arrived are read again, and the blocks that had been
// closed before stay as they were. Any other text is read from its start.
class NotesMarkdownIncrementalParser {
public:
    // With `keptLength`, a paragraph's, quote's, code block's or item's text is kept to about its
    // first `keptLength` units, its whole length noted (what a view shows of it is cut shorter
    // still): a megabyte of one paragraph is read without being joined, or copied, whole.
    explicit NotesMarkdownIncrementalParser(qsizetype keptLength = std::numeric_limits<qsizetype>::max());
    ~NotesMarkdownIncrementalParser();
    NotesMarkdownIncrementalParser(const NotesMarkdownIncrementalParser&) = delete;
    NotesMarkdownIncrementalParser& operator=(const NotesMarkdownIncrementalParser&) = delete;

    // Valid until the next call.
    const QList<NotesMarkdownBlock>& parse(const QString& markdown);
    // How many leading blocks of the last result are known to be those of the result before.
    qsizetype unchangedBlocks() const { return m_unchanged; }
    void clear();

private:
    struct State;
    qsizetype m_keptLength;
    std::unique_ptr<State> m_state;
    QString m_text;             // the text last read
    qsizetype m_readTo = 0;     // where its first line not read for good starts
    qsizetype m_scannedTo = 0;  // no line break between m_readTo and here
    qsizetype m_finalBlocks = 0;
    QList<NotesMarkdownBlock> m_blocks;
    qsizetype m_unchanged = 0;
};

// One thing the Markdown renderer draws: a block, or a note saying what was cut for the screen
// just before it.
struct NotesMarkdownShownItem {
    std::optional<NotesMarkdownBlock> block; // none: a cut notice
    QString notice;

    bool operator==(const NotesMarkdownShownItem& other) const
    {
        return block == other.block && notice == other.notice;
    }
};

namespace notesMarkdown {

// The most of one paragraph, quote, list item or code block a view lays out: each is one text view,
// laid out whole on the interface thread when it comes near the screen, so a megabyte of one
// paragraph (data with no blank, a generated run of emphasis) would hold the window for seconds.
// Any number of blocks and items is shown: the view makes only those near the screen.
inline constexpr qsizetype shownTextLength = 3000;
// What a parser for the view keeps of each text: enough to cut it as the whole would be cut.
inline constexpr qsizetype shownKeptLength = shownTextLength + 2;

// The blocks as drawn: every block and item, a text longer than shownTextLength cut and followed by
// its notice. The Markdown text itself stays whole wherever it is kept; only what is drawn is cut.
// Blocks read with a kept length (shownKeptLength at least) are cut the same, their notices giving
// the whole lengths.
QList<NotesMarkdownShownItem> shownItems(const QList<NotesMarkdownBlock>& blocks);

// Where a text of more than `limit` units is cut: after its last white space in the limit's last
// tenth, else at the limit (never inside a surrogate pair).
qsizetype cutLength(const QString& text, qsizetype limit);

} // namespace notesMarkdown

} // namespace tovan
