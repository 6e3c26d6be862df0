/*
 * Reads and writes a single-file archive. The archive is a 21-byte header (signature, method id,
 * sum of the members' original sizes, type, lock flag) followed by members, each a 25-byte
 * little-endian header, its name and its stored bytes. Writers (CompressStreamMember,
 * CompressFileList, ArchiveAppender with encodeMember) go through writeMember or write headers
 * directly, then rewrite the archive header at offset 0 once the running total is known. Readers
 * either walk members bounded by the header total (readingLoop), walk until the bytes run out
 * (ReadStreamContents, the merge in CompressFileList) or jump to a recorded header offset
 * (expandMemberAt). A key greater than zero marks members locked and is added into their
 * checksums.
 */
#include "archive.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "pipe.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ql {

namespace {

// Archive header layout, as writeArchiveHeader builds it: bytes 0-4 signature, 5-7 method id, 8-11
// total, 12 type, 13-16 reserved, 17-20 locked. Member header layout, from encodeMemberHeader: 0-1
// name length, 2-5 date, 6-7 attributes, 8-11 original size, 12-15 stored size, 16 method code,
// 17-20 checksum, 21-24 locked.
constexpr std::int64_t kArchiveHeaderSize = 21;
constexpr std::int64_t kMemberHeaderSize = 25;
// An archive holding less than a header and one empty-named member has no members to list.
constexpr std::int64_t kSmallestListable = kArchiveHeaderSize + kMemberHeaderSize;
// Indexed by method code 0 to 3; methodId() and checkMethodCode accept the same range.
constexpr const char* kMethodIds[4] = {"NON", "RLE", "LZH", "CUS"};
constexpr const char* kDiskFullCompressing = "Disk protected or full during compression";
constexpr const char* kDiskFullMerging = "Disk full or write error during compression";

// --- Little-endian fields ---

void put16(std::uint8_t* p, std::uint16_t v) {
    // Low byte first: 0x1234 is written as 0x34 then 0x12.
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Inverse of put16/put32; get32 assembles four bytes with the first byte as the least significant.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// In-memory form of the 25-byte member header. Sizes are signed here but written as unsigned, so a
// stored value of 0x80000000 or more reads back negative and is treated as damage.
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

// A short write becomes EWriteError; the public operations turn that into EInsufficientDiskSpace.
void writeAll(Stream& s, const void* p, std::size_t n) {
    if (s.write(p, n) != n) throw EWriteError("Write error");
}

// Writes at the stream's current position; callers seek to 0 first when rewriting an existing
// header.
void writeArchiveHeader(Stream& s, const ArchiveHeader& h) {
    std::array<std::uint8_t, kArchiveHeaderSize> b{};
    std::memcpy(b.data(), "ZARC\x1A", 5);
    std::memcpy(b.data() + 5, h.methodId, 3);
    put32(b.data() + 8, static_cast<std::uint32_t>(h.total));
    b[12] = h.type;
    // The reserved bytes are never read back by readArchiveHeaderInto.
    put32(b.data() + 13, 0); // reserved
    put32(b.data() + 17, h.locked);
    writeAll(s, b.data(), b.size());
}

// Shared by writeMemberHeader and by writeMember's in-place patch of the placeholder header.
void encodeMemberHeader(std::uint8_t* b, const MemberHeader& h) {
    put16(b, static_cast<std::uint16_t>(h.nameLength));
    put32(b + 2, h.fileDate);
    put16(b + 6, h.attributes);
    put32(b + 8, static_cast<std::uint32_t>(h.originalSize));
    put32(b + 12, static_cast<std::uint32_t>(h.storedSize));
    b[16] = h.methodCode;
    put32(b + 17, h.checksum);
    put32(b + 21, h.locked);
}

// The name is written with no terminator; its length is known only from nameLength.
void writeMemberHeader(Stream& s, const MemberHeader& h, const std::string& name) {
    std::array<std::uint8_t, kMemberHeaderSize> b{};
    encodeMemberHeader(b.data(), h);
    writeAll(s, b.data(), b.size());
    writeAll(s, name.data(), name.size());
}

enum class OnDamage { Raise, End };

// Reads a member header and its name. False when either read comes up short: that is how the end
// of an archive is found. A header whose fields cannot describe a member (negative name length or
// sizes; skipping a negative size would move backwards and never end) raises EInvalidHeader, or
// with OnDamage::End counts as the end of the archive: the unbounded listing loops treat bytes
// after the last member that cannot be a member as trailing data.
bool readMemberHeader(Stream& s, MemberHeader& h, std::string& name, OnDamage onDamage = OnDamage::Raise) {
    // Kept only for the error message.
    const std::int64_t at = s.position();
    std::array<std::uint8_t, kMemberHeaderSize> b;
    if (!s.readExact(b.data(), b.size())) return false;
    // Read as signed, so a length of 0x8000 or more is negative and rejected; names therefore hold
    // at most 32767 bytes, the same limit checkNameLength enforces on writing.
    h.nameLength = static_cast<std::int16_t>(get16(b.data()));
    h.fileDate = get32(b.data() + 2);
    h.attributes = get16(b.data() + 6);
    h.originalSize = static_cast<std::int32_t>(get32(b.data() + 8));
    h.storedSize = static_cast<std::int32_t>(get32(b.data() + 12));
    h.methodCode = b[16];
    h.checksum = get32(b.data() + 17);
    h.locked = get32(b.data() + 21);
    if (h.nameLength < 0 || h.originalSize < 0 || h.storedSize < 0) {
        if (onDamage == OnDamage::End) return false;
        throw EInvalidHeader("Can't recognize compressed file header: damaged member header at offset " +
                             std::to_string(at));
    }
    name.assign(static_cast<std::size_t>(h.nameLength), '\0'); // at most 32767 bytes
    // An empty name needs no second read.
    if (h.nameLength > 0 && !s.readExact(name.data(), name.size())) return false;
    return true;
}

// The three id bytes carry no terminator, so the length is given explicitly.
std::string methodIdString(const char id[3]) { return std::string(id, 3); }

// Shorter ids are padded with spaces and longer ones truncated: "AB" becomes "AB ", "ABCD" becomes
// "ABC".
void setHeaderMethodId(ArchiveHeader& h, const std::string& id) {
    char padded[3] = {' ', ' ', ' '};
    std::memcpy(padded, id.data(), std::min<std::size_t>(3, id.size()));
    std::memcpy(h.methodId, padded, 3);
}

// Type 1 is the only type readArchiveHeaderInto accepts; the header is locked exactly when the key
// is positive.
ArchiveHeader freshHeader(const TArchive& a, const std::string& methodId) {
    ArchiveHeader h;
    setHeaderMethodId(h, methodId);
    h.total = 0;
    h.type = 1;
    h.locked = a.Key > 0 ? 1 : 0;
    return h;
}

// NON maps to 0, RLE to 1, LZH to 2. Any other id maps to 3 only while an OnExpand handler is set,
// and then only if it is "CUS" or OnRecognize accepts it. Every other id throws.
int methodFromId(const TArchive& a, const std::string& id) {
    int code = 0;
    if (id == "RLE") code = 1;
    else if (id == "LZH") code = 2;
    else if (a.OnExpand) {
        if (id == "CUS") code = 3;
        else if (a.OnRecognize) {
            bool recognized = false;
            a.OnRecognize(id, recognized);
            if (recognized) code = 3;
        }
    }
    if (code == 0 && id != "NON") throw EUnrecognizedCompressionMethod();
    return code;
}

// Reads and validates the archive header. A stream shorter than a header counts as an empty
// archive: `h` is then a fresh header built from `methodId` and the result is false.
bool readArchiveHeaderInto(const TArchive& a, Stream& s, ArchiveHeader& h, std::string& methodId) {
    // On success the stream is left just after the header; when the stream is too short it is left
    // at 0.
    s.seek(0);
    if (s.size() < kArchiveHeaderSize) {
        h = freshHeader(a, methodId);
        return false;
    }
    std::array<std::uint8_t, kArchiveHeaderSize> b;
    // The size was checked above, so a short read here means the stream failed.
    if (!s.readExact(b.data(), b.size())) throw EInvalidHeader();
    if (std::memcmp(b.data(), "ZARC\x1A", 5) != 0) throw EInvalidHeader();
    if (b[12] != 1) throw EInvalidHeaderArchiveType();
    std::memcpy(h.methodId, b.data() + 5, 3);
    h.total = static_cast<std::int32_t>(get32(b.data() + 8));
    h.type = b[12];
    h.locked = get32(b.data() + 17);
    methodId = methodIdString(h.methodId);
    // The result is discarded: the call only rejects a method id that neither the built-in methods
    // nor the handlers recognize.
    methodFromId(a, methodId);
    return true;
}

// Accepts exactly the codes that index kMethodIds.
void checkMethodCode(int methodCode) {
    if (methodCode < 0 || methodCode > 3) throw EUnrecognizedCompressionMethod();
}

// Addition wraps modulo 2^32: checksum 0xFFFFFFFF with key 2 gives 1. A key of 0 leaves the
// checksum unchanged.
std::uint32_t addKey(std::uint32_t checksum, std::int32_t key) {
    return checksum + static_cast<std::uint32_t>(key);
}

// The archive format keeps sizes and the total in signed 32-bit fields.
void checkFits(std::int64_t total, std::int64_t originalSize, const std::string& name) {
    if (originalSize > INT32_MAX)
        throw EArchiveError("\"" + name + "\" is too large for an archive member (2 GB at most)");
    if (total + originalSize > INT32_MAX)
        throw EArchiveError("Adding \"" + name + "\" would take the archive past 2 GB of original data");
}

void checkNameLength(const std::string& name) {
    if (name.size() > static_cast<std::size_t>(INT16_MAX))
        throw EArchiveError("Member name too long (" + std::to_string(name.size()) + " bytes)");
}

// An unresolvable name is reported as a file error rather than passed on.
std::string nativeOf(const std::string& name) {
    std::optional<std::string> n = platform::resolve(name);
    if (!n) throw EFileError("Cannot open \"" + name + "\": no such drive on this machine");
    return *n;
}

// elapsed is in platform::tickCount units; ratio is the percentage from progressPercent(stored,
// original), and 100 for an empty source.
struct Timing {
    std::uint32_t elapsed = 0;
    std::int32_t ratio = 0;
};

// CompressStream: codes the rest of `source` into `dest`; returns the stored size. `consumed`
// receives how many source bytes were coded (fewer than the rest only when the progress handler
// stopped the coding).
std::int64_t compressStream(const TArchive& a, Stream& dest, Stream& source, int methodCode,
                            std::string& methodId, std::uint32_t& checksum, std::int64_t& consumed,
                            Timing& timing) {
    const std::uint32_t start = platform::tickCount();
    checksum = 0;
    std::int64_t stored = 0;
    const std::int64_t from = source.position();
    // Clamped so that a source positioned past its end codes nothing.
    const std::int64_t rest = std::max<std::int64_t>(0, source.size() - from);
    consumed = 0;
    switch (methodCode) {
    case kStored:
        // Raw copies produce no checksum, so a stored member's checksum ends up as just the key
        // (or 0).
        stored = dest.copyFrom(source, rest);
        consumed = stored;
        break;
    case kRle:
    case kLzh: {
        // Only compression gets the progress handler; since it can stop the coding, the consumed
        // count comes from the pipe rather than from `rest`.
        CodingPipe pipe(source, dest, rest, a.OnShowProgress ? &a.OnShowProgress : nullptr);
        if (methodCode == kRle) rleEncode(pipe);
        else lzhEncode(pipe);
        pipe.finish();
        // The checksum covers the uncoded input, which is what expandStream recomputes from its
        // output.
        checksum = pipe.inputChecksum();
        stored = pipe.outputCount();
        consumed = pipe.inputCount();
        break;
    }
    case kCustom:
        // Without an OnCompress handler nothing is written and stored and consumed stay 0, so
        // writeMember records an empty member.
        if (a.OnCompress) {
            std::int32_t outputSize = 0;
            a.OnCompress(dest, source, methodId, outputSize, checksum);
            stored = outputSize;
            // The handler reports its own output size; how much input it used is inferred from how
            // far it moved the source, clamped to [0, rest].
            consumed = std::clamp<std::int64_t>(source.position() - from, 0, rest);
        }
        break;
    default: throw EUnrecognizedCompressionMethod();
    }
    // Applied for every method, so a locked member's checksum is the input checksum plus the key.
    checksum = addKey(checksum, a.Key);
    timing.elapsed = platform::tickCount() - start;
    return stored;
}

// ExpandStream: expands one member whose stored bytes start at the source's position.
void expandStream(const TArchive& a, Stream& dest, Stream& source, bool locked, const std::string& methodId,
                  int methodCode, std::uint32_t storedChecksum, std::int32_t originalSize,
                  std::int32_t storedSize, Timing& timing) {
    // Checked before anything is written to dest.
    if (locked && a.Key == 0) throw EInvalidKey();
    const std::uint32_t start = platform::tickCount();
    std::uint32_t computed = 0;
    bool sizeMismatch = false;
    switch (methodCode) {
    case kStored:
        // A copy shorter than storedSize means the archive was cut off inside this member.
        if (storedSize > 0 && dest.copyFrom(source, storedSize) < storedSize)
            throw EInvalidHeader("Can't recognize compressed file header: member data ends early");
        break;
    case kRle:
    case kLzh: {
        CodingPipe pipe(source, dest, storedSize);
        // Damaged data must not expand beyond what the member says it holds.
        pipe.setOutputLimit(originalSize);
        if (methodCode == kRle) rleDecode(pipe);
        else lzhDecode(pipe, originalSize);
        pipe.finish();
        computed = pipe.outputChecksum();
        // Even with a matching checksum, output shorter or longer than the recorded size is a
        // checksum error.
        sizeMismatch = pipe.outputCount() != originalSize;
        break;
    }
    case kCustom:
        if (a.OnExpand) a.OnExpand(dest, source, storedSize, originalSize, methodId, computed);
        break;
    default: throw EUnrecognizedCompressionMethod();
    }
    timing.elapsed = platform::tickCount() - start;
    // Stored members carry no checksum to verify.
    if (methodCode == kStored) return;
    if (sizeMismatch) throw EBadChecksum();
    // Order matters: an exact match passes, an unlocked mismatch is corrupt data, and a locked
    // mismatch is checked against computed+key. Example: computed 100 with key 5 must equal a
    // stored 105; any other value means a wrong key.
    if (computed == storedChecksum) return;
    if (!locked) throw EBadChecksum();
    if (addKey(computed, a.Key) != storedChecksum) throw EInvalidKey();
}

// WriteMember: writes header, name and coded bytes at the archive's position; falls back to the
// raw bytes when coding does not pay. Returns the member's original size. The archive's position
// is left at the end of the member; `truncationPoint` is set when a raw rewrite left stale coded
// bytes after the member (the caller cuts the archive there; each later member moves the cut to
// its own end).
std::int64_t writeMember(const TArchive& a, Stream& archive, Stream& source, int methodCode,
                         std::string& methodId, std::int64_t& truncationPoint, std::uint32_t fileDate,
                         std::uint16_t attributes, const std::string& name, Timing& timing) {
    // All size and name checks happen before the first byte is written.
    checkNameLength(name);
    const std::int64_t start = source.position();
    std::int64_t original = std::max<std::int64_t>(0, source.size() - start);
    // With a total of 0, checkFits can only raise its per-member error.
    if (original > INT32_MAX) checkFits(0, original, name);
    const std::int64_t memberStart = archive.position();
    // Stored bytes begin right after the header and name.
    const std::int64_t dataStart = memberStart + kMemberHeaderSize + static_cast<std::int64_t>(name.size());

    MemberHeader h;
    h.nameLength = static_cast<std::int16_t>(name.size());
    h.fileDate = fileDate;
    h.attributes = attributes;
    // A placeholder header with zero sizes reserves the 25 bytes; it is overwritten below once
    // sizes and checksum are known.
    writeMemberHeader(archive, h, name);

    std::uint32_t checksum = 0;
    std::int64_t consumed = 0;
    std::int64_t stored = compressStream(a, archive, source, methodCode, methodId, checksum, consumed, timing);
    // A coding stopped early records what was actually coded, so the member stays consistent.
    if (consumed < original) original = consumed;

    // Coding that grew the data is replaced by a raw copy written over the coded bytes. Example:
    // original 100, coded 130; the 100 raw bytes overwrite from dataStart and 30 stale coded bytes
    // remain behind them, so the cut is recorded.
    if (original < stored || stored < 0 || stored > INT32_MAX) {
        archive.seek(dataStart);
        source.seek(start);
        // The copy's own count becomes the original size if the source yields fewer bytes.
        original = archive.copyFrom(source, original);
        stored = original;
        // Raw members carry checksum 0 without the key; expandStream does not check stored
        // members.
        checksum = 0;
        methodCode = kStored;
        truncationPoint = archive.position();
    } else if (truncationPoint != 0) {
        // Stale coded bytes of an earlier raw rewrite may reach past this member's end: the cut
        // follows the end of the last member written, so nothing stale is left behind it.
        truncationPoint = archive.position();
    }

    h.originalSize = static_cast<std::int32_t>(original);
    h.storedSize = static_cast<std::int32_t>(stored);
    h.methodCode = static_cast<std::uint8_t>(methodCode);
    h.checksum = checksum;
    // Lock state follows the key in effect now, not the archive header's flag.
    h.locked = a.Key > 0 ? 1 : 0;
    archive.seek(memberStart);
    std::array<std::uint8_t, kMemberHeaderSize> b{};
    encodeMemberHeader(b.data(), h);
    writeAll(archive, b.data(), b.size());
    // The position is left at the end of the stored bytes, not at the cut, so the next member
    // overwrites any stale bytes.
    archive.seek(dataStart + stored);

    timing.ratio = original == 0 ? 100 : progressPercent(stored, original);
    return original;
}

// Count adds the member's original size to the running sum, NoCount leaves the sum as it is, and
// Stop ends the loop.
enum class Next { Count, NoCount, Stop };

// The reading loop: visits the members while the original sizes seen so far stay below the
// header's total, so bytes after the last counted member are never interpreted. After each member
// reading goes on right after its stored bytes, whatever the handler consumed.
template <class Handler>
void readingLoop(const TArchive& a, Stream& s, std::string& methodId, Handler handle) {
    ArchiveHeader h;
    // The result is ignored: a stream too short for a header yields a fresh header with total 0,
    // so no member is read.
    readArchiveHeaderInto(a, s, h, methodId);
    std::int64_t sum = 0;
    MemberHeader m;
    std::string name;
    // Example: total 300 with members of 100 and 200 ends after the second member, whatever
    // follows. Members answered with NoCount let the loop read further until the counted sizes
    // reach the total or headers run out.
    while (sum < h.total) {
        if (!readMemberHeader(s, m, name)) break;
        const std::int64_t dataStart = s.position();
        const Next next = handle(m, name, dataStart);
        // Seeks past the stored bytes whether or not the handler read them, so the next header is
        // found from the recorded size.
        s.seek(dataStart + m.storedSize);
        if (next == Next::Stop) break;
        if (next == Next::Count) sum += m.originalSize;
    }
}

// Expansion needs every stored byte of a member to be present.
void checkDataPresent(Stream& s, const MemberHeader& m, const std::string& name, std::int64_t dataStart) {
    if (dataStart + m.storedSize > s.size())
        throw EInvalidHeader("Can't recognize compressed file header: member \"" + name +
                             "\" runs past the end of the archive");
}

// Case-insensitive membership; it decides which members to expand and which old members a merge
// drops.
bool listContains(const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& e) { return platform::equalsIgnoreCase(e, name); });
}

