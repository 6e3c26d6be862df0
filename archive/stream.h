// Byte streams the archive library reads from and writes to.
//
// The archive component works on streams the caller owns: a disk file, a memory buffer, or the
// caller's own kind. Positions and sizes are 64-bit; the archive format itself keeps 32-bit fields
// and the component checks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ql {

class Stream {
public:
    virtual ~Stream() = default;
    // Reads up to n bytes at the current position; returns how many were read (0 at the end).
    virtual std::size_t read(void* buffer, std::size_t n) = 0;
    // Writes n bytes at the current position; returns how many were written. A short count is a
    // write error the caller reports.
    virtual std::size_t write(const void* buffer, std::size_t n) = 0;
    // Moves to an absolute position (may lie past the end; a later write extends the stream).
    virtual void seek(std::int64_t position) = 0;
    virtual std::int64_t position() const = 0;
    virtual std::int64_t size() const = 0;
    // Cuts or extends the stream to the given size; the position is left unchanged.
    virtual void setSize(std::int64_t size) = 0;

    // Reads exactly n bytes or returns false (position then stands after what was read).
    bool readExact(void* buffer, std::size_t n);
    // Copies n bytes (or until the source ends) from src to this stream in large blocks;
    // returns the number copied. Throws FileError on a short write.
    std::int64_t copyFrom(Stream& src, std::int64_t n); // WriteError on a short write
};

// A growable in-memory stream. Bytes beyond the end written with seek+write are zero-filled.
class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}
    std::size_t read(void* buffer, std::size_t n) override;
    std::size_t write(const void* buffer, std::size_t n) override;
    void seek(std::int64_t position) override { pos_ = position < 0 ? 0 : position; }
    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override { return static_cast<std::int64_t>(data_.size()); }
    void setSize(std::int64_t size) override { data_.resize(static_cast<std::size_t>(size)); }

    const std::vector<std::uint8_t>& bytes() const { return data_; }
    std::vector<std::uint8_t>& bytes() { return data_; }
    void clear() { data_.clear(); pos_ = 0; }

private:
    std::vector<std::uint8_t> data_;
    std::int64_t pos_ = 0;
};

// A disk file. Opening takes a native path (the platform layer turns drive-form names into
// native ones before they get here). Exclusive modes take an advisory lock, so a second
// exclusive open of the same file, in this process or another, fails with FileError.
class FileStream final : public Stream {
public:
    enum class Mode {
        ReadShared,       // read-only, others may read and write (sources being compressed)
        ReadExclusive,    // read-only, exclusive (archives being read)
        ReadWriteExclusive, // read/write, exclusive (existing archives appended to or merged into)
        Create,           // create or truncate, read/write, exclusive (new archives, expanded files)
    };
    FileStream(const std::string& nativePath, Mode mode); // throws FileError naming the path
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t read(void* buffer, std::size_t n) override;
    std::size_t write(const void* buffer, std::size_t n) override;
    void seek(std::int64_t position) override;
    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override;
    void setSize(std::int64_t size) override;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    void close(); // idempotent; the destructor closes too (and releases the lock)
    // Flushes the written data to disk; false on failure (errno set).
    bool sync();

    // For tests of failed writes (as on a full disk): after `bytes` more bytes have been written
    // by the process's file streams, every further write comes up short with ENOSPC. A negative
    // value (the default) turns the limit off. Process-wide; not meant for production use.
    static void limitWritesForTesting(std::int64_t bytes);

private:
    static constexpr std::size_t kReadBuffer = 64 * 1024;
    void checkOpen() const;

    int fd_ = -1;
    std::string path_;
    std::int64_t pos_ = 0;
    // Read-ahead buffer holding the file bytes [bufStart_, bufStart_ + bufLen_); emptied by
    // every write or size change, so reads always see what was written.
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::int64_t bufStart_ = 0;
    std::size_t bufLen_ = 0;
};

} // namespace ql
