/*
 * Keeps a listing of the open archive's members with two lookups, one by exact stored name and one
 * by served file-name part, and expands members through a shared read descriptor. open lists the
 * archive under an exclusive lock and then keeps a shared descriptor. current re-stats the path
 * before each serve and lists again when the device, inode, size or modification time differ.
 * memberForName, info and both expand calls index into listing_, so relist rebuilds every map
 * together with it.
 */
#include "viewer/member_index.h"

#include <sys/stat.h>

#include <cstdio>

#include "viewer/names.h"

namespace ql::viewer {

namespace {

bool endsWith(const std::string& s, const char* suffix)
{
    const std::string t(suffix);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool isServed(const std::string& name)
{
    // The comparison is case-sensitive, so "Index.ttt" or "font.TTF" are still served.
    return name != "config.ttt" && name != "index.ttt" && name != "indexPal.ttt" && !endsWith(name, ".ttf");
}

struct Stamp {
    std::uint64_t dev = 0, ino = 0;
    std::int64_t size = -1, mtimeNs = -1;
};

Stamp stampOf(const struct stat& st)
{
    // Seconds and nanoseconds are folded into one count: 5 s and 250 ns give 5000000250.
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace

void MemberIndex::clear()
{
    path_.clear();
    file_.reset();
    fileDev_ = fileIno_ = 0;
    fileSize_ = fileMtimeNs_ = -1;
    listing_.clear();
    served_.clear();
    byName_.clear();
    byFilePart_.clear();
}

void MemberIndex::open(const std::string& nativePath)
{
    clear();
    // The exclusive stream is used only for listing and is released before the shared descriptor
    // opens, so no lock is held while pages are served.
    auto listed = std::make_unique<FileStream>(nativePath, FileStream::Mode::ReadExclusive);
    path_ = nativePath;
    relist(*listed);
    listed.reset();
    file_ = std::make_unique<FileStream>(nativePath, FileStream::Mode::ReadShared);
}

void MemberIndex::relist(FileStream& file)
{
    struct stat st {};
    // The stamp comes from the descriptor that is about to be listed, so current() compares the
    // path against the file as it was when listed.
    if (::fstat(file.fd(), &st) != 0) throw FileError("Cannot read the state of " + path_);
    MemberList list;
    file.seek(0);
    archive_.readStreamContents(file, list);
    listing_ = std::move(list);
    served_.clear();
    byName_.clear();
    byFilePart_.clear();
    for (std::size_t i = 0; i < listing_.size(); ++i) {
        const std::string& name = listing_[i].first;
        byName_.emplace(name, i); // first one wins
        if (!isServed(name)) continue;
        served_.push_back(name);
        // emplace keeps the earliest entry, so served members "a\page.htm" and "b\page.htm" both
        // key "page.htm", and a request resolves to the first of them in archive order.
        byFilePart_.emplace(memberFileNamePart(name), i);
    }
    const Stamp s = stampOf(st);
    fileDev_ = s.dev;
    fileIno_ = s.ino;
    fileSize_ = s.size;
    fileMtimeNs_ = s.mtimeNs;
}

FileStream& MemberIndex::current()
{
    if (path_.empty() || !file_) throw FileError("No publication is open");
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) throw FileError("Cannot open " + path_ + ": the file is gone");
    const Stamp s = stampOf(st);
    // Any difference lists the archive again under the exclusive lock and opens a new shared
    // descriptor; the old descriptor is released when file_ is replaced.
    if (s.dev != fileDev_ || s.ino != fileIno_ || s.size != fileSize_ || s.mtimeNs != fileMtimeNs_) {
        FileStream listed(path_, FileStream::Mode::ReadExclusive);
        relist(listed);
        file_ = std::make_unique<FileStream>(path_, FileStream::Mode::ReadShared);
    }
    return *file_;
}

std::string MemberIndex::memberForName(const QString& requested) const
{
    // The request is lower-cased by lookupKey, while member keys are stored file-name parts taken
    // as they are, so only a stored part already in lower case can match.
    const QByteArray key = lookupKey(requested).toUtf8();
    const auto it = byFilePart_.find(std::string(key.constData(), static_cast<std::size_t>(key.size())));
    return it == byFilePart_.end() ? std::string() : listing_[it->second].first;
}

const MemberInfo* MemberIndex::info(const std::string& memberName) const
{
    const auto it = byName_.find(memberName);
    return it == byName_.end() ? nullptr : &listing_[it->second].second;
}

void MemberIndex::expand(const std::string& memberName, Stream& dest)
{
    FileStream& file = current();
    const MemberInfo* member = info(memberName);
    if (!member) throw ArchiveError("Member not found in " + path_ + ": " + memberName);
    // A negative size from a damaged header is rejected together with anything over
    // kMaxMemberInMemory.
    if (member->originalSize < 0 || member->originalSize > kMaxMemberInMemory)
        throw InvalidHeader("Member too large to expand: " + memberName);
    archive_.expandMemberAt(file, *member, dest);
}

std::string MemberIndex::expandToFolder(const std::string& memberName, const std::string& folder)
{
    const std::string bare = safeBareName(memberName);
    if (bare.empty()) throw FileError("Member has no usable file name: " + memberName);
    FileStream& file = current();
    const MemberInfo* member = info(memberName);
    if (!member) throw ArchiveError("Member not found in " + path_ + ": " + memberName);
    std::string target = folder;
    // Folder "/tmp/x" and member "pages\a.htm" give "/tmp/x/a.htm".
    if (target.empty() || target.back() != '/') target += '/';
    target += bare;
    try {
        FileStream out(target, FileStream::Mode::Create);
        archive_.expandMemberAt(file, *member, out);
    } catch (...) {
        // Any failure, in creating the file or in expanding into it, removes the partial output
        // before rethrowing.
        std::remove(target.c_str());
        throw;
    }
    return target;
}

} // namespace ql::viewer
