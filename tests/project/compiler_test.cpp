/*
 * Drives the project compiler end to end. A Fixture builds a small publication folder and its
 * project, compile writes the archive, and the helpers read members back with the publication key.
 * A RecordingPrompter records every message id and text and answers questions through its answer
 * function, while the Observer records progress and can ask for cancellation. The tests cover
 * member order and methods, the keyword index, faults that must leave an old target intact,
 * missing files, refused filters, thread-count independence and target naming.
 */
#include "tests/support/qt_temp_dir.h"
#include "archive/archive.h"
#include "archive/replacement.h"
#include "publication/scrambling.h"
#include "authoring/project/compiler.h"
#include "tests/project/fixtures.h"
#include "tests/support/qt_files.h"
#include "authoring/project/project.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace ql;
using qltest::RecordingPrompter;

namespace {

// Filter for the fixture's project. It admits the page, the image and the text file, so all three
// become members.
const char* kFilter = "*.htm;*.html;*.gif;*.txt";

struct Member {
    std::string name;
    MemberInfo info;
};

// Lists the members of a compiled archive in stored order, reading its contents with the
// publication key. The tests check that order.
std::vector<Member> members(const QString& archive) {
    Archive a;
    a.key = kPublicationKey;
    MemberList list;
    a.readContents(archive.toStdString(), list);
    std::vector<Member> out;
    for (auto& [n, i] : list) out.push_back({n, i});
    return out;
}

// Expands one named member into memory and returns its bytes, so member contents can be compared
// with the source files.
QByteArray expand(const QString& archive, const char* member) {
    Archive a;
    a.key = kPublicationKey;
    MemoryStream s;
    a.expandToStream(archive.toStdString(), s, member);
    return QByteArray(reinterpret_cast<const char*>(s.bytes().data()),
                      static_cast<qsizetype>(s.bytes().size()));
}

// Records the progress calls and cancels on request.
struct Observer : CompileObserver {
    // statuses grows once per fileStarting call. cancelRequested compares its size with cancelAt,
    // and a cancelAt of 0 never cancels.
    std::vector<QString> statuses;
    int cancelAt = 0;
    // started_ stays -1 until started is called, which lets a test tell that compilation never
    // began.
    int started_ = -1, ended_ = 0;
    void started(int total) override { started_ = total; }
    void fileStarting(int n, int t, const QString&) override {
        statuses.push_back(compileStatusText(n, t));
    }
    bool cancelRequested() override { return cancelAt != 0 && int(statuses.size()) == cancelAt; }
    int waits = 0;
    void waiting() override { ++waits; }
    void ended() override { ++ended_; }
};

// A publication folder with index.htm, a.gif, note.txt and an empty folder; its project and a
// target archive path.
struct Fixture {
    qltest::QtTempDir tmp;
    QString root, dir, target;
    Project project;
    // Only the index page can be replaced, so tests can give it keyword meta tags. The image is
    // 5000 bytes, and the text is one 18-byte phrase repeated 50 times, 900 bytes.
    explicit Fixture(const QByteArray& indexPage = "<html><head><title>t</title></head><body>x") {
        root = tmp.path() + "/Pub";
        qltest::writeFile(root, "index.htm", indexPage);
        qltest::writeFile(root, "a.gif", QByteArray(5000, 'g'));
        qltest::writeFile(root, "note.txt", QByteArray("some text to code ").repeated(50));
        QDir(root).mkpath("empty");
        // dir is the root in drive form ending in a backslash; message texts and member names are
        // built from it.
        dir = qltest::driveFolder(root);
        project.startFromHomePage(dir + "index.htm", kFilter, nullptr);
        // A fixed order, whatever the file system lists.
        project.tree.setLines({"index.htm", "a.gif", "note.txt", "empty"});
        target = tmp.path() + "/out.htz";
    }
    // jobs sets how many threads code members. The default of 2 puts every test on the parallel
    // path.
    CompileResult compile(RecordingPrompter& p, Observer* o = nullptr, int jobs = 2) {
        CompileSettings s;
        s.jobs = jobs;
        return ql::compile(project, target, s, p, o);
    }
};

} // namespace

