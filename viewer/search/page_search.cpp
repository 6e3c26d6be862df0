/*
 * Searches each page of a publication archive for a word using several threads, and keeps expanded
 * pages in a shared cache. The constructor lists the members once, recording which are searched
 * pages and a size, time and inode stamp of the file. findFrom and findAll relist first when that
 * stamp has changed. run hands the searched pages to worker threads, each with its own Reader, and
 * collects their results in archive order on the calling thread, which also calls the hooks. load
 * is the single path by which pages are expanded and cached, used by the workers, the prefetch
 * thread and pageBytes.
 */
#include "viewer/search/page_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace ql::search {

namespace {

bool endsWith(const std::string& s, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Raised inside an expansion when the scan it belongs to has been stopped.
struct ScanStopped {};

// Collects an expanding member; gives up as soon as the scan is stopped, so a large page does
// not hold a cancelled scan up.
class PageBuffer final : public Stream {
public:
    PageBuffer(std::vector<std::uint8_t>& bytes, const std::atomic<bool>* stop) : bytes_(bytes), stop_(stop) {}
    // The buffer is only written to by an expansion: reading yields nothing, seek is ignored, and
    // the position is always the end.
    std::size_t read(void*, std::size_t) override { return 0; }
    std::size_t write(const void* buffer, std::size_t n) override
    {
        // The stop flag is checked on each write, so a stopped scan gives up within one chunk of
        // output. The throw unwinds the expansion back to load.
        if (stop_ && stop_->load(std::memory_order_relaxed)) throw ScanStopped();
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        bytes_.insert(bytes_.end(), b, b + n);
        return n;
    }
    void seek(std::int64_t) override {}
    std::int64_t position() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    void setSize(std::int64_t size) override { bytes_.resize(static_cast<std::size_t>(size)); }

private:
    std::vector<std::uint8_t>& bytes_;
    const std::atomic<bool>* stop_;
};

unsigned defaultThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1 and
    // caps large machines at 8.
    return std::clamp(n, 1u, 8u);
}

} // namespace

bool isListedMember(const std::string& name)
{
    // Names are compared case-sensitively, so "CONFIG.TTT" or "x.TTF" would be listed.
    return name != "config.ttt" && name != "index.ttt" && name != "indexPal.ttt" && !endsWith(name, ".ttf");
}

bool hasPageExtension(const std::string& memberName)
{
    const std::size_t cut = memberName.find_last_of("\\:/");
    const std::size_t dot = memberName.rfind('.');
    if (dot == std::string::npos || (cut != std::string::npos && dot < cut)) return false;
    // The dot must follow the last separator, and only four bytes are compared. So ".htm" and
    // ".html" count, while ".HTM" and a dot in a folder name do not.
    return memberName.compare(dot, 4, ".htm") == 0;
}

struct PageSearch::Page {
    std::vector<std::uint8_t> bytes;
    PageFacts facts;
    std::string error; // non-empty: the member could not be expanded
};

// One thread's own access to the archive.
struct PageSearch::Reader {
    // Only a pointer to the owner's path is kept, so a Reader must not outlive its PageSearch.
    explicit Reader(const PageSearch& owner) { archive.key = owner.settings_.key; path = &owner.path_; }
    FileStream& file()
    {
        // The file is opened on first use with shared reading, so many Readers can read the
        // archive at once. A failure to open throws from here.
        if (!stream) stream = std::make_unique<FileStream>(*path, FileStream::Mode::ReadShared);
        return *stream;
    }
    Archive archive;
    const std::string* path;
    std::unique_ptr<FileStream> stream;
};

PageSearch::PageSearch(std::string nativePath, SearchSettings settings)
    : path_(std::move(nativePath)), settings_(std::move(settings))
{
    // A thread count of 0 means the count is chosen from the machine.
    if (settings_.threads == 0) settings_.threads = defaultThreads();
    // Listing happens straight away, so an unreadable archive makes construction fail.
    list();
}

// The prefetch thread reads members_ and the cache, so it is joined before they are destroyed.
PageSearch::~PageSearch() { stopPrefetch(); }

