// Disk-file operations: compressing files into an archive (a new one, or a rebuild of an existing
// one that keeps the members not replaced) and expanding members to files.
#include <algorithm>
#include <cerrno>
#include <climits>

#include "archive/container.h"
#include "archive/replacement.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ql {

using namespace container;

namespace {

constexpr const char* kDiskFullMerging = "Disk full or write error during compression";

bool listContains(const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& e) { return platform::equalsIgnoreCase(e, name); });
}

// A key that names the same file whatever form the path was written in.
std::string fileKey(const std::string& path) {
    std::optional<std::string> n = platform::resolve(path);
    if (!n) return platform::toLowerAscii(path);
    return platform::toLowerAscii(platform::toDriveForm(*n, true));
}

std::string parentOfNative(const std::string& p) {
    std::size_t cut = p.rfind('/');
    if (cut == std::string::npos) return std::string();
    if (cut == 0) return "/";
    return p.substr(0, cut);
}

// Finds every member of an existing archive before a rebuild: the offsets of their headers. Each
// header must be whole, each member's stored bytes present, and the members' original sizes must
// reach the header's total; bytes after that are trailing data no reader ever visits. Otherwise
// members would be lost: InvalidHeader naming the last member that could be read.
std::vector<std::int64_t> everyMember(const Archive& settings, Stream& archive, ArchiveHeader& header) {
    std::string id = methodId(kStored);
    std::vector<std::int64_t> offsets;
    if (!readArchiveHeader(settings, archive, header, id)) return offsets; // shorter than a header: empty
    // Less than a header and one empty-named member holds no member worth carrying over.
    if (archive.size() <= format::kSmallestListable) return offsets;
    const std::int64_t size = archive.size();
    std::int64_t sum = 0;
    std::string last;
    format::MemberHeader m;
    std::string name;
    auto damaged = [&](std::int64_t at) {
        const std::string where = last.empty() ? std::string("before the first member")
                                               : "after member \"" + last + "\"";
        return InvalidHeader("Can't recognize compressed file header: the archive cannot be read " + where +
                             " (offset " + std::to_string(at) + "; its members hold " + std::to_string(sum) +
                             " bytes, the header says " + std::to_string(header.total) + ")");
    };
    for (;;) {
        const std::int64_t at = archive.position();
        if (at >= size) break;
        if (!format::readMemberHeader(archive, m, name, format::IfDamaged::End)) {
            if (sum >= header.total) break; // trailing bytes
            throw damaged(at);
        }
        const std::int64_t dataStart = archive.position();
        if (dataStart + m.storedSize > size) {
            if (sum >= header.total) break;
            throw InvalidHeader("Can't recognize compressed file header: member \"" + name +
                                "\" runs past the end of the archive");
        }
        offsets.push_back(at);
        sum += m.originalSize;
        last = name;
        archive.seek(dataStart + m.storedSize);
    }
    if (sum < header.total) throw damaged(archive.position());
    return offsets;
}

} // namespace

void Archive::compressFile(const std::string& archiveName, std::string& fileName, int methodCode) {
    std::vector<std::string> list{fileName};
    compressFiles(archiveName, list, methodCode);
    fileName = list.empty() ? std::string() : list.front();
}

