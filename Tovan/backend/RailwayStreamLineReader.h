#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovan {

// Splits a byte stream into lines as the bytes arrive. A line ends at LF, CR or CR LF; the
// terminator is not part of the line, and a CR LF pair split across two reads is still one
// terminator. Splitting is done on bytes, which is safe for UTF-8 (CR and LF never occur inside a
// multi-byte sequence). Lines wholly inside one read are handed on without copying.
class RailwayStreamLineReader {
public:
    // No line of an answer stream comes near this; a peer that never ends a line must not grow
    // our memory without bound.
    static constexpr qsizetype maximumLineBytes = 1024 * 1024;

    // Calls onLine(QByteArrayView) for each complete line in arrival order. onLine returns false to
    // stop reading (the rest of `bytes` is dropped); feed then returns false. A line longer than the
    // maximum also stops the reading: feed returns false and overflowed() becomes true.
    template <typename OnLine> bool feed(QByteArrayView bytes, OnLine&& onLine)
    {
        if (m_overflowed)
            return false;
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        if (m_skipLineFeed && p < end) {
            m_skipLineFeed = false;
            if (*p == '\n')
                ++p;
        }
        while (p < end) {
            // An empty line (as after every event) is told without a search.
            const char* t = *p == '\n' || *p == '\r' ? p : findLineEnd(p, end);
            if (m_pending.size() + (t - p) > maximumLineBytes) {
                m_overflowed = true;
                m_pending = QByteArray();
                return false;
            }
            if (t == end) {
                m_pending.append(p, end - p);
                return true;
            }
            bool go;
            if (m_pending.isEmpty()) {
                go = onLine(QByteArrayView(p, t - p));
            } else {
                m_pending.append(p, t - p);
                go = onLine(QByteArrayView(m_pending));
                m_pending.resize(0);
            }
            if (*t == '\r') {
                if (t + 1 == end)
                    m_skipLineFeed = true; // an LF at the start of the next read belongs to this CR
                else if (t[1] == '\n')
                    ++t;
            }
            p = t + 1;
            if (!go)
                return false;
        }
        return true;
    }

    // The byte stream ended: a last line without terminator is still a line.
    template <typename OnLine> bool finish(OnLine&& onLine)
    {
        m_skipLineFeed = false;
        if (m_pending.isEmpty())
            return true;
        const QByteArray last = std::move(m_pending);
        m_pending = QByteArray();
        return onLine(QByteArrayView(last));
    }

    qsizetype pendingSize() const { return m_pending.size(); }
    bool overflowed() const { return m_overflowed; }

private:
    // The first LF or CR at or after p, or `end`: both looked for in one pass over the bytes.
    static const char* findLineEnd(const char* p, const char* end)
    {
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        const auto hits = [&](const char* at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        };
        while (end - p >= 32) {
            const unsigned low = hits(p);
            const unsigned high = hits(p + 16);
            if (low | high)
                return p + std::countr_zero(low | (high << 16));
            p += 32;
        }
        if (end - p >= 16) {
            if (const unsigned low = hits(p))
                return p + std::countr_zero(low);
            p += 16;
        }
#endif
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
        return p;
    }

    QByteArray m_pending;
    bool m_skipLineFeed = false;
    bool m_overflowed = false;
};

} // namespace tovan
