/*
 * Implements the streams: readExact and copyFrom loop over the virtual read and write of any
 * stream, and MemoryStream keeps its bytes in a vector. FileStream works through a POSIX
 * descriptor with pread and pwrite at its own pos_, so the descriptor's offset is never used and
 * seeking costs no call. It locks non-shared opens with flock and serves small reads from a 64 KiB
 * read-ahead buffer that writes and resizes empty. Every file write passes through a process-wide
 * atomic budget that can simulate a full disk.
 */
#include "archive/stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "archive/errors.h"
#include "platform/files.h"

namespace ql {

namespace {

std::string failure(const std::string& what, const std::string& path, int err) {
    return what + " \"" + path + "\": " + platform::errorText(err);
}

// Bytes the file streams may still write before writes fail; negative means no limit.
std::atomic<std::int64_t> writeBudget{-1};

// How many of `n` bytes the write budget lets through (all of them without a limit).
std::size_t allowedByBudget(std::size_t n) {
    // Compare-and-swap loop: on failure compare_exchange_weak reloads budget with the current
    // value, so concurrent writers never take more than is left. With 100 left and n = 300 this
    // takes 100 and leaves 0, and every later call lets 0 bytes through until the budget is reset.
    std::int64_t budget = writeBudget.load();
    while (budget >= 0) {
        const std::int64_t take = std::min<std::int64_t>(budget, static_cast<std::int64_t>(n));
        if (writeBudget.compare_exchange_weak(budget, budget - take)) return static_cast<std::size_t>(take);
    }
    return n;
}

} // namespace

// Any negative value is stored as -1, and the budget check treats negatives as no limit.
void FileStream::limitWritesForTesting(std::int64_t bytes) { writeBudget.store(bytes < 0 ? -1 : bytes); }

bool Stream::readExact(void* buffer, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        std::size_t got = read(p, n);
        // A read of 0 means the source ended early; the bytes already read stay in the buffer and
        // the position stays after them.
        if (got == 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

std::int64_t Stream::copyFrom(Stream& src, std::int64_t n) {
    constexpr std::size_t kBlock = 64 * 1024;
    // The buffer holds the smaller of n and 64 KiB, so a zero or negative n allocates and copies
    // nothing; n = 100000 copies 65536 bytes, then 34464.
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(n, 0), kBlock)));
    std::int64_t copied = 0;
    while (copied < n) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(n - copied, kBlock));
        std::size_t got = src.read(buf.data(), want);
        if (got == 0) break;
        // A short write throws at once, while a short read only ends the copy and shows in the
        // returned count.
        if (write(buf.data(), got) != got) throw WriteError("Write error while copying stream data");
        copied += static_cast<std::int64_t>(got);
    }
    return copied;
}

// --- MemoryStream ---

std::size_t MemoryStream::read(void* buffer, std::size_t n) {
    const auto size = static_cast<std::int64_t>(data_.size());
    if (pos_ >= size || n == 0) return 0;
    std::size_t avail = static_cast<std::size_t>(size - pos_);
    std::size_t take = std::min(n, avail);
    std::memcpy(buffer, data_.data() + pos_, take);
    pos_ += static_cast<std::int64_t>(take);
    return take;
}

std::size_t MemoryStream::write(const void* buffer, std::size_t n) {
    if (n == 0) return 0;
    const auto end = static_cast<std::size_t>(pos_) + n;
    if (end > data_.size()) data_.resize(end); // zero-fills a gap left by seeking past the end
    std::memcpy(data_.data() + pos_, buffer, n);
    pos_ = static_cast<std::int64_t>(end);
    return n;
}

// --- FileStream ---

