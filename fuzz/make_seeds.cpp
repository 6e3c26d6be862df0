// Writes the seed corpus of the fuzz targets: small valid archives and coded streams.
//   make_seeds DIR   creates DIR/archive, DIR/lzh_decode, DIR/rle and DIR/lzh_roundtrip
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/pipe.h"
#include "archive/stream.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Built once and shared. The six texts cover empty input, one byte, a repeated pattern, a small
// HTML page, a run of spaces, and a long run followed by bytes above 0x7F and NULs.
const std::vector<std::string>& sampleTexts() {
    static const std::vector<std::string> texts = {
        "",
        "a",
        "abcabcabcabcabc",
        "<html><head><title>Guide</title><meta name=\"keywords\" content=\"one, two\"></head>"
        "<body><p>Hello, hello, hello world.</p><a href=\"page2.htm\">next</a></body></html>",
        std::string(100, ' '),
        std::string(300, 'X') + "\x94\x94\x94" + std::string(5, '\0'),
    };
    return texts;
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Encodes input with LZH when lzh is true, otherwise RLE; finish runs before the coded bytes are
// read.
std::vector<std::uint8_t> code(const std::vector<std::uint8_t>& input, bool lzh) {
    ql::MemoryStream plain(input);
    ql::MemoryStream coded;
    ql::CodingPipe pipe(plain, coded, plain.size());
    if (lzh) ql::lzhEncode(pipe);
    else ql::rleEncode(pipe);
    pipe.finish();
    return coded.bytes();
}

} // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, as a usage error.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];
    for (const char* sub : {"archive", "lzh_decode", "rle", "lzh_roundtrip"}) fs::create_directories(dir / sub);

    const auto& texts = sampleTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto plain = bytesOf(texts[i]);
        // The round-trip target takes plain text; the RLE target takes coded bytes.
        writeFile(dir / "lzh_roundtrip" / ("text" + std::to_string(i)), plain);
        writeFile(dir / "rle" / ("coded" + std::to_string(i)), code(plain, false));
        auto lzh = code(plain, true);
        const auto n = static_cast<std::uint32_t>(plain.size());
        // Prefixes the plain size as three little-endian bytes, the form the LZH decode target
        // reads. The 308-byte sixth text gives 0x34, 0x01, 0x00.
        lzh.insert(lzh.begin(), {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16)});
        writeFile(dir / "lzh_decode" / ("coded" + std::to_string(i)), lzh);
    }

    // Archives: one per method and key, several members each (names with folders, an empty one).
    int count = 0;
    // Three methods times two keys give six archives, seed0.htz to seed5.htz.
    for (int method : {0, 1, 2}) {
        for (std::int32_t key : {0, 51736284}) {
            const fs::path path = dir / "archive" / ("seed" + std::to_string(count++) + ".htz");
            // Any earlier file at path is removed, so each run starts from no file.
            fs::remove(path);
            ql::Archive archive;
            archive.key = key;
            const char* names[] = {"config.ttt", "\\pub\\index.htm", "pub\\img\\empty.gif",
                                   "a.txt", "\\pub\\space.htm", "\\pub\\runs.bin"};
            for (std::size_t i = 0; i < texts.size(); ++i) {
                ql::MemoryStream source(bytesOf(texts[i]));
                // Text i goes to names[i % 6]; with six texts each name is used once, so
                // config.ttt gets the empty text and \pub\index.htm gets "a".
                archive.compressStream(path.string(), source, method, names[i % 6]);
            }
        }
    }
    return 0;
}
