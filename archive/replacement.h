// A new version of a file, written beside it and put in its place only once complete, so that
// the file is at every moment either the old one or the finished new one: a failure, a cancel or
// a killed process leaves the old file as it was.
#pragma once

#include <memory>
#include <string>

#include "archive/stream.h"

namespace ql {

class ReplacementFile {
public:
    // Starts a new version of the file at `targetNative` (native path; the file need not exist).
    // A symbolic link is followed: the file it leads to is the one replaced, the link stays.
    // The new version is written to temporaryPathFor(real target), locked: a second writer of
    // the same target meanwhile fails with FileError ("in use"). FileError also when the
    // target is read-only or the new file cannot be created.
    explicit ReplacementFile(const std::string& targetNative);
    // Discards the new version unless commit() succeeded; never throws.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The new version, open for reading and writing, positioned at 0 and empty at first.
    FileStream& file() { return *file_; }
    // The file that will be replaced (symbolic links resolved).
    const std::string& target() const { return target_; }

    // Flushes the new version to disk, gives it the old file's permission bits and owner (as far
    // as this process may), and renames it over the target. WriteError when flushing fails,
    // FileError when the rename fails; the target is then unchanged and the new version is
    // discarded. Afterwards the object holds nothing.
    void commit();
    // Removes the new version; the target stays as it was. Idempotent.
    void discard() noexcept;

    // Where the new version of `targetNative` is written: beside it, never the same name.
    static std::string temporaryPathFor(const std::string& targetNative);

private:
    std::string target_;
    std::string temporary_;
    std::unique_ptr<FileStream> file_;
};

} // namespace ql