void PageSearch::prefetch()
{
    // The thread starts at most once, until clearCache resets the flag.
    if (prefetched_) return;
    prefetched_ = true;
    stopPrefetch_.store(false);
    prefetcher_ = std::thread([this] {
        Reader reader(*this);
        for (std::size_t i = 0; i < members_.size() && !stopPrefetch_.load(); ++i) {
            if (!searched_[i]) continue;
            try {
                // A null result means the stop flag was set, and the thread ends without
                // finishing.
                if (!load(i, reader, &stopPrefetch_)) return;
            } catch (const std::exception&) {
                return; // the archive cannot be opened: the search will say so
            }
        }
    });
}

void PageSearch::stopPrefetch()
{
    stopPrefetch_.store(true);
    // joinable covers the cases where prefetch never ran or the thread was already joined.
    if (prefetcher_.joinable()) prefetcher_.join();
}

void PageSearch::list()
{
    // The file is opened exclusively and fstat uses the same descriptor, so the stamp describes
    // the file that was read.
    FileStream file(path_, FileStream::Mode::ReadExclusive);
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) throw FileError("Cannot read the state of " + path_);
    Archive archive;
    archive.key = settings_.key;
    MemberList all;
    archive.readStreamContents(file, all);

    listing_.clear();
    members_.clear();
    searched_.clear();
    // The publication folder loses its first two characters (drive letter and colon). An exclusion
    // matches only a member name equal to that folder plus the exclusion, and only pages can be
    // excluded.
    const std::string dir = settings_.publicationDir.size() > 2 ? settings_.publicationDir.substr(2) : std::string();
    for (auto& entry : all) {
        if (!isListedMember(entry.first)) continue;
        bool searched = hasPageExtension(entry.first);
        for (const std::string& ex : settings_.exclusions)
            if (searched && entry.first == dir + ex) searched = false;
        members_.push_back(entry.first);
        // listing_, members_ and searched_ grow together, so one index names the same member in
        // all three.
        searched_.push_back(searched ? 1 : 0);
        listing_.push_back(std::move(entry));
    }
    {
        std::lock_guard<std::mutex> lock(cacheMutex_);
        // All cached pages are dropped, because their indices may now name other members.
        cache_.assign(members_.size(), nullptr);
        cached_ = 0;
    }
    stampSize_ = static_cast<std::int64_t>(st.st_size);
    // The modification time is kept in nanoseconds, so a rewrite within the same second is still
    // noticed.
    stampMtimeNs_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stampIno_ = static_cast<std::uint64_t>(st.st_ino);
}

void PageSearch::relistIfChanged()
{
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return; // reading the pages will report it
    const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (static_cast<std::int64_t>(st.st_size) != stampSize_ || mtime != stampMtimeNs_ ||
        static_cast<std::uint64_t>(st.st_ino) != stampIno_) {
        // The prefetch thread must stop before list() replaces the vectors it reads.
        stopPrefetch();
        list();
    }
}

bool PageSearch::isSearched(std::size_t page) const { return page < searched_.size() && searched_[page] != 0; }

std::int64_t PageSearch::cachedBytes() const
{
    std::lock_guard<std::mutex> lock(cacheMutex_);
    return cached_;
}

void PageSearch::clearCache()
{
    stopPrefetch();
    prefetched_ = false;
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // Pages still held by a caller stay alive through their shared pointers; only the cache's
    // references are dropped.
    std::fill(cache_.begin(), cache_.end(), nullptr);
    cached_ = 0;
}

