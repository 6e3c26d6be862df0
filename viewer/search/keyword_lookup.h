// The keyword side of find in all pages: choosing an entry of the keyword list as the reader
// types, and finding the page of a keyword in the keyword index ("index.ttt").
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ql::search {

// The entry the keyword box selects for `typed`: the first entry, in list order, whose text with
// ASCII letters lower-cased begins with `typed` stripped of leading and trailing blanks and
// lower-cased the same way; -1 when there is none or the stripped text is empty.
int keywordEntryFor(const QStringList& entries, const QString& typed);

struct KeywordHit {
    std::size_t position = 0;  // offset of the keyword's first byte in the index
    std::string pagePath;      // the record's page path as stored (drive form)
};

// Looks `keyword` (the bytes of a keyword list entry) up in the index bytes, ignoring letter
// case: the index is read byte by byte, runs from "<" to ">" are skipped (a run that reaches the
// end ends the search), and the first place that spells the keyword wins, also inside a longer
// keyword or a page path. The page path is the record's text up to its first TAB (or line end,
// or the end of the index). Nothing when the keyword is empty or not there.
std::optional<KeywordHit> findKeyword(const std::string& index, const std::string& keyword);

// The member a request names, as pages and images are looked up: the request's file-name part
// (after its last "/", then its last "\", then its last ":"), with ASCII letters lower-cased,
// compared exactly with each member's file-name part (after its last "\" or ":"); the first
// member that matches wins.
std::optional<std::size_t> memberForName(const std::vector<std::string>& members, const std::string& requested);

// The member of a keyword hit's page path: the path without its first two characters (drive
// letter and colon) looked up with memberForName.
std::optional<std::size_t> memberForPagePath(const std::vector<std::string>& members, const std::string& pagePath);

} // namespace ql::search