// A key that names the same file whatever form the path was written in.
std::string fileKey(const std::string& path) {
    // Unresolvable paths are compared as lowercased text; resolved ones through their drive form,
    // so two spellings that resolve to the same native path give the same key.
    std::optional<std::string> n = platform::resolve(path);
    if (!n) return platform::toLowerAscii(path);
    return platform::toLowerAscii(platform::toDriveForm(*n, true));
}

// "a/b/c" gives "a/b", "/x" gives "/", and "name" gives an empty string.
std::string parentOfNative(const std::string& p) {
    std::size_t cut = p.rfind('/');
    if (cut == std::string::npos) return std::string();
    if (cut == 0) return "/";
    return p.substr(0, cut);
}

// A dot before the last slash belongs to a folder: "/d.x/f" becomes "/d.x/f.$$$", while "/d/a.zip"
// becomes "/d/a.$$$".
std::string withExtension(const std::string& nativePath, const std::string& ext) {
    std::size_t slash = nativePath.rfind('/');
    std::size_t dot = nativePath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nativePath + ext;
    return nativePath.substr(0, dot) + ext;
}

// A read-only stream over bytes that live in a loaded library; keeps the library loaded.
class ResourceStream final : public Stream {
public:
    // Takes ownership of the library handle; data points into that library and stays readable
    // while it is loaded.
    ResourceStream(void* library, const std::uint8_t* data, std::size_t size)
        : library_(library), data_(data), size_(size) {}
    // Closing the library here ends the lifetime of data_, which is why the stream cannot be
    // copied.
    ~ResourceStream() override {
        if (library_) ::dlclose(library_);
    }
    ResourceStream(const ResourceStream&) = delete;
    ResourceStream& operator=(const ResourceStream&) = delete;
    std::size_t read(void* buffer, std::size_t n) override {
        // Reads at or past the end return 0, which readExact callers see as a short read.
        if (pos_ >= static_cast<std::int64_t>(size_)) return 0;
        std::size_t take = std::min(n, size_ - static_cast<std::size_t>(pos_));
        std::memcpy(buffer, data_ + pos_, take);
        pos_ += static_cast<std::int64_t>(take);
        return take;
    }
    // Writes always report 0 bytes, so writeAll on this stream throws EWriteError.
    std::size_t write(const void*, std::size_t) override { return 0; }
    // Negative positions clamp to 0; positions past the end are allowed and read nothing.
    void seek(std::int64_t position) override { pos_ = position < 0 ? 0 : position; }
    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override { return static_cast<std::int64_t>(size_); }
    void setSize(std::int64_t) override { throw EFileError("An archive resource is read-only"); }

private:
    void* library_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::int64_t pos_ = 0;
};

} // namespace

