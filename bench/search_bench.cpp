// Find in all pages on a large publication: how long a reader waits for an answer.
//
// Prints, for a word on no page (the whole publication is scanned):
//   - the first search of a fresh search object (every page expanded on all processors),
//   - the same word and another word again (pages kept in memory),
// the memory the kept pages cost against the publication's expanded size, how quickly a stop
// request ends a running scan, and the plain byte-by-byte scan for comparison. Every answer is
// checked against the plain scan on a table of words; a difference is reported and the program
// exits with status 1.
//
// Figures are the best of several runs (other work may share the machine); the figure in
// brackets is the processor time of the whole process over the same run.
//
// Usage: search_bench [runs] PUBLICATION.htz
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "viewer/search/page_search.h"

namespace {

using Clock = std::chrono::steady_clock;
using ql::search::FindResult;
using ql::search::PageSearch;
using ql::search::ScanHooks;
using ql::search::SearchSettings;
using ql::search::SearchWord;

double processCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Timing {
    double wall = 1e30;
    double cpu = 1e30;
    void take(double w, double c)
    {
        if (w < wall) {
            wall = w;
            cpu = c;
        }
    }
};

template <typename F>
void measure(Timing& t, F&& f)
{
    const auto start = Clock::now();
    const double cpu = processCpu();
    f();
    t.take(std::chrono::duration<double>(Clock::now() - start).count(), processCpu() - cpu);
}

void print(const char* what, const Timing& t)
{
    std::printf("  %-52s %8.3f s (CPU %.3f s)\n", what, t.wall, t.cpu);
}

std::string describe(const FindResult& r, const PageSearch& s)
{
    return r.status == FindResult::Status::Found ? s.memberList()[r.page] : std::string("(none)");
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos) runs = std::max(1, std::atoi(a.c_str()));
        else path = a;
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: search_bench [runs] PUBLICATION.htz\n");
        return 2;
    }
    try {
        ql::Archive archive;
        archive.key = SearchSettings{}.key;
        ql::MemberList listing;
        archive.readContents(path, listing);
        std::int64_t expanded = 0, pageBytes = 0;
        PageSearch probe(path, SearchSettings{});
        for (const auto& [name, info] : listing) expanded += info.originalSize;
        for (std::size_t i = 0; i < probe.memberList().size(); ++i)
            if (probe.isSearched(i))
                for (const auto& [name, info] : listing)
                    if (name == probe.memberList()[i]) {
                        pageBytes += info.originalSize;
                        break;
                    }
        std::size_t pages = 0;
        for (std::size_t i = 0; i < probe.memberList().size(); ++i) pages += probe.isSearched(i) ? 1 : 0;
        std::printf("search_bench: %s: %zu members, %zu pages, %.1f MB of pages (%.1f MB expanded in all); best of %d runs\n",
                    path.c_str(), listing.size(), pages, static_cast<double>(pageBytes) / 1e6,
                    static_cast<double>(expanded) / 1e6, runs);

        const SearchWord absent("qzxjvwq", false), absent2("Zyxwvutsr", false);
        Timing cold, again, another, plainTiming;
        std::int64_t kept = 0;
        for (int r = 0; r < runs; ++r) {
            PageSearch search(path, SearchSettings{});
            measure(cold, [&] { search.findFrom(absent, 0); });
            measure(again, [&] { search.findFrom(absent, 0); });
            measure(another, [&] { search.findFrom(absent2, 0); });
            kept = search.cachedBytes();
        }
        for (int r = 0; r < std::min(runs, 2); ++r) {
            PageSearch search(path, SearchSettings{});
            measure(plainTiming, [&] {
                for (std::size_t i = 0; i < search.memberList().size(); ++i)
                    if (search.isSearched(i)) search.plainScanOf(absent, i);
            });
        }
        // The search window starts expanding the pages when it opens; how long until they are all
        // kept (one background thread), and a first search after that.
        Timing prefetched, afterPrefetch;
        for (int r = 0; r < runs; ++r) {
            PageSearch search(path, SearchSettings{});
            measure(prefetched, [&] {
                search.prefetch();
                while (search.cachedBytes() < pageBytes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            measure(afterPrefetch, [&] { search.findFrom(absent, 0); });
        }
        std::printf("a word on no page (the whole publication scanned):\n");
        print("first search (pages expanded on all processors)", cold);
        print("the same word again (pages kept)", again);
        print("another word (pages kept)", another);
        print("plain byte-by-byte scan, one page at a time", plainTiming);
        print("pages expanded in the background (window opened)", prefetched);
        print("first search once they are", afterPrefetch);
        std::printf("  kept pages: %.1f MB (%.0f%% of the publication's expanded size)\n",
                    static_cast<double>(kept) / 1e6, 100.0 * static_cast<double>(kept) / static_cast<double>(expanded));

        // Stop latency: the poll asks to stop 60 ms into a first search; how long until it returns.
        Timing stopLatency;
        for (int r = 0; r < runs; ++r) {
            PageSearch search(path, SearchSettings{});
            const auto start = Clock::now();
            Clock::time_point asked{};
            ScanHooks hooks;
            hooks.poll = [&] {
                if (Clock::now() - start < std::chrono::milliseconds(60)) return false;
                asked = Clock::now();
                return true;
            };
            const FindResult res = search.findFrom(absent, 0, hooks);
            if (res.status == FindResult::Status::Stopped)
                stopLatency.take(std::chrono::duration<double>(Clock::now() - asked).count(), 0);
        }
        std::printf("  stop requested 60 ms into a first search: returned after %.3f s\n", stopLatency.wall);

        // The answers against the plain scan, first page and every page, from the start and
        // from the middle.
        const char* words[] = {"python", "Python", "zipimport", "asyncio.TaskGroup", "qzxjvwq", "<", "e",
                               "the\n", "&lt;", "Traceback (most recent", "é", "walrus", "MODULEINDEX"};
        PageSearch search(path, SearchSettings{});
        const std::size_t n = search.memberList().size();
        int mismatches = 0;
        for (const char* w : words) {
            for (bool matchCase : {false, true}) {
                const SearchWord word(QString::fromUtf8(w), matchCase);
                std::vector<std::size_t> plainAll;
                for (std::size_t i = 0; i < n; ++i)
                    if (search.isSearched(i) && search.plainScanOf(word, i) == ql::search::ScanResult::Found)
                        plainAll.push_back(i);
                const std::vector<std::size_t> fastAll = search.findAll(word);
                for (std::size_t from : {std::size_t{0}, n / 2}) {
                    const auto it = std::lower_bound(plainAll.begin(), plainAll.end(), from);
                    const std::size_t plainFirst = it == plainAll.end() ? n : *it;
                    const FindResult fast = search.findFrom(word, from);
                    const std::size_t fastFirst = fast.status == FindResult::Status::Found ? fast.page : n;
                    if (plainFirst != fastFirst) {
                        ++mismatches;
                        std::printf("MISMATCH \"%s\"%s from %zu: plain %zu, fast %s\n", w, matchCase ? " (case)" : "",
                                    from, plainFirst, describe(fast, search).c_str());
                    }
                }
                if (plainAll != fastAll) {
                    ++mismatches;
                    std::printf("MISMATCH \"%s\"%s: plain finds %zu pages, fast %zu\n", w, matchCase ? " (case)" : "",
                                plainAll.size(), fastAll.size());
                }
                if (!matchCase)
                    std::printf("  %-26s on %3zu pages, first %s\n", (std::string("\"") + w + "\"").c_str(),
                                plainAll.size(), plainAll.empty() ? "(none)" : search.memberList()[plainAll[0]].c_str());
            }
        }
        std::printf("answers against the plain scan: %s\n", mismatches == 0 ? "all equal" : "DIFFERENT");
        return mismatches == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "search_bench: %s\n", e.what());
        return 1;
    }
}
