// Fuzz target: the RLE decoder on arbitrary coded bytes, then an RLE round trip of the same bytes
// (encode, decode, compare).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/errors.h"
#include "archive/pipe.h"
#include "archive/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    try {
        ql::MemoryStream source(input);
        ql::MemoryStream dest;
        ql::CodingPipe pipe(source, dest, source.size());
        ql::rleDecode(pipe);
        pipe.finish();
        // Each coded pair (marker, count) gives at most 254 bytes.
        if (dest.size() > static_cast<std::int64_t>(size) * 127 + 1) __builtin_trap();
    } catch (const ql::ArchiveError&) {
    }

    ql::MemoryStream plain(input);
    ql::MemoryStream coded;
    ql::CodingPipe encoder(plain, coded, plain.size());
    ql::rleEncode(encoder);
    encoder.finish();
    coded.seek(0);
    ql::MemoryStream decoded;
    ql::CodingPipe decoder(coded, decoded, coded.size());
    ql::rleDecode(decoder);
    decoder.finish();
    if (decoded.bytes() != input) __builtin_trap();
    if (encoder.inputChecksum() != decoder.outputChecksum()) __builtin_trap();
    return 0;
}
