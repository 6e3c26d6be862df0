// Disk-file operations: compressing files (new archive and rebuild), name handling, filterFile,
// expanding to files, folder creation, attributes and dates, failures, archive resources.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/archive/fixtures.h"
#include "platform/files.h"
#include "platform/paths.h"

using namespace ql;
using namespace qltest;

namespace {

std::vector<std::string> names(const MemberList& list) {
    std::vector<std::string> out;
    for (const auto& [n, i] : list) out.push_back(n);
    return out;
}

MemberList listOf(Archive& a, const std::string& archive) {
    MemberList l;
    a.readContents(archive, l);
    return l;
}

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// A drive-form spelling of a native path, as the authoring core holds it.
std::string dos(const std::string& native) { return platform::toDriveForm(native); }

struct Site {
    TempDir t;
    Site() {
        ::mkdir((t / "pub").c_str(), 0777);
        ::mkdir((t / "pub/img").c_str(), 0777);
        writeFile(t / "pub/Index.HTM", textBytes(4000));
        writeFile(t / "pub/page.htm", textBytes(900));
        writeFile(t / "pub/img/a.gif", randomBytes(700));
        writeFile(t / "pub/notes.txt", bytesOf("notes"));
        writeFile(t / "pub/e.txt", Bytes{});
    }
    std::string pub() const { return dos(t / "pub") + "\\"; }
};

} // namespace

TEST(CompressFiles, StoredNamesDatesAndAttributes) {
    Site s;
    Archive a = publicationArchive();
    platform::setFileDosDateTime(s.t / "pub/page.htm", 0x58A96B20);
    ::chmod((s.t / "pub/notes.txt").c_str(), 0444);
    // With targetPath the prefix goes; without it the drive goes and the path stays.
    a.setTargetPath(s.pub());
    std::vector<std::string> list = {s.pub() + "page.htm", s.t / "pub/Index.HTM", s.pub() + "img\\a.gif"};
    a.compressFiles(s.t / "a.htz", list, 2);
    EXPECT_EQ(list, (std::vector<std::string>{"page.htm", "index.htm", "img\\a.gif"}));

    a.setTargetPath("");
    std::string one = s.pub() + "notes.txt";
    a.compressFile(s.t / "b.htz", one, 0);
    EXPECT_EQ(one, s.pub().substr(2) + "notes.txt");

    MemberList l = listOf(a, s.t / "a.htz");
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].second.fileDate, 0x58A96B20u);
    EXPECT_EQ(l[0].second.attributes, platform::kAttrArchive);
    EXPECT_EQ(l[2].second.methodCode, 0); // random bytes: stored raw
    EXPECT_EQ(listOf(a, s.t / "b.htz")[0].second.attributes, platform::kAttrArchive | platform::kAttrReadOnly);
    EXPECT_EQ(get32(readFile(s.t / "a.htz"), 8), 4000u + 900u + 700u);
    EXPECT_EQ(expand(a, s.t / "a.htz", "INDEX.HTM"), textBytes(4000));
}

TEST(CompressFiles, RebuildPutsNewMembersFirstAndReplacesOldOnes) {
    Site s;
    Archive a = publicationArchive();
    a.setTargetPath(s.pub());
    std::vector<std::string> first = {s.pub() + "page.htm", s.pub() + "index.htm", s.pub() + "notes.txt"};
    a.compressFiles(s.t / "a.htz", first, 2);
    writeFile(s.t / "pub/Index.HTM", bytesOf("new index"));
    std::vector<std::string> update = {s.pub() + "INDEX.htm", s.pub() + "e.txt"};
    a.compressFiles(s.t / "a.htz", update, 2);

    const MemberList l = listOf(a, s.t / "a.htz");
    // The stored name keeps the letters it was given; the old "index.htm" is replaced all the same.
    EXPECT_EQ(names(l), (std::vector<std::string>{"INDEX.htm", "e.txt", "page.htm", "notes.txt"}));
    EXPECT_EQ(expand(a, s.t / "a.htz", "index.htm"), bytesOf("new index"));
    EXPECT_EQ(expand(a, s.t / "a.htz", "notes.txt"), bytesOf("notes"));
    EXPECT_EQ(get32(readFile(s.t / "a.htz"), 8), 9u + 0u + 900u + 5u);
    EXPECT_FALSE(exists(s.t / "a.htz.$$$"));
}

