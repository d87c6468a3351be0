#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace tovan {

// Undoes a gzip or deflate content coding as a body arrives, for a server that encodes a file
// although it was asked for it as it is. Both codings end in a way a cut cannot fake (gzip with
// its CRC-32 and length, deflate's zlib wrapper with its Adler-32, a bare deflate stream with its
// last block), so a body whose coding came to its end is whole, however it was sent.
class ContentDecoder {
public:
    // The decoder for a "Content-Encoding" value: none for an absent or "identity" one. Any other
    // coding (br, zstd, several in a row) throws UndecodableFileError: its bytes are not the file.
    static std::unique_ptr<ContentDecoder> forCoding(const QByteArray& contentEncoding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Appends what `piece` decodes to to `out`. False when the bytes are not of the coding, come
    // after its end, or decode to more than the limit. As browsers do, gzip may come as several
    // members one after another (the file is all of them), and deflate with or without its zlib
    // wrapper.
    bool decode(QByteArrayView piece, QByteArray& out);
    // Whether the coding came to its end (every gzip member's check sum right).
    bool ended() const { return m_ended; }
    // Decoding more than `bytes` fails, and says so: the most the download may be, whatever its
    // coding, so that a small body cannot expand past what its download accepts.
    void setLimit(qint64 bytes) { m_limit = bytes; }
    bool pastLimit() const { return m_limit >= 0 && m_out > m_limit; }

private:
    enum class Coding { gzip, deflate };
    struct Stream;
    explicit ContentDecoder(Coding coding);
    bool start(int windowBits);
    bool inflatePiece(QByteArrayView& piece, QByteArray& out);

    std::unique_ptr<Stream> m_stream;
    Coding m_coding;
    bool m_initialised = false;
    bool m_started = false;   // the stream's kind is known (deflate: wrapped or bare)
    bool m_ended = false;     // at a member's end, with nothing of a next one begun
    bool m_failed = false;
    QByteArray m_head;        // deflate's first bytes, until they tell whether a zlib wrapper is there
    qint64 m_out = 0;
    qint64 m_limit = -1;
};

} // namespace tovan
