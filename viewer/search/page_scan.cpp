/*
 * Searches one page's bytes for a word the way find in all pages does, and extracts a page's
 * title. bodyTextStart finds where the searched text starts, and plainScan walks from there one
 * byte at a time. scan instead uses PageFacts computed once per page, and calls findSpelling for
 * each spelling. findSpelling filters positions by their first and last bytes (16 at a time with
 * SSE2) and asks a TagWalker only about those that match. The spellings are tried in turn and the
 * first one found ends the scan; pageTitle decodes the first title element's text to UTF-8.
 */
#include "viewer/search/page_scan.h"

#include "publication/text.h"

#include <QString>
#include <QStringDecoder>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ql::search {

namespace {

// Returns null for an empty or inverted range, so callers can pass from == end without a special
// case.
const std::uint8_t* findByte(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t b)
{
    if (from >= end) return nullptr;
    return static_cast<const std::uint8_t*>(std::memchr(from, b, static_cast<std::size_t>(end - from)));
}

bool isBlank(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\f'; }

// Follows the tags of the searched text forward, up to positions given in increasing order.
// After any '>' the text is outside a tag again, so only '<' and '>' need looking at.
class TagWalker {
public:
    // The walker starts outside any tag at start. The body start always follows a '>', so that
    // holds for the searched text.
    TagWalker(const std::uint8_t* page, std::size_t start) : page_(page), cur_(start) {}

    // Whether a candidate may start at `pos` (pos >= every earlier pos): outside any tag and not
    // itself the '<' that opens one.
    bool textAt(std::size_t pos)
    {
        const std::uint8_t* end = page_ + pos;
        // Only the bytes between the last position asked and pos are read, flipping the state at
        // each '<' or '>' found. Over a whole page the walker reads each byte at most once.
        while (cur_ < pos) {
            const std::uint8_t* hit = findByte(page_ + cur_, end, inTag_ ? '>' : '<');
            if (!hit) {
                cur_ = pos;
                break;
            }
            inTag_ = !inTag_;
            cur_ = static_cast<std::size_t>(hit - page_) + 1;
        }
        // Checking page_[pos] directly covers a candidate that is itself the '<', which the walk
        // up to pos does not include.
        return !inTag_ && page_[pos] != '<';
    }

private:
    const std::uint8_t* page_;
    std::size_t cur_;
    bool inTag_ = false;
};

// The fast search for one spelling in the text from `start`.
bool findSpelling(PageBytes page, std::size_t start, const WordSpelling& word)
{
    const std::size_t n = page.size, len = word.size();
    // An empty spelling, a start past the end or too few bytes left mean nothing can match.
    if (len == 0 || start >= n || n - start < len) return false;
    const std::uint8_t* p = page.data;
    const auto* up = reinterpret_cast<const std::uint8_t*>(word.upper.data());
    const auto* lo = reinterpret_cast<const std::uint8_t*>(word.lower.data());
    // These are both case forms of the first and last bytes; a position is a candidate only when
    // each end matches one of its forms.
    const std::uint8_t f1 = up[0], f2 = lo[0], l1 = up[len - 1], l2 = lo[len - 1];
    const std::size_t last = n - len; // the last position a candidate can start at
    TagWalker tags(p, start);
    // matchesAt is tried first, and the walker is consulted only for real matches. Because
    // candidates arrive in increasing order, the walker's forward-only rule holds.
    auto candidate = [&](std::size_t i) { return word.matchesAt(p + i) && tags.textAt(i); };

    std::size_t i = start;
#if defined(__SSE2__)
    const __m128i vf1 = _mm_set1_epi8(static_cast<char>(f1)), vf2 = _mm_set1_epi8(static_cast<char>(f2));
    const __m128i vl1 = _mm_set1_epi8(static_cast<char>(l1)), vl2 = _mm_set1_epi8(static_cast<char>(l2));
    // The loop runs only while 16 whole start positions remain. Loads from i and from i+len−1 then
    // stay inside the page, since i+len−1+15 ≤ last+len−1 = n−1. Any remaining positions are left
    // to the byte loop below.
    for (; i <= last && last - i >= 15; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + len - 1));
        const __m128i first = _mm_or_si128(_mm_cmpeq_epi8(a, vf1), _mm_cmpeq_epi8(a, vf2));
        const __m128i lastByte = _mm_or_si128(_mm_cmpeq_epi8(b, vl1), _mm_cmpeq_epi8(b, vl2));
        // Bit j is set when position i+j has both a matching first byte and a matching last byte.
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first, lastByte)));
        while (mask != 0) {
            // Taking the lowest set bit first keeps candidates in increasing order, which the
            // TagWalker requires.
            if (candidate(i + static_cast<std::size_t>(__builtin_ctz(mask)))) return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last; ++i) {
        const std::uint8_t a = p[i], b = p[i + len - 1];
        if ((a == f1 || a == f2) && (b == l1 || b == l2) && candidate(i)) return true;
    }
    return false;
}

