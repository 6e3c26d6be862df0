/*
 * Scrambles and unscrambles the bytes of config.ttt in place. The generator is seeded, and its
 * first draw fixes the bound for every later draw. It is then reseeded from that bound, so both
 * directions start from the same state and consume the same draws byte by byte. The pointer forms
 * do the work; the QByteArray forms hand them the array's own bytes.
 */
#include "publication/scrambling.h"

namespace ql {

namespace {

// The runtime library's generator: state := state * 134775813 + 1; a draw with bound n is the
// upper half of the 64-bit product state * n.
struct Lcg {
    std::uint32_t state;
    std::uint32_t draw(std::uint32_t bound) {
        state = state * 134775813u + 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * bound) >> 32);
    }
};

constexpr std::uint32_t kFirstSeed = 284615937u;
constexpr std::uint32_t kSecondSeed = 173049628u;

Lcg scrambleGenerator(std::uint32_t& bound) {
    Lcg g{kFirstSeed};
    bound = g.draw(32);
    g.state = bound + kSecondSeed;
    return g;
}

} // namespace

void scrambleConfig(std::uint8_t* data, std::size_t size) {
    std::uint32_t bound = 0;
    Lcg g = scrambleGenerator(bound);
    for (std::size_t i = 0; i < size; ++i) {
        unsigned s = data[i] + g.draw(bound);
        // The sum wraps by 255, not 256, and reading undoes it. Example: byte 250 with draw 10
        // becomes 260 - 255 = 5, and reading gives 5 - 10 = -5, plus 255 = 250.
        if (s > 255) s -= 255;
        data[i] = static_cast<std::uint8_t>(s);
    }
}

void unscrambleConfig(std::uint8_t* data, std::size_t size) {
    std::uint32_t bound = 0;
    Lcg g = scrambleGenerator(bound);
    for (std::size_t i = 0; i < size; ++i) {
        int x = static_cast<int>(data[i]) - static_cast<int>(g.draw(bound));
        if (x < 1) x += 255;
        data[i] = static_cast<std::uint8_t>(x);
    }
}

void scrambleConfig(QByteArray& data) {
    scrambleConfig(reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size()));
}

void unscrambleConfig(QByteArray& data) {
    unscrambleConfig(reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size()));
}

} // namespace ql
