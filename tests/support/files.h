// Byte helpers shared by the tests: whole-file read and write, and reproducible random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qltest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The whole content of the file at `path`; empty when it cannot be read.
Bytes readFile(const std::string& path);
// The same as text.
std::string readText(const std::string& path);

// Replaces the file at `path` with `bytes`, creating the folders on the way. Returns false when
// the file cannot be written.
bool writeFile(const std::string& path, const Bytes& bytes);
bool writeFile(const std::string& path, std::string_view bytes);

// `count` bytes from a Mersenne twister seeded with `seed`: the same bytes on every run and
// machine, and they do not compress.
Bytes randomBytes(std::size_t count, unsigned seed = 1);

} // namespace qltest
