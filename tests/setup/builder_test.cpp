// The builder run (single and multi-disk sets) and the installer that takes a set apart again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <functional>

#include "authoring/setup/setup_builder.h"
#include "installer/installer.h"
#include "platform/paths.h"
#include "tests/setup/setup_fixtures.h"
#include "tests/support/temp_dir.h"

using namespace ql::setup;
using namespace ql::setup::testing;
using qltest::TempDir;

namespace {

// Turns a native path into the drive form that the builder's publication list holds;
// SetupBuilder::nativePath maps it back, as publicationBytes does.
QString driveForm(const QString& native)
{
    return QString::fromStdString(ql::platform::toDriveForm(native.toStdString(), true));
}

// Reads the "qlviewer" member of a written viewer archive back into memory with the publication
// key, so a test can compare it byte for byte with the program file it came from.
QByteArray expandViewer(const QString& dat)
{
    ql::Archive archive;
    archive.key = ql::kPublicationKey;
    ql::MemoryStream out;
    archive.expandToStream(dat.toStdString(), out, "qlviewer");
    return QByteArray(reinterpret_cast<const char*>(out.bytes().data()), qsizetype(out.bytes().size()));
}

// A folder with fake program files, publications and an output folder.
struct Workshop {
    TempDir dir;
    QString programs = QString::fromStdString(dir / "programs");
    QString out = QString::fromStdString(dir / "out");
    QByteArray viewer = randomBytes(1900, 11); // estimated at 1000 bytes compressed
    QByteArray setupProgram = randomBytes(500, 12);
    RecordingReporter reporter;
    // Declared after programs and reporter because it is built from both, and members are
    // initialised in the order they are declared.
    SetupBuilder builder{programs, reporter};

    Workshop()
    {
        QDir().mkpath(programs);
        QDir().mkpath(out);
        EXPECT_TRUE(writeQtFile(programs + "/qlviewer", viewer));
        EXPECT_TRUE(writeQtFile(programs + "/setup", setupProgram));
        // builderState() returns something assignable; setting it to a fresh BuilderState gives
        // each Workshop the same starting point, even when one test builds two Workshops one after
        // the other.
        builderState() = BuilderState();
    }
    // A publication of about `padding` bytes, listed in drive form as the window lists it.
    QString add(const QString& name, const QByteArray& title, qint64 padding, unsigned seed = 1)
    {
        const QString path = QString::fromStdString(dir / name.toStdString());
        makePublication(path, title, padding, seed);
        // The entry is in drive form, so publicationBytes has to map it back with nativePath
        // before it can look at the file.
        builder.publications << driveForm(path);
        return path;
    }
    // Sums the on-disk sizes of every list entry; an archive listed twice counts twice, and a file
    // that is gone adds nothing because QFileInfo reports size 0 for it.
    qint64 publicationBytes() const
    {
        qint64 total = 0;
        for (const QString& p : builder.publications)
            total += QFileInfo(SetupBuilder::nativePath(p)).size();
        return total;
    }
    // Always runs sizes first and then the readiness check; when the check fails, write is never
    // called and the result is NotStarted, so the out folder is left as it was.
    WriteOutcome run()
    {
        builder.sizes();
        return builder.readyToWrite() ? builder.write(out) : WriteOutcome::NotStarted;
    }
};

// A scripted console: each text given to say and each question or prompt is recorded, confirm
// always returns answer, and askFolder hands out the queued folders one at a time.
class MemoryConsole : public ql::installer::Console {
public:
    QStringList said;
    bool answer = true;
    QStringList folders; // answers to askFolder, in order
    QStringList asked;
    void say(const QString& text) override { said << text; }
    bool confirm(const QString& question) override
    {
        asked << question;
        return answer;
    }
    QString askFolder(const QString& prompt) override
    {
        asked << prompt;
        // Once the queue is used up, every further prompt gets an empty string.
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
};

// Everything under a data folder, relative, sorted.
QStringList listTree(const QString& root)
{
    QStringList files;
    // Held in a std::function so that the lambda can call itself for each subfolder.
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        for (const QFileInfo& info :
             QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                        QDir::Name)) {
            // Paths are relative to root, and a folder comes before its contents, so
            // "applications" is listed before "applications/...". Hidden entries are included, so
            // an empty result means nothing at all was written.
            files << QDir(root).relativeFilePath(info.absoluteFilePath());
            if (info.isDir())
                walk(info.absoluteFilePath());
        }
    };
    walk(root);
    return files;
}

} // namespace