// Codes outside 0 to 3 give an empty string.
const char* methodId(int methodCode) {
    return (methodCode >= 0 && methodCode <= 3) ? kMethodIds[methodCode] : "";
}

// A non-empty path is put in drive form and given a trailing backslash; an empty path means no
// prefix. Compression strips this prefix from stored names and expansion prepends it.
void TArchive::setTargetPath(const std::string& path) {
    std::string p = path;
    if (!p.empty() && !platform::isDriveForm(p)) p = platform::toDriveForm(p, false);
    if (!p.empty() && p.back() != '\\') p += '\\';
    targetPath_ = p;
}

// Starts from the NON id, so a stream too short for a header yields a fresh NON header.
ArchiveHeader TArchive::readArchiveHeader(Stream& archive) {
    ArchiveHeader h;
    std::string id = kMethodIds[0];
    readArchiveHeaderInto(*this, archive, h, id);
    return h;
}

// --- Member-level operations ---

void TArchive::CompressStreamMember(const std::string& archiveName, Stream& source, int methodCode,
                                    const std::string& memberName) {
    // Appends one member, made from the source's remaining bytes, to the archive file in place,
    // then rewrites the header with the new total.
    checkMethodCode(methodCode);
    checkNameLength(memberName);
    const std::string native = nativeOf(archiveName);
    std::string id = kMethodIds[methodCode];
    ArchiveHeader h;
    std::unique_ptr<FileStream> f;
    bool rewriteAsNew = true;
    if (platform::fileExists(native)) {
        f = std::make_unique<FileStream>(native, FileStream::Mode::ReadWriteExclusive);
        // An existing file too short for a header is rewritten as a new archive; one with a wrong
        // signature or type throws before anything is written.
        rewriteAsNew = !readArchiveHeaderInto(*this, *f, h, id);
    } else {
        f = std::make_unique<FileStream>(native, FileStream::Mode::Create);
        h = freshHeader(*this, id);
    }
    const std::int64_t rest = std::max<std::int64_t>(0, source.size() - source.position());
    // Checked before writing, so a member that would overflow the total leaves the file untouched.
    checkFits(h.total, rest, memberName);

    std::int64_t truncationPoint = 0;
    Timing timing;
    try {
        if (rewriteAsNew) {
            f->seek(0);
            writeArchiveHeader(*f, h);
        } else {
            // New members always go after everything already in the file.
            f->seek(f->size());
        }
        std::int64_t original = writeMember(*this, *f, source, methodCode, id, truncationPoint, 0, 0,
                                            memberName, timing);
        h.total = static_cast<std::int32_t>(h.total + original);
        // A custom handler may have changed the id through writeMember; the header records the
        // final one.
        setHeaderMethodId(h, id);
        f->seek(0);
        writeArchiveHeader(*f, h);
    } catch (const EWriteError&) {
        lastElapsed_ = timing.elapsed;
        throw EInsufficientDiskSpace(kDiskFullCompressing);
    }
    lastElapsed_ = timing.elapsed;
    lastRatio_ = timing.ratio;
    // Cuts stale coded bytes left behind by a raw rewrite in writeMember.
    if (truncationPoint != 0) f->setSize(truncationPoint);
    f->close();
}