TEST(Compile, FullTextPublicationMembersInOrder) {
    Fixture f;
    RecordingPrompter p;
    p.answer = [](int, const QString&) { return false; };
    Observer o;
    const CompileResult r = f.compile(p, &o);
    ASSERT_EQ(r.outcome, CompileOutcome::Finished) << r.error.toStdString();
    EXPECT_FALSE(r.openViewer);
    EXPECT_FALSE(r.keywordIndex);
    // Only message 16, the success question, is shown. Answering no leaves openViewer false.
    EXPECT_EQ(p.ids(), std::vector<int>{16});
    EXPECT_EQ(p.shown[0].text,
              "Successful compilation.  Do you wish to open your publication with QLViewer to test it?");

    const auto m = members(f.target);
    // Member names are the drive-form paths without the drive letter and colon, so
    // z:\t\Pub\index.htm is stored as \t\Pub\index.htm.
    const std::string base = f.dir.mid(2).toStdString();
    ASSERT_EQ(m.size(), 4u);
    // config.ttt is first, then the files in tree order. The empty folder yields no member.
    EXPECT_EQ(m[0].name, "config.ttt");
    EXPECT_EQ(m[1].name, base + "index.htm");
    EXPECT_EQ(m[2].name, base + "a.gif");
    EXPECT_EQ(m[3].name, base + "note.txt");
    EXPECT_EQ(m[0].info.methodCode, 2);
    EXPECT_EQ(m[1].info.methodCode, 2);
    EXPECT_EQ(m[2].info.methodCode, 0);
    EXPECT_EQ(m[3].info.methodCode, 2);
    // Pages come from memory (no date, no attributes); files carry the disk file's.
    EXPECT_EQ(m[1].info.fileDate, 0u);
    EXPECT_EQ(m[1].info.attributes, 0);
    EXPECT_NE(m[2].info.fileDate, 0u);
    EXPECT_EQ(m[2].info.attributes, 0x20);
    EXPECT_EQ(expand(f.target, m[3].name.c_str()), qltest::readQtFile(f.root + "/note.txt"));

    // Status counts 1..3 of a total of 4 (the empty folder counts in the total only).
    EXPECT_EQ(o.started_, 4);
    EXPECT_EQ(o.statuses, (std::vector<QString>{"File 1 of 4\r\nPlease wait", "File 2 of 4\r\nPlease wait",
                                                "File 3 of 4\r\nPlease wait"}));
    EXPECT_EQ(o.ended_, 1);

    // config.ttt: the option list with the compression entry in front of "[FILES]", scrambled.
    QByteArray config = expand(f.target, "config.ttt");
    // The member is stored scrambled, so it must be unscrambled before it can be split into option
    // lines.
    unscrambleConfig(config);
    const OptionLines lines = splitConfigLines(config);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.back(), "[FILES]");
    EXPECT_EQ(lines[lines.size() - 3], "[COMPRESSION]");
    EXPECT_EQ(lines[lines.size() - 2], "1");
    EXPECT_EQ(QString::fromUtf8(optionValue(lines, "HOME")), f.dir.mid(2) + "index.htm");
    EXPECT_EQ(optionValue(lines, "SEARCH"), "FULL");
    // The raw bytes end with CRLF after the files header, which the split lines do not show.
    EXPECT_TRUE(config.endsWith("[FILES]\r\n"));
}

