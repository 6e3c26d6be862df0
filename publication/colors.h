// Colour texts: how colours (and the font size) are written as option values.
//
// Colour values are 0x00BBGGRR for direct colours and 0x800000NN for system colour NN.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ql {

struct ColorName {
    const char* name;
    std::uint32_t value;
};
// The 42 colour names (clBlack .. clNone), no two with the same value.
const ColorName* colorNames(std::size_t* count);

// The name whose value equals `value`, else "$" and eight upper-case hex digits.
// Also used for the font size ("[FONTSIZE]" 12 is "$0000000C").
QByteArray colorToText(std::uint32_t value);

// A name (any letter case) gives its value; otherwise a decimal integer, or hexadecimal after a
// leading "$" (an optional "-" allowed, as integer parsing does). Anything else, or a value
// outside 32 bits, gives nullopt. Negative values wrap to their 32-bit pattern.
std::optional<std::uint32_t> colorFromText(const QByteArray& text);
std::optional<std::uint32_t> colorFromText(const QString& text);

} // namespace ql
