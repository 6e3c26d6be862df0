// Fuzz target: an archive is listed and its members expanded, as the viewer reads publications:
// each listed member straight from memory (expandMemberAt), and the first member's name through
// the bounded reading loop of expandToStream on a file holding the same bytes. Damaged or
// hostile bytes must give an archive error, never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/archive.h"

namespace {

// One scratch file per fuzzing process, rewritten for every input. It is unlinked at once and
// named through /proc/self/fd, so nothing is left behind however the fuzzer ends.
int scratchFd() {
    static const int fd = [] {
        char name[] = "/tmp/ql_fuzz_archive_XXXXXX";
        const int f = mkstemp(name);
        if (f < 0) std::abort();
        unlink(name);
        return f;
    }();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ql::MemoryStream archiveBytes(std::vector<std::uint8_t>(data, data + size));
    ql::Archive archive;
    archive.key = 51736284;
    ql::MemberList list;
    try {
        archive.readStreamContents(archiveBytes, list);
    } catch (const ql::ArchiveError&) {
        return 0;
    }
    for (const auto& [name, info] : list) {
        ql::MemoryStream dest;
        try {
            archive.expandMemberAt(archiveBytes, info, dest);
        } catch (const ql::ArchiveError&) {
            continue;
        }
        // An LZH member that passed its checks expanded to no more than its header claims.
        if (info.methodCode == ql::kLzh && dest.size() > info.originalSize) __builtin_trap();
    }

    if (list.empty()) return 0;
    const int fd = scratchFd();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ql::MemoryStream dest;
    try {
        archive.expandToStream(path, dest, list.front().first);
    } catch (const ql::ArchiveError&) {
    }
    return 0;
}
