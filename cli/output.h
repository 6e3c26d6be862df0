// Text helpers of qlpub's archive commands: JSON strings from 8-bit member names, DOS date-times
// for people, and the mapping of stored member names to paths that stay inside a folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ql::cli {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(const std::string& bytes);

// Member names are 8-bit bytes. A name that is valid UTF-8 is kept; any other name is read as
// Windows-1252 (its five unassigned bytes as the Latin-1 control characters) and re-encoded as
// UTF-8, so the result is always valid UTF-8.
std::string nameToUtf8(const std::string& bytes);

// A JSON string literal (with its quotes) for the name: nameToUtf8, then '"', '\\' and the control
// characters below 0x20 and 0x7F escaped.
std::string jsonString(const std::string& bytes);

// A name as shown on a terminal line: nameToUtf8, then every control character (below 0x20, 0x7F
// and U+0080..U+009F) written as \n, \r, \t or \xNN (\u0080..\u009F), so that a name can
// neither break the line nor send the terminal commands.
std::string terminalName(const std::string& bytes);

// "YYYY-MM-DD HH:MM:SS" for a DOS date-time (date in the high 16 bits); "-" for 0.
std::string formatDosDateTime(std::uint32_t dosDateTime);

// The folder components under which a member of this stored name is extracted, so that the file
// always lands inside the chosen folder: a drive prefix ("c:") and leading backslashes are dropped
// (an absolute name becomes relative to the folder), "." and empty components are dropped, ".."
// removes the component before it but never climbs above the folder, and control characters
// (NUL included) become '_'. Both '\\' and '/' separate components. An empty result means the name
// names no file (e.g. "\\" or "..").
std::vector<std::string> safeRelativeParts(const std::string& memberName);

} // namespace ql::cli
