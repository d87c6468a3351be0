#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tovan::updates {

// Ed25519 checks of downloaded releases (libsodium). Every function fails closed: anything that
// cannot be decoded, read or checked counts as not verified.
namespace signature {

inline constexpr int publicKeyBytes = 32;
inline constexpr int signatureBytes = 64;

// Standard Base64 with padding and nothing else (no whitespace, no URL alphabet, no missing "=").
std::optional<QByteArray> decodeBase64(const QString& text);
// The public key from its Base64 text: exactly 32 bytes, or nullopt.
std::optional<QByteArray> publicKeyFromBase64(const QString& text);
// A detached signature from its Base64 text: exactly 64 bytes, or nullopt.
std::optional<QByteArray> signatureFromBase64(const QString& text);

// True only when `signature` (64 bytes) is a valid Ed25519 signature of `message` by `publicKey`
// (32 bytes).
bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);
// The same over a file's whole contents; false when the file cannot be read.
bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

} // namespace signature
} // namespace tovan::updates
