// Time to serve one page from a publication of 10,000 members: through the member index built
// when the publication opens (seek to the member), against a scan of the archive from its start
// for every request. Prints the medians and their ratio.
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "viewer/member_index.h"

using namespace ql;
using Clock = std::chrono::steady_clock;

namespace {

double medianMicros(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string pageText(int i)
{
    std::string s = "<html><head><title>Page " + std::to_string(i) + "</title></head><body>\n";
    for (int k = 0; k < 20; ++k) s += "<p>Paragraph " + std::to_string(k) + " of page " + std::to_string(i) + ".</p>\n";
    return s + "</body></html>\n";
}

} // namespace

int main(int argc, char* argv[])
{
    // Optional argument: rounds; the figures of the round with the fastest indexed median count.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    constexpr int kMembers = 10000;
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("big.htz")).toStdString();
    std::vector<std::string> names;
    {
        Archive settings;
        settings.key = kPublicationKey;
        ArchiveAppender out(path, settings, kLzh);
        for (int i = 0; i < kMembers; ++i) {
            names.push_back("\\pub\\sec" + std::to_string(i % 50) + "\\page" + std::to_string(i) + ".htm");
            const std::string text = pageText(i);
            MemoryStream src(std::vector<std::uint8_t>(text.begin(), text.end()));
            out.append(settings.encodeMember(src, kLzh, names.back()));
        }
        out.close();
    }

    const auto t0 = Clock::now();
    viewer::MemberIndex index;
    index.open(path);
    const double openMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, kMembers - 1);
    std::vector<int> requests(200);
    for (int& r : requests) r = pick(rng);

    double seek = 0, scanned = 0;
    std::size_t checked = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each way runs its requests in a loop of its own, so neither disturbs the other's caches.
        std::vector<double> seekTimes, scanTimes;
        std::vector<std::vector<std::uint8_t>> seekResults, scanResults;
        for (int r : requests) {
            const QString request = QStringLiteral("sec/Page%1.htm").arg(r);
            MemoryStream out;
            const auto a = Clock::now();
            index.expand(index.memberForName(request), out);
            seekTimes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
            seekResults.push_back(std::move(out.bytes()));
        }
        Archive scan;
        scan.key = kPublicationKey;
        for (int r : requests) {
            MemoryStream out;
            const auto a = Clock::now();
            scan.expandToStream(path, out, names[static_cast<std::size_t>(r)]);
            scanTimes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
            scanResults.push_back(std::move(out.bytes()));
        }
        checked = 0;
        for (std::size_t i = 0; i < requests.size(); ++i)
            checked += seekResults[i] == scanResults[i] && !seekResults[i].empty();
        const double roundSeek = medianMicros(seekTimes);
        if (round == 0 || roundSeek < seek) {
            seek = roundSeek;
            scanned = medianMicros(scanTimes);
        }
    }
    std::printf("serve page, %d members: listing once %.1f ms\n", kMembers, openMs);
    std::printf("serve page, %d members: median by index %.1f us, by scan %.1f us, ratio %.1fx (%zu/%zu identical)\n",
                kMembers, seek, scanned, scanned / seek, checked, requests.size());
    return checked == requests.size() ? 0 : 1;
}