TEST(Builder, SingleSetCopiesProgramsAndPublications)
{
    Workshop w;
    const QString a = w.add("Guide.htz", "Garden Guide", 3000);
    const SizeReport sizes = w.builder.sizes();
    // The setup program counts in full (500), and the 1900-byte viewer is estimated at 1900 div 19
    // * 10 = 1000 bytes compressed, which makes 1500 before any publication.
    EXPECT_EQ(sizes.minimum, 500 + 1000);
    EXPECT_EQ(sizes.total, QFileInfo(a).size() + 1500);
    EXPECT_EQ(w.run(), WriteOutcome::Completed);
    EXPECT_EQ(w.reporter.last(), QStringLiteral("The process successfully completed!"));
    // There is one step per file, in this order, and the publication is copied under its name in
    // lower case.
    EXPECT_EQ(w.reporter.steps, QStringList({"Copying setup", "Compressing qlviewer",
                                             "Copying guide.htz"}));
    EXPECT_EQ(readQtFile(w.out + "/setup"), w.setupProgram);
    EXPECT_TRUE(QFileInfo(w.out + "/setup").isExecutable());
    EXPECT_EQ(expandViewer(w.out + "/QLVIEWER.dat"), w.viewer);
    EXPECT_EQ(readQtFile(w.out + "/guide.htz"), readQtFile(a)); // listed in lower case
    // A single set puts its publications beside the programs and writes no description file.
    EXPECT_FALSE(QFileInfo::exists(w.out + "/Book.ini"));

    // A second run updates the compressed viewer in place: its member is replaced.
    w.viewer = randomBytes(2500, 99);
    EXPECT_TRUE(writeQtFile(w.programs + "/qlviewer", w.viewer));
    EXPECT_EQ(w.run(), WriteOutcome::Completed);
    EXPECT_EQ(expandViewer(w.out + "/QLVIEWER.dat"), w.viewer);

    // Only the viewer, uncompressed.
    Workshop v;
    v.add("a.htz", "A", 100);
    v.builder.choices.includeSetupProgram = false;
    // With the setup program left out, the content rule turns compression off and keeps a single
    // set, so the viewer is copied as a plain qlviewer file and no setup file appears.
    applyContentRule(v.builder.choices);
    EXPECT_EQ(v.run(), WriteOutcome::Completed);
    EXPECT_EQ(listTree(v.out), QStringList({"a.htz", "qlviewer"}));
    EXPECT_EQ(readQtFile(v.out + "/qlviewer"), v.viewer);
}

TEST(Builder, TotalOfExactlyTheUsableSizeStaysOneSet)
{
    Workshop w;
    w.add("a.htz", "A", 5000);
    w.builder.choices.severalDisks = true;
    // The programs add 500 + 1000 = 1500 bytes to the publication's size on disk.
    const qint64 total = w.publicationBytes() + 1500;
    // The disk size is the total plus the reserve, so the usable bytes equal the total exactly and
    // everything still fits on one disk. The " bytes" suffix is written the way the disk-size list
    // entries are.
    w.builder.choices.diskSizeText = QString::number(total + kDiskReserve) + " bytes";
    EXPECT_EQ(w.run(), WriteOutcome::Completed);
    EXPECT_FALSE(QFileInfo::exists(w.out + "/Disk_01"));
    EXPECT_TRUE(QFileInfo::exists(w.out + "/a.htz"));

    // One byte less and the set is split.
    Workshop s;
    s.add("a.htz", "A", 5000);
    s.builder.choices.severalDisks = true;
    // One byte short: the run must split, which puts the description and the first piece in
    // Disk_01 and leaves no publication at the top of out.
    s.builder.choices.diskSizeText = QString::number(total + kDiskReserve - 1);
    EXPECT_EQ(s.run(), WriteOutcome::Completed);
    EXPECT_TRUE(QFileInfo::exists(s.out + "/Disk_01/Book.ini"));
    EXPECT_TRUE(QFileInfo::exists(s.out + "/Disk_01/Book01.dat"));
    EXPECT_FALSE(QFileInfo::exists(s.out + "/a.htz"));
}

