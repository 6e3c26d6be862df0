// Archive: the publication archive component (".htz" files).
//
// An archive is a 21-byte header followed by members (25-byte header, name, stored bytes); see
// docs/archive-format.md. The component keeps no archive open between calls: every operation opens
// the file, works on it with exclusive access and closes it, also when it throws.
//
// File names given to the component (archives, disk files, targetPath) may be native paths
// ("/home/ann/x.htz") or drive-form paths ("z:\home\ann\x.htz", "\home\ann\x.htz" for the current
// drive); the platform layer maps drive form to the file system, matching letter case loosely.
// Member names are the archive's keys, compared ignoring ASCII case.
//
// Damaged input: a member header with a negative name length or size raises InvalidHeader in the
// reading loop and ends the (unbounded) listing; a member whose stored bytes run past the end of
// the archive, or a member code above 3, fails when it is expanded; coded members never expand
// beyond their original size (BadChecksum). Sizes are checked before anything is allocated.
// Members and totals that would not fit the format's signed 32-bit fields are refused on writing.
//
// The library in layers, lowest first: byte streams (stream.h), the coding pipe and its coders
// (pipe.h), the header format (format.h), and this component: container.cpp (member-level
// operations, building blocks, appender), disk_files.cpp (files in and out) and resource.cpp.
//
// Errors: ArchiveError and the classes derived from it (errors.h). Not thread-safe per object;
// distinct Archive objects (and the free encode/decode helpers below) may be used on different
// threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/errors.h"
#include "archive/format.h"
#include "archive/stream.h"

namespace ql {

enum class ProcessMode { Compress = 0, Expand = 1 };

// One member as listed by readStreamContents.
struct MemberInfo {
    std::uint32_t fileDate = 0;       // DOS date-time, date in the high 16 bits
    std::uint16_t attributes = 0;
    std::int32_t originalSize = 0;
    std::int32_t storedSize = 0;      // bytes stored in the archive (coded or raw)
    std::uint8_t methodCode = 0;
    std::uint32_t checksum = 0;
    std::uint32_t headerPosition = 0; // offset of the member header in the archive
    bool locked = false;
};

// The "string list with objects" of the listing operations: member name and its record.
using MemberList = std::vector<std::pair<std::string, MemberInfo>>;

// Callbacks an Archive calls when they are set. Parameters passed by reference may be changed by
// the callback.
//
// Codes the rest of `source` into `dest` in place of the built-in method 3 coder; may change the
// archive's method ID (`compressId`) and reports the stored size and the checksum.
using CustomCompressor = std::function<void(Stream& dest, Stream& source, std::string& compressId,
                                            std::int32_t& outputSize, std::uint32_t& checksum)>;
// Expands the `sourceSize` stored bytes of a method 3 member into `destSize` bytes; reports the
// checksum.
using CustomExpander = std::function<void(Stream& dest, Stream& source, std::int32_t sourceSize,
                                          std::int32_t destSize, const std::string& compressId,
                                          std::uint32_t& checksum)>;
// Sees each file name before it is compressed or expanded and may change it. An empty result skips
// the item; "*" ends the whole operation.
using FileFilter = std::function<void(std::string& filepath, ProcessMode mode)>;
// With a custom expander set: asked about an archive method ID other than the built-in ones; sets
// `recognized` to have such archives expanded by the custom expander.
using MethodRecognizer = std::function<void(const std::string& compressId, bool& recognized)>;
// Receives the percentage done while a member is coded; setting it to -1 stops the coding.
using ProgressReporter = std::function<void(std::int32_t& percentageDone)>;

// A member coded in memory, ready to be appended: the stored bytes and every header field.
// Produced by Archive::encodeMember (safe to call from several threads on one Archive as long as
// no callback is set), appended in order by ArchiveAppender.
struct EncodedMember {
    std::string name;
    std::uint32_t fileDate = 0;
    std::uint16_t attributes = 0;
    std::int32_t originalSize = 0;
    std::uint8_t methodCode = 0;
    std::uint32_t checksum = 0;
    std::vector<std::uint8_t> stored;
    // The archive method ID the custom compressor set; empty when it stayed the method's own.
    std::string methodId;
};

class Archive {
public:
    CustomCompressor customCompress;
    CustomExpander customExpand;
    FileFilter filterFile;
    MethodRecognizer recognizeMethod;
    ProgressReporter reportProgress;

