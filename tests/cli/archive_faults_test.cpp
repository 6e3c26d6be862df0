// qlpub's archive commands on damaged archives, hostile names and failed writes: every fault is
// reported with exit status 1 and leaves the archive as it was; nothing passes for success.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/replacement.h"
#include "tests/cli/run_qlpub.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace ql::cli {
namespace {

using qltest::Bytes;
using qltest::bytesOf;
using qltest::readFile;
using qltest::TempDir;
using qltest::writeFile;
using test_support::qlpub;

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Appends members (name, bytes, method) to the archive at `path` with the default key.
void makeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members,
                 int method = kLzh) {
    Archive a;
    a.key = 51736284;
    for (const auto& [name, text] : members) {
        MemoryStream src(bytesOf(text));
        a.compressStream(path, src, method, name);
    }
}

// Offset of each member header in an archive's bytes (members stored with names and sizes given).
std::size_t memberAt(const Bytes& archive, int index) {
    std::size_t at = 21;
    for (int i = 0; i < index; ++i) {
        const std::size_t nameLength = archive[at] | (archive[at + 1] << 8);
        const std::uint32_t stored = archive[at + 12] | (archive[at + 13] << 8) | (archive[at + 14] << 16) |
                                     (static_cast<std::uint32_t>(archive[at + 15]) << 24);
        at += 25 + nameLength + stored;
    }
    return at;
}

} // namespace

// Damaged archives: each command either does its whole job or says what is wrong (exit 1).
TEST(QlpubFaults, DamagedArchivesAreReportedNotPassedOver) {
    TempDir t;
    const std::string archive = t / "a.htz";
    const std::vector<std::pair<std::string, std::string>> three = {
        {"one.txt", "first member"}, {"two.txt", "second member"}, {"three.txt", "third member"}};

    struct Case {
        const char* label;
        std::vector<std::string> args; // ARCHIVE stands for the archive, DIR for a fresh folder
        std::function<void(Bytes&)> damage;
        int status;
        const char* inOutput; // expected in standard output or error
    };
    const std::vector<Case> cases = {
        {"verify of an empty file", {"verify", "ARCHIVE"}, [](Bytes& b) { b.clear(); }, 1, "too short"},
        {"cat of a member past a short total", {"cat", "ARCHIVE", "three.txt"},
         [](Bytes& b) { put32(b, 8, 12 + 13); }, 0, "third member"},
        {"extract with a short total", {"extract", "ARCHIVE", "-C", "DIR"},
         [](Bytes& b) { put32(b, 8, 12 + 13); }, 1, "'three.txt' not extracted"},
        {"extract of an archive cut inside a member header", {"extract", "ARCHIVE", "-C", "DIR"},
         [](Bytes& b) { b.resize(memberAt(b, 2) + 9); }, 1, "ends early"},
        {"add to an archive with a stored size too large", {"add", "ARCHIVE", "NEWFILE"},
         [](Bytes& b) { put32(b, memberAt(b, 1) + 12, 40); }, 1, "two.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove(archive.c_str());
        makeArchive(archive, three);
        Bytes bytes = readFile(archive);
        c.damage(bytes);
        writeFile(archive, bytes);
        writeFile(t / "new.txt", "new");
        std::vector<std::string> args;
        for (const auto& a : c.args)
            args.push_back(a == "ARCHIVE" ? archive : a == "DIR" ? t / "out" : a == "NEWFILE" ? t / "new.txt" : a);
        const auto r = qlpub(args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.inOutput), std::string::npos) << r.out << r.err;
        EXPECT_EQ(readFile(archive), bytes); // never changed by a failing command
    }
}

// A custom-coded member cannot be expanded by qlpub: verify, cat and extract say so.
TEST(QlpubFaults, CustomMembersAreErrors) {
    TempDir t;
    const std::string archive = t / "a.htz";
    makeArchive(archive, {{"page.htm", "some page text"}}, kStored);
    Bytes bytes = readFile(archive);
    bytes[21 + 16] = 3;
    writeFile(archive, bytes);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"verify", archive}, {"cat", archive, "page.htm"}, {"extract", archive, "-C", t / "out"}}) {
        const auto r = qlpub(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("page.htm"), std::string::npos) << r.err;
    }
}

// Names are shown escaped: no control character reaches the terminal, one line per member.
TEST(QlpubFaults, ListShowsControlCharactersEscaped) {
    TempDir t;
    const std::string archive = t / "a.htz";
    makeArchive(archive, {{"\x1b[2J\x1b]0;owned\x07", "x"}, {"two\nfake line", "y"}, {"c1\xc2\x9b" "31m", "z"}});
    const auto r = qlpub({"list", archive});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char c : r.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
    EXPECT_NE(r.out.find("\\x1b[2J\\x1b]0;owned\\x07"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("two\\nfake line"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("c1\\u009b31m"), std::string::npos) << r.out;
}

// A write that fails (the disk full) leaves the archive as it was and sound.
TEST(QlpubFaults, FailedWritesLeaveTheArchiveSound) {
    TempDir t;
    const std::string archive = t / "a.htz";
    makeArchive(archive, {{"one.txt", std::string(3000, 'a')}});
    const Bytes before = readFile(archive);
    const Bytes noise = qltest::randomBytes(5000); // does not compress: more than any budget below
    writeFile(t / "new.txt", noise);
    const std::string input(noise.begin(), noise.end());
    for (const std::int64_t budget : {0, 10, 40, 300}) {
        SCOPED_TRACE(budget);
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"add-stream", archive, "two.txt"}, {"add", archive, t / "new.txt"}}) {
            FileStream::limitWritesForTesting(budget);
            const auto r = qlpub(args, input);
            FileStream::limitWritesForTesting(-1);
            EXPECT_EQ(r.status, 1) << args[0];
            EXPECT_EQ(readFile(archive), before) << args[0];
            EXPECT_FALSE(::access(ReplacementFile::temporaryPathFor(archive).c_str(), F_OK) == 0);
            EXPECT_EQ(qlpub({"verify", archive}).status, 0);
        }
    }
}

// "add" on an archive named like a temporary file keeps its members; "extract" over a hard link
// leaves the other name of the file alone.
TEST(QlpubFaults, OddNamesAndLinks) {
    TempDir t;
    const std::string odd = t / "book.$$$";
    makeArchive(odd, {{"old.txt", "old member"}});
    writeFile(t / "new.txt", "new");
    ASSERT_EQ(qlpub({"add", odd, t / "new.txt"}).status, 0);
    const auto listed = qlpub({"list", odd});
    EXPECT_NE(listed.out.find("old.txt"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("new.txt"), std::string::npos) << listed.out;

    const std::string archive = t / "a.htz";
    makeArchive(archive, {{"page.htm", "from the archive"}});
    writeFile(t / "secret.txt", "keep me");
    ::mkdir((t / "out").c_str(), 0777);
    ASSERT_EQ(::link((t / "secret.txt").c_str(), (t / "out/page.htm").c_str()), 0);
    ASSERT_EQ(qlpub({"extract", archive, "-C", t / "out"}).status, 0);
    EXPECT_EQ(qlpub({"cat", archive, "page.htm"}).out, "from the archive");
    EXPECT_EQ(qltest::readText(t / "out/page.htm"), "from the archive");
    EXPECT_EQ(qltest::readText(t / "secret.txt"), "keep me");
}

} // namespace ql::cli
