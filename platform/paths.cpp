/*
 * Converts between drive-form paths and native POSIX paths, and matches path components on disk
 * ignoring ASCII case. toNative only rewrites the string; resolve builds on it, walking each
 * component and asking the disk through pathExists and findIgnoringCase; toDriveForm goes the
 * other way, anchoring relative paths on currentFolder. All case folding goes through lowerAscii,
 * so bytes outside A-Z, such as UTF-8 sequences, are compared exactly.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace ql::platform {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Only the shape is checked, so "q:" counts here too; callers decide whether the letter is z.
bool hasDrive(std::string_view p) { return p.size() >= 2 && isLetter(p[0]) && p[1] == ':'; }

bool pathExists(const std::string& p) {
    struct stat st;
    // lstat rather than stat, so a dangling symbolic link still counts as existing and is kept as
    // written instead of being replaced by a case-insensitive match.
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `folder` equal to `name` ignoring case (the smallest such name, for a stable
// choice when several differ only in case); empty when there is none.
std::string findIgnoringCase(const std::string& folder, const std::string& name) {
    // An empty folder stands for the current folder, which is what resolve passes for the first
    // component of a relative path.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string best;
    while (const dirent* e = ::readdir(dir)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        // Plain byte order decides, so "README" beats "Readme" because 'E' sorts before 'e'.
        if (equalsIgnoreCase(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    ::closedir(dir);
    return best;
}

} // namespace

std::string toLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

bool hasDriveFormMarks(std::string_view path) {
    return hasDrive(path) || path.find('\\') != std::string_view::npos;
}

bool isDriveForm(std::string_view path) {
    if (hasDrive(path)) return true;
    // A path with no slash at all, including an empty one or a bare name such as "out.htz", counts
    // as drive form here, unlike hasDriveFormMarks.
    if (!path.empty() && path[0] == '\\') return true;
    return path.find('/') == std::string_view::npos;
}

bool isForeignDrive(std::string_view path) { return hasDrive(path) && lowerAscii(path[0]) != 'z'; }

std::string currentFolder() {
    std::vector<char> buf(4096);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
        // Doubling stops once the buffer passes 1 MiB; that and any other getcwd error fall back
        // to "/", so callers always get an absolute folder.
        if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
        buf.resize(buf.size() * 2);
    }
}

std::string toDriveForm(std::string_view nativePath, bool lowerCase) {
    std::string abs;
    if (!nativePath.empty() && nativePath[0] == '/') {
        abs = nativePath;
    } else {
        abs = currentFolder();
        // currentFolder gives "/" for the root, so the slash is added only when missing, avoiding
        // "//name".
        if (abs.empty() || abs.back() != '/') abs += '/';
        abs += nativePath;
    }
    // Every native path lies on z:, so with lowerCase "/Home//ann" becomes "z:\home\ann".
    std::string out = "z:";
    out.reserve(abs.size() + 2);
    for (char c : abs) {
        if (c == '/') {
            if (!out.empty() && out.back() == '\\') continue; // collapse "//"
            out += '\\';
        } else {
            out += lowerCase ? lowerAscii(c) : c;
        }
    }
    return out;
}

std::optional<std::string> toNative(std::string_view path) {
    if (!isDriveForm(path)) return std::string(path);
    std::string_view rest = path;
    if (hasDrive(path)) {
        if (lowerAscii(path[0]) != 'z') return std::nullopt;
        rest = path.substr(2);
        // A bare "z:" names the root.
        if (rest.empty()) return std::string("/");
    }
    std::string out(rest);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::optional<std::string> resolve(std::string_view path) {
    if (!isDriveForm(path)) return std::string(path);
    std::optional<std::string> native = toNative(path);
    // A foreign drive (nullopt) or an empty path is passed on unchanged.
    if (!native || native->empty()) return native;
    const std::string& n = *native;
    const bool absolute = n[0] == '/';
    // Recorded now because splitting drops empty parts; the size test keeps "/" itself from
    // counting as trailing.
    const bool trailing = n.size() > 1 && n.back() == '/';

    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= n.size()) {
        std::size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        // Empty parts from repeated, leading or trailing slashes are dropped, so "/a//b/" yields
        // "a" and "b".
        if (end > start) parts.emplace_back(n.substr(start, end - start));
        start = end + 1;
    }

    std::string cur = absolute ? "/" : "";
    bool resolving = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string comp = parts[i];
        // "." and ".." are kept as written and never looked up.
        if (resolving && comp != "." && comp != "..") {
            std::string candidate = cur + comp;
            if (!pathExists(candidate)) {
                std::string found = findIgnoringCase(cur, comp);
                // Once a component is missing nothing below it is looked up, since no entry
                // beneath it can exist.
                if (found.empty()) resolving = false; // the rest does not exist yet
                else comp = found;
            }
        }
        cur += comp;
        if (i + 1 < parts.size()) cur += '/';
    }
    if (trailing && (cur.empty() || cur.back() != '/')) cur += '/';
    return cur;
}

std::string driveFormFolder(std::string_view path) {
    std::size_t cut = path.find_last_of("\\:");
    // Splits at the last '\' or ':', so "z:\a\b.htm" gives "z:\a\" and "c:x" gives "c:".
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string driveFormFileName(std::string_view path) {
    std::size_t cut = path.find_last_of("\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

} // namespace ql::platform
