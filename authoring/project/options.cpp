/*
 * Implements the option-list helpers: key lookup over byte lines, ON/OFF and colour value texts,
 * Windows-1252 conversion, line splitting and joining, and the byte scrambling applied to
 * config.ttt. insertaOpciones turns a PublicationOptions into key and value lines ending in
 * "[FILES]". extraeOpciones reads such lines back through textOp, booleanOp, fromAnsi and
 * colorFromText, then strips the option part so only the file tree lines remain. The scramble and
 * unscramble pairs each get a fresh generator from scrambleGenerator, so both must run over the
 * same bytes from the first one for the draws to line up. Nothing here keeps state between calls.
 */
#include "options.h"

#include "archive/stream.h"

#include <array>
#include <cctype>
#include <cstring>
#include <limits>

namespace ql {

namespace {

// The table is used both ways: colorToText returns the first entry whose value matches, and
// colorFromText the first whose name matches ignoring case. Values must stay distinct, or
// colorToText would always give the earlier name for a shared value.
constexpr ColorIdent kColorIdents[] = {
    {"clBlack", 0x00000000},         {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},         {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},          {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},          {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},        {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},          {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},          {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},          {"clWhite", 0x00FFFFFF},
    {"clScrollBar", 0x80000000},     {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002}, {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},          {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},   {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},  {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C},  {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E}, {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},     {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},       {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},  {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},       {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},        {"clNone", 0x1FFFFFFF},
};
// Keeps the table size in step with the count colorIdents reports; adding or removing an entry
// breaks the build until this is updated.
static_assert(std::size(kColorIdents) == 42);

// The runtime library's generator: state := state * 134775813 + 1; a draw with bound n is the
// upper half of the 64-bit product state * n.
struct Lcg {
    // Each draw advances the state once, so the order of draws fixes which value pairs with which
    // byte.
    std::uint32_t state;
    // The result lies in [0, bound). With bound 32 this is state >> 27, so a state in the upper
    // half of the 32-bit range gives at least 16. A bound of 0 gives 0 every time.
    std::uint32_t draw(std::uint32_t bound) {
        state = state * 134775813u + 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * bound) >> 32);
    }
};

constexpr std::uint32_t kFirstSeed = 284615937u;
constexpr std::uint32_t kSecondSeed = 173049628u;

// The first draw from the first seed picks the bound (0..31) for every later draw and also
// re-seeds the generator. Scrambling and unscrambling therefore reproduce the same sequence as
// long as each calls this afresh.
Lcg scrambleGenerator(std::uint32_t& bound) {
    Lcg g{kFirstSeed};
    bound = g.draw(32);
    g.state = bound + kSecondSeed;
    return g;
}

// Windows-1252 code points for 0x80..0x9F (0 where the code page leaves a hole).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0,
};

// The match is exact: with "TITLE" (n 5) the line must be the 7 bytes "[TITLE]", so "[TITLE] " and
// "[title]" do not match.
bool lineIsKey(const QByteArray& line, const char* name) {
    const qsizetype n = static_cast<qsizetype>(std::strlen(name));
    return line.size() == n + 2 && line.front() == '[' && line.back() == ']' &&
           line.mid(1, n) == QByteArrayView(name, n);
}

// A linear scan returns the first index, or -1; later duplicates of a key are never seen.
qsizetype findKey(const OptionLines& lines, const char* name) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lineIsKey(lines[i], name)) return i;
    return -1;
}

} // namespace

QByteArray OnOff(bool flag) { return flag ? QByteArrayLiteral("ON") : QByteArrayLiteral("OFF"); }

// Only code 32 is trimmed. An all-space text ends with b equal to e and gives an empty string.
QString removeSpaces(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    return text.mid(b, e - b);
}

QByteArray removeSpaces(const QByteArray& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return text.mid(b, e - b);
}

QByteArray textOp(const OptionLines& lines, const char* name) {
    const qsizetype i = findKey(lines, name);
    // A key on the last line has no value and reads as empty, the same as an absent key.
    if (i < 0 || i + 1 >= lines.size()) return {};
    return lines[i + 1];
}

// Builds "[name]" once and compares whole lines, the QString counterpart of lineIsKey.
QString textOp(const QStringList& lines, const QString& name) {
    const QString key = u'[' + name + u']';
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i] == key) return i + 1 < lines.size() ? lines[i + 1] : QString();
    return {};
}

bool booleanOp(const OptionLines& lines, const char* name) { return textOp(lines, name) == "ON"; }

bool booleanOp(const QStringList& lines, const QString& name) {
    return textOp(lines, name) == QLatin1String("ON");
}

const ColorIdent* colorIdents(std::size_t* count) {
    // count may be null when the caller only wants the table pointer.
    if (count) *count = std::size(kColorIdents);
    return kColorIdents;
}

