// The search core: the page scan (fast against byte by byte), the pages a search reads, the
// order of results over several threads, damaged members, and the keyword index lookup.
#include <gtest/gtest.h>

#include <QStringList>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "viewer/search/keyword_lookup.h"
#include "viewer/search/page_scan.h"
#include "viewer/search/page_search.h"

namespace ql::search {
namespace {

// Set on each Archive the fixture creates, both when writing members and when reading the member
// list back in damage, so both sides use one key.
constexpr std::int32_t kKey = 51736284;

// Maps each ScanResult to its enumerator name so failures print words, not numbers; a value
// outside the four enumerators falls through the switch to "?".
const char* resultName(ScanResult r)
{
    switch (r) {
    case ScanResult::Found: return "Found";
    case ScanResult::NotFound: return "NotFound";
    case ScanResult::NoBody: return "NoBody";
    case ScanResult::UnclosedTag: return "UnclosedTag";
    }
    return "?";
}

// Both scans, which must agree.
ScanResult scanBoth(const std::string& page, const SearchWord& word)
{
    // One PageBytes is shared by both scans, so any disagreement comes from the scans themselves
    // and not from different input.
    const PageBytes bytes(page);
    const ScanResult plain = plainScan(bytes, word);
    // The fast scan also takes pageFacts computed from the same bytes, while plainScan reads the
    // bytes alone.
    const ScanResult fast = scan(bytes, pageFacts(bytes), word);
    // Compared as names so a mismatch reads clearly, with the page printed; the plain result is
    // returned, so the caller checks the table's expectation against the byte-by-byte answer after
    // agreement is already checked here.
    EXPECT_EQ(resultName(plain), std::string(resultName(fast))) << "page: " << page;
    return plain;
}

// One table row: a label for SCOPED_TRACE, the raw page bytes, the typed word, the match-case flag
// and the result both scans must give.
struct ScanCase {
    const char* what;
    std::string page;
    QString word;
    bool matchCase;
    ScanResult expected;
};

TEST(PageScan, FindsWordsOnlyInTheBodyText)
{
    using R = ScanResult;
    // "<body>" is 6 bytes, so a word after pad starts at byte 46, near the end of the third block
    // (bytes 32 to 47); "hello" then ends at byte 51 in the fourth block.
    const std::string pad(40, '.'); // takes candidates past the first sixteen-byte block
    // The rows show the rules: the body tag counts only as "<body" or "<BODY" closed by '>', not
    // mixed case or a longer name, and never inside an attribute; a word is text only when no tag
    // or line break cuts it; UnclosedTag comes only when the word is not found before the open
    // '<'.
    const std::vector<ScanCase> cases = {
        {"one character, first occurrence", "<body>xyz q", "q", false, R::Found},
        {"one character, absent", "<body>xyz", "q", false, R::NotFound},
        {"any case mixture without match case", "<body>" + pad + "hElLo", "HELLO", false, R::Found},
        {"match case: only the exact letters", "<body>" + pad + "hElLo", "hello", true, R::NotFound},
        {"match case: exact letters", "<body>" + pad + "hello", "hello", true, R::Found},
        {"cut by bold markup", "<body>" + pad + "ap<b>ple</b>", "apple", false, R::NotFound},
        {"cut by a line break", "<body>" + pad + "app\r\nle", "apple", false, R::NotFound},
        {"inside a tag's attributes", "<body><a title=\"apple\">x</a>" + pad, "apple", false, R::NotFound},
        {"only in the head", "<head><title>apple</title></head><body>pear", "apple", false, R::NotFound},
        {"in the body tag itself", "<body class=apple>pear", "apple", false, R::NotFound},
        {"body tag in capitals", "<HTML><BODY BGCOLOR=white>" + pad + "apple", "apple", false, R::Found},
        {"no body tag", "<html>apple</html>", "apple", false, R::NoBody},
        {"body in mixed case is not the body tag", "<Body>apple", "apple", false, R::NoBody},
        {"a longer tag name is not the body tag", "<bodyx>apple", "apple", false, R::NoBody},
        {"body tag never closed", "<html><body apple", "apple", false, R::NoBody},
        {"body tag inside an attribute", "<meta content=\"<body>\">apple<body>x", "apple", false, R::NotFound},
        {"unclosed tag, word absent", "<body>" + pad + "text <b", "zzz", false, R::UnclosedTag},
        {"unclosed tag after the word", "<body>" + pad + "text <b", "text", false, R::Found},
        {"candidate runs into the unclosed tag", "<body>app<le", "apple", false, R::UnclosedTag},
        {"candidate compared on raw bytes, tags included", "<body>" + pad + "a<b>c", "a<b>c", false, R::Found},
        {"a word starting with < is never found", "<body>x<b>" + pad, "<b>", false, R::NotFound},
        {"a > outside tags is text", "<body>" + pad + "a > b", "> b", false, R::Found},
        {"text right after a tag", "<body><p>apple", "apple", false, R::Found},
        {"word at the very end", "<body>" + pad + "xyz", "xyz", false, R::Found},
        {"word running past the end", "<body>" + pad + "xyz", "xyzw", false, R::NotFound},
        {"empty body", "<body>", "a", false, R::NotFound},
        {"empty word", "<body>apple", "", false, R::NotFound},
        {"UTF-8 page, any case", "<body>" + pad + "M\xC3\xBCller", QString::fromUtf8("M\xC3\x9CLLER"), false, R::Found},
        {"UTF-8 page, match case", "<body>" + pad + "M\xC3\xBCller", QString::fromUtf8("M\xC3\x9Cller"), true, R::NotFound},
        {"Windows-1252 page", "<body>" + pad + "M\xFCller", QString::fromUtf8("m\xC3\x9CLLER"), false, R::Found},
        {"UTF-8 forms are not mixed byte by byte", "<body>" + pad + "\xC3\xB8", QString::fromUtf8("\xC3\xBF"), false, R::NotFound},
    };
    // SCOPED_TRACE labels every failure with the row, and scanBoth checks the two scans against
    // each other before the expectation is checked.
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(resultName(c.expected), resultName(scanBoth(c.page, SearchWord(c.word, c.matchCase))));
    }
}

// Random pages over a small alphabet rich in tags, line ends and case pairs: the fast scan gives
// the byte-by-byte answer for every word, at every offset around its sixteen-byte blocks.
TEST(PageScan, FastScanAgreesWithTheByteScanOnRandomPages)
{
    // The fixed seed 7 makes all 3000 rounds repeat exactly, so any disagreement can be
    // reproduced.
    std::mt19937 random(7);
    // Both cases of a, b and x, tag brackets, space, CR and LF: the characters that case folding,
    // tag skipping and line breaks act on.
    const std::string alphabet = "aAbB<> \r\nxX";
    auto randomText = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
        return s;
    };
    int found = 0, total = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string head = randomText(random() % 8);
        // Every seventh round (round % 7 == 0) leaves out "<body>", so NoBody pages are covered;
        // the random head of 0 to 7 characters may hold tags of its own.
        const std::string page = head + (round % 7 == 0 ? "" : "<body>") + randomText(random() % 90);
        // Words are 1 to 5 characters long; fromLatin1 suffices because the alphabet is ASCII.
        const std::string typed = randomText(1 + random() % 5);
        for (bool matchCase : {false, true}) {
            const SearchWord word(QString::fromLatin1(typed.c_str()), matchCase);
            found += scanBoth(page, word) == ScanResult::Found;
            ++total;
        }
    }
    // There are 6000 scans (3000 rounds times two case modes), so more than 600 hits are needed;
    // otherwise the two scans could agree mostly by answering NotFound.
    EXPECT_GT(found, total / 10); // the table exercises hits as well as misses
}