// The byte-by-byte search for one spelling; sets unclosed when the page ends inside a tag.
bool plainFindSpelling(PageBytes page, std::size_t start, const WordSpelling& word, bool& unclosed)
{
    const std::size_t n = page.size, len = word.size();
    const std::uint8_t* p = page.data;
    const auto first1 = static_cast<std::uint8_t>(word.upper[0]);
    const auto first2 = static_cast<std::uint8_t>(word.lower[0]);
    std::size_t pos = start;
    while (pos < n) {
        const std::uint8_t b = p[pos];
        if (b == '<') {
            // The '<' itself is skipped before looking for '>', so "<>" is an empty tag.
            ++pos;
            while (pos < n && p[pos] != '>') ++pos;
            if (pos == n) {
                // The flag is shared across spellings, but a later spelling that is found still
                // makes the result Found.
                unclosed = true;
                return false;
            }
            ++pos;
            continue;
        }
        // Unlike the fast search, a position only needs its first byte and enough bytes left
        // before the full comparison.
        if ((b == first1 || b == first2) && n - pos >= len && word.matchesAt(p + pos)) return true;
        ++pos;
    }
    return false;
}

} // namespace

std::size_t bodyTextStart(PageBytes page)
{
    const std::uint8_t* p = page.data;
    const std::uint8_t* end = p + page.size;
    const std::uint8_t* pos = p;
    for (;;) {
        // A page with no further '<', or a '<' that is never closed, has no body.
        const std::uint8_t* open = findByte(pos, end, '<');
        if (!open) return kNoBody;
        const std::uint8_t* close = findByte(open + 1, end, '>');
        if (!close) return kNoBody;
        // The tag name ends at a blank, a '/' or the '>'. So "<body>", "<body class=x>" and
        // "<BODY/>" count, while "<Body>" and "<bodyx>" do not.
        const std::uint8_t* nameEnd = open + 1;
        while (nameEnd < close && !isBlank(*nameEnd) && *nameEnd != '/') ++nameEnd;
        const auto nameLength = static_cast<std::size_t>(nameEnd - open - 1);
        if (nameLength == 4 && (std::memcmp(open + 1, "body", 4) == 0 || std::memcmp(open + 1, "BODY", 4) == 0))
            return static_cast<std::size_t>(close - p) + 1;
        pos = close + 1;
    }
}

PageFacts pageFacts(PageBytes page)
{
    PageFacts f;
    f.bodyStart = bodyTextStart(page);
    if (f.bodyStart == kNoBody) return f;
    // After any '>' the text is outside a tag, so the page ends inside one exactly when a '<'
    // follows its last '>' (or, with none, the body tag).
    const std::uint8_t* from = page.data + f.bodyStart;
    const std::uint8_t* end = page.data + page.size;
    // A body tag that ends the page leaves endsInsideTag false.
    if (from < end) {
        // memrchr searches from the end, giving the last '>' without a forward walk.
        const void* lastClose = memrchr(from, '>', static_cast<std::size_t>(end - from));
        if (lastClose) from = static_cast<const std::uint8_t*>(lastClose) + 1;
        f.endsInsideTag = findByte(from, end, '<') != nullptr;
    }
    return f;
}

ScanResult plainScan(PageBytes page, const SearchWord& word)
{
    const std::size_t start = bodyTextStart(page);
    if (start == kNoBody) return ScanResult::NoBody;
    // An empty word is NotFound, never UnclosedTag, even on a page that ends inside a tag.
    if (word.empty()) return ScanResult::NotFound;
    bool unclosed = false;
    for (const WordSpelling& s : word.spellings())
        if (plainFindSpelling(page, start, s, unclosed)) return ScanResult::Found;
    return unclosed ? ScanResult::UnclosedTag : ScanResult::NotFound;
}

