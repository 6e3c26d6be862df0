// The member index of the publication being shown.
//
// When a publication opens, its member headers are listed once (name, header offset, sizes).
// Serving a member then costs one file open, one seek and the member's own expansion, whatever
// the archive's size. Requests resolve to the first member in archive order whose file-name part
// equals the request's lookup key, exactly as a scan of the listing from its start would.
//
// The listing is read under the archive's exclusive lock; members are then served through a
// read-only descriptor kept open without a lock, so the authoring tool may rewrite the file while
// it is shown. Before each member is served the path is checked: when it names another file
// (rewritten and renamed into place) or its size or modification time changed, the file is opened
// and listed again.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/archive.h"
#include "publication/lock_key.h"

namespace ql::viewer {

// Members larger than this are not expanded into memory (a damaged or hostile header could
// otherwise ask for gigabytes).
inline constexpr std::int64_t kMaxMemberInMemory = 256LL * 1024 * 1024;

class MemberIndex {
public:
    MemberIndex() { archive_.key = kPublicationKey; }

    // Lists the archive at nativePath. Throws ArchiveError (FileError when it cannot be read).
    void open(const std::string& nativePath);
    void clear();

    const std::string& archivePath() const { return path_; }
    // Every member of the archive, in archive order.
    const MemberList& listing() const { return listing_; }

    // Names the viewer serves: the listing minus "config.ttt", "index.ttt", "indexPal.ttt" and
    // every name ending in ".ttf" (case-sensitive), in archive order.
    const std::vector<std::string>& servedNames() const { return served_; }

    // The stored name of the served member that answers `requested`, or "" when none does.
    std::string memberForName(const QString& requested) const;

    // The listing entry of a member by its exact stored name (any member, also config.ttt), or
    // nullptr.
    const MemberInfo* info(const std::string& memberName) const;

    // Expands the member named exactly `memberName` into dest at dest's current position.
    // Throws ArchiveError when the member is missing or damaged or the file cannot be read.
    void expand(const std::string& memberName, Stream& dest);

    // Expands the member into folder (native, no trailing slash needed) under its bare name;
    // returns the written path. Throws ArchiveError; a partly written file is removed.
    std::string expandToFolder(const std::string& memberName, const std::string& folder);

private:
    void relist(FileStream& file);
    // The open descriptor for serving, reopened and relisted when the file changed.
    FileStream& current();

    std::string path_;
    std::unique_ptr<FileStream> file_;
    std::uint64_t fileDev_ = 0, fileIno_ = 0;
    std::int64_t fileSize_ = -1;
    std::int64_t fileMtimeNs_ = -1;
    MemberList listing_;
    std::vector<std::string> served_;
    std::unordered_map<std::string, std::size_t> byName_;      // exact name -> listing index
    std::unordered_map<std::string, std::size_t> byFilePart_;  // served file-name part -> listing index (first)
    Archive archive_;
};

} // namespace ql::viewer
