// RLE coder: coded bytes for the run and marker rules, decoding of hand-made items, round trips.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "archive/pipe.h"
#include "archive/stream.h"
#include "tests/support/files.h"

namespace ql {
namespace {

using qltest::Bytes;

// Runs one coder function over the input through a CodingPipe whose byte count is the input
// length, and reads dest only after pipe.finish() has been called.
template <typename Coder>
Bytes run(Coder coder, const Bytes& input) {
    MemoryStream source(input), dest;
    CodingPipe pipe(source, dest, static_cast<std::int64_t>(input.size()));
    coder(pipe);
    pipe.finish();
    return dest.bytes();
}

// Both directions go through run, so the decoder is told only the coded length and gets no output
// size to stop at.
Bytes encode(const Bytes& input) { return run(rleEncode, input); }
Bytes decode(const Bytes& coded) { return run(rleDecode, coded); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The marker byte: a run is coded as the byte, then M, then the run's full length, and a literal M
// is coded as M followed by 0.
constexpr std::uint8_t M = 0x94;
constexpr std::uint8_t A = 'A';
constexpr std::uint8_t X = 'X';

// Each case is checked both ways; 300 equal bytes give one item of 255 (count 0xFF, the largest)
// and one of the remaining 45 (0x2D), while 257 leave 2 over, which go out as plain literals.
TEST(Rle, CodedBytes) {
    const struct {
        const char* name;
        Bytes input;
        Bytes coded;
    } cases[] = {
        {"empty", {}, {}},
        {"one literal", {A}, {A}},
        {"run of two goes as two literals", {A, A}, {A, A}},
        {"run of three", {A, A, A}, {A, M, 3}},
        {"run of four", {A, A, A, A}, {A, M, 4}},
        {"markers are escaped, never run-coded", {M, M, M}, {M, 0, M, 0, M, 0}},
        {"first byte zero is a literal", {0, 0, 0}, {0, M, 3}},
        {"single zero", {0}, {0}},
        {"300 equal bytes", Bytes(300, X), {X, M, 0xFF, X, M, 0x2D}},
        {"255 equal bytes", Bytes(255, X), {X, M, 0xFF}},
        {"257 equal bytes end in a run of two", Bytes(257, X), {X, M, 0xFF, X, X}},
        {"run broken by a marker", {A, A, A, M, A}, {A, M, 3, M, 0, A}},
        {"run broken by another byte", {A, A, A, A, X, X}, {A, M, 4, X, X}},
        {"run after a marker", {M, A, A, A}, {M, 0, A, M, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.input), c.coded);
        EXPECT_EQ(decode(c.coded), c.input);
    }
}

// The count includes the byte already written before the marker, so a count of n adds n - 1
// copies; with nothing written yet the previous byte is taken as 0, which is why {M, 3} gives two
// zeros.
TEST(Rle, DecodesItemsTheEncoderNeverWrites) {
    const struct {
        const char* name;
        Bytes coded;
        Bytes output;
    } cases[] = {
        {"run as the first item repeats the initial zero", {M, 3}, {0, 0}},
        {"count 1 adds nothing", {A, M, 1}, {A}},
        {"count 2 adds one copy", {A, M, 2}, {A, A}},
        {"marker cut off from its count", {A, M}, {A}},
        {"run after an escaped marker repeats the marker", {M, 0, M, 3}, {M, M, M}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.coded), c.output);
    }
}

TEST(Rle, RoundTrips) {
    std::mt19937 rng(3);
    Bytes runs; // runs of every length up to 600 over a few values, the marker among them
    // Lengths that are multiples of 3 use the marker, which is escaped byte by byte, while the
    // other runs above 255 have to be split over several items.
    for (int len = 1; len <= 600; ++len) runs.insert(runs.end(), len, static_cast<std::uint8_t>((len % 3 == 0) ? M : len % 5));
    Bytes random(100000);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng());
    Bytes markers(1000, M);
    for (const Bytes& input : {runs, random, markers, concat({Bytes(20000, 0), random, Bytes(3, 7)})}) {
        const Bytes coded = encode(input);
        EXPECT_EQ(decode(coded), input);
    }
    // Each marker becomes M, 0, so 1000 markers code to exactly 2000 bytes.
    EXPECT_EQ(encode(markers).size(), 2 * markers.size()); // markers double in size
}

} // namespace
} // namespace ql