QByteArray colorToText(std::uint32_t value) {
    for (const auto& c : kColorIdents)
        if (c.value == value) return QByteArray(c.name);
    // Unmatched values are zero-padded to eight digits, e.g. 0x00123456 becomes "$00123456", which
    // colorFromText reads back through its "$" branch.
    return '$' + QByteArray::number(value, 16).toUpper().rightJustified(8, '0');
}

std::optional<std::uint32_t> colorFromText(const QByteArray& text) {
    // Names are tried first, so "CLRED" yields 0x000000FF before any number parsing.
    for (const auto& c : kColorIdents)
        if (text.compare(c.name, Qt::CaseInsensitive) == 0) return c.value;
    QByteArray t = text;
    bool negative = false;
    // The sign is taken before the "$", so "-$FF" is accepted while "$-FF" fails the digit check.
    if (t.startsWith('-')) {
        negative = true;
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith('$')) {
        base = 16;
        t.remove(0, 1);
    }
    if (t.isEmpty()) return std::nullopt;
    // Only bare digits of the chosen base pass, so spaces, "+" and prefixes never reach
    // toULongLong.
    for (char ch : t) {
        const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(ch)) != 0
                                   : (ch >= '0' && ch <= '9');
        if (!ok) return std::nullopt;
    }
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, base);
    // toULongLong still fails when the digits overflow 64 bits.
    if (!ok) return std::nullopt;
    // Decimal text is a signed 32-bit integer; hexadecimal may use all 32 bits.
    if (negative) {
        // Negation is done in 32 bits: "-1" gives v 1 and returns 0xFFFFFFFF, and "-2147483648"
        // gives 0x80000000. Anything larger in magnitude is rejected.
        if (v > 0x80000000ull) return std::nullopt;
        return static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(v));
    }
    // "2147483648" is rejected as decimal, while "$80000000" is accepted.
    if (v > (base == 16 ? 0xFFFFFFFFull : 0x7FFFFFFFull)) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> colorFromText(const QString& text) {
    // Any character above 0x7F is refused first, so toLatin1 only ever sees ASCII.
    for (QChar ch : text)
        if (ch.unicode() > 0x7F) return std::nullopt;
    return colorFromText(text.toLatin1());
}

void scrambleOptions(std::uint8_t* data, std::size_t size) {
    std::uint32_t bound = 0;
    Lcg g = scrambleGenerator(bound);
    for (std::size_t i = 0; i < size; ++i) {
        // Draws are below 32, so s is at most 285, and subtracting 255 wraps it into 1..30.
        // Example: byte 250 with draw 10 gives 260, stored as 5.
        unsigned s = data[i] + g.draw(bound);
        if (s > 255) s -= 255;
        data[i] = static_cast<std::uint8_t>(s);
    }
}

void unscrambleOptions(std::uint8_t* data, std::size_t size) {
    std::uint32_t bound = 0;
    Lcg g = scrambleGenerator(bound);
    for (std::size_t i = 0; i < size; ++i) {
        // Reverses the addition: stored 5 with draw 10 gives -5, plus 255 is 250. A result below 1
        // always wraps, which is why an original 0 comes back as 255.
        int x = static_cast<int>(data[i]) - static_cast<int>(g.draw(bound));
        if (x < 1) x += 255;
        data[i] = static_cast<std::uint8_t>(x);
    }
}

void scrambleOptions(QByteArray& data) {
    scrambleOptions(reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size()));
}

void unscrambleOptions(QByteArray& data) {
    unscrambleOptions(reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size()));
}

void scrambleOptions(MemoryStream& stream) {
    auto& b = stream.bytes();
    scrambleOptions(b.data(), b.size());
    // Rewinds so the caller can read or write the scrambled bytes from the start.
    stream.seek(0);
}

void unscrambleOptions(MemoryStream& stream) {
    auto& b = stream.bytes();
    unscrambleOptions(b.data(), b.size());
}

OptionLines splitConfigLines(const QByteArray& text) {
    OptionLines lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Every CR ends a line and the next byte is skipped whatever it is, so "a\r\nb" gives "a"
        // and "b", and a lone CR drops the byte after it.
        if (text[i] == '\r') {
            lines.append(text.mid(start, i - start));
            ++i; // the byte after the CR
            start = i + 1;
        }
    }
    // Text ending in CR LF leaves start at the end, so no empty final line is added; empty text
    // gives an empty list.
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

QByteArray joinLines(const OptionLines& lines) {
    QByteArray out;
    qsizetype total = 0;
    // Reserves the exact output size: each line plus its two-byte CR LF.
    for (const auto& l : lines) total += l.size() + 2;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

OptionLines splitTextLines(const QByteArray& text) {
    OptionLines lines;
    qsizetype start = 0, i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break, but two LFs count as two, so "a\n\nb" gives "a", "", "b".
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

QString fromAnsi(const QByteArray& bytes) {
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80..0x9F with a table entry map through the table. The holes and every other
        // byte keep their own code point, as in Latin-1.
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0)
            s.append(QChar(kCp1252High[b - 0x80]));
        else
            s.append(QChar(b));
    }
    return s;
}