TEST(Builder, ChecksBeforeWritingLeaveNothingBehind)
{
    {
        Workshop w; // empty list
        EXPECT_EQ(w.run(), WriteOutcome::NotStarted);
        EXPECT_EQ(w.reporter.last(), QStringLiteral("Your publication list is empty."));
    }
    // "abc" and "99999999999" are not read as numbers, "0" and "-5" leave no usable bytes, and
    // "2000" leaves 1000 usable bytes, below the 1500 the programs need. Each must be refused with
    // an error before anything is written.
    for (const char* text : {"abc", "99999999999", "0", "-5", "2000"}) {
        SCOPED_TRACE(text);
        Workshop w;
        w.add("a.htz", "A", 100);
        w.builder.choices.severalDisks = true;
        w.builder.choices.diskSizeText = QString::fromLatin1(text);
        EXPECT_EQ(w.run(), WriteOutcome::NotStarted);
        ASSERT_FALSE(w.reporter.messages.isEmpty());
        EXPECT_EQ(w.reporter.messages.last().first, ql::MessageKind::Error);
        EXPECT_TRUE(listTree(w.out).isEmpty());
    }
    {
        // A single set ignores the disk size's minimum (the programs alone exceed a diskette).
        Workshop w;
        w.add("a.htz", "A", 100);
        w.builder.choices.diskSizeText = QStringLiteral("2000");
        EXPECT_EQ(w.run(), WriteOutcome::Completed);
    }
    {
        Workshop w;
        w.add("a.htz", "A", 20000);
        w.builder.choices.severalDisks = true;
        w.builder.choices.diskSizeText = QStringLiteral("12000");
        // A Disk_01 already in out blocks a multi-disk run, and after the refusal that folder is
        // the only entry.
        QDir().mkdir(w.out + "/Disk_01");
        EXPECT_EQ(w.run(), WriteOutcome::NotStarted);
        EXPECT_EQ(w.reporter.last(),
                  QStringLiteral("A folder called Disk_01 already exist. Please delete it before "
                                 "make your set of installation disks."));
        EXPECT_EQ(listTree(w.out), QStringList({"Disk_01"}));
    }
}

TEST(Builder, MissingProgramsAreReportedAndTheRestIsWritten)
{
    Workshop w;
    // With both programs gone, each is reported as not found, setup first, while the publication
    // is still copied; the outcome is Failed, not NotStarted.
    QFile::remove(w.programs + "/qlviewer");
    QFile::remove(w.programs + "/setup");
    w.add("a.htz", "A", 100);
    EXPECT_EQ(w.run(), WriteOutcome::Failed);
    QStringList texts;
    for (const auto& m : w.reporter.messages)
        texts << m.second;
    EXPECT_EQ(texts, QStringList({"File: " + w.programs + "/setup\r not found.",
                                  "File: " + w.programs + "/qlviewer\r not found.",
                                  "The process finished. But some files could not be copied!"}));
    EXPECT_EQ(listTree(w.out), QStringList({"a.htz"}));
}

TEST(Builder, CancelKeepsWhatWasWritten)
{
    Workshop w;
    w.add("a.htz", "A", 100);
    // The reporter asks to cancel on its second step, which by the step order above is the viewer
    // compression. Only the setup file, which was already copied, stays, and no part of
    // QLVIEWER.dat is left.
    w.reporter.cancelAt = 2; // while compressing the viewer
    EXPECT_EQ(w.run(), WriteOutcome::Cancelled);
    EXPECT_EQ(w.reporter.last(), QStringLiteral("Cancelled process!"));
    EXPECT_EQ(listTree(w.out), QStringList({"setup"}));
}

