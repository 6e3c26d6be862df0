// The archive file format: the fixed-size archive and member headers, the method codes and IDs,
// and their little-endian encoding on a stream (see docs/archive-format.md). This layer knows
// bytes only: no files, no coders, no settings.
#pragma once

#include <cstdint>
#include <string>

#include "archive/stream.h"

namespace ql {

enum MethodCode : std::uint8_t { kStored = 0, kRle = 1, kLzh = 2, kCustom = 3 };

// "NON", "RLE", "LZH", "CUS" for codes 0..3; "" for any other code.
const char* methodId(int methodCode);

// The 21-byte archive header.
struct ArchiveHeader {
    char methodId[3] = {'N', 'O', 'N'};
    std::int32_t total = 0;  // sum of the members' original sizes
    std::uint8_t type = 1;   // always 1 (caMulti)
    std::uint32_t locked = 0;
};

namespace format {

inline constexpr std::int64_t kArchiveHeaderSize = 21;
inline constexpr std::int64_t kMemberHeaderSize = 25;
// An archive holding less than a header and one empty-named member has no members to list.
inline constexpr std::int64_t kSmallestListable = kArchiveHeaderSize + kMemberHeaderSize;

// The 25-byte member header; the name (nameLength bytes) and the stored bytes follow it.
struct MemberHeader {
    std::int16_t nameLength = 0;
    std::uint32_t fileDate = 0;
    std::uint16_t attributes = 0;
    std::int32_t originalSize = 0;
    std::int32_t storedSize = 0;
    std::uint8_t methodCode = 0;
    std::uint32_t checksum = 0;
    std::uint32_t locked = 0;
};

// The three method ID bytes as a string.
std::string methodIdOf(const ArchiveHeader& header);
// Sets the header's method ID: the first three characters of `id`, padded with spaces.
void setMethodId(ArchiveHeader& header, const std::string& id);

// Writes all n bytes or throws WriteError.
void writeAll(Stream& stream, const void* bytes, std::size_t n);

// Writes the archive header at the stream's position (WriteError on a short write).
void writeArchiveHeader(Stream& stream, const ArchiveHeader& header);
// Reads the archive header at the stream's position. Checks the signature (InvalidHeader, also
// when the stream ends early) and the archive type (InvalidArchiveType); the method ID is
// returned as stored, for the caller to judge.
ArchiveHeader readArchiveHeader(Stream& stream);

// Writes a member header followed by `name` at the stream's position (WriteError on a short
// write). Only the header's fields are written: `header.nameLength` must equal name.size().
void writeMemberHeader(Stream& stream, const MemberHeader& header, const std::string& name);
// Rewrites the 25 header bytes alone at the stream's position (the name is already there).
void rewriteMemberHeader(Stream& stream, const MemberHeader& header);

enum class IfDamaged { Raise, End };

// Reads a member header and its name. False when either read comes up short: that is how the end
// of an archive is found. A header whose fields cannot describe a member (negative name length or
// sizes; skipping a negative size would move backwards and never end) raises InvalidHeader, or
// with IfDamaged::End counts as the end of the archive: the unbounded listing loops treat bytes
// after the last member that cannot be a member as trailing data.
bool readMemberHeader(Stream& stream, MemberHeader& header, std::string& name,
                      IfDamaged ifDamaged = IfDamaged::Raise);

} // namespace format
} // namespace ql
