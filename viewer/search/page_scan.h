// Looking for a word in the text of one page, the way find in all pages does.
//
// The searched text starts just after the page's body tag: the first tag (a run from "<" to the
// next ">") whose name is "body" or "BODY". From there the page is read byte by byte: a "<"
// starts a tag that is skipped up to the next ">"; any other byte that can begin the word starts
// a candidate, compared with the word on the raw bytes that follow (tags, line ends and character
// references inside the candidate are not interpreted). So a word cut by markup or a line break
// is not found, nor a word inside a tag's attributes. A page that ends inside a tag before the
// word was found counts as not holding it and is reported.
//
// plainScan does exactly that, one byte at a time; it is the definition. scan gives the same
// answer on every page and word, much faster: it looks for the word's first and last bytes
// sixteen positions at a time and follows the tags only up to each candidate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "viewer/search/search_word.h"

namespace ql::search {

enum class ScanResult {
    Found,       // the word stands in the page's text
    NotFound,    // it does not
    NoBody,      // the page has no (closed) body tag: nothing to search
    UnclosedTag, // not found, and the page ends inside a tag (the reader is told)
};

// A page's bytes; the caller keeps them alive while they are scanned.
struct PageBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    PageBytes() = default;
    PageBytes(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
    explicit PageBytes(const std::string& s)
        : data(reinterpret_cast<const std::uint8_t*>(s.data())), size(s.size()) {}
};

inline constexpr std::size_t kNoBody = static_cast<std::size_t>(-1);

// The offset just after the '>' of the page's body tag, or kNoBody.
std::size_t bodyTextStart(PageBytes page);

// What scan needs to know about a page, whatever the word: computed once per page.
struct PageFacts {
    std::size_t bodyStart = kNoBody;
    bool endsInsideTag = false; // the text after the body tag ends inside a tag
};
PageFacts pageFacts(PageBytes page);

// The byte-by-byte scan.
ScanResult plainScan(PageBytes page, const SearchWord& word);

// The fast scan; `facts` must be pageFacts(page).
ScanResult scan(PageBytes page, const PageFacts& facts, const SearchWord& word);

// The page's title: the text of its first <title> element with runs of white space made one
// blank, the common character references decoded, as UTF-8 (a page that is not valid UTF-8 is
// read as Windows-1252). Empty when there is none.
std::string pageTitle(PageBytes page);

} // namespace ql::search
