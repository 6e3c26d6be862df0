// The container: member coding and expansion, the member-level operations, the building blocks
// for the compiler and the viewer, and the appender.
#include "archive/container.h"

#include <algorithm>
#include <climits>

#include "archive/pipe.h"
#include "archive/replacement.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ql {

namespace container {

namespace {

// The key is added in unsigned 32-bit arithmetic, so the sum wraps: a checksum of 4294967295 with
// key 2 gives 1. The member checksum for every method goes through this, so expansion reverses it
// the same way.
std::uint32_t addKey(std::uint32_t checksum, std::int32_t key) {
    return checksum + static_cast<std::uint32_t>(key);
}

// Maps a method ID to the code that expands it: the built-in IDs, and with a custom expander
// "CUS" or any ID the method recognizer accepts. UnrecognizedMethod otherwise.
int methodFromId(const Archive& a, const std::string& id) {
    // Code 0 is left only for "NON", the stored method. Any other ID that leaves it at 0 ends in
    // UnrecognizedMethod below. Built-in IDs are matched first, so neither the custom expander nor
    // the recognizer can take over "RLE" or "LZH".
    int code = 0;
    if (id == "RLE") code = 1;
    else if (id == "LZH") code = 2;
    else if (a.customExpand) {
        if (id == "CUS") code = 3;
        else if (a.recognizeMethod) {
            // Starts false, so a recognizer that leaves the flag alone rejects the ID.
            bool recognized = false;
            a.recognizeMethod(id, recognized);
            if (recognized) code = 3;
        }
    }
    if (code == 0 && id != "NON") throw UnrecognizedMethod();
    return code;
}

// Codes the rest of `source` into `dest`; returns the stored size. `consumed` receives how many
// source bytes were coded (fewer than the rest only when the progress reporter stopped the coding).
std::int64_t encodeRest(const Archive& a, Stream& dest, Stream& source, int methodCode,
                        std::string& methodId, std::uint32_t& checksum, std::int64_t& consumed,
                        Timing& timing) {
    const std::uint32_t start = platform::tickCount();
    checksum = 0;
    std::int64_t stored = 0;
    const std::int64_t from = source.position();
    // Clamped so that a source positioned past its end codes nothing instead of a negative count.
    const std::int64_t rest = std::max<std::int64_t>(0, source.size() - from);
    consumed = 0;
    switch (methodCode) {
    case kStored:
        // For the stored method the checksum stays 0 before the key is added, and stored is the
        // count copyFrom reports.
        stored = dest.copyFrom(source, rest);
        consumed = stored;
        break;
    case kRle:
    case kLzh: {
        // The progress reporter is passed as a pointer, null when unset, so the pipe can skip
        // reporting.
        CodingPipe pipe(source, dest, rest, a.reportProgress ? &a.reportProgress : nullptr);
        if (methodCode == kRle) rleEncode(pipe);
        else lzhEncode(pipe);
        // The pipe is finished before its counts and checksum are read, so they cover all the
        // coded data.
        pipe.finish();
        checksum = pipe.inputChecksum();
        stored = pipe.outputCount();
        consumed = pipe.inputCount();
        break;
    }
    case kCustom:
        if (a.customCompress) {
            std::int32_t outputSize = 0;
            a.customCompress(dest, source, methodId, outputSize, checksum);
            stored = outputSize;
            // Consumed is taken from how far the compressor moved the source, held between 0 and
            // the rest. Starting at 10 with a rest of 90, a final position of 120 counts as 90.
            consumed = std::clamp<std::int64_t>(source.position() - from, 0, rest);
        }
        break;
    default: throw UnrecognizedMethod();
    }
    // Applied after every method, including stored copies, before the caller decides whether to
    // keep the coded form.
    checksum = addKey(checksum, a.key);
    timing.elapsed = platform::tickCount() - start;
    return stored;
}

} // namespace

std::string nativeOf(const std::string& name) {
    // An empty result means the path's drive letter maps to nothing, which becomes a FileError
    // naming the path.
    std::optional<std::string> n = platform::resolve(name);
    if (!n) throw FileError("Cannot open \"" + name + "\": no such drive on this machine");
    return *n;
}

void checkMethodCode(int methodCode) {
    if (methodCode < 0 || methodCode > 3) throw UnrecognizedMethod();
}

void checkFits(std::int64_t total, std::int64_t originalSize, const std::string& name) {
    // Both tests use 64-bit sums, so they cannot overflow. A total of 2,000,000,000 plus
    // 200,000,000 exceeds 2,147,483,647 and is refused.
    if (originalSize > INT32_MAX)
        throw ArchiveError("\"" + name + "\" is too large for an archive member (2 GB at most)");
    if (total + originalSize > INT32_MAX)
        throw ArchiveError("Adding \"" + name + "\" would take the archive past 2 GB of original data");
}

void checkNameLength(const std::string& name) {
    // The name length is written into a signed 16-bit field, so 32767 bytes is the largest
    // accepted name.
    if (name.size() > static_cast<std::size_t>(INT16_MAX))
        throw ArchiveError("Member name too long (" + std::to_string(name.size()) + " bytes)");
}

ArchiveHeader freshHeader(const Archive& settings, const std::string& methodId) {
    ArchiveHeader h;
    format::setMethodId(h, methodId);
    h.total = 0;
    h.type = 1;
    // Only a positive key marks the archive locked.
    h.locked = settings.key > 0 ? 1 : 0;
    return h;
}

bool readArchiveHeader(const Archive& settings, Stream& archive, ArchiveHeader& header, std::string& methodId) {
    // Shorter than an archive header counts as no archive yet: the result is a fresh header, false
    // is returned, and the caller's methodId is kept.
    archive.seek(0);
    if (archive.size() < format::kArchiveHeaderSize) {
        header = freshHeader(settings, methodId);
        return false;
    }
    header = format::readArchiveHeader(archive);
    methodId = format::methodIdOf(header);
    // Called only for its check: an archive whose method ID cannot be expanded is refused with
    // UnrecognizedMethod before anything is written to it.
    methodFromId(settings, methodId);
    return true;
}

OpenedArchive openOrCreateArchive(const Archive& settings, const std::string& nativePath, std::string& methodId) {
    OpenedArchive opened;
    if (platform::fileExists(nativePath)) {
        const std::optional<std::uint16_t> attributes = platform::fileAttributes(nativePath);
        // A read-only archive is refused before it is opened for writing.
        if (attributes && (*attributes & platform::kAttrReadOnly))
            throw FileError("Cannot write \"" + nativePath + "\": the archive is read-only");
        opened.file = std::make_unique<FileStream>(nativePath, FileStream::Mode::ReadWriteExclusive);
        opened.oldSize = opened.file->size();
        // The first bytes, up to one archive header, and the old size are kept so restoreArchive
        // can put a failed write back. The min keeps a short file from being over-read.
        opened.oldStart.resize(static_cast<std::size_t>(std::min(opened.oldSize, format::kArchiveHeaderSize)));
        opened.file->seek(0);
        if (!opened.file->readExact(opened.oldStart.data(), opened.oldStart.size()))
            throw FileError("Cannot read \"" + nativePath + "\"");
        opened.startsFresh = !readArchiveHeader(settings, *opened.file, opened.header, methodId);
    } else {
        opened.file = std::make_unique<FileStream>(nativePath, FileStream::Mode::Create);
        opened.header = freshHeader(settings, methodId);
        opened.created = true;
    }
    return opened;
}

// A file this call created is deleted; an existing one is cut back to its old size and its saved
// first bytes rewritten, undoing the header's new total. Errors are swallowed and the file is
// closed either way. The reset makes a second call return at once.
void restoreArchive(OpenedArchive& archive) noexcept {
    if (!archive.file) return;
    try {
        if (archive.created) {
            platform::removeFile(archive.file->path()); // still locked: nobody else has it
        } else {
            archive.file->setSize(archive.oldSize);
            archive.file->seek(0);
            archive.file->write(archive.oldStart.data(), archive.oldStart.size());
        }
    } catch (...) {
    }
    archive.file->close();
    archive.file.reset();
}

void startAppending(OpenedArchive& archive) {
    // A missing or too-short archive gets a header written over offset 0; otherwise members go
    // after the last byte.
    if (archive.startsFresh) {
        archive.file->seek(0);
        format::writeArchiveHeader(*archive.file, archive.header);
    } else {
        archive.file->seek(archive.file->size());
    }
}

std::int64_t writeMember(const Archive& settings, Stream& archive, Stream& source, int methodCode,
                         std::string& methodId, std::int64_t& truncationPoint, std::uint32_t fileDate,
                         std::uint16_t attributes, const std::string& name, Timing& timing) {
    checkNameLength(name);
    const std::int64_t start = source.position();
    std::int64_t original = std::max<std::int64_t>(0, source.size() - start);
    // With a zero total, checkFits can only fail on the member's own size here, giving the "too
    // large" message.
    if (original > INT32_MAX) checkFits(0, original, name);
    const std::int64_t memberStart = archive.position();
    // Worked: a member at 21 named "a.txt" has its data start at 21 + 25 + 5 = 51.
    const std::int64_t dataStart = memberStart + format::kMemberHeaderSize + static_cast<std::int64_t>(name.size());

    format::MemberHeader h;
    h.nameLength = static_cast<std::int16_t>(name.size());
    h.fileDate = fileDate;
    h.attributes = attributes;
    // Written first with sizes and checksum still unset, reserving the space; the full header is
    // rewritten once coding is done.
    format::writeMemberHeader(archive, h, name);

    std::uint32_t checksum = 0;
    std::int64_t consumed = 0;
    std::int64_t stored = encodeRest(settings, archive, source, methodCode, methodId, checksum, consumed, timing);
    // A coding stopped early records what was actually coded, so the member stays consistent.
    if (consumed < original) original = consumed;

    // Coding that grows the data is undone. A 100-byte source coded into 130 bytes is copied again
    // as 100 raw bytes with method 0. The checksum is 0 without the key. The cut point is set
    // because 30 coded bytes would otherwise stay past the member.
    if (original < stored || stored < 0 || stored > INT32_MAX) {
        archive.seek(dataStart);
        source.seek(start);
        original = archive.copyFrom(source, original);
        stored = original;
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
    h.locked = settings.key > 0 ? 1 : 0;
    // The header is rewritten in place at the member's start, now with the final sizes, method and
    // checksum.
    archive.seek(memberStart);
    format::rewriteMemberHeader(archive, h);
    // Leaves the archive positioned right after this member's data, where the next member goes.
    archive.seek(dataStart + stored);

    // An empty member counts as a ratio of 100 instead of dividing by zero.
    timing.ratio = original == 0 ? 100 : progressPercent(stored, original);
    return original;
}

// Reads from the archive's current position, which must be this member's data start.
void expandMember(const Archive& settings, Stream& dest, Stream& archive, const format::MemberHeader& member,
                  const std::string& name, const std::string& methodId, Timing& timing) {
    const bool locked = member.locked > 0;
    // A locked member with no key fails before any byte reaches dest.
    if (locked && settings.key == 0) throw InvalidKey();
    const std::uint32_t start = platform::tickCount();
    std::uint32_t computed = 0;
    bool sizeMismatch = false;
    switch (member.methodCode) {
    case kStored:
        // Stored data is copied as is; a short copy means the archive ends inside the member. No
        // checksum is tested for this method.
        if (member.storedSize > 0 && dest.copyFrom(archive, member.storedSize) < member.storedSize)
            throw InvalidHeader("Can't recognize compressed file header: member data ends early");
        break;
    case kRle:
    case kLzh: {
        CodingPipe pipe(archive, dest, member.storedSize);
        // Damaged data must not expand beyond what the member says it holds.
        pipe.setOutputLimit(member.originalSize);
        if (member.methodCode == kRle) rleDecode(pipe);
        else lzhDecode(pipe, member.originalSize);
        pipe.finish();
        computed = pipe.outputChecksum();
        // Output shorter than the header's original size is reported as BadChecksum below.
        sizeMismatch = pipe.outputCount() != member.originalSize;
        break;
    }
    case kCustom:
        // Without a custom expander nothing could be written: that must not pass for an empty member.
        if (!settings.customExpand)
            throw ArchiveError("Member \"" + name + "\" is coded with a custom method and no custom expander is set");
        settings.customExpand(dest, archive, member.storedSize, member.originalSize, methodId, computed);
        break;
    default: throw UnrecognizedMethod();
    }
    timing.elapsed = platform::tickCount() - start;
    if (member.methodCode == kStored) return;
    if (sizeMismatch) throw BadChecksum();
    // An exact match passes. Otherwise a locked member must match once the key is added: with
    // computed 500 and key 7, a stored 507 passes and 510 raises InvalidKey. An unlocked mismatch
    // is BadChecksum.
    if (computed == member.checksum) return;
    if (!locked) throw BadChecksum();
    if (addKey(computed, settings.key) != member.checksum) throw InvalidKey();
}

void checkDataPresent(Stream& archive, const format::MemberHeader& member, const std::string& name,
                      std::int64_t dataStart) {
    // Worked: data at 51 with 100 stored bytes in a 120-byte archive would end at 151, so it is
    // refused.
    if (dataStart + member.storedSize > archive.size())
        throw InvalidHeader("Can't recognize compressed file header: member \"" + name +
                            "\" runs past the end of the archive");
}

} // namespace container

using namespace container;

void Archive::setTargetPath(const std::string& path) {
    // An empty value stays empty; a drive-form value only gets the trailing backslash.
    std::string p = path;
    if (!p.empty() && !platform::isDriveForm(p)) p = platform::toDriveForm(p, false);
    if (!p.empty() && p.back() != '\\') p += '\\';
    targetPath_ = p;
}

ArchiveHeader Archive::readArchiveHeader(Stream& archive) {
    ArchiveHeader h;
    // Starts as the stored method's ID. For a stream shorter than a header the result is a fresh
    // header, not an error.
    std::string id = methodId(kStored);
    container::readArchiveHeader(*this, archive, h, id);
    return h;
}

// --- Member-level operations ---

void Archive::compressStream(const std::string& archiveName, Stream& source, int methodCode,
                             const std::string& memberName) {
    // Arguments are checked before the archive is opened, so a bad call creates no file.
    checkMethodCode(methodCode);
    checkNameLength(memberName);
    std::string id = methodId(methodCode);
    // For an existing archive, id becomes that archive's method ID. That is the ID the custom
    // compressor is handed and may change.
    OpenedArchive archive = openOrCreateArchive(*this, nativeOf(archiveName), id);
    ArchiveHeader& h = archive.header;
    const std::int64_t rest = std::max<std::int64_t>(0, source.size() - source.position());
    // Refused against the archive's current total before anything is written.
    checkFits(h.total, rest, memberName);

    std::int64_t truncationPoint = 0;
    Timing timing;
    try {
        startAppending(archive);
        std::int64_t original = writeMember(*this, *archive.file, source, methodCode, id, truncationPoint, 0, 0,
                                            memberName, timing);
        // Fits 32 bits: checkFits refused totals past INT32_MAX, and the recorded size is never
        // larger than the rest checked there.
        h.total = static_cast<std::int32_t>(h.total + original);
        // Stores any method ID the custom compressor set.
        format::setMethodId(h, id);
        archive.file->seek(0);
        format::writeArchiveHeader(*archive.file, h);
        // Cuts off coded bytes left past a member that was rewritten raw.
        if (truncationPoint != 0) archive.file->setSize(truncationPoint);
    } catch (const WriteError&) {
        // A member half written would stay in the archive as a damaged or empty one.
        lastElapsed_ = timing.elapsed;
        // Puts the archive back, deleting it if this call created it, before reporting a full
        // disk.
        restoreArchive(archive);
        throw InsufficientDiskSpace(kDiskFullCompressing);
    } catch (...) {
        lastElapsed_ = timing.elapsed;
        restoreArchive(archive);
        throw;
    }
    lastElapsed_ = timing.elapsed;
    lastRatio_ = timing.ratio;
    // Only the success path closes here; the failure paths closed through restoreArchive.
    archive.file->close();
}

void Archive::expandToStream(const std::string& archiveName, Stream& dest, const std::string& memberName) {
    FileStream f(nativeOf(archiveName), FileStream::Mode::ReadExclusive);
    std::string id = methodId(kStored);
    const std::int64_t size = f.size();
    // The name match ignores ASCII case, like every member-name lookup in the component.
    readingLoop(*this, f, id, [&](const format::MemberHeader& m, const std::string& name, std::int64_t dataStart) {
        if (platform::equalsIgnoreCase(name, memberName)) {
            // Only data that would run past the file's end reaches checkDataPresent, which then
            // throws InvalidHeader.
            if (dataStart + m.storedSize > size) checkDataPresent(f, m, name, dataStart);
            Timing timing;
            expandMember(*this, dest, f, m, name, id, timing);
            lastElapsed_ = timing.elapsed;
        }
        return Next::Count;
    });
}

void Archive::readContents(const std::string& archiveName, MemberList& list) {
    FileStream f(nativeOf(archiveName), FileStream::Mode::ReadExclusive);
    readStreamContents(f, list);
}

void Archive::readStreamContents(Stream& archive, MemberList& list) {
    // Streams too short to hold a member yield an empty addition to the list, not an error.
    if (archive.size() < format::kSmallestListable) return;
    ArchiveHeader h;
    std::string id = methodId(kStored);
    container::readArchiveHeader(*this, archive, h, id);
    format::MemberHeader m;
    std::string name;
    while (format::readMemberHeader(archive, m, name, format::IfDamaged::End)) {
        const std::int64_t dataStart = archive.position();
        // Recovered from the data start: data at 51 with a 5-byte name puts the header at 51 − 25
        // − 5 = 21.
        const std::int64_t headerPosition = dataStart - format::kMemberHeaderSize - m.nameLength;
        // MemberInfo holds the offset in 32 bits, so members starting past that range are refused.
        if (headerPosition > static_cast<std::int64_t>(UINT32_MAX))
            throw InvalidHeader("Can't recognize compressed file header: member beyond 4 GB");
        MemberInfo info;
        info.fileDate = m.fileDate;
        info.attributes = m.attributes;
        info.originalSize = m.originalSize;
        info.storedSize = m.storedSize;
        info.methodCode = m.methodCode;
        info.checksum = m.checksum;
        info.headerPosition = static_cast<std::uint32_t>(headerPosition);
        info.locked = m.locked > 0;
        list.emplace_back(name, info);
        // Skips the stored bytes without reading them, landing on the next member header.
        archive.seek(dataStart + m.storedSize);
    }
}

// --- Building blocks ---

EncodedMember Archive::encodeMember(Stream& source, int methodCode, const std::string& memberName,
                                    std::uint32_t fileDate, std::uint16_t attributes) const {
    checkMethodCode(methodCode);
    MemoryStream mem;
    std::string id = methodId(methodCode);
    std::int64_t truncationPoint = 0;
    Timing timing;
    // Uses the same member writer as compressStream, so the bytes match what a disk append would
    // store.
    writeMember(*this, mem, source, methodCode, id, truncationPoint, fileDate, attributes, memberName, timing);
    // Drops coded bytes left beyond a raw rewrite, so the memory holds exactly one member.
    if (truncationPoint != 0) mem.setSize(truncationPoint);

    format::MemberHeader m;
    std::string name;
    mem.seek(0);
    // Read back to get the final fields writeMember rewrote, including the raw fallback's method
    // and checksum.
    format::readMemberHeader(mem, m, name);
    EncodedMember e;
    e.name = memberName;
    e.fileDate = m.fileDate;
    e.attributes = m.attributes;
    e.originalSize = m.originalSize;
    e.methodCode = m.methodCode;
    e.checksum = m.checksum;
    // Filled only when the custom compressor changed the ID, which appenders then write into the
    // archive header.
    if (id != methodId(methodCode)) e.methodId = id;
    auto& bytes = mem.bytes();
    // The memory stream starts with the member header, so the data begins at 25 plus the name
    // length. For "a.txt" the first 30 bytes are removed.
    const std::size_t dataStart = static_cast<std::size_t>(format::kMemberHeaderSize) + memberName.size();
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(dataStart));
    e.stored = std::move(bytes);
    return e;
}

