/*
 * Checks detached signatures over bytes in memory or over a whole file, and turns Base64 text into
 * keys and signatures of an exact length. The decoded bytes are what a caller hands to verify or
 * verifyFile, and both of those end in verifyBytes, the one place that asks libsodium for a
 * verdict.
 */
#include "platform/updates/UpdateSignature.h"

#include <QFile>

#include <sodium.h>

namespace tovan::updates::signature {

namespace {
bool sodiumReady()
{
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure. The static runs it once, and a failure then holds for the rest of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool isBase64Character(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('/');
}

bool verifyBytes(const unsigned char* data, qint64 size, const QByteArray& signature, const QByteArray& publicKey)
{
    // The libsodium call takes no length for the signature or the key and reads a fixed number of
    // bytes from each, so both sizes must be checked first.
    if (!sodiumReady() || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // An empty message may come with a null pointer, as from verifyFile, so a real address is
    // passed along with the zero length.
    static const unsigned char empty = 0;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       size > 0 ? data : &empty, static_cast<unsigned long long>(size),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}
} // namespace

std::optional<QByteArray> decodeBase64(const QString& text)
{
    // Qt's decoder tolerates missing padding; the key and signature texts must be exact.
    if (text.isEmpty() || text.size() % 4 != 0)
        return std::nullopt;
    // Only the final one or two "=" escape the alphabet check: "QQ==" has its first two characters
    // checked, while "Q===" fails on its second.
    const qsizetype padding = text.endsWith(QLatin1String("==")) ? 2 : text.endsWith(QLatin1Char('=')) ? 1 : 0;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Character(text.at(i)))
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QByteArray> publicKeyFromBase64(const QString& text)
{
    auto bytes = decodeBase64(text);
    if (!bytes || bytes->size() != publicKeyBytes)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> signatureFromBase64(const QString& text)
{
    auto bytes = decodeBase64(text);
    if (!bytes || bytes->size() != signatureBytes)
        return std::nullopt;
    return bytes;
}

bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    return verifyBytes(reinterpret_cast<const unsigned char*>(message.constData()), message.size(), signature,
                       publicKey);
}

bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size == 0)
        return verifyBytes(nullptr, 0, signature, publicKey);
    // Mapping avoids a second copy of a large release in memory.
    uchar* mapped = file.map(0, size);
    if (mapped) {
        const bool ok = verifyBytes(mapped, size, signature, publicKey);
        // The mapped bytes are gone after this, so the verdict is taken first.
        file.unmap(mapped);
        return ok;
    }
    // Without a mapping the file is read whole, and a length other than the size taken earlier
    // counts as a failed read.
    const QByteArray contents = file.readAll();
    if (contents.size() != size)
        return false;
    return verify(contents, signature, publicKey);
}

} // namespace tovan::updates::signature