TEST(PageScan, TitleOfAPage)
{
    // The tag is found in any case; the newline, tab and spaces collapse to single spaces and are
    // trimmed, and "&amp;amp;" is decoded once, leaving "&amp;".
    EXPECT_EQ("A &amp; b", pageTitle(PageBytes(std::string("<TITLE>\n A &amp;amp;\tb </title>"))));
    // A lone non-UTF-8 byte comes out as a two-byte UTF-8 sequence and the numeric entity as a
    // three-byte one, so the title is returned as UTF-8.
    EXPECT_EQ("Caf\xC3\xA9 \xE2\x80\x94 x", pageTitle(PageBytes(std::string("<title>Caf\xE9 &#8212; x</title>"))));
    // A page with no title gives an empty string.
    EXPECT_EQ("", pageTitle(PageBytes(std::string("<body>no title"))));
}

// A small publication with every kind of member a search meets.
class PublicationSearch : public ::testing::Test {
protected:
    // A member to write; method is passed to compressStream unchanged and is 2 unless a test gives
    // another value.
    struct Member {
        std::string name;
        std::string content;
        int method = 2;
    };

    // Each member is compressed into path in vector order, with the shared key; the page numbers
    // the tests expect follow this order.
    void write(const std::vector<Member>& members)
    {
        Archive a;
        a.key = kKey;
        for (const Member& m : members) {
            MemoryStream src(std::vector<std::uint8_t>(m.content.begin(), m.content.end()));
            a.compressStream(path, src, m.method, m.name);
        }
    }

