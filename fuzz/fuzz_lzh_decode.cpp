// Fuzz target: the LZH decoder on arbitrary coded bytes. The first three bytes give the original
// size the decoder is told (up to 1 MiB); the rest is the member's stored bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/errors.h"
#include "archive/pipe.h"
#include "archive/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::int32_t originalSize = data[0] | (data[1] << 8) | ((data[2] & 0x0F) << 16);
    ql::MemoryStream source(std::vector<std::uint8_t>(data + 3, data + size));
    ql::MemoryStream dest;
    try {
        ql::CodingPipe pipe(source, dest, source.size());
        ql::lzhDecode(pipe, originalSize);
        pipe.finish();
    } catch (const ql::ArchiveError&) {
        return 0;
    }
    if (dest.size() > originalSize) __builtin_trap(); // never more than the size it was told
    return 0;
}