PageSearch::PagePtr PageSearch::load(std::size_t page, Reader& reader, const std::atomic<bool>* stop)
{
    {
        std::lock_guard<std::mutex> lock(cacheMutex_);
        // A cache hit returns without expanding. The lock is released during expansion so threads
        // can expand different pages in parallel.
        if (cache_[page]) return cache_[page];
    }
    auto p = std::make_shared<Page>();
    const MemberInfo& info = listing_[page].second;
    try {
        if (info.originalSize < 0 || info.originalSize > kMaxPageSize)
            throw InvalidHeader("Member too large to expand: " + listing_[page].first);
        // Reserve what the member says it holds, unless that is far beyond what its stored
        // bytes can plausibly give (a damaged header must not reserve hundreds of megabytes).
        const std::int64_t plausible = 64LL * std::max<std::int64_t>(info.storedSize, 0) + 65536;
        // Example: 1000 stored bytes allow at most 64·1000 + 65536 = 129,536 bytes reserved,
        // whatever originalSize claims. The vector still grows if the page turns out larger.
        p->bytes.reserve(static_cast<std::size_t>(std::min<std::int64_t>(info.originalSize, plausible)));
        PageBuffer out(p->bytes, stop);
        reader.archive.expandMemberAt(reader.file(), info, out);
        p->facts = pageFacts(PageBytes(p->bytes.data(), p->bytes.size()));
    } catch (const ScanStopped&) {
        // A stopped expansion yields null and caches nothing.
        return nullptr;
    } catch (const std::exception& e) {
        // A member that fails to expand becomes a page with no bytes and an error text. It costs
        // nothing against the cache limit, so it is reported again without a second expansion.
        p->bytes = {};
        p->error = e.what();
    }
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // Two threads may expand the same page; the copy stored first wins, and both callers get it.
    if (cache_[page]) return cache_[page];
    const auto size = static_cast<std::int64_t>(p->bytes.size());
    // A page that would pass the limit is returned but not kept. Nothing is ever evicted, so the
    // cache fills in the order pages are first loaded.
    if (cached_ + size <= settings_.cacheLimit) {
        cache_[page] = p;
        cached_ += size;
    }
    return p;
}

std::vector<std::size_t> PageSearch::run(const SearchWord& word, std::size_t from, bool firstOnly,
                                         const ScanHooks& hooks, bool& stopped, std::size_t& next)
{
    stopped = false;
    // next stays at the member count unless a first-only search finds a page.
    next = members_.size();
    std::vector<std::size_t> found;
    if (word.empty()) return found;
    std::vector<std::size_t> targets;
    // Targets are the searched members from `from` on, in archive order; k indexes this list, not
    // the members.
    for (std::size_t i = from; i < members_.size(); ++i)
        if (searched_[i]) targets.push_back(i);
    if (targets.empty()) return found;

    struct Slot {
        ScanResult result = ScanResult::NotFound;
        std::string error;
    };
    std::vector<Slot> outcomes(targets.size());
    std::vector<char> ready(targets.size(), 0);
    std::mutex mutex;
    std::condition_variable readyChanged;
    // Workers claim targets in order through this counter, so the pages being expanded stay close
    // to the one the main thread waits for.
    std::atomic<std::size_t> nextTarget{0};
    std::atomic<bool> stop{false};

    auto work = [&]() {
        Reader reader(*this);
        while (!stop.load()) {
            const std::size_t k = nextTarget.fetch_add(1);
            if (k >= targets.size()) return;
            Slot slot;
            PagePtr page;
            try {
                page = load(targets[k], reader, &stop);
                // load returns null only once stop is set, and the remaining targets are then
                // abandoned.
                if (!page) return;
                if (!page->error.empty()) slot.error = page->error;
                else slot.result = scan(PageBytes(page->bytes.data(), page->bytes.size()), page->facts, word);
            } catch (const std::exception& e) { // the archive file could not be opened
                slot.error = e.what();
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                outcomes[k] = std::move(slot);
                ready[k] = 1;
            }
            // The notification is sent outside the lock, so the waiting thread can take the lock
            // at once.
            readyChanged.notify_all();
        }
    };

    // There are never more threads than targets.
    const unsigned threadCount = static_cast<unsigned>(std::min<std::size_t>(settings_.threads, targets.size()));
    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    for (unsigned t = 0; t < threadCount; ++t) threads.emplace_back(work);

    using Clock = std::chrono::steady_clock;
    auto lastPoll = Clock::now();
    constexpr auto kPollEvery = std::chrono::milliseconds(20);
    auto pollNow = [&]() {
        lastPoll = Clock::now();
        // Without a poll hook, the search is never stopped from outside.
        return hooks.poll && hooks.poll();
    };

    // Results are taken strictly in target order, so found pages and events come in archive order
    // whatever order the workers finish in.
    for (std::size_t k = 0; k < targets.size() && !stopped; ++k) {
        Slot slot;
        {
            std::unique_lock<std::mutex> lock(mutex);
            while (!ready[k]) {
                const auto due = lastPoll + kPollEvery;
                // The thread waits until the result is ready or 20 ms have passed since the last
                // poll. On a time-out the hook is called with the lock released, so workers are
                // not held up by it.
                if (readyChanged.wait_until(lock, due, [&] { return ready[k] != 0; })) break;
                lock.unlock();
                if (pollNow()) stopped = true;
                lock.lock();
                if (stopped) break;
            }
            if (stopped) break;
            slot = std::move(outcomes[k]);
        }
        const std::size_t page = targets[k];
        if (!slot.error.empty()) {
            // A damaged page is reported and the search goes on.
            if (hooks.onEvent) hooks.onEvent({PageEvent::Kind::Damaged, page, members_[page], slot.error});
        } else if (slot.result == ScanResult::UnclosedTag) {
            if (hooks.onEvent) hooks.onEvent({PageEvent::Kind::UnclosedTag, page, members_[page], {}});
        } else if (slot.result == ScanResult::Found) {
            found.push_back(page);
            if (firstOnly) {
                // next is where the following findFrom should continue: just past the hit.
                next = page + 1;
                break;
            }
        }
        // The hooks are also polled after each result, which restarts the 20 ms interval.
        if (pollNow()) stopped = true;
    }
    // Setting stop ends the workers' loops, and any expansion in progress through PageBuffer. All
    // threads are joined before the local state they share goes out of scope.
    stop.store(true);
    for (std::thread& t : threads) t.join();
    return found;
}

