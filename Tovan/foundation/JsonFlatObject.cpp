#include "foundation/JsonFlatObject.h"

#include "foundation/JsonEscapes.h"

#include <QVarLengthArray>

#include <simdjson.h>

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

namespace tovan {

namespace {
namespace JsonFlatObjectDetail {

using jsonEscapes::hexUnit;
using jsonEscapes::isHighSurrogate;
using jsonEscapes::isLowSurrogate;

// False for the bytes that end a plain run inside a string: quote, backslash, control characters.
constexpr std::array<bool, 256> plainStringByte = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x100; ++c)
        plain[size_t(c)] = true;
    plain[size_t('"')] = false;
    plain[size_t('\\')] = false;
    return plain;
}();

[[gnu::always_inline]] inline const char* skipSpace(const char* p, const char* end)
{
    while (p < end && uchar(*p) <= ' ' && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    return p;
}

#if defined(__SSE2__)
// The quotes, backslashes and control characters among the sixteen bytes of v, as bits.
[[gnu::always_inline]] inline unsigned specialBits(__m128i v)
{
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    // A byte is at most 0x1F when the larger of it and 0x1F is 0x1F.
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));
    return unsigned(_mm_movemask_epi8(special));
}
#endif

// Past the plain bytes at p, sixteen at a time: gives the first quote, backslash or control
// character, or where fewer than sixteen bytes are left; the top bits of the bytes passed go into
// highBits. Without SSE2 the byte loop after it does all the work.
[[gnu::always_inline]] inline const char* skipPlainBlocks(const char* p, const char* end, unsigned& highBits)
{
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned special = specialBits(v);
        const unsigned top = unsigned(_mm_movemask_epi8(v));
        if (special) {
            const int plain = std::countr_zero(special);
            highBits |= top & ((1u << plain) - 1);
            return p + plain;
        }
        highBits |= top;
        p += 16;
    }
#else
    (void)end;
    (void)highBits;
#endif
    return p;
}

// The closing quote of the string that starts at p (just past its opening quote), or null when it
// is not a string read here.
[[gnu::always_inline]] inline const char* scanString(const char* p, const char* end, bool& escaped, bool& ascii)
{
    const char* const start = p;
    unsigned highBits = 0; // not 0 once a byte of a multi-byte character was passed
    escaped = false;
    for (;;) {
        p = skipPlainBlocks(p, end, highBits);
        while (p < end && plainStringByte[uchar(*p)]) {
            highBits |= uchar(*p) & 0x80;
            ++p;
        }
        if (p == end)
            return nullptr;
        if (*p == '"')
            break;
        if (*p != '\\' || p + 1 == end)
            return nullptr; // a control character, or a backslash at the very end
        escaped = true;
        switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': p += 2; continue;
        case 'u': break;
        default: return nullptr;
        }
        const int unit = hexUnit(p + 2, end);
        if (unit < 0 || isLowSurrogate(unit))
            return nullptr;
        if (!isHighSurrogate(unit)) {
            p += 6;
            continue;
        }
        // Half a pair only with its other half right after it.
        if (end - p < 12 || p[6] != '\\' || p[7] != 'u' || !isLowSurrogate(hexUnit(p + 8, end)))
            return nullptr;
        p += 12;
    }
    // The bytes around the escapes are what has to be UTF-8 (the escapes are ASCII).
    ascii = highBits == 0;
    if (!ascii && !simdjson::validate_utf8(start, size_t(p - start)))
        return nullptr;
    return p;
}

// One code point as UTF-8 at out; gives the byte after it.
char* appendUtf8(char* out, uint32_t cp)
{
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace JsonFlatObjectDetail
} // namespace

bool JsonFlatObject::read(QByteArrayView bytes)
{
    using namespace JsonFlatObjectDetail;
    m_count = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    p = skipSpace(p, end);
    if (p == end || *p != '{')
        return false;
    p = skipSpace(p + 1, end);
    if (p < end && *p == '}')
        return skipSpace(p + 1, end) == end;
    for (;;) {
        if (m_count == maximumMembers || p == end || *p != '"')
            return false;
        Member& member = m_members[size_t(m_count++)];
        bool keyEscaped;
        bool keyAscii;
        const char* const key = ++p;
        p = scanString(p, end, keyEscaped, keyAscii);
        if (!p || keyEscaped) // an escaped key would have to be unescaped to be compared
            return false;
        member.keyBegin = key;
        member.keyEnd = p;
        p = skipSpace(p + 1, end);
        if (p == end || *p != ':')
            return false;
        p = skipSpace(p + 1, end);
        if (p == end)
            return false;
        const char* const value = p;
        member.escaped = false;
        member.ascii = true;
        switch (*p) {
        case '"': {
            const char* const close = scanString(p + 1, end, member.escaped, member.ascii);
            if (!close)
                return false;
            member.type = '"';
            member.rawBegin = p + 1;
            member.rawEnd = close;
            p = close + 1;
            break;
        }
        case 't':
        case 'f':
        case 'n': {
            const std::string_view literal = *p == 't' ? "true" : *p == 'f' ? "false" : "null";
            if (size_t(end - p) < literal.size() || std::memcmp(p, literal.data(), literal.size()) != 0)
                return false;
            member.type = *p;
            p += literal.size();
            member.rawBegin = value;
            member.rawEnd = p;
            break;
        }
        default: {
            // An integer as JSON writes it: an optional minus, then 0 or digits without a leading 0.
            if (*p == '-')
                ++p;
            const char* const digits = p;
            if (p < end && *p == '0')
                ++p;
            else
                while (p < end && *p >= '0' && *p <= '9')
                    ++p;
            if (p == digits || p - digits > 18)
                return false;
            member.type = 'l';
            member.rawBegin = value;
            member.rawEnd = p;
            break;
        }
        }
        // After a value only white space, then a comma or the end of the object (so "1.5", "1e3",
        // "01" and "truex" are not read).
        p = skipSpace(p, end);
        if (p == end)
            return false;
        if (*p == '}')
            return skipSpace(p + 1, end) == end;
        if (*p != ',')
            return false;
        p = skipSpace(p + 1, end);
    }
}

QString JsonFlatObject::text(const Member& member)
{
    using namespace JsonFlatObjectDetail;
    const char* p = member.rawBegin;
    const char* const end = member.rawEnd;
    if (!member.escaped) // ASCII is the same text read as Latin-1, which is quicker
        return member.ascii ? QString::fromLatin1(p, qsizetype(end - p)) : QString::fromUtf8(p, qsizetype(end - p));
    // Unescaped into UTF-8 as the document reader does, then made a QString the same way. No
    // escape is shorter than what it stands for.
    QVarLengthArray<char, 256> utf8(qsizetype(end - p));
    char* out = utf8.data();
    while (p < end) {
        if (*p != '\\') {
            *out++ = *p++;
            continue;
        }
        const char c = p[1];
        p += 2;
        switch (c) {
        case 'b': *out++ = '\b'; break;
        case 'f': *out++ = '\f'; break;
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        case 'u': {
            uint32_t cp = uint32_t(hexUnit(p, end));
            p += 4;
            if (isHighSurrogate(int(cp))) { // read() saw its low half right after it
                cp = 0x10000 + ((cp - 0xD800) << 10) + (uint32_t(hexUnit(p + 2, end)) - 0xDC00);
                p += 6;
            }
            out = appendUtf8(out, cp);
            break;
        }
        default: *out++ = c; break; // '"', '\\' and '/'
        }
    }
    return QString::fromUtf8(utf8.data(), qsizetype(out - utf8.data()));
}

} // namespace tovan