QByteArray toAnsi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // ASCII and 0xA0..0xFF pass straight through. Other code points are searched in the table,
        // and any not found, including 0x80..0x9F themselves, become '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (std::size_t i = 0; i < kCp1252High.size(); ++i)
            if (kCp1252High[i] == u && u != 0) mapped = static_cast<char>(0x80 + i);
        out.append(mapped);
    }
    return out;
}

QString asciiLower(const QString& text) {
    QString s = text;
    // Only A..Z change; accented capitals keep their form.
    for (QChar& ch : s)
        if (ch >= u'A' && ch <= u'Z') ch = QChar(ch.unicode() + 32);
    return s;
}

QByteArray asciiLower(const QByteArray& text) {
    QByteArray s = text;
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return s;
}

// Unknown numbers fall back to "EN", which extraeOpciones reads back as 0, so language 7 would
// come back as 0.
QByteArray languageWord(int language) {
    switch (language) {
    case 1: return "SP";
    case 2: return "DU";
    default: return "EN";
    }
}

// A value is one line: a CR or LF inside it would end the line early and let the rest pass for
// further keys, and a zero byte cannot survive the scrambling; each becomes a space.
static QByteArray singleLine(QByteArray value) {
    for (char& c : value)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return value;
}

// Key lines and value lines alternate, with two exceptions. The exclusion block is one heading
// followed by one line per item. The final "[FILES]" has no value, so the file tree lines can
// follow it directly.
OptionLines insertaOpciones(const PublicationOptions& o, const QString& home) {
    OptionLines l;
    auto add = [&l](const char* key, const QByteArray& value) {
        l.append(QByteArray(key));
        l.append(singleLine(value));
    };
    add("[DIR]", o.publicationDir.toUtf8());
    // Without exclusions the heading is left out, and extraeOpciones then reads an empty list.
    if (!o.findExclusions.isEmpty()) {
        l.append("[FIND_EXCLUSION]");
        for (const auto& e : o.findExclusions) l.append(singleLine(e.toUtf8()));
    }
    add("[OPENBUT]", OnOff(o.openBut));
    add("[PRINTBUT]", OnOff(o.printBut));
    add("[COPYBTN]", OnOff(o.copyBtn));
    add("[SHOWURL]", OnOff(o.showUrl));
    add("[STATUS]", OnOff(o.status));
    add("[VGA]", OnOff(o.vga));
    add("[BLIND]", OnOff(o.blind));
    add("[TITLE]", toAnsi(o.title));
    add("[WELCOME]", toAnsi(o.welcome));
    add("[GROUP]", toAnsi(o.group));
    add("[ICON]", toAnsi(o.icon));
    add("[PATH]", toAnsi(o.path));
    add("[SPEECH]", toAnsi(o.speech));
    add("[LANGUAGE]", languageWord(o.language));
    // Each enum is written as one fixed word, and the reader compares against these exact words;
    // an unmatched word leaves the value unchanged on reading.
    add("[COPY_FILES]", o.copyFiles == CopyFiles::All    ? "ALL"
                        : o.copyFiles == CopyFiles::None ? "NONE"
                                                         : "VIEWER");
    add("[SEARCH]", o.search == SearchMode::Both      ? "BOTH"
                    : o.search == SearchMode::Keyword ? "KEYWORD"
                                                      : "FULL");
    add("[SEARCHMETHOD]", o.searchMethod == SearchMethod::Keywords ? "K" : "T");
    add("[FONTCOLOR]", colorToText(o.fontColor));
    add("[LINKCOLOR]", colorToText(o.linkColor));
    add("[BACKCOLOR]", colorToText(o.backColor));
    add("[FONTSIZE]", colorToText(o.fontSize));
    add("[FONTNAME]", toAnsi(o.fontName.left(255)));
    add("[HOME]", home.toUtf8());
    // "[ENCRYPT]" is always written with "1"; extraeOpciones does not read it.
    add("[ENCRYPT]", "1");
    if (!o.logo.isEmpty()) add("[LOGO]", o.logo.toUtf8());
    // "[FILES]" must stay last, because extraeOpciones deletes everything up to and including its
    // first occurrence.
    l.append("[FILES]");
    return l;
}

