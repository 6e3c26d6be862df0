// Faults that must never cost data or pass for success: rebuilds of damaged archives, writes
// that fail part-way (a write budget in the stream layer stands in for a full disk), processes
// killed in the middle of a write, archives reached through links or kept read-only, and members
// that cannot be expanded.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/replacement.h"
#include "tests/archive/fixtures.h"

using namespace ql;
using namespace qltest;

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

std::vector<std::string> names(Archive& a, const std::string& archive) {
    MemberList list;
    a.readContents(archive, list);
    std::vector<std::string> out;
    for (const auto& [n, i] : list) out.push_back(n);
    return out;
}

// The message of the exception `f` throws, or "no exception".
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

// Turns the write budget off again however a test ends.
struct WriteBudget {
    explicit WriteBudget(std::int64_t bytes) { FileStream::limitWritesForTesting(bytes); }
    ~WriteBudget() { FileStream::limitWritesForTesting(-1); }
};

// An archive of three stored members "a", "b", "c" (5, 6 and 7 bytes) and the offsets of their
// headers, for damaging by hand.
struct ThreeMembers {
    Bytes bytes;
    std::size_t at[3];
    ThreeMembers() {
        ArchiveBuilder b(18);
        at[0] = b.b.size();
        b.member("a", bytesOf("aaaaa"), 5);
        at[1] = b.b.size();
        b.member("b", bytesOf("bbbbbb"), 6);
        at[2] = b.b.size();
        b.member("c", bytesOf("ccccccc"), 7);
        bytes = b.b;
    }
};

} // namespace

