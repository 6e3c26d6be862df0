// Prints the speed of the LZH and RLE coders, in MB/s of uncompressed data, on real HTML and on
// random bytes. Each figure is the best of several runs, since other work shares the machine; the
// figure in brackets counts this thread's processor time instead of elapsed time, which stays
// meaningful when other programs compete for the processors.
//
// Usage: codec_bench [runs] [html-folder...]
// The HTML corpus is every .html file under the given folders (default: the SQLite
// documentation that Debian's sqlite3-doc package installs), concatenated in name order.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive/pipe.h"
#include "archive/stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes loadHtml(const std::vector<std::string>& folders) {
    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".html") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    Bytes all;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

struct Timing {
    double wall = 1e30; // seconds, best run
    double cpu = 1e30;  // seconds of this thread's processor time, best run
};

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs one coder over `input` `runs` times; leaves its output in `output`.
template <typename Coder>
Timing best(int runs, Coder coder, const Bytes& input, Bytes& output) {
    Timing t;
    for (int i = 0; i < runs; ++i) {
        ql::MemoryStream source(input), dest;
        dest.bytes().reserve(input.size() + input.size() / 8 + 64);
        const auto start = Clock::now();
        const double cpuStart = threadCpuSeconds();
        ql::CodingPipe pipe(source, dest, static_cast<std::int64_t>(input.size()));
        coder(pipe);
        pipe.finish();
        t.cpu = std::min(t.cpu, threadCpuSeconds() - cpuStart);
        t.wall = std::min(t.wall, std::chrono::duration<double>(Clock::now() - start).count());
        output = std::move(dest.bytes());
    }
    return t;
}

void report(const char* name, const char* coder, double mb, std::size_t codedSize, Timing enc, Timing dec,
            bool ok) {
    std::printf("%-6s %s  %6.2f MB -> %5.1f%%  encode %7.2f MB/s (%7.2f)  decode %7.2f MB/s (%7.2f)%s\n", name, coder,
                mb, 100.0 * static_cast<double>(codedSize) / (mb * 1e6), mb / enc.wall, mb / enc.cpu, mb / dec.wall,
                mb / dec.cpu, ok ? "" : "  ROUND TRIP FAILED");
}

bool measure(const char* name, const Bytes& data, int runs) {
    const double mb = static_cast<double>(data.size()) / 1e6;
    const auto n = static_cast<std::int32_t>(data.size());
    Bytes lzh, rle, back;
    const Timing lzhEnc = best(runs, ql::lzhEncode, data, lzh);
    const Timing lzhDec = best(runs, [n](ql::CodingPipe& p) { ql::lzhDecode(p, n); }, lzh, back);
    const bool lzhOk = back == data;
    report(name, "LZH", mb, lzh.size(), lzhEnc, lzhDec, lzhOk);
    const Timing rleEnc = best(runs, ql::rleEncode, data, rle);
    const Timing rleDec = best(runs, ql::rleDecode, rle, back);
    const bool rleOk = back == data;
    report(name, "RLE", mb, rle.size(), rleEnc, rleDec, rleOk);
    return lzhOk && rleOk;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::string> folders(argv + std::min(argc, 2), argv + argc);
    if (folders.empty()) folders = {"/usr/share/doc/sqlite3-doc", "/usr/share/doc/sqlite3"};

    std::printf("codec_bench: best of %d runs, single thread; MB/s elapsed (MB/s of processor time)\n", runs);
    const Bytes html = loadHtml(folders);
    bool ok = true;
    if (html.empty())
        std::printf("html: no .html files found (install sqlite3-doc or name a folder)\n");
    else
        ok = measure("html", html, runs) && ok;

    Bytes random(1 << 20);
    std::mt19937 rng(1);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng());
    ok = measure("random", random, runs) && ok;
    return ok ? 0 : 1;
}
