#pragma once

#include <QtGlobal>

#include <array>

// What both JSON readers need to read "\u" escapes: hex digits and surrogate halves.
namespace tovan::jsonEscapes {

// Each byte's value as a hex digit, or -1: read without branches, as UUIDs are hex at random.
inline constexpr std::array<qint8, 256> hexDigitValues = [] {
    std::array<qint8, 256> values{};
    for (auto& value : values)
        value = -1;
    for (int c = '0'; c <= '9'; ++c)
        values[size_t(c)] = qint8(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        values[size_t(c)] = qint8(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        values[size_t(c)] = qint8(c - 'A' + 10);
    return values;
}();

inline int hexDigit(char c) { return hexDigitValues[uchar(c)]; }

// The code unit written as four hex digits at p, or -1 (fewer than four bytes left, or not hex).
inline int hexUnit(const char* p, const char* end)
{
    if (end - p < 4)
        return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hexDigit(p[i]);
        if (h < 0)
            return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

inline bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace tovan::jsonEscapes