void TArchive::ExpandMemberToStream(const std::string& archiveName, Stream& dest, const std::string& memberName) {
    FileStream f(nativeOf(archiveName), FileStream::Mode::ReadExclusive);
    std::string id = kMethodIds[0];
    const std::int64_t size = f.size();
    // Every member is counted, so the loop runs to the header total; each member whose name
    // matches case-insensitively is expanded into dest in turn, and no match leaves dest untouched
    // without error.
    readingLoop(*this, f, id, [&](const MemberHeader& m, const std::string& name, std::int64_t dataStart) {
        if (platform::equalsIgnoreCase(name, memberName)) {
            if (dataStart + m.storedSize > size) checkDataPresent(f, m, name, dataStart);
            Timing timing;
            expandStream(*this, dest, f, m.locked > 0, id, m.methodCode, m.checksum, m.originalSize,
                         m.storedSize, timing);
            lastElapsed_ = timing.elapsed;
        }
        return Next::Count;
    });
}

void TArchive::ReadArchiveContents(const std::string& archiveName, MemberList& list) {
    FileStream f(nativeOf(archiveName), FileStream::Mode::ReadExclusive);
    ReadStreamContents(f, list);
}

void TArchive::ReadStreamContents(Stream& archive, MemberList& list) {
    // Archives of at most a header and one empty-named header give an empty list.
    if (archive.size() < kSmallestListable) return;
    ArchiveHeader h;
    std::string id = kMethodIds[0];
    readArchiveHeaderInto(*this, archive, h, id);
    MemberHeader m;
    std::string name;
    // Unlike readingLoop, the header total is not consulted: members are listed until the bytes
    // run out or a header is damaged.
    while (readMemberHeader(archive, m, name, OnDamage::End)) {
        const std::int64_t dataStart = archive.position();
        // Recomputes where this member's header began; HeaderPosition is 32-bit, so members
        // starting past 4 GB are rejected.
        const std::int64_t headerPosition = dataStart - kMemberHeaderSize - m.nameLength;
        if (headerPosition > static_cast<std::int64_t>(UINT32_MAX))
            throw EInvalidHeader("Can't recognize compressed file header: member beyond 4 GB");
        TMemberInfo info;
        info.FileDate = m.fileDate;
        info.Attributes = m.attributes;
        info.OriginalSize = m.originalSize;
        info.CompressedSize = m.storedSize;
        info.MethodCode = m.methodCode;
        info.Checksum = m.checksum;
        info.HeaderPosition = static_cast<std::uint32_t>(headerPosition);
        info.Locked = m.locked > 0;
        list.emplace_back(name, info);
        archive.seek(dataStart + m.storedSize);
    }
}

