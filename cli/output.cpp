/*
 * Makes stored member names, which are arbitrary 8-bit bytes, fit for JSON, for a terminal line
 * and for extraction paths, and renders DOS date-times. nameToUtf8 is the shared first step:
 * isValidUtf8 decides whether the bytes are kept or reread as Windows-1252, and appendUtf8 encodes
 * each resulting code point. jsonString and terminalName then escape that UTF-8 text for their
 * targets. safeRelativeParts and formatDosDateTime work on the raw values.
 */
#include "cli/output.h"

#include <cstdio>

#include "platform/windows1252.h"

namespace ql::cli {
namespace {

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Reads the lead byte to learn the sequence length and its payload bits, then folds in six bits
// from each continuation byte. A stray continuation byte (80..BF) or a lead byte F8..FF fails the
// lead test.
bool isValidUtf8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Comparing with the smallest value of each length rejects overlong forms. For example, C0
        // 80 decodes to 0, which is below 0x80.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::string nameToUtf8(const std::string& bytes) {
    if (isValidUtf8(bytes)) return bytes;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // A byte 80..FF becomes the two or three bytes that encode its Windows-1252 code point.
        // This is why the reserve above doubles the size.
        if (b < 0x80) out += ch;
        else appendUtf8(out, platform::windows1252CodePoint(b));
    }
    return out;
}

std::string jsonString(const std::string& bytes) {
    std::string out = "\"";
    for (char ch : nameToUtf8(bytes)) {
        const auto b = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", b);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

std::string terminalName(const std::string& bytes) {
    const std::string text = nameToUtf8(bytes);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        char buf[8];
        if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", b);
            out += buf;
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            out += buf;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The date is in the high half: 7 year bits added to 1980, 4 month bits and 5 day bits. The time
// is in the low half: 5 hour bits, 6 minute bits and 5 bits counting two-second steps. A time half
// of (13<<11)|(45<<5)|10 prints as 13:45:20, and no field is range-checked.
std::string formatDosDateTime(std::uint32_t dos) {
    if (dos == 0) return "-";
    const unsigned date = dos >> 16, time = dos & 0xFFFF;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15,
                  date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return buf;
}

// Components are resolved as each one ends. So c:\a\..\..\b/./c loses its drive, drops "a" at the
// first "..", ignores the second ".." at the top, and yields {"b", "c"}.
std::vector<std::string> safeRelativeParts(const std::string& memberName) {
    std::string name = memberName;
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    std::vector<std::string> parts;
    std::string current;
    auto endComponent = [&] {
        if (current.empty() || current == ".") {
            // nothing
        } else if (current == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(current);
        }
        current.clear();
    };
    for (char ch : name) {
        if (ch == '\\' || ch == '/') {
            endComponent();
        } else {
            const auto b = static_cast<unsigned char>(ch);
            current += (b < 0x20 || b == 0x7F) ? '_' : ch;
        }
    }
    endComponent();
    return parts;
}

} // namespace ql::cli
