// Disk-file operations: compressing files into an archive (a new one, or a rebuild of an existing
// one that keeps the members not replaced) and expanding members to files.
#include <algorithm>
#include <cerrno>
#include <climits>

#include "archive/container.h"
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

std::string withExtension(const std::string& nativePath, const std::string& ext) {
    std::size_t slash = nativePath.rfind('/');
    std::size_t dot = nativePath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nativePath + ext;
    return nativePath.substr(0, dot) + ext;
}

} // namespace

void TArchive::CompressOneFile(const std::string& archiveName, std::string& fileName, int methodCode) {
    std::vector<std::string> list{fileName};
    CompressFileList(archiveName, list, methodCode);
    fileName = list.empty() ? std::string() : list.front();
}

void TArchive::CompressFileList(const std::string& archiveName, std::vector<std::string>& list, int methodCode) {
    checkMethodCode(methodCode);
    const std::string archiveNative = nativeOf(archiveName);
    const bool mergeDue = platform::fileExists(archiveNative);
    const std::string outputNative = mergeDue ? withExtension(archiveNative, ".$$$") : archiveNative;

    if (mergeDue) {
        // An existing archive that is not one is reported before anything is written.
        FileStream old(archiveNative, FileStream::Mode::ReadExclusive);
        ArchiveHeader oldHeader;
        std::string oldId = methodId(kStored);
        container::readArchiveHeader(*this, old, oldHeader, oldId);
    }

    // Never compress the output into itself (nor, when updating, the archive into its successor).
    const std::string outputKey = fileKey(outputNative);
    const std::string archiveKey = fileKey(archiveNative);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& e) {
                                  const std::string k = fileKey(e);
                                  return k == outputKey || k == archiveKey;
                              }),
               list.end());

    auto out = std::make_unique<FileStream>(outputNative, FileStream::Mode::Create);
    std::string id = methodId(methodCode);
    ArchiveHeader h = freshHeader(*this, id);
    std::int64_t truncationPoint = 0;
    try {
        format::writeArchiveHeader(*out, h);
        for (std::size_t i = 0; i < list.size();) {
            std::string stored = platform::isDriveForm(list[i]) ? list[i] : platform::toDriveForm(list[i], true);
            if (!targetPath_.empty() && platform::startsWithIgnoreCase(stored, targetPath_))
                stored.erase(0, targetPath_.size());
            if (OnCheckFile) {
                OnCheckFile(stored, TCProcessMode::pmCompress);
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
            } catch (const EFileError&) {
                if (ExceptionOnFileError) throw;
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
    } catch (const EWriteError&) {
        out->close();
        platform::removeFile(outputNative);
        throw EInsufficientDiskSpace(kDiskFullCompressing);
    } catch (...) {
        // A half-written output is worth nothing: the archive (new) or its successor (update).
        out->close();
        platform::removeFile(outputNative);
        throw;
    }

    if (!mergeDue) {
        out->close();
        return;
    }

    // Carry the old members that were not replaced over, after the new ones; then put the new
    // archive in place of the old in one rename, so readers see either the old or the new file.
    FileStream old(archiveNative, FileStream::Mode::ReadExclusive);
    try {
        if (old.size() > format::kSmallestListable) {
            ArchiveHeader oldHeader;
            std::string oldId = methodId(kStored);
            container::readArchiveHeader(*this, old, oldHeader, oldId);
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
            while (format::readMemberHeader(old, m, name, format::OnDamage::End)) {
                const std::int64_t dataStart = old.position();
                if (!listContains(list, name)) {
                    checkDataPresent(old, m, name, dataStart);
                    checkFits(nh.total, m.originalSize, name);
                    format::writeMemberHeader(*out, m, name);
                    if (out->copyFrom(old, m.storedSize) != m.storedSize)
                        throw EInvalidHeader("Can't recognize compressed file header: member data ends early");
                    nh.total = static_cast<std::int32_t>(nh.total + m.originalSize);
                }
                old.seek(dataStart + m.storedSize);
            }
            out->seek(0);
            format::writeArchiveHeader(*out, nh);
        }
        if (!out->sync()) throw EWriteError("Cannot flush \"" + outputNative + "\"");
    } catch (const EWriteError&) {
        throw EInsufficientDiskSpace(kDiskFullMerging);
    }
    out->close();
    if (!platform::replaceFile(outputNative, archiveNative))
        throw EFileError("Cannot rename \"" + outputNative + "\" to \"" + archiveNative +
                         "\": " + platform::errorText(errno));
    old.close();
}

void TArchive::ExpandFileList(const std::string& archiveName, std::vector<std::string>* list) {
    FileStream f(nativeOf(archiveName), FileStream::Mode::ReadExclusive);
    ExpandArchiveStream(f, list);
}

void TArchive::ExpandOneFile(std::string& memberName, const std::string& archiveName) {
    std::vector<std::string> list{memberName};
    ExpandFileList(archiveName, &list);
    memberName = list.empty() ? std::string() : list.front();
}

void TArchive::ExpandArchiveStream(Stream& archive, std::vector<std::string>* list) {
    std::vector<std::string> written;
    std::string id = methodId(kStored);
    readingLoop(*this, archive, id, [&](const format::MemberHeader& m, const std::string& name, std::int64_t dataStart) {
        if (list && !listContains(*list, name)) return Next::Count;
        std::string target = (!name.empty() && name[0] == '\\') ? name : targetPath_ + name;
        if (OnCheckFile) {
            OnCheckFile(target, TCProcessMode::pmExpand);
            if (target.empty()) return Next::NoCount;
            if (target == "*") return Next::Stop;
        }
        const std::optional<std::string> native = platform::resolve(target);

        std::int64_t free = INT32_MAX;
        if (CheckSpaceBeforeExpand && native) {
            std::string folder = parentOfNative(*native);
            std::optional<std::int64_t> avail = platform::freeSpace(folder.empty() ? "." : folder);
            if (avail) {
                free = *avail;
                if (std::optional<std::int64_t> existing = platform::fileSize(*native);
                    existing && platform::fileExists(*native))
                    free += *existing; // it will be replaced
            }
        }
        if (free < m.originalSize) throw EInsufficientDiskSpace("Not enough disk space to expand " + target);

        if (MakeDirectories && native) {
            std::string folder = parentOfNative(*native);
            if (!folder.empty() && !platform::createFolders(folder))
                throw EFileError("Cannot create folder \"" + folder + "\": " + platform::errorText(errno));
        }

        std::unique_ptr<FileStream> out;
        try {
            if (!native) throw EFileError("Cannot create \"" + target + "\": no such drive on this machine");
            out = std::make_unique<FileStream>(*native, FileStream::Mode::Create);
        } catch (const EFileError&) {
            if (ExceptionOnFileError) throw;
            return Next::NoCount;
        }
        try {
            checkDataPresent(archive, m, name, dataStart);
            Timing timing;
            expandMember(*this, *out, archive, m, id, timing);
            lastElapsed_ = timing.elapsed;
        } catch (const EInvalidKey&) {
            out->close();
            platform::removeFile(*native);
            throw;
        } catch (...) {
            out->close();
            platform::applyAttributes(*native, m.attributes);
            throw;
        }
        platform::setFileDosDateTime(out->fd(), m.fileDate);
        written.push_back(target);
        out->close();
        platform::applyAttributes(*native, m.attributes);
        return Next::Count;
    });
    if (list) *list = std::move(written);
}

} // namespace ql