ExtractResult extraeOpciones(OptionLines& lines, PublicationOptions& o) {
    ExtractResult r;
    // An absent "[DIR]" gives an empty directory rather than keeping the previous one.
    o.publicationDir = QString::fromUtf8(textOp(lines, "DIR"));

    // The exclusion list: only a heading before the first "[FILES]" counts; its items run until
    // a line that starts with "[".
    o.findExclusions.clear();
    // The scan stops at "[FILES]", so file tree lines are never taken for an exclusion heading.
    // The item loop ends at the next key line, which insertaOpciones always writes right after the
    // list.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == "[FILES]") break;
        if (lines[i] == "[FIND_EXCLUSION]") {
            for (qsizetype j = i + 1; j < lines.size() && !lines[j].startsWith('['); ++j)
                o.findExclusions.append(QString::fromUtf8(lines[j]));
            break;
        }
    }

    // Any value but "ON", absence included, reads as false, so a missing switch turns off even
    // though a new project defaults it to true.
    o.openBut = booleanOp(lines, "OPENBUT");
    o.printBut = booleanOp(lines, "PRINTBUT");
    o.copyBtn = booleanOp(lines, "COPYBTN");
    o.showUrl = booleanOp(lines, "SHOWURL");
    o.status = booleanOp(lines, "STATUS");
    o.vga = booleanOp(lines, "VGA");
    o.blind = booleanOp(lines, "BLIND");

    o.title = fromAnsi(textOp(lines, "TITLE"));
    o.welcome = fromAnsi(textOp(lines, "WELCOME"));
    o.group = fromAnsi(textOp(lines, "GROUP"));
    o.icon = fromAnsi(textOp(lines, "ICON"));
    o.path = fromAnsi(textOp(lines, "PATH"));
    o.logo = QString::fromUtf8(textOp(lines, "LOGO"));
    o.speech = fromAnsi(textOp(lines, "SPEECH"));

    // Unknown or absent words leave language, copy mode, search mode and method as they were, so
    // the result depends on what `o` held before the call.
    const QByteArray lang = textOp(lines, "LANGUAGE");
    if (lang == "EN") o.language = 0;
    else if (lang == "SP") o.language = 1;
    else if (lang == "DU") o.language = 2;

    const QByteArray copy = textOp(lines, "COPY_FILES");
    if (copy == "ALL") o.copyFiles = CopyFiles::All;
    else if (copy == "VIEWER") o.copyFiles = CopyFiles::Viewer;
    else if (copy == "NONE") o.copyFiles = CopyFiles::None;

    const QByteArray search = textOp(lines, "SEARCH");
    if (search == "FULL") o.search = SearchMode::Full;
    else if (search == "BOTH") o.search = SearchMode::Both;
    else if (search == "KEYWORD") o.search = SearchMode::Keyword;
    const QByteArray method = textOp(lines, "SEARCHMETHOD");
    if (method == "K") o.searchMethod = SearchMethod::Keywords;
    else if (method == "T") o.searchMethod = SearchMethod::FullText;

    // Colours, size, then font name; the first failure stops the sequence.
    std::uint32_t* targets[] = {&o.fontColor, &o.linkColor, &o.backColor, &o.fontSize};
    const char* keys[] = {"FONTCOLOR", "LINKCOLOR", "BACKCOLOR", "FONTSIZE"};
    bool ok = true;
    // The loop stops at the first failure: a bad "[LINKCOLOR]" keeps the new font colour but
    // leaves link colour, back colour, size and font name untouched. An absent key reads as empty
    // text, which also fails.
    for (int k = 0; k < 4 && ok; ++k) {
        const auto v = colorFromText(textOp(lines, keys[k]));
        if (v) *targets[k] = *v;
        else ok = false;
    }
    if (ok) o.fontName = fromAnsi(textOp(lines, "FONTNAME"));
    r.colorError = !ok;

    // Only the first "[FILES]" is used. When it is absent the lines stay whole, and hasFiles tells
    // the caller the list is not a project file.
    const qsizetype files = lines.indexOf(QByteArray("[FILES]"));
    r.hasFiles = files >= 0;
    if (files >= 0) lines.remove(0, files + 1);
    return r;
}

QStringList optionKeyNames() {
    // The list also holds "[COMPRESSION]", which insertaOpciones never writes.
    return {"[DIR]",      "[FIND_EXCLUSION]", "[OPENBUT]",   "[PRINTBUT]",     "[COPYBTN]",
            "[SHOWURL]",  "[STATUS]",         "[VGA]",       "[BLIND]",        "[TITLE]",
            "[WELCOME]",  "[GROUP]",          "[ICON]",      "[PATH]",         "[SPEECH]",
            "[LANGUAGE]", "[COPY_FILES]",     "[SEARCH]",    "[SEARCHMETHOD]", "[FONTCOLOR]",
            "[LINKCOLOR]", "[BACKCOLOR]",     "[FONTSIZE]",  "[FONTNAME]",     "[HOME]",
            "[ENCRYPT]",  "[LOGO]",           "[COMPRESSION]", "[FILES]"};
}

} // namespace ql