// --- Building blocks ---

EncodedMember TArchive::encodeMember(Stream& source, int methodCode, const std::string& memberName,
                                     std::uint32_t fileDate, std::uint16_t attributes) const {
    // Builds one complete member in memory through writeMember, reads its final header back, and
    // strips header and name so only stored bytes remain for ArchiveAppender::append.
    checkMethodCode(methodCode);
    MemoryStream mem;
    std::string id = kMethodIds[methodCode];
    std::int64_t truncationPoint = 0;
    Timing timing;
    writeMember(*this, mem, source, methodCode, id, truncationPoint, fileDate, attributes, memberName, timing);
    if (truncationPoint != 0) mem.setSize(truncationPoint);

    MemberHeader m;
    std::string name;
    mem.seek(0);
    // The result is not checked: mem holds the header writeMember just wrote.
    readMemberHeader(mem, m, name);
    EncodedMember e;
    e.name = memberName;
    e.fileDate = m.fileDate;
    e.attributes = m.attributes;
    e.originalSize = m.originalSize;
    e.methodCode = m.methodCode;
    e.checksum = m.checksum;
    // Only a custom handler's changed id is passed on; append then writes it into the archive
    // header.
    if (id != kMethodIds[methodCode]) e.methodId = id;
    auto& bytes = mem.bytes();
    const std::size_t dataStart = static_cast<std::size_t>(kMemberHeaderSize) + memberName.size();
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(dataStart));
    e.stored = std::move(bytes);
    return e;
}