FileStream::FileStream(const std::string& nativePath, Mode mode) : path_(nativePath) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::ReadShared:
    case Mode::ReadExclusive: flags |= O_RDONLY; break;
    case Mode::ReadWriteExclusive: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT; break; // truncated only once the lock is held
    }
    // A file created in place of another between the open and the lock (a writer that renames
    // its finished file over this name) is opened again: the lock must hold the file the name
    // stands for, or truncating would destroy the other writer's result.
    for (int attempt = 0;; ++attempt) {
        fd_ = ::open(nativePath.c_str(), flags, 0666);
        if (fd_ < 0) throw FileError(failure("Cannot open", nativePath, errno));
        struct stat st;
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            throw FileError(failure("Cannot open", nativePath, EISDIR));
        }
        // ReadShared takes no lock. The other modes ask for an exclusive lock without waiting, so
        // a file already held fails at once with "in use" instead of blocking.
        if (mode != Mode::ReadShared && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            ::close(fd_);
            fd_ = -1;
            if (err == EWOULDBLOCK)
                throw FileError("Cannot open \"" + nativePath + "\": the file is in use by another operation");
            throw FileError(failure("Cannot lock", nativePath, err));
        }
        if (mode != Mode::Create) break;
        struct stat now;
        // Create keeps the descriptor only if the name still refers to the device and inode that
        // was locked; otherwise it opens again, 11 opens in all (attempts 0 to 10), before giving
        // up with "in use".
        if (::stat(nativePath.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) break;
        ::close(fd_);
        fd_ = -1;
        if (attempt == 10)
            throw FileError("Cannot open \"" + nativePath + "\": the file is in use by another operation");
    }
    // Truncation comes only after the lock and the identity check, so a file another writer holds
    // is never cut.
    if (mode == Mode::Create && ::ftruncate(fd_, 0) != 0) {
        int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw FileError(failure("Cannot create", nativePath, err));
    }
}

FileStream::~FileStream() { close(); }

void FileStream::close() {
    if (fd_ >= 0) {
        ::close(fd_); // also releases the lock
        fd_ = -1;
    }
    buffer_.reset();
    bufLen_ = 0;
}

void FileStream::checkOpen() const {
    if (fd_ < 0) throw FileError("File \"" + path_ + "\" is closed");
}

std::size_t FileStream::read(void* buffer, std::size_t n) {
    checkOpen();
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        // Serve from the read buffer when the position lies inside it.
        if (bufLen_ > 0 && pos_ >= bufStart_ && pos_ < bufStart_ + static_cast<std::int64_t>(bufLen_)) {
            std::size_t off = static_cast<std::size_t>(pos_ - bufStart_);
            std::size_t take = std::min(n - done, bufLen_ - off);
            std::memcpy(out + done, buffer_.get() + off, take);
            done += take;
            pos_ += static_cast<std::int64_t>(take);
            continue;
        }
        std::size_t want = n - done;
        if (want >= kReadBuffer) { // large reads go straight to the caller's buffer
            ssize_t got = ::pread(fd_, out + done, want, pos_);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw FileError(failure("Cannot read", path_, errno));
            }
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
            pos_ += got;
            continue;
        }
        if (!buffer_) buffer_ = std::make_unique<std::uint8_t[]>(kReadBuffer);
        ssize_t got = ::pread(fd_, buffer_.get(), kReadBuffer, pos_);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError(failure("Cannot read", path_, errno));
        }
        // The buffer always starts at the position that missed. A short refill is served on the
        // next turn, and a refill of 0 bytes (end of file) leaves it empty and ends the read.
        bufStart_ = pos_;
        bufLen_ = static_cast<std::size_t>(got);
        if (got == 0) break;
    }
    return done;
}

std::size_t FileStream::write(const void* buffer, std::size_t n) {
    checkOpen();
    bufLen_ = 0; // the read buffer may now be stale
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    const std::size_t allowed = allowedByBudget(n);
    std::size_t done = 0;
    while (done < allowed) {
        ssize_t put = ::pwrite(fd_, p + done, allowed - done, pos_);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break; // a short count: the caller reports the write error
        done += static_cast<std::size_t>(put);
        pos_ += put;
    }
    // ENOSPC is set only when the budget cut the write; a short count from pwrite itself leaves
    // errno as pwrite left it.
    if (done < n && allowed < n) errno = ENOSPC;
    return done;
}

// Seeking touches neither the descriptor nor the read buffer, which each read matches against
// pos_.
void FileStream::seek(std::int64_t position) { pos_ = position < 0 ? 0 : position; }

std::int64_t FileStream::size() const {
    checkOpen();
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw FileError(failure("Cannot read the size of", path_, errno));
    return static_cast<std::int64_t>(st.st_size);
}

void FileStream::setSize(std::int64_t size) {
    checkOpen();
    // Cutting or extending the file can change bytes the read buffer holds, so the buffer is
    // emptied first.
    bufLen_ = 0;
    if (::ftruncate(fd_, size) != 0) throw WriteError(failure("Cannot truncate", path_, errno));
}

bool FileStream::sync() {
    checkOpen();
    return platform::syncFile(fd_);
}

} // namespace ql
