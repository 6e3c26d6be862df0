/*
 * Maps colour values to option text and back through one fixed table of names. colorToText prefers
 * a name and otherwise writes "$" and hex; colorFromText tries the names first, then strips an
 * optional "-" and "$" and checks every digit itself before parsing, so whatever colorToText
 * writes reads back as the same value.
 */
#include "publication/colors.h"

#include <cctype>
#include <iterator>

namespace ql {

namespace {

constexpr ColorName kColorNames[] = {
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
// Holds the table to the count the header states, so adding or removing a name without updating it
// fails to compile.
static_assert(std::size(kColorNames) == 42);

} // namespace

const ColorName* colorNames(std::size_t* count) {
    if (count) *count = std::size(kColorNames);
    return kColorNames;
}

QByteArray colorToText(std::uint32_t value) {
    for (const auto& c : kColorNames)
        if (c.value == value) return QByteArray(c.name);
    // For example 12 is not in the table, so it becomes "C", then "$0000000C".
    return '$' + QByteArray::number(value, 16).toUpper().rightJustified(8, '0');
}

std::optional<std::uint32_t> colorFromText(const QByteArray& text) {
    for (const auto& c : kColorNames)
        if (text.compare(c.name, Qt::CaseInsensitive) == 0) return c.value;
    QByteArray t = text;
    bool negative = false;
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
    // Digits are checked by hand so that signs, spaces or a "0x" prefix that toULongLong might
    // accept are rejected; "$-5" fails here because the sign must come before the "$".
    for (char ch : t) {
        const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(ch)) != 0
                                   : (ch >= '0' && ch <= '9');
        if (!ok) return std::nullopt;
    }
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, base);
    // Fails for digit runs too large for 64 bits.
    if (!ok) return std::nullopt;
    // Decimal text is a signed 32-bit integer; hexadecimal may use all 32 bits.
    if (negative) {
        // The magnitude limit is 0x80000000 in either base: "-2147483648" gives 0x80000000 and
        // "-1" gives 0xFFFFFFFF.
        if (v > 0x80000000ull) return std::nullopt;
        return static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(v));
    }
    if (v > (base == 16 ? 0xFFFFFFFFull : 0x7FFFFFFFull)) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> colorFromText(const QString& text) {
    // Non-ASCII text is rejected before toLatin1, so no converted character can reach the byte
    // parser.
    for (QChar ch : text)
        if (ch.unicode() > 0x7F) return std::nullopt;
    return colorFromText(text.toLatin1());
}

} // namespace ql
