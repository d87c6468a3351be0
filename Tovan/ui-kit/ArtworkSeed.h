#pragma once

#include <QUuid>
#include <array>
#include <cstdint>

namespace tovan {

// The 16 bytes of an identifier in canonical order (byte 0 = the first two hex digits of its text
// form). The only input of both identity artworks, so a picture never depends on hashing or locale.
std::array<std::uint8_t, 16> artworkSeedBytes(const QUuid& id);

} // namespace tovan
