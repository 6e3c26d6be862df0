/*
 * Checks the mapping between native paths and the drive form, in which the native root appears as
 * drive z: with backslashes. Also checks the case-insensitive resolving of drive-form paths
 * against real files. Other drive letters name nothing here.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

using namespace ql::platform;
using qltest::TempDir;

// The lower flag lowercases every name. Repeated slashes collapse into one backslash, and a
// trailing slash survives as a trailing backslash.
TEST(Paths, NativeToDriveForm) {
    struct Case { const char* native; bool lower; const char* drive; };
    const Case cases[] = {
        {"/home/ann/Index.HTM", true, "z:\\home\\ann\\index.htm"},
        {"/home/ann/Index.HTM", false, "z:\\home\\ann\\Index.HTM"},
        {"/", true, "z:\\"},
        {"/a//b/", true, "z:\\a\\b\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(toDriveForm(c.native, c.lower), c.drive) << c.native;
    // A relative native path is made absolute against the current folder.
    EXPECT_EQ(toDriveForm("sub/x.htm"), toDriveForm(currentFolder() + "/sub/x.htm"));
}

// A leading backslash without a drive stands for the native root, and a bare z: for the root
// itself. Paths already written with slashes pass unchanged.
TEST(Paths, DriveFormToNative) {
    struct Case { const char* in; const char* out; }; // out nullptr: names nothing here
    const Case cases[] = {
        {"z:\\home\\ann\\index.htm", "/home/ann/index.htm"},
        {"Z:\\pub\\", "/pub/"},
        {"\\pub\\page.htm", "/pub/page.htm"},   // current drive
        {"z:", "/"},
        {"guide\\page.htm", "guide/page.htm"},  // relative
        {"page.htm", "page.htm"},
        {"/already/native", "/already/native"},
        {"c:\\books\\a.htm", nullptr},
        {"C:", nullptr},
    };
    for (const Case& c : cases) {
        auto n = toNative(c.in);
        if (c.out) {
            ASSERT_TRUE(n.has_value()) << c.in;
            EXPECT_EQ(*n, c.out) << c.in;
        } else {
            EXPECT_FALSE(n.has_value()) << c.in;
        }
    }
    // A path on c: counts as foreign; one on z: or without a drive does not.
    EXPECT_TRUE(isForeignDrive("c:\\x"));
    EXPECT_FALSE(isForeignDrive("z:\\x"));
    EXPECT_FALSE(isForeignDrive("\\x"));
}

TEST(Paths, FolderAndFileNameParts) {
    EXPECT_EQ(driveFormFolder("z:\\a\\b.htm"), "z:\\a\\");
    EXPECT_EQ(driveFormFileName("z:\\a\\b.htm"), "b.htm");
    // A drive followed directly by a name still splits off its file name.
    EXPECT_EQ(driveFormFileName("c:b.htm"), "b.htm");
    EXPECT_EQ(driveFormFolder("b.htm"), "");
    EXPECT_TRUE(equalsIgnoreCase("Index.HTM", "index.htm"));
    EXPECT_FALSE(equalsIgnoreCase("index.htm", "index.ht"));
    EXPECT_TRUE(startsWithIgnoreCase("Z:\\Pub\\x", "z:\\pub\\"));
}

// The folder and file names on disk differ in case from the names looked up, and two files differ
// from each other only in case.
TEST(Paths, ResolvesIgnoringCaseWithExactMatchFirst) {
    TempDir t;
    ::mkdir((t.path + "/Guide").c_str(), 0777);
    t.touch("Guide/Index.HTM", "upper");
    t.touch("Guide/page.htm", "lower");
    t.touch("Guide/PAGE.htm", "upper");
    // base is the temporary folder in drive form with its case kept, so resolved results can be
    // compared with the native spelling.
    const std::string base = toDriveForm(t.path, false);

    EXPECT_EQ(*resolve(base + "\\guide\\index.htm"), t.path + "/Guide/Index.HTM");
    // Both spellings exist: the exact one wins.
    EXPECT_EQ(*resolve(base + "\\guide\\PAGE.htm"), t.path + "/Guide/PAGE.htm");
    EXPECT_EQ(*resolve(base + "\\guide\\page.htm"), t.path + "/Guide/page.htm");
    // Missing components are kept as written (a file about to be created).
    EXPECT_EQ(*resolve(base + "\\GUIDE\\new\\File.htm"), t.path + "/Guide/new/File.htm");
    EXPECT_EQ(*resolve(base + "\\guide\\"), t.path + "/Guide/");
    // Native paths are left exactly as they are; other drives name nothing.
    EXPECT_EQ(*resolve(t.path + "/guide/index.htm"), t.path + "/guide/index.htm");
    EXPECT_FALSE(resolve("d:\\guide\\index.htm").has_value());
}