TEST(CompressFiles, FileFilterCanRenameSkipAndStop) {
    Site s;
    Archive a = publicationArchive();
    a.setTargetPath(s.pub());
    std::vector<std::string> seen;
    a.filterFile = [&](std::string& name, ProcessMode mode) {
        EXPECT_EQ(mode, ProcessMode::Compress);
        seen.push_back(name);
        if (name == "page.htm") name = "renamed.htm";
        else if (name == "notes.txt") name = "";
        else if (name == "e.txt") name = "*";
    };
    std::vector<std::string> list = {s.pub() + "page.htm", s.pub() + "notes.txt", s.pub() + "index.htm",
                                     s.pub() + "e.txt", s.pub() + "img\\a.gif", s.t / "pub/missing"};
    a.compressFiles(s.t / "a.htz", list, 2);
    // Skipped entries leave the list; after "*" the rest stays as it was.
    EXPECT_EQ(list, (std::vector<std::string>{"renamed.htm", "index.htm", s.pub() + "img\\a.gif", s.t / "pub/missing"}));
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(names(listOf(a, s.t / "a.htz")), (std::vector<std::string>{"renamed.htm", "index.htm"}));
}

TEST(CompressFiles, UnreadableSourcesAndTheArchiveItself) {
    Site s;
    Archive a = publicationArchive();
    a.setTargetPath(s.pub());
    std::vector<std::string> list = {s.pub() + "gone.htm", s.pub() + "img", s.pub() + "page.htm",
                                     "c:\\pub\\page.htm", s.t / "a.htz"};
    a.compressFiles(s.t / "a.htz", list, 2); // the programs' setting: skip silently
    EXPECT_EQ(list, (std::vector<std::string>{"page.htm"}));

    // Updating: neither the archive nor its ".$$$" successor is compressed into it.
    std::vector<std::string> again = {dos(s.t / "A.HTZ"), s.t / "a.htz.$$$", s.pub() + "notes.txt"};
    a.compressFiles(s.t / "a.htz", again, 2);
    EXPECT_EQ(again, (std::vector<std::string>{"notes.txt"}));
    EXPECT_EQ(names(listOf(a, s.t / "a.htz")), (std::vector<std::string>{"notes.txt", "page.htm"}));

    // With throwOnFileError the open error comes through and the new archive is not left half made.
    a.throwOnFileError = true;
    std::vector<std::string> bad = {s.pub() + "page.htm", s.pub() + "gone.htm"};
    EXPECT_THROW(a.compressFiles(s.t / "c.htz", bad, 2), FileError);
    EXPECT_FALSE(exists(s.t / "c.htz"));
    // ... and an existing archive is left exactly as it was, with no ".$$$" behind.
    const Bytes before = readFile(s.t / "a.htz");
    EXPECT_THROW(a.compressFiles(s.t / "a.htz", bad, 2), FileError);
    EXPECT_EQ(readFile(s.t / "a.htz"), before);
    EXPECT_FALSE(exists(s.t / "a.htz.$$$"));
}

