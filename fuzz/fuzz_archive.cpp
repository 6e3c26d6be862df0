// Fuzz target: an archive held in memory is listed and every member is expanded, as the viewer
// reads publications. Damaged or hostile bytes must give an archive error, never a crash, a hang
// or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ql::MemoryStream archiveBytes(std::vector<std::uint8_t>(data, data + size));
    ql::TArchive archive;
    archive.Key = 51736284;
    ql::MemberList list;
    try {
        archive.ReadStreamContents(archiveBytes, list);
    } catch (const ql::EArchiveError&) {
        return 0;
    }
    for (const auto& [name, info] : list) {
        ql::MemoryStream dest;
        try {
            archive.expandMemberAt(archiveBytes, info, dest);
        } catch (const ql::EArchiveError&) {
            continue;
        }
        // An LZH member that passed its checks expanded to no more than its header claims
        if (info.MethodCode == ql::kLzh && dest.size() > info.OriginalSize)
            __builtin_trap();
    }
    return 0;
}