ScanResult scan(PageBytes page, const PageFacts& facts, const SearchWord& word)
{
    if (facts.bodyStart == kNoBody) return ScanResult::NoBody;
    if (word.empty()) return ScanResult::NotFound;
    // Spellings are tried in the word's order; the answer depends only on whether any of them is
    // found.
    for (const WordSpelling& s : word.spellings())
        if (findSpelling(page, facts.bodyStart, s)) return ScanResult::Found;
    return facts.endsInsideTag ? ScanResult::UnclosedTag : ScanResult::NotFound;
}

namespace {

// Only the page byte is lower-cased, so word must be given in lower case. Running past end counts
// as a mismatch.
bool startsWithNoCase(const std::uint8_t* p, const std::uint8_t* end, const char* word)
{
    for (; *word; ++p, ++word) {
        if (p >= end) return false;
        std::uint8_t c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
        if (c != static_cast<std::uint8_t>(*word)) return false;
    }
    return true;
}

QString decodeText(const QByteArray& raw)
{
    // The whole title is decoded at once. Any invalid sequence makes the entire title fall back to
    // Windows-1252, never a mix of the two.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(raw);
    if (!utf8.hasError()) return text;
    return fromWindows1252(raw);
}

QString decodeReferences(const QString& s)
{
    static const struct {
        const char* name;
        char16_t ch;
    } named[] = {{"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}, {"nbsp", u' '}};
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'&') {
            out += s[i];
            continue;
        }
        const qsizetype semi = s.indexOf(u';', i + 1);
        // Without a ';' within ten characters of the '&', the '&' is kept as text.
        if (semi < 0 || semi - i > 10) {
            out += s[i];
            continue;
        }
        const QString ref = s.mid(i + 1, semi - i - 1);
        bool done = false;
        if (ref.startsWith(u'#')) {
            bool ok = false;
            // Hex follows "#x" or "#X", otherwise the number is decimal; "&#65;" and "&#x41;" both
            // give 'A'. Zero, values above 0x10FFFF and unparsable numbers leave the text as it
            // was.
            const uint code = ref.size() > 1 && (ref[1] == u'x' || ref[1] == u'X') ? ref.mid(2).toUInt(&ok, 16)
                                                                                   : ref.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1);
                done = true;
            }
        } else {
            for (const auto& n : named)
                if (ref == QLatin1String(n.name)) {
                    out += QChar(n.ch);
                    done = true;
                }
        }
        // Jumping to the ';' means a decoded reference is never decoded again, so "&amp;lt;" gives
        // "&lt;". An unknown reference keeps its '&', and the rest is copied as plain text.
        if (done) i = semi;
        else out += s[i];
    }
    return out;
}

} // namespace

std::string pageTitle(PageBytes page)
{
    const std::uint8_t* p = page.data;
    const std::uint8_t* end = p + page.size;
    const std::uint8_t* open = nullptr;
    for (const std::uint8_t* pos = findByte(p, end, '<'); pos; pos = findByte(pos + 1, end, '<')) {
        // The name must be followed by '>' or a blank, so "<titles>" is not taken. Case is
        // ignored, so "<TITLE>" is. The pos+6 < end test keeps pos[6] inside the page.
        if (startsWithNoCase(pos + 1, end, "title") && pos + 6 < end && (pos[6] == '>' || isBlank(pos[6]))) {
            open = pos;
            break;
        }
    }
    if (!open) return {};
    const std::uint8_t* textStart = findByte(open, end, '>');
    if (!textStart) return {};
    ++textStart;
    // The text runs to the first "</title" in any case, or to the end of the page.
    const std::uint8_t* textEnd = textStart;
    while (textEnd < end && !(textEnd[0] == '<' && startsWithNoCase(textEnd + 1, end, "/title"))) ++textEnd;
    // A title is a line of text; a page that never closes it does not get megabytes of one.
    constexpr std::size_t kMaxTitle = 4096;
    const std::size_t length = std::min(static_cast<std::size_t>(textEnd - textStart), kMaxTitle);
    const QByteArray raw(reinterpret_cast<const char*>(textStart), static_cast<qsizetype>(length));
    // White space is collapsed before references are decoded, so blanks written as references
    // survive as they decode, e.g. "&#32;&#32;" gives two spaces.
    const QString title = decodeReferences(decodeText(raw).simplified());
    // The title is returned as UTF-8 whatever the page's encoding.
    return title.toUtf8().toStdString();
}

} // namespace ql::search
