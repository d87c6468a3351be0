#pragma once

#include <QByteArrayView>

// A look at a PDF's page tree in its raw bytes, before the PDF engine is given the file: the engine
// walks a tree that loops back on itself (or nests past its own depth limit) for as long as it is
// let, so the helper refuses such a file at once instead of at the open's time limit.
namespace tovan::pdfworker {

inline constexpr int maximumPageTreeDepth = 1024;

// True when the page tree, followed through the file's plain (uncompressed) objects, reaches a
// node from below itself or nests deeper than maximumPageTreeDepth. A tree that cannot be
// followed (objects kept in compressed streams, a damaged file) is left to the engine: false.
bool pageTreeIsUnreadable(QByteArrayView bytes);

} // namespace tovan::pdfworker
