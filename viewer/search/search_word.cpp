#include "viewer/search/search_word.h"

#include <QList>
#include <QStringDecoder>
#include <cstring>

namespace ql::search {

namespace {

// Windows-1252 characters 0x80..0x9F (0 where the code page leaves the byte undefined).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int windows1252Of(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    // The five bytes the code page leaves undefined stand for the control characters of the
    // same number, so every byte reads back as itself.
    if (c >= 0x80 && c < 0xA0 && kHighControls[c - 0x80] == 0) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == c) return 0x80 + i;
    return -1;
}

std::string utf8Of(char32_t c)
{
    return QString::fromUcs4(&c, 1).toUtf8().toStdString();
}

} // namespace

int windows1252Byte(QChar c) { return windows1252Of(c.unicode()); }

QChar windows1252Char(std::uint8_t b)
{
    if (b < 0x80 || b >= 0xA0) return QChar(b);
    const char16_t c = kHighControls[b - 0x80];
    return c != 0 ? QChar(c) : QChar(b);
}

bool WordSpelling::matchesAt(const std::uint8_t* p) const
{
    const std::size_t n = upper.size();
    const auto* up = reinterpret_cast<const std::uint8_t*>(upper.data());
    const auto* lo = reinterpret_cast<const std::uint8_t*>(lower.data());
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
    if (bytes.empty()) return w;
    WordSpelling s;
    s.upper = s.lower = bytes;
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
    if (!utf8.hasError()) return SearchWord(text, matchCase, Spellings::Utf8Only);
    QString ansi;
    for (const char c : raw) ansi += windows1252Char(static_cast<std::uint8_t>(c));
    return SearchWord(ansi, matchCase, Spellings::Windows1252Only);
}

SearchWord::SearchWord(const QString& typed, bool matchCase, Spellings which) : matchCase_(matchCase)
{
    if (typed.isEmpty()) return;
    const QList<uint> chars = typed.toUcs4();
    WordSpelling utf8, ansi;
    bool ascii = true, ansiFits = true;
    for (const uint code : chars) {
        const char32_t c = code;
        const char32_t up = matchCase ? c : QChar::toUpper(code);
        const char32_t lo = matchCase ? c : QChar::toLower(code);
        if (c >= 0x80) ascii = false;

        const std::string own = utf8Of(c);
        std::string u = utf8Of(up), l = utf8Of(lo);
        if (u.size() != own.size()) u = own;
        if (l.size() != own.size()) l = own;
        utf8.upper += u;
        utf8.lower += l;
        utf8.unit.push_back(static_cast<std::uint8_t>(own.size()));
        utf8.unit.resize(utf8.upper.size(), 0);

        const int b = windows1252Of(c);
        if (b < 0) {
            ansiFits = false;
            continue;
        }
        int bu = windows1252Of(up), bl = windows1252Of(lo);
        if (bu < 0) bu = b;
        if (bl < 0) bl = b;
        ansi.upper += static_cast<char>(bu);
        ansi.lower += static_cast<char>(bl);
        ansi.unit.push_back(1);
    }
    if (which != Spellings::Windows1252Only) spellings_.push_back(std::move(utf8));
    if (which == Spellings::Windows1252Only || (which == Spellings::Both && !ascii && ansiFits))
        spellings_.push_back(std::move(ansi));
}

} // namespace ql::search
