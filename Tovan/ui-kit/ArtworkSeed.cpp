/*
 * Copies an identifier's RFC 4122 bytes into a fixed-size array; positions without a source byte
 * stay zero.
 */
#include "ui-kit/ArtworkSeed.h"

namespace tovan {

std::array<std::uint8_t, 16> artworkSeedBytes(const QUuid& id)
{
    const QByteArray bytes = id.toRfc4122();
    std::array<std::uint8_t, 16> seed{};
    for (int i = 0; i < 16 && i < bytes.size(); ++i)
        seed[std::size_t(i)] = std::uint8_t(bytes[i]);
    return seed;
}

} // namespace tovan
