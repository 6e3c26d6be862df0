// A library holding one archive resource "BOOK": a header and one stored member "hello.txt".
#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) extern const unsigned char TARCHIVE_BOOK[];
__attribute__((visibility("default"))) extern const std::uint32_t TARCHIVE_BOOK_size;

const unsigned char TARCHIVE_BOOK[] = {
    'Z', 'A', 'R', 'C', 0x1A, 'N', 'O', 'N', 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
    9, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    'h', 'e', 'l', 'l', 'o', '.', 't', 'x', 't', 'h', 'e', 'l', 'l', 'o',
};
const std::uint32_t TARCHIVE_BOOK_size = sizeof(TARCHIVE_BOOK);
}
