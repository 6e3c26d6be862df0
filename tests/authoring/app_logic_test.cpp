// Settings file, caption rule, dialog filters and editor command lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include "tests/support/qt_temp_dir.h"

#include "authoring/app/app_logic.h"

using namespace ql::author;

namespace {

// Turns a list of UTF-8 literals into a QStringList, used both as settings lines and as expected
// results.
QStringList lines(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

} // namespace

// A key is a whole line matched exactly and its value is the next line; a key with no following
// line, or an empty filter value, leaves that field at its default, and only the first occurrence
// of a key counts.
TEST(SettingsFile, ParsesKeysWithTheirDefaults)
{
    const QString def = AuthorSettings::defaultFileFilter();
    struct Case {
        const char* what;
        QStringList lines;
        QString html, bitmap, filter;
    } cases[] = {
        {"all three", lines({"[HTMLEDITOR]", "/usr/bin/ed", "[BITMAPEDITOR]", "gimp",
                             "[FILTER32]", "*.htm"}),
         "/usr/bin/ed", "gimp", "*.htm"},
        {"empty filter keeps the default",
         lines({"[HTMLEDITOR]", "x", "[BITMAPEDITOR]", "", "[FILTER32]", ""}), "x", "", def},
        {"file ends with a key line", lines({"[HTMLEDITOR]", "x", "[BITMAPEDITOR]"}), "x", "", def},
        {"keys are case-sensitive whole lines",
         lines({"[htmleditor]", "no", " [HTMLEDITOR]", "no", "[FILTER32]", "*.gif"}), "", "",
         "*.gif"},
        {"first match wins", lines({"[HTMLEDITOR]", "one", "[HTMLEDITOR]", "two"}), "one", "",
         def},
        {"no lines", {}, "", "", def},
    };
    // htmlEditor starts as "old" and the cases expect an empty string where no key line matches,
    // so parseSettings replaces every field rather than keeping what was there.
    for (const Case& c : cases) {
        AuthorSettings s;
        s.htmlEditor = QStringLiteral("old");
        parseSettings(c.lines, s);
        EXPECT_EQ(s.htmlEditor, c.html) << c.what;
        EXPECT_EQ(s.bitmapEditor, c.bitmap) << c.what;
        EXPECT_EQ(s.fileFilter, c.filter) << c.what;
    }
}

TEST(SettingsFile, WritesSixLinesInOrderAndReadsThemBack)
{
    qltest::QtTempDir dir;
    // The test does not create the sub folder, so writeSettingsFile has to succeed with a path
    // whose parent folder does not exist yet.
    const QString path = dir.filePath(QStringLiteral("sub/ql20.ini"));
    AuthorSettings s;
    s.htmlEditor = QStringLiteral("/opt/My Editor/edit");
    s.bitmapEditor = QString();
    s.fileFilter = QStringLiteral("*.htm;*.gif");
    ASSERT_TRUE(writeSettingsFile(path, s));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each value follows its key on its own CRLF-ended line; the empty bitmap editor still takes a
    // line, and the blank in the editor path is written without quotes.
    EXPECT_EQ(file.readAll(), QByteArray("[HTMLEDITOR]\r\n/opt/My Editor/edit\r\n[BITMAPEDITOR]\r\n"
                                         "\r\n[FILTER32]\r\n*.htm;*.gif\r\n"));
    AuthorSettings back;
    ASSERT_TRUE(readSettingsFile(path, back));
    EXPECT_EQ(back.htmlEditor, s.htmlEditor);
    EXPECT_EQ(back.bitmapEditor, s.bitmapEditor);
    EXPECT_EQ(back.fileFilter, s.fileFilter);
}

TEST(SettingsFile, MissingFileKeepsValuesAndBareLfIsAccepted)
{
    qltest::QtTempDir dir;
    AuthorSettings s;
    s.htmlEditor = QStringLiteral("kept");
    // A missing file counts as success and leaves the values untouched.
    EXPECT_TRUE(readSettingsFile(dir.filePath(QStringLiteral("none.ini")), s));
    EXPECT_EQ(s.htmlEditor, QStringLiteral("kept"));
    // splitLines accepts CRLF and bare LF in the same text, and a last line without a terminator
    // is still returned.
    EXPECT_EQ(splitLines("[A]\nx\r\n[B]\r\ny"), lines({"[A]", "x", "[B]", "y"}));
}

// A settings file that is a FIFO or a device is refused at once, keeping the values.
TEST(SettingsFile, FifoOrDeviceIsRefusedWithoutBlocking)
{
    qltest::QtTempDir dir;
    const QString fifo = dir.filePath(QStringLiteral("ql20.ini"));
    // A named pipe with no writer attached, so a plain read of it could wait indefinitely.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // /dev/zero is a character device whose reads never reach an end of file.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        AuthorSettings s;
        s.htmlEditor = QStringLiteral("kept");
        QString error;
        EXPECT_FALSE(readSettingsFile(path, s, &error));
        // The error text begins with the refused path.
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
        EXPECT_EQ(s.htmlEditor, QStringLiteral("kept"));
    }
}

TEST(AppLogic, CaptionFilterAndEditorCall)
{
    // The caption is the publication's file name, " | ", then the folder as given; an empty
    // publication gives an empty caption.
    EXPECT_EQ(publicationCaption(QStringLiteral("z:\\home\\ann\\book.pub"),
                                 QStringLiteral("z:\\home\\ann\\guide\\")),
              QStringLiteral("book.pub | z:\\home\\ann\\guide\\"));
    EXPECT_EQ(publicationCaption(QString(), QStringLiteral("z:\\x\\")), QString());

    // Each description|patterns pair becomes "description (patterns)" with semicolons turned into
    // blanks, and several pairs are joined with ";;".
    EXPECT_EQ(qtFileFilter(QStringLiteral("Enabled file types|*.htm;*.html")),
              QStringLiteral("Enabled file types (*.htm *.html)"));
    EXPECT_EQ(qtFileFilter(QStringLiteral("A|*.a|B|*.b")), QStringLiteral("A (*.a);;B (*.b)"));

    // A command line with options keeps them; the file is one argument even with blanks.
    ProgramCall call = editorCall(QStringLiteral("gedit --new-window"),
                                  QStringLiteral("/home/ann/my book/index.htm"));
    EXPECT_EQ(call.program, QStringLiteral("gedit"));
    EXPECT_EQ(call.arguments, lines({"--new-window", "/home/ann/my book/index.htm"}));
    // An existing program whose path holds a blank is taken whole.
    qltest::QtTempDir dir;
    const QString program = dir.filePath(QStringLiteral("my editor"));
    // An empty file is enough to make the path exist, and it is this existing path that editorCall
    // takes whole as the program.
    QFile(program).open(QIODevice::WriteOnly);
    call = editorCall(program, QStringLiteral("/x.htm"));
    EXPECT_EQ(call.program, program);
    EXPECT_EQ(call.arguments, lines({"/x.htm"}));
    // An empty command line yields no program.
    EXPECT_TRUE(editorCall(QString(), QStringLiteral("/x.htm")).program.isEmpty());
}