    bool makeDirectories = false;
    bool throwOnFileError = false;
    std::int32_t key = 0;
    bool checkSpaceBeforeExpand = false;

    const std::string& targetPath() const { return targetPath_; }
    // Appends a backslash to a non-empty value lacking one. A native folder ("/tmp/x") is stored in
    // drive form with its letters kept ("z:\tmp\x\"), so targets built from it are drive form.
    void setTargetPath(const std::string& path);

    std::int32_t lastRatio() const { return lastRatio_; }
    std::uint32_t lastElapsed() const { return lastElapsed_; }

    // --- Member-level operations ---
    void compressStream(const std::string& archiveName, Stream& source, int methodCode,
                        const std::string& memberName);
    void expandToStream(const std::string& archiveName, Stream& dest, const std::string& memberName);
    void readContents(const std::string& archiveName, MemberList& list);
    void readStreamContents(Stream& archive, MemberList& list);

    // --- Disk-file operations ---
    void compressFile(const std::string& archiveName, std::string& fileName, int methodCode);
    void compressFiles(const std::string& archiveName, std::vector<std::string>& list, int methodCode);
    void expandFiles(const std::string& archiveName, std::vector<std::string>* list);
    void expandFile(std::string& memberName, const std::string& archiveName);
    void expandStream(Stream& archive, std::vector<std::string>* list);
    // A resource is a pair of exported C symbols in the shared library (or, with an empty library
    // name, in the program): `const unsigned char TARCHIVE_<name>[]` and
    // `const std::uint32_t TARCHIVE_<name>_size`. The stream is read-only and keeps the library
    // loaded until it is destroyed. "Could not load <library> DLL" when the library cannot be
    // loaded; ArchiveError naming the resource when the symbols are missing.
    std::unique_ptr<Stream> openResource(const std::string& resourceName, const std::string& libraryName);

    // --- Building blocks for the compiler and the viewer ---
    // Codes the rest of `source` as one member, exactly as compressStream would store it
    // (falls back to method 0 when coding does not pay; checksum includes the key).
    EncodedMember encodeMember(Stream& source, int methodCode, const std::string& memberName,
                               std::uint32_t fileDate = 0, std::uint16_t attributes = 0) const;
    // Expands the member whose header starts at info.headerPosition in an open archive into dest
    // (seeks there directly; verifies the checksum and key like expandToStream).
    void expandMemberAt(Stream& archive, const MemberInfo& info, Stream& dest);
    // Reads and validates the archive header of an open archive stream.
    ArchiveHeader readArchiveHeader(Stream& archive);

private:
    std::string targetPath_;
    std::int32_t lastRatio_ = 0;
    std::uint32_t lastElapsed_ = 0;
};

// Appends encoded members to an archive file kept open (exclusively) between appends: the result
// is byte for byte what the same sequence of compressStream calls would give.
//
// AppendToExisting: members go after those of the archive (created when missing); the header's
// total is rewritten after each member and by close() (and by the destructor, which swallows
// errors). ReplaceWhenClosed: members go into a new archive written beside the target (see
// ReplacementFile: locked, so a second writer of the same target fails with FileError "in
// use"); close() puts it in the target's place, while destroying the appender or discard()
// before close() leaves the target as it was.
//
// A failed append (InsufficientDiskSpace on a write error) takes the member back out: the file
// ends where it ended before.
class ArchiveAppender {
public:
    enum class Mode { AppendToExisting, ReplaceWhenClosed };
    ArchiveAppender(const std::string& archiveName, const Archive& settings, int methodCodeForNewArchive,
                    Mode mode = Mode::AppendToExisting);
    ~ArchiveAppender();
    void append(const EncodedMember& member);
    void close();
    // Undoes everything this appender wrote (AppendToExisting: the archive as it was when
    // opened; ReplaceWhenClosed: the new archive removed) and closes it. Never throws.
    void discard() noexcept;

private:
    void abandon() noexcept; // closes without putting a new archive in place
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ql