TEST(CompressFiles, MergeEdgeCases) {
    Site s;
    Archive a = publicationArchive();
    a.setTargetPath(s.pub());
    // An old archive of 46 bytes (header + one empty-named empty member) carries nothing over.
    writeFile(s.t / "small.htz", ArchiveBuilder(0).member("", {}, 0).b);
    std::vector<std::string> list = {s.pub() + "page.htm"};
    a.compressFiles(s.t / "small.htz", list, 2);
    EXPECT_EQ(names(listOf(a, s.t / "small.htz")), (std::vector<std::string>{"page.htm"}));

    // Nothing new compressed: the old header is taken over (its method ID) with the old members.
    Archive rle = publicationArchive();
    addMember(rle, s.t / "r.htz", textBytes(100), 1, "x");
    addMember(rle, s.t / "r.htz", textBytes(50), 1, "y");
    std::vector<std::string> none;
    a.compressFiles(s.t / "r.htz", none, 2);
    const Bytes f = readFile(s.t / "r.htz");
    EXPECT_EQ(std::string(f.begin() + 5, f.begin() + 8), "RLE");
    EXPECT_EQ(get32(f, 8), 150u);
    EXPECT_EQ(names(listOf(a, s.t / "r.htz")), (std::vector<std::string>{"x", "y"}));

    // An existing file that is not an archive is reported before anything is written.
    writeFile(s.t / "bad.htz", bytesOf("this is certainly not an archive file"));
    std::vector<std::string> l2 = {s.pub() + "page.htm"};
    EXPECT_THROW(a.compressFiles(s.t / "bad.htz", l2, 2), InvalidHeader);
    EXPECT_FALSE(exists(s.t / "bad.htz.$$$"));
}

TEST(ExpandFiles, TargetsFromNamesAndTargetPath) {
    Site s;
    Archive a = publicationArchive();
    const std::string abs = s.pub().substr(2) + "out\\abs.htm"; // "\tmp\...\pub\out\abs.htm"
    addMember(a, s.t / "a.htz", bytesOf("absolute"), 2, abs);
    addMember(a, s.t / "a.htz", bytesOf("relative"), 2, "page.htm");
    addMember(a, s.t / "a.htz", bytesOf("nested"), 2, "sub\\deep\\n.htm");
    ::mkdir((s.t / "pub/out").c_str(), 0777);
    ::mkdir((s.t / "x").c_str(), 0777);

    a.setTargetPath(s.t / "x");
    std::vector<std::string> list = {"PAGE.HTM", abs, "sub\\deep\\n.htm"};
    a.expandFiles(s.t / "a.htz", &list);
    // No makeDirectories: the nested member cannot be created and is skipped.
    EXPECT_EQ(list, (std::vector<std::string>{abs, a.targetPath() + "page.htm"})); // archive order
    EXPECT_EQ(readFile(s.t / "x/page.htm"), bytesOf("relative"));
    EXPECT_EQ(readFile(s.t / "pub/out/abs.htm"), bytesOf("absolute"));

    a.makeDirectories = true;
    std::string one = "sub\\deep\\n.htm";
    a.expandFile(one, s.t / "a.htz");
    EXPECT_EQ(one, a.targetPath() + "sub\\deep\\n.htm");
    EXPECT_EQ(readFile(s.t / "x/sub/deep/n.htm"), bytesOf("nested"));

    std::string absent = "nothing.htm";
    a.expandFile(absent, s.t / "a.htz");
    EXPECT_EQ(absent, "");
    EXPECT_FALSE(exists(s.t / "x/nothing.htm"));
}

TEST(ExpandFiles, FileFilterLikeTheViewerAndStop) {
    Site s;
    Archive a = publicationArchive();
    addMember(a, s.t / "a.htz", bytesOf("font"), 2, "\\fonts\\deep\\f.ttf");
    addMember(a, s.t / "a.htz", bytesOf("skip"), 2, "skip.wav");
    addMember(a, s.t / "a.htz", bytesOf("sound"), 2, "snd\\s.wav");
    addMember(a, s.t / "a.htz", bytesOf("late"), 2, "late.wav");
    ::mkdir((s.t / "tmp").c_str(), 0777);
    a.setTargetPath(s.t / "tmp");
    a.filterFile = [&](std::string& target, ProcessMode mode) {
        EXPECT_EQ(mode, ProcessMode::Expand);
        if (target.find("skip") != std::string::npos) target = "";
        else if (target.find("late") != std::string::npos) target = "*";
        else target = a.targetPath() + platform::driveFormFileName(target); // bare file name only
    };
    std::vector<std::string> all = {"\\FONTS\\deep\\f.ttf", "skip.wav", "snd\\s.wav", "late.wav"};
    a.expandFiles(s.t / "a.htz", &all);
    EXPECT_EQ(all, (std::vector<std::string>{a.targetPath() + "f.ttf", a.targetPath() + "s.wav"}));
    EXPECT_EQ(readFile(s.t / "tmp/f.ttf"), bytesOf("font"));
    EXPECT_FALSE(exists(s.t / "tmp/late.wav"));
}