    // Spoils the coded bytes of `member` so that its expansion fails its checksum.
    void damage(const std::string& member)
    {
        Archive a;
        a.key = kKey;
        MemberList list;
        // Fills list with each member's name and info, including headerPosition, which damage uses
        // to find its bytes.
        a.readContents(path, list);
        qltest::Bytes bytes = qltest::readFile(path);
        // Only the member whose name matches exactly is spoiled; the others keep their bytes.
        for (const auto& [name, info] : list)
            if (name == member)
                for (std::size_t i = info.headerPosition + 25 + name.size() + 2; i < bytes.size() && i < info.headerPosition + 60u; ++i)
                    bytes[i] ^= 0x5A;
        // The whole file is written back; ASSERT ends the test if writing fails, since later
        // checks would be meaningless.
        ASSERT_TRUE(qltest::writeFile(path, bytes));
    }

    // Wraps text as the body of a page titled "T", so the text is always body text and the title
    // never holds the word.
    static std::string page(const std::string& text) { return "<html><head><title>T</title></head><body>" + text + "</body></html>"; }

    // dir is declared before path and so is built first, which path needs because it is formed
    // from dir.
    qltest::TempDir dir;
    const std::string path = dir / "book.htz";
};

TEST_F(PublicationSearch, SearchesOnlyPagesThatAreNotExcluded)
{
    write({{"config.ttt", "options"},
           {"\\pub\\UPPER.HTM", page("needle")},
           {"\\pub\\img.gif", "<body>needle"},
           {"\\pub\\sub\\skip.htm", page("needle")},
           {"\\pub\\a.html", page("needle")},
           {"\\pub\\b.htm", page("needle")},
           {"\\pub\\font.ttf", "<body>needle"},
           {"index.ttt", "<body>needle"}});
    SearchSettings settings;
    settings.publicationDir = "z:\\pub\\";
    // The exclusion is written relative to publicationDir and names the page in the sub folder.
    settings.exclusions = {"sub\\skip.htm"};
    PageSearch search(path, settings);
    // The list keeps archive order and includes the gif and the excluded page, but not the font or
    // the two top-level .ttt members.
    const std::vector<std::string> expectedList = {"\\pub\\UPPER.HTM", "\\pub\\img.gif", "\\pub\\sub\\skip.htm",
                                                   "\\pub\\a.html", "\\pub\\b.htm"};
    EXPECT_EQ(expectedList, search.memberList());
    // Only indexes 3 and 4 match: UPPER.HTM has an upper-case extension, img.gif no page extension
    // and skip.htm is excluded, so they are listed but never scanned.
    EXPECT_EQ((std::vector<std::size_t>{3, 4}), search.findAll(SearchWord("needle", false)));
    const FindResult r = search.findFrom(SearchWord("NEEDLE", false), 0);
    EXPECT_EQ(FindResult::Status::Found, r.status);
    EXPECT_EQ(3u, r.page);
    // next is the page after the hit, where a following search continues.
    EXPECT_EQ(4u, r.next);
    // The start index is included, so a search from 4 finds page 4 itself.
    EXPECT_EQ(4u, search.findFrom(SearchWord("needle", false), 4).page);
    // Starting at 5, the list size, leaves no page to scan.
    EXPECT_EQ(FindResult::Status::NotFound, search.findFrom(SearchWord("needle", false), 5).status);
    // With match case, "Needle" does not match the lower-case text.
    EXPECT_EQ(FindResult::Status::NotFound, search.findFrom(SearchWord("Needle", true), 0).status);
}

