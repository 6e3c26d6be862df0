// Drive-form paths over the POSIX file system.
//
// Stored names and the paths the publication core reasons about use the drive form of the file
// formats: a drive letter and colon, backslashes, lower case ("z:\home\ann\guide\index.htm").
// The file system root is drive z:. A drive-form path that begins with a backslash names a path on
// the current drive (always z:); one without a drive or leading backslash is relative to the
// current folder. Any other drive letter names nothing on this machine.
//
// This module is the only place that converts between drive form and native paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql::platform {

// The current drive, "z:".
inline constexpr std::string_view kCurrentDrive = "z:";

// ASCII-only case helpers (file names are bytes; only A-Z/a-z are folded).
std::string toLowerAscii(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix);

// True when the path is written in drive form: "x:..." or a leading backslash, or it holds a
// backslash and no slash. A path that starts with '/' or holds only slashes is native.
bool isDriveForm(std::string_view path);
// The stricter test for paths typed on a command line, where a bare name ("out.htz") is a native
// path relative to the current folder: only a drive letter and colon, or a backslash anywhere,
// mark drive form.
bool hasDriveFormMarks(std::string_view path);
// True when the path names a drive other than z: ("c:\books\").
bool isForeignDrive(std::string_view path);

// Native path -> drive form. A relative native path is made absolute against the current folder.
// lowerCase folds ASCII letters (the stored-name form); pass false to keep the letters as they are
// (a folder the user chose, resolved later on disk). Never fails.
std::string toDriveForm(std::string_view nativePath, bool lowerCase = true);

// Drive form -> native path, without touching the disk: "z:\a\b" and "\a\b" give "/a/b", a
// relative "a\b" gives "a/b". Empty for another drive. A path that is already native is returned
// unchanged.
std::optional<std::string> toNative(std::string_view path);

// Like toNative, then resolves every component on disk ignoring ASCII case: an exact match wins,
// otherwise the first folder entry (in sorted order) equal ignoring case; components that do not
// exist are kept as written (so the result also names files about to be created).
// Native input (a leading '/', or slashes and no backslash) is returned unchanged.
std::optional<std::string> resolve(std::string_view path);

// The folder part of a drive-form path up to and including the last '\' or ':' ("" when none).
std::string driveFormFolder(std::string_view path);
// The bare file name of a drive-form path: what follows the last '\' or ':'.
std::string driveFormFileName(std::string_view path);

// The current folder (native, no trailing slash unless it is "/").
std::string currentFolder();

} // namespace ql::platform
