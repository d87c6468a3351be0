#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace tovan {

// Undoes a gzip or deflate content coding as a body arrives, for a server that encodes a file
// although it was asked for it as it is. Both codings end with a check sum of what they hold
// (gzip its CRC-32 and length, deflate's zlib wrapper its Adler-32), so a body whose coding came
// to its end is whole, however it was sent.
class ContentDecoder {
public:
    // The decoder for a "Content-Encoding" value: none for an absent or "identity" one. Any other
    // coding (br, zstd, several in a row) throws TransportError badServerResponse: its bytes are
    // not the file.
    static std::unique_ptr<ContentDecoder> forCoding(const QByteArray& contentEncoding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Appends what `piece` decodes to to `out`. False when the bytes are not of the coding, come
    // after its end, or decode to more than a compressed file plausibly holds (past 10 MB, more
    // than 40 times what came, as Qt's own decoding refuses).
    bool decode(QByteArrayView piece, QByteArray& out);
    // Whether the coding came to its end with its check sum right.
    bool ended() const { return m_ended; }
    // Decoding more than `bytes` fails, and says so.
    void setLimit(qint64 bytes) { m_limit = bytes; }
    bool pastLimit() const { return m_limit >= 0 && m_out > m_limit; }

private:
    struct Stream;
    explicit ContentDecoder(int windowBits);

    std::unique_ptr<Stream> m_stream;
    bool m_initialised = false;
    bool m_ended = false;
    bool m_failed = false;
    qint64 m_in = 0;
    qint64 m_out = 0;
    qint64 m_limit = -1;
};

} // namespace tovan