TEST(PageExtension, FirstFourCharactersOfTheExtension)
{
    // The extension must begin with lower-case "htm"; later characters such as "x" do not matter.
    EXPECT_TRUE(hasPageExtension("\\a\\p.htm"));
    EXPECT_TRUE(hasPageExtension("\\a\\p.html"));
    EXPECT_TRUE(hasPageExtension("p.htmx"));
    EXPECT_FALSE(hasPageExtension("\\a\\P.HTM"));
    EXPECT_FALSE(hasPageExtension("\\a\\p.ht"));
    // A dot in a folder name is not taken as the file's extension.
    EXPECT_FALSE(hasPageExtension("\\a.htm\\p"));
    EXPECT_FALSE(hasPageExtension("\\a\\p.txt"));
}

// The first page in member order wins whatever the threads do; damaged members and unclosed
// tags are reported in page order and the scan goes on.
TEST_F(PublicationSearch, ResultsAndReportsFollowPageOrderOnAnyNumberOfThreads)
{
    std::vector<Member> members;
    // 1 MiB of 'z', so page 0 takes longest to expand and later pages can finish before it on
    // several threads.
    const std::string big(1 << 20, 'z'); // a page that takes longer to expand than the others
    for (int i = 0; i < 40; ++i) {
        std::string text = "page " + std::to_string(i);
        if (i == 0) text += big;
        // Page 5 ends inside a tag; the whole content is replaced just below, so it has no closing
        // markup at all.
        if (i == 5) text = "broken <b";
        // The word is on pages 17 and 31 only, and "other" on page 31 only.
        if (i == 17 || i == 31) text += " needle";
        if (i == 31) text += " other";
        // Page 9 is stored with method 0 and the others with 2, so both kinds are read.
        members.push_back({"\\p\\" + std::to_string(i) + ".htm", page(text), i == 9 ? 0 : 2});
        if (i == 5) members.back().content = "<body>broken <b";
    }
    write(members);
    damage("\\p\\12.htm");
    // The same answers are required for one, two and five threads.
    for (unsigned threads : {1u, 2u, 5u}) {
        SCOPED_TRACE(threads);
        SearchSettings settings;
        settings.threads = threads;
        PageSearch search(path, settings);
        std::vector<std::string> events;
        ScanHooks hooks;
        // Events are recorded in the order they arrive, and the checks expect page order whatever
        // the threads do.
        hooks.onEvent = [&](const PageEvent& e) {
            events.push_back((e.kind == PageEvent::Kind::Damaged ? "damaged " : "unclosed ") + e.member);
            if (e.kind == PageEvent::Kind::Damaged) {
                EXPECT_FALSE(e.error.empty());
            }
        };
        // Prefetch runs only in the two-thread case, so a search that overlaps background
        // expansion is covered too.
        if (threads == 2) search.prefetch(); // pages expanding in the background meanwhile
        for (int pass = 0; pass < 2; ++pass) { // the second pass reads the kept pages
            events.clear();
            const FindResult r = search.findFrom(SearchWord("needle", false), 0, hooks);
            EXPECT_EQ(17u, r.page);
            // Only pages before 17 are reported: the unclosed page 5 and then the damaged page 12.
            EXPECT_EQ((std::vector<std::string>{"unclosed \\p\\5.htm", "damaged \\p\\12.htm"}), events);
            EXPECT_EQ(31u, search.findFrom(SearchWord("needle", false), 18, hooks).page);
            EXPECT_EQ((std::vector<std::size_t>{31}), search.findAll(SearchWord("other", false)));
            // Each word and start is checked against a byte-by-byte search: plain keeps the list
            // size (40) when nothing is found and stops at the first hit, and page 12 is skipped
            // because it cannot be expanded.
            for (const char* w : {"needle", "page 3", "zzzz", "absent", "p", "broken"})
                for (std::size_t from : {0u, 6u, 20u}) {
                    std::size_t plain = search.memberList().size();
                    for (std::size_t i = from; i < search.memberList().size() && plain == search.memberList().size(); ++i)
                        if (i != 12 && search.plainScanOf(SearchWord(w, false), i) == ScanResult::Found) plain = i;
                    const FindResult fast = search.findFrom(SearchWord(w, false), from);
                    // A miss maps to the list size, so hit and miss compare as one number against
                    // plain.
                    EXPECT_EQ(plain, fast.status == FindResult::Status::Found ? fast.page : search.memberList().size())
                        << w << " from " << from;
                }
        }
        // What is kept is at most the pages' expanded size.
        std::int64_t expanded = 0;
        for (const Member& m : members) expanded += static_cast<std::int64_t>(m.content.size());
        // Page 0 alone expands to more than 1 MiB, so the kept pages must exceed it.
        EXPECT_GT(search.cachedBytes(), 1 << 20);
        EXPECT_LE(search.cachedBytes(), expanded);
        search.clearCache();
        // clearCache drops everything kept, bringing the count to zero.
        EXPECT_EQ(0, search.cachedBytes());
    }
}