TEST(Builder, UnwritableFolderLeavesNoPartialFiles)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    Workshop w;
    w.add("a.htz", "A", 100);
    // Read and search only, so no file can be created in out; write permission is given back
    // before the folder is listed.
    QFile::setPermissions(w.out, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(w.run(), WriteOutcome::Failed);
    QFile::setPermissions(w.out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(listTree(w.out).isEmpty());
}

// ---- multi-disk sets and the installer ----

namespace {

// A set of three publications (the second untitled, the third the first again) over several
// disks of a small size.
struct MultiDiskSet : Workshop {
    // Source paths in list order; the third is the first again, matching the repeated list entry.
    QStringList sources;
    MultiDiskSet()
    {
        sources << add("guide.htz", "Garden Guide", 30000, 1);
        sources << add("notes.htz", "", 20000, 2);
        // The same drive form is listed twice, so one archive appears twice in the set.
        builder.publications << builder.publications.first();
        sources << sources.first();
        builder.choices.severalDisks = true;
        // Several disks bring back the setup program and the compressed viewer, whatever was
        // chosen before.
        applyMediaRule(builder.choices);
        builder.choices.diskSizeText = QStringLiteral("20000 bytes");
    }
    QString diskOne() const { return out + "/Disk_01"; }
    // Counts disk folders upwards from Disk_01, which is taken to exist, and stops at the first
    // number whose folder is absent.
    int disks() const
    {
        int n = 1;
        while (QFileInfo::exists(out + u'/' + diskFolderName(n + 1)))
            ++n;
        return n;
    }
};

} // namespace

TEST(MultiDisk, SetDescribesEveryPublicationAndInstallsByteIdentical)
{
    MultiDiskSet set;
    ASSERT_EQ(set.run(), WriteOutcome::Completed) << set.reporter.last().toStdString();
    const auto book = parseBookIni(readQtFile(set.diskOne() + "/Book.ini"));
    ASSERT_TRUE(book.has_value());
    // There is one entry per list entry, so the archive listed twice gives two entries.
    ASSERT_EQ(book->entries.size(), 3);
    EXPECT_EQ(book->header.title, QByteArray("Garden Guide"));
    // The header comes from the first publication's setup values as makePublication wrote them.
    EXPECT_EQ(book->header.path, QByteArray("c:\\books\\garden"));
    // The second publication has an empty title, so it is numbered Untitled1.
    EXPECT_EQ(book->entries.at(1).title, QByteArray("Untitled1"));
    EXPECT_EQ(book->entries.at(2).fileName, QByteArray("guide.htz"));
    // The repeated archive counts twice: twice the guide plus the notes.
    EXPECT_EQ(book->totalSize(), QFileInfo(set.sources.at(0)).size() * 2
                                     + QFileInfo(set.sources.at(1)).size());
    // More than 80000 bytes of archives on 20000-byte disks need at least four disks.
    EXPECT_GE(set.disks(), 4);

    TempDir home;
    MemoryConsole console;
    ql::installer::InstallRequest request{set.diskOne(), QString::fromStdString(home.path), false};
    const auto result = ql::installer::install(request, console);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(console.said.contains(QStringLiteral("Welcome")));
    EXPECT_EQ(result.installFolder, QString::fromStdString(home / "quillon-html/garden"));
    // Each installed archive must be byte-identical to its source, so the pieces spread over the
    // disks were joined back in order.
    EXPECT_EQ(readQtFile(result.installFolder + "/guide.htz"), readQtFile(set.sources.at(0)));
    EXPECT_EQ(readQtFile(result.installFolder + "/notes.htz"), readQtFile(set.sources.at(1)));
    EXPECT_EQ(readQtFile(result.installFolder + "/qlviewer"), set.viewer);
    EXPECT_TRUE(QFileInfo(result.installFolder + "/qlviewer").isExecutable());
    // The same archive twice is installed once.
    EXPECT_EQ(listTree(result.installFolder), QStringList({"guide.htz", "notes.htz", "qlviewer"}));
    // There is one desktop entry per distinct archive; the one at index 1 is for the untitled
    // notes.
    ASSERT_EQ(result.desktopEntries.size(), 2);
    const QString entry = QString::fromUtf8(readQtFile(result.desktopEntries.at(1)));
    EXPECT_TRUE(entry.contains(QStringLiteral("Name=Untitled1\n")));
    // The Exec line quotes the viewer path and the publication path and ends with the QL argument.
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"") + result.installFolder
                               + QStringLiteral("/qlviewer\" \"") + result.installFolder
                               + QStringLiteral("/notes.htz\" QL\n")));

    // Again: the earlier installation is replaced after a question.
    const auto again = ql::installer::install(request, console);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_TRUE(console.asked.last().contains(QStringLiteral("Replace")));
    EXPECT_EQ(listTree(QString::fromStdString(home.path)),
              QStringList({"applications", "applications/quillon-garden-guide.desktop",
                           "applications/quillon-garden-notes.desktop", "quillon-html",
                           "quillon-html/garden", "quillon-html/garden/guide.htz",
                           "quillon-html/garden/notes.htz", "quillon-html/garden/qlviewer"}));
}