void Archive::compressFiles(const std::string& archiveName, std::vector<std::string>& list, int methodCode) {
    checkMethodCode(methodCode);
    const std::string archiveNative = nativeOf(archiveName);
    const bool mergeDue = platform::fileExists(archiveNative);

    // The new archive is written beside the old one (or where a new one goes) and takes its place
    // only once complete: a failure or a kill leaves the old archive as it was.
    ReplacementFile output(archiveNative);
    FileStream* out = &output.file();

    // An existing archive that is not one, or whose members cannot all be read, is reported before
    // anything is written: a rebuild must not drop the members it cannot read.
    std::unique_ptr<FileStream> old;
    ArchiveHeader oldHeader;
    std::vector<std::int64_t> oldMembers;
    if (mergeDue) {
        old = std::make_unique<FileStream>(archiveNative, FileStream::Mode::ReadExclusive);
        oldMembers = everyMember(*this, *old, oldHeader);
    }

    // Never compress the output into itself, nor the archive into its successor.
    const std::string outputKey = fileKey(out->path());
    const std::string archiveKey = fileKey(archiveNative);
    const std::string realKey = fileKey(output.target());
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& e) {
                                  const std::string k = fileKey(e);
                                  return k == outputKey || k == archiveKey || k == realKey;
                              }),
               list.end());

    std::string id = methodId(methodCode);
    ArchiveHeader h = freshHeader(*this, id);
    std::int64_t truncationPoint = 0;
    try {
        format::writeArchiveHeader(*out, h);
        for (std::size_t i = 0; i < list.size();) {
            std::string stored = platform::isDriveForm(list[i]) ? list[i] : platform::toDriveForm(list[i], true);
            if (!targetPath_.empty() && platform::startsWithIgnoreCase(stored, targetPath_))
                stored.erase(0, targetPath_.size());
            if (filterFile) {
                filterFile(stored, ProcessMode::Compress);
                if (stored.empty()) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                if (stored == "*") {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
            if (stored.size() > 2 && stored[1] == ':') stored.erase(0, 2);

            std::unique_ptr<FileStream> src;
            try {
                src = std::make_unique<FileStream>(nativeOf(list[i]), FileStream::Mode::ReadShared);
            } catch (const FileError&) {
                if (throwOnFileError) throw;
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            checkNameLength(stored);
            checkFits(h.total, src->size(), stored);
            const std::uint32_t date = platform::fileDosDateTime(src->fd()).value_or(0);
            const std::uint16_t attrs = platform::fileAttributes(src->fd(), src->path()).value_or(0);
            list[i] = stored;
            Timing timing;
            std::int64_t original = writeMember(*this, *out, *src, methodCode, id, truncationPoint, date,
                                                attrs, stored, timing);
            lastElapsed_ = timing.elapsed;
            lastRatio_ = timing.ratio;
            h.total = static_cast<std::int32_t>(h.total + original);
            ++i;
        }
        format::setMethodId(h, id);
        out->seek(0);
        format::writeArchiveHeader(*out, h);
        if (truncationPoint != 0) out->setSize(truncationPoint);
        out->seek(out->size());
    } catch (const WriteError&) {
        throw InsufficientDiskSpace(kDiskFullCompressing);
    }

    // Carry the old members that were not replaced over, after the new ones.
    try {
        if (!oldMembers.empty()) {
            ArchiveHeader nh = h;
            if (out->size() > format::kArchiveHeaderSize) {
                out->seek(out->size());
            } else {
                nh = oldHeader;
                nh.total = 0;
                out->seek(0);
                format::writeArchiveHeader(*out, nh);
            }
            format::MemberHeader m;
            std::string name;
            for (const std::int64_t at : oldMembers) {
                old->seek(at);
                format::readMemberHeader(*old, m, name);
                if (listContains(list, name)) continue;
                checkFits(nh.total, m.originalSize, name);
                format::writeMemberHeader(*out, m, name);
                if (out->copyFrom(*old, m.storedSize) != m.storedSize)
                    throw InvalidHeader("Can't recognize compressed file header: member data ends early");
                nh.total = static_cast<std::int32_t>(nh.total + m.originalSize);
            }
            out->seek(0);
            format::writeArchiveHeader(*out, nh);
        }
        output.commit();
    } catch (const WriteError&) {
        throw InsufficientDiskSpace(kDiskFullMerging);
    }
}

void Archive::expandFiles(const std::string& archiveName, std::vector<std::string>* list) {
    FileStream f(nativeOf(archiveName), FileStream::Mode::ReadExclusive);
    expandStream(f, list);
}

void Archive::expandFile(std::string& memberName, const std::string& archiveName) {
    std::vector<std::string> list{memberName};
    expandFiles(archiveName, &list);
    memberName = list.empty() ? std::string() : list.front();
}

void Archive::expandStream(Stream& archive, std::vector<std::string>* list) {
    std::vector<std::string> written;
    std::string id = methodId(kStored);
    readingLoop(*this, archive, id, [&](const format::MemberHeader& m, const std::string& name, std::int64_t dataStart) {
        if (list && !listContains(*list, name)) return Next::Count;
        std::string target = (!name.empty() && name[0] == '\\') ? name : targetPath_ + name;
        if (filterFile) {
            filterFile(target, ProcessMode::Expand);
            if (target.empty()) return Next::NoCount;
            if (target == "*") return Next::Stop;
        }
        const std::optional<std::string> native = platform::resolve(target);

        std::int64_t free = INT32_MAX;
        if (checkSpaceBeforeExpand && native) {
            std::string folder = parentOfNative(*native);
            std::optional<std::int64_t> avail = platform::freeSpace(folder.empty() ? "." : folder);
            if (avail) {
                free = *avail;
                if (std::optional<std::int64_t> existing = platform::fileSize(*native);
                    existing && platform::fileExists(*native))
                    free += *existing; // it will be replaced
            }
        }
        if (free < m.originalSize) throw InsufficientDiskSpace("Not enough disk space to expand " + target);

        if (makeDirectories && native) {
            std::string folder = parentOfNative(*native);
            if (!folder.empty() && !platform::createFolders(folder))
                throw FileError("Cannot create folder \"" + folder + "\": " + platform::errorText(errno));
        }

        // An existing file is replaced by a new one, never written into: it may be a hard link
        // whose other names lie outside the target folder, and a failure leaves it as it was.
        std::unique_ptr<ReplacementFile> replacement;
        std::unique_ptr<FileStream> created;
        FileStream* out = nullptr;
        try {
            if (!native) throw FileError("Cannot create \"" + target + "\": no such drive on this machine");
            if (platform::fileExists(*native)) {
                replacement = std::make_unique<ReplacementFile>(*native);
                out = &replacement->file();
            } else {
                created = std::make_unique<FileStream>(*native, FileStream::Mode::Create);
                out = created.get();
            }
        } catch (const FileError&) {
            if (throwOnFileError) throw;
            return Next::NoCount;
        }
        try {
            checkDataPresent(archive, m, name, dataStart);
            Timing timing;
            expandMember(*this, *out, archive, m, name, id, timing);
            lastElapsed_ = timing.elapsed;
            platform::setFileDosDateTime(out->fd(), m.fileDate);
            if (replacement) replacement->commit();
        } catch (const InvalidKey&) {
            if (replacement) throw; // discarded: the old file stays
            out->close();
            platform::removeFile(*native);
            throw;
        } catch (...) {
            if (replacement) throw;
            out->close();
            platform::applyAttributes(*native, m.attributes);
            throw;
        }
        written.push_back(target);
        if (created) created->close(); // a replacement was closed by its commit
        platform::applyAttributes(*native, m.attributes);
        return Next::Count;
    });
    if (list) *list = std::move(written);
}

} // namespace ql
