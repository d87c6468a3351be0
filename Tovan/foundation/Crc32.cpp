#include "foundation/Crc32.h"

#include <array>

namespace tovan::crc32 {

namespace {
constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<quint32, 256> crcTable = makeCrcTable();
} // namespace

quint32 update(quint32 running, QByteArrayView bytes)
{
    quint32 c = running ^ 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = crcTable[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace tovan::crc32
