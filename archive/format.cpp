/*
 * Turns archive and member headers into little-endian bytes on a stream and back. Each writer
 * builds the whole header in a fixed array and hands it to writeAll, which turns a short write
 * into WriteError. The readers pull a whole header with readExact first and check it only then. A
 * short read is handled in two ways: the archive-header reader throws InvalidHeader, while the
 * member-header reader returns false so that callers can find the end of the archive.
 */
#include "archive/format.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "archive/errors.h"

namespace ql {

namespace {

// Indexed by method code; methodId returns "" for any code outside 0..3.
constexpr const char* kMethodIds[4] = {"NON", "RLE", "LZH", "CUS"};
constexpr char kSignature[] = "ZARC\x1A"; // 5 bytes at the start of every archive

// Least significant byte first: put16 of 0x1234 stores 0x34, then 0x12.
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

using MemberHeaderBytes = std::array<std::uint8_t, format::kMemberHeaderSize>;

// Lays out 25 bytes: name length at 0, date 2, attributes 6, original size 8, stored size 12,
// method 16, checksum 17, locked 21; readMemberHeader decodes the same offsets.
MemberHeaderBytes encode(const format::MemberHeader& h) {
    MemberHeaderBytes b{};
    put16(b.data(), static_cast<std::uint16_t>(h.nameLength));
    put32(b.data() + 2, h.fileDate);
    put16(b.data() + 6, h.attributes);
    put32(b.data() + 8, static_cast<std::uint32_t>(h.originalSize));
    put32(b.data() + 12, static_cast<std::uint32_t>(h.storedSize));
    b[16] = h.methodCode;
    put32(b.data() + 17, h.checksum);
    put32(b.data() + 21, h.locked);
    return b;
}

} // namespace

const char* methodId(int methodCode) {
    return (methodCode >= 0 && methodCode <= 3) ? kMethodIds[methodCode] : "";
}

namespace format {

std::string methodIdOf(const ArchiveHeader& header) { return std::string(header.methodId, 3); }

void setMethodId(ArchiveHeader& header, const std::string& id) {
    // Pads with spaces and cuts longer IDs: "AB" becomes "AB ", "ABCD" becomes "ABC".
    char padded[3] = {' ', ' ', ' '};
    std::memcpy(padded, id.data(), std::min<std::size_t>(3, id.size()));
    std::memcpy(header.methodId, padded, 3);
}

void writeAll(Stream& stream, const void* bytes, std::size_t n) {
    if (stream.write(bytes, n) != n) throw WriteError("Write error");
}

void writeArchiveHeader(Stream& stream, const ArchiveHeader& header) {
    std::array<std::uint8_t, kArchiveHeaderSize> b{};
    std::memcpy(b.data(), kSignature, 5);
    std::memcpy(b.data() + 5, header.methodId, 3);
    put32(b.data() + 8, static_cast<std::uint32_t>(header.total));
    b[12] = header.type;
    // The reserved field is written as zero and never read back.
    put32(b.data() + 13, 0); // reserved
    put32(b.data() + 17, header.locked);
    writeAll(stream, b.data(), b.size());
}

ArchiveHeader readArchiveHeader(Stream& stream) {
    std::array<std::uint8_t, kArchiveHeaderSize> b;
    // The signature is checked before the type, so a file that is not an archive reports
    // InvalidHeader rather than InvalidArchiveType.
    if (!stream.readExact(b.data(), b.size())) throw InvalidHeader();
    if (std::memcmp(b.data(), kSignature, 5) != 0) throw InvalidHeader();
    if (b[12] != 1) throw InvalidArchiveType();
    ArchiveHeader header;
    std::memcpy(header.methodId, b.data() + 5, 3);
    // Read as unsigned and cast, so a stored value above 0x7FFFFFFF comes back negative.
    header.total = static_cast<std::int32_t>(get32(b.data() + 8));
    header.type = b[12];
    header.locked = get32(b.data() + 17);
    return header;
}

void writeMemberHeader(Stream& stream, const MemberHeader& header, const std::string& name) {
    // The name length is taken from the header's own field, not from name.
    rewriteMemberHeader(stream, header);
    writeAll(stream, name.data(), name.size());
}

void rewriteMemberHeader(Stream& stream, const MemberHeader& header) {
    const MemberHeaderBytes b = encode(header);
    writeAll(stream, b.data(), b.size());
}

bool readMemberHeader(Stream& stream, MemberHeader& header, std::string& name, IfDamaged ifDamaged) {
    const std::int64_t at = stream.position();
    MemberHeaderBytes b;
    if (!stream.readExact(b.data(), b.size())) return false;
    header.nameLength = static_cast<std::int16_t>(get16(b.data()));
    header.fileDate = get32(b.data() + 2);
    header.attributes = get16(b.data() + 6);
    header.originalSize = static_cast<std::int32_t>(get32(b.data() + 8));
    header.storedSize = static_cast<std::int32_t>(get32(b.data() + 12));
    header.methodCode = b[16];
    header.checksum = get32(b.data() + 17);
    header.locked = get32(b.data() + 21);
    // The int16 and int32 casts make oversized stored values negative, and those are caught here
    // instead of being used as counts or seek distances.
    if (header.nameLength < 0 || header.originalSize < 0 || header.storedSize < 0) {
        if (ifDamaged == IfDamaged::End) return false;
        throw InvalidHeader("Can't recognize compressed file header: damaged member header at offset " +
                            std::to_string(at));
    }
    name.assign(static_cast<std::size_t>(header.nameLength), '\0'); // at most 32767 bytes
    // An empty name needs no read; a name cut short by the stream's end counts as the end of the
    // archive.
    if (header.nameLength > 0 && !stream.readExact(name.data(), name.size())) return false;
    return true;
}

} // namespace format
} // namespace ql
