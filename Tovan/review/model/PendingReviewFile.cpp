/*
 * Turns pending ratings into the bytes of a list and its journal, and back, without touching the
 * disk itself. readList gives the entries, and applyJournal then replays the journal over those
 * same entries in line order; the writers at the end produce the forms these two read. A
 * DecodingError is not passed on by either reader but becomes a count, so one bad element or line
 * does not cost the others.
 */
#include "review/model/PendingReviewFile.h"

#include "foundation/Json.h"
#include "foundation/UuidText.h"

#include <QByteArrayView>

#include <optional>

namespace tovan {

PendingReviewEntry PendingReviewEntry::of(const PendingReviewEvent& event)
{
    return {event, event.encode().toSortedKeysJson()};
}

namespace pendingreviewfile {

namespace pendingreviewfile_detail {
namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the JSON value starting at `at` ends (one past it), or none when the bytes end first.
// Only strings and nesting are followed: what lies between is judged by the decoder.
std::optional<qsizetype> valueEnd(QByteArrayView bytes, qsizetype at)
{
    int depth = 0;
    bool inString = false;
    // For {"a":"}"}, starting at 0, the brace inside the string is passed over and the one at
    // index 8 closes the value, giving 9.
    for (qsizetype i = at; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
                if (depth == 0)
                    return i + 1;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return i; // the enclosing array's end
            // Braces and brackets share one depth, so a mismatched pair still closes here and is
            // left for the decoder to refuse.
            if (--depth == 0)
                return i + 1;
        } else if (depth == 0 && (c == ',' || isSpace(c))) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<PendingReviewEntry> decodeEvent(QByteArrayView bytes)
{
    try {
        PendingReviewEvent event = PendingReviewEvent::decode(JsonValueRef::parse(bytes));
        // Keeps a copy of the bytes as they stood in the file, where PendingReviewEntry::of
        // encodes the event anew.
        return PendingReviewEntry{std::move(event), bytes.toByteArray()};
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

void store(QList<PendingReviewEntry>& entries, PendingReviewEntry entry)
{
    // A replaced event moves to the end of the list instead of keeping its old place.
    entries.removeIf([&](const PendingReviewEntry& e) { return e.event.id == entry.event.id; });
    entries.push_back(std::move(entry));
}
} // namespace
} // namespace pendingreviewfile_detail
namespace prf = pendingreviewfile_detail;

Read readList(const QByteArray& bytes)
{
    Read read;
    // Whole and sound, as nearly always: one parse.
    try {
        const JsonValueRef root = JsonValueRef::parse(bytes);
        const QList<JsonValueRef> items = root.array();
        read.entries.reserve(items.size());
        for (const JsonValueRef& item : items)
            read.entries.push_back(PendingReviewEntry::of(PendingReviewEvent::decode(item)));
        return read;
    } catch (const DecodingError&) {
        // The scan below starts again at the first element, so entries decoded before the failure
        // would otherwise appear twice.
        read.entries.clear();
        read.whole = false;
    }
    // Element by element, keeping each that decodes.
    const QByteArrayView view(bytes);
    qsizetype at = 0;
    while (at < view.size() && prf::isSpace(view[at]))
        ++at;
    if (at >= view.size() || view[at] != '[') {
        // Input with no array, empty input included, counts as a single unreadable element.
        read.unreadable = 1;
        return read;
    }
    ++at;
    for (;;) {
        // Commas are skipped like spaces, so a missing or doubled one loses no element.
        while (at < view.size() && (prf::isSpace(view[at]) || view[at] == ','))
            ++at;
        if (at >= view.size() || view[at] == ']')
            break;
        const std::optional<qsizetype> end = prf::valueEnd(view, at);
        if (!end) {
            ++read.unreadable; // cut short
            break;
        }
        if (*end == at) { // a stray closing bracket
            ++read.unreadable;
            // Without this step the scan would find the same bracket for ever.
            ++at;
            continue;
        }
        if (std::optional<PendingReviewEntry> entry = prf::decodeEvent(view.sliced(at, *end - at)))
            read.entries.push_back(std::move(*entry));
        else
            ++read.unreadable;
        at = *end;
    }
    return read;
}

JournalRead applyJournal(const QByteArray& bytes, QList<PendingReviewEntry>& entries)
{
    JournalRead read;
    const QByteArrayView view(bytes);
    qsizetype start = 0;
    while (start < view.size()) {
        const qsizetype end = view.indexOf('\n', start);
        if (end < 0)
            break; // torn: never acknowledged
        const QByteArrayView line = view.sliced(start, end - start);
        start = end + 1;
        // Moved on before the line is judged, so a whole line that does not decode is still within
        // this size.
        read.wholeLinesSize = start;
        if (line.startsWith('+')) {
            if (std::optional<PendingReviewEntry> entry = prf::decodeEvent(line.sliced(1))) {
                prf::store(entries, std::move(*entry));
                continue;
            }
        } else if (line.startsWith('-') && line.size() == 39 && line[1] == '"' && line[38] == '"') {
            // The 39 characters are the minus, two quotes and the 36 of the id, which starts at
            // index 2. Removing an id that no entry has is still a good line, as happens when a
            // journal is replayed.
            if (const std::optional<QUuid> id = uuid::parse(QString::fromLatin1(line.sliced(2, 36)))) {
                entries.removeIf([&](const PendingReviewEntry& e) { return e.event.id == *id; });
                continue;
            }
        }
        // Reached by a line of neither form, an empty one included, and by one whose event or id
        // did not decode.
        ++read.unreadable;
    }
    return read;
}

QByteArray listBytes(const QList<PendingReviewEntry>& entries)
{
    // Two brackets and a comma for each entry, one more than needed: entries of 10 and 20 bytes
    // reserve 34 and fill 33.
    qsizetype size = 2;
    for (const PendingReviewEntry& entry : entries)
        size += entry.json.size() + 1;
    QByteArray out;
    out.reserve(size);
    out.append('[');
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(entries.at(i).json);
    }
    out.append(']');
    return out;
}

QByteArray storedLine(const PendingReviewEntry& entry)
{
    QByteArray line;
    line.reserve(entry.json.size() + 2);
    // applyJournal splits at line ends, so the entry's JSON must not contain a raw one.
    line.append('+').append(entry.json).append('\n');
    return line;
}

QByteArray removedLine(const QUuid& id)
{
    // The id must come to 36 characters, without braces, or applyJournal will not take the line as
    // a removal.
    return "-\"" + uuid::upper(id).toLatin1() + "\"\n";
}

QString journalPath(const QString& listPath) { return listPath + QStringLiteral(".journal"); }

} // namespace pendingreviewfile
} // namespace tovan
