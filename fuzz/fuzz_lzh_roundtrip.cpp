// Fuzz target: LZH round trip. Any input encodes, and decoding the coded bytes with the input's
// size gives the input back with the same byte sum.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/pipe.h"
#include "archive/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    ql::MemoryStream plain(input);
    ql::MemoryStream coded;
    ql::CodingPipe encoder(plain, coded, plain.size());
    ql::lzhEncode(encoder);
    encoder.finish();
    if (size == 0 && coded.size() != 0) __builtin_trap(); // an empty member codes to nothing

    coded.seek(0);
    ql::MemoryStream decoded;
    ql::CodingPipe decoder(coded, decoded, coded.size());
    ql::lzhDecode(decoder, static_cast<std::int32_t>(size));
    decoder.finish();
    if (decoded.bytes() != input) __builtin_trap();
    if (encoder.inputChecksum() != decoder.outputChecksum()) __builtin_trap();
    return 0;
}