void Archive::expandMemberAt(Stream& archive, const MemberInfo& info, Stream& dest) {
    archive.seek(info.headerPosition);
    format::MemberHeader m;
    std::string name;
    // Each recorded field must match what is read at the offset, so a stale listing or a wrong
    // offset is refused instead of expanded.
    if (!format::readMemberHeader(archive, m, name) || m.originalSize != info.originalSize ||
        m.storedSize != info.storedSize || m.methodCode != info.methodCode || m.checksum != info.checksum)
        throw InvalidHeader("Can't recognize compressed file header: no such member at offset " +
                            std::to_string(info.headerPosition));
    const std::int64_t dataStart = archive.position();
    checkDataPresent(archive, m, name, dataStart);
    std::string id = methodId(kStored);
    // Only custom-coded members need the archive's method ID. Reading it moves to offset 0, hence
    // the seek back to the data.
    if (m.methodCode == kCustom) {
        ArchiveHeader h;
        container::readArchiveHeader(*this, archive, h, id);
        archive.seek(dataStart);
    }
    Timing timing;
    expandMember(*this, dest, archive, m, name, id, timing);
    lastElapsed_ = timing.elapsed;
    // Leaves the stream just past this member however much the expander consumed.
    archive.seek(dataStart + m.storedSize);
}

