#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace tovan {

// Formats whose files say where they end, so that a copy received without a length can still be
// told whole.
enum class FileEndMark {
    pdf, // the trailer: "startxref", the cross-reference offset, "%%EOF", then only white space
    zip, // the end-of-central-directory record (Anki decks, Notion exports, DOCX)
};

// The most of a file's end that fileEndsWhole looks at: the longest ZIP comment with the end
// records in front of it.
inline constexpr qint64 fileEndMarkTailBytes = 128 * 1024;

// Whether a file of `fileSize` bytes whose last bytes are `tail` (the whole file, or at least its
// last fileEndMarkTailBytes) ends as a whole file of its format does. A PDF: "%%EOF" within the
// last 1024 bytes with only white space after it, right after "startxref" and an offset that lies
// in the file. A ZIP: an end record whose comment runs exactly to the end and whose central
// directory (through the ZIP64 records when they are there) ends right where those records start.
// A PDF cut after an earlier revision's "%%EOF" fails (more than white space follows it); one cut
// exactly there is a whole older revision, which nothing in the file tells apart.
bool fileEndsWhole(FileEndMark mark, QByteArrayView tail, qint64 fileSize);

// The same for the file at `path` (one this process wrote), read from its end; false when it
// cannot be read.
bool fileAtPathEndsWhole(FileEndMark mark, const QString& path);

} // namespace tovan
