#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace qltest {

namespace {

std::string makeFolder() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "qltest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder under " + base.string());
    return pattern;
}

// Gives the owner full rights on `p` and, for a folder, on everything below it, so that
// remove_all can empty read-only folders. Symbolic links are left alone (never followed).
void makeRemovable(const fs::path& p) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(p, error);
    if (error || fs::is_symlink(status)) return;
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, error);
    if (!fs::is_directory(status)) return;
    for (fs::directory_iterator it(p, error), end; !error && it != end; it.increment(error))
        makeRemovable(it->path());
}

} // namespace

TempDir::TempDir() : path(makeFolder()) {}

TempDir::~TempDir() {
    makeRemovable(path);
    std::error_code error;
    fs::remove_all(path, error);
}

void TempDir::touch(const std::string& relative, const std::string& text) const {
    writeFile(*this / relative, text);
}

} // namespace qltest