TEST(MultiDisk, DamagedSetsInstallNothing)
{
    // Each case damages a freshly built set in one way and names the error it expects;
    // alternatives are separated by '|'.
    struct Case {
        const char* name;
        std::function<void(const MultiDiskSet&)> damage;
        const char* error;
    };
    // Path of the piece on one disk, e.g. disk 2 gives Disk_02/Book02.dat.
    const auto piece = [](const MultiDiskSet& s, int disk) {
        return s.out + u'/' + diskFolderName(disk) + u'/' + pieceFileName(disk);
    };
    const Case cases[] = {
        {"truncated piece",
         [&](const MultiDiskSet& s) { QFile(piece(s, 2)).resize(QFileInfo(piece(s, 2)).size() - 10); },
         // Stored members carry no checksum: the shift may show only at the end of the set.
         "damaged|hold less"},
        {"pieces swapped",
         [&](const MultiDiskSet& s) {
             const QByteArray two = readQtFile(piece(s, 2));
             EXPECT_TRUE(writeQtFile(piece(s, 2), readQtFile(piece(s, 3))));
             EXPECT_TRUE(writeQtFile(piece(s, 3), two));
         },
         "damaged"},
        {"bytes past the end",
         [&](const MultiDiskSet& s) {
             // The last disk is found by counting folders, so "extra" lands after the set's final
             // byte.
             QFile last(piece(s, s.disks()));
             last.open(QIODevice::Append);
             last.write("extra");
         },
         "holds more bytes"},
        {"missing disk",
         [&](const MultiDiskSet& s) { QDir(s.out + "/Disk_03").removeRecursively(); },
         "Missing piece Book03.dat"},
        {"name outside the set",
         [&](const MultiDiskSet& s) {
             QByteArray ini = readQtFile(s.diskOne() + "/Book.ini");
             // Turns the notes entry into a path that climbs out of the install folder.
             ini.replace("notes.htz", "../../notes.htz");
             EXPECT_TRUE(writeQtFile(s.diskOne() + "/Book.ini", ini));
         },
         "not a plain file name"},
        {"size larger than the pieces",
         [&](const MultiDiskSet& s) {
             auto book = parseBookIni(readQtFile(s.diskOne() + "/Book.ini"));
             // Raises the last entry's size by 100, more than the pieces hold.
             book->entries.last().size += 100;
             EXPECT_TRUE(writeQtFile(s.diskOne() + "/Book.ini", formatBookIni(*book)));
         },
         "hold less"},
        {"truncated description",
         [&](const MultiDiskSet& s) {
             // Cutting 3 bytes leaves the final line without its CR LF.
             QFile(s.diskOne() + "/Book.ini").resize(QFileInfo(s.diskOne() + "/Book.ini").size() - 3);
         },
         "truncated"},
        {"damaged viewer",
         [&](const MultiDiskSet& s) { QFile(s.diskOne() + "/QLVIEWER.dat").resize(40); },
         "QLVIEWER.dat is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MultiDiskSet set;
        ASSERT_EQ(set.run(), WriteOutcome::Completed);
        c.damage(set);
        TempDir home;
        MemoryConsole console;
        const auto result = ql::installer::install(
            {set.diskOne(), QString::fromStdString(home.path), true}, console);
        EXPECT_FALSE(result.ok);
        bool named = false;
        // Passes when the error holds any one of the listed parts.
        for (const QString& part : QString::fromLatin1(c.error).split(u'|'))
            named = named || result.error.contains(part);
        EXPECT_TRUE(named) << result.error.toStdString();
        // Every damage must be found before anything is written: home stays empty, and if it does
        // not, its listing is printed.
        EXPECT_TRUE(listTree(QString::fromStdString(home.path)).isEmpty())
            << listTree(QString::fromStdString(home.path)).join(u' ').toStdString();
    }
}

TEST(MultiDisk, AsksForADiskFolderThatIsNotBesideTheFirst)
{
    MultiDiskSet set;
    ASSERT_EQ(set.run(), WriteOutcome::Completed);
    TempDir elsewhere;
    const QString moved = QString::fromStdString(elsewhere / "third");
    // Disk_03 is moved out of the set, so the installer cannot find it beside Disk_01 and has to
    // ask for it.
    ASSERT_TRUE(QDir().rename(set.out + "/Disk_03", moved));
    TempDir home;
    MemoryConsole console;
    // The first answer names a folder that was never made. The install still succeeds with the
    // second answer, so a wrong answer does not end it.
    console.folders << QString::fromStdString(elsewhere / "wrong") << moved;
    const auto result = ql::installer::install(
        {set.diskOne(), QString::fromStdString(home.path), false}, console);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(readQtFile(result.installFolder + "/notes.htz"), readQtFile(set.sources.at(1)));

    // Saying no installs nothing.
    TempDir home2;
    console.answer = false;
    // The first install used up the queued answers, so the moved folder is queued again.
    console.folders << moved;
    const auto declined = ql::installer::install(
        {set.diskOne(), QString::fromStdString(home2.path), false}, console);
    // With confirm answering no, the result is marked declined and nothing is written to home2.
    EXPECT_TRUE(declined.declined);
    EXPECT_TRUE(listTree(QString::fromStdString(home2.path)).isEmpty());
}

TEST(Installer, ExecArgumentsAndNames)
{
    using ql::installer::execArgument;
    // The argument is wrapped in double quotes. Each ", $ and ` gets a backslash and each
    // backslash is doubled, then every backslash is doubled once more, so a"b becomes "a\\"b"; a %
    // is doubled.
    EXPECT_EQ(execArgument("/a b/c"), QStringLiteral("\"/a b/c\""));
    EXPECT_EQ(execArgument("a\"b"), QStringLiteral("\"a\\\\\"b\""));
    EXPECT_EQ(execArgument("a$b`c"), QStringLiteral("\"a\\\\$b\\\\`c\""));
    EXPECT_EQ(execArgument("a\\b"), QStringLiteral("\"a\\\\\\\\b\""));
    EXPECT_EQ(execArgument("100%"), QStringLiteral("\"100%%\""));
    using ql::installer::safeName;
    EXPECT_EQ(safeName("Garden Guide", "x"), QStringLiteral("Garden Guide"));
    EXPECT_EQ(safeName("../..", "x"), QStringLiteral("_.."));
    EXPECT_EQ(safeName("..", "x"), QStringLiteral("x"));
    EXPECT_EQ(safeName("a/b\\c", "x"), QStringLiteral("a_b_c"));
    EXPECT_EQ(safeName("", "x"), QStringLiteral("x"));
}