void TArchive::expandMemberAt(Stream& archive, const TMemberInfo& info, Stream& dest) {
    // Jumps straight to a position from ReadStreamContents; the header found there must agree with
    // the listed sizes, method and checksum, so a list from another or changed archive is
    // rejected.
    archive.seek(info.HeaderPosition);
    MemberHeader m;
    std::string name;
    if (!readMemberHeader(archive, m, name) || m.originalSize != info.OriginalSize ||
        m.storedSize != info.CompressedSize || m.methodCode != info.MethodCode || m.checksum != info.Checksum)
        throw EInvalidHeader("Can't recognize compressed file header: no such member at offset " +
                             std::to_string(info.HeaderPosition));
    const std::int64_t dataStart = archive.position();
    checkDataPresent(archive, m, name, dataStart);
    std::string id = kMethodIds[0];
    // OnExpand receives the method id, which only the archive header holds, so it is read and the
    // stream is returned to the member's data.
    if (m.methodCode == kCustom) {
        ArchiveHeader h;
        readArchiveHeaderInto(*this, archive, h, id);
        archive.seek(dataStart);
    }
    Timing timing;
    expandStream(*this, dest, archive, m.locked > 0, id, m.methodCode, m.checksum, m.originalSize,
                 m.storedSize, timing);
    lastElapsed_ = timing.elapsed;
    // Leaves the stream after this member's stored bytes whatever the handler read.
    archive.seek(dataStart + m.storedSize);
}

// --- Disk-file operations ---

void TArchive::CompressOneFile(const std::string& archiveName, std::string& fileName, int methodCode) {
    std::vector<std::string> list{fileName};
    CompressFileList(archiveName, list, methodCode);
    // On return fileName holds the stored name, or is empty when the file was skipped.
    fileName = list.empty() ? std::string() : list.front();
}

