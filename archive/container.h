// Inside the archive library: the container operations the member-level functions, the
// disk-file operations and the appender share. Not part of the library's interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/format.h"

namespace ql::container {

inline constexpr const char* kDiskFullCompressing = "Disk protected or full during compression";

// How long the last coding took and how well it packed (stored size in percent of the original).
struct Timing {
    std::uint32_t elapsed = 0;
    std::int32_t ratio = 0;
};

// The native path of an archive or file name (native or drive form); FileError when its drive
// does not exist on this machine.
std::string nativeOf(const std::string& name);

void checkMethodCode(int methodCode); // UnrecognizedMethod unless 0..3
// The archive format keeps sizes and the total in signed 32-bit fields: ArchiveError naming the
// member when adding `originalSize` to `total` would not fit.
void checkFits(std::int64_t total, std::int64_t originalSize, const std::string& name);
void checkNameLength(const std::string& name); // ArchiveError beyond 32767 bytes

// The header of a new archive whose members are coded with `methodId`.
ArchiveHeader freshHeader(const Archive& settings, const std::string& methodId);

// Reads and validates the archive header at the start of `archive`, including its method ID
// (which the settings' method recognizer may accept). A stream shorter than a header counts as an
// empty archive: `header` is then a fresh header built from `methodId` and the result is false.
// Otherwise `methodId` receives the header's ID and the result is true.
bool readArchiveHeader(const Archive& settings, Stream& archive, ArchiveHeader& header, std::string& methodId);

// An archive file opened (exclusively) for appending members, with what it takes to put it back
// as it was when an append fails.
struct OpenedArchive {
    std::unique_ptr<FileStream> file;
    ArchiveHeader header;
    // True when the file is new or shorter than a header: startAppending() writes a fresh header
    // first. Otherwise members go after the file's last byte.
    bool startsFresh = true;
    bool created = false;               // the file did not exist before
    std::int64_t oldSize = 0;           // its size when opened
    std::vector<std::uint8_t> oldStart; // its first bytes (up to a header's worth) when opened
};

// Opens the archive at `nativePath` for appending, creating it when it does not exist; reads and
// validates the header of an existing one (`methodId` as for readArchiveHeader). FileError for
// a read-only archive.
OpenedArchive openOrCreateArchive(const Archive& settings, const std::string& nativePath, std::string& methodId);
// Positions the opened archive for the first appended member, writing a fresh header when it
// starts fresh (WriteError).
void startAppending(OpenedArchive& archive);
// Puts the archive back as it was when opened (a created file is removed) and closes it. Best
// effort, never throws: it runs while another error is on its way to the caller.
void restoreArchive(OpenedArchive& archive) noexcept;

// Writes one member (header, name, coded bytes) at the archive's position, coding the rest of
// `source` with `methodCode`; falls back to the raw bytes when coding does not pay. Returns the
// member's original size and leaves the archive's position at the end of the member.
// `truncationPoint` is set when a raw rewrite left stale coded bytes after the member (the caller
// cuts the archive there; each later member moves the cut to its own end). A custom coder may
// change `methodId`.
std::int64_t writeMember(const Archive& settings, Stream& archive, Stream& source, int methodCode,
                         std::string& methodId, std::int64_t& truncationPoint, std::uint32_t fileDate,
                         std::uint16_t attributes, const std::string& name, Timing& timing);

// Expands one member (named `name`) whose stored bytes start at the archive's position into
// `dest`, checking its checksum and the key. A custom-coded member without a custom expander
// (customExpand) is an ArchiveError naming it.
void expandMember(const Archive& settings, Stream& dest, Stream& archive, const format::MemberHeader& member,
                  const std::string& name, const std::string& methodId, Timing& timing);

// Expansion needs every stored byte of a member to be present (InvalidHeader naming it).
void checkDataPresent(Stream& archive, const format::MemberHeader& member, const std::string& name,
                      std::int64_t dataStart);

enum class Next { Count, NoCount, Stop };

// The reading loop: visits the members while the original sizes seen so far stay below the
// header's total, so bytes after the last counted member are never interpreted. After each member
// reading goes on right after its stored bytes, whatever the handler consumed. The handler
// receives (member header, name, offset of the stored bytes) and says whether the member's size
// counts towards the total or whether to stop.
template <class Handler>
void readingLoop(const Archive& settings, Stream& archive, std::string& methodId, Handler handle) {
    ArchiveHeader header;
    readArchiveHeader(settings, archive, header, methodId);
    std::int64_t sum = 0;
    format::MemberHeader member;
    std::string name;
    while (sum < header.total) {
        if (!format::readMemberHeader(archive, member, name)) break;
        const std::int64_t dataStart = archive.position();
        const Next next = handle(member, name, dataStart);
        archive.seek(dataStart + member.storedSize);
        if (next == Next::Stop) break;
        if (next == Next::Count) sum += member.originalSize;
    }
}

} // namespace ql::container