// --- ArchiveAppender ---

struct ArchiveAppender::Impl {
    OpenedArchive archive;                       // AppendToExisting
    std::unique_ptr<ReplacementFile> replacement; // ReplaceWhenClosed
    // Points into either the opened archive or the replacement file, matching the mode.
    FileStream* file = nullptr;                  // where members go; null once closed
    ArchiveHeader header;
    // Copied from the settings at construction, so later key changes do not affect members
    // appended here.
    bool locked = false;
};

ArchiveAppender::ArchiveAppender(const std::string& archiveName, const Archive& settings,
                                 int methodCodeForNewArchive, Mode mode)
    : impl_(std::make_unique<Impl>()) {
    // Checked before any file is opened or created.
    checkMethodCode(methodCodeForNewArchive);
    std::string id = methodId(methodCodeForNewArchive);
    impl_->locked = settings.key > 0;
    try {
        if (mode == Mode::ReplaceWhenClosed) {
            impl_->replacement = std::make_unique<ReplacementFile>(nativeOf(archiveName));
            impl_->file = &impl_->replacement->file();
            impl_->header = freshHeader(settings, id);
            // The target is not touched in this mode; the new archive starts with a fresh header
            // and a zero total.
            format::writeArchiveHeader(*impl_->file, impl_->header);
        } else {
            impl_->archive = openOrCreateArchive(settings, nativeOf(archiveName), id);
            impl_->file = impl_->archive.file.get();
            impl_->header = impl_->archive.header;
            startAppending(impl_->archive);
        }
    } catch (const WriteError&) {
        discard();
        throw InsufficientDiskSpace(kDiskFullCompressing);
    }
}

