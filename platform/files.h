// Files on this platform: attributes, DOS date-times, free space, folders, the program folder,
// atomic replacement and the tick counter. All paths here are native paths (see paths.h for the
// conversion from drive form). Functions that can fail return false or an empty optional and
// leave errno set; errorText() turns it into a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace ql::platform {

// 16-bit attribute word of the file formats.
enum Attribute : std::uint16_t {
    kAttrReadOnly = 0x01,  // the owner may not write
    kAttrHidden = 0x02,    // the name begins with "."
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,   // a regular file
};

// Attributes of an existing file or folder (follows symbolic links).
std::optional<std::uint16_t> fileAttributes(const std::string& nativePath);
// Attributes of an open file; the name is used only for the hidden bit.
std::optional<std::uint16_t> fileAttributes(int fd, const std::string& nativePath);
// Applies the read-only bit only: set removes every write bit, clear gives the owner write access.
bool applyAttributes(const std::string& nativePath, std::uint16_t attributes);

// DOS date-time (date in the high 16 bits, local time, two-second resolution). Times before
// 1980-01-01 give that date; times after 2107-12-31 23:59:58 give that.
std::uint32_t dosDateTimeFromTime(std::time_t t);
// The moment a DOS date-time names in local time. Out-of-range fields (month 0, day 0) are
// brought into range rather than rejected; 0 gives 1980-01-01 00:00:00.
std::time_t timeFromDosDateTime(std::uint32_t dosDateTime);
std::optional<std::uint32_t> fileDosDateTime(const std::string& nativePath);
std::optional<std::uint32_t> fileDosDateTime(int fd);
bool setFileDosDateTime(const std::string& nativePath, std::uint32_t dosDateTime);
bool setFileDosDateTime(int fd, std::uint32_t dosDateTime);

// Free bytes for an unprivileged writer on the file system holding the path (the nearest
// existing ancestor is asked when the path does not exist yet), or empty when it cannot be told.
std::optional<std::int64_t> freeSpace(const std::string& nativePath);

bool fileExists(const std::string& nativePath);    // exists and is not a folder
bool folderExists(const std::string& nativePath);
std::optional<std::int64_t> fileSize(const std::string& nativePath);
bool removeFile(const std::string& nativePath);

// Creates the folder and every missing parent, top-down. True when the folder exists afterwards.
bool createFolders(const std::string& nativePath);

// The folder of the running executable (from /proc/self/exe), with a trailing '/'.
std::string programFolder();

// Replacing a file that holds the user's data: write everything to a temporary file in the same
// folder, flush it to disk, then rename it over the target, so readers see the old file or the
// new one and never a partial one.
// Writes the bytes to a fresh temporary file beside the target and renames it over the target.
bool writeFileAtomically(const std::string& nativePath, const void* data, std::size_t size);
// Flushes `tempPath` (a complete file in the target's folder) to disk and renames it over the
// target, then flushes the folder. On failure the target is unchanged.
bool replaceFile(const std::string& tempPath, const std::string& targetPath);
// Reads the whole of a small regular file into `bytes`. False (errno set, `bytes` unchanged) when
// the path names no regular file (a FIFO, a device, a folder: EINVAL), one larger than
// `maxBytes` (EFBIG), or one that cannot be read. Never blocks on a FIFO and never reads more
// than maxBytes + 1 bytes, so a settings file cannot hang a program or fill its memory.
bool readSmallFile(const std::string& nativePath, std::size_t maxBytes, std::string& bytes);

// Flushes an open file's data to disk.
bool syncFile(int fd);

// Milliseconds from an arbitrary fixed point (wraps after about 49 days).
std::uint32_t tickCount();
// Gives up the processor once (the zero-length sleep of the coders).
void yieldProcessor();

// The message for an errno value.
std::string errorText(int errnum);

} // namespace ql::platform
