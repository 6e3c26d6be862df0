/*
 * Maps file-system work onto POSIX calls behind a small interface: DOS-style attributes and packed
 * DOS date-times derived from stat data, folder creation, free space, durable writes by a synced
 * temporary file plus rename, bounded reads and errno text. Most functions report failure with
 * false or an empty optional and leave errno as the failing call set it. The private helpers
 * baseName and parentFolder strip trailing slashes before splitting and are shared by the
 * attribute, folder and write functions; syncFolder makes a rename in a folder durable.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace ql::platform {

namespace {

// "a/b/" gives "b"; "/" stays "/".
std::string baseName(const std::string& p) {
    std::string s = p;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    std::size_t cut = s.rfind('/');
    return cut == std::string::npos ? s : s.substr(cut + 1);
}

// "a/b" gives "a", "/a" gives "/", and a bare "a" gives ".".
std::string parentFolder(const std::string& p) {
    std::string s = p;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    std::size_t cut = s.rfind('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return s.substr(0, cut);
}

std::uint16_t attributesFromStat(const struct stat& st, const std::string& path) {
    std::uint16_t a = 0;
    // Read-only follows the owner's write bit alone; group and other bits are ignored.
    if (!(st.st_mode & S_IWUSR)) a |= kAttrReadOnly;
    std::string name = baseName(path);
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= kAttrHidden;
    if (S_ISDIR(st.st_mode)) a |= kAttrDirectory;
    else if (S_ISREG(st.st_mode)) a |= kAttrArchive;
    return a;
}

bool syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

std::optional<std::uint16_t> fileAttributes(const std::string& nativePath) {
    struct stat st;
    if (::stat(nativePath.c_str(), &st) != 0) return std::nullopt;
    return attributesFromStat(st, nativePath);
}

std::optional<std::uint16_t> fileAttributes(int fd, const std::string& nativePath) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return attributesFromStat(st, nativePath);
}

bool applyAttributes(const std::string& nativePath, std::uint16_t attributes) {
    struct stat st;
    if (::stat(nativePath.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only clears every write bit, but clearing it restores only the owner's write bit.
    if (attributes & kAttrReadOnly) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    // chmod is skipped when the mode would not change.
    if (mode == (st.st_mode & 07777)) return true;
    return ::chmod(nativePath.c_str(), mode) == 0;
}

// DOS layout: date in the high 16 bits (years since 1980 in 7, month in 4, day in 5), time in the
// low 16 (hour in 5, minute in 6, seconds halved in 5). 14:30:27 packs as (14<<11)|(30<<5)|13, so
// odd seconds are lost.
std::uint32_t dosDateTimeFromTime(std::time_t t) {
    struct tm lt;
    if (!::localtime_r(&t, &lt)) return (0u << 25) | (1u << 21) | (1u << 16);
    int year = lt.tm_year + 1900;
    if (year < 1980) return (1u << 21) | (1u << 16); // 1980-01-01 00:00:00
    // Clamps to the largest value: year offset 127, month 12, day 31, 23:59:58, since 29 halved
    // seconds means 58.
    if (year > 2107) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                         (static_cast<std::uint32_t>(lt.tm_mon + 1) << 5) |
                         static_cast<std::uint32_t>(lt.tm_mday);
    // tm_sec can reach 60, which would not fit the halved-seconds scheme.
    int sec = lt.tm_sec > 59 ? 59 : lt.tm_sec; // a leap second
    std::uint32_t time = (static_cast<std::uint32_t>(lt.tm_hour) << 11) |
                         (static_cast<std::uint32_t>(lt.tm_min) << 5) |
                         static_cast<std::uint32_t>(sec / 2);
    return (date << 16) | time;
}

std::time_t timeFromDosDateTime(std::uint32_t dosDateTime) {
    std::uint32_t date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
    struct tm lt {};
    lt.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    int month = static_cast<int>((date >> 5) & 0x0F);
    int day = static_cast<int>(date & 0x1F);
    // Months outside 1 to 12 are clamped and day 0 becomes 1; mktime normalizes what remains, such
    // as a day 31 in a shorter month.
    lt.tm_mon = (month < 1 ? 1 : month > 12 ? 12 : month) - 1;
    lt.tm_mday = day < 1 ? 1 : day;
    lt.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    lt.tm_min = static_cast<int>((time >> 5) & 0x3F);
    lt.tm_sec = static_cast<int>(time & 0x1F) * 2;
    // -1 lets mktime decide whether daylight saving applies at that local time.
    lt.tm_isdst = -1;
    return ::mktime(&lt);
}

std::optional<std::uint32_t> fileDosDateTime(const std::string& nativePath) {
    struct stat st;
    if (::stat(nativePath.c_str(), &st) != 0) return std::nullopt;
    return dosDateTimeFromTime(st.st_mtime);
}

std::optional<std::uint32_t> fileDosDateTime(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return dosDateTimeFromTime(st.st_mtime);
}

bool setFileDosDateTime(const std::string& nativePath, std::uint32_t dosDateTime) {
    struct timespec ts[2];
    // Access and modification times are both set to the same whole second.
    ts[0].tv_sec = ts[1].tv_sec = timeFromDosDateTime(dosDateTime);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, nativePath.c_str(), ts, 0) == 0;
}

bool setFileDosDateTime(int fd, std::uint32_t dosDateTime) {
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = timeFromDosDateTime(dosDateTime);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    return ::futimens(fd, ts) == 0;
}

std::optional<std::int64_t> freeSpace(const std::string& nativePath) {
    std::string p = nativePath.empty() ? "." : nativePath;
    // Walks up to the nearest existing ancestor, so a path not created yet still reports its file
    // system's space; only "not found" errors continue the walk.
    for (int depth = 0; depth < 4096; ++depth) {
        struct statvfs vfs;
        if (::statvfs(p.c_str(), &vfs) == 0)
            return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
        if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
        std::string parent = parentFolder(p);
        // parentFolder returns "/" or "." unchanged, which ends the walk.
        if (parent == p) return std::nullopt;
        p = parent;
    }
    return std::nullopt;
}

bool fileExists(const std::string& nativePath) {
    struct stat st;
    // True for any non-folder, including devices and sockets.
    return ::stat(nativePath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool folderExists(const std::string& nativePath) {
    struct stat st;
    return ::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::int64_t> fileSize(const std::string& nativePath) {
    struct stat st;
    if (::stat(nativePath.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

bool removeFile(const std::string& nativePath) { return ::unlink(nativePath.c_str()) == 0; }

bool createFolders(const std::string& nativePath) {
    std::string p = nativePath;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.empty() || folderExists(p)) return !p.empty();
    std::string parent = parentFolder(p);
    // Parents are created first, recursively.
    if (parent != p && parent != "." && !folderExists(parent) && !createFolders(parent)) return false;
    if (::mkdir(p.c_str(), 0777) == 0) return true;
    // Another process may create the folder between the check and mkdir; that still counts as
    // success.
    return errno == EEXIST && folderExists(p);
}

std::string programFolder() {
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return "./";
        // readlink does not add a terminator, and a result that fills the buffer may be cut short,
        // so the buffer doubles until the path fits or exceeds 1 MiB.
        if (static_cast<std::size_t>(n) < buf.size()) {
            std::string exe(buf.data(), static_cast<std::size_t>(n));
            std::size_t cut = exe.rfind('/');
            return cut == std::string::npos ? "./" : exe.substr(0, cut + 1);
        }
        if (buf.size() > (1u << 20)) return "./";
        buf.resize(buf.size() * 2);
    }
}

bool syncFile(int fd) { return ::fsync(fd) == 0; }

bool replaceFile(const std::string& tempPath, const std::string& targetPath) {
    int fd = ::open(tempPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The data is synced before the rename, so a crash leaves either the old file or the complete
    // new one.
    bool synced = ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    if (!synced) { errno = saved; return false; }
    if (::rename(tempPath.c_str(), targetPath.c_str()) != 0) return false;
    syncFolder(parentFolder(targetPath)); // best effort: the rename itself has happened
    return true;
}

bool writeFileAtomically(const std::string& nativePath, const void* data, std::size_t size) {
    // The temporary file sits in the target's folder, so rename stays within one file system;
    // mkstemp creates it readable and writable by the owner only.
    std::string tmpl = parentFolder(nativePath) + "/." + baseName(nativePath) + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    std::string tmp(name.data());
    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would loop forever, so it is treated as a full disk.
        if (n <= 0) { if (n == 0) errno = ENOSPC; ok = false; break; }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Keep the old file's permission bits when there is one; otherwise the usual 0666 & ~umask.
    struct stat st;
    if (ok) {
        if (::stat(nativePath.c_str(), &st) == 0) {
            ::fchmod(fd, st.st_mode & 07777);
        } else {
            // umask can only be read by setting it, so the old mask is put straight back.
            mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
        }
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    // Saved before close, which may overwrite errno.
    int saved = errno;
    ::close(fd);
    if (ok && ::rename(tmp.c_str(), nativePath.c_str()) != 0) { ok = false; saved = errno; }
    if (!ok) {
        ::unlink(tmp.c_str());
        errno = saved;
        return false;
    }
    syncFolder(parentFolder(nativePath));
    return true;
}

// Steady-clock milliseconds cut to 32 bits, so the value wraps after about 49.7 days; unsigned
// subtraction still gives the right interval across one wrap.
std::uint32_t tickCount() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void yieldProcessor() { ::sched_yield(); }

bool readSmallFile(const std::string& nativePath, std::size_t maxBytes, std::string& bytes) {
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    int err = 0;
    std::string read;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = EINVAL;
    else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) err = EFBIG;
    while (err == 0) {
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) err = errno;
        if (got <= 0) break;
        read.append(buffer, static_cast<std::size_t>(got));
        // Checked again while reading, because the file can grow after fstat.
        if (read.size() > maxBytes) err = EFBIG; // grew while being read
    }
    ::close(fd);
    if (err != 0) {
        errno = err;
        return false;
    }
    // bytes is changed only on success.
    bytes = std::move(read);
    return true;
}

std::string errorText(int errnum) {
    char buf[256];
    // The GNU variant returns the message pointer; it may or may not use buf.
    return std::string(::strerror_r(errnum, buf, sizeof buf));
}

} // namespace ql::platform