ArchiveAppender::~ArchiveAppender() {
    // A replacement still present means close() was not reached, so it is thrown away and the
    // target stays as it was.
    if (impl_->replacement) {
        discard();
        return;
    }
    try {
        close();
    } catch (...) {
    }
}

void ArchiveAppender::append(const EncodedMember& member) {
    FileStream* file = impl_->file;
    // File is cleared by close() and discard(), so appends after either are refused.
    if (!file) throw ArchiveError("The archive appender is closed");
    checkNameLength(member.name);
    checkFits(impl_->header.total, member.originalSize, member.name);
    // The stored size goes into a signed 32-bit header field.
    if (member.stored.size() > static_cast<std::size_t>(INT32_MAX))
        throw ArchiveError("\"" + member.name + "\" is too large for an archive member (2 GB at most)");
    format::MemberHeader m;
    m.nameLength = static_cast<std::int16_t>(member.name.size());
    m.fileDate = member.fileDate;
    m.attributes = member.attributes;
    m.originalSize = member.originalSize;
    m.storedSize = static_cast<std::int32_t>(member.stored.size());
    m.methodCode = member.methodCode;
    m.checksum = member.checksum;
    m.locked = impl_->locked ? 1 : 0;
    // Start and the header copy are kept for rollback; impl_->header changes only after the member
    // is fully written.
    const std::int64_t start = file->position();
    ArchiveHeader header = impl_->header;
    try {
        format::writeMemberHeader(*file, m, member.name);
        format::writeAll(*file, member.stored.data(), member.stored.size());
        header.total = static_cast<std::int32_t>(header.total + member.originalSize);
        if (!member.methodId.empty()) format::setMethodId(header, member.methodId);
        // Keep the file a valid archive after every member, like repeated single appends do.
        const std::int64_t end = file->position();
        file->seek(0);
        format::writeArchiveHeader(*file, header);
        file->seek(end);
    } catch (const WriteError&) {
        // Take the member back out, so the archive stays what it was before this append.
        try {
            // Cuts the file back to where it ended before this member and restores the previous
            // total. A failure here is swallowed so that the disk-space error is what the caller
            // sees.
            file->setSize(start);
            file->seek(0);
            format::writeArchiveHeader(*file, impl_->header);
            file->seek(start);
        } catch (...) {
        }
        throw InsufficientDiskSpace(kDiskFullCompressing);
    }
    impl_->header = header;
}

