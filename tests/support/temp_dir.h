// A private folder under /tmp for one test, removed with everything in it (read-only entries
// included) when the test ends.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include <stdlib.h>

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/qltest-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("chmod -R u+w '" + path + "' 2>/dev/null; rm -rf '" + path + "'").c_str()); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Path of `rel` under the folder.
    std::string operator/(const std::string& rel) const { return path + "/" + rel; }
    // Writes a file at `rel` under the folder.
    void touch(const std::string& rel, const std::string& text = "x") const {
        std::ofstream(path + "/" + rel) << text;
    }
};