TEST_F(PublicationSearch, PollStopsTheScan)
{
    std::vector<Member> members;
    // Thirty pages without the word, then the only page with it at index 30.
    for (int i = 0; i < 30; ++i) members.push_back({"\\p\\" + std::to_string(i) + ".htm", page("text")});
    members.push_back({"\\p\\last.htm", page("needle")});
    write(members);
    PageSearch search(path, SearchSettings{});
    int polls = 0;
    ScanHooks hooks;
    hooks.poll = [&] { return ++polls >= 3; }; // stop after the third page at the latest
    const FindResult r = search.findFrom(SearchWord("needle", false), 0, hooks);
    EXPECT_EQ(FindResult::Status::Stopped, r.status);
    // Exactly three polls: the scan stops at the first true answer and asks no more.
    EXPECT_EQ(3, polls);
    // A later search without hooks starts again and reaches page 30, so stopping leaves nothing
    // that blocks later searches.
    EXPECT_EQ(30u, search.findFrom(SearchWord("needle", false), 0).page);
}

TEST_F(PublicationSearch, NoticesThatTheArchiveWasRewritten)
{
    write({{"\\p\\a.htm", page("old")}});
    PageSearch search(path, SearchSettings{});
    EXPECT_EQ(FindResult::Status::Found, search.findFrom(SearchWord("old", false), 0).status);
    // The archive is replaced under the same PageSearch; the gif written first moves a.htm to
    // index 1.
    std::remove(path.c_str());
    write({{"\\p\\x.gif", "gif"}, {"\\p\\a.htm", page("new text")}});
    const FindResult r = search.findFrom(SearchWord("new", false), 0);
    EXPECT_EQ(FindResult::Status::Found, r.status);
    // Index 1 shows the member list was read again and not reused from the old archive.
    EXPECT_EQ(1u, r.page);
    // The old page text is gone as well, so no page kept from the first archive is used.
    EXPECT_EQ(FindResult::Status::NotFound, search.findFrom(SearchWord("old", false), 0).status);
}

TEST_F(PublicationSearch, LongWordsAndLargePagesNeitherCrashNorHang)
{
    // A 20 MiB page of 'a'; both members use method 0.
    std::string large(20 << 20, 'a');
    // The second page has no body tag, so it gives NoBody and does not end the search.
    write({{"\\p\\large.htm", "<body>" + large, 0}, {"\\p\\nobody.htm", std::string(1 << 20, 'a'), 0}});
    PageSearch search(path, SearchSettings{});
    const QString longWord(10000, u'a');
    // 10000 'a' occur in the large page's body, so the long word is found there.
    EXPECT_EQ(FindResult::Status::Found, search.findFrom(SearchWord(longWord, false), 0).status);
    // The pages hold only 'a', so adding "b" makes the word impossible.
    EXPECT_EQ(FindResult::Status::NotFound, search.findFrom(SearchWord(longWord + "b", false), 0).status);
}