// With search set to Both, two index members follow the files. index.ttt holds the page path and
// its keywords in written order, separated by tabs. indexPal.ttt lists the keywords sorted, one
// per CRLF line.
TEST(Compile, KeywordIndexClosesTheArchive) {
    Fixture f("<html><head><META NAME=\"Keywords\" CONTENT=\"beta, Alpha\"></head><body>");
    f.project.options.search = SearchMode::Both;
    RecordingPrompter p;
    const CompileResult r = f.compile(p);
    ASSERT_EQ(r.outcome, CompileOutcome::Finished);
    EXPECT_TRUE(r.keywordIndex);
    EXPECT_TRUE(r.openViewer);
    const auto m = members(f.target);
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[4].name, "index.ttt");
    EXPECT_EQ(m[5].name, "indexPal.ttt");
    EXPECT_EQ(expand(f.target, "index.ttt"), (f.dir + "index.htm\tbeta\tAlpha").toUtf8());
    EXPECT_EQ(expand(f.target, "indexPal.ttt"), "Alpha\r\nbeta\r\n");
}

// Keyword search with no keyword in any page shows error 193 before the success question, and no
// index members are added.
TEST(Compile, NoKeywordsFoundGivesMessage193AndNoIndex) {
    Fixture f;
    f.project.options.search = SearchMode::Keyword;
    RecordingPrompter p;
    const CompileResult r = f.compile(p);
    EXPECT_EQ(r.outcome, CompileOutcome::Finished);
    EXPECT_EQ(p.ids(), (std::vector<int>{193, 16}));
    EXPECT_EQ(p.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(members(f.target).size(), 4u);
}

// A cancelled, failed or concurrent compile leaves the target as it was: absent when there was
// none, the old publication byte for byte when there was one.
TEST(Compile, CancelFailureOrASecondCompileLeaveTheTargetAsItWas) {
    // Each fault is tried with no target and over an existing file (here a copy of note.txt), so
    // both outcomes are checked.
    enum class Fault { Cancel, DiskFull, SecondCompile };
    for (const Fault fault : {Fault::Cancel, Fault::DiskFull, Fault::SecondCompile}) {
        for (const bool oldTarget : {false, true}) {
            SCOPED_TRACE(std::to_string(int(fault)) + (oldTarget ? ", over an old publication" : ", new"));
            Fixture f;
            if (oldTarget) QFile::copy(f.root + "/note.txt", f.target);
            const QByteArray old = qltest::readQtFile(f.target);
            RecordingPrompter p;
            Observer o;
            CompileResult r;
            if (fault == Fault::Cancel) {
                // Cancellation is asked for when the second file starts. Message 7 is shown and
                // ended is still called once.
                o.cancelAt = 2;
                r = f.compile(p, &o);
                EXPECT_EQ(r.outcome, CompileOutcome::Cancelled);
                EXPECT_EQ(p.ids(), std::vector<int>{7});
                EXPECT_EQ(p.shown[0].text, "Cancelled process!");
                EXPECT_EQ(o.ended_, 1);
            } else if (fault == Fault::DiskFull) {
                // Writes are limited to 3000 bytes, too few for the archive, so the compile fails
                // partway. The limit is lifted at once so later runs write freely.
                FileStream::limitWritesForTesting(3000);
                r = f.compile(p, &o);
                FileStream::limitWritesForTesting(-1);
                EXPECT_EQ(r.outcome, CompileOutcome::Failed);
            } else {
                // Holding a ReplacementFile on the same target makes the compile fail with an
                // error containing "in use".
                ReplacementFile other(f.target.toStdString()); // another compile of the same target
                r = f.compile(p, &o);
                EXPECT_EQ(r.outcome, CompileOutcome::Failed);
                EXPECT_TRUE(r.error.contains("in use")) << r.error.toStdString();
            }
            // After every fault, the target exists only if it existed before, its bytes are
            // unchanged, and no temporary replacement file is left.
            EXPECT_EQ(QFile::exists(f.target), oldTarget);
            EXPECT_EQ(qltest::readQtFile(f.target), old);
            EXPECT_FALSE(QFile::exists(QString::fromStdString(ReplacementFile::temporaryPathFor(f.target.toStdString()))));
        }
    }
}

// A missing file brings question 1: yes skips it and counts it in filesSkipped, no stops the
// compile.
TEST(Compile, MissingFileSkipOrStop) {
    {
        Fixture f;
        QFile::remove(f.root + "/a.gif");
        RecordingPrompter p;
        // Answers yes only to question 1, so the file is skipped but the viewer question is
        // declined.
        p.answer = [](int id, const QString&) { return id == 1; }; // skip it, don't open viewer
        const CompileResult r = f.compile(p);
        EXPECT_EQ(r.outcome, CompileOutcome::Finished);
        EXPECT_EQ(r.filesSkipped, 1);
        ASSERT_EQ(p.ids(), (std::vector<int>{1, 16}));
        EXPECT_EQ(p.shown[0].text, "File: " + f.dir + "a.gif not found.\rDo you want continue the compilation?");
        EXPECT_EQ(members(f.target).size(), 3u);
    }
    {
        Fixture f;
        QFile::remove(f.root + "/a.gif");
        RecordingPrompter p;
        p.answer = [](int, const QString&) { return false; };
        const CompileResult r = f.compile(p);
        EXPECT_EQ(r.outcome, CompileOutcome::StoppedMissing);
        // Stopping shows message 7 after the question.
        EXPECT_EQ(p.ids(), (std::vector<int>{1, 7}));
        // The partial archive stays: config.ttt and the page before the missing file.
        EXPECT_EQ(members(f.target).size(), 2u);
    }
}

// The publication folder in the options is on drive c:, which names nothing here. So the first
// file is reported missing, with its path written as given.
TEST(Compile, AProjectMadeOnAnotherDriveReportsItsFilesMissing) {
    Fixture f;
    f.project.options.publicationDir = "c:\\books\\guide\\";
    RecordingPrompter p;
    p.answer = [](int, const QString&) { return false; };
    EXPECT_EQ(f.compile(p).outcome, CompileOutcome::StoppedMissing);
    ASSERT_FALSE(p.shown.empty());
    EXPECT_EQ(p.shown[0].text,
              "File: c:\\books\\guide\\index.htm not found.\rDo you want continue the compilation?");
}

// A target folder that does not exist fails before started is called, and exactly one error is
// shown.
TEST(Compile, UnreachableTargetFailsBeforeAnyFile) {
    Fixture f;
    f.target = f.tmp.path() + "/no/such/folder/out.htz";
    RecordingPrompter p;
    Observer o;
    const CompileResult r = f.compile(p, &o);
    EXPECT_EQ(r.outcome, CompileOutcome::Failed);
    EXPECT_EQ(o.started_, -1);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, MessageKind::Error);
}