void TArchive::CompressFileList(const std::string& archiveName, std::vector<std::string>& list, int methodCode) {
    checkMethodCode(methodCode);
    const std::string archiveNative = nativeOf(archiveName);
    const bool mergeDue = platform::fileExists(archiveNative);
    // Updating writes a successor next to the archive, with extension .$$$, and renames it over
    // the archive at the end.
    const std::string outputNative = mergeDue ? withExtension(archiveNative, ".$$$") : archiveNative;

    if (mergeDue) {
        // An existing archive that is not one is reported before anything is written.
        FileStream old(archiveNative, FileStream::Mode::ReadExclusive);
        ArchiveHeader oldHeader;
        std::string oldId = kMethodIds[0];
        readArchiveHeaderInto(*this, old, oldHeader, oldId);
    }

    // Never compress the output into itself (nor, when updating, the archive into its successor).
    const std::string outputKey = fileKey(outputNative);
    const std::string archiveKey = fileKey(archiveNative);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& e) {
                                  // Removed entries are dropped from the caller's list as well.
                                  const std::string k = fileKey(e);
                                  return k == outputKey || k == archiveKey;
                              }),
               list.end());

    auto out = std::make_unique<FileStream>(outputNative, FileStream::Mode::Create);
    std::string id = kMethodIds[methodCode];
    ArchiveHeader h = freshHeader(*this, id);
    std::int64_t truncationPoint = 0;
    try {
        writeArchiveHeader(*out, h);
        for (std::size_t i = 0; i < list.size();) {
            // Stored names use drive form with the target prefix removed case-insensitively: with
            // targetPath_ "C:\DATA\", a stored name "C:\DATA\sub\a.txt" becomes "sub\a.txt".
            std::string stored = platform::isDriveForm(list[i]) ? list[i] : platform::toDriveForm(list[i], true);
            if (!targetPath_.empty() && platform::startsWithIgnoreCase(stored, targetPath_))
                stored.erase(0, targetPath_.size());
            // OnCheckFile may rewrite the stored name. An empty result skips this file; "*" drops
            // this entry and stops, leaving the later entries in the list uncompressed.
            if (OnCheckFile) {
                OnCheckFile(stored, TCProcessMode::pmCompress);
                if (stored.empty()) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                if (stored == "*") {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
            // A leading drive prefix is dropped: "C:\a.txt" is stored as "\a.txt".
            if (stored.size() > 2 && stored[1] == ':') stored.erase(0, 2);

            std::unique_ptr<FileStream> src;
            try {
                src = std::make_unique<FileStream>(nativeOf(list[i]), FileStream::Mode::ReadShared);
            } catch (const EFileError&) {
                // With ExceptionOnFileError off, unreadable files are silently removed from the
                // list.
                if (ExceptionOnFileError) throw;
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            checkNameLength(stored);
            checkFits(h.total, src->size(), stored);
            const std::uint32_t date = platform::fileDosDateTime(src->fd()).value_or(0);
            const std::uint16_t attrs = platform::fileAttributes(src->fd(), src->path()).value_or(0);
            // The list ends up holding stored names, which the merge below compares against old
            // member names.
            list[i] = stored;
            Timing timing;
            std::int64_t original = writeMember(*this, *out, *src, methodCode, id, truncationPoint, date,
                                                attrs, stored, timing);
            lastElapsed_ = timing.elapsed;
            lastRatio_ = timing.ratio;
            h.total = static_cast<std::int32_t>(h.total + original);
            ++i;
        }
        setHeaderMethodId(h, id);
        out->seek(0);
        writeArchiveHeader(*out, h);
        // The stale tail is cut only after the header rewrite; the seek puts the position back at
        // the end for the merge.
        if (truncationPoint != 0) out->setSize(truncationPoint);
        out->seek(out->size());
    } catch (const EWriteError&) {
        // Only the output is removed; when updating, the old archive is left as it was.
        out->close();
        platform::removeFile(outputNative);
        throw EInsufficientDiskSpace(kDiskFullCompressing);
    } catch (...) {
        // A half-written output is worth nothing: the archive (new) or its successor (update).
        out->close();
        platform::removeFile(outputNative);
        throw;
    }

    if (!mergeDue) {
        out->close();
        return;
    }

    // Carry the old members that were not replaced over, after the new ones; then put the new
    // archive in place of the old in one rename, so readers see either the old or the new file.
    FileStream old(archiveNative, FileStream::Mode::ReadExclusive);
    try {
        // An old archive of at most 46 bytes contributes no members.
        if (old.size() > kSmallestListable) {
            ArchiveHeader oldHeader;
            std::string oldId = kMethodIds[0];
            readArchiveHeaderInto(*this, old, oldHeader, oldId);
            ArchiveHeader nh = h;
            // If no new member was written, the output takes the old header, with its method id
            // and lock flag, and a zero total.
            if (out->size() > kArchiveHeaderSize) {
                out->seek(out->size());
            } else {
                nh = oldHeader;
                nh.total = 0;
                out->seek(0);
                writeArchiveHeader(*out, nh);
            }
            MemberHeader m;
            std::string name;
            // A damaged header in the old archive ends the copy rather than failing the update.
            while (readMemberHeader(old, m, name, OnDamage::End)) {
                const std::int64_t dataStart = old.position();
                // An old member whose name matches a newly stored name was replaced and is
                // dropped.
                if (!listContains(list, name)) {
                    checkDataPresent(old, m, name, dataStart);
                    checkFits(nh.total, m.originalSize, name);
                    // Carried over as stored, with its checksum and lock flag, without recoding.
                    writeMemberHeader(*out, m, name);
                    if (out->copyFrom(old, m.storedSize) != m.storedSize)
                        throw EInvalidHeader("Can't recognize compressed file header: member data ends early");
                    nh.total = static_cast<std::int32_t>(nh.total + m.originalSize);
                }
                old.seek(dataStart + m.storedSize);
            }
            out->seek(0);
            writeArchiveHeader(*out, nh);
        }
        // Flushed before the rename so the renamed file's contents are on disk.
        if (!out->sync()) throw EWriteError("Cannot flush \"" + outputNative + "\"");
    } catch (const EWriteError&) {
        throw EInsufficientDiskSpace(kDiskFullMerging);
    }
    out->close();
    if (!platform::replaceFile(outputNative, archiveNative))
        throw EFileError("Cannot rename \"" + outputNative + "\" to \"" + archiveNative +
                         "\": " + platform::errorText(errno));
    // The old file is closed only after the rename has replaced it.
    old.close();
}

void TArchive::ExpandFileList(const std::string& archiveName, std::vector<std::string>* list) {
    FileStream f(nativeOf(archiveName), FileStream::Mode::ReadExclusive);
    ExpandArchiveStream(f, list);
}

void TArchive::ExpandOneFile(std::string& memberName, const std::string& archiveName) {
    std::vector<std::string> list{memberName};
    ExpandFileList(archiveName, &list);
    // On return memberName holds the path written, or is empty when nothing was expanded.
    memberName = list.empty() ? std::string() : list.front();
}

void TArchive::ExpandArchiveStream(Stream& archive, std::vector<std::string>* list) {
    std::vector<std::string> written;
    std::string id = kMethodIds[0];
    readingLoop(*this, archive, id, [&](const MemberHeader& m, const std::string& name, std::int64_t dataStart) {
        // Unselected members are still counted, so the total bound stays meaningful; a null list
        // selects every member.
        if (list && !listContains(*list, name)) return Next::Count;
        // Names beginning with a backslash are used as they stand; others are placed under
        // targetPath_.
        std::string target = (!name.empty() && name[0] == '\\') ? name : targetPath_ + name;
        if (OnCheckFile) {
            OnCheckFile(target, TCProcessMode::pmExpand);
            // Members the handler skips are not counted, so the loop goes on reading headers past
            // the total they would have covered.
            if (target.empty()) return Next::NoCount;
            if (target == "*") return Next::Stop;
        }
        const std::optional<std::string> native = platform::resolve(target);

        // Starts at INT32_MAX so the check passes unless the free-space query ran and succeeded; a
        // file about to be replaced adds its size back.
        std::int64_t free = INT32_MAX;
        if (CheckSpaceBeforeExpand && native) {
            std::string folder = parentOfNative(*native);
            std::optional<std::int64_t> avail = platform::freeSpace(folder.empty() ? "." : folder);
            if (avail) {
                free = *avail;
                if (std::optional<std::int64_t> existing = platform::fileSize(*native);
                    existing && platform::fileExists(*native))
                    free += *existing; // it will be replaced
            }
        }
        if (free < m.originalSize) throw EInsufficientDiskSpace("Not enough disk space to expand " + target);

        if (MakeDirectories && native) {
            std::string folder = parentOfNative(*native);
            if (!folder.empty() && !platform::createFolders(folder))
                throw EFileError("Cannot create folder \"" + folder + "\": " + platform::errorText(errno));
        }

        std::unique_ptr<FileStream> out;
        try {
            // An unresolvable target becomes an EFileError so ExceptionOnFileError decides whether
            // it aborts or is skipped.
            if (!native) throw EFileError("Cannot create \"" + target + "\": no such drive on this machine");
            out = std::make_unique<FileStream>(*native, FileStream::Mode::Create);
        } catch (const EFileError&) {
            if (ExceptionOnFileError) throw;
            return Next::NoCount;
        }
        try {
            checkDataPresent(archive, m, name, dataStart);
            Timing timing;
            expandStream(*this, *out, archive, m.locked > 0, id, m.methodCode, m.checksum, m.originalSize,
                         m.storedSize, timing);
            lastElapsed_ = timing.elapsed;
        } catch (const EInvalidKey&) {
            out->close();
            platform::removeFile(*native);
            throw;
        } catch (...) {
            out->close();
            platform::applyAttributes(*native, m.attributes);
            throw;
        }
        // The date is set through the open descriptor before closing.
        platform::setFileDosDateTime(out->fd(), m.fileDate);
        written.push_back(target);
        out->close();
        platform::applyAttributes(*native, m.attributes);
        return Next::Count;
    });
    // The caller's list becomes the targets actually written, in archive order.
    if (list) *list = std::move(written);
}

std::unique_ptr<Stream> TArchive::OpenArchiveResource(const std::string& resourceName,
                                                      const std::string& libraryName) {
    // An empty library name searches the running program itself. Two symbols are looked up:
    // TARCHIVE_<name> for the bytes and TARCHIVE_<name>_size for a 32-bit byte count.
    void* library = nullptr;
    if (libraryName.empty()) {
        library = ::dlopen(nullptr, RTLD_NOW);
    } else {
        std::optional<std::string> native = platform::resolve(libraryName);
        if (native) library = ::dlopen(native->c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    // An unresolvable library name also ends here.
    if (!library) throw EArchiveError("Could not load " + libraryName + " DLL");
    const std::string symbol = "TARCHIVE_" + resourceName;
    const auto* data = static_cast<const std::uint8_t*>(::dlsym(library, symbol.c_str()));
    const auto* size = static_cast<const std::uint32_t*>(::dlsym(library, (symbol + "_size").c_str()));
    if (!data || !size) {
        ::dlclose(library);
        throw EArchiveError("Resource \"" + resourceName + "\" of type TARCHIVE not found");
    }
    // The returned stream owns the library handle and unloads it when destroyed.
    return std::make_unique<ResourceStream>(library, data, *size);
}

// --- ArchiveAppender ---

struct ArchiveAppender::Impl {
    // Null once close() has run; append and close test it to detect a closed appender.
    std::unique_ptr<FileStream> file;
    ArchiveHeader header;
    // Fixed from the key at construction; every appended member is flagged with it.
    bool locked = false;
};

ArchiveAppender::ArchiveAppender(const std::string& archiveName, const TArchive& settings,
                                 int methodCodeForNewArchive)
    : impl_(std::make_unique<Impl>()) {
    // Opens the archive (or creates it) like CompressStreamMember and leaves the file positioned
    // at its end for append.
    checkMethodCode(methodCodeForNewArchive);
    const std::string native = nativeOf(archiveName);
    std::string id = kMethodIds[methodCodeForNewArchive];
    bool rewriteAsNew = true;
    if (platform::fileExists(native)) {
        impl_->file = std::make_unique<FileStream>(native, FileStream::Mode::ReadWriteExclusive);
        rewriteAsNew = !readArchiveHeaderInto(settings, *impl_->file, impl_->header, id);
    } else {
        impl_->file = std::make_unique<FileStream>(native, FileStream::Mode::Create);
        impl_->header = freshHeader(settings, id);
    }
    impl_->locked = settings.Key > 0;
    try {
        if (rewriteAsNew) {
            impl_->file->seek(0);
            writeArchiveHeader(*impl_->file, impl_->header);
        } else {
            impl_->file->seek(impl_->file->size());
        }
    } catch (const EWriteError&) {
        throw EInsufficientDiskSpace(kDiskFullCompressing);
    }
}

// Errors from close() are swallowed here; call close() explicitly to see them.
ArchiveAppender::~ArchiveAppender() {
    try {
        close();
    } catch (...) {
    }
}

// Expects members from encodeMember made with the same key, since their checksums are copied as
// they are.
void ArchiveAppender::append(const EncodedMember& member) {
    if (!impl_->file) throw EArchiveError("The archive appender is closed");
    checkNameLength(member.name);
    checkFits(impl_->header.total, member.originalSize, member.name);
    if (member.stored.size() > static_cast<std::size_t>(INT32_MAX))
        throw EArchiveError("\"" + member.name + "\" is too large for an archive member (2 GB at most)");
    MemberHeader m;
    m.nameLength = static_cast<std::int16_t>(member.name.size());
    m.fileDate = member.fileDate;
    m.attributes = member.attributes;
    m.originalSize = member.originalSize;
    m.storedSize = static_cast<std::int32_t>(member.stored.size());
    m.methodCode = member.methodCode;
    m.checksum = member.checksum;
    m.locked = impl_->locked ? 1 : 0;
    try {
        writeMemberHeader(*impl_->file, m, member.name);
        writeAll(*impl_->file, member.stored.data(), member.stored.size());
        // The running total is updated only after both writes succeed.
        impl_->header.total = static_cast<std::int32_t>(impl_->header.total + member.originalSize);
        if (!member.methodId.empty()) setHeaderMethodId(impl_->header, member.methodId);
        // Keep the file a valid archive after every member, like repeated single appends do.
        const std::int64_t end = impl_->file->position();
        impl_->file->seek(0);
        writeArchiveHeader(*impl_->file, impl_->header);
        impl_->file->seek(end);
    } catch (const EWriteError&) {
        throw EInsufficientDiskSpace(kDiskFullCompressing);
    }
}

void ArchiveAppender::close() {
    if (!impl_ || !impl_->file) return;
    // Taking the file first makes close() run at most once, even when the header write below
    // fails.
    std::unique_ptr<FileStream> file = std::move(impl_->file);
    try {
        file->seek(0);
        writeArchiveHeader(*file, impl_->header);
    } catch (const EWriteError&) {
        throw EInsufficientDiskSpace(kDiskFullCompressing);
    }
    file->close();
}

} // namespace ql
