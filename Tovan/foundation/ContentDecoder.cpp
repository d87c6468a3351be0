#include "foundation/ContentDecoder.h"

#include "foundation/TovanError.h"

#include <zlib.h>

#include <algorithm>

namespace tovan {

namespace {
constexpr qsizetype decodedPieceBytes = 64 * 1024;

// The two bytes of a zlib wrapper (RFC 1950): deflate, a window of at most 32 KB, a valid check.
bool isZlibHead(quint8 cmf, quint8 flg)
{
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((quint32(cmf) << 8) | flg) % 31 == 0;
}
} // namespace

struct ContentDecoder::Stream {
    z_stream z{};
};

std::unique_ptr<ContentDecoder> ContentDecoder::forCoding(const QByteArray& contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity")
        return nullptr;
    if (coding == "gzip" || coding == "x-gzip")
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(Coding::gzip));
    if (coding == "deflate")
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(Coding::deflate));
    throw UndecodableFileError();
}

ContentDecoder::ContentDecoder(Coding coding) : m_stream(std::make_unique<Stream>()), m_coding(coding)
{
    // Whether deflate comes wrapped is told by its first two bytes.
    if (coding == Coding::gzip)
        start(16 + MAX_WBITS);
}

ContentDecoder::~ContentDecoder()
{
    if (m_initialised)
        inflateEnd(&m_stream->z);
}

bool ContentDecoder::start(int windowBits)
{
    m_started = true;
    m_initialised = inflateInit2(&m_stream->z, windowBits) == Z_OK;
    m_failed = !m_initialised;
    return m_initialised;
}

bool ContentDecoder::decode(QByteArrayView piece, QByteArray& out)
{
    if (m_failed)
        return false;
    if (m_coding == Coding::deflate && !m_started) {
        const qsizetype taken = std::min<qsizetype>(2 - m_head.size(), piece.size());
        m_head.append(piece.first(taken));
        piece = piece.sliced(taken);
        if (m_head.size() < 2)
            return true;
        // Many servers send "deflate" bare, without the wrapper HTTP names; browsers take both.
        if (!start(isZlibHead(quint8(m_head.at(0)), quint8(m_head.at(1))) ? MAX_WBITS : -MAX_WBITS))
            return false;
        QByteArrayView head(m_head);
        if (!inflatePiece(head, out))
            return false;
    }
    return inflatePiece(piece, out);
}

bool ContentDecoder::inflatePiece(QByteArrayView& piece, QByteArray& out)
{
    z_stream& z = m_stream->z;
    const auto fail = [this] {
        m_failed = true;
        return false;
    };
    bool outputFull = false;
    while (!piece.isEmpty() || outputFull) {
        if (m_ended) {
            // After a gzip member only another member may come (its first byte tells, zlib checks
            // the rest); after deflate's end, nothing.
            if (m_coding != Coding::gzip || quint8(piece.at(0)) != 0x1F || inflateReset(&z) != Z_OK)
                return fail();
            m_ended = false;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = uInt(piece.size());
        const qsizetype start = out.size();
        out.resize(start + decodedPieceBytes);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
        z.avail_out = uInt(decodedPieceBytes);
        const int status = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = decodedPieceBytes - qsizetype(z.avail_out);
        out.resize(start + produced);
        m_out += produced;
        piece = piece.sliced(piece.size() - qsizetype(z.avail_in));
        // A full output may leave more inside zlib, even with all input taken.
        outputFull = z.avail_out == 0;
        if (status == Z_STREAM_END) {
            m_ended = true;
            outputFull = false;
        } else if (status == Z_BUF_ERROR) {
            if (!piece.isEmpty())
                return fail();
            break;
        } else if (status != Z_OK) {
            return fail();
        }
        if (pastLimit())
            return fail();
    }
    return true;
}

} // namespace tovan
