#include "foundation/ContentDecoder.h"

#include "foundation/TovanError.h"

#include <zlib.h>

namespace tovan {

namespace {
// Qt's own limits for a decoded body: past the threshold, the ratio.
constexpr qint64 decodedRatioThreshold = 10 * 1024 * 1024;
constexpr qint64 largestDecodedRatio = 40;
constexpr qsizetype decodedPieceBytes = 64 * 1024;
} // namespace

struct ContentDecoder::Stream {
    z_stream z{};
};

std::unique_ptr<ContentDecoder> ContentDecoder::forCoding(const QByteArray& contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity")
        return nullptr;
    // gzip with its header and trailer; deflate in its zlib wrapper, as HTTP names it.
    if (coding == "gzip" || coding == "x-gzip")
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(16 + MAX_WBITS));
    if (coding == "deflate")
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(MAX_WBITS));
    throw TransportError(TransportError::Kind::badServerResponse,
                         QStringLiteral("the file came encoded as %1, which Tovan cannot undo")
                             .arg(QString::fromLatin1(coding.left(40))));
}

ContentDecoder::ContentDecoder(int windowBits) : m_stream(std::make_unique<Stream>())
{
    m_initialised = inflateInit2(&m_stream->z, windowBits) == Z_OK;
    m_failed = !m_initialised;
}

ContentDecoder::~ContentDecoder()
{
    if (m_initialised)
        inflateEnd(&m_stream->z);
}

bool ContentDecoder::decode(QByteArrayView piece, QByteArray& out)
{
    if (m_failed)
        return false;
    if (piece.isEmpty())
        return true;
    if (m_ended) {
        // Bytes after the coding's end are no part of the file.
        m_failed = true;
        return false;
    }
    m_in += piece.size();
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = uInt(piece.size());
    while (z.avail_in > 0 && !m_ended) {
        const qsizetype start = out.size();
        out.resize(start + decodedPieceBytes);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
        z.avail_out = uInt(decodedPieceBytes);
        const int status = inflate(&z, Z_NO_FLUSH);
        out.resize(start + (decodedPieceBytes - qsizetype(z.avail_out)));
        m_out += decodedPieceBytes - qsizetype(z.avail_out);
        if (status == Z_STREAM_END) {
            m_ended = true;
        } else if (status == Z_BUF_ERROR) {
            break; // no progress without more input
        } else if (status != Z_OK) {
            m_failed = true;
            return false;
        }
        if ((m_out > decodedRatioThreshold && m_out > largestDecodedRatio * m_in) || pastLimit()) {
            m_failed = true;
            return false;
        }
    }
    // Anything left after the end is not of the file.
    if (m_ended && z.avail_in > 0) {
        m_failed = true;
        return false;
    }
    return true;
}

} // namespace tovan
