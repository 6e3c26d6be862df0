// The scrambling that protects the "config.ttt" member of a compiled publication.
//
// Byte-wise addition with end-around carry of draws from a linear congruential generator
// (state := state * 134775813 + 1; a draw with bound n is the upper half of the 64-bit product
// state * n). Seeded with 284615937, the first draw with bound 32 gives the bound for every
// further draw (26); the state is then reset to that bound + 173049628. Each byte b becomes
// b + draw, minus 255 when above 255; reading reverses it (plus 255 when below 1).
//
// Both directions work in place and keep the length. A zero byte does not survive the round
// trip (it comes back as 255); option text never holds one.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace ql {

void scrambleConfig(std::uint8_t* data, std::size_t size);
void unscrambleConfig(std::uint8_t* data, std::size_t size);
void scrambleConfig(QByteArray& data);
void unscrambleConfig(QByteArray& data);

} // namespace ql