// A file filter that admits no file leaves a tree of folders only: refused with the filter named,
// instead of an empty publication reported as a success.
TEST(Compile, AFilterThatAdmitsNoFileIsRefused) {
    Fixture f;
    // Rescanning with *.xyz leaves only the empty folder, so the tree has entries but nothing to
    // compile.
    f.project.tree.scan(f.dir, "*.xyz", nullptr);
    ASSERT_GT(f.project.tree.entryCount(), 0); // the empty folder
    RecordingPrompter p;
    const CompileResult r = f.compile(p);
    EXPECT_EQ(r.outcome, CompileOutcome::Failed);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(p.shown[0].text.contains("\"*.xyz\"")) << p.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(f.target));
}

// The pages of a folder whose name holds a dot are compiled like any others.
TEST(Compile, PagesInAFolderNamedWithADot) {
    Fixture f;
    // search.d holds a page and empty.d holds nothing. Both are folders despite the dot, so the
    // page becomes a member under its folder path and empty.d becomes no member.
    qltest::writeFile(f.root, "search.d/found.htm", "<html>found</html>");
    QDir(f.root).mkpath("empty.d");
    f.project.tree.scan(f.dir, kFilter, nullptr);
    RecordingPrompter p;
    const CompileResult r = f.compile(p);
    ASSERT_EQ(r.outcome, CompileOutcome::Finished) << r.error.toStdString();
    EXPECT_EQ(r.filesSkipped, 0);
    std::vector<std::string> names;
    for (const auto& m : members(f.target)) names.push_back(m.name);
    const std::string base = f.dir.mid(2).toStdString();
    EXPECT_NE(std::find(names.begin(), names.end(), base + "search.d\\found.htm"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), base + "empty.d"), names.end());
}

