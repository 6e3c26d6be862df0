/*
 * Tests that drive Project through starting from a home page, saving, opening, rebuilding and
 * relocating, each against its own temporary folder. Paths go in either as native paths with
 * capitals or in lower-case drive form, and the tests check that both reach the same project.
 * RecordingPrompter captures every message the project shows, or nullptr stands in where no prompt
 * is expected. Equality of options and tree lines before and after an operation is the main check,
 * so a save followed by an open must give back every field.
 */
#include "tests/support/qt_temp_dir.h"
#include "tests/project/fixtures.h"
#include "authoring/project/project.h"

#include <gtest/gtest.h>

using namespace ql;
using qltest::RecordingPrompter;

namespace {

// Lays out Guide with Index.htm, a.gif and img/b.gif. dir holds the Guide folder in lower-case
// drive form with a trailing backslash, which is what publicationDir is compared against.
struct Folder {
    qltest::QtTempDir tmp;
    QString dir; // drive form
    Folder() {
        qltest::writeFile(tmp.path(), "Guide/Index.htm", "<html>");
        qltest::writeFile(tmp.path(), "Guide/a.gif", "GIF");
        qltest::writeFile(tmp.path(), "Guide/img/b.gif", "GIF");
        dir = qltest::driveFolder(tmp.path() + "/Guide");
    }
};

} // namespace

TEST(Project, NewProjectFromAHomePage) {
    Folder f;
    Project p;
    RecordingPrompter pr;
    // A native path with capitals and a drive-form path in lower case start the same project.
    p.startFromHomePage(f.tmp.path() + "/Guide/Index.htm", kDefaultFileFilter, &pr);
    EXPECT_EQ(p.options.publicationDir, f.dir);
    EXPECT_TRUE(p.isUntitled());
    EXPECT_EQ(p.projectFileName, "Untitled");
    ASSERT_FALSE(p.tree.lines().isEmpty());
    EXPECT_EQ(p.tree.lines().front(), "index.htm");
    // homeValue is the folder without its first two characters followed by the page, e.g.
    // "c:\tmp\guide\" gives "\tmp\guide\index.htm".
    EXPECT_EQ(p.homeValue(), f.dir.mid(2) + "index.htm");

    Project q;
    // The lower-case drive-form path must give the same tree as the native path with capitals used
    // above.
    q.startFromHomePage(f.dir + "index.htm", kDefaultFileFilter, &pr);
    EXPECT_EQ(q.tree.lines(), p.tree.lines());
}

TEST(Project, SaveAndReopenKeepsEveryOptionAndTheTree) {
    Folder f;
    Project p;
    p.startFromHomePage(f.dir + "index.htm", kDefaultFileFilter, nullptr);
    p.options.title = QString::fromUtf8("Gu\u00eda");
    p.options.search = SearchMode::Both;
    p.options.searchMethod = SearchMethod::Keywords;
    p.options.findExclusions = {"img\\x.htm"};
    p.options.fontColor = 0x00C08000;
    p.options.logo = "a.gif";
    // Changes the tree so that the reopened project proves the tree lines are saved as they stand,
    // not scanned again.
    p.tree.dropEntry(p.tree.lines().indexOf("a.gif") + 1);

    // Saved under a name with capitals in its folder: the folder resolves on disk.
    const QString pub = qltest::driveFolder(f.tmp.path()) + "guide\\my.pub";
    QString err;
    ASSERT_TRUE(p.save(pub, &err)) << err.toStdString();
    EXPECT_EQ(p.projectFileName, pub);
    EXPECT_FALSE(p.isModified());
    // The path was given with "guide" in lower case, yet the file lands in the Guide folder on
    // disk.
    EXPECT_TRUE(QFile::exists(f.tmp.path() + "/Guide/my.pub"));

    QByteArray bytes;
    ASSERT_TRUE(readWholeFile(pub, bytes));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The file uses CRLF throughout, has no [COMPRESSION] section, and the tree starts with the
    // home page right after [FILES].
    EXPECT_FALSE(bytes.contains("[COMPRESSION]"));
    EXPECT_TRUE(bytes.contains("[FILES]\r\nindex.htm\r\n"));

    Project q;
    RecordingPrompter pr;
    ASSERT_TRUE(q.open(pub, &pr, &err)) << err.toStdString();
    // A well-formed file raises no message or question at all.
    EXPECT_TRUE(pr.shown.empty());
    EXPECT_EQ(q.options, p.options);
    EXPECT_EQ(q.tree.lines(), p.tree.lines());
    EXPECT_EQ(q.projectFileName, pub);
    EXPECT_FALSE(q.isModified());

    q.options.title = QString::fromUtf8("gu\u00eda"); // a change of letter case is a change
    EXPECT_TRUE(q.isModified());
}

