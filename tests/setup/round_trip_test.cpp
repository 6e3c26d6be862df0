// A real publication through the real programs: compiled by qlpub, made into a multi-disk set by
// `qlpub setup`, installed by the set's own `setup` into a temporary home, and opened by the
// installed viewer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "authoring/setup/setup_set.h"
#include "tests/setup/setup_fixtures.h"
#include "tests/support/temp_dir.h"

using namespace ql::setup;
using namespace ql::setup::testing;
using qltest::TempDir;

namespace {

const QString kPrograms = QStringLiteral(QL_PROGRAM_FOLDER);

struct ProgramRun {
    int status = -1;
    QString output;
};

ProgramRun run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramRun result;
    if (!process.waitForFinished(300000))
        return result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& info : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + info.fileName();
        if (info.isDir() ? !copyTree(info.absoluteFilePath(), target)
                         : !QFile::copy(info.absoluteFilePath(), target))
            return false;
    }
    return true;
}

} // namespace

TEST(RoundTrip, MultiDiskSetOfARealPublicationInstallsAndOpens)
{
    TempDir dir;
    const QString work = QString::fromStdString(dir.path);
    const QString qlpub = kPrograms + "/qlpub";

    // The programs decide the smallest disk: make the publication big enough for three disks.
    const qint64 minimum = QFileInfo(kPrograms + "/setup").size()
        + QFileInfo(kPrograms + "/qlviewer").size() / 19 * 10;
    const qint64 diskSize = minimum + kDiskReserve;
    const QString guide = work + "/guide";
    ASSERT_TRUE(copyTree(QStringLiteral(QL_EXAMPLE_FOLDER), guide));
    // A picture is stored as it is, so the publication grows by its size.
    EXPECT_TRUE(writeQtFile(guide + "/images/large.jpg", randomBytes(diskSize + diskSize / 2, 5)));

    ProgramRun r = run(qlpub, {"new", guide + "/index.htm", work + "/guide.pub", "--title", "Garden Guide",
                        "--force"});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    r = run(qlpub, {"compile", work + "/guide.pub", work + "/guide.htz", "--force", "--on-missing",
                    "stop"});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    r = run(qlpub, {"setup", work + "/guide.htz", work + "/set", "--disk-size",
                    QString::number(diskSize)});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    ASSERT_TRUE(QFileInfo::exists(work + "/set/Disk_03/Book03.dat")) << r.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(work + "/set/Disk_01/QLVIEWER.dat"));

    // Installed by the set's own setup program into a temporary home.
    const QString home = work + "/home";
    QDir().mkpath(home);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.remove("XDG_DATA_HOME");
    r = run(work + "/set/Disk_01/setup", {"--yes"}, environment);
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    const QString installed = home + "/.local/share/quillon-html/Garden Guide";
    EXPECT_EQ(readQtFile(installed + "/guide.htz"), readQtFile(work + "/guide.htz"));
    EXPECT_EQ(readQtFile(installed + "/qlviewer"), readQtFile(kPrograms + "/qlviewer"));
    const QStringList entries = QDir(home + "/.local/share/applications").entryList(QDir::Files);
    EXPECT_EQ(entries, QStringList({"quillon-Garden_Guide-guide.desktop"}));

    // The installed viewer opens the installed publication.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Only whether the installed viewer opens the publication is asked here; the viewer's own
    // tests look after its leaks.
    const QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", asan.isEmpty() ? QStringLiteral("detect_leaks=0")
                                                      : asan + QStringLiteral(":detect_leaks=0"));
    const QString shot = work + "/shot.png";
    r = run(installed + "/qlviewer", {"--screenshot", shot, installed + "/guide.htz", "QL"},
            environment);
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    EXPECT_TRUE(readQtFile(shot).startsWith("\x89PNG")) << r.output.toStdString();

    // Wrong usage and the builder's own messages.
    r = run(qlpub, {"setup", work + "/guide.htz"});
    EXPECT_EQ(r.status, 2);
    r = run(qlpub, {"setup", work + "/guide.htz", work + "/x", "--disk-size", "1000",
                    "--viewer-only"});
    EXPECT_EQ(r.status, 2);
    for (const char* size : {"abc", "0", "-5", "99999999999"}) {
        r = run(qlpub, {"setup", work + "/guide.htz", work + "/x", "--disk-size", size});
        EXPECT_EQ(r.status, 1) << size;
        EXPECT_TRUE(r.output.contains(QStringLiteral("Invalid disk size"))
                    || r.output.contains(QStringLiteral("The minimum size is: ")))
            << r.output.toStdString();
    }
    r = run(qlpub, {"setup", work + "/guide.htz", work + "/set", "--disk-size",
                    QString::number(diskSize)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.output.contains(QStringLiteral("A folder called Disk_01 already exist")));
}
