#include "foundation/Crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tovan::crc32 {

// zlib's, which the downloads' decoding already links: several times faster than a byte-wise table
// over the tens of megabytes of a deck's stored entries.
quint32 update(quint32 running, QByteArrayView bytes)
{
    uLong crc = running;
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    qsizetype left = bytes.size();
    while (left > 0) {
        const uInt piece = uInt(std::min<qsizetype>(left, std::numeric_limits<uInt>::max()));
        crc = ::crc32(crc, data, piece);
        data += piece;
        left -= piece;
    }
    return quint32(crc);
}

} // namespace tovan::crc32
