// Find in all pages over a publication's archive: the search core, without widgets.
//
// A PageSearch lists the publication once and answers two questions exactly as a byte-by-byte
// scan of each page in member-list order would (see page_scan.h): "does page i hold the word" and
// "which is the first page from i on that holds it". Only pages are searched: members whose
// extension begins with ".htm" in lower case (".htm", ".html"), minus the pages the publication
// excludes from search.
//
// Speed: pages are expanded on several threads at once, and every expanded page is kept in
// memory until the PageSearch is destroyed or clearCache() is called, so only the first search
// expands anything. The kept bytes are at most the searched pages' expanded size (and never more
// than SearchSettings::cacheLimit); cachedBytes() tells how much is held. The scan itself looks
// at sixteen bytes at a time.
//
// The answer never depends on the threads: results are taken in page order, and the first page
// that holds the word wins even when a later page finished first.
//
// Damaged members and pages that end inside a tag do not stop a scan: each is reported through
// ScanHooks::onEvent, in page order, as the scan passes it, and the scan goes on with the next
// page. Not thread-safe: one scan at a time per object.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "publication/lock_key.h"
#include "viewer/search/page_scan.h"
#include "viewer/search/search_word.h"

namespace ql::search {

// The member list of a publication as the viewer keeps it: every member but "config.ttt",
// "index.ttt", "indexPal.ttt" and the fonts (names ending in ".ttf"), in archive order.
bool isListedMember(const std::string& name);

// Whether a member is a page: the first four characters of its extension (from the last "." of
// its file-name part) are exactly ".htm".
bool hasPageExtension(const std::string& memberName);

// Pages larger than this are reported as damaged instead of being expanded into memory.
inline constexpr std::int64_t kMaxPageSize = 256LL * 1024 * 1024;

struct SearchSettings {
    std::int32_t key = kPublicationKey; // the archive's lock key
    std::string publicationDir;         // the [DIR] option as stored, e.g. "z:\books\guide\"
    std::vector<std::string> exclusions; // the [FIND_EXCLUSION] entries
    unsigned threads = 0;               // expanding threads; 0 = one per processor, at most 8
    std::int64_t cacheLimit = 1024LL * 1024 * 1024; // expanded bytes kept at most
};

// Something the reader is told about while a scan passes a page.
struct PageEvent {
    enum class Kind {
        UnclosedTag, // the page ends inside a tag; it counts as not holding the word
        Damaged,     // the member could not be expanded; `error` is the archive's message
    };
    Kind kind = Kind::UnclosedTag;
    std::size_t page = 0;
    std::string member;
    std::string error;
};

struct ScanHooks {
    // Called on the calling thread after every page and at least every 20 ms while the scan
    // waits for one; returning true stops the scan (FindResult::Stopped). Keep it cheap: on kept
    // pages it runs hundreds of times in a few milliseconds.
    std::function<bool()> poll;
    // Called on the calling thread, in page order.
    std::function<void(const PageEvent&)> onEvent;
};

struct FindResult {
    enum class Status { Found, NotFound, Stopped };
    Status status = Status::NotFound;
    std::size_t page = 0; // with Found: the member-list index of the page
    // The index just after the last page the scan looked at (the page found, or the end).
    std::size_t next = 0;
};

class PageSearch {
public:
    // Lists the archive at nativePath. Throws ArchiveError (FileError when it cannot be read).
    PageSearch(std::string nativePath, SearchSettings settings);
    ~PageSearch();
    PageSearch(const PageSearch&) = delete;
    PageSearch& operator=(const PageSearch&) = delete;

    const std::string& archivePath() const { return path_; }
    // The member list (see isListedMember); page indexes are positions in it.
    const std::vector<std::string>& memberList() const { return members_; }
    // Whether page i is searched at all: a page by its extension and not excluded.
    bool isSearched(std::size_t page) const;

    // The first page from `from` on that holds the word (pages not searched are passed over).
    // An empty word finds nothing. Expanded pages are kept for later searches.
    FindResult findFrom(const SearchWord& word, std::size_t from, const ScanHooks& hooks = {});
    // Every page that holds the word, in member-list order. `stopped` (optional) tells whether
    // the poll hook ended the scan early.
    std::vector<std::size_t> findAll(const SearchWord& word, const ScanHooks& hooks = {},
                                     bool* stopped = nullptr);

    // Page i scanned byte by byte, expanded afresh, without threads or the kept pages: the
    // definition findFrom is measured against. Throws ArchiveError for a damaged member.
    ScanResult plainScanOf(const SearchWord& word, std::size_t page);

    // The expanded bytes of member i (kept ones are not expanded again). Throws ArchiveError.
    std::vector<std::uint8_t> pageBytes(std::size_t page);

    std::int64_t cachedBytes() const;
    void clearCache();

    // Starts expanding the searched pages into the kept pages on a background thread, so that a
    // search started a moment later finds them ready (the search window calls it when it opens,
    // while the reader types). Does nothing when it already ran or is running. Searches may run
    // meanwhile; the destructor and clearCache() stop it.
    void prefetch();

private:
    struct Page;
    struct Reader;
    using PagePtr = std::shared_ptr<const Page>;

    void list();
    void relistIfChanged();
    void stopPrefetch();
    // The page, expanded by `reader` unless kept; nullptr when `stop` was set meanwhile.
    PagePtr load(std::size_t page, Reader& reader, const std::atomic<bool>* stop);
    std::vector<std::size_t> run(const SearchWord& word, std::size_t from, bool firstOnly,
                                 const ScanHooks& hooks, bool& stopped, std::size_t& next);

    std::string path_;
    SearchSettings settings_;
    MemberList listing_;                 // the listed members (name, header) in member-list order
    std::vector<std::string> members_;
    std::vector<char> searched_;
    std::int64_t stampSize_ = -1, stampMtimeNs_ = -1;
    std::uint64_t stampIno_ = 0;

    std::thread prefetcher_;
    std::atomic<bool> stopPrefetch_{false};
    bool prefetched_ = false;

    mutable std::mutex cacheMutex_;
    std::vector<PagePtr> cache_;
    std::int64_t cached_ = 0;
};

} // namespace ql::search
