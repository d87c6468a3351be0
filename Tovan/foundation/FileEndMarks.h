#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QtGlobal>

namespace tovan {

// Formats whose files say where they end, so that a copy received without a length can still be
// told whole.
enum class FileEndMark {
    pdf, // the trailer: "startxref", the cross-reference offset, "%%EOF", then only white space
    zip, // the end-of-central-directory record (Anki decks, Notion exports, DOCX)
    // UTF-8 text (a Markdown guide): valid UTF-8 throughout. Text can end anywhere but inside a
    // character, so its end tells only such a cut; the rest rests on the transfer's end.
    utf8Text,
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

// Whether the file in `device` (open for reading, with random access) is whole as far as its format
// tells: it ends as fileEndsWhole says and, for a ZIP, every entry the central directory lists has
// its local header where the directory says, agreeing with it (name, method, and the CRC and sizes
// unless they follow the data), its data before the directory, and bytes that (stored, or
// inflated when deflated) come to its size and sum to its CRC; UTF-8 text is valid throughout.
bool fileIsWhole(FileEndMark mark, QIODevice& device);
// How a UTF-8 text in `device` stands: valid throughout, valid but for its last character cut
// short, or not UTF-8 (a byte no UTF-8 text holds, an overlong form, a surrogate).
enum class TextState { whole, cutInItsLastCharacter, notUtf8 };
TextState utf8TextState(QIODevice& device);

// The same for bytes in memory.
bool bytesAreWhole(FileEndMark mark, const QByteArray& bytes);
// The same for the file at `path` (one this process wrote); false when it cannot be read.
bool fileAtPathIsWhole(FileEndMark mark, const QString& path);

} // namespace tovan