TEST(Project, OpeningBadFilesLeavesTheProjectAlone) {
    Folder f;
    Project p;
    p.startFromHomePage(f.dir + "index.htm", kDefaultFileFilter, nullptr);
    p.options.title = "Mine";
    // Copy taken before the failed opens, to prove that none of them changes options or tree.
    const Project before = p;
    qltest::writeFile(f.tmp.path(), "nofiles.pub", "[DIR]\r\nz:\\x\\\r\n[TITLE]\r\nOther\r\n");
    QString err;
    EXPECT_FALSE(p.open(qltest::driveFolder(f.tmp.path()) + "nofiles.pub", nullptr, &err));
    EXPECT_TRUE(err.contains("[FILES]"));
    // The three failures are a file without [FILES], a file that does not exist, and a folder that
    // does not exist.
    EXPECT_FALSE(p.open(qltest::driveFolder(f.tmp.path()) + "absent.pub", nullptr, &err));
    EXPECT_FALSE(p.open("c:\\books\\x.pub", nullptr, &err));
    EXPECT_EQ(p.options, before.options);
    EXPECT_EQ(p.tree.lines(), before.tree.lines());
}

TEST(Project, OldColourSpaceShowsMessage196AndStillOpens) {
    qltest::QtTempDir tmp;
    qltest::writeFile(tmp.path(), "old.pub",
                      "[DIR]\r\nc:\\books\\\r\n[TITLE]\r\nT\r\n[FONTCOLOR]\r\ngreen\r\n"
                      "[LINKCOLOR]\r\nclRed\r\n[FILES]\r\nindex.htm\r\n");
    Project p;
    RecordingPrompter pr;
    ASSERT_TRUE(p.open(qltest::driveFolder(tmp.path()) + "old.pub", &pr));
    // "green" is no colour text, so FONTCOLOR fails. Reading stops there, which is why the valid
    // "clRed" for LINKCOLOR is never applied and linkColor keeps its default. The file still
    // opens, with a single Information message.
    ASSERT_EQ(pr.ids(), std::vector<int>{196});
    EXPECT_EQ(pr.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(p.options.title, "T");
    EXPECT_EQ(p.options.linkColor, 0x00FF0000u); // unchanged default
    EXPECT_EQ(p.tree.lines(), QStringList{"index.htm"});
    EXPECT_EQ(p.options.publicationDir, "c:\\books\\");
}

TEST(Project, UntitledAlwaysCountsAsChanged) {
    Project p;
    EXPECT_TRUE(p.isModified());
}

TEST(Project, RebuildKeepsTheHomePageAndRelocateMovesTheFolder) {
    Folder f;
    Project p;
    // a.gif is not a page, so the tree comes in scan order. setLines then replaces it with a stale
    // list for rebuild to correct.
    p.startFromHomePage(f.dir + "a.gif", kDefaultFileFilter, nullptr); // not a page: scan order
    p.tree.setLines({"index.htm", "old.htm"});
    qltest::writeFile(f.tmp.path(), "Guide/new.htm", "x");
    // rebuild keeps the existing first line as home, adds new.htm found on disk and drops old.htm,
    // which is not there.
    p.rebuild(kDefaultFileFilter, nullptr);
    EXPECT_EQ(p.tree.lines().front(), "index.htm");
    EXPECT_TRUE(p.tree.lines().contains("new.htm"));
    EXPECT_FALSE(p.tree.lines().contains("old.htm"));

    // relocate takes the page's folder, lower-cased, as publicationDir; publicationDirExists
    // reports false for this one and true once moved back.
    p.relocate("c:\\books\\Guide\\index.htm");
    EXPECT_EQ(p.options.publicationDir, "c:\\books\\guide\\");
    EXPECT_FALSE(p.publicationDirExists());
    p.relocate(f.tmp.path() + "/Guide/index.htm");
    EXPECT_EQ(p.options.publicationDir, f.dir);
    EXPECT_TRUE(p.publicationDirExists());
}
