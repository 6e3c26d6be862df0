// The Windows-1252 code page, in which the formats store typed texts: the Unicode code points of
// bytes 0x80..0x9F (bytes below 0x80 are ASCII and bytes 0xA0..0xFF equal their Latin-1 code
// points). The five bytes the code page leaves unassigned keep their Latin-1 value here, so a
// decoder never loses a byte.
#pragma once

namespace ql::platform {

inline constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code point of one byte.
constexpr char16_t windows1252CodePoint(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t{byte};
}

// True for the bytes the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D).
constexpr bool isWindows1252Hole(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] == byte;
}

} // namespace ql::platform
