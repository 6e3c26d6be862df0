/*
 * Tests FileTree, a project's file list held as lines in which each leading tab adds one level
 * below the preceding folder. Entries are numbered from 1, and a path is built by joining the
 * publication folder with the names of the enclosing folders. Entry 0, folders and numbers past
 * the end give an empty path. The tests cover leaf counts, home page rules, dropping entries with
 * their children, the file filter, scanning real folders with their warnings and duplicate-name
 * questions, and the exclusion list.
 */
#include "tests/support/qt_temp_dir.h"
#include "authoring/project/file_tree.h"
#include "tests/project/fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

using namespace ql;
using qltest::RecordingPrompter;

namespace {

// Publication folder in drive form for every path expectation. It ends with a backslash, so names
// are appended directly.
const QString kDir = "z:\\books\\guide\\";

// The example tree: index.htm, a.gif, a folder img holding b.gif, an empty folder old.
FileTree exampleTree() { return FileTree({"index.htm", "a.gif", "img", "\tb.gif", "old"}); }

} // namespace

TEST(FileTree, PathsAndCountsOfTheExampleTree) {
    const FileTree t = exampleTree();
    // Four leaves: the two root files, b.gif and the empty folder old. img holds a file, so it is
    // not a leaf.
    EXPECT_EQ(t.leafCount(), 4);
    struct Case { int entry; const char* path; };
    const Case cases[] = {
        {0, ""}, {1, "z:\\books\\guide\\index.htm"}, {2, "z:\\books\\guide\\a.gif"}, {3, ""},
        {4, "z:\\books\\guide\\img\\b.gif"}, {5, ""}, {6, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(t.entryPath(c.entry, kDir), c.path) << c.entry;
    // The home value is the first entry's path without its drive letter and colon.
    EXPECT_EQ(t.homeValue(kDir), "\\books\\guide\\index.htm");
}

TEST(FileTree, DeepPathsSkipSiblingsAboveTheParent) {
    // Walking back up from a deep entry must skip siblings: e.htm lies in a\c\d even though b and
    // x.gif come before c.
    const FileTree t({"index.htm", "a", "\tb", "\t\tx.gif", "\tc", "\t\td", "\t\t\te.htm", "\t\tf.htm",
                      "release1.2"});
    EXPECT_EQ(t.entryPath(4, kDir), kDir + "a\\b\\x.gif");
    EXPECT_EQ(t.entryPath(7, kDir), kDir + "a\\c\\d\\e.htm");
    EXPECT_EQ(t.entryPath(8, kDir), kDir + "a\\c\\f.htm");
    // A folder with a dot in its name counts as a file.
    EXPECT_EQ(t.entryPath(9, kDir), kDir + "release1.2");
    // Five leaves: index.htm, x.gif, e.htm, f.htm and release1.2. Each of a, b, c and d holds
    // entries.
    EXPECT_EQ(t.leafCount(), 5);
}

TEST(FileTree, HomePageRules) {
    FileTree t({"a.gif", "b.htm", "sub", "\tindex.htm", "index.htm"});
    t.moveRootPageFirst("Index.HTM"); // only among root files up to the first indented line
    EXPECT_EQ(t.lines().front(), "a.gif");
    // b.htm is among the root files before the first indented line, so it moves to the front and
    // the rest keep their order.
    t.moveRootPageFirst("b.htm");
    EXPECT_EQ(t.lines(), (QStringList{"b.htm", "a.gif", "sub", "\tindex.htm", "index.htm"}));
    EXPECT_EQ(FileTree({"img", "\tx.gif"}).homeValue(kDir), "");

    RecordingPrompter p;
    // Entries are now b.htm, a.gif, sub, the nested index.htm and the root index.htm. A folder and
    // a non-page bring message 22, and the nested page brings message 19.
    EXPECT_FALSE(t.makeHome(3, kDir, &p)); // a folder
    EXPECT_FALSE(t.makeHome(4, kDir, &p)); // a page in a subfolder
    EXPECT_FALSE(t.makeHome(2, kDir, &p)); // not a page
    EXPECT_EQ(p.ids(), (std::vector<int>{22, 19, 22}));
    EXPECT_EQ(p.shown[1].text, "Only files in root dir!");
    // The root index.htm at entry 5 is accepted: it takes the first place and b.htm ends up last.
    EXPECT_TRUE(t.makeHome(5, kDir, &p));
    EXPECT_EQ(t.lines().front(), "index.htm");
    EXPECT_EQ(t.lines().back(), "b.htm");
}

TEST(FileTree, DroppingAnEntryTakesItsChildren) {
    FileTree t({"index.htm", "img", "\tb.gif", "\tsub", "\t\tc.gif", "old", "z.htm"});
    // Dropping img, entry 2, also removes every more indented line below it. A later number past
    // the end changes nothing.
    t.dropEntry(2);
    EXPECT_EQ(t.lines(), (QStringList{"index.htm", "old", "z.htm"}));
    t.dropEntry(3);
    t.dropEntry(9);
    EXPECT_EQ(t.lines(), (QStringList{"index.htm", "old"}));
}

TEST(FileTree, FilterAndClassification) {
    const QString f = kDefaultFileFilter;
    struct Case { const char* name; bool admitted; };
    const Case cases[] = {{"index.htm", true}, {"A.GIF", true}, {"notes.h", true},
                          {"readme", false}, {"movie.avi", false}, {"x.jpeg", true},
                          {"font.TTF", true}, {"a.txt", false}};
    // A name without an extension is refused, and case does not matter for the extension.
    for (const auto& c : cases) EXPECT_EQ(admittedByFilter(c.name, f), c.admitted) << c.name;

    struct Kind { const char* path; int kind; };
    const Kind kinds[] = {{"a.HTM", 0}, {"a.html", 0}, {"a.Gif", 1}, {"a.jpeg", 9}, {"a.txt", 2},
                          {"a.wav", 9}, {"dir.x\\file", 9}};
    for (const auto& k : kinds) EXPECT_EQ(previewKind(k.path), k.kind) << k.path;
    EXPECT_EQ(folderPart("Z:\\Books\\Guide\\Index.htm"), "z:\\books\\guide\\");
    // folderPart lowercases the folder and adds a backslash after a bare drive.
    EXPECT_EQ(folderPart("c:index.htm"), "c:\\");
}

// The scan lowercases names, lists root files before folders, and leaves out readme, the hidden
// folder, and names holding a line break or a tab.
TEST(FileTree, ScanOrdersFilesBeforeFoldersAndSkipsHiddenFolders) {
    qltest::QtTempDir tmp;
    const QString r = tmp.path();
    qltest::writeFile(r, "Index.HTM", "x");
    qltest::writeFile(r, "a.gif", "x");
    qltest::writeFile(r, "readme", "x");
    qltest::writeFile(r, "notes.h", "x");
    qltest::writeFile(r, "Img/B.gif", "x");
    qltest::writeFile(r, "Img/deep/c.png", "x");
    qltest::writeFile(r, ".hidden/x.htm", "x");
    qltest::writeFile(r, ".dotfile.htm", "x");
    qltest::writeFile(r, "line\nbreak.htm", "x"); // names a tree line cannot hold
    qltest::writeFile(r, "\ttab.htm", "x");
    QDir(r).mkpath("old");
    QFile::link(r, r + "/Img/loop"); // a link back to the top is walked once

    const QString dir = qltest::driveFolder(r);
    FileTree t;
    RecordingPrompter p;
    t.scan(dir, kDefaultFileFilter, &p);
    t.moveRootPageFirst("index.htm");
    const QStringList& l = t.lines();
    // The nine lines are the home page, three root files, img with its three nested lines, and
    // old. Seven of them are leaves.
    ASSERT_EQ(l.size(), 9) << l.join('|').toStdString();
    EXPECT_EQ(l[0], "index.htm");
    // Root files (hidden files included) come first, then the folders with their contents.
    QStringList roots = l.mid(1, 3);
    // Sorting the three lines after the home page makes the check independent of directory listing
    // order.
    roots.sort();
    EXPECT_EQ(roots, (QStringList{".dotfile.htm", "a.gif", "notes.h"}));
    const qsizetype img = l.indexOf("img");
    ASSERT_GE(img, 4);
    EXPECT_EQ(l.mid(img, 4), (QStringList{"img", "\tb.gif", "\tdeep", "\t\tc.png"}));
    EXPECT_TRUE(l.contains("old"));
    EXPECT_EQ(t.leafCount(), 7);
    EXPECT_EQ(t.entryPath(img + 4, dir), dir + "img\\deep\\c.png");
    // The names a line cannot hold are left out with one warning naming each.
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(p.shown[0].text.contains(r + "/line\nbreak.htm")) << p.shown[0].text.toStdString();
    EXPECT_TRUE(p.shown[0].text.contains(r + "/\ttab.htm")) << p.shown[0].text.toStdString();
}

// Folders are told from files by what they are on disk, not by a dot in the name; names a tree
// line cannot hold and folders that cannot be read are named in the warning, never dropped
// without a word.
TEST(FileTree, DottedFoldersAndEntriesLeftOut) {
    qltest::QtTempDir tmp;
    const QString r = tmp.path();
    qltest::writeFile(r, "index.htm", "x");
    qltest::writeFile(r, "search.d/page.htm", "x");
    QDir(r).mkpath("empty.d");
    qltest::writeFile(r, "back\\slash.htm", "x");
    qltest::writeFile(r, QString::fromLatin1("latin\xe9.htm"), "x"); // written as UTF-8: kept
    {
        const QByteArray raw = QFile::encodeName(r) + "/bad\xff.htm";
        FILE* f = std::fopen(raw.constData(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    qltest::writeFile(r, "locked/other.htm", "x");
    const QByteArray locked = QFile::encodeName(r + "/locked");
    ::chmod(locked.constData(), 0);
    // When the process can still list the locked folder, as root can, the unreadable-folder
    // warning is not expected.
    const bool canStillRead = QDir(r + "/locked").entryList(QDir::Files).size() == 1; // root reads anyway

    const QString dir = qltest::driveFolder(r);
    FileTree t;
    RecordingPrompter p;
    t.scan(dir, kDefaultFileFilter, &p);
    t.moveRootPageFirst("index.htm");
    ::chmod(locked.constData(), 0700);
    const QStringList& l = t.lines();
    // indexOf gives -1 when the line is absent, so adding 1 yields the entry number counted from
    // 1, or 0 when missing.
    const int searchD = static_cast<int>(l.indexOf("search.d")) + 1;
    const int emptyD = static_cast<int>(l.indexOf("empty.d")) + 1;
    ASSERT_GT(searchD, 0) << l.join('|').toStdString();
    ASSERT_GT(emptyD, 0) << l.join('|').toStdString();
    EXPECT_FALSE(t.isFile(searchD));
    EXPECT_FALSE(t.isFile(emptyD));
    EXPECT_TRUE(t.entryPath(emptyD, dir).isEmpty());
    EXPECT_EQ(t.entryPath(searchD + 1, dir), dir + "search.d\\page.htm");
    // The Latin-1 name was written through Qt as UTF-8 and is kept. The raw file name is not UTF-8
    // and is only reported.
    EXPECT_TRUE(l.contains(QString::fromUtf8("latin\xc3\xa9.htm")));
    EXPECT_FALSE(l.contains("back\\slash.htm"));

    ASSERT_EQ(p.shown.size(), 1u);
    const QString& warning = p.shown[0].text;
    EXPECT_TRUE(warning.contains("back\\slash.htm (its name holds a backslash)")) << warning.toStdString();
    EXPECT_TRUE(warning.contains("(its name is not UTF-8)")) << warning.toStdString();
    if (!canStillRead) {
        EXPECT_TRUE(warning.contains(r + "/locked (the folder cannot be read)")) << warning.toStdString();
    }

    // The same tree read back from its lines (a project file) knows the empty dotted folder too.
    FileTree back(l);
    // learnFolders is called before the checks so the dotted names are treated as folders, as they
    // were after the scan.
    back.learnFolders(dir);
    EXPECT_FALSE(back.isFile(emptyD));
    EXPECT_FALSE(back.isFile(searchD));
    EXPECT_EQ(back.entryPath(searchD + 1, dir), dir + "search.d\\page.htm");
}

// logo.gif appears three times (once as Logo.gif) and x.png twice, yet each name brings a single
// question 194.
TEST(FileTree, DuplicateNamesAreReportedOncePerName) {
    qltest::QtTempDir tmp;
    const QString r = tmp.path();
    for (const char* f : {"index.htm", "a/logo.gif", "b/logo.gif", "c/Logo.gif", "a/x.png", "b/x.png"})
        qltest::writeFile(r, f, "x");
    RecordingPrompter p;
    FileTree t;
    t.scan(qltest::driveFolder(r), kDefaultFileFilter, &p);
    ASSERT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.shown[0].id, 194);
    EXPECT_TRUE(p.shown[0].question);
    EXPECT_TRUE(p.shown[0].text.startsWith("QL can't make a publication with duplicate file names. File "));
    // Only "ogo.gif" is matched, so either spelling may be the one reported.
    EXPECT_TRUE(p.shown[0].text.contains("ogo.gif is duplicated (in different directories)."));
    EXPECT_TRUE(p.shown[1].text.contains(" x.png is duplicated"));

    // Answering no to the first question ends the check, so only one question is shown.
    RecordingPrompter stop; // "No" ends the check
    stop.answer = [](int, const QString&) { return false; };
    t.scan(qltest::driveFolder(r), kDefaultFileFilter, &stop);
    EXPECT_EQ(stop.shown.size(), 1u);
}

TEST(FileTree, NamesDifferingOnlyInCaseAreDuplicates) {
    // Both become the member file name "logo.gif", which the viewer cannot tell apart.
    qltest::QtTempDir tmp;
    for (const char* f : {"index.htm", "a/Logo.gif", "b/logo.GIF"}) qltest::writeFile(tmp.path(), f, "x");
    RecordingPrompter p;
    FileTree t;
    t.scan(qltest::driveFolder(tmp.path()), kDefaultFileFilter, &p);
    EXPECT_EQ(p.ids(), std::vector<int>{194});
}

// Scanning a foreign drive or a folder that does not exist leaves an empty tree, dropping the
// lines held before.
TEST(FileTree, MissingFolderGivesAnEmptyTree) {
    FileTree t({"x.htm"});
    t.scan("c:\\nowhere\\", kDefaultFileFilter, nullptr);
    EXPECT_TRUE(t.lines().isEmpty());
    t.scan("z:\\no\\such\\folder\\", kDefaultFileFilter, nullptr);
    EXPECT_EQ(t.leafCount(), 0);
}

// Paths inside the publication folder are added relative to it and lowercased. A repeat brings
// message 14 and a path outside the folder brings message 18. c.htm, which follows the outside
// path, is not added.
TEST(FileTree, ExclusionList) {
    QStringList list;
    RecordingPrompter p;
    addExclusions({"z:\\books\\guide\\notes\\Index.htm", "z:\\books\\guide\\a.htm",
                   "z:\\books\\guide\\a.htm", "z:\\other\\b.htm", "z:\\books\\guide\\c.htm"},
                  list, kDir, &p);
    EXPECT_EQ(list, (QStringList{"notes\\index.htm", "a.htm"}));
    ASSERT_EQ(p.ids(), (std::vector<int>{14, 18}));
    EXPECT_EQ(p.shown[0].text, "The file a.htm already is in the list!");
    EXPECT_EQ(p.shown[1].text, "This file is out of the publication directory!");
}
