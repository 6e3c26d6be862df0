// The word a reader looks for, as the bytes a page scan compares.
//
// Pages are 8-bit text in whatever encoding their author used; the word is typed as Unicode. A
// word made only of ASCII characters has one spelling. Any other word is looked for in two
// spellings: its UTF-8 bytes and, when every character fits, its Windows-1252 bytes, so that a
// page in either encoding is found. A page holds the word when it holds either spelling.
//
// Without match case, each character of a spelling accepts its upper-case and its lower-case form
// (Unicode rules, character by character). In the single-byte spelling every position is one
// character, so each byte is compared with two bytes. In the UTF-8 spelling a character of several
// bytes matches when the page holds one of its two forms whole. A character whose other form
// would not take the same number of bytes keeps its own form, so the forms always have the same
// length.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace ql::search {

// One spelling. Both forms have the same length; with match case both are the word's own bytes.
// unit[j] is the byte length of the character starting at position j (1 for single bytes) and 0
// inside a character: a character of one byte matches when the page's byte equals upper[j] or
// lower[j], a longer one when the page's bytes equal its upper or its lower form whole.
struct WordSpelling {
    std::string upper;
    std::string lower;
    std::vector<std::uint8_t> unit;
    std::size_t size() const { return upper.size(); }
    // Whether the L bytes at p (the caller checked that they exist) spell the word.
    bool matchesAt(const std::uint8_t* p) const;
};

class SearchWord {
public:
    SearchWord() = default;
    enum class Spellings { Both, Utf8Only, Windows1252Only };
    SearchWord(const QString& typed, bool matchCase, Spellings which = Spellings::Both);
    // A word stored as bytes in a page or the keyword index: read as UTF-8 when it is valid UTF-8,
    // else as Windows-1252, and looked for in that encoding only.
    static SearchWord fromStoredBytes(const std::string& bytes, bool matchCase);
    // A word given directly as bytes (one spelling, ASCII case forms without match case).
    static SearchWord fromBytes(const std::string& bytes, bool matchCase);

    bool empty() const { return spellings_.empty(); }
    bool matchCase() const { return matchCase_; }
    const std::vector<WordSpelling>& spellings() const { return spellings_; }

private:
    std::vector<WordSpelling> spellings_;
    bool matchCase_ = false;
};


} // namespace ql::search
