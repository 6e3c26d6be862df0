// LZH coder: exact coded bytes for known inputs, round trips over inputs that exercise the window,
// the match finder and the adaptive tree, and the decoder's behaviour on damaged data.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archive/errors.h"
#include "archive/pipe.h"
#include "archive/stream.h"
#include "tests/support/files.h"

namespace ql {
namespace {

using qltest::Bytes;
using qltest::bytesOf;
using qltest::randomBytes;

Bytes encode(const Bytes& input) {
    MemoryStream source(input), dest;
    CodingPipe pipe(source, dest, static_cast<std::int64_t>(input.size()));
    lzhEncode(pipe);
    pipe.finish();
    return dest.bytes();
}

Bytes decode(const Bytes& coded, std::int32_t originalSize) {
    MemoryStream source(coded), dest;
    CodingPipe pipe(source, dest, static_cast<std::int64_t>(coded.size()));
    lzhDecode(pipe, originalSize);
    pipe.finish();
    return dest.bytes();
}

// Text with the repetition of markup: tags and words from small vocabularies.
Bytes htmlLike(std::size_t n, unsigned seed) {
    static const char* const words[] = {"<p>", "</p>", "<a href=\"page", ".html\">", "</a>", "the ",
                                        "archive ", "member ", "window ", "<td>", "</td>\n", "of ",
                                        "coded ", "bytes ", "\n", "  "};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        const std::string w = words[rng() % 16];
        out.insert(out.end(), w.begin(), w.end());
        if (rng() % 5 == 0) out.push_back(static_cast<std::uint8_t>('0' + rng() % 10));
    }
    out.resize(n);
    return out;
}

// Geometric byte frequencies: a deep, lopsided code tree.
Bytes skewedBytes() {
    std::mt19937 rng(7);
    Bytes out;
    while (out.size() < 300000) {
        int k = 0;
        while (k < 30 && (rng() & 1)) ++k;
        out.push_back(static_cast<std::uint8_t>(k * 8 + 1));
    }
    return out;
}

// Long runs of different bytes: matches that overlap what they produce.
Bytes alternatingRuns() {
    Bytes out;
    for (int i = 0; i < 5000; ++i) out.insert(out.end(), 1 + i % 70, static_cast<std::uint8_t>(i % 3));
    return out;
}

// FNV-1a, 64 bits.
std::uint64_t digest(const Bytes& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

TEST(Lzh, KnownInputsCodeToExactBytes) {
    const struct {
        std::string input;
        Bytes coded;
    } cases[] = {
        {"", {}},
        // One literal with the initial tree: the 9-bit code 111101101, zero padded.
        {"a", {0xF6, 0x80}},
        {"abc", {0xF6, 0xFB, 0xBD, 0xE0}},
        // Three literals, then a match of length 12 at position value 2.
        {"abcabcabcabcabc", {0xF6, 0xFB, 0xBD, 0xF2, 0xA0, 0x20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Bytes input = bytesOf(c.input);
        EXPECT_EQ(encode(input), c.coded);
        EXPECT_EQ(decode(c.coded, static_cast<std::int32_t>(input.size())), input);
    }
}

// The coded bytes of longer inputs are pinned too: a decoder accepts many streams, but every
// encoder must produce this one, so a faster match finder has to find exactly the same matches.
// (The values are those of the plain match finder, one insertion at a time.)
TEST(Lzh, LongerInputsCodeToPinnedBytes) {
    const struct {
        const char* name;
        Bytes input;
        std::size_t codedSize;
        std::uint64_t codedDigest;
    } cases[] = {
        {"61 bytes", htmlLike(61, 3), 54, 0x886E58828F0E07FAull},
        {"text in one window", htmlLike(5000, 11), 1431, 0xCA6D28C027F810C4ull},
        {"text past several window turns", htmlLike(400000, 4), 91603, 0x331CF830905EDC68ull},
        {"overlapping runs", alternatingRuns(), 6212, 0xD2C0EA4032AE6834ull},
        {"skewed bytes", skewedBytes(), 101062, 0xA5A574B209D8B96Eull},
        {"random bytes", randomBytes(200000, 5), 200228, 0xAEC517524A979D20ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes coded = encode(c.input);
        EXPECT_EQ(coded.size(), c.codedSize);
        EXPECT_EQ(digest(coded), c.codedDigest);
    }
}

TEST(Lzh, RoundTrips) {
    Bytes allValues;
    for (int round = 0; round < 40; ++round)
        for (int v = 0; v < 256; ++v) allValues.push_back(static_cast<std::uint8_t>((v * 37 + round) & 255));
    const Bytes alternating = alternatingRuns();
    const Bytes skewed = skewedBytes();

    const struct {
        const char* name;
        Bytes input;
    } cases[] = {
        {"one byte", {0x00}},
        {"two bytes", bytesOf("zz")},
        {"59 bytes, one short of the look-ahead", htmlLike(59, 1)},
        {"60 bytes, the look-ahead", htmlLike(60, 2)},
        {"61 bytes", htmlLike(61, 3)},
        {"100 spaces", Bytes(100, ' ')},
        {"zeros past the window", Bytes(10000, 0)},
        {"overlapping runs", alternating},
        {"every byte value", allValues},
        {"text past several window turns, rescaling the tree", htmlLike(400000, 4)},
        {"skewed bytes", skewed},
        {"random bytes", randomBytes(200000, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes coded = encode(c.input);
        EXPECT_EQ(decode(coded, static_cast<std::int32_t>(c.input.size())), c.input);
    }
}

TEST(Lzh, SpacesCodeAsLongMatchesIntoTheInitialWindow) {
    // The window starts filled with spaces, so 100 spaces need only a few symbols.
    EXPECT_LE(encode(Bytes(100, ' ')).size(), 6u);
    // A long run is one longest match (60 bytes) per symbol, about 10 bits each.
    EXPECT_LT(encode(Bytes(60000, ' ')).size(), 1500u);
}

TEST(Lzh, RepeatedTextCompresses) {
    const Bytes text = htmlLike(100000, 9);
    EXPECT_LT(encode(text).size(), text.size() / 3);
}

TEST(Lzh, DecoderStopsAtTheOriginalSize) {
    const Bytes input = htmlLike(20000, 11);
    const Bytes coded = encode(input);
    // Told a smaller size, the decoder stops exactly there, even inside a match.
    for (std::int32_t n : {1, 2, 37, 1000, 19999}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(decode(coded, n), Bytes(input.begin(), input.begin() + n));
    }
    EXPECT_TRUE(decode(coded, 0).empty());
    EXPECT_TRUE(decode(coded, -5).empty());
}

TEST(Lzh, DamagedDataNeverExpandsPastTheOriginalSize) {
    const Bytes input = htmlLike(50000, 12);
    const Bytes coded = encode(input);
    std::mt19937 rng(13);
    for (int round = 0; round < 50; ++round) {
        Bytes damaged = coded;
        if (round % 2 == 0) {
            for (int k = 0; k < 3; ++k) damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        } else {
            damaged.resize(rng() % damaged.size());
        }
        MemoryStream source(damaged), dest;
        CodingPipe pipe(source, dest, static_cast<std::int64_t>(damaged.size()));
        try {
            lzhDecode(pipe, static_cast<std::int32_t>(input.size()));
        } catch (const BadChecksum&) {
        }
        pipe.finish();
        EXPECT_LE(dest.bytes().size(), input.size());
    }
}

TEST(Lzh, ReadingFarPastTheStoredBytesIsAnError) {
    // A few stored bytes claiming a huge original size must not expand into gigabytes.
    for (const Bytes& coded : {Bytes{}, Bytes{0x00}, Bytes{0xF6, 0x80}, randomBytes(40, 3)}) {
        MemoryStream source(coded), dest;
        CodingPipe pipe(source, dest, static_cast<std::int64_t>(coded.size()));
        EXPECT_THROW(lzhDecode(pipe, 0x7FFFFFFF), BadChecksum);
        EXPECT_LT(pipe.outputCount(), 100000);
    }
    // A truncated stream whose missing tail is only a few zero bits still decodes to full size.
    const Bytes coded = encode(bytesOf("abc"));
    EXPECT_EQ(decode(Bytes(coded.begin(), coded.end() - 1), 3).size(), 3u);
}

TEST(Lzh, CodersKeepTheirStatePerCall) {
    const Bytes a = htmlLike(300000, 21), b = randomBytes(100000, 22);
    const Bytes codedA = encode(a), codedB = encode(b);
    Bytes threadA, threadB, backA, backB;
    std::thread ta([&] { threadA = encode(a); backA = decode(codedA, static_cast<std::int32_t>(a.size())); });
    std::thread tb([&] { threadB = encode(b); backB = decode(codedB, static_cast<std::int32_t>(b.size())); });
    ta.join();
    tb.join();
    EXPECT_EQ(threadA, codedA);
    EXPECT_EQ(threadB, codedB);
    EXPECT_EQ(backA, a);
    EXPECT_EQ(backB, b);
}

} // namespace
} // namespace ql
