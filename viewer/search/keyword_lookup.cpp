/*
 * Matches what the reader types against the keyword list, and locates a keyword's record in the
 * raw bytes of index.ttt. It also maps a page path or a request to an archive member by its
 * file-name part. All matching is done on bytes, with only ASCII letters folded.
 */
#include "viewer/search/keyword_lookup.h"

#include <cstdint>

#include "publication/text.h"
#include "viewer/search/search_word.h"

namespace ql::search {

namespace {

std::string fileNamePart(const std::string& name, const char* cuts)
{
    const std::size_t cut = name.find_last_of(cuts);
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

} // namespace

int keywordEntryFor(const QStringList& entries, const QString& typed)
{
    const QString key = asciiLower(trimSpaces(typed));
    if (key.isEmpty()) return -1;
    // A linear scan: the earliest entry with the prefix wins, even when a later entry equals the
    // typed text exactly.
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (asciiLower(entries[i]).startsWith(key)) return static_cast<int>(i);
    return -1;
}

std::optional<KeywordHit> findKeyword(const std::string& index, const std::string& keyword)
{
    const SearchWord word = SearchWord::fromStoredBytes(keyword, false);
    if (word.empty()) return std::nullopt;
    // Only the first spelling of the word is looked for.
    const WordSpelling& spelling = word.spellings().front();
    const auto* p = reinterpret_cast<const std::uint8_t*>(index.data());
    const std::size_t n = index.size(), len = spelling.size();
    // Both case forms of the first byte pre-filter positions before the full comparison.
    const auto first1 = static_cast<std::uint8_t>(spelling.upper[0]);
    const auto first2 = static_cast<std::uint8_t>(spelling.lower[0]);
    std::size_t pos = 0;
    while (pos < n) {
        const std::uint8_t b = p[pos];
        if (b == '<') {
            while (pos < n && p[pos] != '>') ++pos;
            if (pos == n) return std::nullopt;
            ++pos;
            continue;
        }
        if ((b == first1 || b == first2) && n - pos >= len && spelling.matchesAt(p + pos)) {
            // The record is the line that holds the hit. Example: in "x:\a\p.htm\tapple\n", a hit
            // on "apple" gives the path "x:\a\p.htm".
            const std::size_t lineFeed = index.rfind('\n', pos);
            const std::size_t start = lineFeed == std::string::npos ? 0 : lineFeed + 1;
            std::size_t end = index.find_first_of("\t\r\n", start);
            if (end == std::string::npos) end = n;
            return KeywordHit{pos, index.substr(start, end - start)};
        }
        ++pos;
    }
    return std::nullopt;
}

std::optional<std::size_t> memberForName(const std::vector<std::string>& members, const std::string& requested)
{
    // The request is cut at "/", then "\", then ":". Members are cut at "\" or ":" only and
    // compared as stored, not lower-cased. Example: "pages/Sub\Intro.HTM" becomes "intro.htm".
    std::string key = fileNamePart(fileNamePart(fileNamePart(requested, "/"), "\\"), ":");
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (std::size_t i = 0; i < members.size(); ++i)
        if (fileNamePart(members[i], "\\:") == key) return i;
    return std::nullopt;
}

std::optional<std::size_t> memberForPagePath(const std::vector<std::string>& members, const std::string& pagePath)
{
    // Paths of two characters or fewer are looked up as an empty name.
    return memberForName(members, pagePath.size() > 2 ? pagePath.substr(2) : std::string());
}

} // namespace ql::search
