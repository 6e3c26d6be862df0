// Helpers shared by the archive tests: text-like bytes, little-endian fields and a builder for
// hand-made (also damaged or hostile) archives. Folders and file bytes come from tests/support.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace qltest {

// The key publicationArchive gives every archive it makes; archives opened with another key cannot
// expand its compressed members.
inline constexpr std::int32_t kKey = 51736284;

inline Bytes textBytes(std::size_t n) {
    // The stride of 7 plus a shift every 13 bytes gives repetitive, text-like bytes that compress
    // well and are the same on every run: i=0 gives 't', i=1 gives words[7]='c'.
    static const std::string words = "the quick brown fox jumps over the lazy dog <p>garden</p> ";
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(words[(i * 7 + i / 13) % words.size()]);
    return b;
}

inline std::uint32_t byteSum(const Bytes& b) {
    std::uint32_t s = 0;
    // Wraps modulo 2^32 for large inputs.
    for (auto x : b) s += x;
    return s;
}

// Little-endian with no bounds check, so at+4 must not exceed b.size(); v=0x01020304 writes 04 03
// 02 01.
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Reads the four bytes in the order put32 writes them.
inline std::uint32_t get32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Builds archive bytes field by field, so tests can write what the library never would.
struct ArchiveBuilder {
    Bytes b;
    explicit ArchiveBuilder(std::int32_t total = 0, const char* id = "NON", std::uint8_t type = 1,
                            std::uint32_t locked = 0) {
        // The 21-byte header has the magic in bytes 0-4, the three-letter id in 5-7, the total in
        // 8-11, the type in 12 and the locked word in 17-20; resize zero-fills bytes 13-16.
        b = bytesOf("ZARC\x1A");
        b.insert(b.end(), id, id + 3);
        b.resize(21);
        put32(b, 8, static_cast<std::uint32_t>(total));
        b[12] = type;
        put32(b, 17, locked);
    }
    // Appends a 25-byte member header (name length at 0, original size at 8, stored size at 12,
    // code at 16, checksum at 17, locked at 21), then the name and stored bytes. A -1 field means
    // the real size; the header total is never updated here.
    ArchiveBuilder& member(const std::string& name, const Bytes& stored, std::int32_t originalSize,
                           std::uint8_t code = 0, std::uint32_t checksum = 0, std::uint32_t locked = 0,
                           std::int32_t storedSizeField = -1, std::int16_t nameLengthField = -1) {
        std::size_t at = b.size();
        b.resize(at + 25);
        const auto nl = static_cast<std::uint16_t>(nameLengthField >= 0 ? nameLengthField
                                                                         : static_cast<std::int16_t>(name.size()));
        // A nameLengthField below zero falls back to name.size(), so a negative length needs
        // setNameLength.
        b[at] = static_cast<std::uint8_t>(nl);
        b[at + 1] = static_cast<std::uint8_t>(nl >> 8);
        put32(b, at + 8, static_cast<std::uint32_t>(originalSize));
        put32(b, at + 12, static_cast<std::uint32_t>(storedSizeField != -1 ? storedSizeField
                                                                          : static_cast<std::int32_t>(stored.size())));
        b[at + 16] = code;
        put32(b, at + 17, checksum);
        put32(b, at + 21, locked);
        b.insert(b.end(), name.begin(), name.end());
        b.insert(b.end(), stored.begin(), stored.end());
        return *this;
    }
    // memberAt is the offset b.size() had before member(); v=-1 is written as FF FF.
    ArchiveBuilder& setNameLength(std::size_t memberAt, std::int16_t v) {
        b[memberAt] = static_cast<std::uint8_t>(v);
        b[memberAt + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
        return *this;
    }
};

// A publication-style component: the key set, the rest false.
inline ql::Archive publicationArchive() {
    ql::Archive a;
    a.key = kKey;
    return a;
}

// Collects the whole member in memory; any failure of expandToStream propagates.
inline Bytes expand(ql::Archive& a, const std::string& archive, const std::string& member) {
    ql::MemoryStream out;
    a.expandToStream(archive, out, member);
    return out.bytes();
}

// code is passed on as compressStream's method code; the tests use 0 for stored raw.
inline void addMember(ql::Archive& a, const std::string& archive, const Bytes& data, int code,
                      const std::string& name) {
    ql::MemoryStream src(data);
    a.compressStream(archive, src, code, name);
}

} // namespace qltest
