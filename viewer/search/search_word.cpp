/*
 * Builds the byte spellings that a page scan compares for a search word, and tests one spelling at
 * a page position. The Unicode constructor walks the word's characters once. It appends to a UTF-8
 * spelling and, while each character has a Windows-1252 byte, to a single-byte spelling. The
 * Spellings choice and whether the word is ASCII decide which of the two are kept. fromStoredBytes
 * chooses UTF-8 or Windows-1252 by whether the bytes decode as UTF-8, and fromBytes keeps the
 * bytes as they are, folding only ASCII letters.
 */
#include "viewer/search/search_word.h"

#include "publication/text.h"

#include <QList>
#include <QStringDecoder>
#include <cstring>

namespace ql::search {

namespace {

// The Windows-1252 byte of a character, or -1 when the code page has none for it.
int windows1252Of(char32_t c)
{
    // Characters above U+FFFF cannot be held in one QChar, so they never get a byte here.
    if (c > 0xFFFF) return -1;
    // The bytes the code page leaves undefined read as the control characters of the same
    // number, and go back to themselves.
    if (c >= 0x80 && c < 0xA0 && fromWindows1252(QByteArray(1, static_cast<char>(c))) == QString(QChar(c)))
        return static_cast<int>(c);
    // A result other than one byte, or a '?' for any character but '?' itself, counts as no
    // mapping.
    const QByteArray b = toWindows1252(QString(QChar(static_cast<char16_t>(c))));
    if (b.size() != 1 || (b[0] == '?' && c != U'?')) return -1;
    // The cast through uint8_t makes bytes from 0x80 up come back as 128 to 255, not as negative
    // values.
    return static_cast<std::uint8_t>(b[0]);
}

std::string utf8Of(char32_t c)
{
    // The result is the 1 to 4 UTF-8 bytes of one code point.
    return QString::fromUcs4(&c, 1).toUtf8().toStdString();
}

} // namespace

bool WordSpelling::matchesAt(const std::uint8_t* p) const
{
    const std::size_t n = upper.size();
    const auto* up = reinterpret_cast<const std::uint8_t*>(upper.data());
    const auto* lo = reinterpret_cast<const std::uint8_t*>(lower.data());
    // j advances by each character's unit length, so positions with unit 0 are never treated as
    // starts; 'é' has units {2,0} and is compared as one 2-byte block.
    for (std::size_t j = 0; j < n;) {
        const std::size_t k = unit[j];
        if (k == 1) {
            if (p[j] != up[j] && p[j] != lo[j]) return false;
        } else if (std::memcmp(p + j, up + j, k) != 0 && std::memcmp(p + j, lo + j, k) != 0) {
            return false;
        }
        j += k;
    }
    return true;
}

SearchWord SearchWord::fromBytes(const std::string& bytes, bool matchCase)
{
    SearchWord w;
    w.matchCase_ = matchCase;
    // An empty word gets no spelling, so empty() reports true.
    if (bytes.empty()) return w;
    WordSpelling s;
    s.upper = s.lower = bytes;
    // Every byte counts as its own character here, even inside a multi-byte sequence, so only
    // ASCII letters are case-folded.
    s.unit.assign(bytes.size(), 1);
    if (!matchCase) {
        for (std::size_t j = 0; j < bytes.size(); ++j) {
            const char c = bytes[j];
            if (c >= 'a' && c <= 'z') s.upper[j] = static_cast<char>(c - 'a' + 'A');
            if (c >= 'A' && c <= 'Z') s.lower[j] = static_cast<char>(c - 'A' + 'a');
        }
    }
    w.spellings_.push_back(std::move(s));
    return w;
}

SearchWord SearchWord::fromStoredBytes(const std::string& bytes, bool matchCase)
{
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(raw);
    // The decoder is stateless, so hasError reports any invalid sequence in raw; the word is then
    // read as Windows-1252 and looked for only in that encoding.
    if (!utf8.hasError()) return SearchWord(text, matchCase, Spellings::Utf8Only);
    return SearchWord(fromWindows1252(raw), matchCase, Spellings::Windows1252Only);
}

SearchWord::SearchWord(const QString& typed, bool matchCase, Spellings which) : matchCase_(matchCase)
{
    if (typed.isEmpty()) return;
    const QList<uint> chars = typed.toUcs4();
    WordSpelling utf8, ansi;
    bool ascii = true, ansiFits = true;
    for (const uint code : chars) {
        const char32_t c = code;
        // With match case both forms are the character itself.
        const char32_t up = matchCase ? c : QChar::toUpper(code);
        const char32_t lo = matchCase ? c : QChar::toLower(code);
        if (c >= 0x80) ascii = false;

        const std::string own = utf8Of(c);
        std::string u = utf8Of(up), l = utf8Of(lo);
        // A case form whose byte length differs is replaced by the character's own bytes; 'ı' (2
        // bytes) has upper form 'I' (1 byte), so both forms stay 'ı'.
        if (u.size() != own.size()) u = own;
        if (l.size() != own.size()) l = own;
        utf8.upper += u;
        utf8.lower += l;
        // unit gets the character's length at its first byte, and the resize pads its other bytes
        // with 0, so a 3-byte character adds {3,0,0}.
        utf8.unit.push_back(static_cast<std::uint8_t>(own.size()));
        utf8.unit.resize(utf8.upper.size(), 0);

        const int b = windows1252Of(c);
        if (b < 0) {
            ansiFits = false;
            continue;
        }
        int bu = windows1252Of(up), bl = windows1252Of(lo);
        // A case form without a byte falls back to the character's own byte, keeping one byte per
        // character.
        if (bu < 0) bu = b;
        if (bl < 0) bl = b;
        ansi.upper += static_cast<char>(bu);
        ansi.lower += static_cast<char>(bl);
        ansi.unit.push_back(1);
    }
    if (which != Spellings::Windows1252Only) spellings_.push_back(std::move(utf8));
    // With Both, the single-byte spelling is kept only for a non-ASCII word whose every character
    // fits, since an ASCII word's two spellings would hold the same bytes.
    if (which == Spellings::Windows1252Only || (which == Spellings::Both && !ascii && ansiFits))
        spellings_.push_back(std::move(ansi));
}

} // namespace ql::search
