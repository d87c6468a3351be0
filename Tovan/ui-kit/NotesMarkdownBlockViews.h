#pragma once

#include "foundation/NotesMarkdownBlock.h"
#include "ui-kit/TovanPalette.h"

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace tovan {

// The views of the Markdown renderer's blocks, shared by the stack that makes every block and the
// column that makes only those near the screen, so both draw a block alike.
namespace notesMarkdownViews {

struct Look {
    QFont font;
    QColor text;
    QColor tertiary;
    QColor link;
    QColor secondary;
    QColor quoteAccent;
    bool dark = false;

    static Look of(ColorScheme scheme, bool usesPrimaryText, const QFont& font);
    bool operator==(const Look& other) const = default;
};

// Space between blocks, and between the items of one list.
inline constexpr int blockSpacing = 8;
inline constexpr int itemSpacing = 5;

// A paragraph, a whole list, a quote or a code block.
QWidget* blockView(const NotesMarkdownBlock& block, const Look& look, QWidget* parent);
// Item `index` of a list alone, as it stands in the list's own view: the marker, then the text.
QWidget* listItemView(const NotesMarkdownBlock& list, qsizetype index, const Look& look, QWidget* parent);
// What was cut for the screen, under the part shown.
QLabel* cutNotice(const QString& text, const Look& look, QWidget* parent);

// The text a screen reader or a copy of the whole takes from one block, as drawn.
QString plainText(const NotesMarkdownBlock& block);

} // namespace notesMarkdownViews

} // namespace tovan
