/*
 * Implements the byte helpers with standard streams and std::filesystem: reads take the whole
 * stream through istreambuf iterators, writes truncate and report the stream state, and random
 * bytes come from a seeded mt19937.
 */
#include "tests/support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace qltest {

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, std::string_view bytes) {
    std::error_code error;
    const fs::path parent = fs::path(path).parent_path();
    // Errors from create_directories go into `error` and are ignored; the result depends only on
    // the stream state after close.
    if (!parent.empty()) fs::create_directories(parent, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // close() sets failbit when the final flush fails, so this also reports write errors that were
    // still buffered.
    return static_cast<bool>(out);
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    return writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Bytes randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    // Only the low 8 bits of each 32-bit draw are kept.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
    return bytes;
}

} // namespace qltest