TEST(KeywordBox, SelectsTheFirstEntryBeginningWithTheTypedText)
{
    // The rows show that the typed text is trimmed, compared in any case as a prefix, and the
    // first entry in list order wins; "apple " gives 1, not 2, because the trailing space is
    // trimmed; empty or blank text selects nothing.
    const QStringList entries = {"alpha", "Apple", "apple pie", "Banana", "  spaced"};
    const struct {
        const char* typed;
        int expected;
    } cases[] = {{"ap", 1}, {"  AP  ", 1}, {"apple ", 1}, {"b", 3}, {"c", -1}, {"", -1}, {"   ", -1}, {"al", 0}};
    for (const auto& c : cases) EXPECT_EQ(c.expected, keywordEntryFor(entries, QString::fromLatin1(c.typed))) << c.typed;
}

TEST(KeywordIndex, FindsTheFirstRecordSpellingTheKeyword)
{
    // Four records of tab-separated fields, the page path first; the last record has no line end.
    const std::string index = "c:\\pub\\one.htm\tApplesauce\tPear\r\n"
                              "c:\\pub\\two.htm\tapple\r\n"
                              "c:\\pub\\tag<x>.htm\tquince\r\n"
                              "c:\\pub\\ripe.htm\tFig";
    // The members are in another order than the records, so the member index comes from this list,
    // not from the record's position.
    const std::vector<std::string> members = {"\\pub\\x.gif", "\\pub\\two.htm", "\\pub\\one.htm", "\\pub\\ripe.htm"};
    // The keyword is found anywhere in a record, path and keywords alike, in any case, and the
    // first record wins; text between < and > is skipped, and a path with no member gives -1.
    const struct {
        const char* keyword;
        const char* path; // "" when nothing is found
        int member;
    } cases[] = {
        {"apple", "c:\\pub\\one.htm", 2},  // inside the longer keyword of an earlier record
        {"PEAR", "c:\\pub\\one.htm", 2},
        {"two", "c:\\pub\\two.htm", 1},    // inside a page path
        {"fig", "c:\\pub\\ripe.htm", 3},  // the last field of the last record
        {"x", "", -1},                    // only inside a skipped <...> run
        {"quince", "c:\\pub\\tag<x>.htm", -1},
        {"plum", "", -1},
        {"", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        const auto hit = findKeyword(index, c.keyword);
        EXPECT_EQ(std::string(c.path), hit ? hit->pagePath : std::string());
        // A member is looked up only when a record was found.
        const auto member = hit ? memberForPagePath(members, hit->pagePath) : std::nullopt;
        EXPECT_EQ(c.member, member ? static_cast<int>(*member) : -1);
    }
}

TEST(KeywordIndex, DamagedIndexesEndAtTheirEnd)
{
    // A record with no tab is all path; "tab" is found inside it and the whole text comes back as
    // the path.
    EXPECT_EQ("c:\\p\\no-tab.htm", findKeyword("c:\\p\\no-tab.htm", "tab")->pagePath);
    // The '<' is never closed, so the skip runs to the end of the text and returns nothing without
    // reading past it.
    EXPECT_FALSE(findKeyword("c:\\a.htm\tk <never closed k", "zz"));
    // The last record has no line end and is still found, and its own path is returned.
    EXPECT_EQ("c:\\b.htm", findKeyword("c:\\a.htm\tk\r\nc:\\b.htm", "b.htm")->pagePath);
}

TEST(MemberLookup, ComparesTheRequestsFileNamePart)
{
    const std::vector<std::string> members = {"\\a\\Logo.gif", "\\a\\page.htm", "\\b\\page.htm", "\\i\\logo.gif"};
    // The request resolves to index 3, not index 0, though both file names differ from it only in
    // case, so the lookup is not merely the first case-insensitive match.
    EXPECT_EQ(3u, memberForName(members, "Images/Logo.GIF"));
    // Two members share the file name, and index 1, the earlier one, is returned.
    EXPECT_EQ(1u, memberForName(members, "page.htm"));
    // A full path with drive, folder and upper-case name resolves to the same member.
    EXPECT_EQ(1u, memberForName(members, "c:\\x\\PAGE.HTM"));
    EXPECT_FALSE(memberForName(members, "none.htm"));
}

} // namespace
} // namespace ql::search
