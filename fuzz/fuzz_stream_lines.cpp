// The answer-stream line reader and event decoder. The first byte chooses where the rest is cut
// into reads; the lines must not depend on the cuts.
#include "FuzzSupport.h"

#include "backend/RailwayStreamDecoder.h"
#include "backend/RailwayStreamLineReader.h"
#include "foundation/TovanError.h"

#include <QList>

using namespace tovan;

namespace {
// Feeds the bytes to a fresh reader in reads of `step` bytes and collects the lines it hands out.
// Ten bytes with a step of 4 arrive as reads of 4, 4 and 2. The view is copied into `lines`, so a
// kept line does not depend on the reader's buffer.
QList<QByteArray> linesOf(const QByteArray& bytes, int step, bool* overflowed)
{
    RailwayStreamLineReader reader;
    QList<QByteArray> lines;
    const auto onLine = [&](QByteArrayView line) {
        lines.append(line.toByteArray());
        return true;
    };
    bool go = true;
    for (qsizetype at = 0; go && at < bytes.size(); at += step)
        go = reader.feed(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(step, bytes.size() - at)), onLine);
    // `onLine` always asks for more, so a false here is the reader's own stop, and nothing is
    // finished after it.
    if (go)
        reader.finish(onLine);
    *overflowed = reader.overflowed();
    tovan::fuzz::check(reader.pendingSize() <= RailwayStreamLineReader::maximumLineBytes, "pending line above its maximum");
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The step runs from 1 to 17: a first byte of 20 gives 1 + 3 = 4.
    const int step = 1 + data[0] % 17;
    const QByteArray bytes = tovan::fuzz::bytesOf(data + 1, size - 1);
    bool wholeOverflowed = false, cutOverflowed = false;
    const QList<QByteArray> whole = linesOf(bytes, int(std::max<qsizetype>(1, bytes.size())), &wholeOverflowed);
    const QList<QByteArray> cut = linesOf(bytes, step, &cutOverflowed);
    tovan::fuzz::check(wholeOverflowed == cutOverflowed, "overflow depends on the cuts");
    // After an overflow only the two flags have to agree; the lines collected before it are not
    // compared.
    if (!wholeOverflowed)
        tovan::fuzz::check(whole == cut, "lines depend on where the reads were cut");
    for (const QByteArray& line : cut)
        tovan::fuzz::check(!line.contains('\n') && !line.contains('\r'), "a line holds its terminator");

    RailwayStreamDecoder decoder;
    for (const QByteArray& line : cut) {
        try {
            decoder.handleLine(line);
        } catch (const TovanError&) {
            decoder = RailwayStreamDecoder(); // the stream would end here; go on with a fresh one
        }
    }
    return 0;
}