FindResult PageSearch::findFrom(const SearchWord& word, std::size_t from, const ScanHooks& hooks)
{
    relistIfChanged();
    FindResult r;
    bool stopped = false;
    const std::vector<std::size_t> found = run(word, from, true, hooks, stopped, r.next);
    if (!found.empty()) {
        r.status = FindResult::Status::Found;
        r.page = found.front();
    } else {
        // A hit wins over a stop: Stopped is reported only when nothing was found.
        r.status = stopped ? FindResult::Status::Stopped : FindResult::Status::NotFound;
    }
    return r;
}

std::vector<std::size_t> PageSearch::findAll(const SearchWord& word, const ScanHooks& hooks, bool* stopped)
{
    relistIfChanged();
    bool wasStopped = false;
    std::size_t next = 0;
    // next is not used here, because findAll scans all searched pages from the first.
    std::vector<std::size_t> found = run(word, 0, false, hooks, wasStopped, next);
    if (stopped) *stopped = wasStopped;
    return found;
}

ScanResult PageSearch::plainScanOf(const SearchWord& word, std::size_t page)
{
    // Gives plainScan's answer for one page, reading the member afresh without the cache or a stop
    // flag. An unknown page throws from listing_.at.
    std::vector<std::uint8_t> bytes;
    {
        FileStream file(path_, FileStream::Mode::ReadShared);
        Archive archive;
        archive.key = settings_.key;
        PageBuffer out(bytes, nullptr);
        archive.expandMemberAt(file, listing_.at(page).second, out);
    }
    return plainScan(PageBytes(bytes.data(), bytes.size()), word);
}

std::vector<std::uint8_t> PageSearch::pageBytes(std::size_t page)
{
    // Any listed member can be read, not only searched pages. The index is checked here because
    // load does not check it.
    if (page >= members_.size()) throw ArchiveError("No page " + std::to_string(page) + " in " + path_);
    Reader reader(*this);
    // With no stop flag, load never returns null here. The page may be cached as a side effect,
    // and its bytes are returned as a copy.
    const PagePtr p = load(page, reader, nullptr);
    if (!p->error.empty()) throw ArchiveError(p->error);
    return p->bytes;
}

} // namespace ql::search
