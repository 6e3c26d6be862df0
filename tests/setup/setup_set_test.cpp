// The setup set's plain rules: disk-size check, sizes, number display, choice rules, the
// description file and the split.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "authoring/setup/setup_set.h"
#include "tests/setup/setup_fixtures.h"
#include "tests/support/temp_dir.h"

using namespace ql::setup;
using namespace ql::setup::testing;
using qltest::TempDir;

namespace {

// Turns the std::string paths that TempDir gives into QString.
QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TEST(DiskSize, TextsAreReadLikeTheDiskSizeBox)
{
    // One disk-size text and the minimum it must meet; messageId is 0 on success, 199 when the
    // text is not a number and 200 when the size is too small.
    struct Case {
        const char* text;
        qint64 minimum;
        bool ok;
        int messageId;
        qint64 usable; // -1: not a number
    };
    // In every numeric row, usable is the size less 1000, e.g. 1457664 gives 1456664. Text after
    // the number and a space is ignored, and surrounding spaces or a leading + are allowed, but
    // letters, hex, other signs or a bare sign are not numbers. 2147483647 is still read, while
    // 99999999999 is not.
    const Case cases[] = {
        {"1457664 bytes 3.5\"", 0, true, 0, 1456664},
        {"1213952 bytes 5 1/4\"", 0, true, 0, 1212952},
        {"   20000   ", 0, true, 0, 19000},
        {"+20000", 0, true, 0, 19000},
        {"5000", 4000, true, 0, 4000}, // exactly the minimum
        {"5000", 4001, false, 200, 4000},
        {"0", 0, false, 200, -1000},
        {"-5", 0, false, 200, -1005},
        {"1000", -50, false, 200, 0}, // nothing could be split with no usable byte
        {"2147483647", 0, true, 0, 2147482647},
        {"99999999999", 0, false, 199, -1},
        {"abc", 0, false, 199, -1},
        {"12a", 0, false, 199, -1},
        {"0x100", 0, false, 199, -1},
        {"$100", 0, false, 199, -1},
        {"", 0, false, 199, -1},
        {"-", 0, false, 199, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DiskSizeCheck check = checkDiskSize(QString::fromUtf8(c.text), c.minimum);
        EXPECT_EQ(check.ok, c.ok);
        EXPECT_EQ(check.messageId, c.messageId);
        // A usable of -1 marks a text that is not read as a number: there is no usable value, and
        // the message is Invalid disk size.
        if (c.usable == -1) {
            EXPECT_FALSE(check.usable.has_value());
            EXPECT_EQ(check.message, QStringLiteral("Invalid disk size"));
        } else {
            EXPECT_EQ(check.usable.value_or(-99), c.usable);
        }
        // The too-small message names the minimum plus 20000, e.g. 24001 for a minimum of 4001.
        if (c.messageId == 200) {
            EXPECT_EQ(check.message,
                      QStringLiteral("You can't specify a disk size than smaller. The minimum size is: ")
                          + QString::number(c.minimum + 20000));
        }
    }
}

// A dot goes between each group of three digits counted from the right, and a minus sign stays in
// front, so -1234 gives -1.234.
TEST(Sizes, NumbersAreGroupedInThrees)
{
    const QPair<qint64, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {1457664, "1.457.664"},
        {123456789012, "123.456.789.012"}, {-1, "-1"}, {-1234, "-1.234"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(groupedNumber(value), QString::fromLatin1(text)) << value;
}

TEST(Sizes, MinimumTotalAndDisks)
{
    SetupChoices choices;
    // Compressed viewer: 1900 div 19 * 10 = 1000; the setup program counts in full.
    SizeReport r = computeSizes({100, 200}, 500, 1900, choices, 700);
    EXPECT_EQ(r.publications, 300);
    EXPECT_EQ(r.minimum, 1500);
    EXPECT_EQ(r.total, 1800);
    EXPECT_EQ(r.disks, 0); // a single set counts no disks
    EXPECT_EQ(r.publicationsLine, QStringLiteral("Size of your publication/s: 300"));
    EXPECT_EQ(r.totalLine, QStringLiteral("Total size: 1.800"));

    choices.severalDisks = true;
    r = computeSizes({100, 200}, 500, 1900, choices, 700);
    // At 700 usable bytes per disk, 1800 bytes need three disks (700 + 700 + 400), and the total
    // line names them.
    EXPECT_EQ(r.disks, 3);
    EXPECT_EQ(r.totalLine, QStringLiteral("Total size: 1.800. Disquettes: 3"));
    r = computeSizes({100, 200}, 500, 1900, choices, 1800);
    EXPECT_EQ(r.disks, 1); // exactly one disk's worth
    // A usable size below zero counts no disks, and the line drops the disk count.
    r = computeSizes({100, 200}, 500, 1900, choices, -5);
    EXPECT_EQ(r.disks, 0);
    EXPECT_EQ(r.totalLine, QStringLiteral("Total size: 1.800"));

    // The integer division comes first: 1899 div 19 = 99.
    EXPECT_EQ(computeSizes({}, 0, 1899, choices, 0).minimum, 990);
    // Only the viewer, uncompressed; missing files count -1 each.
    choices = SetupChoices();
    choices.includeSetupProgram = false;
    choices.compressViewer = false;
    // Each -1 is a missing file. The publications add to -1 + 10 = 9; the minimum is the
    // uncompressed viewer's -1 alone, because the setup program is left out; and the total is 9 +
    // -1 = 8.
    r = computeSizes({-1, 10}, 500, -1, choices, 0);
    EXPECT_EQ(r.publications, 9);
    EXPECT_EQ(r.minimum, -1);
    EXPECT_EQ(r.total, 8);
}

TEST(Choices, RulesBetweenContentViewerFormAndMedia)
{
    SetupChoices c;
    EXPECT_TRUE(viewerFormEnabled(c));
    c.severalDisks = true;
    c.compressViewer = false;
    c.includeSetupProgram = false;
    applyMediaRule(c); // several disks: setup program and compressed viewer
    EXPECT_TRUE(c.includeSetupProgram);
    EXPECT_TRUE(c.compressViewer);
    // Once several disks are chosen, the viewer form can no longer be changed.
    EXPECT_FALSE(viewerFormEnabled(c));

    c.includeSetupProgram = false;
    applyContentRule(c); // only the viewer: single set, uncompressed
    EXPECT_FALSE(c.severalDisks);
    EXPECT_FALSE(c.compressViewer);
    // Without the setup program the form stays locked as well.
    EXPECT_FALSE(viewerFormEnabled(c));

    c.includeSetupProgram = true;
    applyContentRule(c);
    EXPECT_FALSE(c.compressViewer); // left as it was
    // With the setup program and a single set the form is open again.
    EXPECT_TRUE(viewerFormEnabled(c));
    // The first list entry is the 3.5" size, which the disk-size table reads as 1456664 usable
    // bytes.
    EXPECT_EQ(diskSizeEntries().first(), QStringLiteral("1457664 bytes 3.5\""));
}

TEST(BookIni, WrittenWithUntitledNumbersAndReadBack)
{
    BookDescription book;
    book.header.group = "Books";
    book.header.icon = "Garden";
    book.header.path = "c:\\books\\garden";
    book.header.speech = "Welcome";
    book.header.title = "Garden Guide";
    book.header.language = "EN";
    book.entries = {{"guide.htz", 9853, "Garden Guide"}, {"notes.htz", 12, ""},
                    {"guide.htz", 9853, "Garden Guide"}};
    // The six header lines come in the order group, icon, path, speech, title, language, then
    // three lines per entry (file name, size, title), each ended by CR LF. An empty title is
    // written as Untitled1, and a repeated entry is written again in full.
    const QByteArray text = formatBookIni(book);
    EXPECT_EQ(text, QByteArray("Books\r\nGarden\r\nc:\\books\\garden\r\nWelcome\r\nGarden Guide\r\nEN\r\n"
                               "guide.htz\r\n9853\r\nGarden Guide\r\n"
                               "notes.htz\r\n12\r\nUntitled1\r\n"
                               "guide.htz\r\n9853\r\nGarden Guide\r\n"));
    const auto back = parseBookIni(text);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->entries.size(), 3);
    // Reading the text back gives the numbered title, not the empty one.
    EXPECT_EQ(back->entries.at(1).title, QByteArray("Untitled1"));
    EXPECT_EQ(back->header.path, book.header.path);
    EXPECT_EQ(back->totalSize(), 9853 + 12 + 9853);
    // Folder and piece numbers have at least two digits, padded with a zero; larger numbers keep
    // all their digits.
    EXPECT_EQ(diskFolderName(1), QStringLiteral("Disk_01"));
    EXPECT_EQ(diskFolderName(10), QStringLiteral("Disk_10"));
    EXPECT_EQ(pieceFileName(9), QStringLiteral("Book09.dat"));
    EXPECT_EQ(pieceFileName(123), QStringLiteral("Book123.dat"));
}

TEST(BookIni, DamagedDescriptionsAreRefused)
{
    // A valid six-line header; each case adds a damaged entry part to it, or drops it.
    const QByteArray head("g\r\ni\r\np\r\ns\r\nt\r\nEN\r\n");
    // "truncated" means a last line without its end or an empty text, and "lines" means an
    // incomplete entry or no entry at all. A bare LF is refused as not CR LF, names with
    // separators, ".." or nothing are not plain, and negative, exponent or overflowing sizes are
    // refused.
    const QPair<QByteArray, const char*> cases[] = {
        {head + "a.htz\r\n10\r\nT", "truncated"},
        {head + "a.htz\r\n10\r\n", "lines"},
        {head, "lines"},
        {head + "a.htz\n10\r\nT\r\n", "CR LF"},
        {head + "..\\evil.htz\r\n10\r\nT\r\n", "not a plain file name"},
        {head + "../evil.htz\r\n10\r\nT\r\n", "not a plain file name"},
        {head + "sub/a.htz\r\n10\r\nT\r\n", "not a plain file name"},
        {head + "..\r\n10\r\nT\r\n", "not a plain file name"},
        {head + "\r\n10\r\nT\r\n", "not a plain file name"},
        {head + "a.htz\r\n-5\r\nT\r\n", "size"},
        {head + "a.htz\r\n1e3\r\nT\r\n", "size"},
        {head + "a.htz\r\n99999999999999999999\r\nT\r\n", "size"},
        {QByteArray(), "truncated"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text.toStdString());
        QString error;
        // Each damaged text must be refused, with the expected word in the error.
        EXPECT_FALSE(parseBookIni(text, &error).has_value());
        EXPECT_TRUE(error.contains(QString::fromLatin1(why))) << error.toStdString();
    }
}

// ---- the split ----

namespace {

struct SplitCase {
    const char* name;
    QList<qint64> publications; // sizes; a negative size repeats the publication of that index
    qint64 reserved;            // bytes of program files already on disk 1
    qint64 capacity;
    QList<qint64> pieces;       // expected piece sizes, disk 1 first
};

} // namespace

TEST(Split, PiecesFollowTheEightKilobyteSteps)
{
    // The pieces together hold every publication in order. In the third case, the 5000-byte
    // archive plus one 8192-byte step of the next make 13192 on disk 1, and the other 11808 go to
    // disk 2. In "same archive twice", 9000 + 8192 = 17192, which leaves 808.
    const SplitCase cases[] = {
        {"two disks", {20000}, 0, 16384, {16384, 3616}},
        {"publications join in one piece", {5000, 5000}, 0, 100000, {10000}},
        {"the next publication continues the piece", {5000, 20000}, 0, 16384, {13192, 11808}},
        // Disk 1 gets one step even when the program files already fill it.
        {"disk one over its capacity", {10000}, 20000, 10000, {8192, 1808}},
        // An exact multiple that fills a disk starts a disk whose piece stays empty.
        {"empty last piece", {16384}, 0, 16384, {16384, 0}},
        {"tenth disk", {9 * 8192 + 100}, 0, 8192,
         {8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 100}},
        {"same archive twice", {9000, -1}, 0, 16384, {17192, 808}},
        {"empty publication", {0}, 0, 16384, {0}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString base = q(dir.path);
        QDir().mkdir(base + "/Disk_01");
        if (c.reserved > 0) {
            // The program bytes already on disk 1 are written as a setup file of the reserved
            // size.
            EXPECT_TRUE(writeQtFile(base + "/Disk_01/setup", QByteArray(c.reserved, 's')));
        }
        QStringList paths;
        QByteArray joined;
        for (qsizetype i = 0; i < c.publications.size(); ++i) {
            const qint64 size = c.publications.at(i);
            // A negative size repeats an earlier path (-1 repeats index 0), and its bytes are
            // joined again.
            if (size < 0) {
                paths << paths.at(-size - 1);
                joined += readQtFile(paths.last());
                continue;
            }
            const QString path = base + QStringLiteral("/pub%1.htz").arg(i);
            // Each index gets its own seed, so a swapped or misplaced run of bytes would show in
            // the comparison.
            EXPECT_TRUE(writeQtFile(path, randomBytes(size, unsigned(i + 7))));
            paths << path;
            joined += readQtFile(path);
        }
        QStringList stepped;
        const SplitResult result = splitIntoDisks(base + "/Disk_01", paths, c.capacity,
                                                  [&](const QString& p) {
                                                      stepped << p;
                                                      return false;
                                                  });
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(stepped, paths);
        // The disk count includes a last disk whose piece is empty.
        EXPECT_EQ(result.disks, c.pieces.size());
        QByteArray pieces;
        for (qsizetype d = 0; d < c.pieces.size(); ++d) {
            const QString piece = base + u'/' + diskFolderName(int(d + 1)) + u'/'
                + pieceFileName(int(d + 1));
            EXPECT_EQ(QFileInfo(piece).size(), c.pieces.at(d)) << piece.toStdString();
            pieces += readQtFile(piece);
        }
        // No disk folder beyond the expected ones may be made.
        EXPECT_FALSE(QFileInfo::exists(base + u'/' + diskFolderName(int(c.pieces.size() + 1))));
        // The pieces joined in disk order must equal the publications joined in list order.
        EXPECT_EQ(pieces, joined);
    }
}

TEST(Split, ExistingDiskFolderStopsAndCancelEnds)
{
    TempDir dir;
    const QString base = q(dir.path);
    QDir().mkdir(base + "/Disk_01");
    QDir().mkdir(base + "/Disk_02"); // left from an earlier set
    EXPECT_TRUE(writeQtFile(base + "/a.htz", randomBytes(30000, 3)));
    // With no callback, the split must stop when it needs a Disk_02 that already exists, and the
    // error names that folder.
    SplitResult result = splitIntoDisks(base + "/Disk_01", {base + "/a.htz"}, 16384, {});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("Disk_02"))) << result.error.toStdString();
    // Deletes what this split made: the first piece goes, while the older Disk_02 stays.
    removeSplitOutput(result);
    EXPECT_FALSE(QFileInfo::exists(base + "/Disk_01/Book01.dat"));
    EXPECT_TRUE(QFileInfo::exists(base + "/Disk_02")); // not made by this split: stays

    // A publication that does not exist is named in the error.
    result = splitIntoDisks(base + "/Disk_01", {base + "/missing.htz"}, 16384, {});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("missing.htz")));

    // A callback that returns true cancels the split: the result is not ok and cancelled is set.
    result = splitIntoDisks(base + "/Disk_01", {base + "/a.htz"}, 16384,
                            [](const QString&) { return true; });
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.cancelled);
}