TEST(Compile, SameBytesWhateverTheNumberOfThreads) {
    // Twelve extra pages of 0 to 4400 filler bytes with keywords k0 to k2 give the jobs enough
    // members to overlap. The archive bytes must be identical for 1, 2 and 5 jobs.
    Fixture f("<head><meta name=keywords content=one></head>");
    f.project.options.search = SearchMode::Both;
    for (int i = 0; i < 12; ++i) {
        const QString name = QString("p%1.htm").arg(i);
        qltest::writeFile(f.root, name, QByteArray("<meta name=keywords content=k") +
                                            QByteArray::number(i % 3) + "> page " +
                                            QByteArray(i * 400, char('a' + i)));
        QStringList l = f.project.tree.lines();
        l.append(name);
        f.project.tree.setLines(l);
    }
    QByteArray first;
    for (int jobs : {1, 2, 5}) {
        RecordingPrompter p;
        // The target is removed before each run, so every compile starts without an old
        // publication.
        QFile::remove(f.target);
        ASSERT_EQ(f.compile(p, nullptr, jobs).outcome, CompileOutcome::Finished);
        const QByteArray bytes = qltest::readQtFile(f.target);
        if (first.isEmpty()) first = bytes;
        EXPECT_EQ(bytes, first) << "jobs " << jobs;
    }
}

TEST(Compile, TheCallerIsCalledBackWhileALongMemberIsCoded) {
    // note.txt is replaced by 3 million pseudo-random letters from a linear congruential
    // generator. With a single job, coding it must report waiting at least once.
    Fixture f;
    QByteArray big;
    std::uint32_t x = 12345;
    for (int i = 0; i < 3'000'000; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte of the state picks the letter, which keeps the text from repeating in any
        // simple way.
        big.append(static_cast<char>('a' + (x >> 24) % 26));
    }
    qltest::writeFile(f.root, "note.txt", big);
    RecordingPrompter p;
    Observer o;
    ASSERT_EQ(f.compile(p, &o, 1).outcome, CompileOutcome::Finished);
    EXPECT_GT(o.waits, 0);
}

TEST(Compile, TargetNamesAndMethods) {
    struct Case { const char* chosen; const char* target; };
    const Case cases[] = {
        {"z:\\my docs\\my book", "z:\\my docs\\my_book.htz"},
        {"z:\\my docs\\My Book.HTZ", "z:\\my docs\\my_book.htz"},
        {"z:\\out\\book.txt", "z:\\out\\book.htz"},
        {"z:\\v1.2\\book", "z:\\v1.2\\book.htz"},
        {"z:\\v1.2\\book.x.txt", "z:\\v1.2\\book.htz"},
    };
    // Targets are lowercased, spaces become underscores, and the file name is cut at its first dot
    // before .htz is added. Dots in folder names stay.
    for (const auto& c : cases) EXPECT_EQ(compileTargetName(c.chosen), c.target) << c.chosen;

    struct M { const char* path; int method; };
    const M methods[] = {{"a.HTM", 2}, {"a.html", 2}, {"a.txt", 2}, {"a.ttf", 2}, {"a.bmp", 2},
                         {"a.gif", 0}, {"a.jpeg", 0}, {"a.wav", 0}, {"a.mid", 0}};
    for (const auto& m : methods) EXPECT_EQ(compressionMethod(m.path), m.method) << m.path;
    // Given a second argument of 2, a gif also gets method 2.
    EXPECT_EQ(compressionMethod("a.gif", 2), 2);
}
