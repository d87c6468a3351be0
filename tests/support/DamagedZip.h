#pragma once

#include <QByteArray>

namespace tovan::test {

// `zip` with two bytes flipped inside its first entry's data (at least 42 bytes of it, as in every
// fixture under tests/fixtures/exports): its headers stay whole, its bytes no longer sum to its CRC.
inline QByteArray withFirstEntryFlipped(QByteArray zip)
{
    const qsizetype data = 30 + (quint8(zip[26]) | quint8(zip[27]) << 8) + (quint8(zip[28]) | quint8(zip[29]) << 8);
    zip[data + 40] = char(zip[data + 40] ^ 0x5A);
    zip[data + 41] = char(zip[data + 41] ^ 0xA5);
    return zip;
}

} // namespace tovan::test
