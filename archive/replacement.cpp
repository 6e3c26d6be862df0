#include "archive/replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "archive/errors.h"
#include "platform/files.h"

namespace ql {

namespace {

// The file a path stands for: symbolic links (also of the folders on the way) resolved as far
// as they lead to something; a path naming nothing yet is kept as it is.
std::string realTarget(const std::string& path) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    return error || real.empty() ? path : real.string();
}

} // namespace

std::string ReplacementFile::temporaryPathFor(const std::string& targetNative) { return targetNative + ".$$$"; }

ReplacementFile::ReplacementFile(const std::string& targetNative)
    : target_(realTarget(targetNative)), temporary_(temporaryPathFor(target_)) {
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw FileError("Cannot replace \"" + target_ + "\": " + platform::errorText(EISDIR));
        if ((st.st_mode & S_IWUSR) == 0)
            throw FileError("Cannot replace \"" + target_ + "\": the file is read-only");
    }
    file_ = std::make_unique<FileStream>(temporary_, FileStream::Mode::Create);
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() noexcept {
    if (!file_) return;
    // Removed while still locked, so no other writer can have taken the name over meanwhile.
    platform::removeFile(temporary_);
    file_->close();
    file_.reset();
}

void ReplacementFile::commit() {
    if (!file_) throw FileError("Cannot replace \"" + target_ + "\": nothing written");
    if (!file_->sync()) {
        const int err = errno;
        discard();
        throw WriteError("Cannot flush \"" + temporary_ + "\": " + platform::errorText(err));
    }
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        ::fchmod(file_->fd(), st.st_mode & 07777);
        // Best effort: only a privileged process may give a file to another owner.
        if (::fchown(file_->fd(), st.st_uid, st.st_gid) != 0) {
        }
    }
    if (!platform::replaceFile(temporary_, target_)) {
        const int err = errno;
        discard();
        throw FileError("Cannot rename \"" + temporary_ + "\" to \"" + target_ + "\": " + platform::errorText(err));
    }
    file_->close();
    file_.reset();
}

} // namespace ql