// A rebuild must read every old member or change nothing: damaged archives are refused with the
// last readable member named, the archive left byte for byte as it was and no temporary file.
TEST(Faults, RebuildOfADamagedArchiveChangesNothing) {
    struct Case {
        const char* label;
        std::function<Bytes(const ThreeMembers&)> damage;
        const char* named; // in the message
    };
    const std::vector<Case> cases = {
        {"stored size too large, still inside the file",
         [](const ThreeMembers& m) { Bytes b = m.bytes; put32(b, m.at[1] + 12, 6 + 20); return b; }, "\"b\""},
        {"stored size past the end",
         [](const ThreeMembers& m) { Bytes b = m.bytes; put32(b, m.at[2] + 12, 5000); return b; }, "\"c\""},
        {"cut inside the last member header",
         [](const ThreeMembers& m) { Bytes b = m.bytes; b.resize(m.at[2] + 10); return b; }, "\"b\""},
        {"negative name length",
         [](const ThreeMembers& m) { Bytes b = m.bytes; b[m.at[1]] = 0xFF; b[m.at[1] + 1] = 0xFF; return b; }, "\"a\""},
        {"header total larger than the members",
         [](const ThreeMembers& m) { Bytes b = m.bytes; put32(b, 8, 19); return b; }, "\"c\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir t;
        const Bytes damaged = c.damage(ThreeMembers());
        writeFile(t / "a.htz", damaged);
        writeFile(t / "new.txt", bytesOf("new member"));
        Archive a = publicationArchive();
        a.setTargetPath(t.path);
        std::vector<std::string> list = {t / "new.txt"};
        const std::string message = failureOf([&] { a.compressFiles(t / "a.htz", list, 2); });
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_EQ(readFile(t / "a.htz"), damaged);
        EXPECT_FALSE(exists(ReplacementFile::temporaryPathFor(t / "a.htz")));
    }
}

// What the readers never reach is no member: a rebuild still works on archives with trailing
// bytes or a total smaller than the members, and keeps every member.
TEST(Faults, RebuildKeepsEveryMemberOfASoundArchive) {
    for (const bool trailing : {false, true}) {
        TempDir t;
        ThreeMembers m;
        Bytes b = m.bytes;
        if (trailing) b.insert(b.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        else put32(b, 8, 11); // total short of "c"
        writeFile(t / "a.htz", b);
        writeFile(t / "new.txt", bytesOf("new member"));
        Archive a = publicationArchive();
        a.setTargetPath(t.path);
        std::vector<std::string> list = {t / "new.txt"};
        a.compressFiles(t / "a.htz", list, 2);
        EXPECT_EQ(names(a, t / "a.htz"), (std::vector<std::string>{"new.txt", "a", "b", "c"}));
        EXPECT_EQ(get32(readFile(t / "a.htz"), 8), 10u + 18u);
    }
}

// The rebuild's new archive is written under a name that can never be the archive's own, also
// for an archive named like the old temporary (".$$$").
TEST(Faults, RebuildOfAnArchiveNamedLikeATemporaryFile) {
    TempDir t;
    Archive a = publicationArchive();
    a.setTargetPath(t.path);
    addMember(a, t / "x.$$$", textBytes(300), 2, "old");
    writeFile(t / "new.txt", bytesOf("new member"));
    std::vector<std::string> list = {t / "new.txt"};
    a.compressFiles(t / "x.$$$", list, 2);
    EXPECT_EQ(names(a, t / "x.$$$"), (std::vector<std::string>{"new.txt", "old"}));
    EXPECT_EQ(expand(a, t / "x.$$$", "old"), textBytes(300));
}

// A rebuild keeps the archive what it was: its permission bits and owner, its place behind a
// symbolic link; a read-only archive is refused, whether rebuilt or appended to.
TEST(Faults, RebuildKeepsModeOwnerAndLinks) {
    TempDir t;
    Archive a = publicationArchive();
    a.setTargetPath(t.path);
    writeFile(t / "new.txt", bytesOf("new member"));
    addMember(a, t / "a.htz", textBytes(100), 2, "old");
    ::chmod((t / "a.htz").c_str(), 0600);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((t / "a.htz").c_str(), 4321, 4321), 0);
    }
    std::vector<std::string> list = {t / "new.txt"};
    a.compressFiles(t / "a.htz", list, 2);
    struct stat st;
    ASSERT_EQ(::stat((t / "a.htz").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
    }

    // Through a symbolic link: the real archive is rebuilt, the link stays a link.
    ::mkdir((t / "real").c_str(), 0777);
    addMember(a, t / "real/b.htz", textBytes(100), 2, "old");
    ASSERT_EQ(::symlink((t / "real/b.htz").c_str(), (t / "b.htz").c_str()), 0);
    list = {t / "new.txt"};
    a.compressFiles(t / "b.htz", list, 2);
    ASSERT_EQ(::lstat((t / "b.htz").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(names(a, t / "real/b.htz"), (std::vector<std::string>{"new.txt", "old"}));

    // Read-only: refused with a clear error, the archive untouched.
    ::chmod((t / "a.htz").c_str(), 0444);
    const Bytes before = readFile(t / "a.htz");
    list = {t / "new.txt"};
    EXPECT_NE(failureOf([&] { a.compressFiles(t / "a.htz", list, 2); }).find("read-only"), std::string::npos);
    EXPECT_NE(failureOf([&] { addMember(a, t / "a.htz", bytesOf("x"), 0, "x"); }).find("read-only"),
              std::string::npos);
    EXPECT_EQ(readFile(t / "a.htz"), before);
}

// A write that fails at any point (every byte count up to the whole archive) leaves the archive
// as it was: no phantom member after an append, no temporary file after a rebuild, no new file
// when the archive did not exist.
TEST(Faults, FailedWritesLeaveTheArchiveAsItWas) {
    TempDir t;
    Archive a = publicationArchive();
    a.setTargetPath(t.path);
    addMember(a, t / "old.htz", textBytes(2000), 2, "first");
    const Bytes old = readFile(t / "old.htz");
    writeFile(t / "new.txt", textBytes(3000));

    struct Operation {
        const char* label;
        std::function<void()> run;
        const char* archive;
    };
    const std::vector<Operation> operations = {
        {"append to an archive", [&] { addMember(a, t / "old.htz", textBytes(5000), 2, "second"); }, "old.htz"},
        {"append to a new archive", [&] { addMember(a, t / "fresh.htz", textBytes(5000), 2, "second"); }, "fresh.htz"},
        {"rebuild", [&] { std::vector<std::string> l = {t / "new.txt"}; a.compressFiles(t / "old.htz", l, 2); }, "old.htz"},
        {"new archive from files", [&] { std::vector<std::string> l = {t / "new.txt"}; a.compressFiles(t / "fresh.htz", l, 2); }, "fresh.htz"},
        {"appender", [&] {
             ArchiveAppender out(t / "old.htz", a, 2);
             MemoryStream src(textBytes(5000));
             out.append(a.encodeMember(src, 2, "second"));
             out.close();
         }, "old.htz"},
    };
    for (const auto& op : operations) {
        for (const std::int64_t budget : {0, 1, 21, 30, 46, 200, 700, 1200, 2100, 2300}) {
            SCOPED_TRACE(std::string(op.label) + ", writes fail after " + std::to_string(budget) + " bytes");
            bool failed = false;
            {
                WriteBudget limit(budget);
                try {
                    op.run();
                } catch (const InsufficientDiskSpace&) {
                    failed = true;
                }
            }
            if (!failed) {
                // Enough room after all: the operation is complete and the archive sound.
                EXPECT_GE(names(a, t / op.archive).size(), 1u);
            } else if (std::string(op.archive) == "old.htz") {
                EXPECT_EQ(readFile(t / "old.htz"), old);
            } else {
                EXPECT_FALSE(exists(t / "fresh.htz"));
            }
            EXPECT_FALSE(exists(ReplacementFile::temporaryPathFor(t / op.archive)));
            writeFile(t / "old.htz", old);
            std::remove((t / "fresh.htz").c_str());
        }
    }
}

// A new archive replacing an old one reaches its place whole or not at all: killed at any point
// of the writing, the old archive is still there, byte for byte; a later writer takes over the
// abandoned temporary file; two writers at once cannot both succeed.
TEST(Faults, ReplacingWriterKilledAtAnyPointLeavesTheOldArchive) {
    TempDir t;
    Archive a = publicationArchive();
    addMember(a, t / "book.htz", textBytes(3000), 2, "old");
    const Bytes old = readFile(t / "book.htz");
    std::vector<EncodedMember> members;
    for (int i = 0; i < 4; ++i) {
        MemoryStream src(textBytes(4000 + static_cast<std::size_t>(i)));
        members.push_back(a.encodeMember(src, 2, "m" + std::to_string(i)));
    }

    for (std::size_t killAfter = 0; killAfter <= members.size(); ++killAfter) {
        SCOPED_TRACE("killed after " + std::to_string(killAfter) + " members");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ArchiveAppender out(t / "book.htz", a, 2, ArchiveAppender::Mode::ReplaceWhenClosed);
            for (std::size_t i = 0; i < killAfter; ++i) out.append(members[i]);
            if (::write(ready[1], "x", 1) != 1) ::_exit(2);
            for (;;) ::pause(); // waits for the kill
        }
        ::close(ready[1]);
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        // Meanwhile a second writer of the same target is refused.
        EXPECT_NE(failureOf([&] { ArchiveAppender second(t / "book.htz", a, 2, ArchiveAppender::Mode::ReplaceWhenClosed); })
                      .find("in use"),
                  std::string::npos);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(readFile(t / "book.htz"), old);
    }

    // The next writer takes over the abandoned temporary file and finishes.
    ArchiveAppender out(t / "book.htz", a, 2, ArchiveAppender::Mode::ReplaceWhenClosed);
    for (const auto& m : members) out.append(m);
    EXPECT_EQ(readFile(t / "book.htz"), old); // not yet in place
    out.close();
    EXPECT_EQ(names(a, t / "book.htz"), (std::vector<std::string>{"m0", "m1", "m2", "m3"}));
    EXPECT_FALSE(exists(ReplacementFile::temporaryPathFor(t / "book.htz")));

    // Discarded (a cancelled or failed compile): the old archive stays.
    const Bytes complete = readFile(t / "book.htz");
    {
        ArchiveAppender dropped(t / "book.htz", a, 2, ArchiveAppender::Mode::ReplaceWhenClosed);
        dropped.append(members[0]);
        dropped.discard();
    }
    EXPECT_EQ(readFile(t / "book.htz"), complete);
    EXPECT_FALSE(exists(ReplacementFile::temporaryPathFor(t / "book.htz")));
}

// A custom-coded member cannot be expanded without a custom expander: an error naming the member,
// never an empty result.
TEST(Faults, CustomMemberWithoutAnExpanderIsAnError) {
    TempDir t;
    writeFile(t / "a.htz", ArchiveBuilder(5).member("custom.htm", bytesOf("zzzzz"), 5, 3).b);
    Archive a = publicationArchive();
    EXPECT_NE(failureOf([&] { expand(a, t / "a.htz", "custom.htm"); }).find("\"custom.htm\""), std::string::npos);
    MemberList list;
    a.readContents(t / "a.htz", list);
    ASSERT_EQ(list.size(), 1u);
    FileStream file(t / "a.htz", FileStream::Mode::ReadExclusive);
    MemoryStream dest;
    EXPECT_NE(failureOf([&] { a.expandMemberAt(file, list[0].second, dest); }).find("\"custom.htm\""),
              std::string::npos);
}

// Expanding over an existing file replaces it with a new file: another name of the same file (a
// hard link, possibly outside the target folder) keeps the old bytes.
TEST(Faults, ExpandingReplacesAHardLinkedFileInsteadOfWritingIntoIt) {
    TempDir t;
    Archive a = publicationArchive();
    addMember(a, t / "a.htz", bytesOf("from the archive"), 0, "page.htm");
    ::mkdir((t / "out").c_str(), 0777);
    writeFile(t / "outside.txt", bytesOf("keep me"));
    ASSERT_EQ(::link((t / "outside.txt").c_str(), (t / "out/page.htm").c_str()), 0);
    a.setTargetPath(t / "out");
    a.expandFiles(t / "a.htz", nullptr);
    EXPECT_EQ(readFile(t / "out/page.htm"), bytesOf("from the archive"));
    EXPECT_EQ(readFile(t / "outside.txt"), bytesOf("keep me"));
}