void ArchiveAppender::close() {
    // Returns without effect once closed or discarded, so the destructor may call it after an
    // explicit close().
    if (!impl_ || !impl_->file) return;
    FileStream* file = impl_->file;
    // Cleared before writing, so a failing close still leaves the appender closed.
    impl_->file = nullptr;
    try {
        file->seek(0);
        format::writeArchiveHeader(*file, impl_->header);
        if (impl_->replacement) {
            // Puts the new archive in the target's place; reset afterwards so abandon does not
            // discard it.
            impl_->replacement->commit();
            impl_->replacement.reset();
        }
    } catch (const WriteError&) {
        abandon();
        throw InsufficientDiskSpace(kDiskFullCompressing);
    } catch (...) {
        abandon();
        throw;
    }
    // On success this only closes the append-mode file; a committed replacement is already gone.
    abandon();
}

void ArchiveAppender::abandon() noexcept {
    // A new archive that did not reach its place is worth nothing; appended members stay.
    if (impl_->replacement) impl_->replacement->discard();
    impl_->replacement.reset();
    // Appended members stay in the archive; unlike discard, nothing is rolled back.
    if (impl_->archive.file) impl_->archive.file->close();
    impl_->archive.file.reset();
}

void ArchiveAppender::discard() noexcept {
    impl_->file = nullptr;
    if (impl_->replacement) impl_->replacement->discard();
    impl_->replacement.reset();
    // Does nothing in replacement mode, where no archive was opened.
    restoreArchive(impl_->archive);
}

} // namespace ql
