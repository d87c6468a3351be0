// Markdown as answers and notes arrive: the blocks, each block's inline runs and the labels of
// numbered lists. Parsing never fails and gives the same blocks each time.
#include "FuzzSupport.h"

#include "foundation/NotesInlineMarkdown.h"
#include "foundation/NotesMarkdownBlock.h"

using namespace tovan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(tovan::fuzz::bytesOf(data, size));
    const QList<NotesMarkdownBlock> blocks = notesMarkdown::parseBlocks(text);
    tovan::fuzz::check(blocks == notesMarkdown::parseBlocks(text), "parsing the same text gave other blocks");
    for (const NotesMarkdownBlock& block : blocks) {
        (void)notesMarkdown::inlineRuns(block.text);
        for (qsizetype i = 0; i < block.items.size(); ++i) {
            (void)notesMarkdown::inlineRuns(block.items.at(i));
            if (block.kind == NotesMarkdownBlock::Kind::ordered)
                tovan::fuzz::check(!notesMarkdown::orderedItemLabel(block.start, i).isEmpty(), "an item without a label");
        }
    }
    return 0;
}
