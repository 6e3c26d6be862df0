// A private folder for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

namespace qltest {

// Creates a fresh folder named qltest-XXXXXX under the system's temporary folder ($TMPDIR or
// /tmp). The destructor makes every entry writable and searchable again (tests make files and
// folders read-only) and removes the whole tree with std::filesystem; it never throws.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Absolute path of the folder, without a trailing slash.
    const std::string path;

    // Path of `relative` under the folder.
    std::string operator/(const std::string& relative) const { return path + "/" + relative; }
    // Writes `text` to the file `relative` under the folder, creating the folders on the way.
    void touch(const std::string& relative, const std::string& text = "x") const;
};

} // namespace qltest
