// The whole-body step of every download: any body, coding, framing and format gives a kept file
// or one of the refusals a learner is told, and what is kept holds to its format's rule. An input
// is one byte of how it came (bits 0-2 the coding, bit 3 a length held, bits 4-5 the format), one
// byte of the size of the pieces it came in, then the body.
#include "FuzzSupport.h"

#include "foundation/FileEndMarks.h"
#include "foundation/TovanError.h"
#include "foundation/WholeDownload.h"

#include <optional>

using namespace tovan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const QByteArray codings[] = {"", "identity", "gzip", "deflate", "br", "x-gzip", "gzip, gzip", "DEFLATE"};
    static const std::optional<FileEndMark> formats[] = {std::nullopt, FileEndMark::pdf, FileEndMark::zip, FileEndMark::utf8Text};
    const QByteArray coding = codings[data[0] & 7];
    const bool lengthHeld = data[0] & 8;
    const std::optional<FileEndMark> format = formats[(data[0] >> 4) & 3];
    const qsizetype pieceBytes = 1 + qsizetype(data[1]) * 64;
    const QByteArray body = fuzz::bytesOf(data + 2, size - 2);
    constexpr qint64 maximum = 4 << 20;
    const bool encoded = !coding.isEmpty() && coding != "identity";

    QByteArray kept;
    try {
        kept = download::wholeBody(body, coding, lengthHeld, format, maximum, pieceBytes);
    } catch (const DamagedFileError&) {
        return 0;
    } catch (const UndecodableFileError&) {
        return 0;
    } catch (const TransportError& e) {
        fuzz::check(e.kind() == TransportError::Kind::networkConnectionLost
                        || e.kind() == TransportError::Kind::dataLengthExceedsMaximum,
                    "a refusal no learner is told");
        return 0;
    }
    fuzz::check(kept.size() <= maximum, "kept more than the most a download may be");
    if (!encoded)
        fuzz::check(kept == body, "a body sent as it is, kept otherwise");
    const bool proven = lengthHeld || encoded;
    if (!format)
        fuzz::check(proven, "kept a file of no end of its own that nothing proved whole");
    else if (*format != FileEndMark::pdf || !proven)
        fuzz::check(bytesAreWhole(*format, kept), "kept a file its format does not tell whole");
    return 0;
}