TEST(ExpandFiles, DatesAttributesAndFailures) {
    Site s;
    Archive a = publicationArchive();
    ::chmod((s.t / "pub/notes.txt").c_str(), 0444);
    platform::setFileDosDateTime(s.t / "pub/notes.txt", 0x4F2A5C10);
    a.setTargetPath(s.pub());
    std::vector<std::string> list = {s.pub() + "notes.txt", s.pub() + "page.htm"};
    a.compressFiles(s.t / "a.htz", list, 2);

    ::mkdir((s.t / "out").c_str(), 0777);
    a.setTargetPath(s.t / "out");
    a.expandFiles(s.t / "a.htz", nullptr);
    EXPECT_EQ(*platform::fileDosDateTime(s.t / "out/notes.txt"), 0x4F2A5C10u);
    EXPECT_EQ(*platform::fileAttributes(s.t / "out/notes.txt"), platform::kAttrArchive | platform::kAttrReadOnly);
    EXPECT_EQ(*platform::fileAttributes(s.t / "out/page.htm"), platform::kAttrArchive);

    // A wrong key deletes the partial file and stops (notes.txt, stored raw, is not verified).
    Archive other;
    other.key = 777;
    ::mkdir((s.t / "wrong").c_str(), 0777);
    other.setTargetPath(s.t / "wrong");
    EXPECT_THROW(other.expandFiles(s.t / "a.htz", nullptr), InvalidKey);
    EXPECT_TRUE(exists(s.t / "wrong/notes.txt"));
    EXPECT_FALSE(exists(s.t / "wrong/page.htm"));

    // A damaged member of an unlocked archive leaves the file it got to; the error comes through.
    Archive unlocked;
    addMember(unlocked, s.t / "d.htz", textBytes(3000), 2, "page.htm");
    Bytes f = readFile(s.t / "d.htz");
    f[f.size() - 3] ^= 0xFF;
    writeFile(s.t / "d.htz", f);
    ::mkdir((s.t / "damaged").c_str(), 0777);
    unlocked.setTargetPath(s.t / "damaged");
    EXPECT_THROW(unlocked.expandFiles(s.t / "d.htz", nullptr), BadChecksum);
    EXPECT_TRUE(exists(s.t / "damaged/page.htm"));

    // Targets that cannot be created: skipped, or the error with throwOnFileError.
    a.setTargetPath("c:\\elsewhere");
    std::vector<std::string> got = {"page.htm"};
    a.expandFiles(s.t / "a.htz", &got);
    EXPECT_TRUE(got.empty());
    a.throwOnFileError = true;
    EXPECT_THROW(a.expandFiles(s.t / "a.htz", nullptr), FileError);
}

TEST(Resource, LibraryResources) {
    Archive a;
    try {
        a.openResource("BOOK", "/no/such/library.so");
        ADD_FAILURE() << "no exception";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not load /no/such/library.so DLL");
    }
#ifdef QL_TEST_RESOURCE_LIBRARY
    std::unique_ptr<Stream> s = a.openResource("BOOK", QL_TEST_RESOURCE_LIBRARY);
    MemberList l;
    a.readStreamContents(*s, l);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].first, "hello.txt");
    EXPECT_EQ(s->write("x", 1), 0u); // read-only
    EXPECT_THROW(a.openResource("NOPE", QL_TEST_RESOURCE_LIBRARY), ArchiveError);
#endif
}
