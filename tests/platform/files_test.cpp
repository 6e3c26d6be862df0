/*
 * Exercises the platform file helpers on a real temporary folder: DOS date-time packing, reading
 * and applying attributes, folder creation, atomic replacement, free space, the program folder,
 * and the guarded reading of small settings files. Each test makes its own TempDir, so files made
 * in one test never reach another.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

using namespace ql::platform;
using qltest::TempDir;

namespace {

// Builds a time_t from calendar fields in local time, the zone the DOS conversions are checked
// against. A tm_isdst of -1 lets mktime decide daylight saving, so a summer date is not shifted by
// an hour.
std::time_t localTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Reads the whole file through its stream buffer, so replaced contents can be compared as one
// string.
std::string slurp(const std::string& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(DosDateTime, FieldsRoundTripAndLimits) {
    struct Case { std::time_t t; std::uint32_t dos; std::time_t back; };
    // Each expected value packs the year since 1980 from bit 25, the month from 21, the day from
    // 16, the hour from 11, the minute from 5, and the halved seconds in the low bits. For
    // example, 2024 gives 44.
    const Case cases[] = {
        // 2024-02-29 13:45:31 -> seconds halve to 15 (30 s when read back)
        {localTime(2024, 2, 29, 13, 45, 31), (44u << 25) | (2u << 21) | (29u << 16) | (13u << 11) | (45u << 5) | 15u,
         localTime(2024, 2, 29, 13, 45, 30)},
        {localTime(1980, 1, 1, 0, 0, 0), (1u << 21) | (1u << 16), localTime(1980, 1, 1, 0, 0, 0)},
        // Before the DOS epoch: clamped to its first moment.
        {localTime(1975, 6, 1, 12, 0, 0), (1u << 21) | (1u << 16), localTime(1980, 1, 1, 0, 0, 0)},
    };
    // Each case is checked both ways: packing the time, then unpacking the packed value to the
    // rounded or clamped time.
    for (const Case& c : cases) {
        EXPECT_EQ(dosDateTimeFromTime(c.t), c.dos);
        EXPECT_EQ(timeFromDosDateTime(c.dos), c.back);
    }
    // A zero date-time (members made from streams) reads as 1980-01-01, not as garbage.
    EXPECT_EQ(timeFromDosDateTime(0), localTime(1980, 1, 1, 0, 0, 0));
}

// Attributes come from the file itself: a regular file reads as archive, a leading dot adds
// hidden, a folder reads as directory alone, and a missing path gives no value.
TEST(Files, AttributesFollowModeAndName) {
    TempDir t;
    std::ofstream(t.path + "/plain.txt") << "x";
    std::ofstream(t.path + "/.hidden") << "x";
    ::mkdir((t.path + "/dir").c_str(), 0777);
    EXPECT_EQ(*fileAttributes(t.path + "/plain.txt"), kAttrArchive);
    EXPECT_EQ(*fileAttributes(t.path + "/.hidden"), kAttrArchive | kAttrHidden);
    EXPECT_EQ(*fileAttributes(t.path + "/dir"), kAttrDirectory);
    EXPECT_FALSE(fileAttributes(t.path + "/missing").has_value());

    // Only the read-only bit is applied, both ways.
    ASSERT_TRUE(applyAttributes(t.path + "/plain.txt", kAttrReadOnly | kAttrHidden));
    EXPECT_EQ(*fileAttributes(t.path + "/plain.txt"), kAttrArchive | kAttrReadOnly);
    // A set without the read-only bit makes the file writable again, undoing the previous change.
    ASSERT_TRUE(applyAttributes(t.path + "/plain.txt", kAttrArchive));
    EXPECT_EQ(*fileAttributes(t.path + "/plain.txt"), kAttrArchive);
}

// The time uses an even second, so the two-second resolution of the packed value leaves it
// unchanged when read back.
TEST(Files, DateTimeOfFile) {
    TempDir t;
    const std::string f = t.path + "/f";
    std::ofstream(f) << "x";
    const std::uint32_t dos = dosDateTimeFromTime(localTime(2001, 9, 8, 7, 6, 4));
    ASSERT_TRUE(setFileDosDateTime(f, dos));
    EXPECT_EQ(*fileDosDateTime(f), dos);
}

// A trailing separator is accepted, and a second call on an existing tree still succeeds. A path
// that runs through a regular file fails.
TEST(Files, CreateFoldersMakesEveryMissingLevel) {
    TempDir t;
    const std::string deep = t.path + "/a/b/c/";
    EXPECT_TRUE(createFolders(deep));
    EXPECT_TRUE(folderExists(t.path + "/a/b/c"));
    EXPECT_TRUE(createFolders(deep)); // already there
    std::ofstream(t.path + "/file") << "x";
    EXPECT_FALSE(createFolders(t.path + "/file/sub")); // a file stands in the way
}

// The first write creates the file. The second replaces it after its mode is narrowed, so the test
// can see that the replacement keeps the old permissions.
TEST(Files, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    TempDir t;
    const std::string f = t.path + "/ql20.ini";
    ASSERT_TRUE(writeFileAtomically(f, "old", 3));
    ::chmod(f.c_str(), 0600);
    ASSERT_TRUE(writeFileAtomically(f, "new text", 8));
    EXPECT_EQ(slurp(f), "new text");
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // permissions of the replaced file are kept
    // A name counts when it does not begin with a dot or is longer than two characters, so '.' and
    // '..' are skipped. A count of one means no temporary file is left beside the target.
    int entries = 0;
    DIR* d = ::opendir(t.path.c_str());
    while (const dirent* e = ::readdir(d)) entries += e->d_name[0] != '.' || std::string(e->d_name).size() > 2;
    ::closedir(d);
    EXPECT_EQ(entries, 1);
    // A folder that does not exist: failure, nothing created.
    EXPECT_FALSE(writeFileAtomically(t.path + "/no/such/file", "x", 1));
}

TEST(Files, FreeSpaceAndProgramFolder) {
    TempDir t;
    // The folders of this path do not exist yet, yet a positive figure must still come back.
    auto free = freeSpace(t.path + "/not/yet/there.htm"); // asks the nearest existing folder
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // programFolder must hold the test binary itself.
    EXPECT_TRUE(fileExists(folder + "platform_tests"));
}

// Settings files are read only when they are small regular files: a FIFO must not block, a
// device must not be read without end.
TEST(Files, ReadSmallFileTakesOnlySmallRegularFiles) {
    TempDir t;
    // The cases are a small text file, one of 2 MiB (over the 1 MiB limit passed below), a FIFO, a
    // folder, the zero device and a missing name.
    t.touch("small.ini", "[FILTER32]\r\n*.htm\r\n");
    t.touch("big.ini", std::string(2 * 1024 * 1024, 'x'));
    ASSERT_EQ(::mkfifo((t / "fifo.ini").c_str(), 0600), 0);
    ::mkdir((t / "folder.ini").c_str(), 0777);
    const struct {
        std::string path;
        bool ok;
        int error;
    } cases[] = {
        {t / "small.ini", true, 0},     {t / "big.ini", false, EFBIG},       {t / "fifo.ini", false, EINVAL},
        {"/dev/zero", false, EINVAL},   {t / "folder.ini", false, EINVAL},   {t / "missing.ini", false, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // bytes starts with a marker and errno is cleared, so each failure can be seen to leave
        // the output untouched and to set its own error code.
        std::string bytes = "unchanged";
        errno = 0;
        EXPECT_EQ(readSmallFile(c.path, 1024 * 1024, bytes), c.ok);
        if (c.ok) {
            EXPECT_EQ(bytes, "[FILTER32]\r\n*.htm\r\n");
        } else {
            EXPECT_EQ(errno, c.error);
            EXPECT_EQ(bytes, "unchanged");
        }
    }
}
