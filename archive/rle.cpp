// RLE coder (method code 1): byte runs with an escape marker.
//
// Coded items: a byte other than the marker is a literal; the marker is followed by a count n:
// n = 0 stands for one literal marker byte, n = 3..255 repeats the byte before the item until the
// run holds n bytes. Runs of the marker itself are never formed, so a run always follows a literal.
#include <cstdint>

#include "archive/pipe.h"

namespace ql {
namespace {

constexpr std::uint8_t kMarker = 0x94;
constexpr unsigned kLongestRun = 255;

// A run of 1 or 2 needs no marker: its copies after the first literal go out as literals.
void emitRun(CodingPipe& pipe, unsigned count, std::uint8_t byte) {
    if (count == 1 || count == 2) {
        for (unsigned i = 1; i < count; ++i) pipe.put(byte);
    } else {
        pipe.put(kMarker);
        pipe.put(static_cast<std::uint8_t>(count));
    }
}

} // namespace

void rleEncode(CodingPipe& pipe) {
    std::uint8_t previous = 0;
    bool inRun = false;
    bool first = true;
    unsigned count = 0;
    std::uint8_t a;
    while (pipe.get(a)) {
        if (inRun) {
            if (a == previous && count < kLongestRun) {
                ++count;
            } else {
                emitRun(pipe, count, previous);
                previous = a;
                if (a == kMarker) {
                    pipe.put(kMarker);
                    pipe.put(0);
                } else {
                    pipe.put(a);
                }
                inRun = false;
            }
        } else {
            if (a == kMarker) {
                pipe.put(kMarker);
                pipe.put(0);
            } else if (a == previous && !first) {
                // The first copy already went out as a literal; the run now holds two bytes.
                inRun = true;
                count = 2;
            } else {
                pipe.put(a);
            }
            previous = a;
        }
        first = false;
    }
    if (inRun) emitRun(pipe, count, previous);
}

void rleDecode(CodingPipe& pipe) {
    std::uint8_t previous = 0;
    std::uint8_t a;
    while (pipe.get(a)) {
        if (a == kMarker) {
            std::uint8_t n;
            if (!pipe.get(n)) break; // a marker cut off from its count carries nothing
            if (n == 0) {
                pipe.put(kMarker);
            } else {
                for (unsigned i = 1; i < n; ++i) pipe.put(previous);
            }
        } else {
            pipe.put(a);
        }
        previous = a;
    }
}

} // namespace ql
