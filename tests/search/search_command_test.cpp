// qlpub search over a small publication: the first page, every page, JSON, match case, keyword
// lookup, the pages never searched, damaged members and the exit statuses.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/viewer/sample_publications.h"
#include "tests/cli/run_qlpub.h"

namespace ql::cli {
namespace {

using test_support::qlpub;

// Builds a minimal page; the title goes in raw, so "Page &amp; B" comes back from search as the
// decoded "Page & B".
QByteArray page(const char* title, const char* text)
{
    return QByteArray("<html><head><title>") + title + "</title></head><body><p>" + text + "</p></body></html>";
}

// Fixture with two publications in one temporary directory: path carries the keyword index files
// plus DIR and FIND_EXCLUSION metadata, while plain holds the same pages with neither. Both files
// go when dir is destroyed.
struct Book {
    QTemporaryDir dir;
    // Members initialise in declaration order, so dir exists before filePath is called here.
    std::string path = dir.filePath(QStringLiteral("book.htz")).toStdString();
    std::string plain = dir.filePath(QStringLiteral("plain.htz")).toStdString();

    Book()
    {
        // Pages cover no match (index), an excluded match (skip), a tag cut off mid-way (broken)
        // and matches differing in case (a.html has "Needle").
        const std::vector<test::Member> pages = {
            {"\\pub\\index.htm", page("Home", "welcome")},
            {"\\pub\\UPPER.HTM", page("Upper", "needle")},
            {"\\pub\\skip.htm", page("Skip", "needle")},
            {"\\pub\\broken.htm", "<html><body>text <b"},
            {"\\pub\\a.html", page("Page A", "a Needle")},
            {"\\pub\\b.htm", page("Page &amp; B", "one needle")},
        };
        std::vector<test::Member> members = pages;
        members.push_back({"index.ttt", "z:\\pub\\b.htm\tApplesauce\r\nz:\\pub\\a.html\tapple"});
        members.push_back({"indexPal.ttt", "apple\r\nApplesauce\r\n"});
        // FIND_EXCLUSION names skip.htm, so its "needle" is never reported, not even with --all.
        test::writePublication(path, members, {{"DIR", "z:\\pub\\"}, {"FIND_EXCLUSION", "skip.htm"}});
        test::writePublication(plain, pages);
    }
};

// Each case gets "search" prepended. Every text search warns about broken.htm on stderr, but
// keyword lookups print no such warning. A miss exits 1, and with --json stdout still gets "[]".
TEST(SearchCommand, PrintsThePagesThatHoldTheWord)
{
    Book b;
    const std::string unclosed = "qlpub search: \\pub\\broken.htm has a tag not closed (missing >)\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{b.path, "needle"}, 0, "\\pub\\a.html\tPage A\n", unclosed},
        {{b.path, "needle", "--all"}, 0, "\\pub\\a.html\tPage A\n\\pub\\b.htm\tPage & B\n", unclosed},
        {{"--json", b.path, "needle", "--all"}, 0,
         "[\n {\"member\": \"\\\\pub\\\\a.html\", \"title\": \"Page A\"},\n"
         " {\"member\": \"\\\\pub\\\\b.htm\", \"title\": \"Page & B\"}\n]\n",
         unclosed},
        {{b.path, "Needle", "--case", "--all"}, 0, "\\pub\\a.html\tPage A\n", unclosed},
        {{b.path, "NEEDLE", "--case"}, 1, "", unclosed + "qlpub search: \"NEEDLE\" not found in " + b.path + "\n"},
        {{b.path, "absent", "--json"}, 1, "[]\n", unclosed + "qlpub search: \"absent\" not found in " + b.path + "\n"},
        {{b.path, "--keyword", " AP"}, 0, "\\pub\\b.htm\tPage & B\n", ""}, // "apple" inside "Applesauce"
        {{b.path, "--keyword", "zz"}, 1, "", "qlpub search: keyword \"zz\" not found in " + b.path + "\n"},
        {{b.plain, "--keyword", "ap"}, 1, "", "qlpub search: " + b.plain + ": has no keyword index\n"},
        {{b.path + "x", "needle"}, 1, "", "qlpub search: " + b.path + "x: no such file\n"},
    };
    for (const auto& c : cases) {
        const auto args = [&] {
            std::vector<std::string> a{"search"};
            a.insert(a.end(), c.args.begin(), c.args.end());
            return a;
        }();
        // The last argument labels a failing case in gtest output.
        SCOPED_TRACE(c.args.back());
        const auto r = qlpub(args);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

// Status 2 covers a missing word, two words, --keyword with --all or with a word, an empty word
// and an unknown option.
TEST(SearchCommand, WrongUsageExitsWithTwo)
{
    Book b;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"search", b.path},
             {"search", b.path, "a", "b"},
             {"search", b.path, "--keyword", "ap", "--all"},
             {"search", b.path, "--keyword", "ap", "needle"},
             {"search", b.path, ""},
             {"search", b.path, "x", "--bogus"}})
        EXPECT_EQ(2, qlpub(args).status) << args.back();
}

TEST(SearchCommand, ADamagedPageIsReportedAndTheSearchGoesOn)
{
    Book b;
    // Overwrites the fixture's book.htz with a two-member publication, so only bad.htm and
    // good.htm are searched.
    test::writePublication(b.path, {{"\\pub\\bad.htm", page("Bad", "needle")}, {"\\pub\\good.htm", page("Good", "needle")}});
    QFile file(QString::fromStdString(b.path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Starts 12 bytes past the start of the name "bad.htm", which is 7 characters, so the damage
    // begins 5 bytes after the name ends.
    const qsizetype at = bytes.indexOf("bad.htm") + 12;
    // XOR with the nonzero 0x5A changes every one of the 20 bytes.
    for (qsizetype i = at; i < at + 20; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    file.seek(0);
    file.write(bytes);
    file.close();
    const auto r = qlpub({"search", b.path, "needle"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\\pub\\good.htm\tGood\n", r.out);
    // Only the prefix is checked, since the rest of the message depends on how the bytes fail to
    // read.
    EXPECT_NE(std::string::npos, r.err.find("qlpub search: \\pub\\bad.htm: ")) << r.err;
}

} // namespace
} // namespace ql::cli
