#pragma once

#include "foundation/Crc32.h"

#include <QByteArray>

namespace tovan::test {

// `body` as gzip writes it: a header, the deflated bytes, their CRC-32 and length.
inline QByteArray gzipped(const QByteArray& body)
{
    const QByteArray zlib = qCompress(body).sliced(4); // the zlib stream: a 2-byte head, 4-byte tail
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += zlib.sliced(2).chopped(4);
    for (const quint32 value : {crc32::of(body), quint32(body.size())})
        for (int i = 0; i < 4; ++i)
            out += char((value >> (8 * i)) & 0xFF);
    return out;
}

} // namespace tovan::test
