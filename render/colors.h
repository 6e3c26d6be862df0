// Colour values as the publication options store them.
//
// A stored colour is a 32-bit value in the form 0x00BBGGRR (blue in the third byte, red in the
// lowest) for a direct colour, or 0x800000NN for the system colour number NN (window, window text,
// button face, highlight and so on). System colours take the matching role of a QPalette, so they
// follow the desktop's theme.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace ql {

inline constexpr std::uint32_t kSystemColorFlag = 0x80000000u;
inline constexpr std::uint32_t kColorNone = 0x1FFFFFFFu;    // "no colour"
inline constexpr std::uint32_t kColorDefault = 0x20000000u; // "the control's default colour"

// Converts a stored colour to a QColor. System colours are looked up in `palette` (the
// application's palette when none is given); an unknown system colour number gives the palette's
// window text colour. kColorNone gives Qt::transparent and kColorDefault the palette's base
// colour. For other values only the low 24 bits count (0x00BBGGRR).
QColor colorFromStored(std::uint32_t value);
QColor colorFromStored(std::uint32_t value, const QPalette& palette);

// The stored form (0x00BBGGRR) of a QColor; alpha is dropped. An invalid colour gives 0 (black).
std::uint32_t colorToStored(const QColor& color);

// The palette role a system colour number stands for, or QPalette::NoRole when there is none.
QPalette::ColorRole systemColorRole(int number);

} // namespace ql
